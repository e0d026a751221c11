#pragma once

// Runs the whole program (TindervaleMain) in a child process, headless:
// offscreen video, dummy audio, a sandboxed HOME, a clock that moves only by
// a fixed step per main-loop pass, and scripted input per pass. Afterwards
// the test reads the exit status, stdout/stderr, the game log, the files of
// the save folder and any frames it captured.
//
//   e2e::Game game;                               // demo resources, own sandbox
//   game.At(e2e::GameFrame(3), e2e::Press(SDLK_ESCAPE));
//   game.At(e2e::GameFrame(5), e2e::Close());
//   e2e::Result run = game.Run();
//   EXPECT_EQ(run.exitCode, 0) << run.err;
//   EXPECT_TRUE(e2e::InOrder(run.GameLog(), {"Game: StartGame", "Finalizing: Close application."}));
//
// Actions run in the child on the main thread at the start of their pass,
// before the window's events are handled, so the events they queue belong
// to that pass. Input goes into SDL's queue by default; a game played on a
// private X server (Game::PlayOn) gets the same input through the server
// instead, as a player's mouse and keyboard send it (XServer.h), and
// Game::TakePlayersPath sets up the whole of a player's path. Loading passes and game frames are counted separately from
// 1; the pass that ends loading is the last loading pass. An action runs in
// the game's own process: it may call the game's objects directly (register
// a window, read a setting) and report back through the game log (LogLine)
// or files of the sandbox; gtest assertions inside an action do not reach
// the test.

#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace e2e {

// Folders of one scenario: the resources folder the game is started on
// ("game", a link to the demo unless copied), HOME ("home") with the data
// home inside it, and the harness's own files. Several runs may share one
// sandbox (a second copy of the game, a restart on the same save folder).
class Sandbox {
public:
    Sandbox();

    const std::string& Root() const { return root_; }
    // The folder given to the game as its first argument.
    std::string Resources() const { return root_ + "/game"; }
    std::string Home() const { return root_ + "/home"; }
    std::string DataHome() const { return root_ + "/home/data"; }
    // Where the game of that project name keeps its log and players file.
    std::string SaveFolder(const std::string& project = "Tindervale Demo") const;

    // Replaces the link to the demo by a copy that the test may change
    // (done once; later calls do nothing).
    void CopyResources();
    // Writes or removes a file of the resources (copying them first).
    std::string WriteResource(const std::string& relative, const std::string& content);
    void RemoveResource(const std::string& relative);

    // Cross-process markers between the test and running games.
    void Signal(const std::string& name) const;
    bool HasSignal(const std::string& name) const;
    // Polls until the marker exists; false after the timeout.
    bool WaitForSignal(const std::string& name, int timeoutMs = 60000) const;

private:
    test::TempDir dir_;
    std::string root_;
    bool copied_ = false;
};

// What an action may do during its pass (in the child).
class Pass {
public:
    Pass(Sandbox& sandbox, bool loading, int frame) : sandbox_(sandbox), loading_(loading), frame_(frame) {}

    bool Loading() const { return loading_; }
    int Frame() const { return frame_; }
    Sandbox& Box() { return sandbox_; }

    // Queues an event for the window (window id 0: the game's window),
    // whatever the input's way.
    void Push(SDL_Event event);
    // The input below takes the run's way (Game::input): into SDL's queue,
    // or through the X server.
    void KeyDown(SDL_Keycode key, uint16_t modifiers = 0);
    void KeyUp(SDL_Keycode key, uint16_t modifiers = 0);
    // Window coordinates in points (the same as pixels on the offscreen
    // display and on an X server).
    void MouseMove(int x, int y);
    // button: SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE. Through
    // the X server the pointer first moves to the point when it is not
    // there (wherever it was put since).
    void MouseButton(uint8_t button, bool down, int x, int y);
    // One notch of the wheel where the mouse is (up: away from the player).
    void Wheel(bool up);
    // The window's close request (through the X server: what a window
    // manager sends when the player closes it).
    void Close();
    // Whether this run's input goes through the X server.
    bool ThroughXServer() const;
    // The game frames drawn and shown so far in this run.
    int GameFramesDrawn() const;
    // Saves this pass's frame once it is drawn (nothing when the pass draws
    // none, such as the pass that ends loading); read it with Result::Frame.
    void Capture(const std::string& name);
    // Asks for this pass's frame as drawn, in memory: the actions of the
    // next passes find it with LastLook (only the frames looked at or
    // captured are rasterised).
    void Look() { look = true; }

    std::vector<std::string> captures;
    bool look = false;

private:
    Sandbox& sandbox_;
    bool loading_;
    int frame_;
};

using Action = std::function<void(Pass&)>;

struct When {
    bool loading = false;
    int frame = 1;
};
inline When LoadingFrame(int n) { return When { true, n }; }
inline When GameFrame(int n) { return When { false, n }; }
// Every game pass: for a script that decides by what it sees (runs after
// the actions of that pass's own frame number).
inline When EveryGameFrame() { return When { false, -1 }; }
// Every loading pass (runs after the actions of that pass's own number).
inline When EveryLoadingPass() { return When { true, -1 }; }

// Common actions.
Action Press(SDL_Keycode key, uint16_t modifiers = 0); // down and up in the pass
Action Click(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
// A left click at a point of the game's 1024 x 768 design, which the window
// shows fitted keeping its proportions, centred; whatever the window's size.
Action ClickDesign(int x, int y);
// Moves the mouse to a point of the design.
Action MoveDesign(int x, int y);
// The button goes down (or up) at a point of the design; a drag is a press,
// moves on later passes and a release.
Action PressDesign(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
Action ReleaseDesign(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
Action RightClickDesign(int x, int y);
// One notch of the wheel (up: away from the player) over a point of the
// design.
Action WheelDesign(int x, int y, bool up);
// The pixel of a window of that size that shows a point of the design, as
// the design actions use it (to the nearest pixel).
std::array<int, 2> DesignToWindow(int width, int height, int x, int y);
Action Close();
Action Capture(const std::string& name);
Action Signal(const std::string& name);
// Blocks the game's main thread until the test gives the signal.
Action WaitForSignal(const std::string& name, int timeoutMs = 60000);
// The same, always through the X server the game runs on (see XServer.h),
// whatever the run's way; the pointer onto the design point, a button or a
// key down or up, in this pass. For tests that mix both ways.
Action XMoveDesign(int x, int y);
Action XPressDesign(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
Action XReleaseDesign(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
// Down and up in the one pass: the shortest click there is.
Action XClickDesign(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
Action XKey(SDL_Keycode key, bool down, uint16_t modifiers = 0);

// A player's hand on the mouse and the keyboard, at a player's pace: a
// click is the mouse moved onto the point, a rest (0.3 s), the button
// pressed, held (0.1 s) and released; a key is pressed, held and released;
// a drag presses, moves in steps and releases. The times are counted in
// passes of the run's fixed clock (Game::frameMs), so a run repeats
// itself. Gestures are queued and played one pass after another by Step,
// from an action that runs at every pass; points are in the design.
class Hand {
public:
    explicit Hand(uint32_t frameMs = 20, int restMs = 300, int holdMs = 100);

    void Move(int x, int y);
    void Click(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
    void Drag(int fromX, int fromY, int toX, int toY);
    void Wheel(int x, int y, bool up);
    void Key(SDL_Keycode key, uint16_t modifiers = 0);
    // One key per character: letters (capitals with Shift), digits, space
    // and the printable signs of the keyboard's unshifted keys.
    void Type(const std::string& text);
    // Passes with nothing done.
    void Wait(int passes);

    bool Idle() const { return steps_.empty(); }
    // Plays this pass's part of what is queued; true while more remains.
    bool Step(Pass& pass);
    // Passes of the rest before a press and of the hold.
    int RestPasses() const { return rest_; }
    int HoldPasses() const { return hold_; }

private:
    void Then(Action step) { steps_.push_back(std::move(step)); }
    std::deque<Action> steps_;
    int rest_;
    int hold_;
};

// Passes the main menu at once when it is shown (see Game::mainMenu);
// nothing otherwise.
Action PassMainMenu();

// The valley's door to the keeper's room opens as if the key had turned in
// its lock: a click leads on empty-handed (for runs that pass through the
// valley on their way).
Action UnlockTheValleysDoor();

// The valley of the sandbox's copy of the demo shows, as the node "Clip" in
// its sky, the clip of the video tests (tests/data/video/square.ogv: 4 s,
// with its alpha video, sound track and subtitles).
void AddClipToTheValley(Sandbox& box);
// Whether "MainMenu" is shown (in the child).
bool MainMenuShown();

// A captured frame: RGBA bytes, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool Empty() const { return width <= 0 || height <= 0; }
    std::array<int, 4> At(int x, int y) const;
    // The pixel at a point of the game's design (see ClickDesign).
    std::array<int, 4> AtDesign(int x, int y) const;
    // Keeps the frame as test-frames/<name>.png in the build tree for a look
    // (nothing for an empty frame).
    void KeepAsPng(const std::string& name) const;
};

// The last frame an action asked to see (Pass::Look), in the child: its
// pixels as drawn and the game pass that drew it (0 and an empty image
// before the first look).
struct Look {
    Image frame;
    int pass = 0;
};
const Look& LastLook();

// Whether the run's input last put the pointer on the window's pixel that
// shows the design point, in a pass before this one (so that a frame has
// been drawn with it there); in the child.
bool PointerRestsAt(const Pass& pass, int x, int y);

// Each of the pixel's red, green and blue is within the tolerance of the
// expected one; the failure message shows both colours.
::testing::AssertionResult Near(const std::array<int, 4>& pixel, std::array<int, 3> expected, int tolerance = 16);
// Red + green + blue.
int Brightness(const std::array<int, 4>& pixel);

// What a finished run left behind.
struct Result {
    // The child's exit status; -1 when it did not exit normally.
    int exitCode = -1;
    // The signal that ended it, 0 when none.
    int signal = 0;
    // The test's time limit ran out and the child was killed.
    bool killed = false;
    // The harness closed the window because the game-frame limit was
    // reached.
    bool forcedClose = false;
    int loadingPasses = 0;
    int gameFrames = 0;
    // With Game::checkFramesInBoxes: the game frames drawn only where they
    // differed from the one before, and of those the ones whose pixels
    // differed from the same frame drawn whole.
    int framesInBoxes = 0;
    int framesInBoxesDiffering = 0;
    // The game frames drawn and shown (a frame like the one on screen is
    // neither).
    int gameFramesDrawn = 0;
    // The seed of the game's random source, or nullopt when it was seeded
    // from the time (Game::randomSeed).
    std::optional<uint32_t> randomSeed;
    std::string out;
    std::string err;
    std::string saveFolder;
    std::string frames;

    // The game log's lines without their time prefix (empty when there is
    // no log).
    std::vector<std::string> GameLog() const;
    std::string GameLogText() const;
    // A file of the save folder ("users.xml", "debug.log", ...).
    std::string SaveFile(const std::string& relative) const;
    Image Frame(const std::string& name) const;
    // Everything a failure message needs.
    std::string Describe() const;
};

class Game;
class XServer;

// A started child; Wait collects it. Dropped without Wait, the child is
// killed.
class Running {
public:
    Running() = default;
    Running(Running&& other) noexcept;
    Running& operator=(Running&& other) noexcept;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running();

    Result Wait();
    // Whether the child has ended (it is left for Wait to collect).
    bool Ended() const;
    // The processor time the child has used so far, all its threads, in
    // seconds (0 once collected or when it cannot be read).
    double ProcessorSeconds() const;
    // Sends the child a signal (SIGKILL: it ends at once, wherever it is);
    // Wait collects it.
    void Send(int signal);

private:
    friend class Game;
    int pid_ = -1;
    std::string runFolder_;
    std::string saveFolder_;
    int timeoutSeconds_ = 0;
    std::optional<uint32_t> randomSeed_;
};

class Game {
public:
    // With its own sandbox on the demo resources.
    Game();
    explicit Game(std::shared_ptr<Sandbox> sandbox);

    Sandbox& Box() { return *sandbox_; }
    std::shared_ptr<Sandbox> SharedBox() const { return sandbox_; }

    // Runs the game in a real X11 window on that server, with the script's
    // input through the server (input = Input::XServer).
    void PlayOn(const XServer& x);
    // A player's path: PlayOn(x), the main menu and the tutorial left to
    // the script's clicks, levels loaded by the background preloader.
    void TakePlayersPath(const XServer& x);

    // Adds an action at a pass (several per pass run in the order added).
    Game& At(When when, Action action);
    // Closes the window at that game frame.
    Game& CloseAtGameFrame(int n) { return At(GameFrame(n), e2e::Close()); }

    // Forks and runs the game; the sandbox's resources folder is the first
    // argument unless arguments are set.
    Result Run();
    Running Start();

    // The program's arguments after its name; unset: { Box().Resources() }.
    std::vector<std::string> args;
    bool argsSet = false;
    void SetArgs(std::vector<std::string> arguments)
    {
        args = std::move(arguments);
        argsSet = true;
    }
    // Milliseconds the game's clock moves at the start of every game pass.
    uint32_t frameMs = 20;
    // The same for every loading pass: the loading screen's fades and the
    // logos' times pass in fewer passes than in play (the loader thread
    // loads at its own speed whatever the clock says).
    uint32_t loadingFrameMs = 100;
    // A click in every loading pass while a logo shows, as an impatient
    // player skips them; false: the logos take their time.
    bool clickThroughLogos = true;
    // False: the game draws every frame as always, but the driver puts the
    // pixels only of the frames the script captures into the window (what
    // no one looks at costs no rasterising); true: every frame's pixels.
    bool drawEveryFrame = false;
    // True (with drawEveryFrame): every game frame the game draws only
    // where it differs from the one before is drawn whole as well and the
    // two compared (Result::framesInBoxes).
    bool checkFramesInBoxes = false;
    // Real milliseconds every pass waits, standing in for the display's
    // pace (the loader thread runs at its own speed, so the number of
    // loading passes varies from run to run).
    int passSleepMs = 1;
    // After this many game frames the harness closes the window itself.
    int maxGameFrames = 2000;
    // The child is killed once it has used this many seconds of processor
    // time (all its threads), which a busy machine does not stretch; one
    // that waits for nothing that long on the wall clock (ten times the
    // limit: a hang that spends no processor time) is killed too.
    int timeoutSeconds = 180;
    // Environment variables set in the child after the sandbox's own (for
    // example SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE to hear the game).
    std::vector<std::pair<std::string, std::string>> env;
    // The project name of the save folder the result reads.
    std::string project = "Tindervale Demo";
    // Set: the game's random source is this seed's, seeded again at the
    // first game pass (the loading screen draws a varying number of
    // values), so that a run repeats itself: particles, shuffles and
    // anything else drawn at random come out the same, and a failing run
    // can be run again as it was (Result::Describe names the seed). By
    // default every run takes kDefaultSeed; a test that wants other seeds
    // sets them. Unset (std::nullopt): seeded from the time, as the game
    // does.
    static constexpr uint32_t kDefaultSeed = 1;
    std::optional<uint32_t> randomSeed = kDefaultSeed;
    // False: at the start of every pass a current profile that was never
    // asked about the tutorial counts as having answered No, and a question
    // asked in the pass before goes at once, so the tutorial never comes
    // between a test and the scene. The tutorial's own tests set it.
    bool tutorial = false;
    // The game shows its main menu over the first level it enters. Pass:
    // the harness passes it in the first game pass that finds it shown,
    // after that pass's actions, at once and without its fades or its
    // music, so the test plays on from there: the menu hides as Play hides
    // it when nothing waits to be shown, leaving the game as Play leaves it
    // (the interface up, the level running with its music; MainMenuTest
    // holds the pass to that), and a players window it opened for want of
    // a profile goes with it. A test that claims a player's way through the
    // menu does not lean on this: Stays, and the menu is left to the test
    // (click its buttons, as TakePlayersPath's runs do).
    enum class Menu { Pass, Stays };
    Menu mainMenu = Menu::Pass;
    // True: a level's map is loaded in the frame the screen turns black, on
    // the main thread, so that frame numbers, not the machine's speed,
    // decide the run and the order of its log. False: as in the game, the
    // map preloader loads it in the background while the passes go on
    // (waits on what is shown, not frame numbers, then decide the script).
    bool levelLoadsAtOnce = true;
    // The way the script's input reaches the game: straight into SDL's
    // queue, or through the X server the game runs on (set by PlayOn).
    enum class Input { Queue, XServer };
    Input input = Input::Queue;

private:
    std::shared_ptr<Sandbox> sandbox_;
    std::vector<std::pair<When, Action>> script_;
    int runs_ = 0;
};

// Every expected text is contained in one line, in this order.
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected);
// The number of lines that contain the text.
int CountLines(const std::vector<std::string>& lines, const std::string& text);
// The index of the first line containing the text, -1 when none.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0);
// The first line of a probe's report ("probe: <tag> ..."), empty when none.
std::string ProbeLine(const std::vector<std::string>& lines, const std::string& tag);
// Moves the mouse onto the point (in design pixels) a pass before the
// frame, then clicks it at the frame.
void ClickAt(Game& game, int frame, int x, int y);
// Types the text from the frame on, a key every other pass (each pass takes
// a key's press or its release), capitals with Shift; gives the frame after.
int TypeKeys(Game& game, int frame, const std::string& text);

} // namespace e2e
