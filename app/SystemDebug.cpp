#include "app/SystemDebug.h"

#include "app/Clock.h"
#include "app/DebugObjects.h"
#include "app/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <iomanip>

namespace {

int64_t MillisecondsSinceMidnight(const LocalTime& t)
{
    return ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000;
}

} // namespace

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
    for (BaseDebugObject* object : traceObjects_)
        delete object;
}

bool SystemDebug::Open(unsigned level, const std::wstring& fileName, const std::wstring& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string path = Platform::Utf8FromWide(folder + fileName);
    if (stream_.is_open())
        stream_.close();
    stream_.clear();
    level_ = level;
    stream_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    opened_ = stream_.is_open();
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

bool SystemDebug::WriteLineLocked(const std::string& text)
{
    if (!opened_ || !stream_.good())
        return false;
    WritePrefixLocked(stream_);
    stream_ << text << "\n";
    stream_.flush();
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
    WriteLineLocked(text);
}

void SystemDebug::Warning(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (level_ > 1)
        return;
    // A warning always reaches someone: when the log is not open (no save
    // folder yet, or none at all) or cannot be written (a read-only or full
    // folder), it goes to stderr.
    std::string line = "!Warning: " + text;
    if (!WriteLineLocked(line))
        ToStderr(line);
}

void SystemDebug::Die(const std::string& text, const std::string& detail)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        WriteLineLocked("!Die: " + text);
        if (!detail.empty())
            WriteLineLocked(detail);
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
    if (active_)
        log_->WritePrefixLocked(text_);
}

SystemDebug::Line::Line(Line&& other) noexcept
    : log_(other.log_), lock_(std::move(other.lock_)), text_(std::move(other.text_)), active_(other.active_)
{
    other.active_ = false;
}

SystemDebug::Line::~Line()
{
    if (!active_ || !lock_.owns_lock())
        return;
    log_->stream_ << text_.str() << "\n";
    log_->stream_.flush();
}
