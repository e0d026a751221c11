// The coin balance in the running demo: real clicks carry a dotted coin
// onto a pan, then the signed coins of the three weighings, as the shipped
// map names them, onto their pans (the first signed coin pushes the dotted
// one off); each weighing's tasks run once, the completion task runs once
// and leads back to the gallery. Leaving with a coin in hand counts
// nothing, and the puzzle starts afresh.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGBalance.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

// The coins placed, and whether one is in hand.
std::optional<std::string> BalanceProbes(const std::string& what)
{
    if (what != "balance")
        return std::nullopt;
    MGBalance* balance = e2e::RunningPuzzle<MGBalance>();
    return balance ? "placed " + std::to_string(balance->Rules().Placed()) + (balance->Holding() ? " holding" : "") : "";
}

void Probe(const std::string& what) { e2e::Probe(what, BalanceProbes); }

using e2e::EnterLevel;

TEST(BalancePuzzle, RealClicksCarryTheCoinsOfThreeWeighingsOntoTheirPans)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLogic"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("balance");
        pass.Capture("start");
    });
    // A look at the first pan taken, and at the scales after the second
    // weighing.
    auto captured = std::make_shared<int>(0);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 400; ++f)
        game.At(e2e::GameFrame(f), [captured](e2e::Pass& pass) {
            MGBalance* balance = e2e::RunningPuzzle<MGBalance>();
            if (!balance)
                return;
            if (*captured == 0 && balance->Holding() && balance->OverPan()) {
                pass.Capture("carried");
                ++*captured;
            } else if (*captured == 1 && balance->Rules().Placed() == 4 && !balance->Holding()) {
                pass.Capture("weighed");
                *captured = pass.Frame();
            } else if (*captured > 1 && pass.Frame() == *captured + 40) {
                // The second weighing's result: the left pan has sunk.
                pass.Capture("tilted");
            }
        });
    const int end = kPuzzleShown + 600;
    // First the dotted coin onto the left pan, while the pan is bare.
    auto solver = std::make_shared<e2e::PuzzlePlayer>("MGLogic", [](const e2e::Image& frame) -> std::optional<e2e::View> {
        auto seen = e2e::SeeBalance(frame);
        if (!seen)
            return std::nullopt;
        return e2e::View { seen->key, [board = seen->board]() {
                              e2e::Plan plan = e2e::SolveBalance(board);
                              // The first dotted coin (the first seen without a sign).
                              const e2e::BalanceSeen::Coin* dotted = nullptr;
                              bool bare = true;
                              for (const auto& coin : board.coins) {
                                  bare = bare && !(coin.at == board.pans[0]);
                                  if (!dotted && coin.sign.empty())
                                      dotted = &coin;
                              }
                              if (bare && dotted) {
                                  e2e::Move move = e2e::ClickOn(dotted->at);
                                  move.push_back({ e2e::Gesture::Click, board.pans[0] });
                                  plan.insert(plan.begin(), move);
                              }
                              return plan;
                          } };
    });
    auto placed = std::make_shared<int>(-1);
    for (int f = kPuzzleShown + 1; f < end; ++f)
        game.At(e2e::GameFrame(f), [solver, placed](e2e::Pass& pass) {
            solver->Step(pass);
            MGBalance* balance = e2e::RunningPuzzle<MGBalance>();
            if (balance && balance->Rules().Placed() != *placed) {
                *placed = balance->Rules().Placed();
                LogLine("probe: placed " + std::to_string(*placed));
            }
            LMap* map = GameBoard::Instance()->gameMap.get();
            Node* dotted = map ? map->GetNode("Fake_Coin_1") : nullptr;
            Node* pan = map ? map->GetNode("t_CollisionL") : nullptr;
            if (balance && dotted && pan && std::lround(dotted->GetPosX()) == std::lround(pan->GetPosX())
                && std::lround(dotted->GetPosY()) == std::lround(pan->GetPosY()) && !balance->Holding())
                LogLine("probe: the dotted coin lies on the left pan");
        });
    auto probes = [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("MGLogic_Completed");
        Probe("MiniGameCompleted");
        pass.Capture("gallery");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(end), probes);
    game.CloseAtGameFrame(end + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log,
        { "Load Level Map MGLogic", "probe: puzzle [MGLogic]", "probe: balance [placed 0]", "probe: MGLogic plan [3]",
            "probe: the dotted coin lies on the left pan", "probe: placed 1", "balance: weighing 1", "probe: placed 3",
            "balance: weighing 2", "probe: placed 4", "balance: weighing 3", "The scales have found the false coin.",
            "probe: MGLogic solved after 7 moves", "Load Level Map PuzzleGallery",
            "probe: puzzle [none]", "probe: MGLogic_Completed [1]", "probe: MiniGameCompleted [1]" }))
        << run.Describe();
    for (const char* once : { "balance: weighing 1", "balance: weighing 2", "balance: weighing 3",
             "The scales have found the false coin." })
        EXPECT_EQ(e2e::CountLines(log, once), 1) << once;
    EXPECT_EQ(e2e::CountLines(log, "skipped"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGLogic no effect"), 0) << "every coin was taken and put down at once";
    e2e::ExpectNoWarnings(log);
    for (const char* name : { "start", "carried", "weighed", "tilted", "gallery" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("balance_") + name);
    }
    // "The left pan sinks": beside its coins, the left pan's bowl shows
    // below where it hung level, the right pan's above.
    const std::array<int, 3> bowl = { 150, 112, 50 };
    for (const auto& [x, y] : { std::pair { 352 - 70, 358 }, std::pair { 672 - 70, 312 } }) {
        EXPECT_TRUE(e2e::Near(run.Frame("tilted").AtDesign(x, y), bowl, 30)) << x << ", " << y;
        EXPECT_FALSE(e2e::Near(run.Frame("start").AtDesign(x, y), bowl, 30)) << x << ", " << y;
    }
}

TEST(BalancePuzzle, LeavingWithACoinInHandCountsNothingAndReentryStartsAfresh)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLogic"));
    // The first weighing done, then the next coin taken and carried off.
    auto solver = e2e::PlayerFor("MGLogic");
    solver->stopAt = 2;
    solver->stopMidMove = 1;
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
    game.At(e2e::GameFrame(kPuzzleShown + 200), [](e2e::Pass& pass) {
        Probe("balance");
        e2e::MoveDesign(600, 150)(pass);
    });
    game.At(e2e::GameFrame(kPuzzleShown + 202), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kPuzzleShown + 240), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGLogic_Completed");
        Probe("MiniGameCompleted");
    });
    game.At(e2e::GameFrame(kPuzzleShown + 250), EnterLevel("MGLogic"));
    game.At(e2e::GameFrame(kPuzzleShown + 300), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("balance");
    });
    game.CloseAtGameFrame(kPuzzleShown + 302);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log,
        { "balance: weighing 1", "probe: balance [placed 2 holding]",
            "Load Level Map PuzzleGallery", "probe: puzzle [none]", "probe: MGLogic_Completed [0]",
            "probe: MiniGameCompleted [0]", "Load Level Map MGLogic", "probe: puzzle [MGLogic]",
            "probe: balance [placed 0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "balance: weighing 2"), 0);
    e2e::ExpectNoWarnings(log);
}

TEST(BalancePuzzle, ASkipInTheSecondWeighingRunsOnlyTheRemainingSkipLists)
{
    // The skip button (the hint window's button) and the dialog's yes.
    constexpr int kSkipX = 20 + 36, kSkipY = 684 + 36;
    constexpr int kYesX = 332 + 100, kYesY = 304 + 130;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    // 50 ms a frame: the skip button's charge ends within ten seconds.
    game.frameMs = 50;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLogic"));
    // The first weighing done, a coin of the second on its pan.
    auto solver = e2e::PlayerFor("MGLogic");
    solver->stopAt = 3;
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
    game.At(e2e::GameFrame(kPuzzleShown + 299), [](e2e::Pass&) { Probe("balance"); });
    game.At(e2e::GameFrame(kPuzzleShown + 300), e2e::ClickDesign(kSkipX, kSkipY));
    game.At(e2e::GameFrame(kPuzzleShown + 331), e2e::ClickDesign(kYesX, kYesY));
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGLogic_Completed");
        Probe("MiniGameCompleted");
    };
    // Two seconds on at 50 ms a frame.
    e2e::EndAfterLeavingThePuzzle(game, probes, 40);
    game.At(e2e::GameFrame(kPuzzleShown + 450), probes);
    game.CloseAtGameFrame(kPuzzleShown + 452);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log,
        { "balance: weighing 1", "probe: balance [placed 3]", "balance: weighing 2 skipped",
            "balance: weighing 3 skipped", "The scales have found the false coin.", "Load Level Map PuzzleGallery",
            "probe: puzzle [none]", "probe: MGLogic_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "balance: weighing 1 skipped"), 0);
    EXPECT_EQ(e2e::CountLines(log, "balance: weighing 2"), 1) << "only the skipped one";
    EXPECT_EQ(e2e::CountLines(log, "The scales have found the false coin."), 1);
    e2e::ExpectNoWarnings(log);
}

} // namespace
