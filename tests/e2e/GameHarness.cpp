#include "tests/e2e/GameHarness.h"

#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "app/Clock.h"
#include "game/EntryPoint.h"
#include "game/MainLoader.h"
#include "app/Random.h"
#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetTutorial.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetManager.h"
#include "engine/EngineLib.h"
#include "engine/render/GLState.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "widgets/WidgetBase.h"

#include <FreeImage.h>
#include <SDL_opengl.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// The game's clock in the child: moves only when the harness says so. The
// loader thread reads it too.
class StepClock : public Clock {
public:
    uint32_t Ticks() override { return ticks_.load(); }
    LocalTime Now() override
    {
        LocalTime time;
        time.year = 2026;
        time.month = 3;
        time.day = 2;
        time.weekday = 1;
        time.hour = 12;
        return time;
    }
    void Advance(uint32_t ms) { ticks_.fetch_add(ms); }

private:
    std::atomic<uint32_t> ticks_ { 1000 };
};

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Reads the back buffer of the main context as drawn into the image, rows
// from the bottom (an empty image without a window). The image's bytes are
// kept from one frame to the next: a frame is megabytes, and a fresh block
// of that size would be zeroed and faulted in for every frame read.
void ReadBackBuffer(Image& image)
{
    CEngineLib* engine = CEngineLib::Peek();
    if (!engine || !engine->window) {
        image.width = image.height = 0;
        return;
    }
    image.width = engine->window->width;
    image.height = engine->window->height;
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
}

// Saves the back buffer of the main context, rows from the top.
void SaveFrame(const std::string& path, const Image& frame)
{
    if (frame.Empty())
        return;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << frame.width << " " << frame.height << "\n";
    for (int row = frame.height - 1; row >= 0; --row)
        out.write(reinterpret_cast<const char*>(frame.rgba.data() + size_t(row) * size_t(frame.width) * 4),
            frame.width * 4);
}

// The frame of the last look, rows from the top.
Look g_lastLook;

// Hides the main menu at once when it is shown, with the players window it
// may have opened (shown or waiting for its show delay); false when the
// menu is not shown.
bool PassMainMenuNow()
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* menu = windows ? windows->FindWidget("MainMenu") : nullptr;
    if (!menu || !menu->shown)
        return false;
    if (WidgetBase* players = windows->FindWidget("WindowPlayers")) {
        players->showTimer.Stop();
        if (players->shownRequest || players->isVisible)
            players->HideNow();
    }
    menu->HideNow();
    // Without the fade-out of the menu music either.
    if (SoundManager* sounds = SoundManager::Peek())
        sounds->StopChannel("Menu");
    return true;
}

// Runs the script from inside the main loop.
class Driver : public MainLoopObserver {
public:
    Driver(Sandbox& sandbox, const std::vector<std::pair<When, Action>>& script, StepClock& clock,
        uint32_t frameMs, uint32_t loadingFrameMs, int passSleepMs, int maxGameFrames, std::string frames,
        bool passMenu)
        : sandbox_(sandbox), clock_(clock), frameMs_(frameMs), loadingFrameMs_(loadingFrameMs),
          passSleepMs_(passSleepMs), maxGameFrames_(maxGameFrames), frames_(std::move(frames)),
          menuPending_(passMenu)
    {
        // Sorted once by pass, so that a pass finds its own actions without
        // looking through the whole script (a long script runs one action
        // or more at nearly every pass).
        for (const auto& [when, action] : script) {
            if (when.frame == -1)
                (when.loading ? everyLoadingPass_ : everyGameFrame_).push_back(&action);
            else
                byPass_[{ when.loading, when.frame }].push_back(&action);
        }
    }

    // Runs at the start of every pass, before the pass's actions.
    Action everyPass;
    // Seeded again at the first game pass when set.
    Random* random = nullptr;
    uint32_t seed = 0;
    bool clickThroughLogos = false;
    bool drawEveryFrame = true;

    // Through the X server, a window takes clicks once it is shown, and
    // the window system drops a click that comes within a few
    // milliseconds of the window getting the focus (when it is shown).
    bool WindowTakesClicks(Pass& pass)
    {
        if (!pass.ThroughXServer())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (!windowShownAt_) {
            if (!XInput::Get().WindowShown())
                return false;
            windowShownAt_ = now;
        }
        return now - *windowShownAt_ >= std::chrono::milliseconds(100);
    }

    void OnPassStart(bool loading) override
    {
        if (passSleepMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(passSleepMs_));
        clock_.Advance(loading ? loadingFrameMs_ : frameMs_);
        int frame = loading ? ++loadingPasses : ++gameFrames;
        if (random && !loading && frame == 1)
            random->Seed(seed);
        Pass pass(sandbox_, loading, frame);
        if (loading && clickThroughLogos) {
            MainLoader* loader = MainLoader::Instance();
            if (loader && loader->GetState() == BaseLoader::kLogos && WindowTakesClicks(pass)) {
                pass.MouseButton(SDL_BUTTON_LEFT, true, 0, 0);
                pass.MouseButton(SDL_BUTTON_LEFT, false, 0, 0);
            }
        }
        if (everyPass)
            everyPass(pass);
        if (auto own = byPass_.find({ loading, frame }); own != byPass_.end())
            for (const Action* action : own->second)
                (*action)(pass);
        for (const Action* action : loading ? everyLoadingPass_ : everyGameFrame_)
            (*action)(pass);
        // After the pass's actions, so that settings a test makes in the
        // first game frame are read when the interface comes up.
        if (!loading && menuPending_ && PassMainMenuNow())
            menuPending_ = false;
        captures_ = std::move(pass.captures);
        look_ = pass.look ? (loading ? 0 : gameFrames) : -1;
        // A frame nobody looks at is still drawn by the game, call for call,
        // but the driver leaves its pixels out: most of a frame's cost.
        if (!drawEveryFrame) {
            const bool discard = captures_.empty() && look_ < 0;
            if (discard)
                glEnable(GL_RASTERIZER_DISCARD);
            else
                glDisable(GL_RASTERIZER_DISCARD);
            GLState::Get().drawsDiscarded = discard;
        }
        if (gameFrames >= maxGameFrames_ && !forcedClose) {
            forcedClose = true;
            pass.Close();
        }
    }

    // A frame to capture is drawn even when it looks like the last one.
    bool WantsFrame() override { return !captures_.empty() || look_ >= 0; }

    bool checkFramesInBoxes = false;
    int gameFramesDrawn = 0;
    int framesInBoxes = 0;
    int framesInBoxesDiffering = 0;
    bool ChecksFramesInBoxes() override { return checkFramesInBoxes; }
    void OnFrameInBoxesChecked(bool same) override
    {
        ++framesInBoxes;
        if (!same) {
            ++framesInBoxesDiffering;
            LogLine("Frame check: game frame " + std::to_string(gameFrames)
                + " drawn in boxes differs from the same frame drawn whole");
        }
    }

    void OnFrameDrawn(bool loading) override
    {
        if (!loading)
            ++gameFramesDrawn;
        if (captures_.empty() && look_ < 0)
            return;
        Image& drawn = readBack_;
        ReadBackBuffer(drawn);
        for (const std::string& name : captures_)
            SaveFrame(frames_ + "/" + name + ".rgba", drawn);
        captures_.clear();
        if (look_ >= 0 && !drawn.Empty()) {
            // Rows from the top, as a frame read back from a file.
            const size_t row = size_t(drawn.width) * 4;
            g_lastLook.frame.width = drawn.width;
            g_lastLook.frame.height = drawn.height;
            g_lastLook.frame.rgba.resize(drawn.rgba.size());
            for (int y = 0; y < drawn.height; ++y)
                std::copy_n(drawn.rgba.data() + size_t(drawn.height - 1 - y) * row, row,
                    g_lastLook.frame.rgba.data() + size_t(y) * row);
            g_lastLook.pass = look_;
        }
        look_ = -1;
    }

    int loadingPasses = 0;
    int gameFrames = 0;
    bool forcedClose = false;

private:
    Sandbox& sandbox_;
    // The script's actions by pass (loading, number), each pass's in the
    // order they were added, and those of every game pass.
    std::map<std::pair<bool, int>, std::vector<const Action*>> byPass_;
    std::vector<const Action*> everyGameFrame_;
    std::vector<const Action*> everyLoadingPass_;
    StepClock& clock_;
    uint32_t frameMs_;
    uint32_t loadingFrameMs_;
    int passSleepMs_;
    int maxGameFrames_;
    std::string frames_;
    std::vector<std::string> captures_;
    // The last frame read back, its bytes kept for the next.
    Image readBack_;
    // The game pass whose frame was asked for (0: a loading pass), -1 none.
    int look_ = -1;
    bool menuPending_;
    std::optional<std::chrono::steady_clock::time_point> windowShownAt_;
};

// The window of every game opens the system's GL libraries and its software
// driver, which brings its shader compiler, the largest library the game
// loads: loaded and relocated here once, before the first game is forked,
// they are the games' from the start, and the game's own opening of them
// (by the same names and files, as the driver's loader opens it) finds
// them loaded. Nothing in them is set up: that waits for the game's window.
void LoadGraphicsLibrariesOnce()
{
    static const bool loaded = [] {
        for (const char* name : { "libEGL.so.1", "libGL.so.1", "libEGL_mesa.so.0" })
            dlopen(name, RTLD_NOW | RTLD_LOCAL);
        std::string folders = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
        if (const char* own = std::getenv("LIBGL_DRIVERS_PATH"); own && *own)
            folders = own;
        std::istringstream list(folders);
        for (std::string folder; std::getline(list, folder, ':');) {
            const std::string driver = folder + "/swrast_dri.so";
            if (!folder.empty() && access(driver.c_str(), R_OK) == 0) {
                dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL);
                break;
            }
        }
        return true;
    }();
    (void)loaded;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// --- Sandbox ---

Sandbox::Sandbox() : root_(dir_.str())
{
    fs::create_directories(DataHome());
    fs::create_symlink(fs::path(TV_SOURCE_DIR) / "resources", Resources());
}

std::string Sandbox::SaveFolder(const std::string& project) const
{
    return DataHome() + "/Tindervale/" + project + "/";
}

void Sandbox::CopyResources()
{
    if (copied_)
        return;
    fs::remove(Resources());
    fs::copy(fs::path(TV_SOURCE_DIR) / "resources", Resources(), fs::copy_options::recursive);
    copied_ = true;
}

std::string Sandbox::WriteResource(const std::string& relative, const std::string& content)
{
    CopyResources();
    std::string path = Resources() + "/" + relative;
    WriteText(path, content);
    return path;
}

void Sandbox::RemoveResource(const std::string& relative)
{
    CopyResources();
    fs::remove_all(Resources() + "/" + relative);
}

void Sandbox::Signal(const std::string& name) const { WriteText(root_ + "/signals/" + name, "1"); }

bool Sandbox::HasSignal(const std::string& name) const { return fs::exists(root_ + "/signals/" + name); }

bool Sandbox::WaitForSignal(const std::string& name, int timeoutMs) const
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!HasSignal(name)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// --- Pass ---

namespace {

// In the child: whether the run's input goes through the X server.
bool g_throughXServer = false;
// In the child: the game frames drawn so far.
const int* g_gameFramesDrawn = nullptr;

// In the child: the window pixel the input last put the pointer on, and
// the pass that did it.
struct PointerPlace {
    int x = -1;
    int y = -1;
    bool loading = false;
    int frame = -1;
};
PointerPlace g_pointer;

void PointerPut(const Pass& pass, int x, int y) { g_pointer = PointerPlace { x, y, pass.Loading(), pass.Frame() }; }

} // namespace

bool Pass::ThroughXServer() const { return g_throughXServer; }

int Pass::GameFramesDrawn() const { return g_gameFramesDrawn ? *g_gameFramesDrawn : 0; }

void Pass::Push(SDL_Event event) { SDL_PushEvent(&event); }

namespace {

SDL_Event KeyEvent(bool down, SDL_Keycode key, uint16_t modifiers)
{
    SDL_Event event {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    return event;
}

} // namespace

void Pass::KeyDown(SDL_Keycode key, uint16_t modifiers)
{
    if (g_throughXServer)
        XInput::Get().Key(key, true, modifiers);
    else
        Push(KeyEvent(true, key, modifiers));
}

void Pass::KeyUp(SDL_Keycode key, uint16_t modifiers)
{
    if (g_throughXServer)
        XInput::Get().Key(key, false, modifiers);
    else
        Push(KeyEvent(false, key, modifiers));
}

void Pass::MouseMove(int x, int y)
{
    PointerPut(*this, x, y);
    if (g_throughXServer) {
        XInput::Get().MovePointer(x, y);
        return;
    }
    SDL_Event event {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    Push(event);
}

void Pass::MouseButton(uint8_t button, bool down, int x, int y)
{
    PointerPut(*this, x, y);
    if (g_throughXServer) {
        // The pointer may have been put elsewhere since (the game warps it
        // while a drag cannot follow): it goes to the point, unless it is
        // there.
        XInput& input = XInput::Get();
        input.MovePointer(x, y);
        input.Button(button, down);
        return;
    }
    SDL_Event event {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
}

void Pass::Wheel(bool up)
{
    if (g_throughXServer) {
        XInput::Get().Wheel(up);
        return;
    }
    SDL_Event event {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = up ? 1 : -1;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

void Pass::Close()
{
    if (g_throughXServer) {
        XInput::Get().CloseWindow();
        return;
    }
    SDL_Event event {};
    event.type = SDL_QUIT;
    Push(event);
}

void Pass::Capture(const std::string& name) { captures.push_back(name); }

Action Press(SDL_Keycode key, uint16_t modifiers)
{
    return [=](Pass& pass) {
        pass.KeyDown(key, modifiers);
        pass.KeyUp(key, modifiers);
    };
}

Action Click(int x, int y, uint8_t button)
{
    return [=](Pass& pass) {
        pass.MouseMove(x, y);
        pass.MouseButton(button, true, x, y);
        pass.MouseButton(button, false, x, y);
    };
}

namespace {

// The design fitted into a window of that size.
struct DesignFit {
    double scale = 1.0;
    int offsetX = 0;
    int offsetY = 0;
};

DesignFit FitDesign(int width, int height)
{
    DesignFit fit;
    fit.scale = std::min(width / 1024.0, height / 768.0);
    fit.offsetX = int((width - fit.scale * 1024.0) * 0.5);
    fit.offsetY = int((height - fit.scale * 768.0) * 0.5);
    return fit;
}

// The game window's pixel that shows the design point.
std::array<int, 2> WindowPointOfDesign(int x, int y)
{
    ENG_Window* window = CEngineLib::Peek()->window;
    return DesignToWindow(window->width, window->height, x, y);
}

} // namespace

std::array<int, 2> DesignToWindow(int width, int height, int x, int y)
{
    DesignFit fit = FitDesign(width, height);
    return { fit.offsetX + int(x * fit.scale + 0.5), fit.offsetY + int(y * fit.scale + 0.5) };
}

Action ClickDesign(int x, int y)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        pass.MouseMove(wx, wy);
        pass.MouseButton(SDL_BUTTON_LEFT, true, wx, wy);
        pass.MouseButton(SDL_BUTTON_LEFT, false, wx, wy);
    };
}

Action PressDesign(int x, int y, uint8_t button)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        pass.MouseMove(wx, wy);
        pass.MouseButton(button, true, wx, wy);
    };
}

Action ReleaseDesign(int x, int y, uint8_t button)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        pass.MouseMove(wx, wy);
        pass.MouseButton(button, false, wx, wy);
    };
}

Action RightClickDesign(int x, int y)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        pass.MouseMove(wx, wy);
        pass.MouseButton(SDL_BUTTON_RIGHT, true, wx, wy);
        pass.MouseButton(SDL_BUTTON_RIGHT, false, wx, wy);
    };
}

Action WheelDesign(int x, int y, bool up)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        pass.MouseMove(wx, wy);
        pass.Wheel(up);
    };
}

Action MoveDesign(int x, int y)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        pass.MouseMove(wx, wy);
    };
}

Action XMoveDesign(int x, int y)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        PointerPut(pass, wx, wy);
        XInput::Get().MovePointer(wx, wy);
    };
}

Action XPressDesign(int x, int y, uint8_t button)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        PointerPut(pass, wx, wy);
        XInput::Get().MovePointer(wx, wy);
        XInput::Get().Button(button, true);
    };
}

Action XReleaseDesign(int x, int y, uint8_t button)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        PointerPut(pass, wx, wy);
        XInput::Get().MovePointer(wx, wy);
        XInput::Get().Button(button, false);
    };
}

Action XClickDesign(int x, int y, uint8_t button)
{
    return [=](Pass& pass) {
        auto [wx, wy] = WindowPointOfDesign(x, y);
        PointerPut(pass, wx, wy);
        XInput::Get().MovePointer(wx, wy);
        XInput::Get().Button(button, true);
        XInput::Get().Button(button, false);
    };
}

Action XKey(SDL_Keycode key, bool down, uint16_t modifiers)
{
    return [=](Pass&) { XInput::Get().Key(key, down, modifiers); };
}

// --- Hand ---

Hand::Hand(uint32_t frameMs, int restMs, int holdMs)
{
    const int step = std::max(1, int(frameMs));
    rest_ = std::max(1, (restMs + step / 2) / step);
    hold_ = std::max(1, (holdMs + step / 2) / step);
}

void Hand::Move(int x, int y) { Then(MoveDesign(x, y)); }

void Hand::Wait(int passes)
{
    for (int i = 0; i < passes; ++i)
        Then([](Pass&) {});
}

void Hand::Click(int x, int y, uint8_t button)
{
    Move(x, y);
    Wait(rest_);
    Then(PressDesign(x, y, button));
    Wait(hold_);
    Then(ReleaseDesign(x, y, button));
}

void Hand::Drag(int fromX, int fromY, int toX, int toY)
{
    Move(fromX, fromY);
    Wait(rest_);
    Then(PressDesign(fromX, fromY));
    Wait(hold_);
    // About 30 points a pass, as a hand moves a piece it carries.
    const int distance = std::max(std::abs(toX - fromX), std::abs(toY - fromY));
    const int steps = std::max(2, distance / 30);
    for (int i = 1; i <= steps; ++i)
        Move(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    Wait(rest_);
    Then(ReleaseDesign(toX, toY));
}

void Hand::Wheel(int x, int y, bool up)
{
    Move(x, y);
    Wait(rest_);
    Then(WheelDesign(x, y, up));
}

void Hand::Key(SDL_Keycode key, uint16_t modifiers)
{
    Then([=](Pass& pass) { pass.KeyDown(key, modifiers); });
    Wait(hold_);
    Then([=](Pass& pass) { pass.KeyUp(key, modifiers); });
}

void Hand::Type(const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        Key(SDL_Keycode(upper ? c - 'A' + 'a' : c), upper ? KMOD_LSHIFT : 0);
        Wait(hold_);
    }
}

bool Hand::Step(Pass& pass)
{
    if (steps_.empty())
        return false;
    Action step = std::move(steps_.front());
    steps_.pop_front();
    step(pass);
    return !steps_.empty();
}

Action Close()
{
    return [](Pass& pass) { pass.Close(); };
}

Action Capture(const std::string& name)
{
    return [=](Pass& pass) { pass.Capture(name); };
}

Action Signal(const std::string& name)
{
    return [=](Pass& pass) { pass.Box().Signal(name); };
}

Action WaitForSignal(const std::string& name, int timeoutMs)
{
    return [=](Pass& pass) { pass.Box().WaitForSignal(name, timeoutMs); };
}

Action UnlockTheValleysDoor()
{
    return [](Pass&) {
        QUItem* door = QUItemManager::Instance()->GetItem("Door");
        if (!door || !door->SetClickState("open") || !door->SetOverState("exit"))
            LogLine("harness: the valley's door cannot be unlocked");
    };
}

void AddClipToTheValley(Sandbox& box)
{
    for (const char* file : { "square.ogv", "square_bw.ogv", "square.srt", "square.ogg" })
        box.WriteResource(std::string("video/") + file, test::ReadFile(test::DataPath(std::string("video/") + file)));
    std::string valley = test::ReadFile(test::ResourcesPath("maps/scene1.xml"));
    valley.insert(valley.find("  </nodes>"),
        "    <video item_id=\"Clip\" file=\"resources/video/square.ogv\" x=\"530\" y=\"330\" z=\"7\" layer=\"1\" "
        "scale=\"0.35\" SubX=\"530\" SubY=\"440\" width=\"420\" height=\"56\" font=\"Main\" text_color=\"f4e2b0\" "
        "align=\"center\" valign=\"top\"/>\n");
    box.WriteResource("maps/scene1.xml", valley);
}

Action PassMainMenu()
{
    return [](Pass&) { PassMainMenuNow(); };
}

bool MainMenuShown()
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* menu = windows ? windows->FindWidget("MainMenu") : nullptr;
    return menu && menu->shown;
}

// --- Image and Result ---

const Look& LastLook() { return g_lastLook; }

bool PointerRestsAt(const Pass& pass, int x, int y)
{
    const auto [wx, wy] = WindowPointOfDesign(x, y);
    return g_pointer.x == wx && g_pointer.y == wy
        && (g_pointer.loading != pass.Loading() || g_pointer.frame != pass.Frame());
}

std::array<int, 4> Image::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return { -1, -1, -1, -1 };
    size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return { rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3] };
}

std::array<int, 4> Image::AtDesign(int x, int y) const
{
    DesignFit fit = FitDesign(width, height);
    return At(fit.offsetX + int(x * fit.scale), fit.offsetY + int(y * fit.scale));
}

::testing::AssertionResult Near(const std::array<int, 4>& pixel, std::array<int, 3> expected, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(pixel[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "pixel " << pixel[0] << "," << pixel[1] << "," << pixel[2]
                                                 << " expected " << expected[0] << "," << expected[1] << ","
                                                 << expected[2];
    return ::testing::AssertionSuccess();
}

int Brightness(const std::array<int, 4>& pixel) { return pixel[0] + pixel[1] + pixel[2]; }

void Image::KeepAsPng(const std::string& name) const
{
    if (Empty())
        return;
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
        const uint8_t* from = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = from + size_t(x) * 4;
            row[x * 4 + FI_RGBA_RED] = BYTE(p[0]);
            row[x * 4 + FI_RGBA_GREEN] = BYTE(p[1]);
            row[x * 4 + FI_RGBA_BLUE] = BYTE(p[2]);
            row[x * 4 + FI_RGBA_ALPHA] = 255;
        }
    }
    std::string folder = std::string(TV_BINARY_DIR) + "/test-frames";
    std::filesystem::create_directories(folder);
    FreeImage_Save(FIF_PNG, bitmap, (folder + "/" + name + ".png").c_str(), 0);
    FreeImage_Unload(bitmap);
}

std::vector<std::string> Result::GameLog() const { return test::LogTexts(saveFolder + "sysdebug.log"); }

std::string Result::GameLogText() const { return ReadAll(saveFolder + "sysdebug.log"); }

std::string Result::SaveFile(const std::string& relative) const { return ReadAll(saveFolder + relative); }

Image Result::Frame(const std::string& name) const
{
    Image image;
    std::ifstream in(frames + "/" + name + ".rgba", std::ios::binary);
    if (!(in >> image.width >> image.height) || image.width <= 0 || image.height <= 0)
        return Image {};
    in.get();
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    in.read(reinterpret_cast<char*>(image.rgba.data()), std::streamsize(image.rgba.size()));
    if (size_t(in.gcount()) != image.rgba.size())
        return Image {};
    return image;
}

std::string Result::Describe() const
{
    std::ostringstream text;
    text << "exit " << exitCode << ", signal " << signal << (killed ? ", killed after the time limit" : "")
         << (forcedClose ? ", closed by the game-frame limit" : "") << ", " << loadingPasses << " loading passes, "
         << gameFrames << " game frames, random seed "
         << (randomSeed ? std::to_string(*randomSeed) : std::string("from the time")) << "\n--- stderr ---\n"
         << err << "--- game log ---\n"
         << GameLogText();
    return text.str();
}

// --- Game ---

Game::Game() : Game(std::make_shared<Sandbox>()) {}

Game::Game(std::shared_ptr<Sandbox> sandbox) : sandbox_(std::move(sandbox)) {}

void Game::PlayOn(const XServer& x)
{
    for (const auto& variable : x.Environment())
        env.push_back(variable);
    input = Input::XServer;
}

void Game::TakePlayersPath(const XServer& x)
{
    PlayOn(x);
    mainMenu = Menu::Stays;
    tutorial = true;
    levelLoadsAtOnce = false;
}

Game& Game::At(When when, Action action)
{
    script_.emplace_back(when, std::move(action));
    return *this;
}

Result Game::Run() { return Start().Wait(); }

Running Game::Start()
{
    static std::atomic<int> counter { 0 };
    std::string runFolder = sandbox_->Root() + "/runs/" + std::to_string(counter++);
    fs::create_directories(runFolder);
    std::vector<std::string> arguments = argsSet ? args : std::vector<std::string> { sandbox_->Resources() };

    LoadGraphicsLibrariesOnce();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The child: a fresh game in a sandboxed environment.
        int out = open((runFolder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((runFolder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
            dup2(out, 1);
        if (err >= 0)
            dup2(err, 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", sandbox_->Home().c_str(), 1);
        setenv("XDG_DATA_HOME", sandbox_->DataHome().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);

        StepClock clock;
        InstallClock(&clock);
        Driver driver(*sandbox_, script_, clock, frameMs, loadingFrameMs, passSleepMs, maxGameFrames,
            runFolder + "/frames", mainMenu == Menu::Pass);
        driver.clickThroughLogos = clickThroughLogos;
        driver.drawEveryFrame = drawEveryFrame;
        driver.checkFramesInBoxes = checkFramesInBoxes;
        if (!tutorial)
            driver.everyPass = [](Pass&) {
                UserPlayersManager* players = UserPlayersManager::Peek();
                UserPlayersManager::PlayerPtr player = players ? players->PeekCurrentPlayer() : nullptr;
                if (player && !player->mTutorialEnableAsked) {
                    player->mTutorialEnableAsked = true;
                    player->mTutorialEnable = false;
                }
                // A profile made and playing within one pass was asked in
                // it: the question goes at once, before it is seen.
                WidgetManager* windows = WidgetManager::Peek();
                auto* ask = windows ? dynamic_cast<WidgetTutorialAsk*>(windows->FindWidget("WindowTutorialAsk")) : nullptr;
                if (ask && ask->shownRequest) {
                    ask->pendingChapter.clear();
                    ask->HideNow();
                }
            };
        Random seeded(randomSeed.value_or(0));
        if (randomSeed) {
            InstallRandom(&seeded);
            driver.random = &seeded;
            driver.seed = *randomSeed;
        }
        SetMainLoopObserver(&driver);
        g_gameFramesDrawn = &driver.gameFramesDrawn;
        // A level's map is loaded in the frame the screen turns black, on
        // the main thread, unless the run takes the game's way (see
        // levelLoadsAtOnce).
        GameBoard::finishLevelLoadsAtOnce = levelLoadsAtOnce;
        g_throughXServer = input == Input::XServer;
        if (g_throughXServer && !XInput::Get().Ready())
            std::fprintf(stderr, "no input through the X server: %s\n", XInput::Get().Why().c_str());

        std::string program = "tindervale";
        std::vector<char*> argv { program.data() };
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int status = TindervaleMain(int(argv.size() - 1), argv.data());

        SetMainLoopObserver(nullptr);
        InstallClock(nullptr);
        InstallRandom(nullptr);
        WriteText(runFolder + "/counts", std::to_string(driver.loadingPasses) + " " + std::to_string(driver.gameFrames)
                + " " + (driver.forcedClose ? "1" : "0") + " " + std::to_string(driver.framesInBoxes) + " "
                + std::to_string(driver.framesInBoxesDiffering) + " " + std::to_string(driver.gameFramesDrawn) + "\n");
        std::fflush(nullptr);
        // A normal exit, so the leak check runs.
        std::exit(status);
    }

    Running running;
    running.pid_ = pid;
    running.runFolder_ = runFolder;
    running.saveFolder_ = sandbox_->SaveFolder(project);
    running.timeoutSeconds_ = timeoutSeconds;
    running.randomSeed_ = randomSeed;
    ++runs_;
    return running;
}

Running::Running(Running&& other) noexcept { *this = std::move(other); }

Running& Running::operator=(Running&& other) noexcept
{
    if (this != &other) {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = other.pid_;
        runFolder_ = std::move(other.runFolder_);
        saveFolder_ = std::move(other.saveFolder_);
        timeoutSeconds_ = other.timeoutSeconds_;
        randomSeed_ = other.randomSeed_;
        other.pid_ = -1;
    }
    return *this;
}

Running::~Running()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void Running::Send(int signal)
{
    if (pid_ > 0)
        kill(pid_, signal);
}

bool Running::Ended() const
{
    if (pid_ <= 0)
        return true;
    siginfo_t info {};
    return waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid_;
}

namespace {

// Processor time a running process has used, all its threads, in seconds
// (0 when it cannot be read).
double ProcessorSecondsOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name (field 2) may hold spaces: count from its ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 3..13, then utime (14) and stime (15).
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double Running::ProcessorSeconds() const { return pid_ > 0 ? ProcessorSecondsOf(pid_) : 0; }

Result Running::Wait()
{
    Result result;
    result.saveFolder = saveFolder_;
    result.frames = runFolder_ + "/frames";
    result.randomSeed = randomSeed_;
    if (pid_ <= 0) {
        result.err = "fork failed";
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10 * int64_t(timeoutSeconds_));
    const double cpuLimit = timeoutSeconds_;
    int status = 0;
    // The child's end wakes the wait at once through a descriptor of the
    // process; the limits are looked at ten times a second. (Without such
    // a descriptor, a look every 10 ms: a hundred wake-ups a second, each
    // dear in a virtual machine, for as long as the game runs.)
    const int ended = int(syscall(SYS_pidfd_open, pid_, 0));
    for (int look = 0;; ++look) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        if (done < 0) {
            result.err = "waitpid failed";
            break;
        }
        if (((ended >= 0 || look % 10 == 0) && ProcessorSecondsOf(pid_) >= cpuLimit)
            || std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            result.killed = true;
            break;
        }
        if (ended >= 0) {
            pollfd child { ended, POLLIN, 0 };
            ::poll(&child, 1, 100);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (ended >= 0)
        close(ended);
    if (!result.err.empty())
        return result;
    pid_ = -1;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = ReadAll(runFolder_ + "/stdout");
    result.err += ReadAll(runFolder_ + "/stderr");
    std::istringstream counts(ReadAll(runFolder_ + "/counts"));
    int forced = 0;
    counts >> result.loadingPasses >> result.gameFrames >> forced >> result.framesInBoxes
        >> result.framesInBoxesDiffering >> result.gameFramesDrawn;
    result.forcedClose = forced != 0;
    return result;
}

// --- Log helpers ---

::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const std::string& text : expected) {
        at = std::find_if(at, lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
        if (at == lines.end())
            return ::testing::AssertionFailure() << "missing or out of order: \"" << text << "\"";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

int CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    return test::CountContaining(lines, text);
}

int FindLine(const std::vector<std::string>& lines, const std::string& text, int from)
{
    for (size_t i = size_t(std::max(from, 0)); i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return int(i);
    return -1;
}

std::string ProbeLine(const std::vector<std::string>& lines, const std::string& tag)
{
    const int index = FindLine(lines, "probe: " + tag + " ");
    return index < 0 ? std::string() : lines[size_t(index)];
}

void ClickAt(Game& game, int frame, int x, int y)
{
    game.At(GameFrame(frame - 1), MoveDesign(x, y));
    game.At(GameFrame(frame), ClickDesign(x, y));
}

int TypeKeys(Game& game, int frame, const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        game.At(GameFrame(frame), Press(SDL_Keycode(upper ? c - 'A' + 'a' : c), upper ? KMOD_LSHIFT : 0));
        frame += 2;
    }
    return frame;
}

} // namespace e2e
