#include "app/SystemDebug.h"

#include "app/Clock.h"
#include "app/DebugObjects.h"
#include "app/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <iomanip>

namespace {

int64_t MillisecondsSinceMidnight(const LocalTime& t)
{
    return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000;
}

} // namespace

std::string EscapeLogText(const std::string& text, size_t maxLength)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxLength) + 16);
    size_t at = 0;
    for (; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::string piece;
        if (c == '\n')
            piece = "\\n";
        else if (c == '\r')
            piece = "\\r";
        else if ((c < 0x20 && c != '\t') || c == 0x7F)
            piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
        else
            piece.assign(1, char(c));
        // A cut lands before a character's first byte, never inside it.
        const bool startsCharacter = (c & 0xC0) != 0x80;
        if (out.size() + piece.size() > maxLength && startsCharacter)
            break;
        if (out.size() + piece.size() > maxLength && !startsCharacter) {
            while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
                out.pop_back();
            if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0xC0)
                out.pop_back();
            // The cut character's bytes count among those cut.
            while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                --at;
            break;
        }
        out += piece;
    }
    if (at < text.size())
        out += " ... (" + std::to_string(text.size() - at) + " bytes cut)";
    return out;
}

const char* WeekdayName(int weekday)
{
    // "Thrusday" is how the logs have always spelt it.
    static const char* const names[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thrusday", "Friday", "Saturday" };
    return (weekday >= 0 && weekday < 7) ? names[weekday] : "";
}

const char* MonthName(int month)
{
    static const char* const names[] = { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    return (month >= 1 && month <= 12) ? names[month - 1] : "";
}

SystemDebug::SystemDebug() = default;
SystemDebug::~SystemDebug()
{
    FlushRepeats();
    for (BaseDebugObject* object : traceObjects_)
        delete object;
}

void SystemDebug::SetSizeLimit(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sizeLimit_ = bytes;
}

void SystemDebug::FlushRepeats()
{
    std::lock_guard<std::mutex> lock(mutex_);
    FlushRepeatsLocked(CurrentClock().Ticks(), true);
}

void SystemDebug::FlushRepeatsLocked(uint32_t now, bool all)
{
    for (auto fold = folds_.begin(); fold != folds_.end();) {
        if (!all && now - fold->second.since < kFoldMs) {
            ++fold;
            continue;
        }
        if (fold->second.held == 0) {
            fold = folds_.erase(fold);
            continue;
        }
        const std::string line
            = "!Warning: " + fold->first + " ... repeated " + std::to_string(fold->second.held) + " times";
        if (!WriteLineLocked(line))
            ToStderr(EscapeLogText(line));
        // A flood that goes on is counted again for the next second.
        fold->second = Fold { now, 0 };
        if (all)
            fold = folds_.erase(fold);
        else
            ++fold;
    }
}

bool SystemDebug::Open(unsigned level, const std::wstring& fileName, const std::wstring& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = Platform::Utf8FromWide(folder + fileName);
    // The counts held back belong to the file they were folded in.
    FlushRepeatsLocked(CurrentClock().Ticks(), true);
    folds_.clear();
    if (stream_.is_open())
        stream_.close();
    stream_.clear();
    level_ = level;
    stream_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    opened_ = stream_.is_open();
    written_ = 0;
    full_ = false;
    if (!opened_)
        return false;

    LocalTime now = CurrentClock().Now();
    static const char border[] = "\xC2\xAE-------------------\xC2\xAE";
    stream_ << "\n"
            << border << "\n"
            << "|    TINDER VALE    |\n"
            << border << "\n"
            << "\n"
            << "[log started]: (" << WeekdayName(now.weekday) << ", " << now.day << " " << MonthName(now.month) << " "
            << std::setw(4) << std::setfill('0') << now.year << ")\n"
            << "\n";
    stream_.flush();
    written_ = size_t(std::max<std::streamoff>(0, stream_.tellp()));
    previousLineTime_ = MillisecondsSinceMidnight(now);
    return true;
}

void SystemDebug::WritePrefixLocked(std::ostream& out)
{
    LocalTime now = CurrentClock().Now();
    int64_t t = MillisecondsSinceMidnight(now);
    out << std::setfill('0') << "[" << std::setw(2) << now.hour << ":" << std::setw(2) << now.minute << ":"
        << std::setw(2) << now.second << ":" << std::setw(3) << (t % 1000) << " ^ " << std::setw(4)
        << (t - previousLineTime_) << "] ";
    previousLineTime_ = t;
}

bool SystemDebug::WriteLineLocked(const std::string& text, bool always)
{
    if (!opened_ || !stream_.good())
        return false;
    std::ostringstream prefix;
    WritePrefixLocked(prefix);
    return WriteTextLocked(prefix.str(), text, always);
}

bool SystemDebug::WriteTextLocked(const std::string& prefix, const std::string& text, bool always)
{
    if (full_ && !always)
        return true;
    const std::string line = prefix + EscapeLogText(text) + "\n";
    if (!always && written_ + line.size() > sizeLimit_) {
        full_ = true;
        std::ostringstream last;
        WritePrefixLocked(last);
        last << "!Warning: The log reached its size limit of " << sizeLimit_
             << " bytes: nothing more is written in this run\n";
        stream_ << last.str();
        stream_.flush();
        written_ += last.str().size();
        return stream_.good();
    }
    stream_ << line;
    stream_.flush();
    written_ += line.size();
    return stream_.good();
}

void SystemDebug::ToStderr(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void SystemDebug::Log(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!folds_.empty())
        FlushRepeatsLocked(CurrentClock().Ticks(), false);
    WriteLineLocked(text);
}

void SystemDebug::Warning(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (level_ > 1)
        return;
    // The same warning again within a second is counted, not written.
    const uint32_t now = CurrentClock().Ticks();
    if (!folds_.empty())
        FlushRepeatsLocked(now, false);
    if (auto fold = folds_.find(text); fold != folds_.end()) {
        ++fold->second.held;
        return;
    }
    // Many different warnings at once: the counts so far are written out
    // to make room.
    constexpr size_t kMaxFolds = 64;
    if (folds_.size() >= kMaxFolds)
        FlushRepeatsLocked(now, true);
    folds_[text] = Fold { now, 0 };
    // A warning always reaches someone: when the log is not open (no save
    // folder yet, or none at all) or cannot be written (a read-only or full
    // folder), it goes to stderr.
    std::string line = "!Warning: " + text;
    if (!WriteLineLocked(line))
        ToStderr(EscapeLogText(line));
}

void SystemDebug::Die(const std::string& text, const std::string& detail)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        FlushRepeatsLocked(CurrentClock().Ticks(), true);
        WriteLineLocked("!Die: " + text, true);
        if (!detail.empty())
            WriteLineLocked(detail, true);
    }
    std::fprintf(stderr, "!Die: %s\n", text.c_str());
    if (!detail.empty())
        std::fprintf(stderr, "%s\n", detail.c_str());
    std::fflush(stderr);
    Platform::ShowFatalMessage(detail.empty() ? text : text + "\n\n" + detail);
    std::exit(1);
}

SystemDebug::Line SystemDebug::BeginLine() { return Line(this); }

SystemDebug::Line::Line(SystemDebug* log) : log_(log), lock_(log->mutex_)
{
    active_ = log_->opened_;
    if (active_) {
        std::ostringstream prefix;
        log_->WritePrefixLocked(prefix);
        prefix_ = prefix.str();
    }
}

SystemDebug::Line::Line(Line&& other) noexcept
    : log_(other.log_), lock_(std::move(other.lock_)), text_(std::move(other.text_)),
      prefix_(std::move(other.prefix_)), active_(other.active_)
{
    other.active_ = false;
}

SystemDebug::Line::~Line()
{
    if (!active_ || !lock_.owns_lock())
        return;
    log_->WriteTextLocked(prefix_, text_.str(), false);
}
