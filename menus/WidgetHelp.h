#pragma once

#include "widgets/WidgetDialog.h"

#include <map>
#include <memory>
#include <string>

class LMap;
class Node;

// The paged help "WindowHelp": one page map at a time out of the pages file
// ("helpPages.xml" beside the window's map file), shown in the byte-wise
// order of the page ids; "ButtonNext" and "ButtonPrev" turn the pages and
// are disabled at the ends, "ButtonClose" or Escape close the window. The
// window keeps its page between openings. It works while the game is paused.
//
// The score overview builds on it with its own pages file and hooks.
class WidgetHelp : public WidgetDialog {
public:
    using Pages = std::map<std::string, std::unique_ptr<LMap>>;

    WidgetHelp();
    ~WidgetHelp() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape hides it (with its hide delay).
    bool OnEscape() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;
    void Refresh() override;
    void LoadContent(const std::string& mapFile) override;
    void OnAlphaChanged(int alpha) override;

    // After the buttons turned to the page.
    virtual void OnPageChanged(const std::string& /*pageId*/) {}
    // After a page was loaded and stored.
    virtual void OnPageAdded(const std::string& /*pageId*/, const std::string& /*pageMapPath*/) {}
    // Before a loaded page is stored.
    virtual void PreparePage(LMap& /*page*/) {}
    virtual std::string GetPagesFileName() const { return "helpPages.xml"; }

    // Reads the pages file; false, with a warning naming the file, when it
    // cannot be read. The first page in id order becomes current.
    bool LoadPages(const std::string& path);
    // A page map whose file does not load is left out; a second page of an
    // id replaces the first.
    void LoadPage(const std::string& path, const std::string& id);
    void NextPage();
    void PrevPage();
    void UpdateButtons();
    // The current page's id, empty without pages.
    std::string CurrentPageId() const;
    LMap* CurrentPage() const;

    Pages pages;
    Pages::iterator current = pages.end();
    // Owned by the toolkit.
    KTGUI::GUIButtonEx* nextButton = nullptr;
    KTGUI::GUIButtonEx* prevButton = nullptr;
    std::string pagesPath;

private:
    // Only the current page's nodes are drawn, on the window's layer.
    void ShowCurrentPage();
    void ReleasePages();

    // A page node's own transparency; the window's fade scales it.
    std::map<const Node*, int> ownAlpha_;
    int alpha_ = 0;
};
