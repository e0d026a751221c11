// The layouts tools/mkminigames writes for the second set of puzzles can be
// solved: each is read back from the written map the way its puzzle reads
// it and checked with the puzzle's own rules.
#include "minigames/BalanceWeighings.h"
#include "minigames/BlocksBoard.h"
#include "minigames/CatchRules.h"
#include "minigames/FountainRings.h"
#include "minigames/LensRays.h"
#include "minigames/LightsBoard.h"
#include "minigames/StoneSequence.h"
#include "minigames/TubesBoard.h"
#include "minigames/ValvesGauge.h"

#include "app/Random.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/GeneratedPuzzles.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>

namespace {

// The tests share one generated folder and only read from it, so they can run in any order. Each
// loads its own map through Nodes and rebuilds the puzzle's rule object from it.
class GeneratedLayouts : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests do not fetch the folder one by
    // one.
    static void SetUpTestSuite() { dir = test::GeneratedPuzzles(); }
    // A fatal failure in SetUp keeps the test's body from running, so the bodies may use the
    // pointer without a check.
    void SetUp() override { ASSERT_NE(dir, nullptr) << "tools/mkminigames failed"; }

    // The map's nodes by item_id.
    std::map<std::string, const tinyxml2::XMLElement*> Nodes(tinyxml2::XMLDocument& document, const std::string& map)
    {
        // The map holds bare pointers into the document, so the caller's document has to outlive
        // it and must not be loaded again while it is in use. If two nodes share an id, the later
        // one wins.
        std::map<std::string, const tinyxml2::XMLElement*> nodes;
        // A map that fails to load is reported here, and the null checks below then give an empty
        // result instead of a crash.
        EXPECT_EQ(document.LoadFile((dir->str() + "/maps/" + map).c_str()), tinyxml2::XML_SUCCESS) << map;
        const tinyxml2::XMLElement* root = document.RootElement();
        const tinyxml2::XMLElement* list = root ? root->FirstChildElement("nodes") : nullptr;
        for (const tinyxml2::XMLElement* node = list ? list->FirstChildElement() : nullptr; node;
             node = node->NextSiblingElement()) {
            nodes[node->Attribute("item_id")] = node;
            const char* file = node->Attribute("file");
            // The picture's path is "resources/" followed by its place in the output folder; the
            // first 10 characters are cut to find the file there.
            if (file && std::string(file).rfind("resources/images/minigames/", 0) == 0)
                EXPECT_TRUE(std::filesystem::exists(dir->str() + "/" + std::string(file).substr(10))) << file;
        }
        return nodes;
    }

    // Static because SetUpTestSuite has no fixture object to write to; it needs the definition
    // below the class.
    static const test::PuzzleFolder* dir;
};

const test::PuzzleFolder* GeneratedLayouts::dir = nullptr;

TEST_F(GeneratedLayouts, TheLightsStartUnlitButCanAllBeLit)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGLightall.xml");
    // Buttons in map order fill the 4 x 4 grid row by row; each has its lamp.
    std::vector<bool> lamps;
    // The document is walked again because the map returned by Nodes is sorted by id, and the grid
    // depends on the order in the file.
    for (const tinyxml2::XMLElement* node = document.RootElement()->FirstChildElement("nodes")->FirstChildElement();
         node; node = node->NextSiblingElement()) {
        const std::string id = node->Attribute("item_id");
        // What remains after the decorations and both reset pictures are the buttons themselves.
        if (id.rfind("t_", 0) == 0 || id.rfind("MGL_Btn_reset", 0) == 0)
            continue;
        auto lamp = nodes.find("t_" + id + "_Light");
        ASSERT_NE(lamp, nodes.end()) << id;
        // A lamp is lit when its node is shown, and a node without the attribute counts as shown.
        lamps.push_back(lamp->second->BoolAttribute("show", true));
    }
    LightsBoard board;
    // Reset refuses sizes it cannot use, so a wrong number of buttons can end the test before any
    // cell is set.
    ASSERT_TRUE(board.Reset(int(lamps.size()), 4));
    // The seventh button, index 6, goes to row 6 / 4 = 1 and column 6 % 4 = 2.
    for (size_t i = 0; i < lamps.size(); ++i)
        board.Set(int(i) / 4, int(i) % 4, lamps[i]);
    // Both are needed: a board already lit would be solvable too, but would leave nothing to play.
    EXPECT_FALSE(board.AllOn());
    EXPECT_TRUE(board.Solvable());
    EXPECT_TRUE(nodes.count("MGL_Btn_reset") && nodes.count("MGL_Btn_reset_pressed"));
}

TEST_F(GeneratedLayouts, ThePipesRunClearAtTheirMapAnglesAndEveryPieceCanBeTurnedThere)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGPipesdoor.xml");
    TubesBoard board;
    int turnable = 0;
    // A node's name is its cell followed by a suffix that tells the piece, such as "C0R1" plus the
    // suffix. Each cell tries every suffix and stops at the first node found; a cell without one
    // stays empty.
    for (int col = 0; col < TubesBoard::kCols; ++col)
        for (int row = 0; row < TubesBoard::kRows; ++row) {
            const std::string cell = "C" + std::to_string(col) + "R" + std::to_string(row);
            for (const std::string& suffix : TubesBoard::Suffixes()) {
                auto found = nodes.find(cell + suffix);
                if (found == nodes.end())
                    continue;
                int kind = 0, role = 0;
                // The suffix gives both the kind and the role; one that cannot be parsed ends the
                // test, as the board could not be built.
                ASSERT_TRUE(TubesBoard::ParseSuffix(suffix, kind, role));
                const int authored = TubesBoard::AuthoredAngle(found->second->FloatAttribute("angle", 0.0f));
                // The map's angle is exactly the one the puzzle solves to.
                EXPECT_EQ(float(authored), found->second->FloatAttribute("angle", 0.0f)) << found->first;
                board.Set(col, row, kind, role, authored);
                // The current angle is set to the authored one as well, so the board is judged
                // exactly as the map draws it, before any turn or shuffle.
                board.At(col, row).angle = authored;
                turnable += TubesBoard::Turnable(kind) ? 1 : 0;
                break;
            }
        }
    for (const char* name : { "t_Water_Tube_Up", "t_Water_Tube_Right", "t_Water_Tube_Down", "t_Water_Tube_Left",
             "TB_Line", "TB_Triangle", "TB_Corner", "TB_Cross" })
        EXPECT_TRUE(nodes.count(name)) << name;
    // These lower bounds keep an empty or nearly empty board from passing as one without leaks.
    EXPECT_GT(turnable, 10);
    EXPECT_GE(board.SourceCount(), 2);
    EXPECT_GE(board.DrainCount(), 1);
    // The whole board has to be in place first; leaks and the solved state are read only after the
    // flow has run and a fresh evaluation has been asked for.
    board.Flow();
    board.MarkDirty();
    board.EvaluateIfDirty();
    EXPECT_EQ(board.LeakCount(), 0);
    EXPECT_TRUE(board.Solved());
}

TEST_F(GeneratedLayouts, EveryRaysRoundIsLitByItsSolutionAndCanBeShuffledInsideTheBorder)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGRaysropes.xml");
    for (const char* name : { "Lens_move", "Ray", "Lens", "Lens_light" })
        EXPECT_TRUE(nodes.count(name)) << name;
    const tinyxml2::XMLElement* mg = document.RootElement()->FirstChildElement("mg");
    ASSERT_NE(mg, nullptr);
    LensMargins margins;
    // The margins are distances from the screen's edges, not coordinates, which is why the right
    // and bottom ones are subtracted from 1024 and 768 below.
    ASSERT_EQ(lensrays::ParseBorder(mg->Attribute("border"), margins), lensrays::BorderResult::Ok);
    EXPECT_GT(mg->IntAttribute("delayAfterRound"), 0);
    const float radius = float(mg->IntAttribute("lensRadius"));
    // The hint and guide buttons of the bottom corners start at y 684: a
    // dragged lens, which stays inside the border, and every scattered one
    // (half a lit lens, 28 pixels, round its place) lie above them.
    constexpr int kButtonsTop = 684;
    // In numbers, the bottom margin has to be at least 768 - 684 = 84 pixels.
    EXPECT_LE(768 - margins.bottom, float(kButtonsTop));
    int rounds = 0;
    for (const tinyxml2::XMLElement* round = mg->FirstChildElement("round"); round;
         round = round->NextSiblingElement("round"), ++rounds) {
        // In the map the rays hold the solved places of the movable lenses, and the second list
        // holds the places to be lit.
        std::vector<LensPoint> rays, lenses;
        ASSERT_TRUE(lensrays::ParseCoordinates(round->FirstChildElement("rays")->Attribute("coordinates"), rays));
        ASSERT_TRUE(lensrays::ParseCoordinates(round->FirstChildElement("lenses")->Attribute("coordinates"), lenses));
        EXPECT_FALSE(lenses.empty());
        // The round as written is its own solution; without this check the shuffled rounds below
        // might have none.
        EXPECT_TRUE(LensRound::AllLit(rays, lenses, radius)) << "round " << rounds;
        // The solution lies where a drag inside the border can put a lens
        // (half a lens, 24 pixels, from the border).
        for (const LensPoint& p : rays) {
            // With a left margin of 100, for example, a lens could not be dragged further left
            // than x 124.
            EXPECT_GE(float(p.x), margins.left + 24);
            EXPECT_LE(float(p.x), 1024 - margins.right - 24);
            EXPECT_GE(float(p.y), margins.top + 24);
            EXPECT_LE(float(p.y), 768 - margins.bottom - 24);
        }
        // Fixed seeds make a failure repeatable, and the message names the seed to run again.
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            Random random(seed);
            // Each seed shuffles a fresh copy, so the solution is never changed and the shuffles
            // do not build on one another.
            std::vector<LensPoint> played = rays;
            ASSERT_TRUE(lensrays::ShuffleRound(played, lenses, radius, margins, 24, random));
            // The shuffle may move lenses but must neither lose nor add one, or the round could
            // not be solved as authored.
            EXPECT_EQ(LensRound::LensCount(played), LensRound::LensCount(rays));
            // The lens's centre may therefore lie at y 656 at the lowest, as 656 + 28 = 684.
            for (const LensPoint& p : played)
                EXPECT_LE(p.y + 28, kButtonsTop) << "round " << rounds << " seed " << seed;
            // A shuffle that left the round lit would hand the player a round already won.
            EXPECT_FALSE(LensRound::AllLit(played, lenses, radius)) << "round " << rounds << " seed " << seed;
        }
    }
    EXPECT_GE(rounds, 2);
}

TEST_F(GeneratedLayouts, EveryMicrobeRoundCanBeCaughtAndTheLastOneEndsTheGame)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGCatch.xml");
    tinyxml2::XMLDocument settingsFile;
    ASSERT_EQ(settingsFile.LoadFile((dir->str() + "/cfg/minigames.xml").c_str()), tinyxml2::XML_SUCCESS);
    // The settings are flattened to name and number, the form in which the round reader asks for
    // them through the lookup.
    std::map<std::string, int> settings;
    for (const tinyxml2::XMLElement* var
         = settingsFile.RootElement()->FirstChildElement("InitVars")->FirstChildElement("var");
         var; var = var->NextSiblingElement("var"))
        settings[var->Attribute("varID")] = var->IntAttribute("varVal");
    // An absent key gives no value rather than 0, so the reader can tell a setting that is missing
    // from one set to zero.
    auto lookup = [&](const std::string& key) -> std::optional<int> {
        auto found = settings.find(key);
        return found == settings.end() ? std::nullopt : std::optional<int>(found->second);
    };
    int glasses = 0;
    // A glass counts only with both of its digit nodes, and the count stops at the first gap:
    // glasses 1, 2 and 4 would give 2.
    while (nodes.count("MGM_Numbers_Left_" + std::to_string(glasses + 1))
        && nodes.count("MGM_Numbers_Right_" + std::to_string(glasses + 1)))
        ++glasses;
    ASSERT_GE(glasses, 2);
    EXPECT_TRUE(nodes.count("t_MGM_Ocular"));
    // Speed and flying count carry over: each round is read with the values of the round before,
    // so a round need not repeat them. The first round starts from the rules' defaults.
    float speed = catchrules::kDefaultMoveSpeed;
    int flying = catchrules::kDefaultFlying;
    int round = 1;
    for (;; ++round) {
        const CatchRoundSettings settingsOfRound = catchrules::ReadRound(round, glasses, lookup, speed, flying);
        speed = settingsOfRound.moveSpeed;
        flying = settingsOfRound.flyingTarget;
        // The first round without any settings ends the loop, and the carried values are not
        // checked for it.
        if (!settingsOfRound.anything)
            break;
        EXPECT_GT(speed, 0.0f);
        EXPECT_GT(flying, 0);
        // Each glass to fill has good microbes of its own, with frames.
        for (int n = 1; n <= glasses; ++n)
            if (settingsOfRound.counts[size_t(n - 1)] > 0)
                EXPECT_TRUE(nodes.count("MGM_Microb_" + std::to_string(n) + "_1")) << "round " << round << " glass " << n;
    }
    // The number left is that of the first empty round, so 3 means that rounds 1 and 2 were read.
    EXPECT_EQ(round, 3) << "two rounds, then the win";
}

TEST_F(GeneratedLayouts, TheCratesLieOnOneGridAndABreadthFirstSearchTakesTheKeyOut)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGBlocks.xml");
    BlocksBoard board;
    // Holds the grid's corner as each crate implies it: the node's place less the centre its cells
    // would have on a grid at 0, 0. A node at x 300 with such a centre at 60 implies 240. Being a
    // set, it keeps one entry as long as all crates agree.
    std::set<std::pair<int, int>> corners;
    int keys = 0;
    for (const auto& [id, node] : nodes) {
        if (id.rfind("t_", 0) == 0)
            continue;
        // Length, cells and direction come from the id, so a node that is neither decoration nor
        // crate ends the test.
        const auto block = BlocksBoard::Parse(id);
        ASSERT_TRUE(block.has_value()) << id;
        const int index = board.Add(*block);
        keys += block->key ? 1 : 0;
        int x = 0, y = 0;
        board.Centre(index, 0, 0, x, y);
        corners.emplace(node->IntAttribute("x") - x, node->IntAttribute("y") - y);
        // The key is the one block that needs no shadow node.
        if (!block->key)
            EXPECT_TRUE(nodes.count("t_" + id + "_shadow")) << id;
    }
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(corners.size(), 1u) << "every crate centred on its own cells of one grid";
    // No cell is covered twice.
    int covered = 0;
    // Lengths are summed and compared with the cells found occupied. Crates of 2 and 3 cells that
    // shared one would sum to 5 but occupy only 4.
    for (int i = 0; i < board.Count(); ++i)
        covered += board.At(i).length;
    int occupied = 0;
    for (int c = 0; c < BlocksBoard::kSize; ++c)
        for (int r = 0; r < BlocksBoard::kSize; ++r)
            occupied += board.Occupied(c, r) ? 1 : 0;
    EXPECT_EQ(occupied, covered);
    const auto way = board.Solve();
    ASSERT_TRUE(way.has_value());
    EXPECT_GE(way->size(), 6u) << "not a trivial stack";
    // The way found is played on the same board, so the search's answer is confirmed by the
    // board's own moves. The steps depend on each other and have to run in order.
    for (const auto& step : *way)
        board.Move(step.block, step.cells);
    EXPECT_TRUE(board.Solved());
}

TEST_F(GeneratedLayouts, TheValvesHaveEveryPictureAndTheirRightPositionsRestOnForty)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGValves.xml");
    for (const char* name : { "MGValves_Arrow", "MGValves_Lever_1", "MGValves_Lever_2", "MGValves_Particles1",
             "MGValves_Particles2" })
        EXPECT_TRUE(nodes.count(name)) << name;
    tinyxml2::XMLDocument settingsFile;
    ASSERT_EQ(settingsFile.LoadFile((dir->str() + "/cfg/minigames.xml").c_str()), tinyxml2::XML_SUCCESS);
    std::map<std::string, int> settings;
    for (const tinyxml2::XMLElement* var
         = settingsFile.RootElement()->FirstChildElement("InitVars")->FirstChildElement("var");
         var; var = var->NextSiblingElement("var"))
        settings[var->Attribute("varID")] = var->IntAttribute("varVal");
    valves::Values values {};
    valves::Positions right {};
    // Names count from 1 and arrays from 0: "MGValves_Valve2_3" goes to values[1][2].
    for (int n = 1; n <= valves::kValves; ++n) {
        const std::string valve = "MGValves_Valve" + std::to_string(n);
        for (int k = 1; k <= valves::kPositions; ++k) {
            const std::string name = valve + "_" + std::to_string(k);
            EXPECT_TRUE(nodes.count(name)) << name;
            ASSERT_TRUE(settings.count(name)) << name;
            values[size_t(n - 1)][size_t(k - 1)] = settings[name];
            // There is one lamp fewer than positions for each valve, and each lamp consists of two
            // nodes.
            if (k < valves::kPositions)
                for (const char* part : { "_1", "_2" })
                    EXPECT_TRUE(nodes.count("MGValves_Lamp" + std::to_string(n) + "_" + std::to_string(k) + part));
        }
        ASSERT_TRUE(settings.count("MGValves_ValveR" + std::to_string(n)));
        // The setting counts positions from 1, while Positions counts from 0, so a setting of 4
        // becomes 3.
        right[size_t(n - 1)] = settings["MGValves_ValveR" + std::to_string(n)] - 1;
    }
    // The skip's positions are the configured ones: in range, reading 40,
    // and reachable by turns that never pass 40; the start is not 40.
    EXPECT_EQ(valves::SkipPositions(values, right), right);
    // Zeros are the first position of each valve, the lowest index, and not a pressure of zero.
    EXPECT_LT(valves::PressureOf(values, { 0, 0, 0 }), valves::kTarget);
    // Some turns overshoot: the lever has something to do.
    EXPECT_GT(valves::PressureOf(values, { 3, 3, 3 }), valves::kTarget);
}

TEST_F(GeneratedLayouts, EveryRuneStoneHasItsFourNodesAndEveryRoundSomethingToPress)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGSimon.xml");
    stones::Layout layout;
    std::vector<std::string> warnings;
    // The layout is read by the puzzle's own reader, which puts what it finds doubtful into the
    // warnings; the test therefore asks for none as well as for success.
    ASSERT_TRUE(stones::ReadLayout(document.RootElement()->FirstChildElement("mg"), layout, warnings));
    EXPECT_TRUE(warnings.empty());
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
            // Row digit first, then column: row 1, column 2 is "12" in all four names.
            const std::string place = std::to_string(r) + std::to_string(c);
            for (const std::string& name : { "MGS_Pressed_Stone_" + place, "t_MGS_Stone_Shadow_" + place,
                     "t_MGS_Stone_" + place, "t_MGS_Symbol_" + place })
                EXPECT_TRUE(nodes.count(name)) << name;
        }
    ASSERT_GE(layout.rounds.size(), 2u);
    for (const stones::Round& round : layout.rounds) {
        // With a single stone enabled there would be no choice to make, and a length of zero would
        // leave nothing to repeat.
        EXPECT_GT(round.enabledCount, 1);
        EXPECT_GT(round.length, 0);
    }
}

TEST_F(GeneratedLayouts, TheFountainsRingsStartOnStepsOfSixtyInNoSymbolsSetting)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGFontain.xml");
    // Indexed by ring number, the order in which the rules take the angles.
    std::array<float, FountainRings::kRings> angles {};
    for (int ring = 0; ring < FountainRings::kRings; ++ring) {
        const auto found = nodes.find("Ring_" + std::to_string(ring));
        ASSERT_NE(found, nodes.end()) << ring;
        angles[size_t(ring)] = found->second->FloatAttribute("angle");
        bool snapped = false;
        // Only the flag matters here: it tells whether the angle had to be moved to reach a step,
        // and an authored angle must not need that.
        FountainRings::Snap(angles[size_t(ring)], snapped);
        EXPECT_FALSE(snapped) << ring;
    }
    FountainRings rules;
    // A symbol's node is named by its bare number, and each symbol is added to the rules so that
    // the check below covers the whole table.
    for (const auto& symbol : FountainRings::Table()) {
        EXPECT_TRUE(nodes.count(std::to_string(symbol.id))) << symbol.id;
        rules.Add(symbol.id);
    }
    EXPECT_TRUE(rules.Check(angles).empty()) << "a symbol would shine before the first turn";
    ASSERT_TRUE(nodes.count("t_fly"));
    // The element's type counts as well as its name: an ordinary node called "t_fly" would not do.
    EXPECT_STREQ(nodes["t_fly"]->Name(), "partnode");
}

TEST_F(GeneratedLayouts, TheScalesHaveEveryNodeTheirCoinsLieApartAndTheWeighingsHaveTheirTasks)
{
    tinyxml2::XMLDocument document;
    auto nodes = Nodes(document, "MGLogic.xml");
    // Stage coins come first, in weighing order, and the loop over layers at the end relies on
    // that; the twelve false coins follow.
    std::vector<std::string> coins;
    for (int i = 0; i < BalanceWeighings::kStageCoins; ++i)
        coins.push_back(BalanceWeighings::StageCoinName(i));
    for (int i = 0; i < 12; ++i)
        coins.push_back(BalanceWeighings::FakeCoinName(i));
    for (const char* name : { "t_CollisionL", "t_CollisionR", "t_CollisionNode" })
        ASSERT_TRUE(nodes.count(name)) << name;
    // Returns place and layer together, so one comparison covers all three. It throws for an
    // unknown name, which is why each use follows a check that the node exists.
    const auto at = [&](const std::string& name) {
        const tinyxml2::XMLElement* node = nodes.at(name);
        return std::array<int, 3> { node->IntAttribute("x"), node->IntAttribute("y"), node->IntAttribute("layer") };
    };
    for (size_t i = 0; i < coins.size(); ++i) {
        ASSERT_TRUE(nodes.count(coins[i])) << coins[i];
        ASSERT_TRUE(nodes.count("t_" + coins[i])) << coins[i];
        EXPECT_EQ(at("t_" + coins[i]), at(coins[i])) << "the shadow lies with its coin";
        // Each coin can be clicked on its own, away from the pans.
        for (size_t j = 0; j < i; ++j) {
            const auto a = at(coins[i]), b = at(coins[j]);
            // Measured between the coins' places: 40 across and 40 down gives about 56.6 and
            // passes, while 39 and 39 gives about 55.2 and fails.
            EXPECT_GE(std::hypot(a[0] - b[0], a[1] - b[1]), 56.0) << coins[i] << " " << coins[j];
        }
        // Screen y grows downwards, so the coins wait at least 151 pixels below the left pan.
        EXPECT_GT(at(coins[i])[1], at("t_CollisionL")[1] + 150) << coins[i];
        // A coin carried over everything stays below the coins layer (9).
        EXPECT_LT(at(coins[i])[2], 9) << coins[i];
        EXPECT_GE(at(coins[i])[2], 3) << coins[i];
    }
    // Later weighings lie above earlier ones on the pans.
    for (int i = 2; i < BalanceWeighings::kStageCoins; ++i)
        EXPECT_GT(at(coins[size_t(i)])[2], at(coins[size_t(i - 2)])[2]) << coins[size_t(i)];

    // The level names the item file; the quest item has the six lists (and
    // the mouse-over state without which none of them is read).
    tinyxml2::XMLDocument levels;
    ASSERT_EQ(levels.LoadFile((dir->str() + "/quitem/LevelList.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* level = levels.RootElement()->FirstChildElement("Level");
    // Ends with a null pointer when no level has the id, which the next line catches.
    while (level && std::string(level->Attribute("id")) != "MGLogic")
        level = level->NextSiblingElement("Level");
    ASSERT_NE(level, nullptr);
    ASSERT_STREQ(level->Attribute("itemFile"), "resources/quitem/MGLogic_item.xml");
    tinyxml2::XMLDocument items;
    ASSERT_EQ(items.LoadFile((dir->str() + "/quitem/MGLogic_item.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* tech = items.RootElement()->FirstChildElement("MG_Logic_Tech");
    ASSERT_NE(tech, nullptr);
    ASSERT_NE(tech->FirstChildElement("MouseOver"), nullptr);
    EXPECT_NE(tech->FirstChildElement("MouseOver")->FirstChildElement("OverState"), nullptr);
    // Only lists that hold at least one task are collected, so an empty list counts as missing;
    // comparing whole sets also refuses a list too many.
    std::set<std::string> lists;
    for (const tinyxml2::XMLElement* tasks = tech->FirstChildElement("MouseClick")->FirstChildElement("Tasks"); tasks;
         tasks = tasks->NextSiblingElement("Tasks"))
        if (tasks->FirstChildElement("task"))
            lists.insert(tasks->Attribute("ID"));
    EXPECT_EQ(lists, (std::set<std::string> { "Stage_1", "Stage_2", "Stage_3", "Skip_Stage_1", "Skip_Stage_2",
                         "Skip_Stage_3" }));
}

} // namespace
