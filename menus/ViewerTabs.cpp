/*
 * Fades groups of map nodes and controls in and out, and draws preview tabs over a darkened
 * screen. Each frame Update sorts the render list if needed, steps the fade and passes a changed
 * alpha to SetAlpha, which multiplies it by the owner's alpha and hands the product to
 * OnAlphaApplied. SlideShowTab multiplies that product once more by each slide's own fade. The
 * fade speed and the background darkness are shared by all tabs.
 */
#include "menus/ViewerTabs.h"

#include "app/DesignSize.h"
#include "app/VarDB.h"
#include "engine/gui/GUIElement.h"
#include "engine/render/Render.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "widgets/WidgetBaseMap.h"

#include <algorithm>
#include <cmath>

namespace {

// 0 means not yet read; ResetSharedValues puts it back so that the next tab built reads the
// setting.
float sharedSpeed = 0.0f;
int sharedBackFade = 200;

int Truncated(float value) { return std::clamp(int(value), 0, 255); }

} // namespace

float Tab::AlphaSpeed() { return sharedSpeed; }

int Tab::BackFadeAlpha() { return sharedBackFade; }

void Tab::ResetSharedValues() { sharedSpeed = 0.0f; }

Tab::Tab(WidgetBaseMap* owner, LMap* map, const std::string& name) : owner(owner), map(map), name(name)
{
    VarDB* vars = VarDB::Instance();
    if (sharedSpeed == 0.0f) {
        const int speed = vars->GetSpeed("TabEffectsAlphaSpeed", 350, 1, kFastestFade);
        // A speed of 0 or less would never finish a fade.
        sharedSpeed = speed > 0 ? float(speed) : 350.0f;
    }
    // Unlike the speed, this is read again by each new tab, and the new value then holds for all
    // of them.
    sharedBackFade = std::clamp(vars->GetInt("ExtrasWidgetPreviewBackFadeAlpha", 200), 0, 255);
    fade = ApproachValue { 0.0f, sharedSpeed, 0.0f };
    CollectNodes();
}

Tab::~Tab() = default;

void Tab::CollectNodes()
{
    ownNodes.clear();
    if (map)
        for (int n = 1;; ++n) {
            // Numbering must have no gaps: with _1, _2 and _4 in the map, only the first two are
            // collected.
            Node* node = map->GetNode("t_" + name + "_" + std::to_string(n));
            if (!node)
                break;
            ownNodes.emplace_back(node);
        }
    ResetRenderList();
}

void Tab::ResetRenderList()
{
    renderList = ownNodes;
    needsSorting = true;
}

void Tab::Update(float seconds)
{
    if (needsSorting) {
        // Nodes gone since are dropped here.
        renderList.erase(std::remove_if(renderList.begin(), renderList.end(),
                             [](const NodeHandle& handle) { return !handle.Get(); }),
            renderList.end());
        // Must follow the removal above, since the comparison uses each handle's node without a
        // null test.
        std::stable_sort(renderList.begin(), renderList.end(),
            [](const NodeHandle& a, const NodeHandle& b) { return a.Get()->GetZ() < b.Get()->GetZ(); });
        needsSorting = false;
    }
    if (fade.Step(seconds))
        SetAlpha(Truncated(fade.current));
    // Tested after the fade step: a tab leaving alpha 0 gets OnUpdate in that same frame, and one
    // that reaches 0 no longer does.
    if (active)
        OnUpdate(seconds);
}

void Tab::SetAlpha(int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    // Depends on the tab's own alpha, not on the product: with owner alpha 0 and tab alpha 255 the
    // tab is active though fully transparent.
    active = alpha != 0;
    const int effective = EffectiveAlpha(ownerAlpha, alpha);
    for (const NodeHandle& handle : ownNodes)
        if (Node* node = handle.Get()) {
            node->SetTransparency(effective);
            node->SetVisible(active);
        }
    for (KTGUI::GUIElement* control : controls) {
        if (control->alpha != effective) {
            control->alpha = uint8_t(effective);
            control->OnAlphaChanged();
        }
        control->show = active ? 1 : 0;
    }
    OnAlphaApplied(effective);
}

void Tab::SetOwnerAlpha(int alpha)
{
    ownerAlpha = std::clamp(alpha, 0, 255);
    SetAlpha(Truncated(fade.current));
}

void Tab::Reset()
{
    // Build comes first so that slides it adds also receive the alpha 0 applied below.
    Build();
    fade.current = 0.0f;
    fade.target = 0.0f;
    SetAlpha(0);
}

void Tab::DisableRenderList()
{
    for (const NodeHandle& handle : renderList)
        if (Node* node = handle.Get())
            node->SetEnabled(false);
}

void Tab::AddControl(KTGUI::GUIElement* control)
{
    if (control && std::find(controls.begin(), controls.end(), control) == controls.end())
        controls.push_back(control);
}

void Tab::Render()
{
    if (GameBoard* board = GameBoard::Peek())
        board->SetBoardViewport();
    // The darkness follows the tab's fade: applied alpha 128 with back fade 200 gives 128 * 200 /
    // 255 = 100. It is filled before the owner's viewport is set, so it isn't confined to the
    // window.
    if (ENG_Render* render = ENG_Render::Current())
        render->FillRectangle(0, 0, 0, 0, 0, kDesignWidth, kDesignHeight, appliedAlpha * BackFadeAlpha() / 255);
    if (owner && !owner->ApplyViewport())
        return;
    // The nodes are taken out of the layer pass (DisableRenderList); drawn
    // here whatever their enabled flag, when visible.
    for (const NodeHandle& handle : renderList)
        if (Node* node = handle.Get(); node && node->visible)
            node->entity.Render();
}

SlideShowTab::~SlideShowTab() = default;

void SlideShowTab::Build()
{
    ResetRenderList();
    if (map)
        for (int n = 1;; ++n) {
            Node* node = map->GetNode("t_" + name + "_Thumbnail" + std::to_string(n));
            if (!node)
                break;
            AddSlide(node);
        }
    SelectSlide(0);
}

void SlideShowTab::AddSlide(Node* node)
{
    if (!node)
        return;
    const float w = float(node->GetWidth()), h = float(node->GetHeight());
    // Gives the top left corner from the hot spot: at x 300, width 200 and hot spot 0.5 the left
    // edge is 300 + 200 * -0.5 = 200 and the right edge 400. A hot spot of 1 leaves the position
    // itself.
    slideLeft = int(node->GetPosX() + w * (node->GetHotSpotX() - 1.0f));
    slideTop = int(node->GetPosY() + h * (node->GetHotSpotY() - 1.0f));
    slideRight = slideLeft + int(w);
    slideBottom = slideTop + int(h);
    auto slide = std::make_unique<Slide>();
    slide->node.Reset(node);
    slide->fade = ApproachValue { 255.0f, AlphaSpeed(), 255.0f };
    slides.push_back(std::move(slide));
    renderList.emplace_back(node);
    needsSorting = true;
}

void SlideShowTab::SelectSlide(int index)
{
    currentSlide = index;
    // An index out of range, or a slide whose node is gone, selects nothing and every slide fades
    // out; the index is stored all the same.
    const Node* selected = index >= 0 && size_t(index) < slides.size() ? slides[size_t(index)]->node.Get() : nullptr;
    for (const auto& slide : slides)
        slide->fade.target = selected && slide->node.Get() == selected ? 255.0f : 0.0f;
}

void SlideShowTab::SelectNext()
{
    if (slides.empty())
        return;
    const int count = int(slides.size());
    SelectSlide(((currentSlide + 1) % count + count) % count);
}

void SlideShowTab::SelectPrevious()
{
    if (slides.empty())
        return;
    const int count = int(slides.size());
    // Adding count keeps the remainder from being negative: from slide 0 of 4, -1 % 4 is -1, then
    // 3.
    SelectSlide(((currentSlide - 1) % count + count) % count);
}

void SlideShowTab::OnUpdate(float seconds)
{
    for (const auto& slide : slides)
        if (slide->fade.Step(seconds)) {
            slide->slideAlpha = Truncated(slide->fade.current);
            ApplySlideAlpha(*slide);
        }
}

void SlideShowTab::ApplySlideAlpha(Slide& slide)
{
    Node* node = slide.node.Get();
    if (!node)
        return;
    // Here ownerAlpha is already the tab's product, so three alphas combine: 100 with slide alpha
    // 127 gives 49.
    const int effective = EffectiveAlpha(slide.ownerAlpha, slide.slideAlpha);
    node->SetTransparency(effective);
    if (node->visible != (effective != 0))
        node->SetVisible(effective != 0);
}

void SlideShowTab::OnAlphaApplied(int alpha)
{
    Tab::OnAlphaApplied(alpha);
    for (const auto& slide : slides) {
        slide->ownerAlpha = alpha;
        ApplySlideAlpha(*slide);
    }
}

void SlideShowTab::ClearSlides()
{
    // Hiding is what stops Render from drawing these nodes, because the render list still holds
    // them.
    for (const auto& slide : slides)
        if (Node* node = slide->node.Get())
            node->SetVisible(false);
    slides.clear();
}
