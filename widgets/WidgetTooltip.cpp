#include "widgets/WidgetTooltip.h"

#include "engine/TTFFontManager.h"
#include "engine/render/Render.h"
#include "scene/GameBoard.h"

#include <algorithm>

WidgetTooltip::Box WidgetTooltip::PlaceBox(int textWidth, int lineHeight, int lines, int x, int y,
    const TooltipBounds& bounds)
{
    const int a = int(unsigned(std::max(textWidth, 0)) / 2u) + 6;
    int cx = x;
    if (x - a <= bounds.left + 5)
        cx = bounds.left + a + 5;
    else if (x + a >= bounds.right - 5)
        cx = bounds.right - a - 5;
    const int b = lineHeight / 2 * std::max(lines, 1);
    return Box { cx - a, y - b, 2 * a, 2 * (b + 4) };
}

void WidgetTooltip::ShowText(const std::wstring& newText, int pointX, int pointY, const TooltipBounds& bounds)
{
    text = newText;
    int width = 0;
    int lineHeight = 0;
    if (TTF_Font* font = TTF_FontManager::Instance()->GetFont(fontName)) {
        font->LoadGlyphs(text);
        width = font->GetTextWidth(text, 0.0f, font->HasKerning());
        lineHeight = font->GetPixelSize();
    }
    int lines = 1 + int(std::count(text.begin(), text.end(), L'\n'));
    box = PlaceBox(width, lineHeight, lines, pointX, pointY, bounds);
    x = box.left;
    y = box.top;
    width = box.width;
    height = box.height;
    UpdateGeometry();
}

void WidgetTooltip::Render()
{
    ENG_Render* render = ENG_Render::Current();
    const int alpha = std::clamp(int(fadeValue.current), 0, 255);
    if (!render || text.empty() || alpha == 0)
        return;
    if (GameBoard* board = GameBoard::Peek())
        board->SetBoardViewport();
    const int right = box.left + box.width;
    const int bottom = box.top + box.height;
    render->FillRectangle(32, 24, 18, box.left, box.top, right, bottom, 215 * alpha / 255);
    render->DrawRectangle(214, 170, 84, box.left, box.top, right, bottom, alpha);
    TTF_DrawRequest request;
    request.left = float(box.left);
    request.top = float(box.top);
    request.right = float(right);
    request.bottom = float(bottom);
    request.flags = TTF_ALIGN_HCENTER | TTF_ALIGN_VCENTER;
    request.textColor = 0xd8f0ff;
    request.alpha = alpha;
    TTF_FontManager::Instance()->DrawText(text, fontName, request);
}
