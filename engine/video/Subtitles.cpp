/*
 * Reads timed subtitle text into a table of cues and answers which text belongs to a moment and
 * when it next changes. Loading fetches the whole file, brings its line ends to one form and walks
 * it line by line, using a small scanner to recognise timing lines. Timing lines are parsed in
 * milliseconds, while the table and both lookups work in microseconds. The lookups scan the cues
 * in number order and keep no state between calls.
 */
#include "engine/video/Subtitles.h"

#include "engine/video/VideoFiles.h"
#include "app/Platform.h"

#include <climits>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A small reader with the matching rules of the C library's formatted input
// for "%d", "%c", literal text and whitespace.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void SkipSpace()
    {
        while (pos_ < text_.size() && IsSpace(text_[pos_]))
            ++pos_;
    }

    // Decimal integer with optional sign after optional whitespace;
    // saturates at the int range.
    bool Int(int64_t& value)
    {
        // Digits stop being added once v exceeds INT_MAX, so v cannot overflow, but the rest are
        // still consumed. This clamp also keeps the later sum of hours, minutes and seconds in
        // microseconds within 64 bits.
        SkipSpace();
        bool negative = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            negative = text_[pos_] == '-';
            ++pos_;
        }
        size_t digitsStart = pos_;
        int64_t v = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (v <= INT_MAX)
                v = v * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (pos_ == digitsStart)
            return false;
        if (negative)
            v = -v;
        value = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : v);
        return true;
    }

    // Any one character.
    bool Char()
    {
        if (pos_ >= text_.size())
            return false;
        ++pos_;
        return true;
    }

    bool Literal(std::string_view literal)
    {
        // pos_ never exceeds the text's size, which substr requires; at the end it yields an empty
        // view and the match fails.
        if (text_.substr(pos_, literal.size()) != literal)
            return false;
        pos_ += literal.size();
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool ReadTime(Scanner& in, int64_t& ms)
{
    int64_t hours = 0, minutes = 0, seconds = 0, millis = 0;
    if (!in.Int(hours) || !in.Char() || !in.Int(minutes) || !in.Char() || !in.Int(seconds) || !in.Char()
        || !in.Int(millis))
        return false;
    // "00:01:02,345" gives ((0 * 60 + 1) * 60 + 2) * 1000 + 345 = 62345. The last number is a
    // plain count, so ",5" adds 5 ms.
    ms = ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
    return true;
}

// An empty line is blank too, but one holding a tab is not.
bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

// The outputs are written only after both times were read, so a failed call leaves them unchanged.
bool ParseSubtitleTimingLine(std::string_view line, int64_t& startMs, int64_t& endMs)
{
    Scanner in(line);
    int64_t start = 0, end = 0;
    if (!ReadTime(in, start))
        return false;
    in.SkipSpace();
    if (!in.Literal("-->"))
        return false;
    if (!ReadTime(in, end))
        return false;
    startMs = start;
    endMs = end;
    return true;
}

bool ParseSubtitles(std::string_view text, SubtitleTable& table)
{
    table.clear();

    // One line ending: CR LF and a lone CR both become LF.
    std::string normal;
    normal.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normal.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            normal.push_back(text[i]);
        }
    }

    // The views point into normal, which must stay alive and unchanged while lines are read.
    std::string_view rest(normal);
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty())
            return false;
        size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return line.size() < kSubtitleLineLimit;
    };

    std::string_view line;
    while (nextLine(line)) {
        if (IsBlank(line))
            continue;
        int64_t startMs = 0, endMs = 0;
        // Cue numbers and stray text fail this test and are skipped.
        if (!ParseSubtitleTimingLine(line, startMs, endMs))
            continue;
        SubtitleCue cue;
        cue.number = int(table.size()) + 1;
        cue.start = startMs * 1000;
        cue.end = endMs * 1000;
        bool more = true;
        // Until a blank line, everything is cue text, even a line that looks like a timing line.
        // When the input ends or a line is too long, more turns false and the cue is still stored.
        while ((more = nextLine(line)) && !IsBlank(line))
            cue.lines.push_back(Platform::Instance()->ToWide(std::string(line)));
        table[cue.number] = std::move(cue);
        if (!more)
            break;
    }
    return !table.empty();
}

// If the file cannot be read, the parse does not run and the table keeps its old contents.
bool LoadSubtitles(const std::string& path, SubtitleTable& table)
{
    std::string text;
    // An empty file holds no cue: the parse empties the table and fails.
    return ReadVideoCompanionFile(path, text) && ParseSubtitles(text, table);
}

std::wstring GetSubtitleText(const SubtitleTable& table, int64_t timeUs)
{
    const SubtitleCue* found = nullptr;
    for (const auto& [number, cue] : table) {
        // There is no break, so a later cue replaces an earlier one: with cues at 1-4 s and 4-6 s,
        // time 4 s gives the second.
        if (cue.start <= timeUs && timeUs <= cue.end)
            found = &cue;
    }
    std::wstring text;
    if (!found)
        return text;
    for (size_t i = 0; i < found->lines.size(); ++i) {
        if (i)
            text.push_back(L'\n');
        text += found->lines[i];
    }
    return text;
}

// With cues at 1-4 s and 6-8 s, time 2 s gives 4 s, time 5 s gives 6 s and time 9 s gives -1. Ends
// are inclusive, so at exactly 4 s the answer is 4 s itself.
int64_t GetNextSubtitleChange(const SubtitleTable& table, int64_t timeUs)
{
    for (const auto& [number, cue] : table) {
        if (cue.start <= timeUs && timeUs <= cue.end)
            return cue.end;
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
        auto next = std::next(it);
        if (next == table.end())
            break;
        if (it->second.end <= timeUs && timeUs <= next->second.start)
            return next->second.start;
    }
    return -1;
}
