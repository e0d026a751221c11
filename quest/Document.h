#pragma once

#include "app/KeptNames.h"
#include "app/SingletonTemplate.h"
#include "scene/ResourceMap.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class LMap;

// A paged book of page maps: the diary, whose pages the player unlocks
// during play, and the strategy guide, whose pages are all readable. The
// document keeps the page structure (chapters of pages, each page with its
// own map file), the pages unlocked with the chapter recorded for each, the
// current chapter and the active page; the viewer windows draw it.
//
// Page file:
//   <contents>
//     <chapter> <page id=".." mapfile=".."/> ... </chapter> ...
//   </contents>
// or, without chapters, the pages directly under "contents" (one chapter).
// Saved state (inside the saved game's "game" element):
//   <Diary active=".."><page id=".." chapter="n"/>...</Diary>   ("chapter"
//   only when the document has chapters)
//   <Guide active=".."/>
class Document : public ResourceMap {
public:
    // Page id -> its page map (created empty; the viewer loads it when the
    // page is shown).
    using Chapter = std::map<std::string, std::unique_ptr<LMap>>;

    // The game's diary and guide while the owner holds them (null before
    // the players' or the board's step and after the board's part).
    static Document* DiaryInstance();
    static Document* GuideInstance();

    Document();
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads a page file; false (the document unchanged) when it cannot be
    // read or parsed. Afterwards every page is unlocked in file order and
    // chapter 1 is current (when the file has any page list). A page without
    // "id" or "mapfile" is warned about and skipped.
    bool Load(const std::string& path);
    // Deletes every page map and forgets everything.
    void Clear();
    // Forgets the unlocked pages and the active page; the pages stay.
    void ResetProgress();

    // Makes the page active and, when new, unlocks it after the last
    // unlocked page of the current chapter (at the end when there is none).
    // Beside the page file's pages, kMaxOtherPages other ids of up to
    // kMaxOtherPageBytes together are unlocked; past that a new id is
    // refused with a warning (neither active nor unlocked; false), so a
    // script adding one new id after another cannot grow the diary and
    // every saved game without end.
    bool AddPage(const std::string& id);
    static constexpr size_t kMaxOtherPages = 256;
    static constexpr size_t kMaxOtherPageBytes = 256 << 10;
    // An unlocked page becomes active and its chapter current; a locked one
    // makes the last unlocked page active (none when nothing is unlocked).
    // An empty id does nothing.
    void SetActivePage(const std::string& id);
    // No page is active any more (a viewer with chapters opens on its
    // contents); what is unlocked stays.
    void ForgetActivePage() { activePage_.clear(); }
    // The chapter becomes current, its first unlocked page active.
    void SelectChapter(int chapter);

    bool IsPageUnlocked(const std::string& id) const;
    // -1 with no unlocked page; the count when the id is not unlocked.
    int GetPageIndex(const std::string& id) const;
    // Empty while no chapter is selected.
    std::vector<std::string> GetUnlockedPages() const;
    // The pages of the current chapter (empty while none is selected).
    const Chapter& GetCurrentChapter() const;
    // The page map of the id in any chapter; null when there is none.
    LMap* GetPageMap(const std::string& id) const;
    // Page turning from the active page (two pages at a time for a spread);
    // the active id when there is nowhere to go.
    std::string GetNextPage(bool spread) const;
    std::string GetPrevPage(bool spread) const;
    // The unlocked page after the id; empty after the last or for a locked id.
    std::string GetPageAfter(const std::string& id) const;

    const std::string& GetActivePage() const { return activePage_; }
    const std::vector<std::string>& GetAllPages() const { return allPages_; }
    const std::vector<int>& GetChapterNumbers() const { return chapterNumbers_; }
    bool HasChapters() const { return hasChapters_; }
    int GetChapterCount() const { return chapterCount_; }
    int GetCurrentChapterNumber() const { return currentChapter_; }
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // Each answers false at once for a null element.
    bool SaveState(tinyxml2::XMLElement* element) const;
    // A saved page's chapter outside 1..chapter count is clamped into it;
    // one that is no decimal number counts as 1.
    bool LoadState(const tinyxml2::XMLElement* element);
    bool SaveActivePage(tinyxml2::XMLElement* element) const;
    bool LoadActivePage(const tinyxml2::XMLElement* element);

private:
    void AddChapterPage(int index, const std::string& id, const std::string& file);

    bool changed_ = false;
    std::vector<Chapter> chapters_;
    std::vector<std::string> unlocked_;
    std::vector<std::string> allPages_;
    KeptNamesLimit pagesLimit_ { "Game: diary pages unlocked", kMaxOtherPages, kMaxOtherPageBytes };
    std::vector<int> chapterNumbers_;
    std::string activePage_;
    bool hasChapters_ = false;
    int currentChapter_ = 0;
    int chapterCount_ = 0;
};

// The diary and the guide: one kind of document, each published in a cell
// of its own while its holder stands.
class DiaryDocument final : public Document, public PublishedInstance<DiaryDocument> {};
class GuideDocument final : public Document, public PublishedInstance<GuideDocument> {};

// The diary's saved state and the guide's active page; both always run.
bool LoadDocumentStates(const tinyxml2::XMLElement* diary, const tinyxml2::XMLElement* guide);
