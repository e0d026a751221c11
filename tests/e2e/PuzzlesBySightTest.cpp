// Every puzzle of the gallery played as a player plays it, on a player's
// path: a players file and a saved game that stands in the gallery
// (tests/data/bysight), the seed of the puzzles' shuffles in the settings
// file of the game's copy, the game in a real X11 window with the map
// preloader loading levels in the background, the main menu's Play
// clicked through the X server. Then door after door: the moves worked out
// from the frames the game draws, read with the shipped pictures and
// layout (never the running puzzle's pieces nor its stored solution), each
// click sent through the server at a player's pace, to the win and back to
// the gallery, where the puzzle counts as completed and its door is
// ticked. A few games share the nineteen doors, so that each start is paid
// for several puzzles; a puzzle that is not solved is left by its back
// button and the next door is tried.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "minigames/MiniGameManager.h"
#include "quest/QULevelManager.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The seed the settings file gives the puzzles' shuffles.
constexpr int kSeed = 5;

// Passes a puzzle is given from its door to its win before the player
// gives up and leaves by the back button.
constexpr int kPuzzlePasses = 6000;
// The minigame frame's back button.
constexpr e2e::Spot kBackButton { 860, 720 };
// The main menu's Play.
constexpr e2e::Spot kPlay { 512, 330 };

// The doors each game goes through, in order; every puzzle of the table in
// one of them. A start costs a game about what a short puzzle does; the
// tours are of about the same length (as measured without sharing), so
// that none keeps the others waiting.
const std::vector<std::vector<std::string>>& Tours()
{
    static const std::vector<std::vector<std::string>> tours = {
        { "MGTag", "MGRaysropes", "MGCastle" },
        { "MGValves", "MGSimon", "MGCogwheel" },
        { "MGColors", "MGCode", "MGSumSquare", "MGLightall" },
        { "MGFontain", "MGPentamino", "MGCatch", "MGLens" },
        { "MGFullboard", "MGCage", "MGLogic", "MGBlocks", "MGPipesdoor" },
    };
    return tours;
}

std::string TourName(const std::vector<std::string>& puzzles)
{
    std::string name;
    for (const std::string& puzzle : puzzles)
        name += (name.empty() ? "" : "_") + puzzle;
    return name;
}

// The game's copy of the demo with the seed in its settings file, and the
// player Ann whose saved game stands in the gallery.
void PrepareTheGallerySave(e2e::Sandbox& box)
{
    const std::string settings = test::ReadFile(std::string(TV_SOURCE_DIR) + "/resources/Setting.xml");
    const size_t vars = settings.find("<InitVars>");
    ASSERT_NE(vars, std::string::npos) << "Setting.xml has no <InitVars>";
    std::string seeded = settings;
    seeded.insert(vars + std::string("<InitVars>").size(),
        "\n    <var varID=\"MGRandomSeed\" varVal=\"" + std::to_string(kSeed) + "\"/>");
    box.WriteResource("Setting.xml", seeded);

    const std::string save = test::ReadFile(test::DataPath("bysight/Ann.xml"));
    const std::string players = test::ReadFile(test::DataPath("bysight/users.xml"));
    // A saved game whose checksum the players file does not hold is not
    // read (the player would start afresh in the valley).
    ASSERT_NE(players.find("mSaveFileHash=\"" + std::to_string(SaveFileHash(save)) + "\""), std::string::npos)
        << "tests/data/bysight/users.xml must hold the checksum of Ann.xml: " << SaveFileHash(save);
    std::filesystem::create_directories(box.SaveFolder());
    std::ofstream(box.SaveFolder() + "Ann.xml", std::ios::binary) << save;
    std::ofstream(box.SaveFolder() + "users.xml", std::ios::binary) << players;
}

// The player's way through the doors of the tour, decided each pass by what
// the game shows: the menu's Play once the menu is up, each door once the
// gallery takes input, the puzzle's player until the gallery is back.
// Logs "probe: in the gallery", and for each puzzle "probe: <level>
// solved", "probe: <level> back in the gallery" with its completion and
// tick, or "probe: <level> not solved, left by the back button".
void TourTheGallery(e2e::Game& game, std::vector<std::string> puzzles)
{
    enum class Stage { Menu, ToGallery, Door, Puzzle, Leaving, Back, Done };
    struct State {
        Stage stage = Stage::Menu;
        size_t at = 0;
        int passes = 0;
        e2e::Solver solver;
        bool solved = false;
        // The puzzle's level was entered (the map preloader may take a
        // while to bring it after the door's click).
        bool entered = false;
        e2e::Hand hand;
    };
    auto state = std::make_shared<State>();
    state->hand = e2e::Hand(game.frameMs);
    game.At(e2e::EveryGameFrame(), [state, puzzles](e2e::Pass& pass) {
        State& s = *state;
        ++s.passes;
        if (s.hand.Step(pass))
            return;
        const std::string level = s.at < puzzles.size() ? puzzles[s.at] : "";
        auto next = [&s](Stage stage) {
            s.stage = stage;
            s.passes = 0;
        };
        switch (s.stage) {
        case Stage::Menu:
            if (!e2e::MainMenuShown())
                s.passes = 0;
            else if (s.passes == 20) {
                s.hand.Click(kPlay.x, kPlay.y);
                next(Stage::ToGallery);
            }
            return;
        case Stage::ToGallery:
            if (e2e::MainMenuShown() || !e2e::LevelTakesInput("PuzzleGallery")) {
                if (s.passes > 3000) {
                    LogLine("probe: the saved game did not lead to the gallery");
                    next(Stage::Done);
                }
                return;
            }
            LogLine("probe: in the gallery");
            next(Stage::Door);
            return;
        case Stage::Door:
            if (s.passes < 30)
                return;
            if (level.empty()) {
                next(Stage::Done);
                return;
            }
            s.hand.Click(e2e::GalleryDoor(level).x, e2e::GalleryDoor(level).y);
            if (auto player = e2e::PlayerFor(level)) {
                player->capture = level + "_";
                s.solver = [player](e2e::Pass& p) { return player->Step(p); };
            } else {
                s.solver = e2e::SolverFor(level);
            }
            s.solved = false;
            s.entered = false;
            next(Stage::Puzzle);
            return;
        case Stage::Puzzle:
            if (s.solver && s.solver(pass) && !s.solved) {
                s.solved = true;
                LogLine("probe: " + level + " solved");
            }
            s.entered = s.entered || QULevelManager::Instance()->currentLevelId == level;
            if (s.entered && e2e::RunningPuzzleName() == "none"
                && QULevelManager::Instance()->currentLevelId == "PuzzleGallery")
                next(Stage::Back);
            else if (s.passes > kPuzzlePasses) {
                LogLine("probe: " + level + " not solved, left by the back button");
                s.hand.Click(kBackButton.x, kBackButton.y);
                next(Stage::Leaving);
            }
            return;
        case Stage::Leaving:
            if (QULevelManager::Instance()->currentLevelId == "PuzzleGallery")
                next(Stage::Back);
            else if (s.passes > 1000) {
                LogLine("probe: " + level + " has no way back to the gallery");
                next(Stage::Done);
            }
            return;
        case Stage::Back: {
            if (s.passes > 3000) {
                LogLine("probe: " + level + " left, but the gallery never took input");
                next(Stage::Done);
                return;
            }
            if (!e2e::LevelTakesInput("PuzzleGallery") || s.passes < 30)
                return;
            // Its completion counted and its door ticked (its player may not
            // see the win: a puzzle that leaves as its last move lands, or
            // the stone memory, whose player plays round after round until
            // it leaves).
            LMap* map = GameBoard::Instance()->gameMap.get();
            Node* tick = map ? map->GetNode("t_Tick_" + level) : nullptr;
            LogLine("probe: " + level + " back in the gallery, completed ["
                + std::to_string(Score::Instance()->GetIndexValue(level + "_Completed")) + "] tick ["
                + (tick && tick->visible ? "shown" : "hidden") + "]");
            ++s.at;
            next(Stage::Door);
            return;
        }
        case Stage::Done:
            if (s.passes == 3)
                pass.Close();
            return;
        }
    });
}

class PuzzlesBySight : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(PuzzlesBySight, PlayedFromTheirGalleryDoorsToTheirWinsByWhatTheScreenShows)
{
    const std::vector<std::string>& puzzles = GetParam();
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.TakePlayersPath(x);
    PrepareTheGallerySave(game.Box());
    if (HasFatalFailure())
        return;
    game.maxGameFrames = 1500 + int(puzzles.size()) * (kPuzzlePasses + 1200);
    // Under the test runner's limit, so that a stuck run still reports
    // itself.
    game.timeoutSeconds = 600;
    TourTheGallery(game, puzzles);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    ASSERT_GE(e2e::FindLine(log, "probe: in the gallery"), 0) << "the saved game did not lead to the gallery\n"
                                                             << run.Describe();
    // Each puzzle's part of the log, from its door to its return.
    int from = e2e::FindLine(log, "probe: in the gallery");
    for (const std::string& level : puzzles) {
        const int back = e2e::FindLine(log, "probe: " + level + " back in the gallery", from);
        if (back < 0) {
            ADD_FAILURE() << level << ": never came back to the gallery\n" << run.Describe();
            break;
        }
        const std::vector<std::string> part(log.begin() + from, log.begin() + back + 1);
        EXPECT_EQ(e2e::CountLines(part, "not solved, left by the back button"), 0) << level << " was not solved";
        EXPECT_TRUE(e2e::InOrder(part,
            { "Game: Click item: Door_" + level, "Load Level Map " + level, "Load Level Map PuzzleGallery",
                "probe: " + level + " back in the gallery, completed [1] tick [shown]" }))
            << level;
        from = back + 1;
        for (const char* what : { "start", "solved" })
            run.Frame(level + "_" + what).KeepAsPng("bysight_" + level + "_" + what);
    }
    EXPECT_EQ(e2e::CountLines(log, "X input:"), 0) << run.Describe();
    e2e::ExpectNoWarnings(log);
}

INSTANTIATE_TEST_SUITE_P(Gallery, PuzzlesBySight, ::testing::ValuesIn(Tours()),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) { return TourName(info.param); });

// The tours go through every puzzle of the table once.
TEST(PuzzlesBySightTours, HoldEveryPuzzleOnce)
{
    std::multiset<std::string> toured;
    for (const auto& tour : Tours())
        toured.insert(tour.begin(), tour.end());
    std::multiset<std::string> table;
    for (const MiniGameEntry& entry : MiniGameTable())
        table.insert(entry.name);
    EXPECT_EQ(toured, table);
}

} // namespace
