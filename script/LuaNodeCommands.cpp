// The scene node commands: the eight timed movements, handed to the timed
// node commands under the node's name + the kind, and the immediate
// setters of transparency, visibility, scale, image, text and play state.

#include "script/LuaQuestCommands.h"

#include "app/SystemDebug.h"
#include "quest/UserPlayersManager.h"
#include "quest/DCManager.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/TextNode.h"
#include "scene/VideoNode.h"

#include <algorithm>

namespace {

using Field = LuaQuestCommandBase::Field;
using Values = LuaQuestCommandBase::Values;
// The argument types, by their short names.
enum : int { kText = LuaCommand::kText, kNumeric = LuaCommand::kNumeric, kBoolean = LuaCommand::kBoolean };

// The game map's node of that name, or null.
Node* SceneNode(const std::string& name)
{
    // Null when there is no quest manager or no map. The setters below return on null, while the
    // timed movement hands it on.
    QUItemManager* quest = QUItemManager::Peek();
    return quest && quest->gameMap ? quest->gameMap->GetNode(name) : nullptr;
}

// The quest item of that name (its level is marked active), or null.
QUItem* QuestItem(const std::string& name)
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->GetItem(name) : nullptr;
}

// Raises a flag instead of saving on the spot, so several setters in one script leave a single
// request. Without a quest manager nothing happens.
void MarkQuestChanged()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->saveRequested = true;
}

// ---- Timed movements ----------------------------------------------------

// What the second value of a movement is.
enum class Second { Given, Same, Zero };

// One class serves all eight movements. They differ in their names, the action and key suffix
// given to the timed node commands, and the source of the second value. Act moves nothing itself:
// it collects the values, the owner and the targets and files one command with DCManager.
class LuaCmdTimedMove : public LuaQuestCommandBase {
public:
    LuaCmdTimedMove(const char* id, std::vector<std::string> effects, const char* action, const char* suffix,
        Second second)
        : id_(id), effects_(std::move(effects)), action_(action), suffix_(suffix), second_(second)
    {
    }
    std::string GetName() const override { return id_; }
    std::vector<std::string> EffectNames() const override { return effects_; }

protected:
    // Act reads these by position, so a change of order here must be made there too. With
    // Second::Given there are six values (name, value, second value, time, ease, auto finish),
    // otherwise five.
    std::vector<Argument> Arguments() const override
    {
        std::vector<Argument> arguments { { kText, Field::DestID }, { kNumeric, Field::Val } };
        if (second_ == Second::Given)
            arguments.push_back({ kNumeric, Field::Val1 });
        // For a task the time sits in TextNumber and the ease in Val2. The second value of the
        // movement is Val1, not Val2.
        arguments.push_back({ kNumeric, Field::TextNumber });
        arguments.push_back({ kNumeric, Field::Val2 });
        arguments.push_back({ kBoolean, Field::AutoFinish });
        return arguments;
    }
    void Act(const Values& values) override
    {
        // The second value shifts all that follow it. For "move" the time is at 3, the ease at 4
        // and the finish flag at 5; for "fade" they are at 2, 3 and 4.
        const size_t timeAt = second_ == Second::Given ? 3 : 2;
        const std::string name = values.Text(0);
        const int value = values.Int(1);
        // A value of 90 becomes 90 and 90 for "rotate" (Same), but 90 and 0 for "rotateRelative"
        // (Zero). "move" takes the caller's own second number.
        const int value2 = second_ == Second::Given ? values.Int(2) : second_ == Second::Same ? value : 0;
        const int time = values.Int(timeAt);
        const int ease = values.Int(timeAt + 1);
        const bool autoFinish = values.Flag(timeAt + 2);

        // The open zone owns the command. When no zone name is found, the current level does; with
        // neither manager the owner stays empty and the command is still filed.
        std::string owner;
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            owner = zones->GetOpenZoneName();
        if (owner.empty())
            if (QULevelManager* levels = QULevelManager::Peek())
                owner = levels->currentLevelId;
        // Either may be null and is passed on as it is: unlike in the setters, a missing node does
        // not end the command here.
        Node* node = SceneNode(name);
        QUItem* item = QuestItem(name);
        // The suffix keeps different movements of one node apart: for a node "door", "move" files
        // "doorMove" and "fade" files "doorFade".
        if (DCManager* commands = DCManager::Instance())
            commands->AddCommand(owner, action_, item, name + suffix_, value, value2, node, time, ease, autoFinish);
    }

private:
    std::string id_;
    std::vector<std::string> effects_;
    // Goes to AddCommand as given in the table below. Its spelling is not uniform ("MoveD", but
    // "rotateRelative"), so it cannot be worked out from the script name.
    std::string action_;
    std::string suffix_;
    // Decides both the length of the argument list and how Act reads it, so the two stay in step.
    Second second_;
};

// ---- Setters ------------------------------------------------------------

class LuaCmdSetTransparency : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setTransparency"; }
    std::vector<std::string> EffectNames() const override { return { "setTransparency", "SetTransparency" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID }, { kNumeric, Field::Val } }; }
    void Act(const Values& values) override
    {
        const std::string name = values.Text(0);
        // Out of range values are held at the ends, as the saved game reads
        // them back: 300 is opaque, -1 transparent.
        const int value = std::clamp(values.Int(1), 0, 255);
        // The item is handled before and apart from the node, so an item whose node is not on the
        // current map still keeps the new value and asks for a save.
        if (QUItem* item = QuestItem(name)) {
            item->transparency = value;
            item->changed = true;
            MarkQuestChanged();
        }
        Node* node = SceneNode(name);
        if (!node)
            return;
        node->SetTransparency(value);
        // A node without a quest item asks for a save as well. When both exist the flag is simply
        // set twice.
        MarkQuestChanged();
    }
};

// Shows or hides a node by a word. A task gives its effect name as that word, so "show" and "hide"
// share one body.
class LuaCmdSetNodeVisible : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setNodeVisible"; }
    std::vector<std::string> EffectNames() const override { return { "show", "hide" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::EffectName }, { kText, Field::DestID } };
    }
    // Scripts have four parameters here while Arguments lists the two a task fills, so they are
    // declared separately.
    void DeclareParams() override
    {
        DeclareParam(kText);
        DeclareParam(kText);
        // The two numbers are not used: a call may leave them out, and a
        // task does not give them.
        DeclareParam(kNumeric, true);
        DeclareParam(kNumeric, true);
    }
    void Act(const Values& values) override
    {
        const std::string& word = values.Text(0);
        QUItemManager* quest = QUItemManager::Peek();
        // An unknown word changes nothing. Only a script call gets the error; a task ends quietly.
        if (word != "show" && word != "hide") {
            if (!values.fromTask)
                LogError("Wrong commandType parameter: " + word);
            return;
        }
        if (!quest)
            return;
        // The word is one of the two by now, so anything but "show" means "hide".
        quest->SetNodeVisible(values.Text(1), word == "show");
        quest->saveRequested = true;
    }
};

// Sets the scale of a node from whole numbers, in hundredths or, with the flag, in thousandths,
// and copies the result to the quest item. A script gives both axes and the flag; for a task the
// effect name settles whether y follows x and which divisor applies.
class LuaCmdSetScale : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setScale"; }
    std::vector<std::string> EffectNames() const override { return { "SetScale", "SetScaleXY", "SetScale_d10" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        // For a task the last slot holds the effect name, which is no boolean, so Act works the
        // flag out again from the name.
        return { { kText, Field::DestID }, { kNumeric, Field::Val }, { kNumeric, Field::Val1 },
            { kBoolean, Field::EffectName } };
    }
    void Act(const Values& values) override
    {
        // Without a node nothing happens, not even to the item, as the item's numbers are taken
        // from the scale worked out for the node.
        Node* node = SceneNode(values.Text(0));
        if (!node)
            return;
        const int x = values.Int(1);
        int y = values.Int(2);
        bool thousandths = values.Flag(3);
        // For tasks, "SetScale" with 50 gives 0.5 on both axes, "SetScaleXY" with 50 and 80 gives
        // 0.5 and 0.8, and "SetScale_d10" with 505 gives 0.505 on both.
        if (values.fromTask) {
            // "SetScale" and "SetScale_d10" scale both axes by val.
            if (values.effectName != "SetScaleXY")
                y = x;
            thousandths = values.effectName == "SetScale_d10";
        }
        const float divisor = thousandths ? 1000.0f : 100.0f;
        // 9999 leaves an axis as it is: 9999 and 50 change y alone, to 0.5. The raw number is
        // tested before the division, so this holds for both divisors.
        const float sx = x == 9999 ? node->GetScaleX() : float(x) / divisor;
        const float sy = y == 9999 ? node->GetScaleY() : float(y) / divisor;
        node->SetScale(sx, sy);
        if (QUItem* item = QuestItem(values.Text(0))) {
            // The item keeps whole hundredths, so a finer scale is cut: 0.505 is stored as 50. An
            // axis left alone by 9999 is stored too, with the node's current scale.
            item->scaleX = TruncateToInt(sx * 100.0f);
            item->scaleY = TruncateToInt(sy * 100.0f);
            item->scaleChanged = true;
            item->changed = true;
            MarkQuestChanged();
        }
    }
};

// Puts another image into an image node and notes its name in the quest item, if there is one. A
// missing node ends the command quietly, a node of another type with a warning; in both cases the
// item stays untouched.
class LuaCmdSetSurface : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setSurface"; }
    std::vector<std::string> EffectNames() const override { return { "setSurface" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID }, { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string& name = values.Text(0);
        Node* node = SceneNode(name);
        if (!node)
            return;
        auto* image = dynamic_cast<ImageNode*>(node);
        if (!image) {
            LogWarning("Game: setSurface: " + name + " is no image node");
            return;
        }
        image->SetImage(values.Text(1));
        if (QUItem* item = QuestItem(name)) {
            item->changeSurface = values.Text(1);
            item->changed = true;
        }
        // Asked for even when the node has no quest item.
        MarkQuestChanged();
    }
};

// Writes either a text found by its id or, with the flag set, the current player's name. In the
// second case the text and number arguments are ignored.
class LuaCmdNodeSetText : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setText"; }
    std::vector<std::string> EffectNames() const override { return { "setText" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::DestID }, { kText, Field::Text }, { kNumeric, Field::Val },
            { kBoolean, Field::Val1 } };
    }
    void Act(const Values& values) override
    {
        const std::string& name = values.Text(0);
        Node* node = SceneNode(name);
        if (!node)
            return;
        auto* text = dynamic_cast<TextNode*>(node);
        if (!text) {
            LogWarning("Game: setText: " + name + " is no text node");
            return;
        }
        // Read before the text changes and put back afterwards, so the node keeps its rotation
        // whatever the text setters do to it.
        const float angle = text->GetAngleZ();
        if (values.Flag(3)) {
            UserPlayersManager* players = UserPlayersManager::Peek();
            auto player = players ? players->GetCurrentPlayer() : nullptr;
            if (!player)
                return; // no player, no name to show
            players->UpdatePlayTime();
            text->SetText(player->mName);
        } else {
            // The number goes first here, although it follows the text in the command's arguments.
            text->SetTextById(values.Int(2), values.Text(1));
        }
        text->SetAngleZ(angle);
        MarkQuestChanged();
    }
};

// Starts, stops or pauses a node by a word, which comes second here and not first as in
// setNodeVisible. Playing and stopping work on a node of any type by its visibility. No save is
// asked for, and an unknown word is ignored without a report.
class LuaCmdSetGraphicNode : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setGraphicNode"; }
    std::vector<std::string> EffectNames() const override { return { "play", "stop", "pause" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::DestID }, { kText, Field::EffectName } };
    }
    void Act(const Values& values) override
    {
        Node* node = SceneNode(values.Text(0));
        if (!node)
            return;
        const std::string& word = values.Text(1);
        // Pausing needs a video node; on another node it does nothing and the visibility stays as
        // it was.
        if (word == "play")
            node->SetVisible(true);
        else if (word == "stop")
            node->SetVisible(false);
        else if (word == "pause")
            if (auto* video = dynamic_cast<VideoNode*>(node))
                video->Pause();
    }
};

template <class Command>
std::unique_ptr<LuaQuestCommandBase> Make()
{
    return std::make_unique<Command>();
}

// The order is script name, effect names, timed action, key suffix and source of the second value.
// The two strings after the effects are easily swapped without the compiler noticing.
std::unique_ptr<LuaQuestCommandBase> Move(
    const char* id, std::vector<std::string> effects, const char* action, const char* suffix, Second second)
{
    return std::make_unique<LuaCmdTimedMove>(id, std::move(effects), action, suffix, second);
}

} // namespace

// Makes a fresh set of commands on each call and gives the caller ownership. Group 0 holds the
// eight movements and three setters; any other number gives the remaining three setters, so both
// groups are needed for the full set.
std::vector<std::unique_ptr<LuaQuestCommandBase>> MakeSceneNodeCommands(int group)
{
    std::vector<std::unique_ptr<LuaQuestCommandBase>> commands;
    if (group == 0) {
        commands.push_back(Make<LuaCmdSetGraphicNode>());
        commands.push_back(Make<LuaCmdSetSurface>());
        commands.push_back(Make<LuaCmdNodeSetText>());
        // Only the two moves take a second number from the caller.
        commands.push_back(Move("move", { "move", "Move" }, "move", "Move", Second::Given));
        commands.push_back(Move("moveRelative", { "moveRelative", "MoveD" }, "MoveD", "MoveD", Second::Given));
        commands.push_back(Move("rotate", { "rotate", "Rotate" }, "rotate", "Rotate", Second::Same));
        // The one row with Zero; the other rows with a single value repeat it.
        commands.push_back(
            Move("rotateRelative", { "rotateRelative", "RotateD" }, "rotateRelative", "RotateD", Second::Zero));
        commands.push_back(Move("fade", { "fade", "Fade" }, "fade", "Fade", Second::Same));
        commands.push_back(Move("fadeRelative", { "fadeRelative", "FadeD" }, "FadeD", "FadeD", Second::Same));
        commands.push_back(Move("scale", { "scale", "Scale" }, "scale", "Scale", Second::Same));
        commands.push_back(Move("scaleRelative", { "scaleRelative", "ScaleD" }, "ScaleD", "ScaleD", Second::Same));
    } else {
        commands.push_back(Make<LuaCmdSetTransparency>());
        commands.push_back(Make<LuaCmdSetNodeVisible>());
        commands.push_back(Make<LuaCmdSetScale>());
    }
    return commands;
}
