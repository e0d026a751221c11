#pragma once

// Quest logic's tests: the configuration fixture's folder, with the game's
// owner of its objects, whose steps a test takes for what it needs and
// whose close ends them after each test.
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"

#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "game/GameObjects.h"
#include "quest/GameMoments.h"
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
    using moment::Flight;
    struct Line {
        std::string operator()(const moment::LevelLeaving&) const { return "level leaving"; }
        std::string operator()(const moment::InventoryChanged& m) const
        {
            return m.itemAdded ? "inventory added" : "inventory changed";
        }
        std::string operator()(const moment::ItemInHandReleased&) const { return "hand released"; }
        std::string operator()(const moment::InventoryHeldOpen& m) const
        {
            return m.held ? "inventory held" : "inventory let go";
        }
        std::string operator()(const moment::FlightStarted& m) const
        {
            return (m.kind == Flight::Hint ? "hint flight " : "flight ") + m.name;
        }
        std::string operator()(const moment::FlightLanded& m) const
        {
            return (m.kind == Flight::Hint ? "hint landed " : "landed ") + m.name;
        }
        std::string operator()(const moment::FlightsCleared&) const { return "flights cleared"; }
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
            { "GameBoard", GameBoard::Peek() != nullptr, &GameBoard::DeleteInstance },
            { "QUItemManager", QUItemManager::Peek() != nullptr, &QUItemManager::DeleteInstance },
            { "QULevelManager", QULevelManager::Peek() != nullptr, &QULevelManager::DeleteInstance },
            { "ComplexNodeManager", ComplexNodeManager::Peek() != nullptr, [] { ComplexNodeManager::SetInstance(nullptr); } },
            { "TimerManager", TimerManager::Peek() != nullptr, &TimerManager::DeleteInstance },
            { "UTFTextMap", UTFTextMap::Peek() != nullptr, &UTFTextMap::DeleteInstance },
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
