// The pentomino puzzle on a map of plain nodes: drops that snap and that
// do not, a press released without a drag, the board filled by the one
// tiling completing once, the skip, and maps that lack figures or give
// more than twelve.
#include "minigames/MGPentamino.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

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
    // The copy takes the new name but its hit mask is not worked out again from it.
    Node* Clone(const std::string& newName) override
    {
        auto* copy = new CopyNode(*this);
        copy->name = newName;
        copy->SetPosition(copy->x, copy->y, copy->z);
        return copy;
    }
};

// Start writes a full puzzle and Run loads whatever puzzle section it is given; Drag and DragHome
// then play it. Figures are numbered from 1 to 12 while tiling is indexed from 0, so figure n
// belongs at tiling[n - 1].
class PentaminoTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        objects.MakeTimers().ResumeAll();
        VarDB::Instance()->SetInt("MGCompleteTime", 300);
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
        // The solution is taken from the board's own search, so the places written to the map and
        // the places the tests drag to cannot differ.
        tiling = PentaBoard().Tilings(1).at(0);
    }
    void TearDown() override
    {
        manager.Clear();
        // quest is null until Run has loaded a game. The map is a member of this fixture, so the
        // quest must not keep pointing at it.
        if (quest)
            quest->gameMap = nullptr;
        map.Clear();
        QuestFixture::TearDown();
    }
    // The figures (but those left out) in a row below the board, their
    // shadows, the map's solution places, then the start.
    void Start(const std::string& extraFigures = "", int leaveOutFigure = 0, int leaveOutShadow = 0)
    {
        std::string figures;
        // The figures stand 80 pixels apart, from x = 20 for the first to x = 900 for the twelfth.
        // A place is written for a left-out figure too, because places are matched to figures by
        // their order; without it the later ones would move up by one.
        for (int n = 1; n <= 12; ++n) {
            const std::string number = std::to_string(n);
            if (n != leaveOutFigure)
                Add("MGP_Penta_" + number, 20.0f + 80.0f * float(n - 1), 660.0f, 10 + n);
            if (n != leaveOutShadow)
                Add("t_MGP_Penta_Shadow_" + number, 0, 0, 1);
            const auto& place = tiling[size_t(n - 1)];
            figures += "<figure right_x=\"" + std::to_string(place.x) + "\" right_y=\"" + std::to_string(place.y)
                + "\"/>";
        }
        // Extra elements follow the twelve regular ones, so the first of them is element 13.
        Run("<mg>" + figures + extraFigures + "</mg>");
    }
    // The level with that puzzle section, then the start.
    void Run(const std::string& mg)
    {
        // The file has to exist before LoadGame names it. Its node list is empty, as the nodes
        // were already added to the fixture's map, which replaces the quest's map once the level
        // is active.
        Write("maps/MGPentamino.xml", "<map><nodes/>" + mg + "</map>");
        quest = LoadGame("<Level id=\"MGPentamino\" nodeMapFile=\"resources/maps/MGPentamino.xml\" "
                         "GameModeT=\"mini\"/>");
        QULevelManager::Instance()->SetActiveLevel("MGPentamino");
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        // The game moves into the manager, so the plain pointer is taken first and is meant for
        // use until manager.Clear().
        auto owned = std::make_unique<MGPentamino>();
        game = owned.get();
        manager.Register("MGPentamino", std::move(owned));
        manager.SetActiveMiniGame("MGPentamino");
    }
    void Add(const std::string& name, float x, float y, int z)
    {
        Node* node = new CopyNode(name);
        map.AddNode(node);
        node->Register();
        node->SetPosition(x, y, z);
    }
    void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(ms);
        }
    }
    // Only for figures the game has: FigureAt gives null for one that was left out.
    Node* Item(int n) { return game->FigureAt(n)->Item(); }
    // Press, drag the figure's three copies by the move, release: what the
    // registry does with a real drag.
    void Drag(int n, float toX, float toY)
    {
        Node* item = Item(n);
        game->OnMouseDown(item, 0);
        // Measured after the press, because picking up already shifts the figure. Taken before it,
        // the distance would be off by that shift.
        const float dx = toX - item->GetPosX(), dy = toY - item->GetPosY();
        game->BeginDrag(item, 0, 0);
        // BeginDrag has filled this list. The nodes are all moved by the same amount, which keeps
        // the shadow and the hover picture at their distance from the figure; a handle whose node
        // is gone is passed over.
        for (NodeHandle& handle : game->drag.nodes)
            if (Node* node = handle.Get())
                node->SetPosition(node->GetPosX() + dx, node->GetPosY() + dy);
        game->OnMouseUp(item, 0);
        game->OnDragEnd();
    }
    void DragHome(int n)
    {
        const auto& place = tiling[size_t(n - 1)];
        // Let go a few pixels beside the place on purpose, so that a figure found exactly on it
        // must have snapped there.
        Drag(n, float(place.x) + 5.0f, float(place.y) - 3.0f);
    }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGPentamino* game = nullptr;
    PentaBoard::Tiling tiling {};
    std::vector<std::string> tasks;
};

TEST_F(PentaminoTest, FiguresAreShownByCopiesThatLieWhereTheMapPutsThem)
{
    Start();
    // Any warning fails the test, except those that mention WindowMiniGameDialog.
    for (const std::string& warning : Warnings())
        if (warning.find("WindowMiniGameDialog") == std::string::npos)
            ADD_FAILURE() << warning;
    ASSERT_EQ(game->FigureCount(), 12);
    for (int n = 1; n <= 12; ++n) {
        const MGPentamino::Figure* figure = game->FigureAt(n);
        // The map's own node is hidden once its copies stand in for it. It still serves as the
        // measure for the z of the shadow.
        EXPECT_FALSE(map.GetNode("MGP_Penta_" + std::to_string(n))->visible);
        ASSERT_TRUE(figure->Item() && figure->Hover() && figure->Shadow());
        EXPECT_TRUE(figure->Item()->visible);
        EXPECT_FALSE(figure->Shadow()->visible);
        EXPECT_EQ(figure->Item()->GetPosX(), 20.0f + 80.0f * float(n - 1));
        // The shadow lies 2 pixels to the right and one z below the map's node: for figure 12 that
        // is 21 under 22. It stays hidden until the figure is dropped loose.
        EXPECT_EQ(figure->Shadow()->GetPosX(), figure->Item()->GetPosX() + 2.0f);
        EXPECT_EQ(figure->Shadow()->GetZ(), map.GetNode("MGP_Penta_" + std::to_string(n))->GetZ() - 1);
    }
}

TEST_F(PentaminoTest, ADropSnapsNearAFreePlaceAndLiesLooseElsewhere)
{
    Start();
    DragHome(8);
    const auto& place = tiling[7];
    EXPECT_EQ(Item(8)->GetPosX(), float(place.x));
    EXPECT_EQ(Item(8)->GetPosY(), float(place.y));
    // A figure covers five of the board's 60 cells, which leaves 55 free.
    EXPECT_EQ(game->FigureAt(8)->held.size(), 5u);
    EXPECT_FALSE(game->FigureAt(8)->Shadow()->visible);
    EXPECT_EQ(game->Board().FreeCount(), 55);
    EXPECT_EQ(game->Held(), nullptr);

    // Onto the placed figure's cells: it stays where it was dropped, with
    // its shadow, holding nothing.
    Drag(7, float(place.x), float(place.y));
    // Letting go moves a figure 4 pixels to the right, undoing the shift of the press. A loose
    // figure therefore ends 4 beyond the point it was dragged to, while a snapped one ends exactly
    // on its place.
    EXPECT_EQ(Item(7)->GetPosX(), float(place.x) + 4.0f);
    EXPECT_TRUE(game->FigureAt(7)->held.empty());
    EXPECT_TRUE(game->FigureAt(7)->Shadow()->visible);
    EXPECT_EQ(game->Board().FreeCount(), 55);

    // Picked up again, the placed figure's own cells take it back.
    DragHome(8);
    // Picking the figure up must free its cells first, or it would block its own place.
    EXPECT_EQ(Item(8)->GetPosX(), float(place.x));
    EXPECT_EQ(game->Board().FreeCount(), 55);
    // Dragged off, they are free again.
    Drag(8, 40.0f, 40.0f);
    // All 60 are free: the figure gave back its five cells and the loose figure 7 never held any.
    EXPECT_EQ(game->Board().FreeCount(), 60);
    EXPECT_TRUE(game->FigureAt(8)->held.empty());
}

TEST_F(PentaminoTest, APressReleasedWithoutADragDropsTheFigureAgain)
{
    Start();
    DragHome(3);
    const float x = Item(3)->GetPosX(), y = Item(3)->GetPosY();
    // Press and release on the placed figure, nothing moved.
    game->OnMouseDown(Item(3), 0);
    EXPECT_EQ(game->Held(), game->FigureAt(3));
    // The press lifts the figure 4 pixels to the left. A second press while it is held must not
    // add another 4.
    EXPECT_EQ(Item(3)->GetPosX(), x - 4.0f);
    game->OnMouseDown(Item(3), 0); // a press on the held figure does nothing
    EXPECT_EQ(Item(3)->GetPosX(), x - 4.0f);
    game->OnMouseUp(Item(3), 0);
    EXPECT_EQ(game->Held(), nullptr);
    EXPECT_EQ(Item(3)->GetPosX(), x);
    EXPECT_EQ(Item(3)->GetPosY(), y);
    // The cells given up at the press are taken again at the release, so the count is back at 55.
    EXPECT_EQ(game->Board().FreeCount(), 55);
    // A loose figure lands back where it lay.
    const float lx = Item(4)->GetPosX();
    game->OnMouseDown(Item(4), 0);
    // The release comes with no node under the mouse; the held figure is dropped all the same.
    game->OnMouseUp(nullptr, 0);
    EXPECT_EQ(Item(4)->GetPosX(), lx);
    EXPECT_TRUE(game->FigureAt(4)->Shadow()->visible);
    EXPECT_EQ(game->Held(), nullptr);
}

TEST_F(PentaminoTest, TheLastFigureInPlaceCompletesOnTheNextFrameOnce)
{
    Start();
    // Eleven figures cover 55 cells, leaving exactly the five of figure 12. The two frames after
    // that would reveal a completion that came too early.
    for (int n = 1; n <= 11; ++n)
        DragHome(n);
    Frames(2);
    EXPECT_FALSE(game->Solved());
    DragHome(12);
    EXPECT_TRUE(game->Board().IsFull());
    EXPECT_TRUE(game->Solved());
    // One frame of 20 ms is enough, far less than the 300 set as MGCompleteTime.
    Frames(1);
    EXPECT_TRUE(game->IsCompleted());
    // Further frames give a repeated completion the chance to show up as a second task.
    Frames(5);
    EXPECT_EQ(tasks, std::vector<std::string> { "MGPentamino_Complete" });
}

TEST_F(PentaminoTest, TheSkipMovesEveryFigureToItsPlaceWithoutFillingTheBoard)
{
    Start();
    game->AutoSolve();
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(Item(n)->GetPosX(), float(tiling[size_t(n - 1)].x));
        EXPECT_EQ(game->FigureAt(n)->Hover()->GetPosY(), float(tiling[size_t(n - 1)].y));
    }
    // The skip moves the pictures but takes no cells, so the board still counts as empty.
    EXPECT_EQ(game->Board().FreeCount(), 60);
}

TEST_F(PentaminoTest, MissingNodesAndExtraOrBadFiguresWarnAndAreLeftOut)
{
    // Figure 3 lacks its own node and figure 5 its shadow; either one is enough to leave the
    // figure out, so ten remain.
    Start("<figure right_x=\"1\" right_y=\"2\"/>", 3, 5);
    EXPECT_TRUE(Warned("Game: MGPentamino: the level has no MGP_Penta_3; the figure is left out"));
    EXPECT_TRUE(Warned("Game: MGPentamino: the level has no t_MGP_Penta_Shadow_5; the figure is left out"));
    EXPECT_EQ(game->FigureCount(), 10);
    // A left-out figure leaves a gap and the numbers after it do not shift, which is why figure 8
    // can still be dragged to its own place below.
    EXPECT_EQ(game->FigureAt(3), nullptr);
    bool extra = false;
    for (const std::string& warning : Warnings())
        extra |= warning.find("figure element 13 names no figure") != std::string::npos;
    EXPECT_TRUE(extra);
    // The others still play.
    DragHome(8);
    EXPECT_EQ(game->Board().FreeCount(), 55);
}

TEST_F(PentaminoTest, APlaceThatIsNotAWholeNumberWarnsAndReadsZero)
{
    // The nodes are added by hand because Start would write twelve whole-number places of its own.
    for (int n = 1; n <= 12; ++n) {
        Add("MGP_Penta_" + std::to_string(n), 10, 10, n);
        Add("t_MGP_Penta_Shadow_" + std::to_string(n), 0, 0, 1);
    }
    Run("<mg><figure right_x=\"12.5\" right_y=\"30\"/></mg>");
    // "12.5" is dropped altogether and not cut to 12. The right_y beside it is read on its own and
    // keeps its 30.
    EXPECT_EQ(game->FigureAt(1)->rightX, 0);
    EXPECT_EQ(game->FigureAt(1)->rightY, 30);
    bool warned = false;
    for (const std::string& warning : Warnings())
        warned |= warning.find("the right_x of MGP_Penta_1 is not a whole number") != std::string::npos;
    EXPECT_TRUE(warned);
}

} // namespace
