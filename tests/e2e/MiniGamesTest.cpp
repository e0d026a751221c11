// The fifteen puzzle in the running demo: the locked chest of the valley
// leads to it, a solver plays it through real clicks on the tiles, its
// completion task opens the chest and brings the player back; and a level
// change in the middle of play leaves nothing behind.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MGTag.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "menus/WidgetScoreDialog.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "widgets/ButtonHint.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The cover over the first level's entry has faded out by then.
constexpr int kSceneShown = 30;
// The tiles of the puzzle's map: 100 units apart from (362, 234).
constexpr int kTileX = 362, kTileY = 234, kTile = 100;

// A fixed shuffle of few moves, so the solution is short.
e2e::Action SeedPuzzles()
{
    return [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGRandomSeed", 2026);
        VarDB::Instance()->SetInt("MGTag_Mix_Turns", 12);
    };
}

// The keeper's book has shown the chest's lock: a click on the chest opens
// the puzzle.
e2e::Action TheBookShowedTheLock()
{
    return [](e2e::Pass&) {
        if (QUItem* chest = QUItemManager::Instance()->GetItem("Chest"))
            chest->SetClickState("puzzle");
    };
}

// The fifteen puzzle's player as an action of one frame.
e2e::Action SolveTagStep()
{
    auto solver = e2e::PlayerFor("MGTag");
    return [solver](e2e::Pass& pass) { solver->Step(pass); };
}

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        if (what == "zone") {
            ComplexNodeManager* zones = ComplexNodeManager::Peek();
            text = zones ? zones->GetOpenZoneName() : "?";
        } else if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

// Once the rank notice stands in its place after sliding in: its frame is
// captured and the event logged.
e2e::Action WatchRankNotice()
{
    return [](e2e::Pass& pass) {
        static bool seen = false;
        auto* notice = dynamic_cast<WidgetScoreDialog*>(WidgetManager::Instance()->FindWidget("WindowScore"));
        if (seen || !notice || !notice->shown || notice->IsAnimating() || notice->x != 6)
            return;
        seen = true;
        LogLine("probe: rank notice in place");
        pass.Capture("notice");
    };
}

// The tile standing on a cell, by the puzzle's board.
e2e::Action ClickCell(int col, int row)
{
    return e2e::ClickDesign(kTileX + kTile * col, kTileY + kTile * row);
}

TEST(MiniGames, TheChestOpensThroughTheFifteenPuzzleSolvedByClicks)
{
    constexpr int kPuzzleShown = kSceneShown + 60;
    constexpr int kSolverEnd = kPuzzleShown + 600;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), SeedPuzzles());
    game.At(e2e::GameFrame(1), TheBookShowedTheLock());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650)); // the locked chest
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("shuffled"));
    // A click on the empty frame and a wheel notch change nothing.
    game.At(e2e::GameFrame(kPuzzleShown + 1), e2e::ClickDesign(100, 100));
    game.At(e2e::GameFrame(kPuzzleShown + 2), e2e::WheelDesign(kTileX, kTileY, true));
    const e2e::Action solve = SolveTagStep();
    for (int f = kPuzzleShown + 3; f < kSolverEnd; ++f) {
        game.At(e2e::GameFrame(f), solve);
        game.At(e2e::GameFrame(f), WatchRankNotice());
    }
    game.At(e2e::GameFrame(kSolverEnd), Report("MiniGameCompleted"));
    game.At(e2e::GameFrame(kSolverEnd), Report("MGTag_Completed"));
    game.At(e2e::GameFrame(kSolverEnd), Report("puzzle"));
    game.At(e2e::GameFrame(kSolverEnd), e2e::Capture("back"));
    game.At(e2e::GameFrame(kSolverEnd + 1), e2e::ClickDesign(650, 650)); // the chest, open now
    game.At(e2e::GameFrame(kSolverEnd + 60), Report("zone"));
    game.CloseAtGameFrame(kSolverEnd + 62);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Chest", "Load Level Map MGTag", "probe: puzzle [MGTag]",
                                      "The chest's lock is open.", "Load Level Map scene1",
                                      "probe: rank notice in place", "probe: MiniGameCompleted [1]", "probe: MGTag_Completed [1]",
                                      "probe: puzzle [none]", "Game: Click item: Chest", "probe: zone [ChestZone]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The chest's lock is open."), 1);
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos)
            ADD_FAILURE() << line;

    e2e::Image shuffled = run.Frame("shuffled");
    e2e::Image back = run.Frame("back");
    ASSERT_FALSE(shuffled.Empty() || back.Empty());
    shuffled.KeepAsPng("fifteen_shuffled");
    back.KeepAsPng("fifteen_back_in_the_valley");
    // The board's frame is drawn around the tiles.
    EXPECT_TRUE(e2e::Near(shuffled.AtDesign(297, 400), { 92, 60, 36 }, 24));
    e2e::Image notice = run.Frame("notice");
    ASSERT_FALSE(notice.Empty());
    notice.KeepAsPng("rank_notice");
    // The notice's panel stands at the top left, over the valley's sky.
    EXPECT_TRUE(e2e::Near(notice.AtDesign(160, 74), { 36, 44, 68 }, 12));
}

TEST(MiniGames, TheFifteenPuzzleFullyMixedIsSolvedByClicksWorkedOutFromTheTilesShownForEverySeed)
{
    e2e::Game game;
    game.maxGameFrames = 9000;
    game.timeoutSeconds = 400;
    e2e::SeededSolves solves { "MGTag", { 7, 2026, 99 } };
    solves.atEnd = Report("MGTag_Completed");
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "Load Level Map MGTag", "probe: MGTag plan", "The chest's lock is open.", "Load Level Map PuzzleGallery" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The chest's lock is open."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGTag no effect"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGTag_Completed [3]"), 1) << run.Describe();
    e2e::ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
}

TEST(MiniGames, LeavingThePuzzleInTheMiddleOfPlayIsClean)
{
    constexpr int kPuzzleShown = kSceneShown + 60;
    e2e::Game game;
    game.At(e2e::GameFrame(1), SeedPuzzles());
    game.At(e2e::GameFrame(1), TheBookShowedTheLock());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650));
    const e2e::Action solve = SolveTagStep();
    for (int f = kPuzzleShown; f < kPuzzleShown + 40; ++f)
        game.At(e2e::GameFrame(f), solve);
    // A press on a tile, then the level changes under it.
    game.At(e2e::GameFrame(kPuzzleShown + 41), e2e::PressDesign(kTileX, kTileY));
    game.At(e2e::GameFrame(kPuzzleShown + 42), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "scene1";
        QUItemManager::Instance()->RunEffectTask(task, false);
    });
    game.At(e2e::GameFrame(kPuzzleShown + 44), e2e::MoveDesign(kTileX + 40, kTileY));
    game.At(e2e::GameFrame(kPuzzleShown + 50), e2e::ReleaseDesign(kTileX + 40, kTileY));
    game.At(e2e::GameFrame(kPuzzleShown + 100), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 100), Report("MiniGameCompleted"));
    game.At(e2e::GameFrame(kPuzzleShown + 101), ClickCell(0, 0));
    game.CloseAtGameFrame(kPuzzleShown + 103);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGTag", "Load Level Map scene1", "probe: puzzle [none]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The chest's lock is open."), 0);
}

// The skip dialog's state, logged.
e2e::Action ReportDialog()
{
    return [](e2e::Pass&) {
        auto* dialog = dynamic_cast<MiniGameSkipDialog*>(WidgetManager::Instance()->FindWidget("WindowMiniGameDialog"));
        LogLine(std::string("probe: dialog [") + (!dialog ? "none" : dialog->IsDialogShown() ? "shown" : "closed") + "]");
        if (auto* hint = dynamic_cast<ButtonHint*>(WidgetManager::Instance()->FindWidget("Hint")))
            LogLine(std::string("probe: skip button") + (hint->shown ? " shown" : " hidden")
                + (hint->IsCharging() ? " charging" : " ready") + (hint->skipMode ? " skip" : " hint")
                + " container " + std::to_string(Inventory::Instance()->containerShown));
    };
}

TEST(MiniGames, TheSkipButtonAsksAndAYesSolvesThePuzzleWithoutCountingIt)
{
    constexpr int kPuzzleShown = kSceneShown + 60;
    // The skip button (the hint window's button) and the dialog's yes.
    constexpr int kSkipX = 20 + 36, kSkipY = 684 + 36;
    constexpr int kYesX = 332 + 100, kYesY = 304 + 130;
    e2e::Game game;
    // 50 ms a frame: the skip button's charge ends within ten seconds.
    game.frameMs = 50;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), SeedPuzzles());
    game.At(e2e::GameFrame(1), TheBookShowedTheLock());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650)); // the locked chest
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 299), ReportDialog());
    game.At(e2e::GameFrame(kPuzzleShown + 300), e2e::ClickDesign(kSkipX, kSkipY));
    game.At(e2e::GameFrame(kPuzzleShown + 330), ReportDialog());
    game.At(e2e::GameFrame(kPuzzleShown + 330), e2e::Capture("asked"));
    game.At(e2e::GameFrame(kPuzzleShown + 331), e2e::ClickDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(kPuzzleShown + 700), ReportDialog());
    game.At(e2e::GameFrame(kPuzzleShown + 700), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 700), Report("MiniGameCompleted"));
    game.At(e2e::GameFrame(kPuzzleShown + 700), Report("MGTag_Completed"));
    game.CloseAtGameFrame(kPuzzleShown + 702);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGTag", "probe: puzzle [MGTag]", "probe: skip button shown ready",
                                      "probe: dialog [shown]", "The chest's lock is open.", "Load Level Map scene1",
                                      "probe: dialog [closed]", "probe: puzzle [none]", "probe: MiniGameCompleted [0]",
                                      "probe: MGTag_Completed [0]" }))
        << run.Describe();
    e2e::Image asked = run.Frame("asked");
    ASSERT_FALSE(asked.Empty());
    asked.KeepAsPng("skip_dialog_asked");
}

// The tile a click would slide: one next to the gap, and one that is not.
struct TagTarget {
    int next = -1, x = 0, y = 0;
    int far = -1, farX = 0, farY = 0;
    int gapX = 0, gapY = 0;
};

e2e::Action ChooseTiles(std::shared_ptr<TagTarget> target)
{
    return [target](e2e::Pass&) {
        *target = TagTarget {};
        auto* tag = dynamic_cast<MGTag*>(MiniGameManager::Peek()->Running());
        if (!tag)
            return;
        const TagBoard& board = tag->Board();
        for (int i = 0; i < board.Count(); ++i) {
            if (board.At(i).hole)
                continue;
            Node* node = tag->TileNode(i);
            const bool next = board.At(i).moveState != TagBoard::kNotNext;
            if (next && target->next < 0) {
                target->next = i;
                target->x = int(node->GetPosX());
                target->y = int(node->GetPosY());
            } else if (!next && target->far < 0) {
                target->far = i;
                target->farX = int(node->GetPosX());
                target->farY = int(node->GetPosY());
            }
        }
        Node* gap = tag->TileNode(board.Hole());
        target->gapX = int(gap->GetPosX());
        target->gapY = int(gap->GetPosY());
    };
}

// Where the chosen tiles stand now: "<name> moved" when the tile next to
// the gap stands where the gap was, "<name> far stays" when the other one
// has not moved.
e2e::Action ReportTiles(const std::string& name, std::shared_ptr<TagTarget> target)
{
    return [name, target](e2e::Pass&) {
        auto* tag = dynamic_cast<MGTag*>(MiniGameManager::Peek()->Running());
        if (!tag || target->next < 0 || target->far < 0)
            return;
        Node* moved = tag->TileNode(target->next);
        Node* far = tag->TileNode(target->far);
        LogLine("probe: " + name
            + (int(moved->GetPosX()) == target->gapX && int(moved->GetPosY()) == target->gapY ? " moved" : " stayed"));
        LogLine("probe: " + name
            + (int(far->GetPosX()) == target->farX && int(far->GetPosY()) == target->farY ? " far stays" : " far moved"));
    };
}

// A click on a tile next to the gap slides it however the click arrives: the
// pointer resting on the tile (no motion in the click's frame), press and
// release in one frame (normal at 30 frames a second) or apart, the right
// button. A click on a tile away from the gap moves nothing.
TEST(MiniGames, AClickOnATileNextToTheGapSlidesItHoweverTheClickArrives)
{
    constexpr int kPuzzleShown = kSceneShown + 60;
    struct Click {
        const char* name;
        bool apart;
        uint8_t button;
    };
    const Click clicks[] = {
        { "left, one frame", false, SDL_BUTTON_LEFT },
        { "left, apart", true, SDL_BUTTON_LEFT },
        { "right, one frame", false, SDL_BUTTON_RIGHT },
    };
    e2e::Game game;
    game.At(e2e::GameFrame(1), SeedPuzzles());
    game.At(e2e::GameFrame(1), TheBookShowedTheLock());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650)); // the locked chest
    int frame = kPuzzleShown;
    for (const Click& click : clicks) {
        auto target = std::make_shared<TagTarget>();
        game.At(e2e::GameFrame(frame), ChooseTiles(target));
        // The pointer comes to rest on the tile away from the gap, is
        // clicked there, then rests on the tile next to it.
        const auto stillButton = [target](uint8_t button, bool down, bool far) {
            return [=](e2e::Pass& pass) {
                auto w = e2e::DesignToWindow(1024, 768, far ? target->farX : target->x, far ? target->farY : target->y);
                pass.MouseButton(button, down, w[0], w[1]);
            };
        };
        game.At(e2e::GameFrame(frame + 1), [target](e2e::Pass& pass) { e2e::MoveDesign(target->farX, target->farY)(pass); });
        game.At(e2e::GameFrame(frame + 5), stillButton(click.button, true, true));
        game.At(e2e::GameFrame(frame + 5), stillButton(click.button, false, true));
        game.At(e2e::GameFrame(frame + 6), [target](e2e::Pass& pass) { e2e::MoveDesign(target->x, target->y)(pass); });
        game.At(e2e::GameFrame(frame + 10), stillButton(click.button, true, false));
        game.At(e2e::GameFrame(frame + (click.apart ? 13 : 10)), stillButton(click.button, false, false));
        game.At(e2e::GameFrame(frame + 60), ReportTiles(click.name, target));
        frame += 62;
    }
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    for (const Click& click : clicks) {
        EXPECT_EQ(e2e::CountLines(log, std::string("probe: ") + click.name + " moved"), 1) << click.name;
        EXPECT_EQ(e2e::CountLines(log, std::string("probe: ") + click.name + " far stays"), 1) << click.name;
    }
}

} // namespace
