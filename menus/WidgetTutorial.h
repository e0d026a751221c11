#pragma once

#include "quest/TutorialRules.h"
#include "scene/GraphicMasks.h"
#include "widgets/WidgetDialog.h"

#include <memory>
#include <string>

class LMap;

// The tutorial's overlay "WindowTutorialMain": over the whole board it walks
// through the pages of one chapter. For each page the screen is darkened
// (colour "TutorialBackgroundColor") except a soft round hole over the
// page's target, the map's node "Arrow" points at the hole and the text
// panel "WindowTutorialInfo" shows the page's map beside it. A press inside
// the hole goes on to the next page and also reaches the target under it
// (the window does not hit there); a press elsewhere goes on only on a page
// that is not strict. The last page ends the chapter and raises the score
// counter "TutorialChapters"; skipping the chapter does not.
class WidgetTutorialMain : public WidgetBaseMap {
public:
    WidgetTutorialMain();
    ~WidgetTutorialMain() override;

    // At (left, top) with the size of the board, 1024 x 768.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // Page maps are found beside the window's map file.
    void LoadContent(const std::string& file) override;
    void Refresh() override {}
    void OnHide() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    bool AllowsModalUpdate() const override { return false; }
    // Outside the hole only.
    bool HitTest(int mouseX, int mouseY) override;
    // The map, the darkening, then the arrow on top of it.
    void Render() override;

    // Shows the chapter's pages from the first one whose target is found.
    // A chapter none of whose targets is found shows nothing and counts
    // nothing; the tutorial learns that no chapter is shown.
    void ShowPages(std::shared_ptr<const TutorialPages> chapterPages);
    // The next page whose target is found, else the end of the chapter.
    // Nothing without a current page.
    void NextPage();
    // Hides the overlay and the panel without counting the chapter.
    void EndChapter();

    // Whether a page is current.
    bool HasPage() const { return pages && page < pages->size(); }
    const TutorialPage* CurrentPage() const { return HasPage() ? &(*pages)[page] : nullptr; }

    // The mask colour from "TutorialBackgroundColor": eight hex digits in
    // red, green, blue, alpha order; anything else opaque black.
    static void ReadMaskColour(const std::string& text, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a);

    std::string panelName = "WindowTutorialInfo";
    std::shared_ptr<const TutorialPages> pages;
    size_t page = 0;
    TutorialRect target;
    TutorialHole hole;
    int gradientWidth = 20;
    // The in-game window of the current page, held expanded while it shows.
    std::string heldContainer;
    GraphicMask mask;
    // The last placement (for the arrow when it is drawn).
    TutorialPlacement placement;

private:
    // Loads the page's map into the panel and points at its target; false
    // when the target is not there.
    bool ShowCurrentPage();
    bool PointAt(const TutorialPage& current);
    void SetupMask();
    void PlaceArrowAndPanel(int targetX, int targetY);
    // Moves on from the current page to the next one whose target is
    // found; false at the end of the list.
    bool AdvanceToShownPage();
    void ReleaseHeldContainer();
    Node* Arrow() const;
    class WidgetTutorialInfo* PanelWindow() const;
};

// The tutorial's text panel "WindowTutorialInfo": draws the current page's
// map at the window's fade and offers "ButtonSkipPage" and
// "ButtonSkipChapter"; its header "TextHeader" shows the text of the
// window's name (the name itself without one).
class WidgetTutorialInfo : public WidgetBaseMap {
public:
    WidgetTutorialInfo();
    ~WidgetTutorialInfo() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Refresh() override;
    void Render() override;
    // Hidden: the page's nodes go. No script events.
    void OnVisibilityChanged(bool visible) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;

    // The page's map (nodes drawn in the panel's own coordinates).
    void LoadPage(const std::string& file);

    std::unique_ptr<LMap> pageMap;
    // Owned by the toolkit; null until Init built it.
    KTGUI::GUIButtonEx* header = nullptr;
};

// The question "WindowTutorialAsk": whether this player plays with the
// tutorial. Yes (button or Enter) switches it on and then shows the chapter
// that asked; No (button or Escape) switches it off and drops the chapter.
// The answer is kept in the profile and written to the players file.
class WidgetTutorialAsk : public WidgetDialog {
public:
    WidgetTutorialAsk();
    ~WidgetTutorialAsk() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape answers no once the question stands still.
    bool OnEscape() override;
    void ReleaseControls() override;
    // Hidden after an answer: the pending chapter is asked for again (with
    // its delay). No script events.
    void OnVisibilityChanged(bool visible) override;
    void OnFadeStep() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    void Ask(const std::string& chapterId);
    void Answer(bool yes);

    std::string pendingChapter;
    KTGUI::GUIText* message = nullptr;
};
