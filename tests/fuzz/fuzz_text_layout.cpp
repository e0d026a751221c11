// Lays arbitrary texts (as text tables may hold them) out with arbitrary
// flags, boxes, spacing and blending into images with the demo's sans font,
// and measures, wraps and plans the screen drawing of the same text.

#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/TTFFontManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the input into six numbers and a text, then renders, plans and measures that text with one
// font. The image manager and the font are set up once and shared by every input, while the
// requests, mask and caret are made anew. The run aborts if the font is missing or the measured
// size is impossible.
struct Setup {
    ENG_ImageManager images;
    Owned<TTF_FontManager> fontsMade;
    TTF_Font* font = nullptr;
    Setup()
    {
        images.Init();
        TTF_FontManager* fonts = &fontsMade.Make();
        fonts->Start(nullptr, &images, nullptr);
        fonts->AddFont(12, "sans", std::string(TV_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf", false, false);
        font = fonts->GetFont("sans");
        if (!font)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 12)
        return 0;
    int16_t numbers[6];
    std::memcpy(numbers, data, sizeof numbers);
    data += sizeof numbers;
    size -= sizeof numbers;
    std::wstring text;
    // Each pair of bytes makes one character, low byte first; an odd last byte is dropped and the
    // text stops at 400 characters.
    for (size_t i = 0; i + 1 < size && text.size() < 400; i += 2)
        text.push_back(wchar_t(data[i] | data[i + 1] << 8));

    TTF_RenderRequest request;
    request.imageWidth = numbers[0] & 0xff;
    request.imageHeight = numbers[1] & 0xff;
    request.flags = numbers[2] & 0x7ff;
    request.lineSpacing = numbers[3];
    // The remainder keeps its sign, so the box can start from -63 to 63. The width comes from the
    // bits above: 1000 gives left 40 and width 15.
    request.boxLeft = numbers[4] % 64;
    request.boxTop = numbers[5] % 64;
    request.boxWidth = (numbers[4] >> 6) & 0xff;
    request.boxHeight = (numbers[5] >> 6) & 0xff;
    // Takes the two bits just above the eleven flag bits, so blending and flags vary
    // independently; 0x1000 gives type 2 with no flags.
    request.blendType = (numbers[2] >> 11) & 3;
    ENG_Image mask;
    if (request.blendType == 2 && setup.images.Create(&mask, 7, 5))
        mask.FillColor(200, 200, 200, 255);
    request.mask = mask.HasPixels() ? &mask : nullptr;
    if (ENG_Image* image = setup.font->RenderTextImage(text, request)) {
        setup.images.Free(image);
        delete image;
    }
    // The mask lives on the stack, so it is only released through the manager, whereas the
    // rendered image is also deleted.
    if (mask.HasPixels())
        setup.images.Free(&mask);

    TTF_Caret caret;
    caret.mode = 1 + (numbers[0] >> 8 & 1);
    caret.index = numbers[3] % 50;
    caret.x = float(numbers[4] & 0x1ff);
    caret.y = float(numbers[5] & 0xff);
    TTF_DrawRequest draw;
    draw.right = float(request.imageWidth);
    draw.bottom = float(request.imageHeight);
    draw.flags = request.flags;
    draw.underline = true;
    draw.caret = &caret;
    setup.font->PlanDrawText(text, draw);
    int lines = 0, height = 0;
    setup.font->MeasureText(text, numbers[1] & 0x1ff, true, 0, true, lines, height);
    // Even an empty text must measure at least one pixel size high, though its line count may be
    // zero.
    if (lines < 0 || height < setup.font->GetPixelSize())
        std::abort();
    return 0;
}
