/*
 * Builds the table of quest commands: each row joins a script name, effect names, typed arguments
 * and a handler. Handlers read their arguments by index, so the order of a row's arguments and the
 * indexes in its handler must change together. They look up the managers on every call and do
 * nothing when the needed one is absent. Changes that belong in the saved game set the quest's
 * save request. The table is built on the first call of QuestCommandRows and shared from then on.
 */
#include "quest/QUCommandRows.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/DCManager.h"
#include "quest/LevelChangePort.h"
#include "quest/Score.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"
#include "quest/UserPlayersManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/GameModes.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"
#include "scene/VideoNode.h"

#include <algorithm>

namespace {

using F = QUTaskField;
// An argument reads: the kind of value, the task field that supplies it when a task runs the
// command, whether it may be left out, and what sort of thing it names.
constexpr int kText = kTextValue;
constexpr int kNumeric = kNumberValue;
constexpr int kBoolean = kFlagValue;

// The quest state changed: the board saves the game at the end of the frame.
void MarkQuestChanged()
{
    // Only a request is set here, so several changes in one frame ask for the same save. Without
    // quest logic there is nothing to mark.
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->saveRequested = true;
}

// The game map's node of that name, or null.
Node* QuestSceneNode(const std::string& name)
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest && quest->gameMap ? quest->gameMap->GetNode(name) : nullptr;
}

// The quest item of that name (its level is marked active), or null.
QUItem* QuestItem(const std::string& name)
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->GetItem(name) : nullptr;
}

// The map's node of that name as a node of the kind, else null; one of
// another kind is reported ("Game: setText: <name> is no text node").
template <class Kind>
Kind* QuestNodeOfKind(const std::string& name, const char* command, const char* kind)
{
    // A missing node gives null without a warning; only a node of the wrong kind is reported.
    Node* node = QuestSceneNode(name);
    if (!node)
        return nullptr;
    auto* ofKind = dynamic_cast<Kind*>(node);
    if (!ofKind)
        LogWarning(std::string("Game: ") + command + ": " + name + " is no " + kind + " node");
    return ofKind;
}

// The sound name of a call: "levelMusicID" stands for the current level's
// music.
std::string QuestSoundName(const std::string& name)
{
    if (name != "levelMusicID")
        return name;
    // Without a level manager the result is empty. The name is looked up at each call, so the same
    // script line follows the level.
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->GetLevel("").levelMusicID : std::string();
}

void AddSoundRows(CommandTable& table)
{
    // The arguments are the sound, the channel, loop and restart. An empty sound name does nothing
    // here, while stopSound and fadeSound take it to mean the whole channel.
    table.add("playSound", { "playSound", "PlaySound" },
        { { kText, F::Text }, { kText, F::DestID }, { kBoolean, F::Val }, { kBoolean, F::Val1 } },
        [](CommandCall& values) {
            const std::string channel = values.Text(1);
            const bool loop = values.Flag(2);
            const bool restart = values.Flag(3);
            if (values.Text(0).empty())
                return;
            const std::string name = QuestSoundName(values.Text(0));
            SoundManager* sounds = SoundManager::Peek();
            if (!sounds)
                return;
            // The loop setting is given before either way of starting, so it is passed on also
            // when the sound is not to be restarted.
            sounds->SetSoundLoop(channel, name, loop);
            if (restart)
                sounds->PlaySound(channel, name);
            else
                sounds->PlaySoundNoRestart(channel, name);
            // A looped sound of the scene belongs to the level: the saved
            // game starts it again when the level is entered.
            if (channel == "Sound" && loop)
                if (QULevelManager* levels = QULevelManager::Peek())
                    levels->AddLevelSound("", name);
        });
    // Undoes both halves of playSound: the sound in its channel and the level's record of it. If
    // the record stayed, entering the level from a saved game would start the sound again.
    table.add("stopSound", { "stopSound", "StopSound" }, { { kText, F::Text }, { kText, F::DestID } },
        [](CommandCall& values) {
            const std::string channel = values.Text(1);
            SoundManager* sounds = SoundManager::Peek();
            if (!sounds)
                return;
            // An empty name stops the channel as a whole and returns early, so the level's sound
            // records are left as they are.
            if (values.Text(0).empty()) {
                sounds->StopChannel(channel);
                return;
            }
            // Through the sound manager, which keeps its own records right.
            const std::string name = QuestSoundName(values.Text(0));
            sounds->StopSound(channel, name);
            if (QULevelManager* levels = QULevelManager::Peek())
                levels->RemoveLevelSound("", name);
        });
    // The arguments are the sound, the channel, the direction and the time. The flag true fades
    // in, false fades out.
    table.add("fadeSound", { "fadeSound", "FadeSound" },
        { { kText, F::Text }, { kText, F::DestID }, { kBoolean, F::Val }, { kNumeric, F::Val1 } },
        [](CommandCall& values) {
            const std::string channel = values.Text(1);
            const bool fadeIn = values.Flag(2);
            const int time = values.Int(3);
            SoundManager* sounds = SoundManager::Peek();
            if (!sounds)
                return;
            if (values.Text(0).empty()) {
                // Fading in aims at the channel's own volume, read at the time of the call, so the
                // player's volume setting is not replaced by a fixed one.
                if (fadeIn)
                    sounds->FadeInChannel(channel, time, sounds->GetChannelVolume(channel));
                else
                    sounds->FadeOutChannel(channel, time);
                return;
            }
            const std::string name = QuestSoundName(values.Text(0));
            if (fadeIn)
                sounds->FadeInSound(channel, name, time, sounds->GetChannelVolume(channel));
            else
                sounds->SlideSoundVolume(channel, name, time, -1.0f);
        });
}

// The words of "controlSoundList": a script's or the task's effect name.
bool IsSoundListWord(const std::string& word)
{
    for (const char* known : { "play", "stop", "pause", "playSoundsList", "stopSoundsList", "pauseSoundsList" })
        if (word == known)
            return true;
    return false;
}

void AddSoundListRow(CommandTable& table)
{
    // Exactly three arguments of the declared types.
    auto check = [](const CommandCall& call) {
        // This check only counts arguments; an unknown word among exactly three passes it and
        // matches no branch of the handler.
        const std::vector<CommandValue>& args = call.args;
        if (args.size() < 3) {
            call.LogError("Wrong parameters (default_val) count, expected 3");
            return false;
        }
        if (args.size() > 3) {
            // With four arguments the first word decides which error is reported: "play" complains
            // of the count, an unknown word of itself. Reading args[0] needs no further test, as
            // there are more than three.
            if (args[0].type == kText && !IsSoundListWord(args[0].text))
                call.LogError("Wrong commandType parameter: " + args[0].text);
            else
                call.LogError("Wrong parameters count, expected 3");
            return false;
        }
        return true;
    };
    // One handler serves three effects. A task delivers its effect name as the first value, a
    // script may write the short word, so each branch accepts both spellings. The flag is used
    // only by pause.
    table.add("controlSoundList", { "playSoundsList", "stopSoundsList", "pauseSoundsList" },
        { { kText, F::EffectName }, { kText, F::Text }, { kBoolean, F::Val } },
        [](CommandCall& values) {
            const std::string word = values.Text(0);
            const std::string id = values.Text(1);
            const bool pause = values.Flag(2);
            PlaylistManager* playlists = PlaylistManager::Peek();
            if (!playlists)
                return;
            if (word == "play" || word == "playSoundsList")
                playlists->Play(id);
            else if (word == "stop" || word == "stopSoundsList")
                playlists->Stop(id);
            else if (word == "pause" || word == "pauseSoundsList")
                playlists->Pause(id, pause);
        },
        check);
}

void AddItemRows(CommandTable& table)
{
    // The word selects which of the two item states is set. A task's effect name arrives in the
    // same argument as the script's "over" or "click", hence the paired tests.
    table.add("setMouseState", { "setOverState", "setClickState" },
             { { kText, F::DestID, false, QUNames::Item }, { kText, F::EffectName },
                 { kText, F::Text, false, QUNames::ItemState } },
             [](CommandCall& values) {
                 const std::string itemId = values.Text(0);
                 const std::string word = values.Text(1);
                 const std::string state = values.Text(2);
                 QUItemManager* quest = QUItemManager::Peek();
                 if (!quest)
                     return;
                 if (word == "over" || word == "setOverState")
                     quest->SetItemOverState(itemId, state);
                 else if (word == "click" || word == "setClickState")
                     quest->SetItemClickState(itemId, state);
             })
        .standIn = true;
    // Only the pending fields are filled, so a second call before the update replaces the first
    // text. The text also serves as the name of the voice.
    table.add("showSay", { "showSay", "ShowSay" }, { { kText, F::Text } }, [](CommandCall& values) {
        const std::string text = values.Text(0);
        // Shown by quest logic's next update, never while its tables are
        // walked.
        if (QUItemManager* quest = QUItemManager::Peek()) {
            quest->pendingSayText = text;
            quest->pendingSaySound = "show_say";
            quest->pendingSayVoice = text;
        }
    });
    table.add("setOverText", { "setOverText" }, { { kText, F::DestID, false, QUNames::Item }, { kText, F::Text } },
        [](CommandCall& values) {
            QUItem* item = QuestItem(values.Text(0));
            if (!item)
                return;
            item->SetOverStateText("", values.Text(1));
            // The item's own flag and the save request are set together, here and in the other
            // item commands: one marks the record as differing, the other asks for the save.
            item->changed = true;
            MarkQuestChanged();
        });
    // The handler repacks its values into a new task, so that scripts and tasks take an item by
    // the same route through quest logic.
    table.add("takeItem", { "takeItem", "takeItemFile" },
        { { kText, F::DestID, false, QUNames::TakenItem }, { kBoolean, F::Val }, { kBoolean, F::Val1 },
            { kText, F::Text } },
        [](CommandCall& values) {
            // Quest logic gives the flags their meaning by the game mode.
            QUTask task;
            task.kind = 1;
            // A task says which variant it wants by its effect name. A script has one command for
            // both, so a fourth argument that is not empty selects "takeItemFile".
            const bool file = values.fromTask ? values.effectName == "takeItemFile" : !values.Text(3).empty();
            task.taskID = file ? "takeItemFile" : "takeItem";
            task.destID = values.Text(0);
            task.val = values.Flag(1) ? 1 : 0;
            task.val1 = values.Flag(2) ? 1 : 0;
            task.text = values.Text(3);
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->TakeItem(task);
        });
    table.add("takeToUse", { "takeToUse" }, { { kText, F::DestID, false, QUNames::ItemOrNode } },
        [](CommandCall& values) {
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->TakeToUse(values.Text(0));
        });
    // Changes the inventory and so asks for a save, as removeItem does; resetItem between them
    // makes no such request itself.
    table.add("clearInventory", { "clearInventory" }, {}, [](CommandCall&) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->ClearInventory();
        MarkQuestChanged();
    });
    table.add("resetItem", { "resetItem" }, {}, [](CommandCall&) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->ResetActiveItem(false);
    });
    table.add("removeItem", { "removeItem" }, { { kText, F::DestID } }, [](CommandCall& values) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->RemoveInventoryItem(values.Text(0));
        MarkQuestChanged();
    });
    // The popup is requested in every game mode. What follows applies to the Frog mode alone: it
    // adds one to the index "FROCompleted" and marks the level completed.
    table.add("itemFindDlg", { "itemFindDlg" }, {}, [](CommandCall&) {
        QUItemManager* quest = QUItemManager::Peek();
        if (!quest)
            return;
        quest->foundPopupRequested = true;
        if (quest->gameMode != GameMode::Frog)
            return;
        if (Score* score = Score::Peek())
            score->ChangeIndexValue("FROCompleted", 1, true, false);
        if (QULevelManager* levels = QULevelManager::Peek()) {
            if (QULevel* level = levels->FindLevel(""))
                level->completed = true;
            // Set even when no level record was found, so the completion counts as dealt with
            // either way.
            levels->completionHandled = true;
        }
    });
    // "setPrevState" takes the parked states back, "setClearState" parks
    // the current ones and sets both to "none".
    table.add("setPrevState", { "setPrevState" }, { { kText, F::DestID, false, QUNames::Item } },
        [](CommandCall& values) {
            QUItem* item = QuestItem(values.Text(0));
            if (!item)
                return;
            // The parked states are read and not cleared here. Both states are taken back
            // together, so the item does not end with one old and one new.
            item->SetClickState(item->mousePrevClickState);
            item->SetOverState(item->mousePrevOverState);
            item->changed = true;
            MarkQuestChanged();
        });
    table.add("setClearState", { "setClearState" }, { { kText, F::DestID, false, QUNames::Item } },
        [](CommandCall& values) {
            QUItem* item = QuestItem(values.Text(0));
            if (!item)
                return;
            // Parking has to come before the two setters: the other way round, "none" would be
            // parked and setPrevState could not bring the real states back.
            item->mousePrevClickState = item->mouseClickState;
            item->mousePrevOverState = item->mouseOverState;
            item->SetClickState("none");
            item->SetOverState("none");
            item->changed = true;
            MarkQuestChanged();
        });
}

// What the second value of a timed movement is.
enum class Second { Given, Same, Zero };

// A timed movement, handed to the timed node commands under the node's
// name + suffix.
void AddTimedMoveRow(CommandTable& table, const char* name, std::vector<std::string> effects, std::string action,
    std::string suffix, Second second)
{
    // The layout depends on the second value. With Given it is node, value, second value, time,
    // ease, auto-finish; otherwise the second value is left out and the rest move up by one.
    std::vector<CommandArgument> arguments { { kText, F::DestID, false, QUNames::ItemOrNode },
        { kNumeric, F::Val } };
    if (second == Second::Given)
        arguments.push_back({ kNumeric, F::Val1 });
    arguments.push_back({ kNumeric, F::TextNumber });
    arguments.push_back({ kNumeric, F::Val2 });
    arguments.push_back({ kBoolean, F::AutoFinish });
    // The strings are captured by value because the handler stays in the table long after this
    // function has returned.
    table.add(name, std::move(effects), std::move(arguments), [action, suffix, second](CommandCall& values) {
        // Must match the layout built above: time, ease and auto-finish sit at 3, 4 and 5 with a
        // given second value, and at 2, 3 and 4 without.
        const size_t timeAt = second == Second::Given ? 3 : 2;
        const std::string node = values.Text(0);
        const int value = values.Int(1);
        // For a value of 90, Same passes 90 and 90, while Zero passes 90 and 0.
        const int value2 = second == Second::Given ? values.Int(2) : second == Second::Same ? value : 0;
        const int time = values.Int(timeAt);
        const int ease = values.Int(timeAt + 1);
        const bool autoFinish = values.Flag(timeAt + 2);

        std::string owner;
        // The command is filed under the open zone if there is one, else under the current level.
        // The owner stays empty when neither yields a name.
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            owner = zones->GetOpenZoneName();
        if (owner.empty())
            if (QULevelManager* levels = QULevelManager::Peek())
                owner = levels->currentLevelId;
        // The suffix gives each kind of movement its own name: moving and fading "door" become
        // "doorMove" and "doorFade", so the two can be told apart. The item and the node are
        // looked up separately, and either may be null.
        if (DCManager* commands = DCManager::Instance())
            commands->AddCommand(owner, action, QuestItem(node), node + suffix, value, value2, QuestSceneNode(node),
                time, ease, autoFinish);
    });
}

void AddNodeRows(CommandTable& table)
{
    // Play and stop work on any node by showing or hiding it. Pause concerns video nodes alone and
    // leaves other kinds untouched.
    table.add("setGraphicNode", { "play", "stop", "pause" },
        { { kText, F::DestID, false, QUNames::ItemOrNode }, { kText, F::EffectName } }, [](CommandCall& values) {
            Node* node = QuestSceneNode(values.Text(0));
            if (!node)
                return;
            const std::string& word = values.Text(1);
            if (word == "play")
                node->SetVisible(true);
            else if (word == "stop")
                node->SetVisible(false);
            else if (word == "pause")
                if (auto* video = dynamic_cast<VideoNode*>(node))
                    video->Pause();
        });
    // The picture is set on the node, and when an item has the same name it is noted there too.
    // The node is needed: without an image node the item is not changed either.
    table.add("setSurface", { "setSurface" }, { { kText, F::DestID, false, QUNames::ItemOrNode }, { kText, F::Text } },
        [](CommandCall& values) {
            const std::string& name = values.Text(0);
            auto* image = QuestNodeOfKind<ImageNode>(name, "setSurface", "image");
            if (!image)
                return;
            image->SetImage(values.Text(1));
            if (QUItem* item = QuestItem(name)) {
                item->changeSurface = values.Text(1);
                item->changed = true;
            }
            MarkQuestChanged();
        });
    // The last flag selects the source of the text: true shows the current player's name and
    // ignores the other two values, false looks the text up from the id and the number.
    table.add("setText", { "setText" },
        { { kText, F::DestID, false, QUNames::ItemOrNode }, { kText, F::Text }, { kNumeric, F::Val },
            { kBoolean, F::Val1 } },
        [](CommandCall& values) {
            auto* text = QuestNodeOfKind<TextNode>(values.Text(0), "setText", "text");
            if (!text)
                return;
            // Read before the text is changed and put back afterwards, so the node keeps its
            // rotation whatever setting the text does to it.
            const float angle = text->GetAngleZ();
            if (values.Flag(3)) {
                UserPlayersManager* players = UserPlayersManager::Peek();
                auto player = players ? players->GetCurrentPlayer() : nullptr;
                if (!player)
                    return; // no player, no name to show
                players->UpdatePlayTime();
                text->SetText(player->mName);
            } else {
                text->SetTextById(values.Int(2), values.Text(1));
            }
            text->SetAngleZ(angle);
            MarkQuestChanged();
        });
    // The action words go to DCManager exactly as written and do not follow one pattern:
    // "moveRelative" sends "MoveD", but "rotateRelative" sends its own name. Making them uniform
    // would change what is sent.
    AddTimedMoveRow(table, "move", { "move", "Move" }, "move", "Move", Second::Given);
    AddTimedMoveRow(table, "moveRelative", { "moveRelative", "MoveD" }, "MoveD", "MoveD", Second::Given);
    AddTimedMoveRow(table, "rotate", { "rotate", "Rotate" }, "rotate", "Rotate", Second::Same);
    // The only row with Zero: a relative rotation has one amount, and its second value is 0 where
    // the absolute one repeats the angle.
    AddTimedMoveRow(table, "rotateRelative", { "rotateRelative", "RotateD" }, "rotateRelative", "RotateD", Second::Zero);
    AddTimedMoveRow(table, "fade", { "fade", "Fade" }, "fade", "Fade", Second::Same);
    AddTimedMoveRow(table, "fadeRelative", { "fadeRelative", "FadeD" }, "FadeD", "FadeD", Second::Same);
    AddTimedMoveRow(table, "scale", { "scale", "Scale" }, "scale", "Scale", Second::Same);
    AddTimedMoveRow(table, "scaleRelative", { "scaleRelative", "ScaleD" }, "ScaleD", "ScaleD", Second::Same);
    // The item and the node are handled independently, so an item without a node on the map still
    // records its value, and a node without an item still changes.
    table.add("setTransparency", { "setTransparency", "SetTransparency" },
        { { kText, F::DestID, false, QUNames::ItemOrNode }, { kNumeric, F::Val } }, [](CommandCall& values) {
            const std::string name = values.Text(0);
            // Out of range values are held at the ends, as the saved game
            // reads them back: 300 is opaque, -1 transparent.
            const int value = std::clamp(values.Int(1), 0, 255);
            if (QUItem* item = QuestItem(name)) {
                item->transparency = value;
                item->changed = true;
                MarkQuestChanged();
            }
            Node* node = QuestSceneNode(name);
            if (!node)
                return;
            node->SetTransparency(value);
            MarkQuestChanged();
        });
    // The two numbers are not used: a script may leave them out, and a
    // task does not give them.
    table.add("setNodeVisible", { "show", "hide" },
             { { kText, F::EffectName }, { kText, F::DestID, false, QUNames::ItemOrNode }, { kNumeric, {}, true },
                 { kNumeric, {}, true } },
             [](CommandCall& values) {
                 // A script may pass any word here, but a task's word is its own effect name. That
                 // is why an unknown one is reported for scripts only.
                 const std::string& word = values.Text(0);
                 if (word != "show" && word != "hide") {
                     if (!values.fromTask)
                         values.LogError("Wrong commandType parameter: " + word);
                     return;
                 }
                 if (QUItemManager* quest = QUItemManager::Peek()) {
                     quest->SetNodeVisible(values.Text(1), word == "show");
                     // The request is set directly because the quest pointer is at hand; it is the
                     // same flag that MarkQuestChanged sets.
                     quest->saveRequested = true;
                 }
             })
        .standIn = true;
    // A script gives both axes and a flag for the unit. For a task the effect name decides the
    // unit and whether the axes are tied, and the flag read from that field is replaced.
    table.add("setScale", { "SetScale", "SetScaleXY", "SetScale_d10" },
        { { kText, F::DestID, false, QUNames::ItemOrNode }, { kNumeric, F::Val }, { kNumeric, F::Val1 },
            { kBoolean, F::EffectName } },
        [](CommandCall& values) {
            Node* node = QuestSceneNode(values.Text(0));
            if (!node)
                return;
            const int x = values.Int(1);
            int y = values.Int(2);
            bool thousandths = values.Flag(3);
            if (values.fromTask) {
                // "SetScale" and "SetScale_d10" scale both axes by val.
                if (values.effectName != "SetScaleXY")
                    y = x;
                thousandths = values.effectName == "SetScale_d10";
            }
            // Values are hundredths unless the finer unit was chosen: 150 gives a scale of 1.5, or
            // 0.15 in thousandths.
            const float divisor = thousandths ? 1000.0f : 100.0f;
            // The number 9999 means "leave this axis as it is", so it can't be used as a scale. A
            // task's "SetScale" with 9999 keeps both axes, as y was copied from x.
            const float sx = x == 9999 ? node->GetScaleX() : float(x) / divisor;
            const float sy = y == 9999 ? node->GetScaleY() : float(y) / divisor;
            node->SetScale(sx, sy);
            if (QUItem* item = QuestItem(values.Text(0))) {
                // The item stores whole hundredths whatever the unit of the call, and the fraction
                // is cut off: 1255 thousandths scale the node by 1.255, while the item records
                // 125.
                item->scaleX = TruncateToInt(sx * 100.0f);
                item->scaleY = TruncateToInt(sy * 100.0f);
                item->scaleChanged = true;
                item->changed = true;
                MarkQuestChanged();
            }
        });
}

void AddLevelAndGameRows(CommandTable& table)
{
    table.add("runLevelTasks", { "runLevelTasks" },
        { { kText, F::DestID, false, QUNames::LevelOrOwn }, { kText, F::Text, false, QUNames::LevelTask } },
        [](CommandCall& values) {
            if (QULevelManager* levels = QULevelManager::Peek())
                levels->RunLevelTask(values.Text(0), values.Text(1), true);
        });
    table.add("loadLevel", { "loadLevel" }, { { kText, F::Text, false, QUNames::Level } }, [](CommandCall& values) {
             if (LevelChangePort* levelChange = LevelChangePort::Installed())
                 levelChange->RequestLevelLoad("", values.Text(0), "currentPlayer", false);
         })
        .standIn = true;
    table.add("setLevelActivity", { "levelActivity", "setActiveLevel" },
        { { kText, F::Text, false, QUNames::Level }, { kBoolean, F::Val } }, [](CommandCall& values) {
            if (QULevelManager* levels = QULevelManager::Peek())
                levels->SetLevelIsActive(values.Text(0), values.Flag(1));
        });
    table.add("setLevelBackId", { "setLevelBackID" },
        { { kText, F::DestID, false, QUNames::LevelOrOwn }, { kText, F::Text, false, QUNames::Level } },
        [](CommandCall& values) {
            const std::string back = values.Text(1);
            QULevelManager* levels = QULevelManager::Peek();
            // An empty first argument means the current level. The manager is tested inside the
            // expression, so a missing manager and an unknown level both end in null and change
            // nothing.
            if (QULevel* level
                = levels ? levels->FindLevel(values.Text(0).empty() ? levels->currentLevelId : values.Text(0)) : nullptr)
                level->levelBackID = back;
        });
    table.add("setGameMode", { "setGameMode", "SetGameMode" }, { { kNumeric, F::Val } }, [](CommandCall& values) {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetGameMode(values.Int(0), true);
    });
    // The two ways out are separate: true asks quest logic to exit, false tells the board. With
    // true and no quest logic the board is not asked instead.
    table.add("quit", { "quit", "Quit" }, { { kBoolean, F::Val } }, [](CommandCall& values) {
        if (values.Flag(0)) {
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->exitRequested = true;
        } else if (GameBoard* board = GameBoard::Peek()) {
            board->SetExit(true);
        }
    });
    table.add("incrementIndex", { "incrementIndex" }, { { kText, F::Text }, { kNumeric, F::Val } },
        [](CommandCall& values) {
            int amount = values.Int(1);
            // A task whose val is 0 counts one step, so it can leave the number out. A script's
            // explicit 0 stays 0.
            if (values.fromTask && amount == 0)
                amount = 1;
            if (Score* score = Score::Peek())
                score->ChangeIndexValue(values.Text(0), amount, true, false);
        });
}

} // namespace

const CommandTable& QuestCommandRows()
{
    // The five functions fill the table once, on the first call. Being static it lives until the
    // program ends, so callers may hold on to the reference.
    static const CommandTable rows { AddSoundRows, AddSoundListRow, AddItemRows, AddNodeRows, AddLevelAndGameRows };
    return rows;
}

void RegisterStandInCommands(std::map<std::string, QUEffectCommand*>& table)
{
    QuestCommandRows().FileEffects(table, true);
}
