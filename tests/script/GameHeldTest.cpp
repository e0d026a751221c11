// The game held: while the game is paused, before its first level has been
// entered (or before it has started), while a level change waits for its
// map behind the black screen and while a menu is shown, the
// puzzles, the script routines and a level's deferred tasks wait; each
// goes on once nothing holds the game.
#include "tests/script/LuaTestSupport.h"

#include "app/TimerManager.h"
#include "minigames/MGBlocks.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "script/LuaManager.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class GameHeldTest : public luatest::LuaFixture {
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        board = &objects.MakeGameBoard();
        objects.MakeWindowManager().SetWindowNumbers(35);
        for (const char* name : { "MainMenu", "WindowPauseMenu" }) {
            menus.push_back(std::make_unique<WidgetBase>());
            menus.back()->Init(0, 0, 100, 100, 0, name);
            WidgetManager::Instance()->AddWidget(menus.back().get());
        }
        quest = &objects.MakeQuestLogic();
        quest->levels = QULevelManager::Instance();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        puzzles.map = &map;
    }
    void TearDown() override
    {
        puzzles.Clear();
        LuaManager::Instance()->StopGameRoutines();
        for (auto& menu : menus)
            WidgetManager::Instance()->RemoveWidget(menu.get());
        quest->gameMap = nullptr;
        LuaFixture::TearDown();
    }

    GameBoard* board = nullptr;
    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager puzzles;
    std::vector<std::unique_ptr<WidgetBase>> menus;
};

TEST_F(GameHeldTest, PuzzlesRoutinesAndDeferredTasksWaitWhileTheGameIsHeld)
{
    Write("scripts/count.lua", "calls = 0 function count(id, args, stage) calls = calls + 1 return 1 end");
    Start();
    struct Case {
        const char* what;
        bool started;
        bool entering;
        bool paused;
        const char* menu;
        bool held;
        bool loadWaiting = false;
    };
    const Case cases[] = {
        { "playing", true, false, false, nullptr, false },
        { "before the game has started", false, true, false, nullptr, true },
        { "before the first level has been entered", true, true, false, nullptr, true },
        { "paused", true, false, true, nullptr, true },
        { "the main menu shown", true, false, false, "MainMenu", true },
        { "the pause menu shown", true, false, false, "WindowPauseMenu", true },
        { "a level change waiting for its map", true, false, false, nullptr, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->gameStarted = c.started;
        board->enteringLevel = c.entering;
        board->paused = c.paused ? 1 : 0;
        board->levelLoadWaiting = c.loadWaiting;
        for (auto& menu : menus) {
            if (c.menu && menu->name == c.menu)
                menu->ShowNow();
            else
                menu->HideNow();
        }

        // A puzzle: its set-up steps on to mixing and play frame by frame.
        auto owned = std::make_unique<MGBlocks>();
        MGBlocks* blocks = owned.get();
        puzzles.Register("MGBlocks", std::move(owned));
        puzzles.SetActiveMiniGame("MGBlocks");
        ASSERT_EQ(blocks->mStage, int(BlocksStage::SetUp));
        for (int i = 0; i < 3; ++i)
            puzzles.Update(0, 0, true);
        EXPECT_EQ(blocks->mStage == int(BlocksStage::SetUp), c.held) << "puzzle step";
        puzzles.SetActiveMiniGame("");

        // A script routine of the game (no window of its own).
        ASSERT_TRUE(Run("calls = 0"));
        auto routine = LuaManager::Instance()->CreateRoutine("count", "", {});
        ASSERT_TRUE(LuaManager::Instance()->RunRoutine("x", true, routine));
        ASSERT_TRUE(Run("calls = 0"));
        LuaManager::Instance()->Update(false);
        EXPECT_EQ(Global("calls"), c.held ? "0" : "1") << "script step";
        LuaManager::Instance()->StopGameRoutines();

        // A level's deferred task ("enterLevel" waits for the next quest
        // step).
        quest->levels->AddDeferredLevelTask("enterLevel");
        quest->Update();
        EXPECT_EQ(quest->levels->deferredTasks.empty(), !c.held) << "a level's deferred tasks";
        quest->levels->deferredTasks.clear();
    }
}

} // namespace
