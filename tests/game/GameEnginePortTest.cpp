#include "game/GameEnginePort.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/EnginePort.h"
#include "scene/GameBoard.h"
#include "tests/game/FlowTestSupport.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// The game's engine port installed on an engine that was never started: the
// window's events reach the board through it.
struct GameEnginePortTest : ::testing::Test {
    test::TempDir dir;
    test::UnstartedEngine engineMade;

    void SetUp() override
    {
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        CEngineLib::SetPort(&GameEnginePort());
    }
    void TearDown() override
    {
        CEngineLib::SetPort(nullptr);
        engineMade.End();
        test::RenewLog();
    }
};

TEST_F(GameEnginePortTest, WindowEventsPauseResumeAndEndTheBoard)
{
    CEngineLib* engine = CEngineLib::Instance();
    Owned<GameBoard> boardMade;
    GameBoard* board = &boardMade.Make();
    flowtest::InstalledFlow flow(*board);
    board->gameStarted = true;

    engine->OnMinimize(true);
    EXPECT_TRUE(board->IsPaused());
    EXPECT_FALSE(GameEnginePort().VideosFollowWindowDrag()) << "a paused game keeps its videos as they are";
    engine->OnMinimize(false);
    EXPECT_FALSE(board->IsPaused());

    engine->PauseRequestA();
    EXPECT_TRUE(board->IsPaused());

    EXPECT_FALSE(board->IsExit());
    engine->OnClose();
    EXPECT_TRUE(board->IsExit());
    Platform::ClearQuitRequest();
}

TEST_F(GameEnginePortTest, ScreenChangesReachTheBoardAndFollowThePlayersOptions)
{
    Owned<GameBoard> boardMade;
    GameBoard* board = &boardMade.Make();
    GameEnginePort().ScreenSizeChanged(1280, 960);
    EXPECT_EQ(board->windowWidth, 1280);
    // Without players nobody asked for a stretched screen, and the game
    // draws its own cursor.
    EXPECT_FALSE(GameEnginePort().PlayerStretch());
    EXPECT_FALSE(GameEnginePort().UsesSystemCursor());
}

// Before the board is made and after the close the window's events find no
// board, and none is made for them.
TEST_F(GameEnginePortTest, WithoutABoardTheWindowsEventsMakeNone)
{
    CEngineLib* engine = CEngineLib::Instance();
    const std::pair<const char*, std::function<void()>> events[] = {
        { "minimize", [&] { engine->OnMinimize(true); } },
        { "restore", [&] { engine->OnMinimize(false); } },
        { "pause request", [&] { engine->PauseRequestA(); } },
        { "close", [&] { engine->OnClose(); } },
        { "resize", [&] { engine->OnResize(1280, 960); } },
    };
    for (const auto& [what, event] : events) {
        event();
        EXPECT_EQ(GameBoard::Peek(), nullptr) << what;
    }
    Platform::ClearQuitRequest();
}

} // namespace
