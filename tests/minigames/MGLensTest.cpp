// The lens picture on a map of plain nodes: the scatter at the first
// frames, carrying, turning, locking within the accuracy and not beyond,
// the finishing fade and its completion, the skip, and missing pieces.
#include "minigames/MGLens.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Start lays out the puzzle and runs the scatter, PickUp takes a piece in hand, and Carry puts it
// near its home. Pieces are addressed by their number, 0 to 15, both as nodes (NodeOf) and as the
// game's own items (Piece).
class LensTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        engine.Lend(render);
        // Set once for all tests; it must match the 20 ms that Frames gives the timers.
        render.frameDelta = 20.0f;
        quest = &objects.MakeQuestLogic();
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        objects.MakeTimers().ResumeAll();
        VarDB::Instance()->SetInt("MGCompleteTime", 300);
        VarDB::Instance()->SetInt("MGRandomSeed", 5);
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        // The game goes before the nodes it works on. quest needs no null check here, since SetUp
        // makes it for every test.
        manager.Clear();
        quest->gameMap = nullptr;
        map.Clear();
        engine.End();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name, float x, float y, int z, bool shown = true)
    {
        Node* node = new Node(name);
        node->layer = 6;
        node->hitMask = NameHasHitMask(name);
        map.AddNode(node);
        node->Register();
        node->SetPosition(x, y, z);
        node->SetVisible(shown);
        return node;
    }
    // Pieces on a 4 x 4 grid (but `missing`), their fixed images, the
    // shadow and the finished picture; then the start and the scatter.
    void Start(int missing = -1)
    {
        for (int i = 0; i < 16; ++i) {
            // Column is i % 4 and row is i / 4, 64 pixels apart: piece 6 is in column 2, row 1, at
            // (528, 364). These places are the homes the pieces have to return to.
            const float x = 400.0f + 64.0f * float(i % 4), y = 300.0f + 64.0f * float(i / 4);
            // A missing piece loses its movable node but keeps its fixed image. The z of 10 + i
            // gives each piece a height of its own, which the tests look for after a piece is put
            // down.
            if (i != missing)
                Add("Lens_" + std::to_string(i), x, y, 10 + i);
            Add("t_Lens_" + std::to_string(i), x, y, 5, false);
        }
        Add("t_Sh", 0, 0, 2, false);
        // (496, 396) is the middle of the grid, whose places run from 400 to 592 across and from
        // 300 to 492 down.
        Add("t_Puzzle_Complete", 496, 396, 30, false);
        auto owned = std::make_unique<MGLens>();
        game = owned.get();
        manager.Register("MGLens", std::move(owned));
        manager.SetActiveMiniGame("MGLens");
        Frames(3);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(20);
        }
    }
    Node* NodeOf(int n) { return map.GetNode("Lens_" + std::to_string(n)); }
    // Hovers and picks the piece up; it comes to rest first.
    void PickUp(int n)
    {
        // 120 frames are 2.4 seconds, enough for the scatter to end before the piece is taken.
        Frames(120);
        game->OnMouseOver(NodeOf(n));
        game->OnMouseDown(NodeOf(n), 0);
    }
    // The carried piece at home's angle, off home by (dx, dy).
    void Carry(int n, float dx, float dy)
    {
        MGPuzzleItem* piece = game->Piece(n);
        // Angle and target angle are set together, so no turn is left to run and the distance from
        // home alone decides. The piece must exist: Piece gives null for one the map lacks.
        piece->motion.angle = piece->motion.targetAngle = piece->motion.homeAngle;
        piece->SetPosition(-1, piece->motion.homeX + dx, piece->motion.homeY + dy, 0);
        // The tests read placed right after Carry, with no frame between, so a lock has to happen
        // within this call and not in a later update.
        game->OnMouseOver(NodeOf(n));
    }

    ENG_Render render;
    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGLens* game = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(LensTest, TheScatterSendsEachPieceToItsOwnEdgePlaceTurnedByQuarters)
{
    Start();
    EXPECT_EQ(game->Stage(), 2);
    std::set<std::pair<int, int>> targets;
    for (int n = 0; n < 16; ++n) {
        const PuzzleItemMotion& motion = game->Piece(n)->motion;
        // Targets are compared as whole pixels. Sixteen different entries in the set mean that no
        // two pieces were sent to the same spot.
        targets.insert({ int(motion.targetX), int(motion.targetY) });
        EXPECT_EQ(std::fmod(motion.targetAngle, 90.0f), 0.0f);
    }
    EXPECT_EQ(targets.size(), 16u);
    for (const lens::Place& place : game->Places())
        EXPECT_TRUE(targets.count({ place.x, place.y })) << place.x << "," << place.y;
    // 2 is the z Start gives t_Sh, the lowest in the layout; the fixed images lie at 5 and the
    // pieces from 10 up.
    EXPECT_EQ(MGLens::LowestZ(), 2);
}

TEST_F(LensTest, ACarriedPieceLocksWithinFivePixelsAndNotAtSix)
{
    Start();
    PickUp(3);
    ASSERT_TRUE(game->Holding());
    EXPECT_EQ(NodeOf(3)->GetZ(), lens::kCarriedZ);
    EXPECT_EQ(game->Shadow()->GetNode()->GetZ(), lens::kShadowZ);
    Carry(3, 6, 0);
    EXPECT_FALSE(game->Piece(3)->placed);
    Carry(3, 0, -6);
    EXPECT_FALSE(game->Piece(3)->placed);
    // The accuracy holds for each axis by itself: (5, -5) is about 7 pixels from home in a
    // straight line, farther than the 6 refused above, and still locks.
    Carry(3, 5, -5);
    EXPECT_TRUE(game->Piece(3)->placed);
    EXPECT_FALSE(game->Holding());
    // Dropped 5 pixels off, the piece is moved exactly home; then its node is hidden and the fixed
    // image stands in for it.
    EXPECT_EQ(NodeOf(3)->GetPosX(), game->Piece(3)->motion.homeX);
    EXPECT_FALSE(NodeOf(3)->visible);
    EXPECT_TRUE(map.GetNode("t_Lens_3")->visible);
    // A locked piece is not picked up again.
    game->OnMouseDown(NodeOf(3), 0);
    EXPECT_FALSE(game->Holding());
}

TEST_F(LensTest, FourQuarterTurnsBringTheAngleBackAndRightClicksNeedACarriedPiece)
{
    Start();
    Frames(120);
    game->OnMouseOver(NodeOf(0));
    const float before = game->Piece(0)->motion.targetAngle;
    game->OnMouseDown(NodeOf(0), 1); // not holding: nothing
    EXPECT_EQ(game->Piece(0)->motion.targetAngle, before);
    game->OnMouseDown(NodeOf(0), 0);
    for (int turn = 1; turn <= 4; ++turn) {
        game->OnMouseDown(NodeOf(0), 1);
        Frames(60);
        // AngleDistance goes the short way round, so the turns read 90, 180, 90 and 0: the third,
        // 270 degrees on, is 90 away from the start. The 60 frames before it let the turn finish.
        EXPECT_EQ(PuzzleItemMotion::AngleDistance(game->Piece(0)->motion.angle, before), turn == 4 ? 0.0f : (turn == 2 ? 180.0f : 90.0f))
            << turn;
        EXPECT_EQ(PuzzleItemMotion::AngleDistance(game->Shadow()->motion.angle, game->Piece(0)->motion.angle), 0.0f);
    }
    // Four quarters add up to 360, yet the angle must be kept from 0 up to but not including 360.
    EXPECT_TRUE(game->Piece(0)->motion.angle >= 0.0f && game->Piece(0)->motion.angle < 360.0f);
    // Put down: back at its own z.
    game->OnMouseDown(NodeOf(0), 0);
    EXPECT_FALSE(game->Holding());
    EXPECT_EQ(NodeOf(0)->GetZ(), 10);
}

TEST_F(LensTest, APressTakesThePieceItIsOnWhateverTheHoverSawLast)
{
    Start();
    Frames(120);
    // The hover saw piece 0 last; the mouse has left it since.
    game->OnMouseOver(NodeOf(0));
    // Null stands for a press with no node under it. Piece 0 is still the last one hovered and
    // must not be taken for that reason.
    game->OnMouseDown(nullptr, 0);
    EXPECT_FALSE(game->Holding()) << "a press beside every piece takes none";
    game->OnMouseDown(NodeOf(5), 0);
    ASSERT_TRUE(game->Holding());
    // The press itself moves the hover on to piece 5; no OnMouseOver call came before it.
    EXPECT_EQ(game->Hovered(), game->Piece(5));
    EXPECT_EQ(NodeOf(5)->GetZ(), lens::kCarriedZ);
    EXPECT_EQ(NodeOf(0)->GetZ(), 10);
}

TEST_F(LensTest, TheLastLockFadesThePictureInWithinHalfASecondThenCompletesOnce)
{
    Start();
    for (int n = 0; n < 16; ++n) {
        PickUp(n);
        Carry(n, 1, 1);
        ASSERT_TRUE(game->Piece(n)->placed) << n;
    }
    EXPECT_EQ(game->Stage(), 4);
    Node* finished = map.GetNode("t_Puzzle_Complete");
    EXPECT_TRUE(finished->visible);
    // The finished picture fades in while the fixed images fade out. A steady fade over 500 ms
    // would stand near 132 and 122 at 260 ms, so the limits below leave room on both sides.
    Frames(13); // 0.26 s
    EXPECT_FALSE(game->IsCompleted());
    EXPECT_GT(finished->entity.transparency, 100);
    EXPECT_LT(finished->entity.transparency, 255);
    EXPECT_LT(map.GetNode("t_Lens_0")->entity.transparency, 155);
    // 28 frames in all, 560 ms, just past the half second.
    Frames(15);
    EXPECT_TRUE(game->IsCompleted());
    Frames(3);
    EXPECT_EQ(tasks, std::vector<std::string> { "MGLens_Complete" });
}

TEST_F(LensTest, TheSkipSendsThePiecesHomeAndLocksThem)
{
    Start();
    // The skip is made with a piece in hand, to show that it lets go of it.
    PickUp(2);
    game->AutoSolve();
    EXPECT_EQ(game->Stage(), 1);
    EXPECT_FALSE(game->Holding());
    for (int n = 0; n < 16; ++n) {
        // No frame has run since the skip, so the targets are checked and not where the pieces
        // are. Angles are compared by distance, because 0 and 360 are the same direction.
        const PuzzleItemMotion& motion = game->Piece(n)->motion;
        EXPECT_EQ(motion.targetX, motion.homeX);
        EXPECT_LE(PuzzleItemMotion::AngleDistance(motion.targetAngle, motion.homeAngle), 0.01f);
    }
}

TEST_F(LensTest, AMissingPieceWarnsAndTheOthersStillFinish)
{
    Start(7);
    EXPECT_TRUE(Warned("Can't load puzzle texture: Lens_7"));
    EXPECT_EQ(game->Piece(7), nullptr);
    for (int n = 0; n < 16; ++n) {
        // Piece 7 is null and Carry would dereference it. The remaining fifteen must be enough to
        // reach the finishing stage.
        if (n == 7)
            continue;
        PickUp(n);
        Carry(n, 0, 0);
    }
    EXPECT_EQ(game->Stage(), 4);
}

} // namespace
