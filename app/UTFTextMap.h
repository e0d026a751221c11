#pragma once

#include "app/SeenTexts.h"
#include "app/SingletonTemplate.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One text of a text table.
struct TextEntry {
    std::string id;
    std::string raw;   // the "t" attribute as written (escapes kept)
    std::wstring wide; // decoded, "\n" and "\t" escapes replaced
    std::string utf8;  // the wide text encoded again
    int32_t number = 0;
};

// The localised texts: five tables (0 interface texts, 1 game and story
// texts, 3 random phrases, 4 diary; 2 is never filled) of id -> text, loaded
// from "resources/text/<language>/" files:
//   <texts><text id="..." t="..."/>...</texts>
// Table 0 is filled on the main thread before the loader thread starts; the
// loader thread then fills 1, 3 and 4 while the main thread reads only 0.
class UTFTextMap : public PublishedInstance<UTFTextMap> {
public:
    static constexpr int kTableCount = 5;
    // The most characters of one text the fonts lay out; a longer text is
    // kept whole and warned about where it is written.
    static constexpr size_t kLongestShownText = 65536;
    enum Table { UI = 0, Game = 1, Unused = 2, Random = 3, Diary = 4 };

    // True when the file parsed and every text element was whole. A text
    // element without "id" or "t" is skipped with a warning (the rest still
    // loads, the result is false). A later id replaces an earlier one of the
    // same table, also across files.
    // When the file does not load, the reason (naming the file) goes to
    // *failure, or without one to the log as a warning.
    bool Load(const std::string& path, int table, std::string* failure = nullptr);
    // The entry, or a shared empty one.
    const TextEntry& GetText(int table, const std::string& id) const;
    // The entry of the first table (0 to 4) holding the id, or the empty one.
    const TextEntry& FindText(const std::string& id) const;
    // A random id of the table, never the same as the previous draw when
    // the table has two or more entries; empty for an empty table.
    std::string GetRandomId(int table);
    // The text of id in table 0 (or the fallback) with "{hours}",
    // "{minutes}" and "{seconds}" of the time filled in.
    std::wstring FormatTime(const std::string& id, uint32_t milliseconds, const std::string& fallback) const;
    // The format with the time filled in (the fallback's way, without a
    // table to look in).
    static std::wstring FormatTimeIn(std::wstring format, uint32_t milliseconds);
    // Empties every table and loads every file loaded so far again, in order.
    void Reload();

    // A text id that data named (a map's text node, an item file's group)
    // and no table holds: one warning per id, naming the file or node that
    // asked for it.
    void WarnMissingText(const std::string& id, const std::string& asker) const;

    size_t Count(int table) const;
    const std::vector<std::pair<int, std::string>>& LoadedFiles() const { return loadedFiles_; }

private:
    std::map<std::string, TextEntry> tables_[kTableCount];
    std::vector<std::pair<int, std::string>> loadedFiles_;
    bool reloading_ = false;
    int previousDraw_ = -1;
    mutable std::mutex warnedMutex_;
    mutable SeenTexts warnedIds_;
};

// Replaces every occurrence of a pattern (used for the text placeholders).
void ReplaceAll(std::wstring& text, const std::wstring& pattern, const std::wstring& value);
// Fills named placeholders in one left-to-right pass: what is put in is
// never searched again (a folder named "{reason}" stays as it is).
std::wstring FillPlaceholders(const std::wstring& text,
    const std::vector<std::pair<std::wstring, std::wstring>>& values);
