// The code wheels: the lock's rules as tables (turns, wrapping, rolling,
// the skip's wait, the short way to the right digits from every start),
// the puzzle pieces' tween and quest items, and the puzzle on a map of
// plain nodes with its bad data.
#include "minigames/CodeLock.h"
#include "minigames/MGCode.h"
#include "minigames/MiniGameManager.h"
#include "minigames/PuzzlePiece.h"
#include "app/Random.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include <cmath>

namespace {

constexpr double kStep = CodeLock::kDigitStep;
constexpr double kBase = -300.0;
// The strip holds the digits 1 to 9 and no 0, so its height is nine steps and a wrapping wheel is
// shifted by exactly this much.
constexpr double kHeight = 9 * kStep;

// Rolls until every wheel rests (at most 1000 frames of 20 ms).
void RollToRest(CodeLock& lock, double speed = 200.0)
{
    // The frame limit keeps a wheel that fails to stop from hanging the test. At the default speed
    // 1000 frames cover 4000 units, while the longest way, eight digits, is 1312.
    for (int frame = 0; frame < 1000 && lock.AnyMoving(); ++frame)
        lock.Step(0.02, speed);
}

TEST(CodeLock, TurnsMoveOneDigitAndWrapFromNineToOneAndBack)
{
    struct Case {
        int digit;
        bool forward;
        int digitAfter;
        double currentAfter; // strip y right after the turn
        double targetAfter;
        double patch;
    };
    // Digit d rests at kBase + (d - 1) * kStep. A turn on from 9 first shifts the strip by its
    // height, from 8 steps above the base to 1 below, and rolls one step up to digit 1. The patch
    // stands one height further on and covers the gap; a turn back from 1 mirrors this.
    const Case cases[] = {
        { 4, true, 5, kBase + 3 * kStep, kBase + 4 * kStep, 0.0 },
        { 4, false, 3, kBase + 3 * kStep, kBase + 2 * kStep, 0.0 },
        { 9, true, 1, kBase - kStep, kBase, kHeight },
        { 1, false, 9, kBase + 9 * kStep, kBase + 8 * kStep, -kHeight },
        { 8, true, 9, kBase + 7 * kStep, kBase + 8 * kStep, 0.0 },
        { 2, false, 1, kBase + kStep, kBase, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.digit) + (c.forward ? " on" : " back"));
        CodeLock lock;
        // The arguments are the base, the strip height, the right digit and the starting digit.
        lock.AddWheelAt(kBase, kHeight, 5, c.digit);
        ASSERT_TRUE(lock.Turn(0, c.forward));
        const CodeLock::Wheel& wheel = lock.At(0);
        EXPECT_EQ(wheel.digit, c.digitAfter);
        EXPECT_DOUBLE_EQ(wheel.currentY, c.currentAfter);
        EXPECT_DOUBLE_EQ(wheel.targetY, c.targetAfter);
        EXPECT_DOUBLE_EQ(wheel.patchOffset, c.patch);
        // The patch shows exactly while a wrapping strip rolls.
        EXPECT_EQ(wheel.PatchVisible(), c.patch != 0.0);
        // A rolling wheel ignores turns.
        EXPECT_FALSE(lock.Turn(0, !c.forward));
        // The digit changes at the moment of the turn, not on arrival, so a refused turn must
        // leave it at the new value.
        EXPECT_EQ(wheel.digit, c.digitAfter);
        RollToRest(lock);
        EXPECT_DOUBLE_EQ(wheel.currentY, CodeLock::Wheel::DigitY(kBase, c.digitAfter));
        EXPECT_FALSE(wheel.PatchVisible());
    }
}

TEST(CodeLock, AStepStopsExactlyOnTheTarget)
{
    CodeLock lock;
    lock.AddWheelAt(kBase, kHeight, 2, 1);
    ASSERT_TRUE(lock.Turn(0, true));
    // 164 units at 100 a second: 1.6 s leaves 4 units, the next second
    // lands on the target instead of passing it.
    lock.Step(1.6, 100.0);
    EXPECT_NEAR(lock.At(0).currentY, kBase + kStep - 4.0, 1e-9);
    // The digit has been the right one since the turn, yet the lock stays closed while the strip
    // is still rolling.
    EXPECT_FALSE(lock.IsOpen());
    EXPECT_TRUE(lock.Step(1.0, 100.0));
    EXPECT_DOUBLE_EQ(lock.At(0).currentY, kBase + kStep);
}

TEST(CodeLock, TheSkipWaitsUntilTheFarthestStripArrives)
{
    struct Case {
        double largest;
        double speed;
        unsigned ms;
    };
    // The wait is the whole seconds of the roll plus one: 1312 / 100 is 13.12, cut to 13, which
    // gives 14000 ms. A speed of 0 gives one second instead of a division by zero.
    const Case cases[] = {
        { 8 * kStep, 200.0, 7000 }, // trunc(1312 / 200) = 6
        { 0.0, 200.0, 1000 },
        { kStep, 300.0, 1000 },
        { 8 * kStep, 100.0, 14000 },
        { 100.0, 0.0, 1000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeLock::SkipTime(c.largest, c.speed), c.ms) << c.largest << " at " << c.speed;

    // The skip sends each strip from where it stands, wrapping or not.
    CodeLock lock;
    lock.AddWheelAt(kBase, kHeight, 9, 1);
    lock.AddWheelAt(kBase, kHeight, 3, 9);
    ASSERT_TRUE(lock.Turn(1, true)); // 9 -> 1, wrapping
    // Unlike Turn, SolveAll also redirects a wheel that is rolling. Wheel 0 has 8 steps to go from
    // 1 to 9. Wheel 1 has just been shifted to one step below the base and needs 3 steps to digit
    // 3, so the larger distance returned is 8 steps.
    EXPECT_DOUBLE_EQ(lock.SolveAll(), 8 * kStep);
    EXPECT_TRUE(lock.At(1).PatchVisible());
    RollToRest(lock);
    EXPECT_TRUE(lock.IsOpen());
    EXPECT_EQ(lock.At(1).digit, 3);
}

TEST(CodeLock, EveryStartOpensTheShortWayRoundAndNeverStartsOpen)
{
    for (int right = 1; right <= 9; ++right)
        for (int start = 1; start <= 9; ++start) {
            CodeLock lock;
            lock.AddWheelAt(kBase, kHeight, right, start);
            const auto turns = lock.Solve();
            // Nine digits lie in a circle, so none is more than four turns away: from 1 to 6 it
            // takes five turns on, but only four back through 9, 8 and 7.
            EXPECT_LE(turns.size(), 4u);
            for (const auto& [wheel, forward] : turns) {
                ASSERT_TRUE(lock.Turn(wheel, forward));
                // Each turn has to come to rest before the next, because a rolling wheel refuses
                // to turn and the ASSERT above would fail.
                RollToRest(lock);
            }
            EXPECT_TRUE(lock.IsOpen()) << start << " to " << right;
        }
    Random random(3);
    for (int i = 0; i < 200; ++i) {
        CodeLock lock;
        // The right digit runs through 1 to 9 over and over, so each is tried at least 22 times
        // against random starting digits.
        const CodeLock::Wheel& wheel = lock.AddWheel(kBase, kHeight, 1 + i % 9, random);
        EXPECT_NE(wheel.digit, wheel.right);
        EXPECT_TRUE(CodeLock::ValidDigit(wheel.digit));
    }
    CodeLock none;
    // A lock without wheels has nothing to wait for and reports itself open from the first step.
    EXPECT_TRUE(none.Step(0.02, 200.0));
}

TEST(PieceTween, ReachesItsTargetExactlyAndReportsThatFrameOnly)
{
    struct Case {
        float value, target, speed, dt;
        bool changed;
        float after;
    };
    // Speed is in units per second: 7 * 0.1 moves 0 to 0.7. The next step would reach 1.4 and is
    // held at the target 1. A tween already at its target reports no change, so the caller has
    // nothing to redraw.
    const Case cases[] = {
        { 0.0f, 1.0f, 7.0f, 0.1f, true, 0.7f },
        { 0.7f, 1.0f, 7.0f, 0.1f, true, 1.0f }, // reached in the middle of the frame
        { 1.0f, 1.0f, 7.0f, 0.1f, false, 1.0f },
        { 1.0f, 0.0f, 7.0f, 1.0f, true, 0.0f },
        { 90.0f, 100.0f, 10.0f, 0.5f, true, 95.0f },
    };
    for (const Case& c : cases) {
        PieceTween tween { c.value, c.target, c.speed };
        EXPECT_EQ(tween.Step(c.dt), c.changed) << c.value << " to " << c.target;
        EXPECT_FLOAT_EQ(tween.value, c.after);
    }
    EXPECT_EQ(PuzzlePiece::AlphaOf(128, 1.0f), 128);
    // 255 * 0.5 is 127.5, and the fraction is cut off rather than rounded.
    EXPECT_EQ(PuzzlePiece::AlphaOf(255, 0.5f), 127);
    EXPECT_EQ(PuzzlePiece::AlphaOf(255, 0.0f), 0);
}

// A node kind that copies itself (the engine's pictures need a renderer).
struct CopyNode : Node {
    explicit CopyNode(const std::string& nodeName, int nodeLayer = 5)
    {
        name = nodeName;
        layer = nodeLayer;
        // The name decides whether a node has a hit mask, so the flag is worked out here and again
        // in Clone.
        hitMask = NameHasHitMask(nodeName);
    }
    CopyNode(const CopyNode& other) : Node(other) {}
    Node* Clone(const std::string& newName) override
    {
        auto* copy = new CopyNode(*this);
        copy->name = newName;
        // The copy constructor brought over the flag of the old name; the copy must follow its
        // own.
        copy->hitMask = NameHasHitMask(newName);
        return copy;
    }
};

class PuzzleMapTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        // The input and renderer are members of the fixture and the engine only borrows them, so
        // they have to outlive its use of them.
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
    }
    void TearDown() override
    {
        // The mini games go first, while the nodes they point to still exist. The quest manager
        // then lets go of the map before the map is emptied, and the fixture's own objects are
        // taken down last.
        manager.Clear();
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->gameMap = nullptr;
        map.Clear();
        engine.End();
        InstallRandom(nullptr);
        QuestFixture::TearDown();
    }
    QUItemManager* StartLevel(const std::string& mapXml)
    {
        // The map file has to be on disk before the level that names it is used. The level id
        // MGCode is also the name under which the tests register the mini game.
        Write("maps/MGCode.xml", mapXml);
        QUItemManager* quest = LoadGame("<Level id=\"MGCode\" nodeMapFile=\"resources/maps/MGCode.xml\" "
                                        "GameModeT=\"mini\"/>");
        QULevelManager::Instance()->SetActiveLevel("MGCode");
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        return quest;
    }
    Node* Add(const std::string& name, float x, float y, int layer = 5)
    {
        Node* node = new CopyNode(name, layer);
        map.AddNode(node);
        node->SetPosition(x, y);
        return node;
    }
    void Frame(uint32_t ms = 20)
    {
        // The frame time is set first because the update reads it from the renderer. The input
        // flags are cleared only after the manager has seen them, and timers run last, so what
        // they change is seen by the manager in the next frame.
        render.frameDelta = float(ms);
        manager.Update(0, 0, true);
        input.ResetFrameFlags();
        TimerManager::Instance()->Update(ms);
    }

    ENG_Input input;
    ENG_Render render;
    LMap map;
    MiniGameManager manager;
};

TEST_F(PuzzleMapTest, APieceDeletesTheQuestItemsOfItsMainNodeAndCopiesByTheirOwnNames)
{
    QUItemManager* quest = StartLevel("<map><nodes/></map>");
    Node* arrow = Add("Arrow", 100, 100);
    {
        // The inner block ends the piece's life, so that the checks after it see what its
        // destructor removes.
        PuzzlePiece piece(arrow);
        Node* hover = piece.FindHover();
        ASSERT_NE(hover, nullptr);
        EXPECT_EQ(hover->name, "Arrow_hover");
        EXPECT_EQ(hover->GetZ(), arrow->GetZ() + 1);
        EXPECT_EQ(hover->entity.blendMode, 1);
        EXPECT_EQ(map.GetNode("Arrow_hover"), hover);
        EXPECT_EQ(piece.GetMainNode(), arrow);
        EXPECT_TRUE(piece.Contains(hover) && piece.Contains(arrow));
        ASSERT_NE(quest->FindItem("Arrow"), nullptr);
        ASSERT_NE(quest->FindItem("Arrow_hover"), nullptr);
        EXPECT_EQ(quest->FindItem("Arrow")->mouseOverState, "none");

        // A hover of 1 with a maximum of 128 lights the copy at 128; the
        // main node keeps its own transparency.
        piece.hoverMaxAlpha = 128;
        piece.SetHoverTarget(1.0f);
        // A whole second is enough for the tween to arrive: 1 * 128 gives the copy a transparency
        // of 128.
        piece.Step(1.0f);
        EXPECT_EQ(hover->entity.transparency, 128);
        EXPECT_EQ(arrow->entity.transparency, 255);
        piece.SetHoverNow(0.0f);
        piece.SetHoverTarget(1.0f);
        piece.Step(1.0f);
        // After SetHoverNow(0) a new target does not light the copy again; a full second later it
        // is still at 0.
        EXPECT_EQ(hover->entity.transparency, 0);

        piece.SetCursorState("take");
        EXPECT_EQ(quest->FindItem("Arrow_hover")->mouseOverState, "take");

        // Set up again: the old hover copy is replaced, not stacked.
        piece.Init(arrow);
        // Init on the same node must leave a single hover copy on the map; a second one would be
        // drawn over the first.
        EXPECT_EQ(map.GetNodes("Arrow_hover").size(), 1u);
        EXPECT_EQ(piece.FindShadow(), nullptr);
        Node* shadow = piece.AddShadowCopy(arrow);
        ASSERT_NE(shadow, nullptr);
        EXPECT_FLOAT_EQ(shadow->GetPosX(), 102.0f);
        // The shadow, set 2 units to the right, is only a picture and gets no quest item, unlike
        // the hover copy.
        EXPECT_EQ(quest->FindItem("Arrow_shadow"), nullptr);
    }
    // Gone with the piece: the main node's item too; the nodes stay.
    EXPECT_EQ(quest->FindItem("Arrow"), nullptr);
    EXPECT_EQ(quest->FindItem("Arrow_hover"), nullptr);
    EXPECT_NE(map.GetNode("Arrow_hover"), nullptr);

    // Nothing to copy: a warning and no copy.
    PuzzlePiece empty;
    EXPECT_EQ(empty.AddHoverCopy(nullptr), nullptr);
    Node camera("camera");
    // A plain Node gives no copy to add. Both refused calls return null, leave the piece without
    // children and log a warning, which makes at least two.
    EXPECT_EQ(empty.AddItemCopy(&camera), nullptr);
    EXPECT_TRUE(empty.children.empty());
    EXPECT_GE(Warnings().size(), 2u);
}

TEST_F(PuzzleMapTest, TheSubstringLookupsFollowKeyOrder)
{
    StartLevel("<map><nodes/></map>");
    PuzzlePiece piece;
    piece.AddHoverCopy(Add("A", 10, 10));
    piece.AddHoverCopy(Add("A_2", 50, 10));
    EXPECT_EQ(piece.FindHover("A")->name, "A_hover");
    // The children are ordered by name and '2' sorts before 'h', so A_2_hover comes first although
    // A was added first. Given the name A, the lookup above still finds A_hover.
    EXPECT_EQ(piece.FindHover()->name, "A_2_hover");
}

TEST_F(PuzzleMapTest, TheCodeWheelsLeaveOutBadWheelsAndOpenByTheArrows)
{
    StartLevel("<map><nodes/><mg>"
               "<wheel right_position=\"4\"/>"   // Code_Wheel_1
               "<wheel/>"                         // skipped, no number
               "<wheel right_position=\"0\"/>"   // Code_Wheel_2: outside 1..9
               "<wheel right_position=\"x\"/>"   // Code_Wheel_3: not a number
               "<wheel right_position=\"6\"/>"   // Code_Wheel_4: no node
               "<wheel right_position=\"2\"/>"   // Code_Wheel_5
               "</mg></map>");
    VarDB::Instance()->SetInt("MGCode_Rotation_Speed", 0);
    // Node 4 is left out on purpose, so that the wheel with right digit 6 finds no node.
    for (int n : { 1, 2, 3, 5 })
        Add("Code_Wheel_" + std::to_string(n), 100.0f * n, -300.0f, 4);
    Add("Code_Arrow_BL", 100, 500, 6);
    Add("t_Code_Arrow_BL_Press", 100, 500, 6);
    manager.Register("MGCode", std::make_unique<MGCode>());
    // The context comes before the activation, because the mini game looks up its wheels and
    // arrows on the map when it starts.
    manager.SetContext(engine.get(), &map, nullptr);
    manager.SetActiveMiniGame("MGCode");
    auto* code = dynamic_cast<MGCode*>(manager.Running());
    ASSERT_NE(code, nullptr);

    // Only wheels 1 and 5 are kept, and the lock numbers them without gaps: index 1 is
    // Code_Wheel_5. An index in the lock is therefore not the number in the node's name.
    ASSERT_EQ(code->Lock().Count(), 2);
    EXPECT_EQ(code->Lock().At(0).right, 4);
    EXPECT_EQ(code->Lock().At(1).right, 2);
    EXPECT_EQ(code->WheelNode(1)->name, "Code_Wheel_5");
    EXPECT_DOUBLE_EQ(code->RotationSpeed(), 200.0);
    const std::vector<std::string> warnings = Warnings();
    auto warned = [&](const std::string& part) {
        for (const std::string& line : warnings)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(warned("Setting MGCode_Rotation_Speed = 0 is not above 0; the default 200 is used"));
    EXPECT_TRUE(warned("the right digit of Code_Wheel_2 is 0, not 1 to 9"));
    EXPECT_TRUE(warned("the right digit of Code_Wheel_3 is not a whole number"));
    EXPECT_TRUE(warned("no node Code_Wheel_4"));
    // Each kept wheel has its patch, hidden while at rest.
    ASSERT_NE(map.GetNode("Code_Wheel_1_patch"), nullptr);
    EXPECT_FALSE(map.GetNode("Code_Wheel_1_patch")->visible);

    // The arrow below the first wheel turns it on; pressed, it hides for
    // 500 ms behind its pressed picture and a second press meanwhile does
    // nothing.
    Frame();
    Node* arrow = map.GetNode("Code_Arrow_BL");
    const int before = code->Lock().At(0).digit;
    code->OnMouseDown(arrow, 0);
    // One digit on with the wrap: 4 % 9 + 1 is 5 and 9 % 9 + 1 is 1.
    EXPECT_EQ(code->Lock().At(0).digit, before % 9 + 1);
    EXPECT_FALSE(arrow->visible);
    EXPECT_TRUE(map.GetNode("t_Code_Arrow_BL_Press")->visible);
    // 30 frames of 20 ms make 600 ms, just past the 500 ms for which the arrow is hidden.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(arrow->visible);
    EXPECT_FALSE(map.GetNode("t_Code_Arrow_BL_Press")->visible);

    // The wheel over a strip: down turns on, up back.
    const int second = code->Lock().At(1).digit;
    // A wheel value of 2 turns the strip back and 3 turns it on, as the solving loop below also
    // relies on.
    code->OnMouseWheel(code->WheelNode(1), 2);
    EXPECT_EQ(code->Lock().At(1).digit, second == 1 ? 9 : second - 1);
    for (int i = 0; i < 100 && code->Lock().AnyMoving(); ++i)
        Frame();

    // Solved by turns; completes once after the complete time.
    for (int guard = 0; guard < 40 && !code->IsSolved(); ++guard) {
        const auto turns = code->Lock().Solve();
        if (!turns.empty())
            code->OnMouseWheel(code->WheelNode(turns.front().first), turns.front().second ? 3 : 2);
        for (int i = 0; i < 100 && code->Lock().AnyMoving(); ++i)
            Frame();
        Frame();
    }
    ASSERT_TRUE(code->IsSolved());
    // Once solved, the game takes no more input, so a late press cannot turn a wheel away from its
    // right digit.
    EXPECT_FALSE(code->mPressEnabled || code->mWheelEnabled || code->mHoverEnabled);
    // Completion comes some time after solving, so up to 200 frames, or 4 seconds, are allowed for
    // it.
    for (int i = 0; i < 200 && !code->IsCompleted(); ++i)
        Frame();
    EXPECT_TRUE(code->IsCompleted());
    EXPECT_TRUE(manager.completeTasksRun);
}

TEST_F(PuzzleMapTest, WithoutWheelsTheLockIsOpenAtOnceAndAMissingSectionWarns)
{
    StartLevel("<map><nodes/></map>");
    manager.Register("MGCode", std::make_unique<MGCode>());
    manager.SetContext(engine.get(), &map, nullptr);
    manager.SetActiveMiniGame("MGCode");
    auto* code = dynamic_cast<MGCode*>(manager.Running());
    ASSERT_NE(code, nullptr);
    // No wheels means no strip to wait for, so a single frame is enough to solve the puzzle.
    Frame();
    EXPECT_TRUE(code->IsSolved());
    bool warned = false;
    for (const std::string& line : Warnings())
        warned |= line.find("Game: Load map error: Can't find \"nodes\" section!") == 0;
    EXPECT_TRUE(warned);
}

} // namespace
