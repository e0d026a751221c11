// The puzzles whose pieces lie around the board at the start (the lens
// picture's scatter, the pentominoes' starting places): with the interface
// up, no piece lies under the hint and guide buttons of the bottom-left
// corner, and a real click takes the piece nearest to them.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "minigames/MGLens.h"
#include "minigames/MGPentamino.h"
#include "minigames/MiniGameManager.h"
#include "minigames/PentaBoard.h"
#include "scene/MGPuzzleItem.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;

struct Rect {
    int left, top, right, bottom;
    bool Overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// A piece's rectangle on the board and the point a player clicks to take it.
struct Piece {
    Rect rect;
    int grabX, grabY;
};

template <class T> T* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<T*>(manager->Running()) : nullptr;
}

// The pieces once they lie still; empty while the puzzle is not ready.
std::vector<Piece> LensPieces()
{
    std::vector<Piece> pieces;
    MGLens* game = Running<MGLens>();
    if (!game || game->Stage() != 2)
        return pieces;
    for (int n = 0; n < 16; ++n) {
        MGPuzzleItem* piece = game->Piece(n);
        if (!piece || !piece->GetNode() || piece->IsBusy())
            return {};
        const int x = int(piece->GetNode()->GetPosX()), y = int(piece->GetNode()->GetPosY());
        pieces.push_back({ { x - 48, y - 48, x + 48, y + 48 }, x, y });
    }
    return pieces;
}

bool LensHolding()
{
    MGLens* game = Running<MGLens>();
    return game && game->Holding();
}

std::vector<Piece> Pentominoes()
{
    std::vector<Piece> pieces;
    MGPentamino* game = Running<MGPentamino>();
    if (!game)
        return pieces;
    for (int n = 1; n <= PentaBoard::kFigures; ++n) {
        const MGPentamino::Figure* figure = game->FigureAt(n);
        if (!figure || !figure->Item())
            return {};
        Node* item = figure->Item();
        const int x = int(item->GetPosX()), y = int(item->GetPosY());
        const auto& cell = PentaBoard::ShapeOf(n)[0];
        pieces.push_back({ { x, y, x + item->GetWidth(), y + item->GetHeight() },
            x + cell.x * PentaBoard::kCell + 22, y + cell.y * PentaBoard::kCell + 22 });
    }
    return pieces;
}

bool PentominoHeld()
{
    MGPentamino* game = Running<MGPentamino>();
    return game && game->Held();
}

// Once the pieces lie still: logs how many lie under the hint window, then
// takes the one nearest to its buttons by a real press and says whether it
// is held.
struct Taker {
    std::vector<Piece> (*pieces)();
    bool (*held)();
    int phase = 0;
    int x = 0, y = 0;

    void Step(e2e::Pass& pass)
    {
        if (phase == 0) {
            const std::vector<Piece> all = pieces();
            WidgetBase* hint = WidgetManager::Instance()->FindWidget("Hint");
            if (all.empty() || !hint || !hint->shown)
                return;
            const Rect buttons { hint->x, hint->y, hint->x + hint->width, hint->y + hint->height };
            int under = 0, best = INT_MAX;
            for (const Piece& piece : all) {
                under += piece.rect.Overlaps(buttons) ? 1 : 0;
                const int dx = piece.grabX - (buttons.left + buttons.right) / 2;
                const int dy = piece.grabY - (buttons.top + buttons.bottom) / 2;
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    x = piece.grabX;
                    y = piece.grabY;
                }
            }
            LogLine("probe: " + std::to_string(all.size()) + " pieces, " + std::to_string(under)
                + " under the hint window");
            pass.Capture("scattered");
            e2e::MoveDesign(x, y)(pass);
        } else if (phase == 1) {
            e2e::MoveDesign(x + 1, y)(pass);
        } else if (phase == 3) {
            e2e::PressDesign(x + 1, y)(pass);
        } else if (phase == 5) {
            LogLine(std::string("probe: the nearest piece is ") + (held() ? "held" : "not held"));
        } else if (phase > 5) {
            return;
        }
        ++phase;
    }
};

TEST(PuzzleScatter, NoPieceLiesUnderTheHintButtonsAndTheNearestOneCanBeTaken)
{
    struct Case {
        const char* level;
        std::vector<Piece> (*pieces)();
        bool (*held)();
        const char* count;
    };
    for (const Case& c : { Case { "MGLens", &LensPieces, &LensHolding, "16 pieces" },
             Case { "MGPentamino", &Pentominoes, &PentominoHeld, "12 pieces" } }) {
        SCOPED_TRACE(c.level);
        e2e::Game game;
        game.maxGameFrames = 600;
        game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel(c.level));
        auto taker = std::make_shared<Taker>(Taker { c.pieces, c.held });
        game.At(e2e::EveryGameFrame(), [taker](e2e::Pass& pass) {
            if (pass.Frame() > kSceneShown + 30)
                taker->Step(pass);
            if (taker->phase > 5)
                pass.Close();
        });
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_TRUE(e2e::InOrder(run.GameLog(), { std::string("Load Level Map ") + c.level,
                                                    std::string("probe: ") + c.count + ", 0 under the hint window",
                                                    "probe: the nearest piece is held" }))
            << run.Describe();
        e2e::Image scattered = run.Frame("scattered");
        ASSERT_FALSE(scattered.Empty());
        scattered.KeepAsPng(std::string("scatter_") + c.level);
    }
}

} // namespace
