// The puzzles of the running demo, each entered by code (as the quest's
// "loadLevel" does; the way through their gallery doors is
// PuzzlesBySightTest's and the playthroughs') and there played as a player
// plays them: one table of the puzzles, each solved for a few mixes by
// moves worked out from the board shown (the completion task runs once a
// mix and leads back to the gallery), and left in the middle of a move
// without counting anything. Below the tables, what only one puzzle has:
// the pipes' leak sound, the lens pieces' scatter, the cogwheel's and the
// rays' skips, the code wheels' drawer, the microbes' rounds.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "minigames/MGCage.h"
#include "minigames/MGCatch.h"
#include "minigames/MGCode.h"
#include "minigames/MGCogwheel.h"
#include "minigames/MGColors.h"
#include "minigames/MGFontain.h"
#include "minigames/MGLens.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MGSimon.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MiniGameManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::EnterLevel;
using e2e::Probe;
using e2e::Report;
using e2e::RunningPuzzle;

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

e2e::Action SetSeed(int seed)
{
    return [seed](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", seed); };
}

// Whether a node of the current map is shown ("none" without it).
e2e::Action ReportNode(const std::string& item)
{
    return [item](e2e::Pass&) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        Node* found = map ? map->GetNode(item) : nullptr;
        LogLine("probe: " + item + " [" + (found ? (found->visible ? "shown" : "hidden") : "none") + "]");
    };
}

// --- The code wheels' places and players.

// The gallery's door of the code wheels (the 17th of the puzzle table).
constexpr int kCodeDoorX = 152 + 180 * (16 % 5), kCodeDoorY = 150 + 148 * (16 / 5);
// A wheel's window.
int WindowX(int wheel) { return 392 + 120 * wheel; }
constexpr int kWindowY = 384;

// The player by the arrows or by the wheel, in every frame from `first`
// until `last`.
void SolveCode(e2e::Game& game, int first, int last, bool byWheel)
{
    auto solver = std::make_shared<e2e::PuzzlePlayer>("MGCode", [byWheel](const e2e::Image& frame) -> std::optional<e2e::View> {
        auto seen = e2e::SeeCode(frame);
        if (!seen)
            return std::nullopt;
        return e2e::View { seen->key, [board = seen->board, byWheel]() {
                              return e2e::SolveCode(board, e2e::KeepersCode(), byWheel);
                          } };
    });
    for (int f = first; f < last; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
}

// The mouse goes over the point first, then clicks there on a later pass.
e2e::Action MoveThenClick(e2e::Game& game, int frame, int x, int y)
{
    game.At(e2e::GameFrame(frame - 2), e2e::MoveDesign(x, y));
    return e2e::ClickDesign(x, y);
}

// --- The rays' fade and skip.

// The lowest and highest transparency of the pieces on the board.
std::pair<int, int> PiecesAlpha(MGRaysropes& rays)
{
    int low = 255, high = 0;
    auto take = [&](Node* node) {
        if (node) {
            low = std::min(low, int(node->entity.transparency));
            high = std::max(high, int(node->entity.transparency));
        }
    };
    for (int i = 0; i < int(rays.Round().movable.size()); ++i)
        take(rays.LensNode(i));
    for (int i = 0; i < int(rays.Round().targets.size()); ++i)
        take(rays.TargetNode(i));
    for (int i = 0; i < int(rays.Round().rays.size()); ++i)
        take(rays.RayNode(i));
    return { low, high };
}

// The skip button (the hint window's) and the skip dialog's yes.
constexpr int kSkipX = 20 + 36, kSkipY = 684 + 36;
constexpr int kYesX = 332 + 100, kYesY = 304 + 130;

// A skip button that is ready a second after the puzzle starts (set before
// the interface comes up with the main menu's close, which reads it).
e2e::Action QuickSkip()
{
    return [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGSkipTime", 1);
        VarDB::Instance()->SetInt("HintDeactivateTime", 0);
    };
}

MiniGameSkipDialog* SkipDialog()
{
    return dynamic_cast<MiniGameSkipDialog*>(WidgetManager::Instance()->FindWidget("WindowMiniGameDialog"));
}

// Enters the level with "MGRandomSeed" set.
e2e::Action EnterSeeded(const std::string& level, int seed)
{
    return [level, seed](e2e::Pass& pass) {
        SetSeed(seed)(pass);
        EnterLevel(level)(pass);
    };
}

e2e::Action EnterRays()
{
    return [](e2e::Pass& pass) {
        SetSeed(35)(pass);
        EnterLevel("MGRaysropes")(pass);
    };
}

// ------------------------------------------------------------------------
// Each puzzle solved for a few mixes.

struct SolveCase {
    // The test's name for the puzzle, and its level.
    std::string name;
    std::string level;
    std::vector<int> seeds;
    // The game's frames for every mix; 0: a game of its own for each mix,
    // side by side, for a puzzle whose level stays in quest mode once
    // completed (it is not played twice in one game).
    int frames = 6000;
    // The author's line of the solve, once a mix.
    std::string solvedLine;
    // Each mix's lines in this order.
    std::vector<std::string> order;
    // Further lines in order within each mix.
    std::vector<std::string> alsoInOrder = {};
    // What runs beside the solve (PuzzleKit's SeededSolves); the probe of
    // the completions in the gallery by default.
    std::function<e2e::Solver(const std::string& capture)> player = nullptr;
    e2e::Action onSolved = nullptr;
    e2e::Action atEnd = nullptr;
    // What only this puzzle checks besides.
    std::function<void(const e2e::Result&, const e2e::SeededSolves&, const std::vector<std::string>&)> extra = nullptr;
};

std::ostream& operator<<(std::ostream& out, const SolveCase& c) { return out << c.name; }

std::vector<SolveCase> SolveCases()
{
    std::vector<SolveCase> cases;
    // Left and right clicks worked out from the colours the gems show turn
    // each outer ring to its own colour.
    cases.push_back({ "Cage", "MGCage", { 5, 11, 23 }, 6000, "Each ring of the cage shows its own colour.",
        { "Load Level Map MGCage", "probe: MGCage plan", "Each ring of the cage shows its own colour.",
            "Load Level Map PuzzleGallery" } });
    cases.back().atEnd = [](e2e::Pass&) {
        Probe("MGCage_Completed");
        Probe("MiniGameCompleted");
    };
    // Left and right clicks worked out from how the stones' pictures join
    // (and the middle one's sky) turn every stone upright (the middle one
    // rests on its corner, at 45 degrees).
    cases.push_back({ "Castle", "MGCastle", { 37, 4, 12 }, 4000, "The castle gate's stones are all upright.",
        { "Load Level Map MGCastle", "probe: MGCastle plan", "The castle gate's stones are all upright.",
            "Load Level Map PuzzleGallery" },
        { "probe: MGCastle plan", "probe: home [9/9]" } });
    cases.back().onSolved = Report("home");
    // Clicks worked out from the books' colours and the shelf's marks swap
    // every pair of twins onto its mark.
    cases.push_back({ "Books", "MGColors", { 1, 7, 19 }, 0, "Every book stands beside its twin.",
        { "Load Level Map MGColors", "probe: MGColors plan", "Every book stands beside its twin.",
            "Load Level Map PuzzleGallery" },
        { "probe: MGColors plan", "probe: pairs [222222]" } });
    cases.back().onSolved = Report("pairs");
    // Clicks worked out from the tiles' numbers swap them until every
    // quarter adds up to 34.
    cases.push_back({ "SumSquare", "MGSumSquare", { 1, 8, 30 }, 6000, "Every quarter of the lock adds up to 34.",
        { "Load Level Map MGSumSquare", "probe: MGSumSquare plan", "Every quarter of the lock adds up to 34.",
            "Load Level Map PuzzleGallery" },
        { "probe: MGSumSquare plan", "probe: sums [34 34 34 34]" } });
    cases.back().onSolved = Report("sums");
    // Clicks and moves worked out from how the pieces shown join lay the
    // painting together, sixteen moves.
    cases.push_back({ "Lens", "MGLens", { 3, 14, 26 }, 9000, "The painting is whole again.",
        { "Game: Click item: Door_MGLens", "Load Level Map MGLens", "probe: MGLens plan [16]",
            "The painting is whole again.", "Load Level Map PuzzleGallery" },
        { "probe: MGLens plan [16]", "probe: MGLens solved after 16 moves", "probe: pieces [stage 4, 16 locked" } });
    cases.back().onSolved = Report("pieces");
    // Mixed by random swaps, solved by clicks worked out from the cells
    // shown.
    cases.push_back({ "Cogwheel", "MGCogwheel", { 11, 3, 17 }, 6000, "The bell's cog turns.",
        { "Game: Click item: Door_MGCogwheel", "Load Level Map MGCogwheel", "probe: MGCogwheel plan",
            "The bell's cog turns.", "Load Level Map PuzzleGallery" } });
    cases.back().extra = [](const e2e::Result& run, const e2e::SeededSolves&, const std::vector<std::string>&) {
        // The target cog's place (the third row's right end) shows its
        // green cog.
        EXPECT_TRUE(e2e::Near(run.Frame("MGCogwheel_11_solved").AtDesign(320 + 4 * 96 + 30, 216 + 2 * 96), { 70, 170, 90 }, 40));
    };
    // Turns worked out from the pieces' openings as drawn let the water run
    // clear; the leak sound stops on solving (that it loops while water
    // escapes is checked by PipesPuzzle.LeavingWhileWaterLeaksStopsTheSound-
    // AndLeavesNothingBehind: here the first look
    // may come before the water has reached an open end, as the background
    // load decides). A click on the empty frame first changes nothing.
    cases.push_back({ "Pipes", "MGPipesdoor", { 35, 6, 18 }, 8000, "The well's pipes run clear.",
        { "Load Level Map MGPipesdoor", "probe: puzzle [MGPipesdoor]", "probe: MGPipesdoor plan",
            "The well's pipes run clear.", "Load Level Map PuzzleGallery" },
        // The player sees the pipes turned right before the water has run
        // through them: the leak is over by the time the puzzle is left.
        { "probe: MGPipesdoor plan", "The well's pipes run clear." } });
    cases.back().player = [](const std::string& name) -> e2e::Solver {
        auto player = e2e::PlayerFor("MGPipesdoor");
        player->capture = name;
        auto passes = std::make_shared<int>(0);
        return [=](e2e::Pass& pass) {
            if (!e2e::LevelTakesInput("MGPipesdoor"))
                return false;
            if (++*passes == 1) {
                Report("puzzle")(pass);
                Report("leaking")(pass);
                e2e::ClickDesign(60, 60)(pass);
                return false;
            }
            return player->Step(pass);
        };
    };
    cases.back().onSolved = [](e2e::Pass&) {
        Probe("leaking");
        Probe("leaks");
    };
    cases.back().atEnd = [](e2e::Pass&) {
        for (const char* what : { "puzzle", "MGPipesdoor_Completed", "leaking" })
            Probe(what);
    };
    cases.back().extra = [](const e2e::Result& run, const e2e::SeededSolves&, const std::vector<std::string>& log) {
        EXPECT_TRUE(e2e::InOrder(log, { "probe: puzzle [none]", "probe: MGPipesdoor_Completed [3]", "probe: leaking [no]" }))
            << run.Describe();
        // The spring at the top of column 1 shows its blue cap.
        EXPECT_TRUE(e2e::Near(run.Frame("MGPipesdoor_35_solved").AtDesign(272 + 90, 54 + 30), { 70, 140, 220 }, 30));
    };
    // Clicks repeat the stones watched in each round; after a wrong one the
    // round plays back again.
    cases.push_back({ "Simon", "MGSimon", { 1, 13, 42 }, 8000, "The shrine's stones are quiet again.",
        { "Load Level Map MGSimon", "probe: round [1 stage", "probe: round [2 stage", "The shrine's stones are quiet again.",
            "Load Level Map PuzzleGallery" } });
    // The watcher (the first seed's first press goes to a wrong stone), with
    // the rounds and stages as they change.
    cases.back().player = [](const std::string& name) -> e2e::Solver {
        auto player = std::make_shared<e2e::SimonPlayer>();
        player->capture = name;
        player->oneWrong = name == "MGSimon_1_";
        auto lastRound = std::make_shared<int>(-1);
        auto lastStage = std::make_shared<int>(-1);
        auto mid = std::make_shared<bool>(false);
        return [=](e2e::Pass& pass) {
            MGSimon* simon = RunningPuzzle<MGSimon>();
            if (simon && (simon->CurrentRound() != *lastRound || (simon->mStage == 1 && *lastStage == 2))) {
                *lastRound = simon->CurrentRound();
                Probe("round");
                if (*lastRound == 1 && !*mid) {
                    *mid = true;
                    pass.Capture(name + "mid");
                }
            }
            if (simon)
                *lastStage = simon->mStage;
            return player->Step(pass);
        };
    };
    cases.back().extra = [](const e2e::Result& run, const e2e::SeededSolves&, const std::vector<std::string>& log) {
        EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGSimon", "probe: round [1 stage", "probe: a wrong stone",
                                          "probe: round [1 stage 1]", "probe: round [2 stage" }))
            << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "probe: a wrong stone"), 1);
    };
    // The code wheels by their arrows, the gallery's door ticked after.
    // Before the first seed's player: an arrow pressed shows its pressed
    // picture while the wheel rolls.
    cases.push_back({ "CodeWheels", "MGCode", { 11, 2, 29 }, 6000, "The drawer's lock is open.",
        { "Game: Click item: Door_MGCode", "probe: digits [", "probe: MGCode plan", "The drawer's lock is open.",
            "Load Level Map PuzzleGallery" } });
    cases.back().player = [](const std::string& name) -> e2e::Solver {
        auto player = e2e::PlayerFor("MGCode");
        player->capture = name;
        auto passes = std::make_shared<int>(0);
        const bool first = name == "MGCode_11_";
        return [=](e2e::Pass& pass) {
            if (!e2e::LevelTakesInput("MGCode"))
                return false;
            const int at = ++*passes;
            if (at == 1) {
                Report("puzzle")(pass);
                Report("digits")(pass);
            }
            if (first && at <= 40) {
                if (at == 30) {
                    e2e::MoveDesign(WindowX(0), kWindowY - 75 - 50)(pass);
                } else if (at == 32) {
                    e2e::ClickDesign(WindowX(0), kWindowY - 75 - 50)(pass);
                } else if (at == 34) {
                    ReportNode("t_Code_Arrow_TL_Press")(pass);
                    ReportNode("Code_Arrow_TL")(pass);
                    pass.Capture("rolling");
                }
                return false;
            }
            return player->Step(pass);
        };
    };
    cases.back().atEnd = [](e2e::Pass& pass) {
        ReportNode("t_Tick_MGCode")(pass);
        Probe("MGCode_Completed");
    };
    cases.back().extra = [](const e2e::Result& run, const e2e::SeededSolves&, const std::vector<std::string>& log) {
        EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Game: Click item: Door_MGCode",
                                          "Load Level Map MGCode", "probe: puzzle [MGCode]",
                                          "probe: t_Code_Arrow_TL_Press [shown]", "probe: Code_Arrow_TL [hidden]" }))
            << run.Describe();
        EXPECT_TRUE(e2e::InOrder(log, { "probe: t_Tick_MGCode [shown]", "probe: MGCode_Completed [3]" })) << run.Describe();
        // The start digits are wrong, each of them.
        for (int from = 0, found = 0; (found = e2e::FindLine(log, "probe: digits [", from)) >= 0; from = found + 1) {
            const std::string& line = log[size_t(found)];
            const std::string shown = line.substr(line.find('[') + 1, 3);
            EXPECT_TRUE(shown[0] != '3' && shown[1] != '7' && shown[2] != '5') << line;
        }
        e2e::Image start = run.Frame("MGCode_11_start");
        e2e::Image rolling = run.Frame("rolling");
        ASSERT_FALSE(start.Empty() || rolling.Empty());
        rolling.KeepAsPng("code_wheels_rolling");
        // The brass plate around the windows, the paper strip inside them.
        EXPECT_TRUE(e2e::Near(start.AtDesign(512, 200), { 200, 158, 76 }, 30));
        EXPECT_GT(e2e::Brightness(start.AtDesign(WindowX(1) - 50, kWindowY)), 500);
    };
    // Two rounds of microbes caught by clicks on the good ones seen; the
    // game is back in quest mode after.
    cases.push_back({ "Catch", "MGCatch", { 35, 8, 21 }, 0, "The glasses are full.",
        { "Load Level Map MGCatch", "probe: start [round 1 speed 180 flying 4 kinds 5]", "probe: mode [3]",
            "probe: round [2]", "probe: round [3]", "probe: won", "The glasses are full.", "Load Level Map PuzzleGallery" } });
    // The catcher, with the rounds it reached and frames of the first
    // flights, the second round and the end.
    cases.back().player = [](const std::string& name) -> e2e::Solver {
        auto catcher = std::make_shared<e2e::CatchPlayer>();
        auto round = std::make_shared<int>(0);
        auto passes = std::make_shared<int>(0);
        auto won = std::make_shared<bool>(false);
        return [=](e2e::Pass& pass) {
            MGCatch* running = RunningPuzzle<MGCatch>();
            if (!running)
                return *won;
            if (*round == 0) {
                *round = 1;
                Probe("start");
                Probe("mode");
            }
            if (++*passes == 60)
                pass.Capture(name + "start");
            if (running->RoundNumber() != *round) {
                *round = running->RoundNumber();
                LogLine("probe: round [" + std::to_string(*round) + "] after " + std::to_string(catcher->clicks)
                    + " clicks");
                if (*round == 2)
                    pass.Capture(name + "mid");
            }
            if (running->Won()) {
                if (!*won) {
                    *won = true;
                    LogLine("probe: won");
                    pass.Capture(name + "solved");
                }
                return true;
            }
            catcher->Step(pass);
            return false;
        };
    };
    cases.back().atEnd = [](e2e::Pass&) {
        for (const char* what : { "puzzle", "mode", "MGCatch_Completed" })
            Probe(what);
    };
    cases.back().extra = [](const e2e::Result& run, const e2e::SeededSolves&, const std::vector<std::string>& log) {
        EXPECT_TRUE(e2e::InOrder(log, { "probe: puzzle [none]", "probe: mode [0]", "probe: MGCatch_Completed [1]" }))
            << run.Describe();
    };
    // Two rounds of lenses dragged so that the rays seen between them take
    // the shipped round's places, with the fade between the rounds.
    cases.push_back({ "Rays", "MGRaysropes", { 35, 9, 27 }, 6000, "Every lens of the observatory is lit.",
        { "Load Level Map MGRaysropes", "probe: puzzle [MGRaysropes]", "probe: round [1]", "probe: MGRaysropes plan",
            "probe: fading [partly]", "probe: round [2] alpha [255]", "Every lens of the observatory is lit.",
            "Load Level Map PuzzleGallery" } });
    // The player, with frames and probes of the fade and the second round.
    cases.back().player = [](const std::string& name) -> e2e::Solver {
        auto player = e2e::PlayerFor("MGRaysropes");
        player->capture = name;
        auto fadeFrames = std::make_shared<int>(0);
        auto lastRound = std::make_shared<size_t>(0);
        return [=](e2e::Pass& pass) {
            const bool solved = player->Step(pass);
            MGRaysropes* rays = RunningPuzzle<MGRaysropes>();
            if (!rays)
                return false;
            if (*lastRound == 0 && *fadeFrames == 0) {
                Probe("puzzle");
                Probe("round");
                *fadeFrames = 1;
            }
            if (rays->RoundChangeRunning()) {
                // 200 ms into the fade out: the pieces are half gone.
                if (++*fadeFrames == 11) {
                    const auto [low, high] = PiecesAlpha(*rays);
                    LogLine("probe: fading [" + std::string(low > 0 && high < 255 ? "partly" : "no") + "]");
                    pass.Capture(name + "fade");
                }
                return false;
            }
            if (rays->ShownRound() != *lastRound) {
                *lastRound = rays->ShownRound();
                const auto [low, high] = PiecesAlpha(*rays);
                LogLine("probe: round [" + std::to_string(*lastRound + 1) + "] alpha [" + std::to_string(low) + "]");
                pass.Capture(name + "round2");
            }
            return solved && !rays->mDragEnabled;
        };
    };
    cases.back().extra = [](const e2e::Result& run, const e2e::SeededSolves& solves, const std::vector<std::string>&) {
        for (int seed : solves.seeds)
            for (const char* what : { "fade", "round2" }) {
                const std::string name = "MGRaysropes_" + std::to_string(seed) + "_" + what;
                e2e::Image frame = run.Frame(name);
                EXPECT_FALSE(frame.Empty()) << name;
                frame.KeepAsPng(name);
            }
        // Halfway through the fade a lit target of the first round is
        // dimmer than a lit target of the second at full strength.
        e2e::Image fade = run.Frame("MGRaysropes_35_fade");
        e2e::Image lit = run.Frame("MGRaysropes_35_solved");
        EXPECT_LT(e2e::Brightness(fade.AtDesign(400, 300)) + 20, e2e::Brightness(lit.AtDesign(356, 380)));
    };
    return cases;
}

class PuzzleSolved : public ::testing::TestWithParam<SolveCase> {};

// A run's checks: every mix solved in order and back in the gallery, every
// move taking effect at its first try, the completions counted, nothing
// warned, the frames kept.
void CheckSolves(const SolveCase& c, const e2e::Result& run, const e2e::SeededSolves& solves)
{
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, c.order)) << run.Describe();
    if (!c.alsoInOrder.empty())
        EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, c.alsoInOrder)) << run.Describe();
    const int mixes = int(solves.seeds.size());
    EXPECT_EQ(e2e::CountLines(log, c.solvedLine), mixes);
    EXPECT_EQ(e2e::CountLines(log, "probe: " + c.level + " no effect"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: " + c.level + "_Completed [" + std::to_string(mixes) + "]"), 1)
        << run.Describe();
    e2e::ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
    if (c.extra)
        c.extra(run, solves, log);
}

TEST_P(PuzzleSolved, ForEveryMixFromItsGalleryDoorByMovesWorkedOutFromTheBoardShown)
{
    const SolveCase& c = GetParam();
    e2e::SeededSolves solves { c.level, c.seeds };
    solves.player = c.player;
    solves.onSolved = c.onSolved;
    solves.atEnd = c.atEnd ? c.atEnd : Report(c.level + "_Completed");
    if (c.frames == 0) {
        for (const e2e::SeedRun& seed : e2e::SolveSeedsApart(solves, 3000))
            CheckSolves(c, seed.run, seed.solves);
        return;
    }
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = c.frames;
    e2e::SolveWithSeeds(game, solves);
    CheckSolves(c, game.Run(), solves);
}

INSTANTIATE_TEST_SUITE_P(Demo, PuzzleSolved, ::testing::ValuesIn(SolveCases()),
    [](const ::testing::TestParamInfo<SolveCase>& info) { return info.param.name; });

// ------------------------------------------------------------------------
// Each puzzle left in the middle of a move: nothing counts, the puzzle is
// gone, nothing warns.

struct LeaveCase {
    std::string name;
    std::string level;
    // The line logged when the puzzle is caught in the middle of a move,
    // empty while it is not.
    std::function<std::string()> busy;
    // The line the run must show for it.
    std::string caught;
    // Whether the puzzle's player plays until then (else the puzzle's own
    // play is waited for).
    bool play = true;
    std::string leaveTo = "PuzzleGallery";
    // "MGRandomSeed" set at the start (0: none).
    int seed = 0;
    // The author's line of a solve, never logged.
    std::string solvedLine = {};
    // Entered again after, the puzzle shows this probe's line.
    std::string againProbe = {};
    std::string againShows = {};
};

std::ostream& operator<<(std::ostream& out, const LeaveCase& c) { return out << c.name; }

std::vector<LeaveCase> LeaveCases()
{
    return {
        { "Cage", "MGCage",
            [] {
                MGCage* cage = RunningPuzzle<MGCage>();
                return cage && !cage->NoRingTurning() ? "probe: turning" : "";
            },
            "probe: turning" },
        { "Books", "MGColors",
            [] {
                MGColors* books = RunningPuzzle<MGColors>();
                return books && books->Swapping() ? "probe: swapping" : "";
            },
            "probe: swapping" },
        { "SumSquare", "MGSumSquare",
            [] {
                MGSumSquare* square = RunningPuzzle<MGSumSquare>();
                return square && square->Moving() ? "probe: gliding" : "";
            },
            "probe: gliding" },
        // Entered again, every symbol is dark.
        { "Fountain", "MGFontain",
            [] {
                MGFontain* fountain = RunningPuzzle<MGFontain>();
                return fountain && !fountain->AllIdle() ? "probe: turning" : "";
            },
            "probe: turning", true, "PuzzleGallery", 0, {}, "symbols", "probe: symbols [......]" },
        // Into the playback of the first round: a stone of the sequence is
        // down.
        { "Simon", "MGSimon",
            []() -> std::string {
                MGSimon* simon = RunningPuzzle<MGSimon>();
                if (!simon || simon->mStage != 1 || simon->SequencePosition() < 1)
                    return "";
                return "probe: round [" + std::to_string(simon->CurrentRound() + 1) + " stage "
                    + std::to_string(simon->mStage) + "]";
            },
            "probe: round [1 stage 1]", false },
        { "Cogwheel", "MGCogwheel",
            [] {
                MGCogwheel* cogs = RunningPuzzle<MGCogwheel>();
                return cogs && cogs->Mixed() && cogs->Sliding() ? "probe: sliding [yes]" : "";
            },
            "probe: sliding [yes]", true, "scene1", 11, "The bell's cog turns." },
    };
}

class PuzzleLeft : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(PuzzleLeft, InTheMiddleOfAMoveCountsNothing)
{
    const LeaveCase& c = GetParam();
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    if (c.seed != 0)
        game.At(e2e::GameFrame(1), SetSeed(c.seed));
    game.At(e2e::GameFrame(kSceneShown), EnterLevel(c.level));
    auto player = c.play ? e2e::PlayerFor(c.level) : nullptr;
    auto left = std::make_shared<int>(0);
    const bool again = !c.againProbe.empty();
    // The player until the puzzle is caught mid-move, then away; the
    // probes 40 passes on (and the puzzle entered again 10 passes later,
    // looked at 50 passes after that).
    game.At(e2e::EveryGameFrame(), [c, player, left, again](e2e::Pass& pass) {
        if (*left == 0) {
            if (pass.Frame() <= kPuzzleShown || e2e::RunningPuzzleName() != c.level)
                return;
            const std::string busy = c.busy();
            if (busy.empty()) {
                if (player)
                    player->Step(pass);
                return;
            }
            *left = pass.Frame();
            LogLine(busy);
            EnterLevel(c.leaveTo)(pass);
            return;
        }
        const int after = pass.Frame() - *left;
        if (after == 40) {
            for (const std::string& what : { std::string("puzzle"), c.level + "_Completed", std::string("MiniGameCompleted") })
                Probe(what);
        } else if (again && after == 50) {
            EnterLevel(c.level)(pass);
        } else if (again && after == 100) {
            Probe("puzzle");
            Probe(c.againProbe);
        } else if (after == (again ? 102 : 42)) {
            pass.Close();
        }
    });
    // A run that never catches the puzzle mid-move still ends.
    game.CloseAtGameFrame(kPuzzleShown + 600);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map " + c.level, c.caught, "Load Level Map " + c.leaveTo,
                                      "probe: puzzle [none]", "probe: " + c.level + "_Completed [0]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    if (again)
        EXPECT_TRUE(e2e::InOrder(log, { "probe: MiniGameCompleted [0]", "probe: puzzle [" + c.level + "]", c.againShows }))
            << run.Describe();
    if (!c.solvedLine.empty())
        EXPECT_EQ(e2e::CountLines(log, c.solvedLine), 0);
    e2e::ExpectNoWarnings(log);
}

INSTANTIATE_TEST_SUITE_P(Demo, PuzzleLeft, ::testing::ValuesIn(LeaveCases()),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

// ------------------------------------------------------------------------
// What only one puzzle has.


TEST(CastlePuzzle, LeavingMidTurnCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCastle"));
    game.At(e2e::GameFrame(kPuzzleShown - 2), e2e::MoveDesign(412, 284));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::ClickDesign(412, 284));
    game.At(e2e::GameFrame(kPuzzleShown + 1), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kPuzzleShown + 42);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCastle", "Load Level Map scene1", "probe: puzzle [none]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
}

TEST(LensPuzzle, LeavingWithAPieceInHandCountsNothingAndTheNextEntryScattersAfresh)
{
    constexpr int kStart = kSceneShown + 100;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 3); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGLens"));
    // The first piece taken up and held.
    auto solver = e2e::PlayerFor("MGLens");
    solver->stopAt = 0;
    solver->stopMidMove = 1;
    for (int f = kStart; f < kStart + 40; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
    game.At(e2e::GameFrame(kStart + 40), Report("pieces"));
    game.At(e2e::GameFrame(kStart + 40), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kStart + 80), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 80), EnterLevel("MGLens"));
    game.At(e2e::GameFrame(kStart + 200), Report("pieces"));
    game.At(e2e::GameFrame(kStart + 200), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kStart + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLens", "probe: pieces [stage 2, 0 locked, 0 at home, one held]",
                                      "Load Level Map scene1", "probe: puzzle [none]", "Load Level Map MGLens",
                                      "probe: pieces [stage 2, 0 locked, 0 at home]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The painting is whole again."), 0);
}

// The player until its first click sets a cell sliding; then `then` once.
void UntilACellSlides(e2e::Game& game, e2e::Action then)
{
    auto player = e2e::PlayerFor("MGCogwheel");
    auto done = std::make_shared<bool>(false);
    game.At(e2e::EveryGameFrame(), [player, done, then](e2e::Pass& pass) {
        MGCogwheel* cogs = RunningPuzzle<MGCogwheel>();
        if (*done || !cogs)
            return;
        if (cogs->Mixed() && cogs->Sliding()) {
            *done = true;
            LogLine("probe: sliding [yes]");
            then(pass);
            return;
        }
        player->Step(pass);
    });
}

// Says yes to the skip at once.
struct YesDialog : MiniGameSkipDialog {
    void Prepare() override {}
    void RequestShowDialog() override {}
    bool Answer() const override { return true; }
    void ClearAnswer() override {}
    bool IsDialogShown() const override { return false; }
    bool IsDialogVisible() const override { return false; }
};

TEST(CogwheelPuzzle, ASkipWhileACellSlidesPutsEveryCellHomeAndCountsNoSolve)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 11); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCogwheel"));
    auto skipped = std::make_shared<int>(0);
    UntilACellSlides(game, [skipped](e2e::Pass& pass) {
        static YesDialog yes;
        MiniGame::SetSkipDialog(&yes);
        *skipped = pass.Frame();
    });
    game.At(e2e::EveryGameFrame(), [skipped](e2e::Pass& pass) {
        if (*skipped > 0 && pass.Frame() == *skipped + 3)
            Report("board")(pass);
    });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MiniGameCompleted")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(600), probes);
    game.CloseAtGameFrame(602);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCogwheel", "probe: sliding [yes]", "probe: board [solved home]",
                                      "The bell's cog turns.", "probe: puzzle [none]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
}


// The plate's mix leaves the settings' central bands (a row and a column
// unless "MGCogwheel_nMixClearRows" and "MGCogwheel_nMixClearColumns" say
// otherwise) out of its targets: the cogs leave the middle row, where they
// turn the bell at home, and none is swapped into the middle column. With
// bands of 0 the same mix (seed 3) leaves cogs in both.
TEST(CogwheelPuzzle, TheMixKeepsCogsOutOfTheBandsTheSettingsName)
{
    struct Case {
        int bands;
        bool cogsInTheMiddle;
    } cases[] = { { -1, false }, { 0, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE("bands " + std::to_string(c.bands));
        e2e::Game game;
        game.timeoutSeconds = 400;
        game.At(e2e::GameFrame(1), [c](e2e::Pass&) {
            VarDB::Instance()->SetInt("MGRandomSeed", 3);
            if (c.bands >= 0) {
                VarDB::Instance()->SetInt("MGCogwheel_nMixClearRows", c.bands);
                VarDB::Instance()->SetInt("MGCogwheel_nMixClearColumns", c.bands);
            }
        });
        game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCogwheel"));
        auto seen = std::make_shared<bool>(false);
        game.At(e2e::EveryGameFrame(), [seen](e2e::Pass&) {
            MGCogwheel* cogs = RunningPuzzle<MGCogwheel>();
            if (*seen || !cogs || !cogs->Mixed())
                return;
            *seen = true;
            const CogwheelBoard& board = cogs->Board();
            int inRow = 0, inColumn = 0;
            for (int cell = 0; cell < board.CellCount(); ++cell) {
                const CogwheelBoard::Cell& cog = board.At(cell);
                inRow += cog.type == CogwheelBoard::MovableCog && cog.row == board.Rows() / 2;
                inColumn += cog.type == CogwheelBoard::MovableCog && cog.column == board.Columns() / 2;
            }
            LogLine("probe: cogs in the middle row [" + std::to_string(inRow) + "] column ["
                + std::to_string(inColumn) + "]");
        });
        game.CloseAtGameFrame(kPuzzleShown + 20);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        const std::vector<std::string> log = run.GameLog();
        const bool none = e2e::CountLines(log, "probe: cogs in the middle row [0] column [0]") == 1;
        EXPECT_EQ(e2e::CountLines(log, "probe: cogs in the middle row ["), 1) << run.Describe();
        EXPECT_EQ(!none, c.cogsInTheMiddle) << run.Describe();
        e2e::ExpectNoWarnings(log);
    }
}

TEST(PipesPuzzle, LeavingWhileWaterLeaksStopsTheSoundAndLeavesNothingBehind)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(1), SetSeed(35));
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGPipesdoor"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("leaking"));
    // A turn starts, and the level changes under it.
    game.At(e2e::GameFrame(kPuzzleShown + 1), [](e2e::Pass& pass) {
        if (const e2e::ShippedNode* node = e2e::Shipped("MGPipesdoor").Find("C3R2_Triangle"))
            e2e::ClickDesign(node->at.x, node->at.y)(pass);
    });
    game.At(e2e::GameFrame(kPuzzleShown + 3), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("leaking"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kPuzzleShown + 42);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGPipesdoor", "probe: leaking [yes]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: leaking [no]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The well's pipes run clear."), 0);
}

TEST(CodeWheels, SolvedByTheMouseWheelFromTheDeskTheyOpenTheDrawer)
{
    constexpr int kRoom = kSceneShown + 40;
    constexpr int kPuzzle = kRoom + 60;
    constexpr int kSolverEnd = kPuzzle + 900;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 5); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("scene2"));
    game.At(e2e::GameFrame(kRoom), e2e::ClickDesign(290, 452)); // the drawer
    game.At(e2e::GameFrame(kPuzzle - 5), e2e::MoveDesign(WindowX(0), kWindowY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    SolveCode(game, kPuzzle + 1, kSolverEnd, true);
    // Then the drawer, open now.
    const std::vector<e2e::Action> end = { Report("puzzle"), e2e::ClickDesign(290, 452) };
    e2e::EndAfterLeavingThePuzzle(game, end);
    game.At(e2e::GameFrame(kSolverEnd), end[0]);
    game.At(e2e::GameFrame(kSolverEnd + 1), end[1]);
    game.CloseAtGameFrame(kSolverEnd + 3);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map scene2", "Game: Click item: Drawer", "Load Level Map MGCode",
                                      "probe: puzzle [MGCode]", "The drawer's lock is open.", "Load Level Map scene2",
                                      "probe: puzzle [none]", "Game: Click item: Drawer", "Drawer: open" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), 1);
    EXPECT_EQ(e2e::CountLines(log, "Load Level Map PuzzleGallery"), 0);
    e2e::ExpectNoWarnings(log);
}

TEST(CodeWheels, LeavingWhileAWheelRollsIsClean)
{
    constexpr int kGallery = kSceneShown + 40;
    constexpr int kPuzzle = kGallery + 60;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kCodeDoorX, kCodeDoorY));
    game.At(e2e::GameFrame(kPuzzle + 30), MoveThenClick(game, kPuzzle + 30, WindowX(2), kWindowY + 75 + 50));
    game.At(e2e::GameFrame(kPuzzle + 31), e2e::WheelDesign(WindowX(1), kWindowY, false));
    game.At(e2e::GameFrame(kPuzzle + 32), ReportNode("t_Code_Arrow_BR_Press"));
    game.At(e2e::GameFrame(kPuzzle + 32), Report("digits"));
    game.At(e2e::GameFrame(kPuzzle + 33), EnterLevel("scene2"));
    game.At(e2e::GameFrame(kPuzzle + 34), e2e::WheelDesign(WindowX(1), kWindowY, true));
    game.At(e2e::GameFrame(kPuzzle + 60), Report("puzzle"));
    // And back into the puzzle: it starts afresh.
    game.At(e2e::GameFrame(kPuzzle + 61), EnterLevel("MGCode"));
    game.At(e2e::GameFrame(kPuzzle + 120), Report("digits"));
    game.CloseAtGameFrame(kPuzzle + 122);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCode", "probe: t_Code_Arrow_BR_Press [shown]", "probe: digits [",
                                      "Load Level Map scene2",
                                      "probe: puzzle [none]", "Load Level Map MGCode", "probe: digits [" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), 0);
}

TEST(CodeWheels, SkippedThroughTheDialogTheyRollToTheCodeAndTheDrawerOpens)
{
    constexpr int kRoom = kSceneShown + 40;
    constexpr int kPuzzle = kRoom + 60;
    // The skip button (the hint window's) and the skip dialog's yes.
    constexpr int kSkipX = 20 + 36, kSkipY = 684 + 36;
    constexpr int kYesX = 332 + 100, kYesY = 304 + 130;
    constexpr int kAsked = kPuzzle + 100;
    constexpr int kEnd = kAsked + 400;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGRandomSeed", 5);
        // A skip button that is ready a second into the puzzle.
        VarDB::Instance()->SetInt("MGSkipTime", 1);
        VarDB::Instance()->SetInt("HintDeactivateTime", 0);
    });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("scene2"));
    game.At(e2e::GameFrame(kRoom), e2e::ClickDesign(290, 452)); // the drawer
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kAsked - 30), MoveThenClick(game, kAsked - 30, kSkipX, kSkipY));
    game.At(e2e::GameFrame(kAsked), Report("dialog"));
    game.At(e2e::GameFrame(kAsked), e2e::Capture("asked"));
    game.At(e2e::GameFrame(kAsked + 2), MoveThenClick(game, kAsked + 2, kYesX, kYesY));
    // While the wheels roll home the puzzle is still on.
    game.At(e2e::GameFrame(kAsked + 30), Report("dialog"));
    game.At(e2e::GameFrame(kAsked + 30), Report("puzzle"));
    for (int f = kAsked + 31; f < kEnd - 10; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static bool said = false;
            MGCode* code = RunningPuzzle<MGCode>();
            if (said || !code || code->Lock().AnyMoving() || !code->IsSolved())
                return;
            said = true;
            Report("digits")(pass);
            pass.Capture("rolled");
        });
    // Back in the room, the drawer (open now) is clicked.
    const std::vector<e2e::Action> end = {
        [](e2e::Pass& pass) {
            Report("puzzle")(pass);
            Report("MGCode_Completed")(pass);
        },
        e2e::MoveDesign(290, 452), [](e2e::Pass&) {}, e2e::ClickDesign(290, 452) };
    e2e::EndAfterLeavingThePuzzle(game, end);
    for (size_t step = 0; step < end.size(); ++step)
        game.At(e2e::GameFrame(kEnd - 10 + int(step)), end[step]);
    game.CloseAtGameFrame(kEnd);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Drawer", "Load Level Map MGCode", "probe: puzzle [MGCode]",
                                      "probe: dialog [shown]", "probe: dialog [closed]", "probe: puzzle [MGCode]",
                                      "probe: digits [375]", "The drawer's lock is open.", "Load Level Map scene2",
                                      "probe: puzzle [none]", "probe: MGCode_Completed [0]", "Game: Click item: Drawer",
                                      "Drawer: open" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), 1);
    e2e::ExpectNoWarnings(log);
    for (const char* name : { "asked", "rolled" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("code_wheels_skip_") + name);
    }
}

TEST(CatchMinigame, LeavingMidRoundAndComingBackStartsTheSameWay)
{
    constexpr int kShown = kSceneShown + 40;
    e2e::Game game;
    // Round 1 has nothing to catch and sets no speed or flight count;
    // round 2 sets both. A second start must not fly at round 2's values.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        VarDB* settings = VarDB::Instance();
        for (const char* key : { "MGCatchMicrobesCount_1_1", "MGCatchMicrobesCount_1_2", "MGCatchMicrobeMoveSpeed1",
                 "MGCatchFlyingMicrobesCount1" })
            settings->SetInt(key, 0);
        settings->SetInt("MGCatchMicrobeMoveSpeed2", 300);
        settings->SetInt("MGCatchFlyingMicrobesCount2", 2);
    });
    game.At(e2e::GameFrame(kSceneShown), EnterSeeded("MGCatch", 35));
    // The mouse over the dish (not on the frame's rim), so the puzzle's
    // clock runs.
    game.At(e2e::GameFrame(kSceneShown + 2), e2e::MoveDesign(512, 300));
    game.At(e2e::GameFrame(kShown), Report("start"));
    for (int f = kShown + 1; f < kShown + 200; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static e2e::CatchPlayer catcher;
            catcher.Step(pass);
        });
    game.At(e2e::GameFrame(kShown + 199), Report("start"));
    game.At(e2e::GameFrame(kShown + 200), EnterSeeded("scene1", 35));
    game.At(e2e::GameFrame(kShown + 240), Report("puzzle"));
    game.At(e2e::GameFrame(kShown + 240), Report("mode"));
    game.At(e2e::GameFrame(kShown + 241), EnterSeeded("MGCatch", 35));
    game.At(e2e::GameFrame(kShown + 281), Report("start"));
    game.At(e2e::GameFrame(kShown + 281), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kShown + 283);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCatch", "probe: start [round 1 speed 120 flying 0 kinds 5]",
                                      "probe: start [round 2 speed 300 flying 2 kinds 5]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: mode [0]", "Load Level Map MGCatch",
                                      "probe: start [round 1 speed 120 flying 0 kinds 5]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The glasses are full."), 0);
}

TEST(RaysPuzzle, ASkipDuringTheFadeShowsTheBoardsOwnSolutionFullyOpaque)
{
    // The skip button has charged by then.
    constexpr int kSolverStart = kPuzzleShown + 80;
    constexpr int kEnd = kPuzzleShown + 500;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), QuickSkip());
    game.At(e2e::GameFrame(kSceneShown), EnterRays());
    for (int f = kSolverStart; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static auto solver = e2e::PlayerFor("MGRaysropes");
            // 0 solving, 1 the skip button clicked, 2 the dialog asks,
            // 3 yes clicked, then frames since the dialog closed.
            static int stage = 0;
            static int fadeFrames = 0;
            static int waited = 0;
            MGRaysropes* rays = RunningPuzzle<MGRaysropes>();
            MiniGameSkipDialog* dialog = SkipDialog();
            if (!rays || !dialog)
                return;
            switch (stage) {
            case 0:
                // The last drag ends (its release) before the skip.
                if (!rays->RoundChangeRunning() || solver->MidMove()) {
                    solver->Step(pass);
                    return;
                }
                if (++fadeFrames == 3)
                    e2e::MoveDesign(kSkipX, kSkipY)(pass);
                if (fadeFrames == 5) {
                    const auto [low, high] = PiecesAlpha(*rays);
                    LogLine("probe: skip pressed at alpha [" + std::to_string(low) + "]");

                    e2e::ClickDesign(kSkipX, kSkipY)(pass);
                    stage = 1;
                }
                return;
            case 1:
                // The dialog has faded in; the round change waits behind it.
                if (++waited < 30)
                    return;
                LogLine(std::string("probe: dialog [") + (dialog->IsDialogShown() ? "shown" : "closed")
                    + "] round change [" + (rays->RoundChangeRunning() ? "running" : "over") + "]");
                pass.Capture("asked");
                e2e::MoveDesign(kYesX, kYesY)(pass);
                stage = 2;
                return;
            case 2:
                e2e::ClickDesign(kYesX, kYesY)(pass);
                stage = 3;
                waited = 0;
                return;
            default:
                if (dialog->IsDialogShown() || ++waited != 5)
                    return;
                {
                    const auto [low, high] = PiecesAlpha(*rays);
                    bool placed = true;
                    for (int lens = 0; lens < int(rays->Round().movable.size()); ++lens) {
                        const LensPoint to = rays->SolutionOf(lens);
                        Node* node = rays->LensNode(lens);
                        placed = placed && node && int(node->GetPosX()) == to.x && int(node->GetPosY()) == to.y;
                    }
                    LogLine("probe: after the skip round [" + std::to_string(rays->ShownRound() + 1) + "] alpha ["
                        + std::to_string(low) + ".." + std::to_string(high) + "] placed [" + (placed ? "yes" : "no")
                        + "]");
                    pass.Capture("skipped");
                }
                return;
            }
        });
    game.At(e2e::GameFrame(kEnd), Report("puzzle"));
    game.At(e2e::GameFrame(kEnd), Report("MGRaysropes_Completed"));
    game.At(e2e::GameFrame(kEnd), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGRaysropes", "probe: skip pressed at alpha",
                                      "probe: dialog [shown] round change [running]",
                                      "probe: after the skip round [1] alpha [255..255] placed [yes]",
                                      "Every lens of the observatory is lit.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGRaysropes_Completed [0]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), 1);
    for (const char* name : { "asked", "skipped" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("rays_skip_") + name);
    }
}

TEST(RaysPuzzle, LeavingInTheMiddleOfADragOrOfTheFadeIsClean)
{
    constexpr int kEnd = kPuzzleShown + 500;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterRays());
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            // 0..4 a lens grabbed and the level left under the drag, 5 back
            // in the puzzle, solving, 6 the level left in the fade, then done.
            static int stage = 0;
            static int x = 0, y = 0;
            static int wait = 0;
            static auto solver = e2e::PlayerFor("MGRaysropes");
            static int fadeFrames = 0;
            MGRaysropes* rays = RunningPuzzle<MGRaysropes>();
            switch (stage) {
            case 0:
                if (Node* lens = rays ? rays->LensNode(0) : nullptr) {
                    x = int(lens->GetPosX());
                    y = int(lens->GetPosY());
                    e2e::MoveDesign(x, y)(pass);
                    stage = 1;
                }
                return;
            case 1:
                e2e::PressDesign(x, y)(pass);
                stage = 2;
                return;
            case 2:
                e2e::MoveDesign(x + 3, y)(pass);
                stage = 3;
                return;
            case 3:
                e2e::MoveDesign(x + 40, y + 30)(pass);
                stage = 4;
                return;
            case 4: {
                Node* lens = rays ? rays->LensNode(0) : nullptr;
                const bool moved = lens && int(lens->GetPosX()) != x;
                LogLine(std::string("probe: lens dragged [") + (moved ? "yes" : "no") + "]");
                EnterLevel("scene1")(pass);
                stage = 5;
                wait = 0;
                return;
            }
            case 5:
                ++wait;
                if (wait == 2)
                    e2e::MoveDesign(x + 80, y + 30)(pass);
                if (wait == 4)
                    e2e::ReleaseDesign(x + 80, y + 30)(pass);
                if (wait == 40) {
                    Report("puzzle")(pass);
                    EnterRays()(pass);
                }
                if (wait > 80 && rays) {
                    if (!rays->RoundChangeRunning() || solver->MidMove()) {
                        solver->Step(pass);
                    } else if (++fadeFrames == 10) {
                        LogLine("probe: leaving in the fade");
                        EnterLevel("scene1")(pass);
                        stage = 6;
                        wait = 0;
                    }
                }
                return;
            case 6:
                if (++wait == 40) {
                    Report("puzzle")(pass);
                    Report("MGRaysropes_Completed")(pass);
                    stage = 7;
                }
                return;
            default:
                return;
            }
        });
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGRaysropes", "probe: lens dragged [yes]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "Load Level Map MGRaysropes", "probe: leaving in the fade",
                                      "Load Level Map scene1", "probe: puzzle [none]",
                                      "probe: MGRaysropes_Completed [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), 0);
}

} // namespace
