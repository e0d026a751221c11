// A piece dragged quickly, in a few long motions of a real pointer through
// the X server, ends under the pointer: it keeps the place it was grabbed
// at however far the first motion went, and it is dropped where the button
// went up (the motion that comes with the release included), snapping as
// its puzzle snaps.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "minigames/MGPentamino.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MiniGameManager.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzle = kSceneShown + 60;

struct Point {
    int x = 0;
    int y = 0;
};

struct DragCase {
    const char* puzzle;
    // Where the piece is taken and where the pointer lets go (in the
    // child: the piece may be found on the board).
    std::function<Point()> from;
    std::function<Point(Point from)> by;
    // Motions (one a pass) from the press to the release, the last with
    // the release.
    int motions;
    // The piece's position, as "x,y", and whether it was placed.
    std::function<std::string()> piece;
    // What the piece should report once dropped, from where it was taken.
    std::function<std::string(Point from)> expected;
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.puzzle; }

std::string At(float x, float y) { return std::to_string(int(x)) + "," + std::to_string(int(y)); }

// The long bar of the pentominoes lies with its top-left corner at
// 184,220; it is taken 22 right of and 110 below that corner and let go
// 3 right and 2 up of the point that puts it into the top arm's first
// column (the cell corner 446,142): within the snap distance.
DragCase PentominoBar()
{
    DragCase c;
    c.puzzle = "MGPentamino";
    c.from = [] { return Point { 184 + 22, 220 + 110 }; };
    c.by = [](Point) { return Point { 446 - 184 + 3, 142 - 220 - 2 }; };
    c.motions = 4;
    c.piece = [] {
        MGPentamino* game = e2e::RunningPuzzle<MGPentamino>();
        const MGPentamino::Figure* bar = game ? game->FigureAt(8) : nullptr;
        Node* item = bar ? bar->Item() : nullptr;
        if (!item)
            return std::string("-");
        return At(item->GetPosX(), item->GetPosY()) + (bar->held.size() == 5 ? " placed" : " loose");
    };
    c.expected = [](Point) { return std::string("446,142 placed"); };
    return c;
}

// The first lens of the rays, taken where it lies and carried 32 pixels
// toward the middle of the board in two motions.
DragCase RaysLens()
{
    DragCase c;
    c.puzzle = "MGRaysropes";
    c.from = [] {
        MGRaysropes* game = e2e::RunningPuzzle<MGRaysropes>();
        Node* lens = game ? game->LensNode(0) : nullptr;
        return lens ? Point { int(lens->GetPosX()), int(lens->GetPosY()) } : Point {};
    };
    c.by = [](Point from) { return Point { from.x < 512 ? 32 : -32, 0 }; };
    c.motions = 2;
    c.piece = [] {
        MGRaysropes* game = e2e::RunningPuzzle<MGRaysropes>();
        Node* lens = game ? game->LensNode(0) : nullptr;
        return lens ? At(lens->GetPosX(), lens->GetPosY()) : std::string("-");
    };
    c.expected = [](Point from) { return std::to_string(from.x + (from.x < 512 ? 32 : -32)) + "," + std::to_string(from.y); };
    return c;
}

class QuickDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(QuickDrag, LeavesThePieceUnderThePointer)
{
    const DragCase& c = GetParam();
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.PlayOn(x);
    game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel(c.puzzle));
    auto from = std::make_shared<Point>();
    game.At(e2e::GameFrame(kPuzzle - 2), [c, from](e2e::Pass& pass) {
        *from = c.from();
        e2e::XMoveDesign(from->x, from->y)(pass);
    });
    game.At(e2e::GameFrame(kPuzzle), [from](e2e::Pass& pass) { e2e::XPressDesign(from->x, from->y)(pass); });
    // A hand that carries the piece fast: a few long motions, one a pass,
    // the button let go with the last.
    for (int i = 1; i <= c.motions; ++i)
        game.At(e2e::GameFrame(kPuzzle + 2 + i), [c, from, i](e2e::Pass& pass) {
            const Point by = c.by(*from);
            const int px = from->x + by.x * i / c.motions, py = from->y + by.y * i / c.motions;
            if (i < c.motions)
                e2e::XMoveDesign(px, py)(pass);
            else
                e2e::XReleaseDesign(px, py)(pass);
        });
    game.At(e2e::GameFrame(kPuzzle + c.motions + 10), [c, from](e2e::Pass&) {
        LogLine("probe: taken at " + std::to_string(from->x) + "," + std::to_string(from->y) + " dropped as ["
            + c.piece() + "] expected [" + c.expected(*from) + "]");
    });
    game.CloseAtGameFrame(kPuzzle + c.motions + 12);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    const int line = e2e::FindLine(log, "probe: taken at");
    ASSERT_GE(line, 0) << run.Describe();
    const std::string& said = log[size_t(line)];
    const size_t dropped = said.find("dropped as [");
    const size_t expected = said.find("] expected [");
    ASSERT_NE(dropped, std::string::npos);
    ASSERT_NE(expected, std::string::npos);
    EXPECT_EQ(said.substr(dropped + 12, expected - dropped - 12), said.substr(expected + 12, said.size() - expected - 13))
        << said;
    EXPECT_EQ(said.find("[-]"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Pieces, QuickDrag, ::testing::Values(PentominoBar(), RaysLens()),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.puzzle); });

} // namespace
