// The show/hide delays and the moving, zooming rectangle that windows and
// zoom zones are built on: delayed show, hide after auto-hide plus hide
// delay, a cancelled pending show; the zoomed rectangle centred on its
// design, clipped at the board's edges with the camera showing the visible
// part; a hide during a move settling it at its target.
#include "scene/MoveZoom.h"
#include "scene/ShowHideDelay.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the delay, move, zoom and fade logic without drawing a window, by turning its callbacks
// into text. Recorder inherits both bases and appends a word to log for each callback, so a test
// can compare which events came and in what order. Delays run on a clock that the test advances by
// hand and are acted on in UpdateDelays, while moves, zooms and fades progress through Step, which
// takes seconds although their durations are in milliseconds. Tests that reuse a Recorder for a
// second scenario clear log first.
struct Recorder : ShowHideDelay, MoveZoom {
    void OnShow() override { log.push_back("show"); }
    void OnHide() override { log.push_back("hide"); }
    void OnMoveFinished() override { log.push_back("moved"); }
    void OnZoomFinished() override { log.push_back("zoomed"); }
    void OnVisibilityChanged(bool visible) override { log.push_back(visible ? "visible" : "invisible"); }
    void OnFadeInFinished() override { log.push_back("faded in"); }
    void OnFadeOutFinished() override { log.push_back("faded out"); }
    // The cast drops the fraction, so a fade halfway to 255 (127.5) is logged as "step 127".
    void OnFadeStep() override { log.push_back("step " + std::to_string(int(fadeValue.current))); }
    // With layoutX at 0 this returns its input, so tests that leave it alone work in plain
    // coordinates.
    int ToLayoutX(int value) const override { return value + layoutX; }
    int layoutX = 0;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(WindowBases, ShowAndHideDelays)
{
    test::ScopedClock time;
    Recorder window;
    window.SetDelays(500, 200, 1000);
    // False means the show was put off, true that it happened within the call.
    EXPECT_FALSE(window.RequestShow(false));
    time.clock.Advance(499);
    EXPECT_TRUE(window.UpdateDelays()) << "a show is pending";
    EXPECT_TRUE(window.log.empty());
    time.clock.Advance(1);
    window.UpdateDelays();
    EXPECT_EQ(window.log, Log { "show" });
    EXPECT_TRUE(window.shownRequest);

    // Auto-hide after 1000 ms, then the hide delay of 200 ms.
    time.clock.Advance(1000);
    window.UpdateDelays();
    EXPECT_EQ(window.log, Log { "show" });
    time.clock.Advance(199);
    window.UpdateDelays();
    EXPECT_EQ(window.log, Log { "show" });
    time.clock.Advance(1);
    window.UpdateDelays();
    EXPECT_EQ(window.log, (Log { "show", "hide" }));
    // The hide must leave no timer behind, or a later update would fire again.
    EXPECT_FALSE(window.HasPendingDelay());

    // Showing now cancels a pending delayed show; hiding now skips the
    // delay.
    window.log.clear();
    EXPECT_FALSE(window.RequestShow(false));
    EXPECT_TRUE(window.RequestShow(true));
    // 600 ms is past the 500 ms show delay but short of the 1000 ms auto-hide, so a cancelled show
    // that survived would log a second "show" here and nothing else could interfere.
    time.clock.Advance(600);
    window.UpdateDelays();
    window.RequestHide(true);
    EXPECT_EQ(window.log, (Log { "show", "hide" }));

    // Without delays everything acts at once.
    Recorder plain;
    EXPECT_TRUE(plain.RequestShow(false));
    plain.RequestHide(false);
    EXPECT_EQ(plain.log, (Log { "show", "hide" }));
}

TEST(WindowBases, TheZoomedRectangleIsClippedAtTheBoardAndTheCameraShowsItsVisiblePart)
{
    struct Case {
        const char* what;
        int x, y, width, height;
        float zoom, scale;
        int screenX, screenY, screenWidth, screenHeight, cameraX, cameraY;
        bool onScreen;
    };
    // The expected numbers imply a board of 1024 x 768. Half zoom makes 200 x 100 into 100 x 50,
    // and centring adds half the difference: x = 100 + 50, y = 50 + 25. Board scale 2 doubles
    // position and size on screen, while the camera stays in design units. At the right edge 1024
    // - 924 = 100 and 768 - 700 = 68 remain visible, with the camera at half of that, 50 and 34.
    const Case cases[] = {
        { "whole", 100, 50, 200, 100, 1.0f, 1.0f, 100, 50, 200, 100, 100, 50, true },
        { "half zoom stays centred", 100, 50, 200, 100, 0.5f, 1.0f, 150, 75, 100, 50, 100, 50, true },
        { "board scale", 100, 50, 200, 100, 1.0f, 2.0f, 200, 100, 400, 200, 100, 50, true },
        { "half off the left edge", -100, 0, 200, 100, 1.0f, 1.0f, 0, 0, 100, 100, -50, 50, true },
        { "over the right edge", 924, 700, 200, 100, 1.0f, 1.0f, 924, 700, 100, 68, 50, 34, true },
        // The camera keeps what the last on-screen rectangle gave it.
        { "off the board", 1100, 0, 200, 100, 1.0f, 1.0f, 1100, 0, 200, 100, 100, 50, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder window;
        window.width = c.width;
        window.height = c.height;
        window.scaleX = window.scaleY = c.scale;
        // The size and scale are plain fields, set before these calls so that the rectangle is
        // worked out from them. A duration of 0 applies at once, with no Step needed.
        window.ZoomTo(c.zoom, 0.0f, 0, false);
        window.MoveTo(c.x, c.y, 0, false);
        EXPECT_EQ(window.onScreen, c.onScreen);
        EXPECT_EQ(window.screenX, c.screenX);
        EXPECT_EQ(window.screenY, c.screenY);
        EXPECT_EQ(window.screenWidth, c.screenWidth);
        EXPECT_EQ(window.screenHeight, c.screenHeight);
        EXPECT_EQ(window.camera.x, c.cameraX);
        EXPECT_EQ(window.camera.y, c.cameraY);
        EXPECT_FLOAT_EQ(window.camera.zoomX, c.zoom * c.scale);
    }
}

TEST(WindowBases, MovesAndZoomsEndOneFrameAfterTheirTargetAndAHideSettlesThem)
{
    Recorder window;
    window.width = window.height = 100;
    window.MoveTo(100, 0, 100, true);
    window.ZoomTo(1.0f, 0.5f, 50, false);
    EXPECT_TRUE(window.isVisible);
    // 50 of the move's 100 ms puts x at 50, and completes the 50 ms zoom. Its callback waits for
    // the next step, so the final zoom lasts a frame before anything reacts to it.
    window.Step(0.05f);
    EXPECT_EQ(window.x, 50);
    EXPECT_FLOAT_EQ(window.zoomX, 1.0f);
    EXPECT_TRUE(window.log.empty()) << "the zoom reached its target this frame";
    window.Step(0.05f);
    EXPECT_EQ(window.log, Log { "zoomed" });
    EXPECT_EQ(window.x, 100);
    // The move reached 100 in the step before and reports only now. The true passed to MoveTo then
    // hides the window, after "moved".
    window.Step(0.05f);
    EXPECT_EQ(window.log, (Log { "zoomed", "moved", "invisible" }));
    EXPECT_FALSE(window.isVisible);

    window.log.clear();
    window.SetVisible(true);
    window.MoveTo(300, 200, 1000, false);
    window.Step(0.1f);
    // Hiding 100 ms into a 1000 ms move jumps to the target and drops the move without calling
    // OnMoveFinished; the extra step below proves that no late "moved" follows.
    window.SetVisible(false);
    EXPECT_EQ(window.x, 300);
    EXPECT_EQ(window.y, 200);
    EXPECT_FALSE(window.IsMoving());
    window.Step(0.1f);
    EXPECT_EQ(window.log, (Log { "visible", "invisible" }));
}

TEST(WindowBases, FadesEndOneFrameAfterTheirTargetAndAFadeTimeOfZeroJumpsAtTheFirstStep)
{
    struct Case {
        const char* what;
        bool in;
        float time;
        float defaultTime;
        Log log;
    };
    // Among these times only -1 picks defaultFadeTime; -5 counts as no time at all. A default of 1
    // ms is over within a single 50 ms step, hence one "step 0".
    const Case cases[] = {
        // The first frame after the start only clears the first-frame flag.
        { "in over 100 ms", true, 100.0f, 1.0f, { "step 127", "step 255", "faded in" } },
        { "out at the default time", false, -1.0f, 1.0f, { "step 0", "faded out" } },
        // No time: the first step jumps to the target.
        { "zero jumps at once", true, 0.0f, 1.0f, { "step 255", "faded in" } },
        { "negative jumps at once", false, -5.0f, 1.0f, { "step 0", "faded out" } },
        { "the default time of zero", true, -1.0f, 0.0f, { "step 255", "faded in" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder window;
        window.defaultFadeTime = c.defaultTime;
        if (c.in)
            window.FadeIn(c.time);
        else
            window.FadeOut(c.time);
        // The longest case needs four frames: one to clear the flag, two steps and the finish. The
        // two spare ones would expose a repeated callback.
        for (int frame = 0; frame < 6; ++frame)
            window.Step(0.05f);
        EXPECT_EQ(window.log, c.log);
        EXPECT_FALSE(window.IsFading());
        EXPECT_FLOAT_EQ(window.fadeValue.current, c.in ? 255.0f : 0.0f);
    }
}

TEST(WindowBases, AMoveTo999KeepsThatAxisAfterTheLayoutConversion)
{
    Recorder window;
    window.width = window.height = 10;
    window.MoveTo(40, 30, 0, false);
    window.MoveTo(999, 50, 0, false);
    EXPECT_EQ(window.x, 40);
    EXPECT_EQ(window.y, 50);
    window.layoutX = 100;
    // The 999 test looks at the converted value: 899 + 100 = 999 keeps x at 40 while y still
    // moves. A raw 999 becomes 1099 and is an ordinary target.
    window.MoveTo(899, 60, 0, false);
    EXPECT_EQ(window.x, 40) << "899 + the layout x 100 keeps x";
    window.MoveTo(999, 60, 0, false);
    EXPECT_EQ(window.x, 1099);
}

} // namespace
