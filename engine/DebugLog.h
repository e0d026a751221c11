#pragma once

#include "app/SingletonTemplate.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

// The engine's own log ("debug.log"): nested BEGIN ... END blocks collected
// in memory per nesting level; a top-level block reaches the file at its END
// when something in it passed the log level.
class DebugLog : public SingletonTemplate<DebugLog> {
public:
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

private:
    static constexpr int kLevels = 16;
    void SetKeepOutward(int level);
    void CloseBlockLocked(const std::string& text, const char* elapsedLabel);
    std::string TimeStamp() const;

    std::mutex mutex_;
    bool open_ = false;
    std::ofstream file_;
    int indent_ = 0;
    std::array<uint32_t, kLevels> startTicks_ {};
    int logLevel_ = 0;
    std::array<bool, kLevels> keep_ {};
    std::array<std::string, kLevels> buffers_;
    std::wstring folder_;
};

// Shorthand for the engine managers.
inline void EngineLog(const std::string& text, int kind) { DebugLog::Instance()->Entry(text, kind); }
// An INFO entry followed by its value on the same line.
inline void EngineInfo(const std::string& label, const std::string& value)
{
    EngineLog(label, DebugLog::INFO);
    DebugLog::Instance()->Text(value, true);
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

// Deletes the engine log (closing it), then the game log.
void CloseLogs();
