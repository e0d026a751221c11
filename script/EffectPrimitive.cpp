/*
 * Runs timed values on scene nodes for script routines. Configure copies the attributes out of a
 * Lua table, resolves the primitive's own objects, then picks Init or InitFromSpeed, which turn
 * the request into a signed speed, a signed acceleration and a duration. Each Step advances the
 * elapsed time, computes the value from these and hands it to the subclass's Apply. The order
 * within Configure matters, because a move measures its path from the resolved targets during
 * Init. Static totals track how many primitives exist and how many bytes they keep.
 */
#include "script/EffectPrimitive.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "script/LuaCall.h"
#include "script/LuaCommand.h"
#include "script/LuaManager.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <lua.hpp>

#include <cmath>

namespace {

// The quest manager's map wins; the board's map is the fallback when there is no quest manager or
// it holds no map. Null means there is no level to search.
LMap* LevelMap()
{
    if (QUItemManager* quest = QUItemManager::Peek(); quest && quest->gameMap)
        return quest->gameMap;
    if (GameBoard* board = GameBoard::Peek(); board && board->gameMap)
        return board->gameMap.get();
    return nullptr;
}

WidgetBaseMap* MapWindow(const std::string& name)
{
    WidgetManager* windows = name.empty() ? nullptr : WidgetManager::Peek();
    return windows ? dynamic_cast<WidgetBaseMap*>(windows->FindWidget(name)) : nullptr;
}

bool Finite(double value) { return std::isfinite(value); }

} // namespace

bool ResolveRoutineObjects(std::vector<RoutineObject>& list, const std::string& names, const std::string& ownerWindow)
{
    if (names.empty())
        return true;
    list.clear();
    WidgetBaseMap* window = MapWindow(ownerWindow);
    LMap* level = LevelMap();
    for (const std::string& name : SplitObjectNames(names)) {
        RoutineObject object;
        object.name = name;
        Node* node = nullptr;
        if (window && window->nodeMap)
            node = window->nodeMap->GetNode(name);
        if (!node && level) {
            node = level->GetNode(name);
            // Set only when the window's map did not supply the node, so an object found in the
            // window does not count as touching the level.
            object.levelNode = node != nullptr;
        }
        if (!node) {
            if (LuaManager* host = LuaManager::Peek())
                host->ReportError("Lua effects: can not find object " + name, false);
            else
                LogWarning("Lua effects: can not find object " + name);
            return false;
        }
        object.node.Reset(node);
        list.push_back(std::move(object));
    }
    return true;
}

float NormalizeAngle(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    float result = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input: 725 has already become 5, while -90 is still -90 and turns
    // into 270 here.
    if (result < 0.0f)
        result += 360.0f;
    // A tiny negative remainder rounds up to 360 itself.
    if (result >= 360.0f)
        result = 0.0f;
    return result;
}

const std::vector<std::string>& PrimitiveNames()
{
    static const std::vector<std::string> names { "eFade", "eRotate", "eScale", "eMove", "eWait" };
    return names;
}

std::unique_ptr<EffectPrimitive> CreatePrimitiveById(const std::string& id,
    const std::vector<RoutineObject>* routineObjects)
{
    if (id == "eFade")
        return std::make_unique<FadePrimitive>(id, routineObjects);
    if (id == "eRotate")
        return std::make_unique<RotatePrimitive>(id, routineObjects);
    if (id == "eScale")
        return std::make_unique<ScalePrimitive>(id, routineObjects);
    if (id == "eMove")
        return std::make_unique<MovePrimitive>(id, routineObjects);
    if (id == "eWait")
        return std::make_unique<WaitPrimitive>(id, routineObjects);
    return nullptr;
}

// The routine's list is kept by pointer, not copied, so it must outlive the primitive, and later
// changes to it show in the following steps.
EffectPrimitive::EffectPrimitive(std::string id, const std::vector<RoutineObject>* routineObjects)
    : id_(std::move(id)), routineObjects_(routineObjects)
{
    ++liveCount_;
    Measure();
}

EffectPrimitive::~EffectPrimitive()
{
    --liveCount_;
    liveBytes_ -= keptBytes_;
}

// Replaces this primitive's old share of the live total with the new one: with 1000 in total and
// 200 kept, growing to 260 gives 1060. The destructor subtracts the same keptBytes_, so the two
// must change together. The routine's shared list is not counted, as the primitive does not own
// it.
void EffectPrimitive::Measure()
{
    size_t bytes = sizeof(*this) + id_.size() + ownerWindow_.size();
    for (const auto& [name, value] : numbers_)
        bytes += LuaCommand::kArgumentEntryBytes + name.size();
    if (ownObjects_)
        for (const RoutineObject& object : *ownObjects_)
            bytes += LuaCall::kObjectBytes + object.name.size();
    liveBytes_ = liveBytes_ - keptBytes_ + bytes;
    keptBytes_ = bytes;
}

void EffectPrimitive::Init(double start, double finish, double seconds, double acceleration)
{
    current_ = start;
    start_ = start;
    finish_ = finish;
    // The caller's acceleration points toward the finish, so a falling value needs it negated.
    acceleration_ = start > finish ? -acceleration : acceleration;
    // A time of 0 or less finishes in the first step.
    if (seconds <= 0) {
        seconds = 0;
        speed_ = 0;
    } else {
        // Solves finish = start + speed * t + acceleration * t * t / 2 for the speed. From 0 to
        // 100 in 2 seconds with acceleration 10, that is (100 - 20) / 2 = 40.
        speed_ = (finish - start - acceleration_ * seconds * seconds / 2) / seconds;
    }
    duration_ = seconds;
    done_ = false;
    elapsed_ = 0;
}

void EffectPrimitive::InitFromSpeed(double start, double finish, double speed, double acceleration)
{
    current_ = start;
    start_ = start;
    finish_ = finish;
    if (start <= finish) {
        speed_ = speed;
        acceleration_ = acceleration;
    } else {
        speed_ = -speed;
        acceleration_ = -acceleration;
    }
    double duration = 0;
    if (speed_ == 0) {
        duration = 0;
    } else if (acceleration_ == 0) {
        duration = (finish - start) / speed_;
    } else {
        // Solves the same equation for the time. From 0 to 100 at speed 40 with acceleration 10, d
        // is 1600 + 2000 = 3600 and the first root gives (60 - 40) / 10 = 2 seconds. From 100 down
        // to 0 both signs are flipped, the first root gives -10, and the second gives the 2
        // seconds. A negative d means the value turns back too early: speed 10 with acceleration
        // -10 peaks at 5 and never gets to 100.
        const double d = speed_ * speed_ - 2 * (start - finish) * acceleration_;
        bool reachable = d >= 0;
        if (reachable) {
            duration = (std::sqrt(d) - speed_) / acceleration_;
            if (duration < 0)
                duration = (-std::sqrt(d) - speed_) / acceleration_;
            reachable = duration >= 0;
        }
        if (!reachable) {
            valid_ = false;
            LogWarning("Effect: Finish val unaccesible. Effect ID = " + id_);
            duration = 0;
        }
    }
    // A speed away from the finish has nothing to wait for.
    duration_ = duration > 0 && Finite(duration) ? duration : 0;
    done_ = false;
    elapsed_ = 0;
}

double EffectPrimitive::Number(const char* name) const
{
    auto found = numbers_.find(name);
    return found == numbers_.end() ? 0.0 : found->second;
}

void EffectPrimitive::Configure(lua_State* state, int index)
{
    Numbers numbers;
    Texts texts;
    // A negative index counts from the top, which moves with every push below, so it is made
    // absolute first.
    if (index < 0)
        index = lua_gettop(state) + index + 1;
    // The attributes are copied out of the scripts' heap: what a command
    // refuses (a text too long, a table too large to keep) is left out.
    size_t bytes = 0;
    lua_pushnil(state);
    while (lua_next(state, index) != 0) {
        // Checked before an entry is read, so the entry that crosses the limit is still kept and
        // the walk ends at the next one. Leaving early means popping both key and value, which
        // lua_next would otherwise consume.
        if (bytes > LuaCommand::kMaxArgumentBytes) {
            LogWarning("Effect: attribute table larger than " + std::to_string(LuaCommand::kMaxArgumentBytes)
                + " bytes - the rest ignored. Effect ID = " + id_);
            lua_pop(state, 2);
            break;
        }
        const int keyType = lua_type(state, -2);
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) {
            LogWarning("Effect: non-String parameter name - ignored. Effect ID = " + id_);
            lua_pop(state, 1);
            continue;
        }
        // A copy of the key is converted: the key itself must stay as it
        // is for the walk.
        lua_pushvalue(state, -2);
        size_t keyLength = 0;
        const char* keyText = lua_tolstring(state, -1, &keyLength);
        bytes += LuaCommand::kArgumentEntryBytes + keyLength;
        if (keyLength > LuaCommand::kMaxTextBytes) {
            LogWarning("Effect: parameter name longer than " + std::to_string(LuaCommand::kMaxTextBytes)
                + " bytes - ignored. Effect ID = " + id_);
            lua_pop(state, 2);
            continue;
        }
        std::string key(keyText, keyLength);
        lua_pop(state, 1);
        const int valueType = lua_type(state, -1);
        // Text that reads as a number is stored as one, so "250" and 250 mean the same.
        if (valueType == LUA_TNUMBER || (valueType == LUA_TSTRING && lua_isnumber(state, -1))) {
            numbers[key] = lua_tonumber(state, -1);
        } else if (valueType == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(state, -1, &length);
            if (length > LuaCommand::kMaxTextBytes) {
                LogWarning("Effect: Attribute text longer than " + std::to_string(LuaCommand::kMaxTextBytes)
                    + " bytes - ignored. Effect ID = " + id_ + " Attribute: " + key);
            } else {
                bytes += length;
                texts[key] = std::string(text, length);
            }
        } else {
            LogWarning("Effect: Attribute type not supported - ignored. Effect ID = " + id_ + " Attribute: " + key);
        }
        lua_pop(state, 1);
    }
    Configure(numbers, texts);
}

// Validity is granted by an object text or by one of five numbers; dest and shift values alone do
// not grant it. It is granted before the Init calls because these may withdraw it. The owner
// window must be set beforehand, as the object names are looked up in it. An object text that
// resolves to nothing still leaves an own, empty list, so the primitive then acts on no nodes
// instead of the routine's.
void EffectPrimitive::Configure(const Numbers& numbers, const Texts& texts)
{
    valid_ = false;
    numbers_.clear();
    for (const char* name :
        { "start", "finish", "time", "speed", "accelerate", "dest_x", "dest_y", "shift_x", "shift_y" })
        if (auto number = numbers.find(name); number != numbers.end())
            numbers_.emplace(name, number->second);
    if (auto object = texts.find("object"); object != texts.end()) {
        ownObjects_ = std::make_unique<std::vector<RoutineObject>>();
        ResolveRoutineObjects(*ownObjects_, object->second, ownerWindow_);
        valid_ = true;
    }
    Measure();
    for (const char* name : { "accelerate", "time", "speed", "finish", "start" })
        if (HasNumber(name))
            valid_ = true;
    const double accelerate = Number("accelerate");
    const double finish = Number("finish");
    const double start = Number("start");
    const bool timed = HasNumber("time");
    const double timeOrSpeed = timed ? Number("time") : Number("speed");
    // A value that is no number at all (inf, nan from a script) would never
    // end or would put nonsense into the nodes.
    const bool finite = Finite(accelerate) && Finite(finish) && Finite(start) && Finite(timeOrSpeed);
    // A time wins over a speed when both are given. With neither, the speed is 0, the duration
    // becomes 0 and the value jumps to its finish.
    if (timed)
        Init(start, finish, timeOrSpeed / 1000.0, accelerate);
    else
        InitFromSpeed(start, finish, timeOrSpeed, accelerate);
    if (!finite)
        valid_ = false;
}

bool EffectPrimitive::Step(double seconds, bool skip)
{
    if (!valid_ || done_)
        return false;
    elapsed_ += seconds;
    // The last step stores the finish itself rather than the formula's result, so no rounding
    // remains. It is still applied, although the call returns false. Before that, speed 40 and
    // acceleration 10 from 0 give 40 + 5 = 45 after 1 second.
    if (elapsed_ > duration_ || skip) {
        done_ = true;
        current_ = finish_;
        elapsed_ = 0;
    } else {
        current_ = start_ + speed_ * elapsed_;
        if (acceleration_ != 0)
            current_ += acceleration_ * elapsed_ * elapsed_ / 2;
    }
    Apply();
    return !done_;
}

const std::vector<RoutineObject>& EffectPrimitive::TargetObjects() const
{
    static const std::vector<RoutineObject> none;
    if (ownObjects_)
        return *ownObjects_;
    return routineObjects_ ? *routineObjects_ : none;
}

// Nodes that have died since they were looked up are left out. The pointers are meant for
// immediate use, as only the handles follow a node's life.
std::vector<Node*> EffectPrimitive::Targets() const
{
    std::vector<Node*> nodes;
    for (const RoutineObject& object : TargetObjects())
        if (Node* node = object.node.Get())
            nodes.push_back(node);
    return nodes;
}

bool EffectPrimitive::TouchesLevel() const
{
    if (!ownObjects_)
        return false;
    for (const RoutineObject& object : *ownObjects_)
        if (object.levelNode)
            return true;
    return false;
}

void FadePrimitive::Apply()
{
    for (Node* node : Targets())
        node->SetTransparency(TruncateToInt(current_));
}

void RotatePrimitive::Apply()
{
    for (Node* node : Targets())
        node->SetAngleZ(float(current_));
}

void ScalePrimitive::Apply()
{
    const float scale = float(current_ / 100.0);
    for (Node* node : Targets())
        node->SetScale(scale, scale);
}

// Each axis is settled separately, and a shift wins over a destination. With the first target at
// (100, 50), dest_x 160 and shift_y 80 give the shift (60, 80), of length 100. The other targets
// get this same shift, not the same destination.
void MovePrimitive::Prepare()
{
    const std::vector<RoutineObject>& objects = TargetObjects();
    Node* first = objects.empty() ? nullptr : objects.front().node.Get();
    // Without a target there is nothing to measure from: no shift.
    if (HasNumber("shift_x"))
        shiftX_ = Number("shift_x");
    else
        shiftX_ = first ? Number("dest_x") - first->GetPosX() : 0.0;
    if (HasNumber("shift_y"))
        shiftY_ = Number("shift_y");
    else
        shiftY_ = first ? Number("dest_y") - first->GetPosY() : 0.0;
    if (!Finite(shiftX_) || !Finite(shiftY_)) {
        shiftX_ = 0;
        shiftY_ = 0;
        valid_ = false;
    }
    startPoints_.clear();
    for (const RoutineObject& object : objects) {
        Node* node = object.node.Get();
        // A dead node still gets an entry, because Apply pairs start points with objects by index.
        startPoints_.emplace_back(node ? node->GetPosX() : 0.0f, node ? node->GetPosY() : 0.0f);
    }
}

void MovePrimitive::Init(double, double, double seconds, double acceleration)
{
    Prepare();
    EffectPrimitive::Init(0, std::sqrt(shiftX_ * shiftX_ + shiftY_ * shiftY_), seconds, acceleration);
}

void MovePrimitive::InitFromSpeed(double, double, double speed, double acceleration)
{
    Prepare();
    EffectPrimitive::InitFromSpeed(0, std::sqrt(shiftX_ * shiftX_ + shiftY_ * shiftY_), speed, acceleration);
}

// Places each target from its stored start point, so errors do not add up over the steps. With the
// shift (60, 80) and 25 of 100 gone, a target that began at (100, 50) stands at (115, 70). Objects
// added to the routine's list after Prepare have no start point and are not moved.
void MovePrimitive::Apply()
{
    // A move of length 0 keeps its targets at their start points.
    const double part = finish_ != 0 ? current_ / finish_ : 0.0;
    const std::vector<RoutineObject>& objects = TargetObjects();
    for (size_t i = 0; i < objects.size() && i < startPoints_.size(); ++i) {
        Node* node = objects[i].node.Get();
        if (!node)
            continue;
        node->SetPosition(float(startPoints_[i].first + part * shiftX_),
            float(startPoints_[i].second + part * shiftY_), -1);
    }
}

// Only the timed form ignores start and finish. With a speed the inherited set-up applies, so a
// wait from 0 to 100 at speed 50 lasts 2 seconds.
void WaitPrimitive::Init(double, double, double seconds, double)
{
    EffectPrimitive::Init(0, 100, seconds, 0);
}
