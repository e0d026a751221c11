// The program's life on the demo: start-up, loading, game frames and
// shutdown, and the ways it ends early. An item in hand at the end goes
// back, and what its level task changes is saved.
#include "tests/e2e/GameHarness.h"

#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The order matters as well as the text, because the list is checked with InOrder. Some steps have
// a start line and an Ok line, while the sound manager has only its start line here.
const Lines kStartup = {
    "Loading: Engine init...",
    "Loading: Unicode Text Map init...",
    "Loading: Unicode Text Map init Ok",
    "Loading resources: Unicode Texts UI...",
    "Loading resources: Unicode Texts UI Ok",
    "CEngineLib init: OK",
    "Loading: Engine init Ok",
    "Loading: TTF Fonts...",
    "Loading: TTF Fonts Ok",
    "Loading: Sound Manager init...",
    "Loading: Gui init...",
    "Loading: Gui init Ok",
    "Loading: Graphics Board init...",
    "Loading: Graphics Board init Ok",
    "Loading: Loader init...",
    "Loading: Loader init Ok",
};

// Kept apart from kStartup because these lines come from the loader thread. The quit test expects
// none of its "Loading: Load Resources" lines when the program closes during the logos.
const Lines kLoaderThread = {
    "Loading: Load Resources ...",
    "Loading resources: Sounds ...",
    "Loading resources: Sounds Ok",
    "Loading resources: Unicode Texts ...",
    "Loading resources: Unicode Texts Ok",
    "Loading: Minigames init...",
    "Loading: Minigames init Ok",
    "Loading: Load Resources Ok",
};

// These lines follow the loader thread's work: the first is compared with "Loading: Load Resources
// Ok" below, and "Game: StartGame" marks the point where loading gives way to play.
const Lines kLoadingEnd = {
    "Loading: Gui Inventory init...",
    "Loading: Gui Inventory init Ok",
    "Loading resources: Score ...",
    "Game: StartGame",
};

// The part of the shutdown that is expected however the run ends. "Finalizing: Cash" stands here
// twice on purpose, since two separate steps log it, so dropping one as a duplicate would break
// the exact comparison with FinalizingLines.
const Lines kShutdown = {
    "Finalizing: GameBoard...",
    "Finalizing: GameBoard.Listener",
    "Finalizing: MiniGameManager",
    "Finalizing: LuaManager",
    "Finalizing: GameBoard.QUItemManager",
    "Finalizing: GameBoard.Map",
    "Finalizing: Cash",
    "Finalizing: GameBoard.Inventory",
    "Finalizing: GameBoard.GUI",
    "Finalizing: GameBoard.WidgetManager",
    "Finalizing: GameBoard.Resources",
    "Finalizing: GameBoard.Particles",
    "Finalizing: DCManager",
    "Finalizing: Cash",
    "Finalizing: Promo",
    "Finalizing: GameBoard OK",
    "Finalizing: Complex Node manager",
    "Finalizing: Players manager",
    "Finalizing: EngineLib.DeleteInstances: TimerManager",
    "Finalizing: SoundManager...",
    "Finalizing: SoundManager OK",
    "Finalizing: EngineLib...",
    "Finalizing: EngineLib OK",
    "Finalizing: UTFTextMap...",
    "Finalizing: UTFTextMap OK",
    "Finalizing: Platform...",
    "Finalizing: Platform OK",
    "Finalizing: Close application.",
};

// Every "Finalizing: " line of the log, in its order: the whole shutdown
// sequence, none left out, added or repeated.
Lines FinalizingLines(const Lines& lines)
{
    Lines found;
    // Each match is cut from the marker on, so anything a log line carries before "Finalizing: "
    // is dropped and the rest can be compared with the lists by plain equality.
    for (const std::string& line : lines)
        if (const size_t at = line.find("Finalizing: "); at != std::string::npos)
            found.push_back(line.substr(at));
    return found;
}

// The shutdown's lines, with the engine object's own between
// "Finalizing: EngineLib..." and "Finalizing: EngineLib OK" when it ends.
Lines WholeShutdown(const Lines& engineEnd)
{
    Lines lines;
    // The marker is copied first and the engine's lines go right after it. With kEngineEnd the 28
    // common lines become 44, and "Finalizing: EngineLib OK" moves from index 22 to 38; with an
    // empty list the result equals kShutdown.
    for (const std::string& line : kShutdown) {
        lines.push_back(line);
        if (line == "Finalizing: EngineLib...")
            lines.insert(lines.end(), engineEnd.begin(), engineEnd.end());
    }
    return lines;
}

// Expected only when loading has finished. The space at the end of "Finalizing: EngineLib::End "
// is part of the expected text, because these lines are compared whole through WholeShutdown.
const Lines kEngineEnd = {
    "Finalizing: EngineLib.GUIManager",
    "Finalizing: EngineLib.TTF_FontManager",
    "Finalizing: EngineLib.EndInstances",
    "Finalizing: EngineLib.DeleteInstances",
    "Finalizing: EngineLib.DeleteInstances: Math",
    "Finalizing: EngineLib.DeleteInstances: Input",
    "Finalizing: EngineLib.DeleteInstances: Entity2dManager",
    "Finalizing: EngineLib.DeleteInstances: VideoManager",
    "Finalizing: EngineLib.DeleteInstances: FontManager",
    "Finalizing: EngineLib.DeleteInstances: AnimationManager",
    "Finalizing: EngineLib.DeleteInstances: SurfaceManager",
    "Finalizing: EngineLib.DeleteInstances: ImageManager",
    "Finalizing: EngineLib.DeleteInstances: Render",
    "Finalizing: EngineLib.DeleteInstances: Window",
    "Finalizing: EngineLib::End ",
    "Finalizing: EngineLib.Delete CEngineLib Instance",
};

// Returns the lines strictly between two markers, both left out. An empty result can mean that the
// markers are neighbours or that one is missing, so a caller that expects emptiness must prove the
// markers' presence by another check.
Lines Between(const Lines& lines, const std::string& first, const std::string& last)
{
    int from = e2e::FindLine(lines, first);
    // The search starts after the first marker, so an earlier line that matches the last one can't
    // give a reversed range. If the first is missing, from is negative and the check below returns
    // before any iterator is formed.
    int to = e2e::FindLine(lines, last, from + 1);
    if (from < 0 || to < 0)
        return {};
    return Lines(lines.begin() + from + 1, lines.begin() + to);
}

// The plain full run: five game frames, then a normal close. The ordered lists check each phase,
// and the single comparisons tie the phases to one another.
TEST(ProgramLife, StartsLoadsRunsFramesAndShutsDownInOrder)
{
    e2e::Game game;
    game.CloseAtGameFrame(5);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose);
    EXPECT_EQ(run.gameFrames, 5);
    Lines log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, kStartup)) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, kLoaderThread)) << run.Describe();
    // The in-game windows are built only after the loader thread is done.
    EXPECT_LT(e2e::FindLine(log, "Loading: Load Resources Ok"), e2e::FindLine(log, "Loading: Gui Inventory init..."));
    EXPECT_TRUE(e2e::InOrder(log, kLoadingEnd)) << run.Describe();
    // FindLine gives a negative index for a missing line, which would satisfy a less-than on its
    // own. The InOrder checks on kLoadingEnd and kShutdown are what prove that both lines are
    // there.
    EXPECT_LT(e2e::FindLine(log, "Game: StartGame"), e2e::FindLine(log, "Finalizing: GameBoard..."));
    EXPECT_TRUE(e2e::InOrder(log, kShutdown)) << run.Describe();
    // Stricter than the InOrder check above: a finalizing line that is extra, repeated or out of
    // place fails here too.
    EXPECT_EQ(FinalizingLines(log), WholeShutdown(kEngineEnd));
    // back() on an empty vector is undefined, so the test must stop here if the log is empty.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Finalizing: Close application.");
    // A finished loading lets the engine object finalise itself.
    EXPECT_EQ(e2e::CountLines(Between(log, "Finalizing: EngineLib...", "Finalizing: EngineLib OK"),
                  "Finalizing: EngineLib::End"),
        1);
    EXPECT_NE(run.SaveFile("users.xml").find("cPManager"), std::string::npos);
    EXPECT_FALSE(run.SaveFile("debug.log").empty());
}

TEST(ProgramLife, QuitDuringLoadingSkipsTheEngineFinalisation)
{
    struct Quit {
        const char* what;
        e2e::Action action;
    };
    // Two ways to quit from the same loading frame. Both must give the same shutdown, so they
    // share all the checks below.
    const Quit quits[] = {
        { "window closed", e2e::Close() },
        // Only the input's quit flag: the loader thread must still be told
        // to stop before it is joined.
        { "quit flag alone", [](e2e::Pass&) { CEngineLib::Peek()->input->quit = 1; } },
    };
    for (const Quit& quit : quits) {
        SCOPED_TRACE(quit.what);
        e2e::Game game;
        game.timeoutSeconds = 60;
        game.At(e2e::LoadingFrame(1), quit.action);
        e2e::Result run = game.Run();

        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.gameFrames, 0);
        Lines log = run.GameLog();
        EXPECT_TRUE(e2e::InOrder(log, kShutdown)) << run.Describe();
        // The empty list means that no engine line may appear between the two EngineLib markers.
        // This equality also proves that both markers are present, which the emptiness check on
        // the next line can't tell.
        EXPECT_EQ(FinalizingLines(log), WholeShutdown({}));
        EXPECT_TRUE(Between(log, "Finalizing: EngineLib...", "Finalizing: EngineLib OK").empty()) << run.Describe();
        // The loader thread was still waiting for the logos: it left without
        // a line, and the game never started.
        EXPECT_EQ(e2e::CountLines(log, "Loading: Load Resources"), 0) << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "Game: StartGame"), 0);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "Finalizing: Close application.");
    }
}

// A termination signal is a quit: whatever window is up (a question waiting
// for a click among them), the main loop ends in the pass the signal came
// in, the game is saved as a quit saves it, and the program ends cleanly.
TEST(ProgramLife, ATerminationSignalQuitsInThePassWhateverWindowIsUp)
{
    // One row is one run: show is the frame where action puts the window up, and signal is what is
    // raised afterwards. menuStays keeps the main menu open for the row that tests it.
    struct Case {
        const char* window;
        int signal;
        e2e::When show;
        e2e::Action action;
        bool menuStays;
    };
    // Builds an action for a named widget. The inner lambda keeps a copy of the pointer and runs
    // later, during the game, so the name must outlive this call, as a string literal does.
    auto showWindow = [](const char* name) {
        return [name](e2e::Pass&) { WidgetManager::Instance()->ShowWidget(name, true); };
    };
    const Case cases[] = {
        { "the exit question", SIGINT, e2e::GameFrame(30),
            [](e2e::Pass&) { BaseGUI::Current()->AskExit(); }, false },
        { "the pause menu", SIGTERM, e2e::GameFrame(30), showWindow("WindowPauseMenu"), false },
        { "a message box", SIGINT, e2e::GameFrame(30),
            [](e2e::Pass&) { MessageDialogManager::Instance()->ShowBox(L"A note", false); }, false },
        { "the main menu", SIGHUP, e2e::GameFrame(30), [](e2e::Pass&) {}, true },
        { "the logo video", SIGTERM, e2e::LoadingFrame(2), [](e2e::Pass&) {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        e2e::Game game;
        game.timeoutSeconds = 120;
        if (c.menuStays)
            game.mainMenu = e2e::Game::Menu::Stays;
        game.At(c.show, c.action);
        // In game frames the signal comes 20 frames after the window is asked for, so a window
        // shown at 30 is hit at 50. A loading row is not shifted: the logo row raises its signal
        // in loading pass 2 itself.
        e2e::When raised = c.show;
        if (!raised.loading)
            raised.frame += 20; // the window is up by then
        const int signal = c.signal;
        // raise() delivers the signal to the program from inside its own pass, so the exact pass
        // is known and the counts below can be compared for equality.
        game.At(raised, [signal](e2e::Pass&) { raise(signal); });
        e2e::Result run = game.Run();

        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_FALSE(run.forcedClose);
        if (raised.loading) {
            // The pass that received the signal is the last one counted: 2 for the logo row and 50
            // for the others. One more pass would mean that the loop went on after the signal.
            EXPECT_EQ(run.loadingPasses, raised.frame) << run.Describe();
            EXPECT_EQ(run.gameFrames, 0);
        } else {
            EXPECT_EQ(run.gameFrames, raised.frame) << run.Describe();
        }
        Lines log = run.GameLog();
        EXPECT_TRUE(e2e::InOrder(log, kShutdown)) << run.Describe();
        EXPECT_NE(run.SaveFile("users.xml").find("cPManager"), std::string::npos);
    }
}

TEST(ProgramLife, AnItemInHandAtTheEndGoesBackAndWhatItsLevelTaskChangesIsSaved)
{
    // The valley's "ResetActiveInventoryItem" list, as an author may write
    // it, changes the stone's click state through a command effect.
    e2e::Game game;
    // The test starts from the real level list and adds to it, so the rest of the level's data
    // stays as the game ships it.
    std::ifstream in(fs::path(TV_SOURCE_DIR) / "resources/quitem/LevelList.xml");
    std::stringstream levels;
    levels << in.rdbuf();
    std::string text = levels.str();
    const std::string anchor = "<Tasks ID=\"enterLevel\">";
    // Must stop the test if the anchor is gone, because inserting at npos would throw. The new
    // task list goes in just before the first anchor found.
    ASSERT_NE(text.find(anchor), std::string::npos);
    text.insert(text.find(anchor), "<Tasks ID=\"ResetActiveInventoryItem\">"
                                   "<task taskID=\"setClickState\" destID=\"Stone\" text=\"moved\"/></Tasks>\n    ");
    game.Box().WriteResource("quitem/LevelList.xml", text);
    const std::string save = game.Box().SaveFolder();
    // The folder has to exist before the write, since an ofstream doesn't create directories. The
    // stream is a temporary, so the file is flushed and closed at the end of its statement, before
    // the game runs.
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mId=\"Ann\" "
                                         "mActivePlayer=\"1\" mFullScreen=\"0\"/></mPlayers></cPManager>\n";
    // The key is taken in hand at frame 30 and the run closes at 32, so it is still held when the
    // shutdown begins. Nothing in the test puts it back.
    game.At(e2e::GameFrame(30), [](e2e::Pass&) {
        QUItemManager* quest = QUItemManager::Instance();
        quest->AddPrimaryInventoryItem("Key", nullptr);
        quest->TakeToUse("Key");
    });
    game.CloseAtGameFrame(32);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(e2e::CountLines(run.GameLog(), "bad qTaskID"), 0) << run.GameLogText();
    // The save is named after the player written to users.xml above, so the id there and this file
    // name must change together.
    const std::string saved = run.SaveFile("Ann.xml");
    EXPECT_NE(saved.find("itemID=\"Stone\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("mouseClickState=\"moved\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("ActiveIItemID=\"\""), std::string::npos) << "the item went back before the save";
}

TEST(ProgramLife, MissingResourcesFolderIsFatalOnStderr)
{
    e2e::Game game;
    game.SetArgs({ game.Box().Root() + "/nowhere" });
    e2e::Result run = game.Run();

    EXPECT_NE(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.killed);
    EXPECT_NE(run.err.find("Resources directory wrong!"), std::string::npos) << run.Describe();
    // The program gives up before its first loading pass and before creating a save folder, so a
    // wrong path leaves nothing behind on disk.
    EXPECT_EQ(run.loadingPasses, 0);
    EXPECT_FALSE(fs::exists(run.saveFolder));
}

TEST(ProgramLife, MissingInterfaceTextsOnlyWarn)
{
    e2e::Game game;
    game.Box().RemoveResource("text/en/textui.xml");
    game.CloseAtGameFrame(1);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    Lines log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "!Warning: Loading resources: Unicode Texts UI failed!", "Loading: Engine init Ok",
                                      "Game: StartGame", "Finalizing: Close application." }))
        << run.Describe();
}

TEST(ProgramLife, SecondCopyEndsAtOnceAndLeavesTheFirstCopysLogWhole)
{
    e2e::Game first;
    // Both actions belong to frame 1: the first copy announces itself, then holds there. While it
    // waits it writes no log lines of its own, so a change in its log can be put down to the
    // second copy.
    first.At(e2e::GameFrame(1), e2e::Signal("first running"));
    first.At(e2e::GameFrame(1), e2e::WaitForSignal("second done"));
    first.CloseAtGameFrame(2);
    e2e::Running running = first.Start();
    ASSERT_TRUE(first.Box().WaitForSignal("first running", 120000));
    std::string logBefore = test::ReadFile(first.Box().SaveFolder() + "sysdebug.log");

    // Sharing the box gives both copies the same save folder, which is what the second one must
    // notice.
    e2e::Game second(first.SharedBox());
    e2e::Result secondRun = second.Run();
    // Read before the first copy is released, because it goes on logging as soon as it gets
    // "second done".
    std::string logAfter = test::ReadFile(first.Box().SaveFolder() + "sysdebug.log");
    first.Box().Signal("second done");
    e2e::Result firstRun = running.Wait();

    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.Describe();
    EXPECT_EQ(secondRun.loadingPasses, 0);
    EXPECT_NE(secondRun.err.find("Another copy of this game is running on the save folder " + first.Box().SaveFolder()),
        std::string::npos)
        << secondRun.Describe();
    EXPECT_EQ(logAfter, logBefore);
    ASSERT_EQ(firstRun.exitCode, 0) << firstRun.Describe();
    Lines log = firstRun.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "Loading: Engine init..."), 1);
    EXPECT_TRUE(e2e::InOrder(log, { "Loading: Engine init...", "Game: StartGame", "Finalizing: Close application." }));
    EXPECT_EQ(firstRun.gameFrames, 2);
}

// (Game frames show the first scene: the board's own tests look at them.)
TEST(ProgramLife, LoadingFramesAreClearedToBlack)
{
    e2e::Game game;
    game.At(e2e::LoadingFrame(2), e2e::Capture("loading"));
    game.CloseAtGameFrame(3);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    for (const char* name : { "loading" }) {
        e2e::Image frame = run.Frame(name);
        // An empty image would skip both loops and leave lit at 0, passing without a single pixel
        // looked at.
        ASSERT_FALSE(frame.Empty()) << name;
        int lit = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                // Only the first three channels count; the fourth is ignored. A pixel of 0, 0, 1,
                // 255 adds one to lit, while 0, 0, 0, 255 adds nothing.
                std::array<int, 4> pixel = frame.At(x, y);
                lit += (pixel[0] | pixel[1] | pixel[2]) != 0;
            }
        EXPECT_EQ(lit, 0) << name;
    }
}

} // namespace
