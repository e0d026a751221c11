#pragma once

#include "script/EffectPrimitive.h"
#include "script/LuaCall.h"

#include <memory>
#include <string>
#include <vector>

struct lua_State;

// A script call that runs over many frames in numbered stages (kind 1): the
// host gives it an effect id when it starts, resolves its "object" nodes
// and saves their state; its function, called as fn(effectId, args,
// stage), starts animation primitives (eFade, eRotate, eScale, eMove,
// eWait) on those nodes and returns the next stage. Every frame the
// routine steps its primitives; once none is left it calls the function
// with the stage it returned. A returned 0 ends the routine after one last
// call with stage 0, during which no primitive may start.
//
// A routine owned by a window is put back to the saved states when the
// window hides. A click may end the primitives of a whole stage at once
// while the skip count ("setSkipStage") allows.
//
// Of kind 2 it is a plain call (LuaCall::Call) that starts no primitive.
class LuaRoutine : public LuaCall {
public:
    explicit LuaRoutine(int kind);
    ~LuaRoutine() override;

    // The caller's name is also the routine's object names: a flight's
    // routine acts on its flying picture, a window's "runEffect" on the
    // nodes its source names.
    bool SetSourceId(const std::string& id) override
    {
        objectNames_ = id;
        return LuaCall::SetSourceId(id);
    }

    // Takes the effect id, resolves the objects and saves their states;
    // false (not started) when an object is not found.
    bool Start(int effectId) override;
    // The per-frame step: the primitives, then the next stage when none is
    // left.
    void Step(double seconds, bool skip) override;
    bool IsFinished() const override { return stage_ == 0 && primitives_.empty(); }
    // Finish, then the saved states are dropped.
    void Stop() override;
    // The last call when still due (the host still runs the effect), then
    // the primitives are deleted unapplied.
    void Finish() override;
    int PushObjectNames(lua_State* state) const override;

    // The routine's side of a primitive global: the primitive id, the Lua
    // table at the stack index; the number of Lua results ("ok", or an
    // "Unknown primitive id: " text, or none when refused).
    int CreatePrimitive(const std::string& id, lua_State* state, int tableIndex);
    void SaveObjectStates();
    // Puts every saved object back to its saved position, angle, scale and
    // transparency.
    void RestoreObjectStates() override;
    // Whether the routine or one of its primitives acts on a node of the
    // level's map (such a routine ends with the level).
    bool TouchesLevel() const override;

    const std::vector<RoutineObject>& Objects() const { return objects_; }
    size_t PrimitiveCount() const { return primitives_.size(); }
    size_t SavedStateCount() const { return saved_.size(); }

private:
    struct SavedState {
        NodeHandle node;
        int x = 0;
        int y = 0;
        int z = 0;
        int angle = 0;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        int alpha = 255;
    };

    std::vector<RoutineObject> objects_;
    std::vector<SavedState> saved_;
    std::vector<std::unique_ptr<EffectPrimitive>> primitives_;
};
