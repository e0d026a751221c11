// The object and widget commands: Lua globals that read and move scene
// nodes, change item states, run item and level tasks, start routines owned
// by windows, show and measure windows, and start and stop the particles
// and animations inside them.

#include "script/LuaObjectCommands.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUCommandRows.h"
#include "quest/QUEffectCommand.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "scene/AnimationNode.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"
#include "script/EffectPrimitive.h"
#include "script/LuaCall.h"
#include "script/LuaManager.h"
#include "script/LuaQuestCommands.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <lua.hpp>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// The argument types, by their short names.
enum : int { kText = LuaCommand::kText, kNumeric = LuaCommand::kNumeric, kBoolean = LuaCommand::kBoolean, kTable = LuaCommand::kTable };

// The level map's node of that name, or null.
Node* SceneNode(const std::string& name)
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest && quest->gameMap ? quest->gameMap->GetNode(name) : nullptr;
}

// The node of the level map, else the node error and null.
Node* NodeOrError(const CommandCall& call, const std::string& name)
{
    Node* node = SceneNode(name);
    if (!node)
        call.LogError("Node no found : " + name);
    return node;
}

// A place a node can be put at: finite numbers in the range of whole
// pixels (the scene measures in ints); else the command's error. A
// position of NaN would be kept in the saved game as 0, 0.
bool UsablePosition(const CommandCall& call, double x, double y)
{
    auto usable = [](double value) { return std::isfinite(value) && std::fabs(value) <= double(INT_MAX); };
    if (usable(x) && usable(y))
        return true;
    auto shown = [](double value) { return std::isnan(value) ? std::string("nan") : LuaCommand::FormatNumber(value); };
    call.LogError("Wrong position " + shown(x) + ", " + shown(y));
    return false;
}

// The window of a name, or null with the report "Widget not found " + name.
WidgetBase* FindWidget(const CommandCall& call, const std::string& name)
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    if (!window)
        call.LogError("Widget not found " + name);
    return window;
}

// A window command's target: the window by argument 1, and a node of the
// window by argument 2 (its own map first, then the level's).
struct WindowTarget {
    WidgetBaseMap* window = nullptr;
    Node* node = nullptr;
};

// False when the window is missing (reported).
bool FindTarget(const CommandCall& call, WindowTarget& target)
{
    WidgetBase* window = FindWidget(call, call.Text(0));
    if (!window)
        return false;
    target.window = dynamic_cast<WidgetBaseMap*>(window);
    const std::string nodeName = call.Text(1);
    if (target.window)
        target.node = target.window->FindNode(nodeName);
    else
        LogWarning("Node " + nodeName + " not found in widget " + window->name);
    return true;
}

void AddItemAndNodeRows(CommandTable& table)
{
    table.add("setVisible", {}, { { kText }, { kBoolean } }, [](CommandCall& call) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetNodeVisible(call.Text(0), call.Flag(1));
    });
    table.add("closeZoom", {}, { { kText } }, [](CommandCall& call) {
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->SetZoneOpen(call.Text(0), false, "empty trigger");
    });
    // Also an unknown state is kept and saved.
    table.add("setClickState", {}, { { kText }, { kText } }, [](CommandCall& call) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetItemClickState(call.Text(0), call.Text(1));
    });
    // The item and the state are needed; the optional ones are checked
    // when given.
    auto twoNeeded = [](const CommandCall& call) {
        if (call.args.size() >= 2)
            return true;
        call.LogError("Wrong parameters count, expected 2");
        return false;
    };
    table.add("runItemTask", {},
        { { kText }, { kText }, { kNumeric, {}, true }, { kBoolean, {}, true }, { kBoolean, {}, true } },
        [](CommandCall& call) {
            int delay = 0;
            bool local = true;
            // Milliseconds to steps of the delay counter (100 ms).
            if (call.args.size() > 2 && call.args[2].type == kNumeric)
                delay = TruncateToInt(call.Number(2) / 100.0);
            if (call.args.size() > 3 && call.args[3].type == kBoolean)
                local = call.Flag(3);
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->RunItemTasks(call.Text(0), call.Text(1), delay, local);
        },
        twoNeeded);
    // The quest command "runLevelTasks" under a name of its own, there
    // before the scripts run.
    table.add("runLevelTask", {}, { { kText }, { kText } }, QuestCommandRows().FindEffect("runLevelTasks")->body);
    table.add("setOverState", {}, { { kText }, { kText } }, [](CommandCall& call) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetItemOverState(call.Text(0), call.Text(1));
    });
    table.add("setAngle", {}, { { kText }, { kNumeric }, { kBoolean }, { kBoolean } }, [](CommandCall& call) {
        const std::string name = call.Text(0);
        const double angle = call.Number(1);
        const bool relative = call.Flag(2);
        const bool record = call.Flag(3);
        if (Node* node = NodeOrError(call, name)) {
            const double turned = relative ? angle + node->GetAngleZ() : angle;
            node->SetAngleZ(NormalizeAngle(float(turned)));
        }
        if (!record)
            return;
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(name) : nullptr;
        if (!item) {
            call.LogError("QUItem no found : " + name);
            return;
        }
        // Whole degrees in the item; its sum cannot overflow.
        const double base = relative ? double(item->angleZ) : 0.0;
        item->angleZ = TruncateToInt(NormalizeAngle(float(base + TruncateToInt(angle))));
        item->changed = true;
    });
    table.add("restartSound", {}, { { kText } }, [](CommandCall& call) {
        if (SoundManager* sound = SoundManager::Peek())
            sound->PlaySound("Sound", call.Text(0));
    });
    table.add("showWidget", {}, { { kText } }, [](CommandCall& call) {
        WidgetManager* windows = WidgetManager::Peek();
        // An unknown window is no error here.
        if (WidgetBase* window = windows ? windows->FindWidget(call.Text(0)) : nullptr)
            window->RequestShow(false);
    });
    table.add("runEffect", {}, { { kText }, { kText }, { kText }, { kTable } }, [](CommandCall& call) {
        const std::string function = call.Text(0);
        const std::string windowName = call.Text(1);
        const std::string source = call.Text(2);
        const std::map<std::string, std::string> arguments
            = call.args.size() > 3 ? call.args[3].table : std::map<std::string, std::string> {};
        if (!windowName.empty() && !FindWidget(call, windowName))
            return;
        LuaManager* host = LuaManager::Peek();
        if (!host)
            return;
        // Held here across its first stage, which may stop it.
        std::shared_ptr<LuaCall> routine = host->CreateRoutine(function, source, arguments);
        routine->SetOwnerWindow(windowName);
        host->RunRoutine(source, true, routine);
    });
    table.add("setPos", {}, { { kText }, { kNumeric }, { kNumeric } }, [](CommandCall& call) {
        const double x = call.Number(1);
        const double y = call.Number(2);
        if (!UsablePosition(call, x, y))
            return;
        if (Node* node = NodeOrError(call, call.Text(0)))
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->SetItemNodePosition(node, float(x), float(y));
    });
    table.add("setSkipStage", {}, { { kNumeric }, { kNumeric } }, [](CommandCall& call) {
        if (LuaManager* host = LuaManager::Peek())
            host->SetEffectSkipStage(call.Int(0), call.Int(1));
    });
}

void AddQueryRows(CommandTable& table)
{
    table.add("getWidgetSize", {}, { { kText } }, [](CommandCall& call) {
        WidgetBase* window = FindWidget(call, call.Text(0));
        if (!window)
            return 0;
        lua_pushnumber(call.state, window->width);
        lua_pushnumber(call.state, window->height);
        return 2;
    });
    table.add("getPos", {}, { { kText } }, [](CommandCall& call) {
        Node* node = NodeOrError(call, call.Text(0));
        if (!node)
            return 0;
        lua_pushnumber(call.state, node->GetPosX());
        lua_pushnumber(call.state, node->GetPosY());
        return 2;
    });
    table.add("getSize", {}, { { kText } }, [](CommandCall& call) {
        Node* node = NodeOrError(call, call.Text(0));
        if (!node)
            return 0;
        lua_pushinteger(call.state, node->GetWidth());
        lua_pushinteger(call.state, node->GetHeight());
        return 2;
    });
    table.add("getAngle", {}, { { kText } }, [](CommandCall& call) {
        Node* node = NodeOrError(call, call.Text(0));
        if (!node)
            return 0;
        lua_pushnumber(call.state, node->GetAngleZ());
        return 1;
    });
    table.add("isVisible", {}, { { kText } }, [](CommandCall& call) {
        Node* node = NodeOrError(call, call.Text(0));
        if (!node)
            return 0;
        lua_pushboolean(call.state, node->visible && node->enabled);
        return 1;
    });
    table.add("GetFrameTime", {}, {}, [](CommandCall& call) {
        CEngineLib* engine = CEngineLib::Peek();
        const double ms = engine && engine->render ? engine->render->GetFrameDelta() : 0.0;
        lua_pushnumber(call.state, ms / 1000.0);
        return 1;
    });
    table.add("getWidgetItemRect", {}, { { kText }, { kText } }, [](CommandCall& call) {
        WidgetBase* window = FindWidget(call, call.Text(0));
        if (!window)
            return 0;
        WidgetRect rect;
        auto* mapWindow = dynamic_cast<WidgetBaseMap*>(window);
        const bool ok = mapWindow && mapWindow->GetItemRect(call.Text(1), rect);
        lua_State* state = call.state;
        if (!ok) {
            for (int i = 0; i < 4; ++i)
                lua_pushnumber(state, 0);
            return 4;
        }
        lua_pushnumber(state, rect.left - window->x);
        lua_pushnumber(state, rect.top - window->y);
        lua_pushnumber(state, rect.right - rect.left);
        lua_pushnumber(state, rect.bottom - rect.top);
        return 4;
    });
}

// The particles of a window node, else the command's error and null.
ParticleNode* WindowParticles(const CommandCall& call, const WindowTarget& target)
{
    auto* particles = dynamic_cast<ParticleNode*>(target.node);
    if (!particles)
        call.LogError("Wrong node - not a particle " + call.Text(1));
    return particles;
}

// The animation of a window node, else the command's error and null.
AnimationNode* WindowAnimation(const CommandCall& call, const WindowTarget& target)
{
    auto* animation = dynamic_cast<AnimationNode*>(target.node);
    if (!animation)
        call.LogError("Wrong node - not a animation " + call.Text(1));
    return animation;
}

void AddWindowNodeRows(CommandTable& table)
{
    table.add("widgetStartPart", {}, { { kText }, { kText }, { kBoolean } }, [](CommandCall& call) {
        WindowTarget target;
        if (!FindTarget(call, target) || !target.node)
            return;
        // The loop flag belongs to particle nodes: anything else is refused
        // as the stop refuses it.
        if (ParticleNode* particles = WindowParticles(call, target)) {
            particles->loop = call.Flag(2);
            particles->SetVisible(true);
        }
    });
    table.add("widgetStopPart", {}, { { kText }, { kText } }, [](CommandCall& call) {
        WindowTarget target;
        if (!FindTarget(call, target) || !target.node)
            return;
        // The emitters fade out by themselves.
        if (ParticleNode* particles = WindowParticles(call, target)) {
            particles->visible = false;
            particles->particle.StopSmoothly();
        }
    });
    table.add("widgetSetNodePos", {}, { { kText }, { kText }, { kNumeric }, { kNumeric } }, [](CommandCall& call) {
        if (!UsablePosition(call, call.Number(2), call.Number(3)))
            return;
        float x = float(call.Number(2));
        float y = float(call.Number(3));
        WindowTarget target;
        if (!FindTarget(call, target) || !target.node)
            return;
        // Particles are placed on the screen, the window's other nodes in
        // the window.
        if (dynamic_cast<ParticleNode*>(target.node) && target.window) {
            x += float(target.window->x);
            y += float(target.window->y);
        }
        target.node->SetPosition(x, y, -1);
    });
    table.add("widgetStartAnim", {}, { { kText }, { kText } }, [](CommandCall& call) {
        WindowTarget target;
        if (!FindTarget(call, target))
            return;
        if (AnimationNode* animation = WindowAnimation(call, target))
            animation->animation.playing = true;
    });
    table.add("widgetStopAnim", {}, { { kText }, { kText } }, [](CommandCall& call) {
        WindowTarget target;
        if (!FindTarget(call, target))
            return;
        // Not playing, back at the first step of its sequence.
        if (AnimationNode* animation = WindowAnimation(call, target))
            animation->animation.Stop();
    });
}

// The object and widget commands, in their order of registration.
const CommandTable& ObjectCommandRows()
{
    static const CommandTable rows { AddItemAndNodeRows, AddQueryRows, AddWindowNodeRows };
    return rows;
}

} // namespace

void RegisterObjectCommands(LuaManager& host) { RegisterCommandRows(host, ObjectCommandRows(), nullptr); }
