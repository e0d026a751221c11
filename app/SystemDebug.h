#pragma once

#include "app/SingletonTemplate.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

class BaseDebugObject;

// The game's plain-text log ("sysdebug.log"): one time-stamped line per call,
// written whole and flushed at once so the file is complete when the process
// dies. Safe to call from any thread.
//
// Nothing written can flood it or forge a line: control characters are
// escaped ("\n", "\x1b"), a line is cut at kMaxLineLength bytes, a warning
// repeated within a second is written once and then counted ("<text> ...
// repeated N times", once a second), and the warnings of one kind (one
// place in the code that gives them, whatever names they carry) are
// written kKindBurst at a time and then one a second, the rest counted
// ("<text> ... and N more like it"). A run writes at most kMaxLogSize
// bytes, the last line saying so; past it, room of kEndReserve bytes stays
// for the lines of the program's end (after EnterShutdown) and a fatal
// error.
class SystemDebug : public PublishedInstance<SystemDebug> {
public:
    static constexpr size_t kMaxLineLength = 4096;
    static constexpr size_t kMaxLogSize = size_t(8) << 20;
    static constexpr uint32_t kFoldMs = 1000;
    // The lines one kind of warning may write at once; it earns one more
    // every kFoldMs.
    static constexpr int kKindBurst = 100;
    static constexpr size_t kEndReserve = size_t(256) << 10;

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
        std::string prefix_;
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
    // a line cannot be written. The place it is called from is its kind.
    void Warning(const std::string& text, const char* file = __builtin_FILE(), int line = __builtin_LINE());
    // Writes "!Die: " + text to the log and to stderr, and the detail (what
    // was looked at and why it failed) on the next line when there is one;
    // when a display is there, shows both in a message box, so a player who
    // started the game from the desktop sees why it stopped. Then exits with
    // status 1.
    [[noreturn]] void Die(const std::string& text, const std::string& detail = {});
    // A warning from a thread that must not wait (the quit watcher): written
    // when the log's lock comes free within a few milliseconds, else not;
    // true when written.
    bool TryWarning(const std::string& text);

    // Starts a line: writes the prefix; the caller streams its text into the
    // returned object, whose destruction ends the line.
    Line BeginLine();

    bool IsOpen() const { return opened_; }
    unsigned LogLevel() const { return level_; }
    // The size cap of this run's file (tests make it small).
    void SetSizeLimit(size_t bytes);
    // Writes the counts of warnings held back (as at the end of the run).
    void FlushRepeats();
    // The program is ending (the main loop is over): its lines from here on
    // are written past the size limit, into the room kept for them, after
    // a line that counts what the full log left out.
    void EnterShutdown();

    // Debug trace objects shown on the board's debug overlay, in the order
    // added; the log owns them. Changed only during start-up.
    void AddTraceObject(BaseDebugObject* object) { traceObjects_.push_back(object); }
    const std::vector<BaseDebugObject*>& TraceObjects() const { return traceObjects_; }

private:
    friend class Line;
    void WritePrefixLocked(std::ostream& out);
    // False when the line could not be written (log not open or failing).
    // A full log takes nothing more (true: the line is not lost to a
    // failure); `always` writes past the cap (a fatal error).
    bool WriteLineLocked(const std::string& text, bool always = false);
    // Ends a line whose prefix is written: the text escaped and cut, the
    // cap applied.
    bool WriteTextLocked(const std::string& prefix, const std::string& text, bool always);
    // Writes "... repeated" for the warnings held back longer than a
    // second (all of them with `all`) and forgets the quiet ones; the same
    // for the kinds' counts.
    void FlushRepeatsLocked(uint32_t now, bool all);
    void FlushKindsLocked(uint32_t now, bool all);
    static void ToStderr(const std::string& line);

    struct Fold {
        uint32_t since = 0;
        int held = 0;
    };
    // One kind of warning: the lines it may still write (topped up by one
    // every kFoldMs since `refilled`), and those held back since `since`,
    // the first of them kept to stand for the others.
    struct Kind {
        int allowance = kKindBurst;
        uint32_t refilled = 0;
        int held = 0;
        uint32_t since = 0;
        std::string first;
    };

    std::mutex mutex_;
    std::ofstream stream_;
    bool opened_ = false;
    int64_t previousLineTime_ = 0;
    unsigned level_ = 0;
    size_t written_ = 0;
    size_t sizeLimit_ = kMaxLogSize;
    bool full_ = false;
    bool ending_ = false;
    size_t leftOut_ = 0;
    std::map<std::string, Fold> folds_;
    std::map<std::string, Kind> kinds_;
    int kindsHolding_ = 0;
    std::vector<BaseDebugObject*> traceObjects_;
};

// Text made safe for one log line: control characters but the tab escaped
// ("\n", "\r", "\x1b"), every byte that begins no valid UTF-8 sequence
// escaped on its own ("\xff"), the marks that reorder text for a reader
// escaped as their code point ("\u{202e}"), and at most maxLength bytes (cut
// on a character boundary, with the number of bytes cut said at the end).
std::string EscapeLogText(const std::string& text, size_t maxLength = SystemDebug::kMaxLineLength);

// Shorthands used everywhere. Before the game's owner made the log and
// after it ended it, a line is dropped and a warning goes to stderr, as an
// unopened log does with them.
inline void LogLine(const std::string& text)
{
    if (SystemDebug* log = SystemDebug::Peek())
        log->Log(text);
}
void WarnWithoutLog(const std::string& text);
inline void LogWarning(const std::string& text, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (SystemDebug* log = SystemDebug::Peek())
        log->Warning(text, file, line);
    else
        WarnWithoutLog(text);
}
// TryWarning on the log when it exists (nothing is made for it).
bool TryLogWarning(const std::string& text);

// Calendar names used by both logs' date lines.
const char* WeekdayName(int weekday);
const char* MonthName(int month);
