#include "app/SystemDebug.h"

#include "app/Clock.h"
#include "app/DebugObjects.h"
#include "app/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <thread>
#include <iomanip>

namespace {

int64_t MillisecondsSinceMidnight(const LocalTime& t)
{
    return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000;
}

} // namespace

namespace {

// The length of the valid UTF-8 sequence at text[at] (its code point in
// codePoint), or 0 when the bytes there are not one.
size_t Utf8Sequence(const std::string& text, size_t at, uint32_t& codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Marks that change the direction or the order in which a reader sees the
// text around them, without showing themselves.
bool IsDirectionMark(uint32_t codePoint)
{
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F
        || (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

} // namespace

std::string EscapeLogText(const std::string& text, size_t maxLength)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxLength) + 16);
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::string piece;
        size_t length = 1;
        if (c == '\n') {
            piece = "\\n";
        } else if (c == '\r') {
            piece = "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
        } else if (c < 0x80) {
            piece.assign(1, char(c));
        } else {
            // A character: kept whole when it is valid UTF-8 and shows
            // itself; a byte that begins no valid sequence is escaped on its
            // own, and so is a direction mark (as its code point).
            uint32_t codePoint = 0;
            length = Utf8Sequence(text, at, codePoint);
            if (length == 0) {
                length = 1;
                piece = std::string("\\x") + hex[c >> 4] + hex[c & 15];
            } else if (IsDirectionMark(codePoint)) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%04x}", unsigned(codePoint));
                piece = buffer;
            } else {
                piece = text.substr(at, length);
            }
        }
        // A cut lands between characters, never inside one.
        if (out.size() + piece.size() > maxLength)
            break;
        out += piece;
        at += length;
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

void SystemDebug::EnterShutdown()
{
    std::lock_guard<std::mutex> lock(mutex_);
    FlushRepeatsLocked(CurrentClock().Ticks(), true);
    ending_ = true;
    if (leftOut_ > 0)
        WriteLineLocked("!Warning: The log left out " + std::to_string(leftOut_)
            + " lines past its size limit; the program's end follows");
    leftOut_ = 0;
}

void SystemDebug::FlushKindsLocked(uint32_t now, bool all)
{
    for (auto& [site, kind] : kinds_) {
        if (kind.held == 0 || (!all && now - kind.since < kFoldMs))
            continue;
        const std::string line = kind.held == 1 ? "!Warning: " + kind.first
                                                : "!Warning: " + kind.first + " ... and " + std::to_string(kind.held - 1)
                + " more like it";
        if (!WriteLineLocked(line))
            ToStderr(EscapeLogText(line));
        kind.held = 0;
        kind.first.clear();
        --kindsHolding_;
    }
}

void SystemDebug::FlushRepeatsLocked(uint32_t now, bool all)
{
    if (kindsHolding_ > 0)
        FlushKindsLocked(now, all);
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
    kinds_.clear();
    kindsHolding_ = 0;
    if (stream_.is_open())
        stream_.close();
    stream_.clear();
    level_ = level;
    // Never written through a link planted at its name.
    bool replaced = false;
    opened_ = Platform::OpenFileToWrite(stream_, path, &replaced);
    written_ = 0;
    full_ = false;
    ending_ = false;
    leftOut_ = 0;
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
    if (replaced && level_ <= 1)
        WriteLineLocked("!Warning: The log's name " + path
            + " was a link; a file of its own took its place (what it pointed at is untouched)");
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
    const std::string line = prefix + EscapeLogText(text) + "\n";
    if (!always && (full_ || written_ + line.size() > sizeLimit_)) {
        // Past the limit only the program's end is written, in the room
        // kept for it; what else comes is counted.
        if (ending_ && written_ + line.size() <= sizeLimit_ + kEndReserve) {
            stream_ << line;
            stream_.flush();
            written_ += line.size();
            return stream_.good();
        }
        ++leftOut_;
        if (full_)
            return true;
        full_ = true;
        std::ostringstream last;
        WritePrefixLocked(last);
        last << "!Warning: The log reached its size limit of " << sizeLimit_
             << " bytes: nothing more is written in this run but the program's end\n";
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
    if (!folds_.empty() || kindsHolding_ > 0)
        FlushRepeatsLocked(CurrentClock().Ticks(), false);
    WriteLineLocked(text);
}

void SystemDebug::Warning(const std::string& text, const char* file, int sourceLine)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (level_ > 1)
        return;
    // The same warning again within a second is counted, not written.
    const uint32_t now = CurrentClock().Ticks();
    if (!folds_.empty() || kindsHolding_ > 0)
        FlushRepeatsLocked(now, false);
    if (auto fold = folds_.find(text); fold != folds_.end()) {
        ++fold->second.held;
        return;
    }
    // A kind of warning given on and on with a new name each time (a
    // script's loop over made-up ids): past its allowance each is counted,
    // the first held back written with the count once a second.
    const std::string site = std::string(file ? file : "") + ":" + std::to_string(sourceLine);
    auto [found, fresh] = kinds_.try_emplace(site);
    Kind& kind = found->second;
    if (fresh)
        kind.refilled = now;
    const uint32_t earned = (now - kind.refilled) / kFoldMs;
    if (earned > 0) {
        kind.allowance = int(std::min<uint32_t>(uint32_t(kKindBurst), uint32_t(kind.allowance) + earned));
        kind.refilled += earned * kFoldMs;
    }
    if (kind.allowance == 0) {
        if (kind.held++ == 0) {
            kind.since = now;
            kind.first = text;
            ++kindsHolding_;
        }
        return;
    }
    --kind.allowance;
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

bool SystemDebug::TryWarning(const std::string& text)
{
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    for (int attempt = 0; attempt < 20 && !lock.try_lock(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!lock.owns_lock() || level_ > 1)
        return false;
    return WriteLineLocked("!Warning: " + text, true);
}

void WarnWithoutLog(const std::string& text)
{
    std::fprintf(stderr, "%s\n", EscapeLogText("!Warning: " + text).c_str());
    std::fflush(stderr);
}

bool TryLogWarning(const std::string& text)
{
    SystemDebug* log = SystemDebug::Peek();
    return log && log->TryWarning(text);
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
