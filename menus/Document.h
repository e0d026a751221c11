#pragma once

#include <string>
#include <vector>

// A book of pages (the diary, the guide). Pages come with the document
// windows; until then a document holds only the ids of the pages added.
class Document {
public:
    static Document* DiaryInstance()
    {
        static Document diary;
        return &diary;
    }
    static Document* GuideInstance()
    {
        static Document guide;
        return &guide;
    }

    void Clear() { pages.clear(); }
    // Makes the page active and unlocks it.
    void AddPage(const std::string& pageId) { pages.push_back(pageId); }
    // Makes an unlocked page active; an unknown id selects the last
    // unlocked page, an empty one does nothing.
    void SetActivePage(const std::string& pageId)
    {
        if (pageId.empty())
            return;
        bool unlocked = false;
        for (const std::string& page : pages)
            unlocked = unlocked || page == pageId;
        activePage = unlocked ? pageId : (pages.empty() ? std::string() : pages.back());
    }
    // Forgets the unlocked pages and the active page.
    void ResetProgress()
    {
        pages.clear();
        activePage.clear();
    }
    // The page ids of the current chapter.
    const std::vector<std::string>& GetCurrentChapter() const { return currentChapter; }

    std::vector<std::string> pages;
    std::vector<std::string> currentChapter;
    std::string activePage;
};
