#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct lua_State;

namespace tinyxml2 {
class XMLElement;
}

// A call of a Lua global function with a table of text arguments, from an
// element of a task list:
//   <run id="fn" sourceID="item" a="1"/>     a plain call (kind 2):
//                                            fn({a = "1"}) once
//   <effect id="fn" object="n1, n2" .../>    an effect (kind 1): the host
//                                            gives it an effect id and calls
//                                            fn(effectId, args, stage) in
//                                            stages, from 1 until it
//                                            returns 0, then once with 0
// "id" names the function (without it the call is not valid), "sourceID"
// the only caller that may run it without force ("any": every caller); an
// effect's "object" names its scene nodes (separated by ",", ";" or " ")
// and its "widget" is dropped. Every other attribute becomes an argument.
//
// The call reaches the host's current Lua state when it runs, so task lists
// read before a script reload keep working after it.
class LuaCall {
public:
    explicit LuaCall(int kind = 2);
    virtual ~LuaCall();

    // Reads the element by the call's kind; the valid flag is the result.
    virtual bool ParseXml(const tinyxml2::XMLElement* element);
    // A plain call: fn(args); false (reported) when the call fails, also
    // when the function does not exist.
    virtual bool Call();
    bool IsValid() const { return valid_; }
    // Pushes a new table of the arguments (name -> text).
    void PushArgs(lua_State* state) const;
    void ClearArgs() { args_.clear(); }
    bool SetArgs(const std::map<std::string, std::string>& args)
    {
        args_ = args;
        return true;
    }
    bool SetFunctionId(const std::string& id)
    {
        functionId_ = id;
        return true;
    }
    virtual bool SetSourceId(const std::string& id)
    {
        sourceId_ = id;
        return true;
    }
    void MarkValid() { valid_ = true; }
    int GetKind() const { return kind_; }
    // Whether a caller of that name may run the call without force.
    bool MatchesSource(const std::string& name) const { return sourceId_ == "any" || sourceId_ == name; }

    const std::string& GetFunctionId() const { return functionId_; }
    const std::string& GetSourceId() const { return sourceId_; }
    const std::map<std::string, std::string>& GetArgs() const { return args_; }
    const std::string& GetObjectNames() const { return objectNames_; }

    // An effect's steps, driven by the host. Start takes the effect id and
    // makes the first call (stage 1); Step makes the next call while the
    // stage is not 0; an effect whose function returned 0, failed or
    // returned no number gets its last call (stage 0) at once and counts
    // as finished.
    virtual bool Start(int effectId);
    virtual void Step(double seconds, bool skip);
    virtual bool IsFinished() const { return stage_ == 0; }
    // Ends the effect: its last call when it is still due.
    virtual void Stop();
    // The last call when still due; a routine also drops its primitives.
    virtual void Finish() { End(); }
    // Whether the effect acts on nodes of the level's map.
    virtual bool TouchesLevel() const { return false; }
    // Puts the effect's objects back as they were when it started.
    virtual void RestoreObjectStates() { }
    // Pushes a table of the effect's object names (keys 1, 2, ...); the
    // number of results (none without objects).
    virtual int PushObjectNames(lua_State* state) const;
    // One call of an effect's function with its current stage; false when
    // it failed or returned no number.
    bool RunStage();
    int GetEffectId() const { return effectId_; }
    int GetStage() const { return stage_; }
    // How many of its stages a click may still skip.
    void SetSkipCount(int count) { skipCount_ = count; }
    int GetSkipCount() const { return skipCount_; }
    // The bytes the call keeps: its names and arguments, and the objects
    // its object names resolve to with their saved states (as many as the
    // names, however few are found). Measured again at every call;
    // StartedBytes is the figure of the last Start.
    size_t KeptBytes() const;
    size_t StartedBytes() const { return startedBytes_; }
    // What one object of an effect costs to keep, besides its name.
    static constexpr size_t kObjectBytes = 128;
    // The window that runs the effect (by name); empty for the game's own.
    void SetOwnerWindow(const std::string& name) { ownerWindow_ = name; }
    const std::string& GetOwnerWindow() const { return ownerWindow_; }

protected:
    // The effect's last call (stage 0), once.
    void End();

    bool valid_ = false;
    std::string functionId_;
    std::string sourceId_;
    std::map<std::string, std::string> args_;
    int kind_ = 2;
    std::string objectNames_;
    int stage_ = 1;
    int effectId_ = -1;
    bool closing_ = false;
    int skipCount_ = 0;
    std::string ownerWindow_;
    size_t startedBytes_ = 0;
};

// The object names of an effect: split at ",", ";" and " ", a run of
// separators counting as one; a leading or trailing separator gives an
// empty name.
std::vector<std::string> SplitObjectNames(const std::string& names);
// How many names SplitObjectNames gives, without making them.
size_t CountObjectNames(const std::string& names);
