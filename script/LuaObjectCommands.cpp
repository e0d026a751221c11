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
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/AnimationNode.h"
#include "scene/ComplexNodeManager.h"
#include "scene/LMap.h"
#include "scene/ParticleNode.h"
#include "script/EffectPrimitive.h"
#include "script/LuaCall.h"
#include "script/LuaManager.h"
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

// A command with a fixed Lua name and parameter list.
template <class Base>
class Declared : public Base {
public:
    Declared(const char* name, std::vector<int> parameters) : name_(name), parameters_(std::move(parameters)) { }
    std::string GetName() const override { return name_; }

protected:
    void DeclareParams() override
    {
        for (int type : parameters_)
            this->DeclareParam(type);
    }
    // The node of the level map, else the node error and null.
    Node* NodeOrError(const std::string& name) const
    {
        Node* node = SceneNode(name);
        if (!node)
            this->LogError("Node no found : " + name);
        return node;
    }
    // A place a node can be put at: finite numbers in the range of whole
    // pixels (the scene measures in ints); else the command's error. A
    // position of NaN would be kept in the saved game as 0, 0.
    bool UsablePosition(double x, double y) const
    {
        auto usable = [](double value) { return std::isfinite(value) && std::fabs(value) <= double(INT_MAX); };
        if (usable(x) && usable(y))
            return true;
        auto shown = [](double value) { return std::isnan(value) ? std::string("nan") : LuaCommand::FormatNumber(value); };
        this->LogError("Wrong position " + shown(x) + ", " + shown(y));
        return false;
    }

private:
    std::string name_;
    std::vector<int> parameters_;
};

using Command = Declared<LuaCommand>;

// A window command: the window by argument 1, and a node of the window by
// argument 2 (its own map first, then the level's).
class WindowCommand : public Declared<LuaWCommand> {
public:
    using Declared<LuaWCommand>::Declared;

protected:
    struct Target {
        WidgetBaseMap* window = nullptr;
        Node* node = nullptr;
    };
    // False when the window is missing (reported).
    bool FindTarget(const LuaCommandCall& call, Target& target) const
    {
        WidgetBase* window = FindWidget(call.Text(0));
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
};

class VisibleCommand : public Command {
public:
    VisibleCommand() : Command("setVisible", { kText, kBoolean }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetNodeVisible(call.Text(0), call.Flag(1));
        return 0;
    }
};

class CloseZoomCommand : public Command {
public:
    CloseZoomCommand() : Command("closeZoom", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->SetZoneOpen(call.Text(0), false, "empty trigger");
        return 0;
    }
};

class SetClickStateCommand : public Command {
public:
    SetClickStateCommand() : Command("setClickState", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(call.Text(0)) : nullptr;
        if (!item)
            return 0;
        // Also an unknown state is kept and saved.
        item->SetClickState(call.Text(1));
        item->changed = true;
        quest->saveRequested = true;
        return 0;
    }
};

class RunItemTaskCommand : public LuaCommand {
public:
    std::string GetName() const override { return "runItemTask"; }

protected:
    void DeclareParams() override
    {
        DeclareParam(kText);
        DeclareParam(kText);
        DeclareParam(kNumeric, true);
        DeclareParam(kBoolean, true);
        DeclareParam(kBoolean, true);
    }
    // The item and the state are needed; the optional ones are checked
    // when given.
    bool Validate(const std::vector<LuaParam>& args) const override
    {
        if (args.size() < 2) {
            LogError("Wrong parameters count, expected 2");
            return false;
        }
        return LuaCommand::Validate(args);
    }
    int Execute(const LuaCommandCall& call) override
    {
        const std::string item = call.Text(0);
        const std::string state = call.Text(1);
        int delay = 0;
        bool local = true;
        // Milliseconds to steps of the delay counter (100 ms).
        if (call.args.size() > 2 && call.args[2].type == kNumeric)
            delay = TruncateToInt(call.Number(2) / 100.0);
        if (call.args.size() > 3 && call.args[3].type == kBoolean)
            local = call.Flag(3);
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->RunItemTasks(item, state, delay, local);
        return 0;
    }
};

class RunLevelTaskCommand : public Command {
public:
    RunLevelTaskCommand() : Command("runLevelTask", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        const std::string level = call.Text(0);
        const std::string task = call.Text(1);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RunLevelTask(level, task, true, nullptr);
        return 0;
    }
};

class SetOverStateCommand : public Command {
public:
    SetOverStateCommand() : Command("setOverState", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetItemOverState(call.Text(0), call.Text(1));
        return 0;
    }
};

class SetAngleCommand : public Command {
public:
    SetAngleCommand() : Command("setAngle", { kText, kNumeric, kBoolean, kBoolean }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        const std::string name = call.Text(0);
        const double angle = call.Number(1);
        const bool relative = call.Flag(2);
        const bool record = call.Flag(3);
        if (Node* node = NodeOrError(name)) {
            const double turned = relative ? angle + node->GetAngleZ() : angle;
            node->SetAngleZ(NormalizeAngle(float(turned)));
        }
        if (!record)
            return 0;
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(name) : nullptr;
        if (!item) {
            LogError("QUItem no found : " + name);
            return 0;
        }
        // Whole degrees in the item; its sum cannot overflow.
        const double base = relative ? double(item->angleZ) : 0.0;
        item->angleZ = TruncateToInt(NormalizeAngle(float(base + TruncateToInt(angle))));
        item->changed = true;
        return 0;
    }
};

class RestartSoundCommand : public Command {
public:
    RestartSoundCommand() : Command("restartSound", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        if (SoundManager* sound = SoundManager::Peek())
            sound->PlaySound("Sound", call.Text(0));
        return 0;
    }
};

class ShowWidgetCommand : public Command {
public:
    ShowWidgetCommand() : Command("showWidget", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        WidgetManager* windows = WidgetManager::Peek();
        // An unknown window is no error here.
        if (WidgetBase* window = windows ? windows->FindWidget(call.Text(0)) : nullptr)
            window->RequestShow(false);
        return 0;
    }
};

class RunEffectCommand : public Declared<LuaWCommand> {
public:
    RunEffectCommand() : Declared<LuaWCommand>("runEffect", { kText, kText, kText, kTable }) { }
    int Run(lua_State* caller = nullptr) override { return LuaCommand::Run(caller); }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        const std::string function = call.Text(0);
        const std::string windowName = call.Text(1);
        const std::string source = call.Text(2);
        const std::map<std::string, std::string> arguments = call.args.size() > 3 ? call.args[3].table
                                                                                    : std::map<std::string, std::string> {};
        if (!windowName.empty() && !FindWidget(windowName))
            return 0;
        LuaManager* host = LuaManager::Peek();
        if (!host)
            return 0;
        // Held here across its first stage, which may stop it.
        std::shared_ptr<LuaCall> routine = host->CreateRoutine(function, source, arguments);
        routine->SetOwnerWindow(windowName);
        host->RunRoutine(source, true, routine);
        return 0;
    }
};

class SetPosCommand : public Command {
public:
    SetPosCommand() : Command("setPos", { kText, kNumeric, kNumeric }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        const double x = call.Number(1);
        const double y = call.Number(2);
        if (!UsablePosition(x, y))
            return 0;
        Node* node = NodeOrError(call.Text(0));
        if (node)
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->SetItemNodePosition(node, float(x), float(y));
        return 0;
    }
};

class AllowEffectSkipCommand : public Command {
public:
    AllowEffectSkipCommand() : Command("setSkipStage", { kNumeric, kNumeric }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        if (LuaManager* host = LuaManager::Peek())
            host->SetEffectSkipStage(call.Int(0), call.Int(1));
        return 0;
    }
};

class GetWidgetSizeCommand : public Declared<LuaWCommand> {
public:
    GetWidgetSizeCommand() : Declared<LuaWCommand>("getWidgetSize", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        WidgetBase* window = FindWidget(call.Text(0));
        if (!window)
            return 0;
        lua_pushnumber(call.state, window->width);
        lua_pushnumber(call.state, window->height);
        return 2;
    }
};

class GetPosCommand : public Command {
public:
    GetPosCommand() : Command("getPos", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Node* node = NodeOrError(call.Text(0));
        if (!node)
            return 0;
        lua_pushnumber(call.state, node->GetPosX());
        lua_pushnumber(call.state, node->GetPosY());
        return 2;
    }
};

class GetSizeCommand : public Command {
public:
    GetSizeCommand() : Command("getSize", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Node* node = NodeOrError(call.Text(0));
        if (!node)
            return 0;
        lua_pushinteger(call.state, node->GetWidth());
        lua_pushinteger(call.state, node->GetHeight());
        return 2;
    }
};

class GetAngleCommand : public Command {
public:
    GetAngleCommand() : Command("getAngle", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Node* node = NodeOrError(call.Text(0));
        if (!node)
            return 0;
        lua_pushnumber(call.state, node->GetAngleZ());
        return 1;
    }
};

class GetVisibleCommand : public Command {
public:
    GetVisibleCommand() : Command("isVisible", { kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Node* node = NodeOrError(call.Text(0));
        if (!node)
            return 0;
        lua_pushboolean(call.state, node->visible && node->enabled);
        return 1;
    }
};

class GetFrameTime : public Command {
public:
    GetFrameTime() : Command("GetFrameTime", {}) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        CEngineLib* engine = CEngineLib::Peek();
        const double ms = engine && engine->render ? engine->render->GetFrameDelta() : 0.0;
        lua_pushnumber(call.state, ms / 1000.0);
        return 1;
    }
};

class GetWidgetItemPosCommand : public Declared<LuaWCommand> {
public:
    GetWidgetItemPosCommand() : Declared<LuaWCommand>("getWidgetItemRect", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        WidgetBase* window = FindWidget(call.Text(0));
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
    }
};

class StartPartWCommand : public WindowCommand {
public:
    StartPartWCommand() : WindowCommand("widgetStartPart", { kText, kText, kBoolean }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Target target;
        if (!FindTarget(call, target) || !target.node)
            return 0;
        auto* particles = dynamic_cast<ParticleNode*>(target.node);
        // The loop flag belongs to particle nodes: anything else is refused
        // as the stop refuses it.
        if (!particles) {
            LogError("Wrong node - not a particle " + call.Text(1));
            return 0;
        }
        particles->loop = call.Flag(2);
        particles->SetVisible(true);
        return 0;
    }
};

class StopPartWCommand : public WindowCommand {
public:
    StopPartWCommand() : WindowCommand("widgetStopPart", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Target target;
        if (!FindTarget(call, target) || !target.node)
            return 0;
        auto* particles = dynamic_cast<ParticleNode*>(target.node);
        if (!particles) {
            LogError("Wrong node - not a particle " + call.Text(1));
            return 0;
        }
        // The emitters fade out by themselves.
        particles->visible = false;
        particles->particle.StopSmoothly();
        return 0;
    }
};

class SetNodePosWCommand : public WindowCommand {
public:
    SetNodePosWCommand() : WindowCommand("widgetSetNodePos", { kText, kText, kNumeric, kNumeric }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        if (!UsablePosition(call.Number(2), call.Number(3)))
            return 0;
        float x = float(call.Number(2));
        float y = float(call.Number(3));
        Target target;
        if (!FindTarget(call, target) || !target.node)
            return 0;
        // Particles are placed on the screen, the window's other nodes in
        // the window.
        if (dynamic_cast<ParticleNode*>(target.node) && target.window) {
            x += float(target.window->x);
            y += float(target.window->y);
        }
        target.node->SetPosition(x, y, -1);
        return 0;
    }
};

class StartAnimWCommand : public WindowCommand {
public:
    StartAnimWCommand() : WindowCommand("widgetStartAnim", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Target target;
        if (!FindTarget(call, target))
            return 0;
        auto* animation = dynamic_cast<AnimationNode*>(target.node);
        if (!animation) {
            LogError("Wrong node - not a animation " + call.Text(1));
            return 0;
        }
        animation->animation.playing = true;
        return 0;
    }
};

class StopAnimWCommand : public WindowCommand {
public:
    StopAnimWCommand() : WindowCommand("widgetStopAnim", { kText, kText }) { }

protected:
    int Execute(const LuaCommandCall& call) override
    {
        Target target;
        if (!FindTarget(call, target))
            return 0;
        auto* animation = dynamic_cast<AnimationNode*>(target.node);
        if (!animation) {
            LogError("Wrong node - not a animation " + call.Text(1));
            return 0;
        }
        // Not playing, back at the first step of its sequence.
        animation->animation.Stop();
        return 0;
    }
};

} // namespace

WidgetBase* LuaWCommand::FindWidget(const std::string& name) const
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    if (!window)
        LogError("Widget not found " + name);
    return window;
}

void RegisterObjectCommands(LuaManager& host)
{
    host.RegisterCommand(std::make_unique<VisibleCommand>());
    host.RegisterCommand(std::make_unique<CloseZoomCommand>());
    host.RegisterCommand(std::make_unique<SetClickStateCommand>());
    host.RegisterCommand(std::make_unique<RunItemTaskCommand>());
    host.RegisterCommand(std::make_unique<RunLevelTaskCommand>());
    host.RegisterCommand(std::make_unique<SetOverStateCommand>());
    host.RegisterCommand(std::make_unique<SetAngleCommand>());
    host.RegisterCommand(std::make_unique<RestartSoundCommand>());
    host.RegisterCommand(std::make_unique<ShowWidgetCommand>());
    host.RegisterCommand(std::make_unique<RunEffectCommand>());
    host.RegisterCommand(std::make_unique<SetPosCommand>());
    host.RegisterCommand(std::make_unique<AllowEffectSkipCommand>());
    host.RegisterCommand(std::make_unique<GetWidgetSizeCommand>());
    host.RegisterCommand(std::make_unique<GetPosCommand>());
    host.RegisterCommand(std::make_unique<GetSizeCommand>());
    host.RegisterCommand(std::make_unique<GetAngleCommand>());
    host.RegisterCommand(std::make_unique<GetVisibleCommand>());
    host.RegisterCommand(std::make_unique<GetFrameTime>());
    host.RegisterCommand(std::make_unique<GetWidgetItemPosCommand>());
    host.RegisterCommand(std::make_unique<StartPartWCommand>());
    host.RegisterCommand(std::make_unique<StopPartWCommand>());
    host.RegisterCommand(std::make_unique<SetNodePosWCommand>());
    host.RegisterCommand(std::make_unique<StartAnimWCommand>());
    host.RegisterCommand(std::make_unique<StopAnimWCommand>());
}
