// Puzzles take a player's clicks as the window system brings them: the game
// in a real X11 window, the pointer moved onto a piece in one jump as
// through the X server, at a player's pace or as the shortest click there
// is (the button down and up between two frames, right where the pointer
// has just arrived).
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "minigames/MGColors.h"
#include "minigames/MGSumSquare.h"
#include "minigames/MGTag.h"
#include "minigames/MiniGameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where a node of the running puzzle stands (the probe of click timing
// aims at a tile it knows, not at what it sees).
e2e::Spot NodeAt(Node* node)
{
    return node ? e2e::Spot { int(std::lround(node->GetPosX())), int(std::lround(node->GetPosY())) } : e2e::Spot { -1, -1 };
}

constexpr int kSceneShown = 30;

template <typename Puzzle>
Puzzle* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<Puzzle*>(manager->Running()) : nullptr;
}

// The puzzle gallery (entered by code), the puzzle's door clicked by the
// hand, then `play` at every pass once the puzzle takes input.
void FromTheGalleryDoor(e2e::Game& game, const std::string& level, std::shared_ptr<e2e::Hand> hand,
    std::function<void(e2e::Pass&)> play)
{
    game.At(e2e::GameFrame(2), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 7); });
    game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel("PuzzleGallery"));
    auto started = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [=](e2e::Pass& pass) {
        if (pass.Frame() <= kSceneShown)
            return;
        if (*started == 0 && e2e::LevelTakesInput("PuzzleGallery")) {
            const e2e::Spot door = e2e::GalleryDoor(level);
            hand->Click(door.x, door.y);
            *started = 1;
        }
        hand->Step(pass);
        if (*started == 1 && hand->Idle() && e2e::LevelTakesInput(level))
            *started = 2;
        if (*started == 2)
            play(pass);
    });
}

struct SwapCase {
    const char* level;
    const char* first;
    const char* second;
};

// The two pieces' names under the shipped places, and the selection.
std::string SwapState(const std::string& level)
{
    if (MGColors* books = Running<MGColors>()) {
        std::string text = "selected " + std::to_string(books->Selected()) + " pairs";
        for (int pair = 0; pair < BookPairs::kPairs; ++pair)
            text += std::to_string(books->Pairs().CountOf(pair));
        return text;
    }
    if (MGSumSquare* square = Running<MGSumSquare>()) {
        std::string text = "selected " + std::to_string(square->Selected()) + " at";
        for (int i = 0; i < 16; ++i)
            if (Node* node = square->TileNode(i))
                text += " " + node->name + "@" + std::to_string(int(node->GetPosX())) + ","
                    + std::to_string(int(node->GetPosY()));
        return text;
    }
    return level + " not running";
}

TEST(PlayersClicks, BookPairsAndTheSumSquareSelectAndSwapWithClicksThroughTheXServer)
{
    const SwapCase cases[] = {
        { "MGColors", "Book_0", "Book_3" },
        { "MGSumSquare", "1", "16" },
    };
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.level);
        e2e::Game game;
        game.PlayOn(x);
        auto hand = std::make_shared<e2e::Hand>(game.frameMs);
        const e2e::ShippedNode* first = e2e::Shipped(c.level).Find(c.first);
        const e2e::ShippedNode* second = e2e::Shipped(c.level).Find(c.second);
        ASSERT_TRUE(first && second);
        auto step = std::make_shared<int>(0);
        const std::string level = c.level;
        FromTheGalleryDoor(game, c.level, hand, [=](e2e::Pass& pass) {
            if (*step == 0) {
                LogLine("probe: before " + SwapState(level));
                hand->Click(first->at.x, first->at.y);
                ++*step;
            } else if (*step == 1 && hand->Idle()) {
                LogLine("probe: one click " + SwapState(level));
                pass.Capture("selected");
                hand->Click(second->at.x, second->at.y);
                ++*step;
            } else if (*step == 2 && hand->Idle()) {
                hand->Wait(150);
                ++*step;
            } else if (*step == 3 && hand->Idle()) {
                LogLine("probe: two clicks " + SwapState(level));
                pass.Capture("swapped");
                pass.Close();
                ++*step;
            }
        });
        game.maxGameFrames = 900;
        e2e::Result run = game.Run();

        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_FALSE(run.forcedClose) << run.Describe();
        const std::vector<std::string> log = run.GameLog();
        auto probe = [&](const std::string& tag) {
            const int at = e2e::FindLine(log, "probe: " + tag + " ");
            return at < 0 ? std::string() : log[size_t(at)].substr(log[size_t(at)].find(tag) + tag.size() + 1);
        };
        const std::string before = probe("before"), one = probe("one click"), two = probe("two clicks");
        EXPECT_EQ(before.rfind("selected -1", 0), 0u) << before;
        EXPECT_EQ(one.rfind("selected -1", 0), std::string::npos) << "the first click selected nothing: " << one;
        EXPECT_EQ(two.rfind("selected -1", 0), 0u) << two;
        EXPECT_NE(two.substr(12), before.substr(12)) << "the second click swapped nothing";
        EXPECT_EQ(e2e::CountLines(log, "X input:"), 0) << run.Describe();
        run.Frame("selected").KeepAsPng(std::string("players_clicks_") + c.level + "_selected");
        run.Frame("swapped").KeepAsPng(std::string("players_clicks_") + c.level + "_swapped");
    }
}

// The tiles in their cells, as a text.
std::string TagCells()
{
    MGTag* tag = Running<MGTag>();
    std::string cells;
    for (int i = 0; tag && i < tag->Board().Count(); ++i)
        cells += std::to_string(tag->Board().At(i).col) + std::to_string(tag->Board().At(i).row) + " ";
    return cells;
}

TEST(PlayersClicks, TheShortestClickRightWhereThePointerJumpedMovesAFifteenTileEveryTime)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.PlayOn(x);
    auto hand = std::make_shared<e2e::Hand>(game.frameMs);
    struct Tries {
        int wait = 60;
        int made = 0;
        std::string before;
    };
    auto tries = std::make_shared<Tries>();
    FromTheGalleryDoor(game, "MGTag", hand, [tries](e2e::Pass& pass) {
        MGTag* tag = Running<MGTag>();
        if (!tag || --tries->wait > 0)
            return;
        if (!tries->before.empty())
            LogLine(std::string("probe: click ") + (TagCells() == tries->before ? "lost" : "moved a tile"));
        if (tries->made == 12) {
            pass.Close();
            tries->wait = 1000;
            return;
        }
        // The pointer rests away from the board, then jumps onto a tile
        // next to the hole, where the button goes down and up at once.
        for (int i = 0; i < tag->Board().Count(); ++i)
            if (tag->Board().At(i).moveState != TagBoard::kNotNext && i != tag->Board().Hole()) {
                const e2e::Spot at = NodeAt(tag->TileNode(i));
                tries->before = TagCells();
                e2e::XClickDesign(at.x, at.y)(pass);
                break;
            }
        ++tries->made;
        tries->wait = 60;
    });
    game.At(e2e::EveryGameFrame(), [tries](e2e::Pass& pass) {
        if (tries->wait == 30)
            e2e::XMoveDesign(80, 80)(pass);
    });
    game.maxGameFrames = 1500;
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "probe: click moved a tile"), 12) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: click lost"), 0);
}

} // namespace
