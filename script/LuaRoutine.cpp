/*
 * Runs a script function over many frames by alternating between animation primitives and the
 * script's next stage. Start resolves the target nodes and records their state; Step drives the
 * primitives and calls RunStage when none is left, and the script then comes back through
 * CreatePrimitive to fill primitives_ again. Nodes are reached through handles, so one that is
 * gone is skipped when states are saved or restored.
 */
#include "script/LuaRoutine.h"

#include "app/KeptNames.h"
#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "script/LuaManager.h"

#include <lua.hpp>

#include <algorithm>

namespace {

// The routine's reports name no Lua error: nothing on the stack is theirs.
void Report(const std::string& text)
{
    if (LuaManager* host = LuaManager::Peek())
        host->ReportError(text, false);
    else if (SystemDebug* log = SystemDebug::Peek())
        log->Warning(text);
}

} // namespace

LuaRoutine::LuaRoutine(int kind) : LuaCall(kind) { }

LuaRoutine::~LuaRoutine()
{
    // Finish empties only primitives_, so a routine that saved states has to go through Stop
    // before it is destroyed.
    if (!saved_.empty() || !primitives_.empty())
        if (SystemDebug* log = SystemDebug::Peek())
            log->Warning("Lua routine resources wasn't freed properly");
}

bool LuaRoutine::Start(int effectId)
{
    LuaCall::Start(effectId);
    // Primitives of an earlier run were given the address of objects_, so they go before that list
    // is resolved anew.
    primitives_.clear();
    if (!ResolveRoutineObjects(objects_, objectNames_, ownerWindow_))
        return false;
    SaveObjectStates();
    return true;
}

void LuaRoutine::SaveObjectStates()
{
    saved_.clear();
    for (const RoutineObject& object : objects_) {
        Node* node = object.node.Get();
        if (!node)
            continue;
        SavedState state;
        state.node = object.node;
        // Position and angle are kept as whole numbers: a node at x 10.7 is saved as 10 and comes
        // back at 10.0. Scales keep their fractions.
        state.x = TruncateToInt(node->GetPosX());
        state.y = TruncateToInt(node->GetPosY());
        const int z = node->GetZ();
        state.z = z == -1 ? 0 : z;
        state.angle = TruncateToInt(node->GetAngleZ());
        state.scaleX = node->GetScaleX();
        state.scaleY = node->GetScaleY();
        state.alpha = node->entity.transparency;
        saved_.push_back(state);
    }
}

void LuaRoutine::RestoreObjectStates()
{
    // The list is kept, so states can be restored more than once, but not after Stop, which
    // empties it.
    for (const SavedState& state : saved_) {
        Node* node = state.node.Get();
        if (!node)
            continue;
        node->SetPosition(float(state.x), float(state.y), state.z);
        node->SetAngleZ(float(state.angle));
        node->SetScale(state.scaleX, state.scaleY);
        node->SetTransparency(state.alpha);
    }
}

void LuaRoutine::Step(double seconds, bool skip)
{
    bool skipping = false;
    // One skip is used up per call, however many primitives it ends: a count of 2 allows two
    // skipping frames, and the third steps normally.
    if (skip && skipCount_ > 0) {
        --skipCount_;
        skipping = true;
    }
    // Stepping a primitive runs no script, so the list stays as it is
    // during the walk; new ones come only from the stage call below.
    std::vector<EffectPrimitive*> ended;
    for (const std::unique_ptr<EffectPrimitive>& primitive : primitives_)
        if (!primitive->Step(seconds, skipping))
            ended.push_back(primitive.get());
    if (!ended.empty())
        primitives_.erase(std::remove_if(primitives_.begin(), primitives_.end(),
                              [&ended](const std::unique_ptr<EffectPrimitive>& primitive) {
                                  return std::find(ended.begin(), ended.end(), primitive.get()) != ended.end();
                              }),
            primitives_.end());
    // When the last primitive ended above, the next stage runs in this same frame; what it starts
    // gets its first step on the next call.
    if (primitives_.empty() && stage_ != 0)
        RunStage();
}

void LuaRoutine::Finish()
{
    LuaManager* host = LuaManager::Peek();
    // closing_ keeps a Finish made during the last call from starting another. Otherwise stage_ is
    // cleared here, so that IsFinished holds once the primitives are gone.
    if (kind_ == 1 && !closing_ && host && host->IsEffectRunning(effectId_))
        End();
    else
        stage_ = 0;
    primitives_.clear();
}

void LuaRoutine::Stop()
{
    Finish();
    saved_.clear();
}

int LuaRoutine::PushObjectNames(lua_State* state) const
{
    if (objects_.empty())
        return 0;
    lua_createtable(state, int(objects_.size()), 0);
    for (size_t i = 0; i < objects_.size(); ++i) {
        lua_pushlstring(state, objects_[i].name.data(), objects_[i].name.size());
        lua_rawseti(state, -2, int(i + 1));
    }
    return 1;
}

int LuaRoutine::CreatePrimitive(const std::string& id, lua_State* state, int tableIndex)
{
    if (kind_ == 2) {
        Report("Lua effects: effect is just a simple function: " + id);
        return 0;
    }
    if (kind_ != 1)
        return 0;
    if (closing_) {
        Report("Lua effects: primitive run attempt on destructor (0) stage - ignored: " + id);
        return 0;
    }
    std::unique_ptr<EffectPrimitive> primitive = CreatePrimitiveById(id, &objects_);
    if (!primitive) {
        std::string text = "Unknown primitive id: " + id;
        lua_pushlstring(state, text.data(), text.size());
        return 1;
    }
    primitive->SetOwnerWindow(ownerWindow_);
    primitive->Configure(state, tableIndex);
    // Measured with its objects, among every primitive that exists.
    static KeptNamesLimit limit { "Lua effects: primitives running", EffectPrimitive::kMaxLive,
        EffectPrimitive::kMaxLiveBytes };
    const size_t bytes = primitive->KeptBytes();
    // The new primitive is already in the live totals, so its own share is taken off: the fifth
    // one alive is weighed against 4 others. A refused one is deleted on return.
    if (!limit.Admits(EffectPrimitive::LiveCount() - 1, EffectPrimitive::LiveBytes() - bytes, bytes, id))
        return 0;
    primitives_.push_back(std::move(primitive));
    lua_pushliteral(state, "ok");
    return 1;
}

bool LuaRoutine::TouchesLevel() const
{
    for (const RoutineObject& object : objects_)
        if (object.levelNode)
            return true;
    for (const std::unique_ptr<EffectPrimitive>& primitive : primitives_)
        if (primitive->TouchesLevel())
            return true;
    return false;
}
