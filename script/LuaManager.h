#pragma once

#include "app/KeptNames.h"
#include "app/SingletonTemplate.h"

#include "script/ScriptLibrary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
class LuaCall;
class LuaCommand;

namespace tinyxml2 {
class XMLElement;
}

// The script host: the one Lua 5.1 state, the script files, the command
// registry and the running script effects.
//
// The state is a sandbox: the base, string, table and math libraries (no
// dofile, loadfile, string.dump; load and loadstring refuse precompiled
// chunks; setfenv leaves the thread's globals, the game's, alone), and an
// os table holding only time, clock, date and difftime. print writes its
// line to the game log.
//
// Every file under the resources folder + setting "LuaRoot" (default
// "scripts"), in every subfolder, runs once at init, in the sorted order of
// the paths; names beginning with "." and hidden entries are left out. A
// file that fails does not keep the later ones from running. A precompiled
// file (first byte 27) is refused.
//
// Nothing in here runs Lua code outside a protected call, and no host
// function raises a Lua error: failures are warnings (and, while cheats
// are on, message boxes) and the script gets nothing back.
//
// A script cannot take the game down with it. Every call into Lua goes
// through ProtectedCall, under these guards:
// - an instruction budget and a time budget per call from the game (nested
//   calls share them; the time of the game commands the script calls
//   counts too), looked at by a hook that also ends the call when the
//   player asked the game to quit, and by the library functions that run
//   long in one call (ScriptLibrary.h), by load and loadstring after each
//   compile and by the allocator before each allocation of 64 KB or more;
//   the call is abandoned with an error naming the script, the line and
//   the function, and from then on the script's allocations are refused
//   (a coroutine's library calls stop at once too);
// - a Shutdown or Reload asked while a script call runs waits for the next
//   Update;
// - an error value that is not a text is reported as its type and the
//   place that raised it;
// - the commands that reload, restart or save the game run at most
//   kMaxGameReloadsPerCall times in one call (nested calls included);
// - a cap on the script heap: an allocation past it is refused (a warning),
//   which the script sees as "not enough memory";
// - a nesting limit on calls into Lua that Lua code starts again (event
//   handlers that show and hide each other);
// - no library function left to scripts can crash or run without end in
//   one call (ScriptLibrary.h: one step-counted pattern matcher behind
//   every pattern function, checked integer ranges, a sort in n log n), and
//   string.rep refuses a result larger than the heap cap.
class LuaManager : public PublishedInstance<LuaManager> {
public:
    // The guards' figures.
    static constexpr long long kInstructionBudget = 20'000'000;
    static constexpr int kHookInterval = 1000;
    static constexpr size_t kHeapLimit = size_t(64) << 20;
    static constexpr int kMaxCallDepth = 16;
    static constexpr long long kTimeBudgetMs = 5000;
    static constexpr int kMaxGameReloadsPerCall = 2;
    // The most effects running at once, and the most bytes they keep
    // together (LuaCall::KeptBytes: their names, arguments and objects); a
    // start past either is refused.
    static constexpr size_t kMaxRunningEffects = 10000;
    static constexpr size_t kMaxRunningEffectBytes = size_t(16) << 20;

    LuaManager();
    ~LuaManager();
    LuaManager(const LuaManager&) = delete;
    LuaManager& operator=(const LuaManager&) = delete;

    // Builds the state and runs the scripts; nothing when a state exists.
    void init();
    // Stops the effects, deletes the commands, closes the state. The
    // effect ids keep counting. Asked inside a script call (a command the
    // script called), it waits for the next Update: the state and the
    // command running are still in use (a warning says so).
    void Shutdown();
    // The script reload: clearEffects first (the effect table must not
    // name the commands about to be deleted), then Shutdown and init, then
    // registerCommands registers the quest commands again. Asked inside a
    // script call, the whole reload waits for the next Update, as Shutdown
    // does.
    void Reload(const std::function<void()>& clearEffects, const std::function<void()>& registerCommands);
    // Whether a Shutdown or Reload asked inside a script call waits.
    bool HasDeferredRestart() const { return deferred_ != Deferred::None; }

    lua_State* GetState() const { return state_; }

    // The scripts folder: the resources folder + setting "LuaRoot".
    static std::string ScriptsFolder();
    // Runs every script file of the folder tree; false when any failed.
    bool LoadScripts(const std::string& folder);
    // Loads and runs one file; true when it could be read and compiled
    // (also when running it failed, which is reported).
    bool RunScriptFile(const std::string& path);
    // The same for a file's text; chunkName names it in Lua's messages.
    bool RunScriptBuffer(const std::string& buffer, const std::string& path, const std::string& chunkName);

    // Binds the command into the state (the Lua global of its name) and
    // files it under its name; the host owns it. A second command of a
    // name already filed is deleted with a warning, the first one keeps
    // serving the name.
    void RegisterCommand(std::unique_ptr<LuaCommand> command);
    LuaCommand* FindCommand(const std::string& id) const;
    // The body of every command's Lua global: runs the command on the Lua
    // thread that called it (the host's own state when none is given); the
    // number of results it left on that thread's stack.
    int DispatchCommand(const std::string& id, lua_State* caller = nullptr);

    // Calls the function below the nargs arguments on top of the thread's
    // stack in a protected call under the guards, as lua_pcall does (the
    // result code; the results or the error message left on the stack).
    // Past the nesting limit nothing is called: the function and its
    // arguments are replaced by the message. `what` names the call in the
    // warning.
    int ProtectedCall(lua_State* thread, int nargs, int nresults, const std::string& what);
    // Host code that Lua calls (a command, print, a primitive) runs inside
    // one of these: while one is open the heap cap refuses nothing, since
    // a refusal would raise a Lua error across the host's frames.
    class HostFrame {
    public:
        HostFrame();
        ~HostFrame();
        HostFrame(const HostFrame&) = delete;
        HostFrame& operator=(const HostFrame&) = delete;
    };
    // The guards' figures for this host (tests and the fuzz target make
    // the budget smaller to run faster); they take effect at the next call.
    void SetInstructionBudget(long long instructions) { guard_.budget = instructions; }
    void SetHeapLimit(size_t bytes) { guard_.heapLimit = bytes; }
    void SetTimeBudget(long long ms) { guard_.timeBudgetMs = ms; }
    // The time budget is the processor time of the thread that runs the
    // call: a busy machine, which gives the game less of a core, does not
    // stop a script that would end in time on its own. The clock bounds
    // the wait all the same: past kTimeBudgetClockFactor budgets on the
    // steady clock the call stops whatever it has used.
    static constexpr int kTimeBudgetClockFactor = 4;
    // The milliseconds the time budget is measured in (tests install their
    // own): the clock, and the thread's processor time. A clock given alone
    // is the only measure; null, null: the system's steady clock and the
    // thread's processor time.
    using TimeSource = uint64_t (*)();
    void SetTimeSource(TimeSource source, TimeSource processorTime = nullptr);
    // Asked by a command that reloads, restarts or saves the game: true when
    // it may run. Inside a script call it may run kMaxGameReloadsPerCall
    // times; past that it is refused with a warning naming the command, the
    // script and the line. Outside every script call it always may.
    bool AllowGameReload(const std::string& command);
    // Bytes the script state holds.
    size_t HeapUsed() const { return guard_.heapUsed; }

    // Calls the global object + "_on" + event when it is a function; true
    // also when there is none, false when it failed.
    bool CallEventHandler(const std::string& event, const std::string& object);
    // What a window calls when it raises an event.
    bool RaiseEvent(const std::string& object, const std::string& event) { return CallEventHandler(event, object); }

    // Logs text as a warning, with Lua's message when one is on top of the
    // stack (taken off) unless takeLuaMessage is clear; while cheats are
    // on, also queued for a message box (the first 4096 bytes of Lua's
    // message; not when the same box waits already or 64 notices wait).
    void ReportError(const std::string& text, bool takeLuaMessage = true);

    // A script call read from a task list's "effect" (kind 1) or "run"
    // (kind 2) element; empty when the element is not valid.
    std::shared_ptr<LuaCall> CreateRoutineFromXml(const tinyxml2::XMLElement* element, int kind);
    // Runs the call for the caller sourceId (force: whatever its source
    // rule): a plain call at once; an effect gets the next effect id, is
    // filed among the running effects and makes its first call.
    bool RunRoutine(const std::string& sourceId, bool force, const std::shared_ptr<LuaCall>& routine);
    void StopRoutine(const std::shared_ptr<LuaCall>& routine);
    // Whether the scripts define a global function of that name.
    bool HasFunction(const std::string& name) const;
    // An effect made by the game (a flight, a window): valid, of kind 1.
    std::shared_ptr<LuaCall> CreateRoutine(const std::string& functionId, const std::string& sourceId,
        const std::map<std::string, std::string>& args);
    // Stops the effects that no window owns or that act on level nodes (a
    // game being loaded, without putting anything back), those of one
    // window (its objects put back first), or those of every window.
    void StopGameRoutines();
    void StopWidgetRoutines(const std::string& window);
    void StopAllWidgetRoutines();
    // Argument 1 of the current Lua call (on the calling thread, the host's
    // own state when none is given) as a running effect's id, else -1 with
    // a warning naming the primitive.
    int GetEffectIdArg(const std::string& primitive, lua_State* caller = nullptr);
    // How many stages of a running effect a click may still skip.
    void SetEffectSkipStage(int effectId, int count);
    bool IsEffectRunning(int effectId) const { return running_.count(effectId) != 0; }
    // The id the next effect takes: counts from 0 for the life of the
    // process, never reset.
    static int NextEffectId() { return nextEffectId_; }
    // The body of "getObjects" (effect id): a table of the names of the
    // running effect's objects.
    int PushEffectObjects(lua_State* state);

    // The per-frame step of the running effects with the engine's frame
    // time; skipAllowed: no window took the mouse this frame, so a left
    // click may skip a stage. It begins a frame: the script calls from here
    // to the next Update share one time budget (kTimeBudgetMs), so that no
    // frame waits on the scripts longer than a call may; a frame they held
    // for a second or more is warned about (once).
    void Update(bool skipAllowed);
    static constexpr uint64_t kSlowFrameMs = 1000;
    // The frames have ended (the shutdown): each call has a budget of its
    // own again.
    void EndFrames() { guard_.framesCounted = false; }
    // The step itself: seconds of the frame, whether a click asks for a
    // skip, whether the game is held (then only the effects of windows
    // marked to run in menus go on).
    void Step(double seconds, bool skip, bool held);
    // The running effect of that id, or null.
    std::shared_ptr<LuaCall> FindRoutine(int effectId) const;

    // What the guards keep between the host, its allocator and its hook.
    struct Guard {
        long long budget = kInstructionBudget;
        long long left = kInstructionBudget;
        // Hook calls since the outermost call began.
        long long ticks = 0;
        size_t heapLimit = kHeapLimit;
        size_t heapUsed = 0;
        bool heapWarned = false;
        // Calls into Lua under way, and host frames open in the innermost.
        int depth = 0;
        int hostFrames = 0;
        bool depthWarned = false;
        // The budget is spent or a quit was asked for: every Lua
        // instruction ends the call until the outermost one has returned.
        bool abandoning = false;
        // The call is abandoned because the game is quitting.
        bool abandonedForQuit = false;
        std::string abandonReason;
        // What the call reports when it was abandoned where no error could
        // be raised with the place (an allocation): the script's place then.
        std::string abandonMessage;
        lua_State* mainThread = nullptr;
        // The time budget: when the outermost call must have ended.
        long long timeBudgetMs = kTimeBudgetMs;
        // Once the frames have begun (the first Update), the outermost
        // calls made between two Updates share one time budget: what they
        // spent so far, and what the call under way may spend.
        bool framesCounted = false;
        uint64_t frameSpentMs = 0;
        long long callBudgetMs = kTimeBudgetMs;
        uint64_t started = 0;
        uint64_t deadline = 0;
        TimeSource now = nullptr;
        // The thread's processor time (null: the clock alone counts), and
        // its reading when the outermost call began.
        TimeSource processorNow = nullptr;
        uint64_t processorStarted = 0;
        // Reloads and saves of the game made in the outermost call so far.
        int gameReloads = 0;
    };

private:
    void OpenSandbox();
    void GuardStringLibrary();
    // What the library functions that run long in one call ask.
    ScriptBudget libraryBudget_;
    void StopMatching(const std::function<bool(const LuaCall&)>& match);
    // Stops every routine filed in the pending stops and empties them.
    void StopPending();
    void RegisterHostFunction(const char* name, int (*function)(lua_State*));
    // Shutdown itself, whatever runs.
    void Close();
    // Runs the Shutdown or Reload that waits, outside every script call.
    void RunDeferredRestart();

    bool slowFrameWarned_ = false;
    enum class Deferred { None, Shutdown, Reload };
    Deferred deferred_ = Deferred::None;
    std::function<void()> deferredClearEffects_;
    std::function<void()> deferredRegisterCommands_;

    std::map<std::string, std::unique_ptr<LuaCommand>> commands_;
    std::map<int, std::shared_ptr<LuaCall>> running_;
    // Routines to stop, by effect id: the finished ones of a step (kept
    // over a step cut short for a later one) and those a stop-all picks.
    std::map<int, std::shared_ptr<LuaCall>> pendingStops_;
    lua_State* state_ = nullptr;
    bool updating_ = false;
    bool listChanged_ = false;
    Guard guard_;
    KeptNamesLimit runningLimit_ { "Lua effects: effects running", kMaxRunningEffects, kMaxRunningEffectBytes };

    static inline int nextEffectId_ = 0;
};

// Offers the published host (none before it is made or after it is gone,
// LuaManager::Peek) to quest logic and the windows: the flights' routines
// and the events of quest logic and the windows (TaskScripts), the stops of
// the windows' routines (WidgetScripts). What is installed already stays.
void InstallScriptPorts();
