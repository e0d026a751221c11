/*
 * Collects log entries in one buffer per nesting level and writes them out only if something in
 * them was important enough. Entry opens blocks with BEGIN and closes them with END or ERROR; a
 * message that logLevel_ lets through marks its level and those around it to be kept. When a block
 * closes, its text moves outward if marked and is dropped otherwise, and the file gets the result
 * when the outermost block closes. Functions ending in Locked expect mutex_ to be held by the
 * caller.
 */
#include "engine/DebugLog.h"

#include "app/Clock.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"

#include <cstdio>
#include <sstream>

namespace {

const char* const kBanner[] = {
    "                         ''~``                         ",
    "                        ( o o )                        ",
    "+------------------.oooO--(_)--Oooo.------------------+",
    "|                                                     |",
    "|                \xC2\xAE-------------------\xC2\xAE                |",
    "|                |  ENGINE  LIBRARY  |                |",
    "|                |TinderVale  edition|                |",
    "|                \xC2\xAE-------------------\xC2\xAE                |",
    "|                    .oooO                            |",
    "|                    (   )   Oooo.                    |",
    "+---------------------\\ (----(   )--------------------+",
    "                       \\_)    ) /                      ",
    "                             (_/                       ",
};

// As wide as a time stamp, so entries without one line up with those that have it; kBrace adds the
// 11 characters of a tag such as " [ BEGIN ] ".
const std::string kPad(10, ' ');
const std::string kBrace(21, ' ');

} // namespace

DebugLog::DebugLog() = default;

DebugLog::~DebugLog() { Close(); }

bool DebugLog::Open(const std::wstring& folder, int logLevel)
{
    // Close takes mutex_ itself, so it has to run before the lock below.
    Close();
    std::lock_guard lock(mutex_);
    indent_ = 0;
    startTicks_.fill(0);
    keep_.fill(false);
    for (auto& buffer : buffers_)
        buffer.clear();
    folder_ = folder;
    logLevel_ = logLevel;
    written_ = 0;
    full_ = false;
    // Error flags left on the stream by an earlier run would make later writes fail.
    file_.clear();
    // The engine log lives in the save folder only: without one (no project
    // name) it is not written at all rather than into the working folder.
    if (!folder.empty()) {
        const std::string path = Platform::Utf8FromWide(folder + L"debug.log");
        bool replaced = false;
        Platform::OpenFileToWrite(file_, path, &replaced);
        if (replaced)
            LogWarning("The engine log's name " + path
                + " was a link; a file of its own took its place (what it pointed at is untouched)");
    }

    // The heading bypasses the level buffers, so it is written even if no block is kept later.
    auto line = [this](const std::string& text) { WriteLocked(text + "\n"); };
    line("");
    for (const char* banner : kBanner)
        line(banner);
    line("");
    line("");
    LocalTime now = CurrentClock().Now();
    std::ostringstream date;
    date << "[Debug.log]: (" << WeekdayName(now.weekday) << ", " << now.day << " de " << MonthName(now.month) << " del "
         << now.year << ")";
    line(date.str());
    line("");
    open_ = true;
    return true;
}

std::string DebugLog::TimeStamp() const
{
    LocalTime now = CurrentClock().Now();
    char text[16];
    std::snprintf(text, sizeof text, "[%02d:%02d:%02d]", now.hour % 100, now.minute % 100, now.second % 100);
    return text;
}

void DebugLog::WriteLocked(const std::string& text)
{
    file_ << text;
    // Flushed after each write, so text already written is not lost in the stream's buffer if the
    // program crashes.
    file_.flush();
    written_ += text.size();
}

void DebugLog::AppendLocked(std::string& buffer, const std::string& text)
{
    if (full_)
        return;
    // Waiting text counts too, since all of it may still be written. With a limit of 1000, 600
    // written and 350 waiting, 60 more make 1010: the waiting text is dropped, a notice is written
    // and full_ turns away everything after it.
    size_t waiting = 0;
    for (const std::string& level : buffers_)
        waiting += level.size();
    if (written_ + waiting + text.size() <= sizeLimit_) {
        buffer += text;
        return;
    }
    full_ = true;
    for (std::string& level : buffers_)
        level.clear();
    keep_.fill(false);
    WriteLocked(TimeStamp() + " [WARNING] The log reached its size limit of " + std::to_string(sizeLimit_)
        + " bytes: nothing more is written in this run\n");
}

// The outer levels must be marked as well, because text reaches the file only by passing through
// each of them.
void DebugLog::SetKeepOutward(int level)
{
    for (int i = level; i >= 0; --i)
        keep_[i] = true;
}

void DebugLog::CloseBlockLocked(const std::string& text, const char* elapsedLabel)
{
    indent_ -= 3;
    // The block's inner text lies at level closed, its BEGIN lines at level current: indent_ going
    // from 6 to 3 gives closed 2 and current 1. Dropping the inner text therefore leaves the BEGIN
    // and END lines in the outer buffer.
    int closed = indent_ / 3 + 1;
    int current = indent_ / 3;
    if (keep_[closed])
        buffers_[current] += buffers_[closed];
    buffers_[closed].clear();
    keep_[closed] = false;

    std::string indent(size_t(indent_), ' ');
    // Unsigned subtraction stays right when a 32-bit tick counter wraps: from 4294967290 to 10 is
    // 16.
    uint32_t elapsedMs = CurrentClock().Ticks() - startTicks_[closed];
    std::ostringstream end;
    end << kBrace << indent << "}\n"
        << TimeStamp() << " [  END  ] " << indent << EscapeLogText(text) << elapsedLabel
        << float(elapsedMs) * 0.001f << " seg]\n";
    AppendLocked(buffers_[current], end.str());

    // Text logged outside any block also waits in buffers_[0] until an outermost block closes.
    if (indent_ == 0) {
        AppendLocked(buffers_[0], std::string(69, '-') + "\n");
        if (keep_[0] && !full_)
            WriteLocked(buffers_[0]);
        buffers_[0].clear();
        keep_[0] = false;
    } else if (keep_[current]) {
        // What this level holds so far moves outward at once and its mark is cleared, so later
        // text at this level is kept only if it is marked again.
        buffers_[current - 1] += buffers_[current];
        buffers_[current].clear();
        keep_[current] = false;
    }
}

void DebugLog::Entry(const std::string& text, int kind)
{
    std::lock_guard lock(mutex_);
    if (!open_ || kind < OK || kind > END)
        return;
    int level = indent_ / 3;
    std::string indent(size_t(indent_), ' ');
    std::string& buffer = buffers_[level];
    const std::string safe = EscapeLogText(text);
    switch (kind) {
    case OK:
        AppendLocked(buffer, kPad + " [  OK   ] " + indent + safe + "\n");
        if (logLevel_ == 0)
            SetKeepOutward(level);
        break;
    case ERROR:
        AppendLocked(buffer, kPad + " [ ERROR ] " + indent + safe + "\n");
        if (logLevel_ <= 2)
            SetKeepOutward(level);
        // An error closes the innermost block itself, after marking it so that its text survives.
        // The caller must not log END for that block afterwards, as that would close the one
        // around it; ReadFrames, for one, returns before its END.
        if (indent_ >= 3 && indent_ <= 15)
            CloseBlockLocked("Error occurred", " [Elaped time = ");
        break;
    case INFO:
        // No line break: the value that belongs to the message follows through Text or Number.
        AppendLocked(buffer, kPad + " [ INFO  ] " + indent + safe);
        if (logLevel_ == 0)
            SetKeepOutward(level);
        break;
    case WARNING:
        AppendLocked(buffer, kPad + " [WARNING] " + indent + safe + "\n");
        if (logLevel_ <= 1)
            SetKeepOutward(level);
        break;
    case BEGIN:
        AppendLocked(buffer, TimeStamp() + " [ BEGIN ] " + indent + "-- " + safe + " --\n");
        AppendLocked(buffer, kBrace + indent + "{\n");
        if (logLevel_ == 0)
            keep_[level] = true;
        // Stops at 15, which is level 5; a further BEGIN stays on that level and restarts its
        // time.
        if (indent_ < 13)
            indent_ += 3;
        startTicks_[indent_ / 3] = CurrentClock().Ticks();
        break;
    case END:
        if (indent_ >= 3 && indent_ <= 15)
            CloseBlockLocked(text, " [Elapsed time = ");
        break;
    }
}

void DebugLog::Text(const std::string& text, bool endLine)
{
    std::lock_guard lock(mutex_);
    if (!open_)
        return;
    // Sets no mark, so this text is kept or dropped with the rest of its level.
    AppendLocked(buffers_[indent_ / 3], " " + EscapeLogText(text) + (endLine ? "\n" : ""));
}

void DebugLog::Number(int value, bool endLine)
{
    // Takes no lock here, because Text locks mutex_ itself.
    Text(std::to_string(value), endLine);
}

void DebugLog::Close()
{
    std::lock_guard lock(mutex_);
    // A repeated call does nothing, so Open and the destructor can call Close whatever the state.
    if (!open_)
        return;
    file_.close();
    open_ = false;
}

std::string EngineObjectName(const void* object)
{
    char text[32];
    // The form of %p is up to the C library, so the text serves to tell objects apart, not to be
    // read back.
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}
