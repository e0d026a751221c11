#pragma once

// Quest logic's tests: the configuration fixture's folder, with the game's
// owner of its objects, whose steps a test takes for what it needs and
// whose close ends them after each test.
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"

#include "app/Platform.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "game/GameObjects.h"
#include "quest/GameMoments.h"
#include "quest/GamePort.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "tests/quest/ConfigFixture.h"
#include "widgets/WindowPort.h"

#include <gtest/gtest.h>

#include <string>

namespace questtest {

// A moment as one line, for comparing what a subscriber heard.
inline std::string MomentLine(const GameMoment& moment)
{
    struct Line {
        std::string operator()(const moment::LevelLeaving&) const { return "level leaving"; }
        std::string operator()(const moment::GameModeChanged& m) const { return "mode " + std::to_string(m.mode); }
        std::string operator()(const moment::HintButtonSkips& m) const { return m.skip ? "hint skips" : "hint hints"; }
        std::string operator()(const moment::HintWanted&) const { return "hint wanted"; }
        std::string operator()(const moment::InputBlocked& m) const
        {
            return m.blocked ? "input blocked" : "input free";
        }
        std::string operator()(const moment::PointerChosen& m) const
        {
            return m.system ? "system pointer" : "game pointer";
        }
        std::string operator()(const moment::PlayerChanged&) const { return "player changed"; }
        std::string operator()(const moment::GameLoading&) const { return "loading"; }
        std::string operator()(const moment::TaskListCleared&) const { return "task list cleared"; }
        std::string operator()(const moment::TaskListRead&) const { return "task list read"; }
        std::string operator()(const moment::FilesReloaded&) const { return "files reloaded"; }
    };
    return std::visit(Line {}, moment);
}

// Writes down every call of the ports to the windows, and every moment
// heard, as one line.
class RecordingPort final : public GamePort, public InventoryPort {
public:
    // Installs it as both ports (null: the silent ones).
    static void InstallAll(RecordingPort* port)
    {
        GamePort::Install(port);
        InventoryPort::Install(port);
    }

    void Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind) override
    {
        Note("say " + textId + "|" + sound + "|" + voice + "|" + std::to_string(kind));
    }
    void ShowMessageBox(const std::wstring& text, bool exitOnConfirm) override
    {
        Note("box " + Platform::Utf8FromWide(text) + (exitOnConfirm ? " exit" : ""));
    }
    void QueueMessage(const std::string& messageId) override { Note("message " + messageId); }
    bool PointerCentre(int& x, int& y) override
    {
        x = y = 0;
        return false;
    }
    void HintButtonPosition(int&, int&) override {}
    bool ItemPlace(const std::string&, int&, int&, int&, int&) override { return false; }
    void ItemDestination(const std::string&, int&, int&) override {}
    int ItemFlightLayer() override { return 13; }
    void InventoryChanged(const std::vector<InventoryEntry>&) override { Note("inventory changed"); }
    void ItemInHandReleased() override { Note("hand released"); }
    void InventoryHeldOpen(bool held) override { Note(held ? "inventory held" : "inventory let go"); }
    void FlightStarted(const std::string& name, bool hint) override { Note((hint ? "hint flight " : "flight ") + name); }
    void FlightLanded(const std::string& name, bool hint) override { Note((hint ? "hint landed " : "landed ") + name); }
    void FlightsCleared() override { Note("flights cleared"); }
    Node* HintNode(const std::string&) override { return nullptr; }
    HintFlightNodes HintFlight() override { return {}; }
    bool HintButtonArmed() override { return false; }
    void ReleaseHintButton() override {}
    bool ShowFoundItems(const std::vector<InventoryEntry>&) override { return false; }
    bool TutorialWindowsPresent() override { return false; }
    void ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>>) override {}
    void AskTutorial(const std::string&) override {}
    bool TutorialQuestionShown() override { return false; }
    void StartAdditiveOverlay(Node*) override {}
    ENG_Entity2d* PlayCursor() override { return nullptr; }
    MiniGameSkipDialog* SkipDialog() override { return nullptr; }

    void Hear(const GameMoment& moment) { Note(MomentLine(moment)); }
    void Note(const std::string& line) { calls.push_back(line); }
    std::vector<std::string> calls;
};

class QuestFixture : public ConfigFixture {
protected:
    // As in the game, the texts' table before the configuration, which
    // reads from it, and the timers, which quest logic runs on.
    void SetUp() override
    {
        objects.MakeTexts();
        ConfigFixture::SetUp();
        objects.MakeTimers();
        objects.InstallQuestPorts(nullptr, nullptr);
    }
    void TearDown() override
    {
        objects.Close();
        // Each of these is made by one of the owner's steps, and the close
        // ended what the steps made: one still standing was made on first
        // use by the test, outside the owner, and would live on into the
        // next test.
        const struct {
            const char* name;
            bool standing;
            void (*remove)();
        } leftovers[] = {
            { "GameBoard", GameBoard::Peek() != nullptr, [] { GameBoard::SetInstance(nullptr); } },
            { "QUItemManager", QUItemManager::Peek() != nullptr, [] { QUItemManager::SetInstance(nullptr); } },
            { "QULevelManager", QULevelManager::Peek() != nullptr, [] { QULevelManager::SetInstance(nullptr); } },
            { "ComplexNodeManager", ComplexNodeManager::Peek() != nullptr, [] { ComplexNodeManager::SetInstance(nullptr); } },
            { "UTFTextMap", UTFTextMap::Peek() != nullptr, [] { UTFTextMap::SetInstance(nullptr); } },
        };
        for (const auto& leftover : leftovers) {
            EXPECT_FALSE(leftover.standing) << leftover.name << " was made outside the owner's steps";
            leftover.remove();
        }
        TaskScripts().createCall = nullptr;
        ConfigFixture::TearDown();
    }
    void Publish(SharedResources& configuration) override { objects.PublishResources(configuration); }

    QUItemManager* LoadGame(const std::string& levels)
    {
        QUItemManager* quest = &objects.MakeQuestLogic();
        quest->Init(Write("quitem/LevelList.xml", "<LevelList>" + levels + "</LevelList>"));
        return quest;
    }

    // The game's objects: a test takes the steps it needs.
    GameObjects objects;
};

} // namespace questtest
