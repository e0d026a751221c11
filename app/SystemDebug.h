#pragma once

#include "app/SingletonTemplate.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

class BaseDebugObject;

// The game's plain-text log ("sysdebug.log"): one time-stamped line per call,
// written whole and flushed at once so the file is complete when the process
// dies. Safe to call from any thread.
class SystemDebug : public SingletonTemplate<SystemDebug> {
public:
    // One line under construction: holds the log's lock from the prefix to
    // the line end, which it writes (and flushes) when it goes out of scope.
    class Line {
    public:
        explicit Line(SystemDebug* log);
        Line(Line&& other) noexcept;
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        ~Line();

        template <class T>
        Line& operator<<(const T& value)
        {
            if (active_)
                text_ << value;
            return *this;
        }

    private:
        SystemDebug* log_;
        std::unique_lock<std::mutex> lock_;
        std::ostringstream text_;
        bool active_ = false;
    };

    SystemDebug();
    ~SystemDebug();

    // Opens folder + file name (plain concatenation), stores the level and
    // writes the banner. Creates or truncates the file at every level.
    // Returns whether the file could be opened.
    bool Open(unsigned level, const std::wstring& fileName, const std::wstring& folder);

    void Log(const std::string& text);
    // Written only at levels 0 and 1; to stderr when the log is not open or
    // a line cannot be written.
    void Warning(const std::string& text);
    // Writes "!Die: " + text to the log and to stderr, and the detail (what
    // was looked at and why it failed) on the next line when there is one;
    // when a display is there, shows both in a message box, so a player who
    // started the game from the desktop sees why it stopped. Then exits with
    // status 1.
    [[noreturn]] void Die(const std::string& text, const std::string& detail = {});

    // Starts a line: writes the prefix; the caller streams its text into the
    // returned object, whose destruction ends the line.
    Line BeginLine();

    bool IsOpen() const { return opened_; }
    unsigned LogLevel() const { return level_; }

    // Debug trace objects shown on the board's debug overlay, in the order
    // added; the log owns them. Changed only during start-up.
    void AddTraceObject(BaseDebugObject* object) { traceObjects_.push_back(object); }
    const std::vector<BaseDebugObject*>& TraceObjects() const { return traceObjects_; }

private:
    friend class Line;
    void WritePrefixLocked(std::ostream& out);
    // False when the line could not be written (log not open or failing).
    bool WriteLineLocked(const std::string& text);
    static void ToStderr(const std::string& line);

    std::mutex mutex_;
    std::ofstream stream_;
    bool opened_ = false;
    int64_t previousLineTime_ = 0;
    unsigned level_ = 0;
    std::vector<BaseDebugObject*> traceObjects_;
};

// Shorthands used everywhere.
inline void LogLine(const std::string& text) { SystemDebug::Instance()->Log(text); }
inline void LogWarning(const std::string& text) { SystemDebug::Instance()->Warning(text); }

// Calendar names used by both logs' date lines.
const char* WeekdayName(int weekday);
const char* MonthName(int month);
