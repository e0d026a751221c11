/*
 * Reads a page file into chapters of page maps and tracks which pages are unlocked, which is
 * active and which chapter is current. unlocked_ and chapterNumbers_ are parallel lists: entry i
 * of one belongs to entry i of the other, so they must be changed together. Page turning walks
 * unlocked_, while maps are found through chapters_. Load has to come before LoadState, which
 * replaces the unlocked list and needs the chapter count to check saved numbers.
 */
#include "quest/Document.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// GetCurrentChapter returns a reference, so its empty answer must outlive the call; the static
// object does.
const Document::Chapter& EmptyChapter()
{
    static const Document::Chapter empty;
    return empty;
}

// A whole decimal integer with optional sign.
bool ParseDecimal(const char* text, long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number. "12" passes; "12a" fails because end stops at the "a". The value is written
    // even on failure, so callers must test the result.
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    // The separator is kept: "a/b.xml" gives "a/", and a bare file name gives an empty folder.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

Document* Document::DiaryInstance() { return DiaryDocument::Peek(); }

Document* Document::GuideInstance() { return GuideDocument::Peek(); }

Document::Document() = default;

// Defined here, where LMap is a complete type; the header only declares it, and deleting the page
// maps needs the full class.
Document::~Document() { Clear(); }

bool Document::Load(const std::string& path)
{
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, path)) {
        WarnXmlLoadFailure(document, path, true);
        return false;
    }
    // Page maps are looked up beside the page file first, for this file only.
    const std::string savedFolder = GetResourceSearchFolder();
    SetResourceSearchFolder(FolderOf(path));
    // Puts the old folder back on each return below. It holds a reference, so savedFolder must be
    // declared before it and thus destroyed after it.
    struct RestoreFolder {
        const std::string& folder;
        ~RestoreFolder() { SetResourceSearchFolder(folder); }
    } restore { savedFolder };
    // The program loads each document once; a second file replaces the first.
    Clear();
    const tinyxml2::XMLElement* contents = document.FirstChildElement("contents");
    // A file without "contents" still counts as loaded, leaving the document empty with no current
    // chapter.
    if (!contents)
        return true;
    std::vector<const tinyxml2::XMLElement*> chapterElements;
    for (const tinyxml2::XMLElement* chapter = contents->FirstChildElement("chapter"); chapter;
         chapter = chapter->NextSiblingElement("chapter"))
        chapterElements.push_back(chapter);
    hasChapters_ = !chapterElements.empty();
    // The root stands in as the one chapter, so the loop below serves both layouts; hasChapters_
    // stays false and saves carry no chapter numbers.
    if (!hasChapters_)
        chapterElements.push_back(contents);

    for (const tinyxml2::XMLElement* chapter : chapterElements) {
        // Chapters without pages count too, so chapterCount_ can exceed the size of chapters_,
        // which grows only when a page is added.
        ++chapterCount_;
        const int index = chapterCount_ - 1;
        for (const tinyxml2::XMLElement* page = chapter->FirstChildElement("page"); page;
             page = page->NextSiblingElement("page")) {
            const char* id = page->Attribute("id");
            const char* mapFile = page->Attribute("mapfile");
            if (!id)
                LogWarning("Missing required page attribute: id. File: " + path);
            if (!mapFile)
                LogWarning("Missing required page attribute: mapfile. File: " + path);
            if (!id || !mapFile)
                continue;
            // The path is resolved now, while the search folder is still the page file's own.
            AddChapterPage(index, id, ResolveResourcePath(mapFile));
        }
    }
    // No page is active yet: Clear emptied activePage_ and loading sets none.
    if (chapterCount_ > 0)
        currentChapter_ = 1;
    return true;
}

void Document::AddChapterPage(int index, const std::string& id, const std::string& file)
{
    // Fills gaps as well: index 2 with one chapter stored grows the list to three, the middle one
    // empty.
    if (int(chapters_.size()) <= index)
        chapters_.resize(size_t(index) + 1);
    // Page ids are unique within a document: a repeated id keeps its first
    // place.
    if (std::find(allPages_.begin(), allPages_.end(), id) != allPages_.end()) {
        LogWarning("Game: the page " + id + " is listed twice in a page file; the first one is kept");
        return;
    }
    auto map = std::make_unique<LMap>();
    map->SetFileName(file);
    chapters_[size_t(index)][id] = std::move(map);
    unlocked_.push_back(id);
    allPages_.push_back(id);
    // Numbers start at 1 while indexes start at 0; 0 is left to mean that no chapter is current.
    chapterNumbers_.push_back(index + 1);
}

void Document::Clear()
{
    // Deletes the page maps, so pointers obtained from GetPageMap are invalid afterwards.
    chapters_.clear();
    unlocked_.clear();
    allPages_.clear();
    chapterNumbers_.clear();
    activePage_.clear();
    hasChapters_ = false;
    currentChapter_ = 0;
    chapterCount_ = 0;
}

void Document::ResetProgress()
{
    // The current chapter is kept, so pages added afterwards are recorded under it.
    unlocked_.clear();
    chapterNumbers_.clear();
    activePage_.clear();
    changed_ = true;
}

bool Document::AddPage(const std::string& id)
{
    // Unlike SetActivePage, this leaves the current chapter alone even if the page belongs to
    // another one.
    if (IsPageUnlocked(id)) {
        activePage_ = id;
        return true;
    }
    if (!pagesLimit_.Admits(
            unlocked_.size(), NameBytes(unlocked_), id.size(), id, allPages_.size(), NameBytes(allPages_)))
        return false;
    activePage_ = id;
    // After the last unlocked page of the current chapter; with none, the
    // page goes to the end (for an empty list that is position 0).
    size_t position = unlocked_.size();
    // i is one past the entry tested, which makes it the insert position. With chapters 1, 1, 2
    // and chapter 1 current, the scan stops at i = 2 and the list becomes 1, 1, 1, 2.
    for (size_t i = chapterNumbers_.size(); i > 0; --i)
        if (chapterNumbers_[i - 1] == currentChapter_) {
            position = i;
            break;
        }
    unlocked_.insert(unlocked_.begin() + std::ptrdiff_t(position), id);
    // Same position as in unlocked_, or later pages would be paired with the wrong chapters.
    chapterNumbers_.insert(chapterNumbers_.begin() + std::ptrdiff_t(position), currentChapter_);
    return true;
}

void Document::SetActivePage(const std::string& id)
{
    if (id.empty())
        return;
    auto found = std::find(unlocked_.begin(), unlocked_.end(), id);
    if (found != unlocked_.end()) {
        activePage_ = id;
        currentChapter_ = chapterNumbers_[size_t(found - unlocked_.begin())];
        return;
    }
    // The fallback changes the active page but not the current chapter.
    activePage_ = unlocked_.empty() ? std::string() : unlocked_.back();
}

void Document::SelectChapter(int chapter)
{
    currentChapter_ = chapter;
    // Stays empty when the chapter has no unlocked page.
    activePage_.clear();
    for (size_t i = 0; i < unlocked_.size(); ++i)
        if (chapterNumbers_[i] == chapter) {
            activePage_ = unlocked_[i];
            break;
        }
}

bool Document::IsPageUnlocked(const std::string& id) const
{
    return std::find(unlocked_.begin(), unlocked_.end(), id) != unlocked_.end();
}

int Document::GetPageIndex(const std::string& id) const
{
    if (unlocked_.empty())
        return -1;
    // For an id not found, find gives the end, so the distance equals the count: 3 with three
    // pages unlocked.
    return int(std::find(unlocked_.begin(), unlocked_.end(), id) - unlocked_.begin());
}

std::vector<std::string> Document::GetUnlockedPages() const
{
    // The current chapter acts as a switch here: once one is set, the unlocked pages of all
    // chapters are returned.
    return currentChapter_ == 0 ? std::vector<std::string>() : unlocked_;
}

const Document::Chapter& Document::GetCurrentChapter() const
{
    // Tested against the stored chapters, not chapterCount_, since trailing chapters without pages
    // have no entry.
    if (currentChapter_ < 1 || size_t(currentChapter_) > chapters_.size())
        return EmptyChapter();
    return chapters_[size_t(currentChapter_) - 1];
}

LMap* Document::GetPageMap(const std::string& id) const
{
    if (currentChapter_ == 0)
        return nullptr;
    for (const Chapter& chapter : chapters_) {
        auto found = chapter.find(id);
        // Locked pages are found too. The document keeps ownership of the map.
        if (found != chapter.end())
            return found->second.get();
    }
    return nullptr;
}

std::string Document::GetNextPage(bool spread) const
{
    auto found = std::find(unlocked_.begin(), unlocked_.end(), activePage_);
    if (found == unlocked_.end())
        return activePage_;
    const size_t p = size_t(found - unlocked_.begin());
    const size_t step = spread ? 2 : 1;
    // With five pages and a spread, index 2 moves to 4, while index 3 stays because 5 is past the
    // end.
    return p + step < unlocked_.size() ? unlocked_[p + step] : activePage_;
}

std::string Document::GetPrevPage(bool spread) const
{
    auto found = std::find(unlocked_.begin(), unlocked_.end(), activePage_);
    if (found == unlocked_.end())
        return activePage_;
    const size_t p = size_t(found - unlocked_.begin());
    const size_t step = spread ? 2 : 1;
    // Compared before subtracting, as the unsigned index would wrap: a spread at index 1 stays
    // put.
    return p >= step ? unlocked_[p - step] : activePage_;
}

std::string Document::GetPageAfter(const std::string& id) const
{
    auto found = std::find(unlocked_.begin(), unlocked_.end(), id);
    // The end test comes first, since stepping past the end iterator is not allowed.
    if (found == unlocked_.end() || found + 1 == unlocked_.end())
        return std::string();
    return *(found + 1);
}

bool Document::SaveActivePage(tinyxml2::XMLElement* element) const
{
    if (!element)
        return false;
    // Written even when empty, so LoadActivePage can tell "no active page", which succeeds, from a
    // missing attribute, which fails.
    element->SetAttribute("active", activePage_.c_str());
    return true;
}

bool Document::LoadActivePage(const tinyxml2::XMLElement* element)
{
    if (!element)
        return false;
    if (const char* active = element->Attribute("active")) {
        activePage_ = active;
        return true;
    }
    activePage_.clear();
    return false;
}

bool Document::SaveState(tinyxml2::XMLElement* element) const
{
    if (!element)
        return false;
    SaveActivePage(element);
    // Empty without a current chapter, and then no pages are saved. Otherwise it is the whole
    // unlocked list, so i also fits chapterNumbers_.
    const std::vector<std::string> pages = GetUnlockedPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        tinyxml2::XMLElement* page = element->InsertNewChildElement("page");
        page->SetAttribute("id", pages[i].c_str());
        if (hasChapters_)
            page->SetAttribute("chapter", chapterNumbers_[i]);
    }
    return true;
}

bool Document::LoadState(const tinyxml2::XMLElement* element)
{
    if (!element)
        return false;
    // Done after the null test, so a missing element leaves progress as it was. It also drops the
    // pages Load had unlocked.
    ResetProgress();
    for (const tinyxml2::XMLElement* page = element->FirstChildElement("page"); page;
         page = page->NextSiblingElement("page")) {
        const char* id = page->Attribute("id");
        if (!id)
            continue;
        int chapter = 1;
        long value = 0;
        // Clamped as long before narrowing to int: with 3 chapters, "7" becomes 3 and "-2" becomes
        // 1. The inner max keeps the upper bound at least 1, as std::clamp requires.
        if (hasChapters_ && ParseDecimal(page->Attribute("chapter"), value))
            chapter = int(std::clamp<long>(value, 1, std::max(1, chapterCount_)));
        // Ids the page file does not list are accepted, since AddPage can unlock such pages;
        // GetPageMap answers null for them.
        unlocked_.push_back(id);
        chapterNumbers_.push_back(chapter);
    }
    // The result tells whether "active" was present; the pages read above stay unlocked either
    // way.
    return LoadActivePage(element);
}

bool LoadDocumentStates(const tinyxml2::XMLElement* diary, const tinyxml2::XMLElement* guide)
{
    Document* diaryDocument = Document::DiaryInstance();
    Document* guideDocument = Document::GuideInstance();
    // Kept in separate variables because joining the calls with && would skip the guide when the
    // diary fails. The guide restores just its active page; its unlocked list stays as it is.
    const bool diaryRead = diaryDocument && diaryDocument->LoadState(diary);
    const bool guideRead = guideDocument && guideDocument->LoadActivePage(guide);
    return diaryRead && guideRead;
}
