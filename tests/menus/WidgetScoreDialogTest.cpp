// The rank notice: where it slides in from, which pictures it shows,
// Escape only once it stands still, and its going at once with the level.
#include "menus/WidgetScoreDialog.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "game/GameObjects.h"
#include "scene/LMap.h"
#include "tests/support/TestSupport.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

namespace {

// Each test lays out a rank notice from a small map file written on the spot, then steps it frame
// by frame with a fixed frame time, so slides end after a known number of frames. A notice goes
// from its start position outside the screen to its layout position and back again, or disappears
// at once through HideNotice. Two states are watched separately: shown tells whether the notice is
// meant to be up, isVisible whether it is still on screen.
class RankNoticeTest : public ::testing::Test {
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        windowManager.Make();
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
        entry.id = "WindowScore";
        // One picture for each ranking, named rank_ and the ranking, and one for each rank, with
        // the rank added at the end.
        entry.mapFile = log.dir.Write("WindowScore.xml",
            "<map><nodes>"
            "<node item_id='rank_hints' x='10' y='10'/><node item_id='rank_hints_gold' x='10' y='10'/>"
            "<node item_id='rank_hints_silver' x='10' y='10'/><node item_id='rank_puzzles' x='10' y='10'/>"
            "</nodes></map>");
    }
    void TearDown() override
    {
        // The engine is ended while the input and render objects lent to it still exist; as
        // members they are destroyed only after TearDown.
        engine.End();
        objects.Close();
        windowManager.Reset();
        VarDB::Instance()->Clear();
    }
    // Escape is offered to the window before its update, as the window
    // manager does.
    void Frame(WidgetScoreDialog& window, bool escape = false)
    {
        if (escape)
            EXPECT_TRUE(window.OnEscape()) << "the shown notice keeps the key";
        render.frameDelta = 50.0f;
        window.Update(0, 0, true);
        // The qualified name runs the movement step of the MoveZoom base itself, after the
        // window's own update.
        window.MoveZoom::Update();
        input.ResetFrameFlags();
    }
    bool Shown(WidgetScoreDialog& window, const std::string& name)
    {
        // A name the map lacks counts as not shown.
        Node* node = window.nodeMap->GetNode(name);
        return node && node->visible;
    }

    widgettest::LogCapture log;
    ENG_Input input;
    ENG_Render render;
    WidgetLayout entry;
    // The timers.
    GameObjects objects;
    Owned<WidgetManager> windowManager;
};

TEST_F(RankNoticeTest, SlidesInFromTheNearerSide)
{
    // With centring off the notice slides and is not modal. The setting is written before each
    // window is made and laid out.
    VarDB::Instance()->SetInt("ScoreShowCentered", 0);
    entry.x = 600;
    entry.y = 40;
    WidgetScoreDialog right;
    right.ApplyLayout(&entry, 40);
    EXPECT_FALSE(right.modal);
    EXPECT_EQ(right.slideStartX, 1025);
    EXPECT_EQ(right.slideStartY, 40);

    entry.x = 100;
    entry.width = 300;
    WidgetScoreDialog left;
    left.ApplyLayout(&entry, 41);
    // With a width of 300, starting at -301 puts the right edge at -1, just outside the left side.
    EXPECT_EQ(left.slideStartX, -301);

    VarDB::Instance()->SetInt("ScoreShowCentered", 1);
    WidgetScoreDialog centred;
    centred.ApplyLayout(&entry, 42);
    EXPECT_TRUE(centred.modal);
}

TEST_F(RankNoticeTest, ShowsOnlyThePicturesOfTheRankingAndRank)
{
    WidgetScoreDialog window;
    window.ApplyLayout(&entry, 40);
    // Checked first: if the map had not loaded, the pictures expected to be hidden would pass as
    // missing ones.
    EXPECT_EQ(window.pictures.size(), 4u);
    // The ranking's own picture and the one of its rank show together; another rank of the same
    // ranking and another ranking stay hidden.
    window.SetRank("hints", "gold");
    EXPECT_TRUE(Shown(window, "rank_hints"));
    EXPECT_TRUE(Shown(window, "rank_hints_gold"));
    EXPECT_FALSE(Shown(window, "rank_hints_silver"));
    EXPECT_FALSE(Shown(window, "rank_puzzles"));
}

TEST_F(RankNoticeTest, EscapeClosesOnlyOnceTheSlideHasEnded)
{
    VarDB::Instance()->SetInt("ScoreShowCentered", 0);
    entry.x = 600;
    entry.y = 40;
    WidgetScoreDialog window;
    window.ApplyLayout(&entry, 40);
    // Without the fade, only the slide decides when the window disappears.
    window.fadeEnabled = false;
    window.ShowNotice();
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(window.x, 1025);
    Frame(window, true);
    EXPECT_TRUE(window.shown) << "Escape during the slide-in does nothing";
    // Twelve frames of 50 add up to 600, enough for the slide to finish.
    for (int i = 0; i < 12; ++i)
        Frame(window);
    EXPECT_EQ(window.x, 600);
    EXPECT_FALSE(window.showEffect);
    Frame(window, true);
    // Escape clears shown at once, but the window stays on screen until it has slid back to 1025.
    EXPECT_FALSE(window.shown);
    for (int i = 0; i < 12; ++i)
        Frame(window);
    EXPECT_EQ(window.x, 1025);
    EXPECT_FALSE(window.isVisible);
}

TEST_F(RankNoticeTest, HiddenAtOnceMidSlideItSlidesInAfreshNextTime)
{
    VarDB::Instance()->SetInt("ScoreShowCentered", 0);
    entry.x = 600;
    entry.y = 40;
    entry.autoHideDelay = 5000;
    WidgetScoreDialog window;
    window.ApplyLayout(&entry, 40);
    window.ShowNotice();
    Frame(window);
    // These two make sure the notice really is caught in mid-slide with its auto-hide timer
    // running; otherwise the checks after HideNotice would prove nothing.
    ASSERT_TRUE(window.autoHideTimer.started);
    ASSERT_TRUE(window.IsAnimating());
    window.HideNotice();
    EXPECT_FALSE(window.isVisible) << "no slide-out, no fade";
    EXPECT_FALSE(window.shown);
    EXPECT_FALSE(window.IsAnimating());
    EXPECT_FALSE(window.autoHideTimer.started);
    // One more frame shows that no leftover movement brings the window back.
    Frame(window);
    EXPECT_FALSE(window.isVisible);

    window.ShowNotice();
    // The new slide starts from the outside position again, not from where the first was cut off.
    EXPECT_EQ(window.x, 1025);
    for (int i = 0; i < 12; ++i)
        Frame(window);
    EXPECT_EQ(window.x, 600);
    EXPECT_TRUE(window.isVisible);
    // Hidden again once still; nothing to do when already hidden.
    window.HideNotice();
    window.HideNotice();
    EXPECT_FALSE(window.isVisible);
    // Hiding at once leaves the position alone; the next ShowNotice puts the window back at its
    // start.
    EXPECT_EQ(window.x, 600);
}

} // namespace
