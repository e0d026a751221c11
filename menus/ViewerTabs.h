#pragma once

#include "engine/Camera2d.h"
#include "scene/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace KTGUI {
class GUIElement;
}

class LMap;
class WidgetBaseMap;

// A named group of a window's map nodes ("t_" + name + "_1", "_2", ... up
// to the first missing number) and of toolkit controls that fade in and out
// together with one alpha. The window shows a group by setting its target
// alpha to 255 and hides it with 0; the tab steps toward the target every
// frame at the shared speed ("TabEffectsAlphaSpeed", 350 alpha units per
// second). A tab owns none of its nodes or controls: it only changes their
// transparency and visibility, and a preview tab draws its nodes itself
// over the darkened screen ("ExtrasWidgetPreviewBackFadeAlpha", 200).
class Tab {
public:
    // Nodes and controls are shown at owner alpha x tab alpha / 255.
    static int EffectiveAlpha(int ownerAlpha, int alpha) { return ownerAlpha * alpha / 255; }
    // The shared speed, read by the first tab built while it is unset.
    static float AlphaSpeed();
    static int BackFadeAlpha();
    // Forgets the shared speed (a new configuration reads it again).
    static void ResetSharedValues();

    // owner and map may be null (a tab of no window).
    Tab(WidgetBaseMap* owner, LMap* map, const std::string& name);
    virtual ~Tab();
    Tab(const Tab&) = delete;
    Tab& operator=(const Tab&) = delete;

    virtual void OnClick(int /*x*/, int /*y*/) {}
    // The darkened screen and the render list over it, in the owner's
    // viewport.
    virtual void Render();
    virtual void Build() {}
    virtual void OnUpdate(float /*seconds*/) {}
    virtual void OnClear() {}
    virtual void OnAlphaApplied(int alpha) { appliedAlpha = alpha; }

    // The own nodes by name, then the render list reset to them.
    void CollectNodes();
    void ResetRenderList();
    // The per-frame step: sorts the render list when nodes were added,
    // moves the fade and applies a changed alpha, then OnUpdate while
    // active.
    void Update(float seconds);
    // The tab at that alpha (0..255): nodes and controls at the effective
    // alpha, shown exactly when alpha is not 0.
    void SetAlpha(int alpha);
    void SetOwnerAlpha(int alpha);
    // Build, then the fade at 0 both ways and alpha 0 applied.
    void Reset();
    // Takes the render list out of the engine's layer pass (Render draws
    // it).
    void DisableRenderList();
    void AddControl(KTGUI::GUIElement* control);
    void FadeTo(int target) { fade.target = float(target); }
    bool IsActive() const { return active; }

    WidgetBaseMap* owner = nullptr;
    LMap* map = nullptr;
    std::string name;
    std::vector<NodeHandle> ownNodes;
    // Own nodes and slides, drawn in ascending z (equal z in the order
    // added).
    std::vector<NodeHandle> renderList;
    bool needsSorting = false;
    std::vector<KTGUI::GUIElement*> controls;
    bool active = false;
    int ownerAlpha = 0;
    int appliedAlpha = 0;
    ApproachValue fade;
};

// A tab that also holds slides: nodes that cross-fade so that the current
// one is shown and the others fade out.
class SlideShowTab : public Tab {
public:
    struct Slide {
        NodeHandle node;
        ApproachValue fade;
        int slideAlpha = 255;
        int ownerAlpha = 255;
    };

    SlideShowTab(WidgetBaseMap* owner, LMap* map, const std::string& name) : Tab(owner, map, name) {}
    ~SlideShowTab() override;

    // The render list reset, the thumbnails "t_" + name + "_Thumbnail" + n
    // added as slides, slide 0 selected. Slides added before stay.
    void Build() override;
    void OnUpdate(float seconds) override;
    void OnClear() override { ClearSlides(); }
    void OnAlphaApplied(int alpha) override;

    void AddSlide(Node* node);
    // Slide i fades in, every other slide out (a node held by two slides
    // fades in with both).
    void SelectSlide(int index);
    // The slide after (the first after the last) or before (the last
    // before the first); nothing without slides.
    void SelectNext();
    void SelectPrevious();
    // Hides every slide's node and forgets the slides; the render list and
    // the current index stay.
    void ClearSlides();
    void ApplySlideAlpha(Slide& slide);

    std::vector<std::unique_ptr<Slide>> slides;
    int currentSlide = 0;
    // The box of the last slide added.
    int slideLeft = 0;
    int slideTop = 0;
    int slideRight = 0;
    int slideBottom = 0;
};
