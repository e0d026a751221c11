#pragma once

#include "scene/Node.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

// One scene object of a script routine or of a primitive: its name, the
// node while it lives, and whether it was found in the level's map (such a
// routine ends with the level).
struct RoutineObject {
    std::string name;
    NodeHandle node;
    bool levelNode = false;
};

// Finds the nodes named in names (separated by ",", ";" or " ", a run of
// separators counting as one): in the owner window's map first and then in
// the level's map when a window is named, else in the level's map. A name
// not found is reported ("Lua effects: can not find object " + name) and
// ends the search with the nodes found so far; false then. Empty names
// leave the list alone and answer true.
bool ResolveRoutineObjects(std::vector<RoutineObject>& list, const std::string& names, const std::string& ownerWindow);

// A timed value a script routine's stage starts on scene nodes: from start
// to finish over a time, or at a speed, with an optional constant
// acceleration toward the finish; applied every step to the targets (the
// primitive's own "object" nodes, else the routine's) as transparency
// (eFade, 0-255), z angle (eRotate, degrees), scale (eScale, percent) or a
// straight shift (eMove); eWait only takes time.
//
// The attributes come from a Lua table: "start", "finish", "time" (ms),
// "speed" (per second, when there is no "time"), "accelerate" (per second
// squared), "object", and for a move "dest_x", "dest_y" (where the first
// target goes) or "shift_x", "shift_y" (how far every target goes).
class EffectPrimitive {
public:
    using Numbers = std::map<std::string, double>;
    using Texts = std::map<std::string, std::string>;

    EffectPrimitive(std::string id, const std::vector<RoutineObject>* routineObjects);
    virtual ~EffectPrimitive();
    EffectPrimitive(const EffectPrimitive&) = delete;
    EffectPrimitive& operator=(const EffectPrimitive&) = delete;

    // Sets the value up to run from start to finish in seconds.
    virtual void Init(double start, double finish, double seconds, double acceleration);
    // Sets the value up to run from start to finish at a speed per second;
    // a finish that cannot be reached makes the primitive not valid.
    virtual void InitFromSpeed(double start, double finish, double speed, double acceleration);
    // Puts the current value into the targets.
    virtual void Apply() = 0;

    // Reads the Lua table at the stack index (left in place) and sets the
    // primitive up.
    void Configure(lua_State* state, int index);
    // Sets the primitive up from attributes already read. Only the numbers
    // of the attributes above are kept; of the texts only "object", which
    // names the primitive's own objects, is read.
    void Configure(const Numbers& numbers, const Texts& texts);

    // The bytes the primitive keeps (its id, numbers and own objects, each
    // object as LuaCall::kObjectBytes besides its name), and those of all
    // the primitives that exist: a script's stage may start primitive after
    // primitive, each on a long list of objects.
    size_t KeptBytes() const { return keptBytes_; }
    static size_t LiveCount() { return liveCount_; }
    static size_t LiveBytes() { return liveBytes_; }
    // The most primitives, and the most bytes they keep, there may be at
    // once (LuaRoutine::CreatePrimitive refuses one more).
    static constexpr size_t kMaxLive = 20000;
    static constexpr size_t kMaxLiveBytes = size_t(16) << 20;
    // One step; true while the primitive still runs. A skip ends it at its
    // finish at once.
    bool Step(double seconds, bool skip);

    void SetOwnerWindow(const std::string& window) { ownerWindow_ = window; }
    const std::string& GetId() const { return id_; }
    bool IsValid() const { return valid_; }
    bool IsDone() const { return done_; }
    double GetDuration() const { return duration_; }
    double GetCurrent() const { return current_; }
    double GetSpeed() const { return speed_; }
    double GetAcceleration() const { return acceleration_; }
    // Whether one of its own targets was found in the level's map.
    bool TouchesLevel() const;

protected:
    // The nodes the primitive acts on now: its own, else the routine's.
    std::vector<Node*> Targets() const;
    const std::vector<RoutineObject>& TargetObjects() const;
    bool HasNumber(const char* name) const { return numbers_.count(name) != 0; }
    double Number(const char* name) const;

    // Measures the primitive anew into keptBytes_ and the live total.
    void Measure();

    Numbers numbers_;
    std::string id_;
    double duration_ = 0;
    double elapsed_ = 0;
    bool done_ = true;
    double start_ = 0;
    double finish_ = 0;
    double current_ = 0;
    double speed_ = 0;
    double acceleration_ = 0;
    bool valid_ = false;
    const std::vector<RoutineObject>* routineObjects_ = nullptr;
    std::unique_ptr<std::vector<RoutineObject>> ownObjects_;
    std::string ownerWindow_;
    size_t keptBytes_ = 0;
    static inline size_t liveCount_ = 0;
    static inline size_t liveBytes_ = 0;
};

class FadePrimitive : public EffectPrimitive {
public:
    using EffectPrimitive::EffectPrimitive;
    void Apply() override;
};

class RotatePrimitive : public EffectPrimitive {
public:
    using EffectPrimitive::EffectPrimitive;
    void Apply() override;
};

class ScalePrimitive : public EffectPrimitive {
public:
    using EffectPrimitive::EffectPrimitive;
    void Apply() override;
};

// Every target moves by the same shift along a straight line; the value is
// the distance gone, from 0 to the shift's length.
class MovePrimitive : public EffectPrimitive {
public:
    using EffectPrimitive::EffectPrimitive;
    void Init(double start, double finish, double seconds, double acceleration) override;
    void InitFromSpeed(double start, double finish, double speed, double acceleration) override;
    void Apply() override;
    double GetShiftX() const { return shiftX_; }
    double GetShiftY() const { return shiftY_; }

private:
    // The shift from the attributes and the targets' start points.
    void Prepare();

    double shiftX_ = 0;
    double shiftY_ = 0;
    std::vector<std::pair<float, float>> startPoints_;
};

// Takes its time and applies nothing: 0 to 100 over the time.
class WaitPrimitive : public EffectPrimitive {
public:
    using EffectPrimitive::EffectPrimitive;
    void Init(double start, double finish, double seconds, double acceleration) override;
    void Apply() override { }
};

// A new primitive of the kind named by id ("eFade", "eRotate", "eScale",
// "eMove", "eWait"), or null for another id.
std::unique_ptr<EffectPrimitive> CreatePrimitiveById(const std::string& id,
    const std::vector<RoutineObject>* routineObjects);

// The five primitive names, in the order the host registers them.
const std::vector<std::string>& PrimitiveNames();

// An angle in [0, 360): fmod, and 0 for a value that is not finite.
float NormalizeAngle(float degrees);
