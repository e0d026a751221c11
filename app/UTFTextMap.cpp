/*
 * Loads texts from XML files into numbered tables, keyed by id, and hands them out in raw, wide
 * and UTF-8 form. Load converts each text once and remembers the file, so that Reload can empty
 * the tables and read the same files again in the same order. Lookups give references into the
 * tables, or one shared empty entry when nothing is found, so callers need no null check; Reload
 * ends the life of references into the tables. The remaining functions fill placeholders and times
 * into texts, draw random ids and warn of missing ones.
 */
#include "app/UTFTextMap.h"

#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/Random.h"
#include "app/SystemDebug.h"

#include <tinyxml2.h>

#include <utility>

namespace {

const TextEntry& EmptyEntry()
{
    static const TextEntry empty;
    return empty;
}

// Turns a backslash followed by n or t into a line feed or a tab, so the four characters a\nb
// become three. A backslash before anything else, or at the very end, stays as it is.
template <class String>
void ReplaceEscapes(String& text)
{
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out.push_back(text[i + 1] == 'n' ? 10 : 9);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    text.swap(out);
}

std::wstring TwoDigits(uint32_t value)
{
    std::wstring text = std::to_wstring(value);
    return value < 10 ? L"0" + text : text;
}

} // namespace

void ReplaceAll(std::wstring& text, const std::wstring& pattern, const std::wstring& value)
{
    if (pattern.empty())
        return;
    // The search goes on behind the inserted value: a value that holds the pattern itself would
    // otherwise be replaced without end.
    for (size_t pos = text.find(pattern); pos != std::wstring::npos; pos = text.find(pattern, pos + value.size()))
        text.replace(pos, pattern.size(), value);
}

// Goes over the source text once and never looks into the values it inserts, unlike repeated calls
// of ReplaceAll. With {a} standing for "{b}" and {b} for "x", the text "{a}{b}" becomes "{b}x".
// Where several patterns match at one place, the first in the list wins.
std::wstring FillPlaceholders(const std::wstring& text,
    const std::vector<std::pair<std::wstring, std::wstring>>& values)
{
    std::wstring out;
    size_t pos = 0;
    while (pos < text.size()) {
        bool filled = false;
        for (const auto& [pattern, value] : values) {
            if (!pattern.empty() && text.compare(pos, pattern.size(), pattern) == 0) {
                out += value;
                pos += pattern.size();
                filled = true;
                break;
            }
        }
        if (!filled)
            out += text[pos++];
    }
    return out;
}

bool UTFTextMap::Load(const std::string& path, int table, std::string* failure)
{
    if (table < 0 || table >= kTableCount)
        return false;
    // The reason goes to the caller when it asked for one, else to the log; an empty reason is not
    // logged.
    auto fail = [&](const std::string& reason) {
        if (failure)
            *failure = reason;
        else if (!reason.empty())
            LogWarning(reason);
        return false;
    };
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, path))
        return fail(XmlLoadFailure(document, path));
    // Noted before the contents are checked, so a readable file without a "texts" section is tried
    // again by Reload. During a reload nothing is added, or the list would double each time.
    if (!reloading_)
        loadedFiles_.emplace_back(table, path);
    const tinyxml2::XMLElement* texts = document.FirstChildElement("texts");
    if (!texts)
        return fail("Can't find \"texts\" section: " + path);

    // Turns false when an entry is skipped; the others are still loaded, so a false result does
    // not mean an empty table.
    bool whole = true;
    std::map<std::string, TextEntry>& entries = tables_[table];
    for (const tinyxml2::XMLElement* text = texts->FirstChildElement("text"); text;
         text = text->NextSiblingElement("text")) {
        const char* id = text->Attribute("id");
        const char* t = text->Attribute("t");
        if (!id || !t) {
            LogWarning(std::string("Text without ") + (id ? "\"t\"" : "\"id\"") + " skipped: " + path + " line "
                + std::to_string(text->GetLineNum()));
            whole = false;
            continue;
        }
        TextEntry entry;
        entry.id = id;
        entry.raw = t;
        entry.wide = Platform::Instance()->ToWide(entry.raw, false);
        // Made from the wide text rather than from the raw one, so both forms hold the same
        // characters. Escapes are replaced afterwards in these two, while raw keeps them as
        // written.
        entry.utf8 = Platform::Utf8FromWide(entry.wide);
        ReplaceEscapes(entry.wide);
        ReplaceEscapes(entry.utf8);
        if (entry.wide.size() > kLongestShownText)
            LogWarning(path + " line " + std::to_string(text->GetLineNum()) + ": the text " + entry.id + " holds "
                + std::to_string(entry.wide.size()) + " characters; only the first "
                + std::to_string(kLongestShownText) + " are ever shown");
        // A later text with the same id replaces the earlier one, also across files of one table,
        // so the order of loading matters.
        entries[entry.id] = std::move(entry);
    }
    return whole;
}

const TextEntry& UTFTextMap::GetText(int table, const std::string& id) const
{
    if (table < 0 || table >= kTableCount)
        return EmptyEntry();
    auto it = tables_[table].find(id);
    return it == tables_[table].end() ? EmptyEntry() : it->second;
}

// Tables are searched in ascending order, so an id found in several gives the text of the lowest
// table.
const TextEntry& UTFTextMap::FindText(const std::string& id) const
{
    for (const auto& table : tables_) {
        auto it = table.find(id);
        if (it != table.end())
            return it->second;
    }
    return EmptyEntry();
}

std::string UTFTextMap::GetRandomId(int table)
{
    if (table < 0 || table >= kTableCount)
        return {};
    const auto& entries = tables_[table];
    int n = int(entries.size());
    if (n == 0)
        return {};
    int r = 0;
    if (n > 1) {
        // Draws again while the index equals the last one. With three entries and a last index of
        // 1, a draw of 7 gives 1 and is rejected, and a draw of 8 gives 2 and is taken. A single
        // entry must skip this loop, which could otherwise never end. The last index is shared by
        // all tables.
        do {
            r = int(CurrentRandom().Next() % uint32_t(n));
        } while (r == previousDraw_);
    }
    previousDraw_ = r;
    return std::next(entries.begin(), r)->first;
}

std::wstring UTFTextMap::FormatTime(const std::string& id, uint32_t milliseconds, const std::string& fallback) const
{
    // The fallback serves both for an unknown id and for a text that is present but empty.
    std::wstring text = GetText(UI, id).wide;
    if (text.empty())
        text = Platform::WideFromUtf8(fallback);
    return FormatTimeIn(std::move(text), milliseconds);
}

// 3725999 milliseconds fill "{hours}:{minutes}:{seconds}" as "1:02:05", the part of a second being
// dropped. Hours do not wrap at a day, so 90000000 gives 25.
std::wstring UTFTextMap::FormatTimeIn(std::wstring text, uint32_t milliseconds)
{
    uint32_t seconds = (milliseconds / 1000) % 60;
    uint32_t minutes = (milliseconds / 60000) % 60;
    uint32_t hours = milliseconds / 3600000;
    ReplaceAll(text, L"{seconds}", TwoDigits(seconds));
    ReplaceAll(text, L"{minutes}", TwoDigits(minutes));
    ReplaceAll(text, L"{hours}", std::to_wstring(hours));
    return text;
}

void UTFTextMap::Reload()
{
    reloading_ = true;
    for (auto& table : tables_)
        table.clear();
    // Iterates over a copy, so the loop does not depend on what Load does to the list.
    std::vector<std::pair<int, std::string>> files = loadedFiles_;
    for (const auto& [table, path] : files)
        Load(path, table);
    reloading_ = false;
}

void UTFTextMap::WarnMissingText(const std::string& id, const std::string& asker) const
{
    if (id.find_first_not_of(" \t\r\n") == std::string::npos)
        return; // a blank text, filled in later
    {
        // The lock covers only the set of ids already warned about and is released before the log
        // is written. The asker plays no part in this check.
        std::lock_guard lock(warnedMutex_);
        if (!warnedIds_.FirstTime(id))
            return;
    }
    LogWarning("Text id not found: " + id + (asker.empty() ? std::string() : " (asked by " + asker + ")"));
}

size_t UTFTextMap::Count(int table) const { return (table >= 0 && table < kTableCount) ? tables_[table].size() : 0; }
