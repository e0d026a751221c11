// The quit is honoured whatever the main thread is doing: while it hangs
// (here an action of the harness that never returns stands for a script or
// a load that never ends) a SIGTERM or the window's close still ends the
// process within a second, and the player's files are whole afterwards,
// also when the end comes in the middle of a save.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/XServer.h"

#include "app/Platform.h"

#include "quest/QUItemManager.h"
#include "quest/UserPlayersManager.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A backstop that tells a quit honoured from one ignored whatever the
// machine's load; the bound that counts is the one below, on the time the
// watcher itself measured.
std::chrono::milliseconds QuitBound() { return std::chrono::seconds(30); }

// The watcher ended the process because the main thread hung: the status
// says so, and by the watcher's own clock the end came after the whole
// grace and within the second a player is promised (a build with the
// sanitizers, which runs everything several times slower, has
// kSanitizedSlowdown seconds). A busy machine that delays the test does not
// move these figures.
void ExpectForcedEndWithinASecondOfTheRequest(const e2e::Result& run)
{
    EXPECT_EQ(run.exitCode, Platform::kForcedEndStatus) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    const int at = e2e::FindLine(log, "Quit: the main thread did not take the quit request up in time (");
    ASSERT_GE(at, 0) << run.Describe();
    const std::string& line = log[size_t(at)];
    const size_t open = line.find(" (");
    long long measured = -1, grace = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + open, " (%lld ms after the request; its grace is %lld ms)", &measured, &grace),
        2)
        << line;
    EXPECT_EQ(grace, Platform::kQuitGraceMs) << line;
    EXPECT_GE(measured, grace) << line;
    EXPECT_LE(measured, 1000LL * Platform::kSanitizedSlowdown) << line;
    std::printf("the watcher ended the process %lld ms after the request\n", measured);
}

// Blocks the game's main thread for good, after saying so.
e2e::Action HangAfter(const std::string& signal, std::function<void()> before = {})
{
    return [signal, before](e2e::Pass& pass) {
        if (before)
            before();
        pass.Box().Signal(signal);
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    };
}

// The players file parses, and every player's saved game that exists
// parses and has the checksum the players file holds for it (or one cut
// short waits beside it with that checksum).
void ExpectPlayerFilesWhole(const std::string& folder)
{
    tinyxml2::XMLDocument players;
    ASSERT_EQ(players.LoadFile((folder + "users.xml").c_str()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* list = players.FirstChildElement("cPManager")->FirstChildElement("mPlayers");
    ASSERT_TRUE(list);
    for (const tinyxml2::XMLElement* player = list->FirstChildElement("Player"); player;
         player = player->NextSiblingElement("Player")) {
        const std::string id = player->Attribute("mId") ? player->Attribute("mId") : "";
        const uint32_t hash = uint32_t(player->IntAttribute("mSaveFileHash"));
        const std::string save = folder + id + ".xml";
        if (!fs::exists(save))
            continue;
        tinyxml2::XMLDocument game;
        EXPECT_EQ(game.LoadFile(save.c_str()), tinyxml2::XML_SUCCESS) << save;
        const bool matches = SaveFileHash(test::ReadFile(save)) == hash;
        const bool pendingMatches = fs::exists(save + ".new") && SaveFileHash(test::ReadFile(save + ".new")) == hash;
        EXPECT_TRUE(matches || pendingMatches) << save;
    }
}

TEST(QuitWatcher, ASignalWhileTheMainThreadHangsInASaveEndsTheProcessAndKeepsTheFilesWhole)
{
    for (int sent : { SIGTERM, SIGINT, SIGKILL }) {
        SCOPED_TRACE(sent);
        e2e::Game game;
        game.maxGameFrames = 100000;
        // A first save, so that the player has a file and a checksum.
        game.At(e2e::GameFrame(5), [](e2e::Pass&) {
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->SaveGame("");
        });
        // A second one goes to the save writer; the main thread never
        // comes back.
        game.At(e2e::GameFrame(8), HangAfter("hung", [] {
            if (QUItemManager* quest = QUItemManager::Peek()) {
                quest->saveInBackground = true;
                quest->SaveGame("");
            }
        }));
        e2e::Running running = game.Start();
        ASSERT_TRUE(game.Box().WaitForSignal("hung", 240000));
        const auto quit = Clock::now();
        running.Send(sent);
        e2e::Result run = running.Wait();
        const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quit);
        if (sent != SIGKILL) {
            EXPECT_LT(ended, QuitBound()) << ended.count() << " ms";
            ExpectForcedEndWithinASecondOfTheRequest(run);
        }
        ExpectPlayerFilesWhole(run.saveFolder);

        // The next start finds nothing broken and resumes.
        e2e::Game again(game.SharedBox());
        again.CloseAtGameFrame(5);
        e2e::Result next = again.Run();
        EXPECT_EQ(next.exitCode, 0) << next.Describe();
        EXPECT_EQ(e2e::FindLine(next.GameLog(), "User save file is broken"), -1) << next.Describe();
        for (const auto& entry : fs::directory_iterator(next.saveFolder))
            EXPECT_EQ(entry.path().string().find(".broken"), std::string::npos) << entry.path();
    }
}

TEST(QuitWatcher, AWindowCloseWhileTheMainThreadHangsEndsTheProcess)
{
    e2e::Game game;
    game.maxGameFrames = 100000;
    // The close is among the window's events, which the main thread never
    // reads again.
    game.At(e2e::GameFrame(3), [](e2e::Pass& pass) {
        pass.Close();
        HangAfter("hung")(pass);
    });
    e2e::Running running = game.Start();
    ASSERT_TRUE(game.Box().WaitForSignal("hung", 240000));
    const auto closed = Clock::now();
    e2e::Result run = running.Wait();
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
    EXPECT_LT(ended, QuitBound()) << ended.count() << " ms";
    ExpectForcedEndWithinASecondOfTheRequest(run);
}

// The window manager's close on a real X11 window: the message waits on the
// display connection, which only the main thread's pump reads.
TEST(QuitWatcher, AnX11WindowCloseWhileTheMainThreadHangsEndsTheProcess)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.env = x.Environment();
    game.maxGameFrames = 100000;
    game.At(e2e::GameFrame(3), HangAfter("hung"));
    e2e::Running running = game.Start();
    ASSERT_TRUE(game.Box().WaitForSignal("hung", 240000));

    Display* display = XOpenDisplay(x.Display().c_str());
    ASSERT_TRUE(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // The game's shown top-level windows (its helper window is never
    // mapped): each is asked to close, as a window manager asks.
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    int asked = 0;
    const auto closed = Clock::now();
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes {};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, children[i], False, NoEventMask, &event);
            ++asked;
        }
        XFree(children);
    }
    XFlush(display);
    XCloseDisplay(display);
    ASSERT_GT(asked, 0);
    e2e::Result run = running.Wait();
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
    EXPECT_LT(ended, QuitBound()) << ended.count() << " ms";
    ExpectForcedEndWithinASecondOfTheRequest(run);
}

} // namespace
