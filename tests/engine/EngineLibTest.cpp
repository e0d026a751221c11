/*
 * Runs the whole engine library with a real window and OpenGL, with a recording port in place of
 * the game. The fixture sets the screen size, the log and the port before Start creates the
 * engine, and takes them down after the engine is gone. Tests then call the engine's window events
 * directly or pump SDL's, and look at the input state, the window, the renderer, the port and the
 * two logs. Since the screen query, the port and the quit request are shared by the process, they
 * have to be put back after use.
 */
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/EnginePort.h"
#include "engine/Input.h"
#include "engine/render/FrameDamage.h"
#include "engine/render/GLState.h"
#include "engine/render/Render.h"
#include "engine/window/SDLWindow.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// True when every expected text appears in the lines, in this order.
::testing::AssertionResult InOrder(const Lines& lines, const Lines& expected)
{
    // One pass through the lines: the search for a text starts after the line that matched the one
    // before. Other lines may lie between, but a single line cannot serve for two expected texts.
    auto at = lines.begin();
    for (const std::string& text : expected) {
        at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
        if (at == lines.end())
            return ::testing::AssertionFailure() << "missing or out of order: " << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

void SetScreen(int width, int height)
{
    // The query is kept and called later, so width and height are captured by copy. It replaces
    // the real screen until another query or nullptr is set.
    Platform::Instance()->SetScreenQuery([=](Platform::ScreenInfo& info) {
        info = Platform::ScreenInfo { width, height, 96.0f, 96.0f };
        return true;
    });
}

// Stands for the game: remembers what the engine asked of it.
struct RecordingEnginePort : EnginePort {
    bool paused = false;
    bool exit = false;
    bool stretch = false;
    int screenSaves = 0;
    // Both sizes stay 0 until the engine reports one, so a missing call shows up as a wrong size.
    int windowWidth = 0;
    int windowHeight = 0;
    void PauseGame() override { paused = true; }
    void UnPauseGame() override { paused = false; }
    void RequestExit() override { exit = true; }
    // The answer follows the pause state that the engine itself has set through this port.
    bool VideosFollowWindowDrag() override { return !paused; }
    bool PlayerStretch() override { return stretch; }
    void SaveScreenMode() override { ++screenSaves; }
    bool UsesSystemCursor() override { return false; }
    void ScreenSizeChanged(int width, int height) override
    {
        windowWidth = width;
        windowHeight = height;
    }
};

struct EngineLibTest : ::testing::Test {
    test::EngineObjects engineObjects;
    Owned<CEngineLib> engineMade;
    test::TempDir dir;
    // Built from dir, so it must be declared after it. The trailing slash lets file names be
    // appended directly.
    std::string folder = dir.str() + "/";
    RecordingEnginePort port;

    void SetUp() override
    {
        // The log, the screen and the port come before Start, as Init already writes its steps to
        // the log and sizes its window for the screen.
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(folder));
        SetScreen(1280, 1024);
        CEngineLib::SetPort(&port);
    }
    void TearDown() override
    {
        // The engine goes first, while its port is still set. The port is a member of this
        // fixture, so the pointer must be cleared before the fixture dies.
        engineMade.Reset();
        CEngineLib::SetPort(nullptr);
        test::RenewLog();
        Platform::Instance()->SetScreenQuery(nullptr);
    }
    // Not part of SetUp, so that a test can do without an engine or start one more than once.
    CEngineLib* Start()
    {
        CEngineLib* engine = &engineMade.Make();
        engine->Init(Platform::WideFromUtf8(folder), L"Engine test", false, false, false, 0);
        return engine;
    }
    Lines GameLog() { return test::LogTexts(folder + "sysdebug.log"); }
};

TEST_F(EngineLibTest, StartAndEndLogTheirStepsInOrder)
{
    CEngineLib* engine = Start();
    ASSERT_NE(engine->window, nullptr);
    // On a screen of 1280 x 1024 the engine opens a window of 1024 x 768.
    EXPECT_EQ(engine->window->width, 1024);
    EXPECT_EQ(engine->window->height, 768);
    EXPECT_FALSE(engine->window->fullScreen);
    EXPECT_EQ(ENG_Render::Current(), engine->render.get());
    EXPECT_TRUE(engine->input->initialised);
    // Destroying the engine here, rather than in TearDown, puts the finalizing steps into the log
    // before it is read.
    engineMade.Reset();
    EXPECT_EQ(ENG_Render::Current(), nullptr);

    // The parts are deleted mostly in the reverse of their creation, with the window last because
    // the renderer needs it. VideoManager is the exception: created before SurfaceManager, it is
    // deleted ahead of FontManager.
    EXPECT_TRUE(InOrder(GameLog(),
        { "CEngineLib init: Start init... ", "CEngineLib init: Window & render init... ",
            "CEngineLib init: LightManager init... ", "CEngineLib init: ImageManager init... ",
            "CEngineLib init: VideoManager init... ", "CEngineLib init: SurfaceManager init... ",
            "CEngineLib init: AnimationManager init... ", "CEngineLib init: FontManager init... ",
            "CEngineLib init: Entity2dManager init... ", "CEngineLib init: Input init... ",
            "CEngineLib init: Math init... ", "CEngineLib init: TTF FontManager init... ",
            "CEngineLib init: GUIManager init... ", "CEngineLib init: OK ", "Finalizing: EngineLib.GUIManager",
            "Finalizing: EngineLib.TTF_FontManager", "Finalizing: EngineLib.EndInstances",
            "Finalizing: EngineLib.DeleteInstances", "Finalizing: EngineLib.DeleteInstances: Math",
            "Finalizing: EngineLib.DeleteInstances: Input", "Finalizing: EngineLib.DeleteInstances: Entity2dManager",
            "Finalizing: EngineLib.DeleteInstances: VideoManager", "Finalizing: EngineLib.DeleteInstances: FontManager",
            "Finalizing: EngineLib.DeleteInstances: AnimationManager",
            "Finalizing: EngineLib.DeleteInstances: SurfaceManager",
            "Finalizing: EngineLib.DeleteInstances: ImageManager", "Finalizing: EngineLib.DeleteInstances: Render",
            "Finalizing: EngineLib.DeleteInstances: Window", "Finalizing: EngineLib::End ",
            "Finalizing: EngineLib.Delete CEngineLib Instance" }));

    // Closed first so that the file can be read complete. Here FontManager is finalized before
    // VideoManager, the other way round from the deletions in the game's log, so the two orders
    // are checked apart.
    DebugLog::Instance()->Close();
    Lines engineLog = test::ReadLines(folder + "debug.log");
    EXPECT_TRUE(InOrder(engineLog,
        { "-- Creating Render --", "Window OK", "-- Creating OpenGL Render --", "-- Hardware information --",
            "Maximum texture size:", "OpenGL Render Created", "-- Initializing ImageManager --",
            "-- Initializing VideoManager --", "-- Initializing SurfaceManager --",
            "-- Initializing AnimationManager --", "-- Initializing FontManager --",
            "-- Initializing Entity2dManager --", "Entity2dManager OK", "-- Finalizing Entity2dManager --",
            "-- Finalizing FontManager --", "-- Finalizing VideoManager --", "-- Finalizing AnimationManager --",
            "-- Finalizing SurfaceManager --", "-- Finalizing ImageManager --", "-- Finalizing OpenGL --",
            "-- Finalizing the window --", "OpenGL finalized " }));
}

TEST_F(EngineLibTest, MinimiseAndRestorePauseOnceAndClearTheFrameFlags)
{
    CEngineLib* engine = Start();
    engine->OnMinimize(true);
    EXPECT_EQ(engine->appActive, 0);
    EXPECT_TRUE(port.paused);
    // A second minimise while already minimised must not ask for a second restore: the single
    // OnMinimize(false) below has to undo both.
    engine->OnMinimize(true);
    // Events that arrive while minimised are planted by hand; the restore must drop them, or the
    // game would see an old quit or click in its first frame.
    engine->input->quit = 1;
    engine->input->mouse[0].pressed = 1;
    engine->OnMinimize(false);
    EXPECT_EQ(engine->appActive, 1);
    EXPECT_FALSE(port.paused);
    EXPECT_EQ(engine->input->quit, 0);
    EXPECT_EQ(engine->input->mouse[0].pressed, 0);

    // Reactivation releases the modifiers held when the window lost focus.
    engine->input->ReportKey(EngineKey::LeftCtrl, EngineKey::StateDown);
    engine->OnActivate(false);
    engine->OnActivate(true);
    EXPECT_FALSE(engine->input->IsKeyDown(EngineKey::LeftCtrl));
}

TEST_F(EngineLibTest, ListenerEventsFillTheInput)
{
    CEngineLib* engine = Start();
    ENG_Input* input = engine->input.get();
    // A repeated down report for a held key leaves the press visible.
    input->ReportKey(EngineKey::A, EngineKey::StateDown);
    input->ReportKey(EngineKey::A, EngineKey::StateDown);
    EXPECT_TRUE(input->IsKeyPressed(EngineKey::A));
    // A pass sees one edge; the next ones wait for their passes.
    input->ReportMouseButton(1, 1);
    // The key has used up this pass, so the button waits. The resets below then bring out one
    // event at a time in the order reported: button, wheel up, wheel down, and nothing on the
    // fourth.
    EXPECT_FALSE(input->mouse[1].pressed);
    input->ReportWheel(true);
    input->ReportWheel(false);
    input->ResetFrameFlags();
    EXPECT_TRUE(input->mouse[1].pressed);
    EXPECT_FALSE(input->wheelUp);
    input->ResetFrameFlags();
    EXPECT_TRUE(input->wheelUp);
    EXPECT_FALSE(input->wheelDown);
    input->ResetFrameFlags();
    EXPECT_TRUE(input->wheelDown);
    input->ResetFrameFlags();
    EXPECT_FALSE(input->wheelDown);
    engine->OnClose();
    EXPECT_TRUE(input->quit);
    EXPECT_TRUE(port.exit);
    // The close is a quit request that whatever runs long can see.
    EXPECT_TRUE(Platform::QuitRequested());
    // The request belongs to the process, not the engine, and would otherwise still be standing in
    // the next test.
    Platform::ClearQuitRequest();
}

TEST_F(EngineLibTest, ResetScreenChangesTheModeOrRefusesWhatTheScreenCannotHold)
{
    CEngineLib* engine = Start();
    // The request succeeds, but 800 x 600 is below the minimum window and is raised to 1024 x 768,
    // the size the window already has.
    EXPECT_TRUE(engine->ResetScreen(800, 600, false));
    EXPECT_EQ(port.windowWidth, 1024);
    EXPECT_EQ(engine->window->width, 1024);

    // A screen smaller than the minimum window forces full screen, so a
    // windowed mode is refused and nothing changes.
    SetScreen(800, 600);
    // Changing the query alone is not enough: the stored screen measurements have to be read
    // again.
    Platform::Instance()->InitScreenMetrics();
    EXPECT_FALSE(engine->ResetScreen(1024, 768, false));
    EXPECT_EQ(engine->window->width, 1024);
    EXPECT_FALSE(engine->window->fullScreen);
    Lines log = GameLog();
    // The log gives the size after correction, not the one asked for: the request for 800 x 600
    // appears as 1024 x 768, and the later one for 1024 x 768 as 800 x 600.
    EXPECT_TRUE(InOrder(log,
        { "Options: Reset screen", "Options: change to = 1024 x 768, fullscreen = 0", "Options: Reset screen",
            "Options: change to = 800 x 600, fullscreen = 0", "Options: Reset screen error!" }));
}

TEST_F(EngineLibTest, AWindowResizedByTheWindowManagerGivesItsRealSizeToTheRendererAndTheBoard)
{
    CEngineLib* engine = Start();
    auto* window = dynamic_cast<ENG_Window_SDL*>(engine->window);
    ASSERT_NE(window, nullptr);
    // A tiling window manager gives the window another size; SDL reports it
    // through its window events.
    SDL_SetWindowSize(window->NativeWindow(), 1100, 904);
    // The resize reaches the engine only as an SDL event, so nothing changes in it until the
    // messages are pumped.
    window->PumpMessages();
    int drawableW = 0, drawableH = 0;
    SDL_GL_GetDrawableSize(window->NativeWindow(), &drawableW, &drawableH);
    // Assumes one drawable pixel per window unit; on a scaled display these sizes would differ and
    // the rest would not hold.
    ASSERT_EQ(drawableW, 1100);
    ASSERT_EQ(drawableH, 904);
    EXPECT_EQ(window->width, drawableW);
    EXPECT_EQ(window->height, drawableH);
    OpenGLRender* gl = engine->render->backEnd.get();
    EXPECT_EQ(gl->windowWidth, drawableW);
    EXPECT_EQ(gl->windowHeight, drawableH);
    // The whole drawable can be drawn on (the board's viewport is measured
    // from its top), and the game is told of the new size.
    EXPECT_TRUE(gl->SetViewport(0, 0, drawableW, drawableH));
    EXPECT_EQ(gl->viewportY, 0);
    EXPECT_EQ(port.windowWidth, drawableW);
    EXPECT_EQ(port.windowHeight, drawableH);
    EXPECT_TRUE(InOrder(GameLog(), { "Window: resized to 1100 x 904" }));
}

// A window whose mode changes always fail.
struct RefusingWindow : ENG_Window {
    void SwapBuffers() override {}
    bool MakeSecondContextCurrent() override { return false; }
    bool MakeMainContextCurrent() override { return false; }
    void ReleaseCurrentContext() override {}
    bool CreateContexts() override { return false; }
    std::string FileDialog(const std::string&, bool, const std::string&) override { return {}; }
    bool InitSound(const std::function<int(void*)>&) override { return false; }
    bool PumpMessages() override { return false; }
    void GetCursorPos(int&, int&) override {}
    void SetCursorPos(int, int) override {}
    void SetCursorVisible(bool, bool) override {}
    void SetSystemCursor(int) override {}
    void HandleHotkeys(bool) override {}
    void OnLoadingStep() override {}
    void Minimize() override {}
    bool CreateOSWindow() override { return true; }
    // The answer this test is about: the renderer's Reset has to pass this false on to its caller.
    // The other overrides are there because the base class needs them.
    bool SetMode(const WindowParams&) override { return false; }
    void SetTitle(const std::wstring&) override {}
};

TEST_F(EngineLibTest, RendererResetReportsARefusedModeChange)
{
    OpenGLRender render;
    render.window = std::make_unique<RefusingWindow>();
    // Set by hand, as this window is never really opened.
    render.window->created = true;
    WindowParams params;
    EXPECT_FALSE(render.Reset(params));
}

// A frame drawn into boxes clears only the boxes' pixels; and a process
// that draws, ends the engine and starts it again leaves nothing of the
// driver's behind (the leak check at the program's end): the driver's
// set-up for its first draw, a clear under the scissor here, stays with
// the driver, which stays loaded.
TEST_F(EngineLibTest, AFrameClearedInBoxesClearsOnlyThemAndTheEngineStartsAgainClean)
{
    // The second round repeats the whole cycle in one process, so state left by the first engine
    // would show in it.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        CEngineLib* engine = Start();
        ASSERT_TRUE(engine->render->IsReady());
        // Paints the whole buffer red with direct GL calls, so that any pixel the boxed clear
        // touches can be told apart.
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GLState& gl = GLState::Get();
        // Boxes give a first corner and an end corner that is not included: 30 x 10 pixels for the
        // first, a single pixel for the second.
        const std::vector<PixelBox> boxes { { 10, 20, 40, 30 }, { 100, 5, 101, 6 } };
        gl.BeginSignature(false, &boxes);
        // Red must become 0 here although the clear colour was just set to red, so this clear
        // brings a colour of its own.
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.EndSignature();
        glFinish();
        std::vector<uint8_t> rgba(size_t(128) * 64 * 4);
        // Nothing has been swapped, so the drawn pixels are still in the back buffer.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The area of 128 x 64 contains both boxes with a margin. GL returns rows from the bottom
        // up, and the loop compares them with the boxes unflipped, so the boxes count y from the
        // bottom too.
        glReadPixels(0, 0, 128, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int cleared = 0, wrong = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                const bool inside = std::any_of(boxes.begin(), boxes.end(),
                    [&](const PixelBox& b) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; });
                const uint8_t red = rgba[(size_t(y) * 128 + x) * 4];
                // Two counts, because the number of cleared pixels alone could be right with the
                // boxes in the wrong place; wrong also catches any red between 0 and 255.
                cleared += red == 0;
                wrong += red != (inside ? 0 : 255);
            }
        EXPECT_EQ(cleared, 30 * 10 + 1);
        EXPECT_EQ(wrong, 0);
        // Ends the engine inside the loop, so that the next round starts with no engine alive.
        engineMade.Reset();
    }
}

} // namespace
