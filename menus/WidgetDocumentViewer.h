#pragma once

#include "engine/Camera2d.h"
#include "menus/ViewerTabs.h"
#include "widgets/WidgetDialog.h"

#include <memory>
#include <string>

class Document;
class LMap;
class Node;

// What the page buttons and titles show for the active page at position
// index among count unlocked pages (index -1: none unlocked).
struct PageControls {
    bool nextAllowed = false;
    bool prevAllowed = false;
    int leftNumber = 0;
    int rightNumber = 0;
    bool leftTitleShown = false;
    bool rightTitleShown = false;
    // Nothing is unlocked: the page maps are dropped.
    bool dropPages = false;
};
PageControls ComputePageControls(bool spread, int index, int count, bool hasLeftPage, bool hasRightPage);
// The title pattern ("{pagenum}/{pagescount}" when empty) filled in.
std::wstring PageTitle(const std::wstring& pattern, int number, int count);
// A book with chapters opens on its contents while its active page is not
// among the unlocked ones.
bool OpensOnContents(bool hasChapters, int pageIndex, int unlockedCount);
// In spread mode an active page at an odd position (or none) moves back by
// one, so the left page of a spread always has an even position; the
// active page id.
std::string SpreadStart(Document& document, bool spread);
// A page rectangle from a control's centre and size.
WidgetRect PageRect(int x, int y, int width, int height);

// A document shown as a book: one page, or two facing pages when the
// window's controls have both "Page_Left" and "Page_Right"; page titles
// ("PageTitle", "PageTitle2") from the UI text "NotepadPageTitle"; the
// buttons P + "ButtonNext", "ButtonPrev", "ButtonClose", "ButtonContents"
// and "ButtonChapter_" + n (P: the window's name prefix); a contents tab,
// a chapters tab (the pages) and a preview of a page picture's "_Full"
// twin over the darkened screen. The pages file lies beside the window's
// map file; the page maps load when their page comes into view.
class WidgetDocumentViewer : public WidgetDialog {
public:
    explicit WidgetDocumentViewer(Document& document);
    ~WidgetDocumentViewer() override;

    virtual std::string GetNamePrefix() const = 0;
    virtual void OnClose() = 0;
    virtual std::string GetPagesFile() const = 0;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape closes the window (Close), or the preview of a picture when one
    // is up.
    bool OnEscape() override;
    void Render() override;
    void ReleaseControls() override;
    void Refresh() override;
    // Reads the pages file beside the map file: "Loading document: " +
    // the file + " Ok" or " failed!".
    void LoadContent(const std::string& mapFile) override;
    void OnAlphaChanged(int alpha) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void OnControlOver(KTGUI::GUIElement* element, int x, int y, int over) override;

    // OnClose, then the hide request.
    void Close();
    bool ShowPage(const std::string& id);
    void UpdatePageControls();
    void OnNextClick();
    void OnPrevClick();
    void OnContentsClick();
    void OnChapterClick(const std::string& buttonName);
    // The picture's "_Full" twin under the page point, looked up in the
    // left page map, then the right one.
    Node* FindFullPicture(LMap* page, int x, int y) const;
    void OpenPreview(Node* picture);
    void DropPageMaps();

    Document& document;
    std::unique_ptr<Tab> contentsTab;
    std::unique_ptr<Tab> chaptersTab;
    std::unique_ptr<SlideShowTab> previewTab;
    LMap* currentPage = nullptr;
    LMap* leftPage = nullptr;
    LMap* rightPage = nullptr;
    KTGUI::GUIButtonEx* nextButton = nullptr;
    KTGUI::GUIButtonEx* prevButton = nullptr;
    KTGUI::GUIButtonEx* closeButton = nullptr;
    KTGUI::GUIButtonEx* contentsButton = nullptr;
    bool nextAllowed = false;
    bool prevAllowed = false;
    KTGUI::GUIElement* hoveredButton = nullptr;
    NodeHandle leftTitle;
    NodeHandle rightTitle;
    bool spread = false;
    WidgetRect leftRect;
    WidgetRect rightRect;
    ENG_Camera2d leftCamera;
    ENG_Camera2d rightCamera;
    NodeHandle hoveredPicture;

private:
    void SetPageMap(LMap* map, LMap*& slot);
    void SetPageTitle(Node* node, int number, int count);
    // Each turn arrow is shown exactly while its turn is allowed and the
    // pages are on view (the tab fades the arrows in and out with it).
    void ShowTurnArrows();
    void RenderPageMap(LMap* map);
    void RenderPage(LMap* map, const WidgetRect& rect, ENG_Camera2d& camera);
    std::string Prefix() const { return GetNamePrefix(); }
};

// "WindowNotepad": the diary read as a book, with the player's played time
// in its node "PlayedTime" while "ShowPlayedTime" is set. Closing it raises
// the notepad button's "DiaryViewed".
class WidgetNotepad : public WidgetDocumentViewer {
public:
    WidgetNotepad();

    std::string GetNamePrefix() const override { return "Notepad"; }
    void OnClose() override;
    std::string GetPagesFile() const override { return "diaryPages.xml"; }
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // "NotepadButtonLetters" closes the notepad and opens the letters
    // ("WindowLetters"), whose entries open the notepad again on a page.
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    NodeHandle playedTime;
};

// "WindowGuide": the strategy guide as a book. While shown it holds one
// unit of the game's suspension.
class WidgetGuide : public WidgetDocumentViewer {
public:
    WidgetGuide();

    std::string GetNamePrefix() const override { return "Guide"; }
    void OnClose() override {}
    std::string GetPagesFile() const override { return "guidePages.xml"; }
    void OnShow() override;
    void OnHide() override;

    // This window's unit is held.
    bool suspended = false;
};
