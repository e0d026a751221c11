// The ring fountain on a map of plain nodes: turning rings, presses
// ignored while a ring turns or a setting waits for its check, a symbol
// completing once, the skip, off-step starting angles and missing nodes.
#include "minigames/MGFontain.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/minigames/FountainSymbols.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A node kind that copies itself (the engine's pictures need a renderer).
struct CopyNode : Node {
    explicit CopyNode(const std::string& nodeName)
    {
        name = nodeName;
        layer = 6;
        hitMask = NameHasHitMask(nodeName);
    }
    CopyNode(const CopyNode& other) : Node(other) {}
    Node* Clone(const std::string& newName) override
    {
        auto* copy = new CopyNode(*this);
        copy->name = newName;
        // The hit mask comes from the new name, not from the source's, so a copy is clickable or
        // not by what it is called itself.
        copy->hitMask = NameHasHitMask(newName);
        return copy;
    }
};

// Start builds the level and hands the game to the manager, Frames advances it, Turn makes one
// whole turn, and Completed and tasks show the outcome. The engine is declared before input and
// render, so it is destroyed after both of them.
class FontainTest : public questtest::QuestFixture {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
        manager.map = &map;
        // Level tasks are recorded here instead of being run; a test compares the whole list, so a
        // second completion would show as a second entry.
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        // The game is cleared before the nodes it was started on, and the engine is ended while
        // the lent input and render still exist.
        manager.Clear();
        // quest stays null until Start loads a game, so a test that fails before that must still
        // get through here. The pointer to the map is dropped because the map belongs to this
        // fixture.
        if (quest)
            quest->gameMap = nullptr;
        map.Clear();
        engine.End();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name)
    {
        Node* node = new CopyNode(name);
        map.AddNode(node);
        node->Register();
        return node;
    }
    // Rings at the angles, the symbols (but `missing`), "t_fly", then the
    // start and the frames to the playing stage.
    void Start(std::array<float, 3> angles, const std::string& missing = "")
    {
        // The level needs a map file to load, but its node list is empty: the nodes come from Add,
        // and the fixture's own map is put in place after the level is active.
        Write("maps/MGFontain.xml", "<map><nodes/></map>");
        quest = LoadGame("<Level id=\"MGFontain\" nodeMapFile=\"resources/maps/MGFontain.xml\" GameModeT=\"mini\"/>");
        QULevelManager::Instance()->SetActiveLevel("MGFontain");
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        for (int ring = 0; ring < 3; ++ring)
            if (Node* node = missing == "Ring_" + std::to_string(ring) ? nullptr : Add("Ring_" + std::to_string(ring)))
                node->SetAngleZ(angles[size_t(ring)]);
        // Symbol nodes are named by their number alone, so passing "120" as missing leaves out
        // that symbol, while "Ring_1" or "t_fly" leaves all symbols in.
        for (const auto& [id, setting] : fountaintest::SymbolSettings())
            if (std::to_string(id) != missing)
                Add(std::to_string(id));
        if (missing != "t_fly")
            Add("t_fly");
        // The plain pointer is taken before the move, since owned is empty afterwards. It is meant
        // for use until manager.Clear().
        auto owned = std::make_unique<MGFontain>();
        fountain = owned.get();
        manager.Register("MGFontain", std::move(owned));
        manager.SetActiveMiniGame("MGFontain");
        Frames(3);
    }
    void Frames(int count, uint32_t ms = 20)
    {
        // Render and timers get the same milliseconds, so turns and delays run on one clock:
        // Frames(40) is 800 ms.
        for (int i = 0; i < count; ++i) {
            render.frameDelta = float(ms);
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(ms);
        }
    }
    // A press, then frames until the rings rest and were checked.
    void Turn(int ring, int button = 0)
    {
        // Button 0 adds 60 degrees and button 1 takes 60 away. The wait covers the check as well
        // as the turning, as the next press would otherwise be ignored; the limit of 200 frames, 4
        // seconds, keeps a ring that never rests from hanging the test.
        fountain->OnMouseDown(fountain->RingNode(ring), button);
        for (int i = 0; i < 200 && (!fountain->AllIdle() || fountain->CheckPending()); ++i)
            Frames(1);
    }
    std::string Completed() const
    {
        // One character per symbol in the order of the rules, so "....x" means that just the fifth
        // is completed.
        std::string text;
        for (const auto& symbol : fountain->Rules().Symbols())
            text += symbol.completed ? "x" : ".";
        return text;
    }

    ENG_Input input;
    ENG_Render render;
    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGFontain* fountain = nullptr;
    std::vector<std::string> tasks;
};

TEST_F(FontainTest, TurnsCompleteEachSymbolOnceAndAllOfThemSolve)
{
    // Rings 1 and 2 already stand as symbol "0" wants them; ring 0 is one step short.
    Start({ 300.0f, 180.0f, 60.0f });
    ASSERT_TRUE(fountain->Playable());
    EXPECT_EQ(fountain->mStage, 2);
    EXPECT_EQ(Completed(), "......") << "nothing is checked before the first turn";
    EXPECT_FALSE(map.GetNode("0")->visible);
    // 300 + 60 comes back as 0: symbol "0" (0, 180, 60).
    Turn(0);
    EXPECT_EQ(fountain->RingAngle(0), 0.0f);
    EXPECT_EQ(Completed(), "x.....");
    Frames(40);
    EXPECT_TRUE(map.GetNode("0")->visible);
    // Away and back again: matched a second time, completed once.
    Turn(0, 1);
    Turn(0);
    EXPECT_EQ(Completed(), "x.....");
    // A press while a ring turns does nothing; so does one after the rings
    // came to rest but before their setting was checked.
    fountain->OnMouseDown(fountain->RingNode(1), 0);
    fountain->OnMouseDown(fountain->RingNode(1), 0);
    // One step from 180, not two. No frame has run since the press, so RingAngle gives the angle
    // the ring is heading for.
    EXPECT_EQ(fountain->RingAngle(1), 240.0f);
    // Turn is not used here because it would also wait for the check. This loop stops as soon as
    // the rings rest, which puts the next press in the gap before the check.
    for (int i = 0; i < 200 && !fountain->AllIdle(); ++i)
        render.frameDelta = 20.0f, manager.Update(0, 0, true), TimerManager::Instance()->Update(20);
    fountain->OnMouseDown(fountain->RingNode(1), 0);
    EXPECT_EQ(fountain->RingAngle(1), 240.0f);
    // The remaining symbols by turns, the shorter way round.
    for (const auto& [id, setting] : fountaintest::SymbolSettings())
        for (int ring = 0; ring < 3; ++ring) {
            const int at = int(std::lround(fountain->RingAngle(ring))) % 360;
            // Counts the steps of 60 going upwards. From 240 to 180 it is (180 - 240 + 360) % 360
            // = 300, so five turns; a ring already in place gives 0 and is not pressed.
            for (int turns = (setting[size_t(ring)] - at + 360) % 360 / 60; turns > 0; --turns)
                Turn(ring);
        }
    EXPECT_EQ(Completed(), "xxxxxx");
    Frames(3);
    EXPECT_TRUE(fountain->IsCompleted());
    EXPECT_EQ(tasks, std::vector<std::string> { "MGFontain_Complete" });
}

TEST_F(FontainTest, TheSkipCompletesTheRestAndThePuzzleThreeSecondsLater)
{
    Start({ 0.0f, 0.0f, 0.0f }, "120");
    ASSERT_EQ(fountain->Rules().Symbols().size(), 5u);
    // Button 1 takes ring 2 from 0 back to 300, so one symbol is completed by play before the skip
    // has to deal with the other four.
    Turn(2, 1); // (0, 0, 300)
    EXPECT_EQ(Completed(), "....x");
    fountain->autoSolving = true;
    fountain->AutoSolve();
    // After 60 ms the symbols are all marked but the puzzle is still open. The 170 frames below
    // add 3400 ms, which passes the three seconds.
    Frames(3);
    EXPECT_EQ(Completed(), "xxxxx");
    EXPECT_FALSE(fountain->IsCompleted());
    Frames(170, 20);
    EXPECT_TRUE(fountain->IsCompleted());
}

TEST_F(FontainTest, OffStepAnglesSnapAndMissingRingsOrFlightLeaveItInert)
{
    // 45 lies three quarters of the way from 0 to 60, so it goes to 60, the nearer step.
    Start({ 45.0f, 0.0f, 0.0f });
    EXPECT_TRUE(Warned("Game: MGFontain: Ring_0 starts at 45.000000 degrees, not a multiple of 60; it starts at 60"));
    EXPECT_EQ(fountain->RingAngle(0), 60.0f);
    // Start adds nodes of the same names again, so the old game and then the old nodes have to go
    // first.
    manager.Clear();
    map.Clear();
    for (const char* missing : { "Ring_1", "t_fly" }) {
        Start({ 0.0f, 0.0f, 0.0f }, missing);
        EXPECT_TRUE(Warned(std::string("Game: MGFontain: the level has no ") + missing
            + "; the ring fountain cannot be played"));
        EXPECT_FALSE(fountain->Playable());
        // Ring_0 is present in both cases. Had the press been taken, its angle would read 60 and
        // not 0.
        fountain->OnMouseDown(fountain->RingNode(0), 0);
        Frames(5);
        EXPECT_EQ(fountain->RingAngle(0), 0.0f) << missing;
        EXPECT_FALSE(fountain->IsCompleted());
        manager.Clear();
        map.Clear();
    }
}

} // namespace
