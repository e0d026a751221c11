#pragma once

#include "app/SingletonTemplate.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

// The engine's own log ("debug.log"): nested BEGIN ... END blocks collected
// in memory per nesting level; a top-level block reaches the file at its END
// when something in it passed the log level. Texts have their control
// characters escaped; a run keeps at most kMaxLogSize bytes (written and
// waiting), the last line saying so. The game's owner makes it with the
// engine object; without one, what the managers log goes nowhere.
class DebugLog : public PublishedInstance<DebugLog> {
public:
    static constexpr size_t kMaxLogSize = size_t(8) << 20;

    enum Kind { OK = 1, ERROR = 2, INFO = 3, WARNING = 4, BEGIN = 5, END = 6 };

    DebugLog();
    ~DebugLog();

    // Level 0 shows everything, 1 warnings and errors, 2 errors, 3 nothing.
    bool Open(const std::wstring& folder, int logLevel);
    void Entry(const std::string& text, int kind);
    void Text(const std::string& text, bool endLine);
    void Number(int value, bool endLine);
    void Close();
    bool IsOpen() const { return open_; }
    void SetSizeLimit(size_t bytes) { sizeLimit_ = bytes; }

private:
    static constexpr int kLevels = 16;
    void SetKeepOutward(int level);
    void CloseBlockLocked(const std::string& text, const char* elapsedLabel);
    std::string TimeStamp() const;
    // Appends to a level's buffer unless the cap is reached (then the log
    // is full and takes nothing more).
    void AppendLocked(std::string& buffer, const std::string& text);
    void WriteLocked(const std::string& text);

    std::mutex mutex_;
    bool open_ = false;
    std::ofstream file_;
    int indent_ = 0;
    std::array<uint32_t, kLevels> startTicks_ {};
    int logLevel_ = 0;
    std::array<bool, kLevels> keep_ {};
    std::array<std::string, kLevels> buffers_;
    std::wstring folder_;
    size_t written_ = 0;
    size_t sizeLimit_ = kMaxLogSize;
    bool full_ = false;
};

// Shorthand for the engine managers.
inline void EngineLog(const std::string& text, int kind)
{
    if (DebugLog* log = DebugLog::Peek())
        log->Entry(text, kind);
}
// An INFO entry followed by its value on the same line.
inline void EngineInfo(const std::string& label, const std::string& value)
{
    EngineLog(label, DebugLog::INFO);
    if (DebugLog* log = DebugLog::Peek())
        log->Text(value, true);
}
// What a manager logs when asked for what it cannot do: the entry "This
// operation can not be done", then the reason as an ERROR.
inline void EngineCannotBeDone(const std::string& reason)
{
    EngineInfo("This operation can not be done", "");
    EngineLog(reason, DebugLog::ERROR);
}

// The address that names an object (a surface, an entity) in the engine log.
std::string EngineObjectName(const void* object);

