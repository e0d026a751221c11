// "WindowFileCopy": the question, the folders it copies between, a confirm
// while a copy runs, the failure notice once the worker is done, and the
// names it refuses.
#include "menus/WidgetFileCopy.h"

#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "tests/quest/ConfigFixture.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/EngineObjects.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The layout SetUp writes to disk for the window. The tests read the two texts back through
// window->message and window->info and press the buttons by calling their handlers or through
// Enter and Escape, so the coordinates play no part in the expectations.
const char* const kMap = "<map><controls>"
                         "<control item_id='TextMessage' x='10' y='10' width='200' height='20'/>"
                         "<control item_id='TextInfo' x='10' y='40' width='200' height='20'/>"
                         "<control item_id='ButtonYes' x='10' y='80' width='40' height='20'/>"
                         "<control item_id='ButtonNo' x='60' y='80' width='40' height='20'/>"
                         "</controls></map>";

// Built also into the ThreadSanitizer's program, which links the interface
// layer alone: without the game's owner, the fixture makes and ends the
// engine, the sound, the texts and the window manager itself.
class FileCopyWindowTest : public questtest::ConfigFixture {
protected:
    test::UnstartedEngine engine;
    // Order matters here: the window manager has to exist before AddWidget at the end, and HOME
    // has to point into the test folder before a copy asks for the documents folder.
    void SetUp() override
    {
        ConfigFixture::SetUp();
        windowManager.Make();
        // Both variables lead into the temporary folder. Without them the documents folder would
        // be the real one of whoever runs the tests, and the copies would land there.
        home = std::make_unique<test::ScopedEnv>("HOME", dir.str() + "/home");
        config = std::make_unique<test::ScopedEnv>("XDG_CONFIG_HOME", dir.str() + "/home/.config");
        // Frame() writes its keys into this input and its frame time into this render object, and
        // the window sees them through the engine.
        engine.Lend(input);
        engine.Lend(render);
        sounds = &soundsMade.Make();
        ASSERT_EQ(sounds->InitOffline(), 0);
        // 44100 * 5 mono samples at 44100 Hz make a five-second tone, so the "wrong" sound cannot
        // have run out by the time a test asks whether it is playing.
        const std::string wav = test::WriteSound(dir.str() + "/tone.wav", test::SoundFormat::WavFloat, 44100, 1,
            test::ConstantSamples(44100 * 5, 1, 0.25f));
        ASSERT_EQ(sounds->AddSound("Sound", "wrong", wav), 0);
        // The two questions carry no %s, since the folder stands in a text of its own. The two
        // notices do, and get the target folder put in its place.
        Write("text/ui.xml", "<texts><text id='ExtraWidgetCopyAsk' t='Copy it?'/>"
                             "<text id='ExtraWidgetWallpaperAsk' t='Wallpaper?'/>"
                             "<text id='WindowFileCopyErrorMessage' t='Not copied to %s.'/>"
                             "<text id='WindowFileCopyWallpaperMessage' t='No wallpaper here; the picture is in %s.'/>"
                             "</texts>");
        ASSERT_TRUE(texts.Make().Load(folder + "text/ui.xml", UTFTextMap::UI));
        entry.id = "WindowFileCopy";
        // No fade, so the window stands still as soon as it is shown. The Enter and Escape test
        // turns a fade on for itself.
        entry.fadeTime = 0;
        entry.mapFile = Write("WindowFileCopy/WindowFileCopy.xml", kMap);
        window = std::make_unique<WidgetFileCopy>();
        window->ApplyLayout(&entry, 40);
        // The manager gets a plain pointer while the unique_ptr keeps the ownership, so TearDown
        // has to take the window out of the manager before destroying it.
        WidgetManager::Instance()->AddWidget(window.get());
        // The documents folder below the HOME set above, then "tindervale" as the default root for
        // the extras, then the target folder "concepts" that the tests pass to AskCopy.
        documents = dir.str() + "/home/Documents/tindervale/concepts";
    }
    void TearDown() override
    {
        // The hook is static and the tests' lambdas capture their own locals by reference. Left in
        // place, it would be called by the next test's copy with those locals gone.
        FileCopyWorker::beforeCopyHook = nullptr;
        WidgetManager::Instance()->RemoveWidget(window.get());
        // Destroying the window also ends its worker, so it comes before the engine, the sounds
        // and the texts go away.
        window.reset();
        engine.End();
        soundsMade.Reset();
        windowManager.Reset();
        texts.Reset();
        config.reset();
        home.reset();
        ConfigFixture::TearDown();
    }
    // Puts a file into the folder that a job with the source "concepts" reads from, below the
    // resources folder, and returns its path.
    std::string Extra(const std::string& name, const std::string& content)
    {
        return Write("extras/concepts/" + name, content);
    }
    // Runs the game's per-frame check until the worker is done.
    void WaitForCopy()
    {
        // Waits 20000 times one millisecond at the least, then goes on, so a stuck worker shows up
        // as a failed expectation and not as an endless loop here. CheckFinished then runs on the
        // test's own thread, where the notice box is made.
        for (int i = 0; i < 20000 && !window->worker.IsIdle(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        window->CheckFinished();
    }
    std::wstring Text(KTGUI::GUIText* text) { return text ? text->GetText() : L"<none>"; }
    // One frame of the window with the key pressed in it.
    // Escape goes to the windows before their updates, as the main loop
    // gives it.
    void Frame(int key = -1)
    {
        // The default of -1 takes neither branch, which makes a frame without a key.
        if (key == EngineKey::Escape)
            WidgetManager::Instance()->HandleEscape();
        else if (key >= 0)
            input.keys[key].pressed = 1;
        // Eight such frames add up to 400, twice the fade time of 200 that the fade test sets, so
        // the fade is over after them.
        render.frameDelta = 50.0f;
        window->Update(0, 0, true);
        // The qualified name calls the base's Update without arguments. A frame needs both: the
        // window's own Update reads the keys, this one moves the fade on.
        window->MoveZoom::Update();
        // A press counts for one frame. Without this the next Frame() would see the same key
        // again.
        input.ResetFrameFlags();
    }

    // Pointers, because the values need the test folder's path, and because TearDown must put the
    // old environment back before the base fixture ends.
    std::unique_ptr<test::ScopedEnv> home, config;
    Owned<UTFTextMap> texts;
    Owned<SoundManager> soundsMade;
    Owned<WidgetManager> windowManager;
    SoundManager* sounds = nullptr;
    ENG_Input input;
    ENG_Render render;
    WidgetLayout entry;
    std::unique_ptr<WidgetFileCopy> window;
    std::string documents;
};

// Walks one window through three jobs, a copy, a wallpaper and a copy again, to show that the
// notice belongs to the wallpaper job and does not carry over to the next one.
TEST_F(FileCopyWindowTest, AsksWithTheTargetFolderAndCopiesOnYes)
{
    Extra("Tindervale_Concept_1.png", "one");
    Extra("Tindervale_Concept_10.png", "ten");
    EXPECT_EQ(WidgetFileCopy::Find(), window.get());
    // The empty first argument keeps the files' own names. The star follows a digit and so does
    // not take another one: "_1.png" matches, "_10.png" does not.
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    window->ShowNow();
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(Text(window->message), L"Copy it?");
    EXPECT_EQ(Text(window->info), Platform::WideFromUtf8(documents) + L" ?");
    window->OnYesClick();
    // The window asks to hide at once while the copy goes on in the background, hence the wait
    // before the files are looked at.
    EXPECT_FALSE(window->shownRequest);
    WaitForCopy();
    EXPECT_EQ(test::ReadFile(documents + "/Tindervale_Concept_1.png"), "one");
    EXPECT_FALSE(fs::exists(documents + "/Tindervale_Concept_10.png"));
    // The box is made when a notice is first needed, so a null pointer here means that none has
    // been shown.
    EXPECT_FALSE(window->errorBox) << "a copy that went well tells of nothing";

    // With two matches the later one becomes the wallpaper.
    Extra("Tindervale_Concept_1b.png", "b");
    // The pattern now takes two files. '.' sorts before 'b', so "Tindervale_Concept_1.png" comes
    // first and "Tindervale_Concept_1b.png" is the one named in the log line below.
    window->AskWallpaper("concepts", "wallpapers", "Tindervale_Concept_1*");
    EXPECT_EQ(Text(window->message), L"Wallpaper?");
    // The wallpaper question names no folder: the second text is a single blank.
    EXPECT_EQ(Text(window->info), L" ");
    window->OnYesClick();
    WaitForCopy();
    EXPECT_TRUE(fs::exists(dir.str() + "/home/Documents/tindervale/wallpapers/Tindervale_Concept_1.png"));
    // The test expects the branch for a system on which the wallpaper cannot be set. The picture
    // is still copied, and the log gives its full path while the notice gives the folder alone.
    EXPECT_TRUE(Logged("Setting the desktop wallpaper is not supported on this system: " + dir.str()
        + "/home/Documents/tindervale/wallpapers/Tindervale_Concept_1b.png"));
    // The player who asked for it is told, not only the log.
    ASSERT_TRUE(window->errorBox);
    EXPECT_TRUE(window->errorBox->shownRequest);
    EXPECT_EQ(window->errorBox->message, L"No wallpaper here; the picture is in "
            + Platform::WideFromUtf8(dir.str() + "/home/Documents/tindervale/wallpapers") + L".");
    // A copy after it tells of nothing.
    window->errorBox->HideNow();
    // The box exists from here on, so the check after this copy looks at shownRequest. It would be
    // true if the wallpaper's notice were kept for the next job.
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    window->OnYesClick();
    WaitForCopy();
    EXPECT_FALSE(window->errorBox->shownRequest);
}

TEST_F(FileCopyWindowTest, EnterAndEscapeCountOnlyOnceTheWindowStandsStill)
{
    Extra("Tindervale_Concept_1.png", "one");
    // The layout was applied without a fade, so it is switched on here, before the question is
    // asked.
    window->fadeEnabled = true;
    window->defaultFadeTime = 200.0f;
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    ASSERT_TRUE(window->shown);
    // Two frames of 50 are 100 of the 200 the fade takes: both keys arrive while the window still
    // moves. Neither may close it or start the copy.
    Frame(EngineKey::Escape);
    Frame(EngineKey::Enter);
    EXPECT_TRUE(window->shownRequest);
    EXPECT_TRUE(window->worker.IsIdle()) << "Enter while fading in is ignored";
    for (int i = 0; i < 8; ++i)
        Frame();
    // The same key as before, now at rest, acts as Yes.
    Frame(EngineKey::Enter);
    EXPECT_FALSE(window->shownRequest);
    WaitForCopy();
    EXPECT_TRUE(fs::exists(documents + "/Tindervale_Concept_1.png"));

    // Lets the fade-out end first, so that the second question starts from a hidden window.
    for (int i = 0; i < 8; ++i)
        Frame();
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    for (int i = 0; i < 8; ++i)
        Frame();
    // At rest, Escape acts as No: the window goes and the worker has been given nothing to do.
    Frame(EngineKey::Escape);
    EXPECT_FALSE(window->shownRequest);
    EXPECT_TRUE(window->worker.IsIdle());
}

// Two threads take turns through the mutex: the hook holds the copy on the worker's thread while
// the test confirms a second time, and the test then lets it go.
TEST_F(FileCopyWindowTest, ASecondConfirmWhileACopyRunsPlaysWrong)
{
    Extra("Tindervale_Concept_1.png", "one");
    std::mutex mutex;
    std::condition_variable changed;
    // held is set by the worker, released by the test, both under the mutex. The locals must
    // outlive the copy that uses them, which is why the test waits for its end before returning.
    bool held = false, released = false;
    FileCopyWorker::beforeCopyHook = [&](const FileCopyWorker&, const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        // Waiting gives the mutex back, so the test can take it to read held and to set released.
        changed.wait(lock, [&] { return released; });
    };
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    window->ShowNow();
    window->OnYesClick();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Makes sure the worker is inside the copy before the second Yes. With the predicate it
        // does not matter whether the hook got there before this wait began.
        changed.wait(lock, [&] { return held; });
    }
    // Asking again is allowed while the copy runs. It is the confirm that is turned down.
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    window->ShowNow();
    window->OnYesClick();
    EXPECT_TRUE(sounds->IsSoundPlaying("Sound", "wrong"));
    EXPECT_TRUE(window->shownRequest); // the question stays
    window->CheckFinished();           // nothing yet
    EXPECT_FALSE(window->errorBox);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so the change cannot slip in between the hook's look at
        // released and its falling asleep, which would lose the wake-up.
        released = true;
        changed.notify_all();
    }
    WaitForCopy();
    EXPECT_EQ(test::ReadFile(documents + "/Tindervale_Concept_1.png"), "one");
    EXPECT_FALSE(window->errorBox);
}

TEST_F(FileCopyWindowTest, AFailedCopyShowsANoticeNamingTheFolder)
{
    Extra("Tindervale_Concept_1.png", "one");
    // A folder with something in it stands where the file should go, and a file cannot take its
    // place, so the write fails on this name.
    fs::create_directories(documents + "/Tindervale_Concept_1.png/inside");
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    window->OnYesClick();
    WaitForCopy();
    ASSERT_TRUE(window->errorBox);
    EXPECT_TRUE(window->errorBox->shownRequest);
    EXPECT_EQ(window->errorBox->message, L"Not copied to " + Platform::WideFromUtf8(documents) + L".");
    // No temporary file is left next to the target.
    for (const auto& file : fs::directory_iterator(documents))
        EXPECT_EQ(file.path().filename(), "Tindervale_Concept_1.png");
    // Read once: the next frame shows nothing new.
    window->errorBox->HideNow();
    // WaitForCopy has already taken the result through CheckFinished. The second call finds none
    // and must leave the hidden box alone.
    window->CheckFinished();
    EXPECT_FALSE(window->errorBox->shownRequest);
}

TEST_F(FileCopyWindowTest, NamesThatLeaveTheirFolderAreRefused)
{
    Extra("Tindervale_Concept_1.png", "one");
    // The columns follow AskCopy's arguments: target name, source folder, target folder, pattern.
    // Each row spoils one of them and leaves the others good, so a refusal can come from that one
    // alone: a climbing source, an absolute target, a pattern with a folder, a climbing name, and
    // a name with a backslash.
    const std::string cases[][4] = {
        { "", "../concepts", "concepts", "Tindervale_Concept_1*" },
        { "", "concepts", "/tmp", "Tindervale_Concept_1*" },
        { "", "concepts", "concepts", "../concepts/Tindervale_Concept_1*" },
        { "../../escaped.png", "concepts", "concepts", "Tindervale_Concept_1*" },
        { "a\\b.png", "concepts", "concepts", "Tindervale_Concept_1*" },
    };
    for (const auto& c : cases) {
        // No row may ask for the window, so nothing has to be hidden between the rows.
        window->AskCopy(c[0], c[1], c[2], c[3]);
        EXPECT_FALSE(window->shownRequest) << c[0] << c[1] << c[2] << c[3];
    }
    EXPECT_TRUE(Warned("WindowFileCopy: not a single file name, nothing is copied: ../concepts"));

    // A root setting that climbs out falls back to the default.
    VarDB::Instance()->SetString("ExtrasUserFilesRootPath", "../../outside");
    // Starts with a plain folder name but goes one down and two up, which ends above its root. A
    // look at the beginning alone would let it pass.
    VarDB::Instance()->SetString("ExtrasResorcesRootPath", "extras/../..");
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    // AskCopy fills in the job before Yes is clicked, so the folders can be checked without
    // copying.
    EXPECT_EQ(window->job.targetFolder, documents);
    EXPECT_EQ(window->job.sourceFolder, GetResourcesFolder() + "extras/concepts");
    EXPECT_TRUE(Warned("WindowFileCopy: the setting ExtrasUserFilesRootPath is not a folder below its root, "
                       "\"tindervale\" is used: ../../outside"));
    // More than one level is accepted as long as it stays below the root, and it takes the place
    // of "tindervale" in the target path.
    VarDB::Instance()->SetString("ExtrasUserFilesRootPath", "Games/tindervale");
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    EXPECT_EQ(window->job.targetFolder, dir.str() + "/home/Documents/Games/tindervale/concepts");
}

TEST_F(FileCopyWindowTest, DestroyingTheWindowDuringACopyWaitsForIt)
{
    Extra("Tindervale_Concept_1a.png", "a");
    Extra("Tindervale_Concept_1b.png", "b");
    // Written on the worker's thread and polled on this one without a mutex, so it has to be
    // atomic.
    std::atomic<bool> held { false };
    FileCopyWorker::beforeCopyHook = [&](const FileCopyWorker& worker, const std::string&) {
        held = true;
        // Holds the first file until the window's destruction asks the worker to stop. The hook
        // then returns and that file is still copied; the request is seen before the next one.
        while (!worker.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    window->AskCopy("", "concepts", "concepts", "Tindervale_Concept_1*");
    window->OnYesClick();
    // Without this wait the window could be destroyed before the worker has reached a file, and
    // "1a" might be missing.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WidgetManager::Instance()->RemoveWidget(window.get());
    // Returns once the worker's thread has ended, so the two files can be checked right away
    // without polling.
    window.reset();
    EXPECT_TRUE(fs::exists(documents + "/Tindervale_Concept_1a.png"));
    EXPECT_FALSE(fs::exists(documents + "/Tindervale_Concept_1b.png"));
    window = std::make_unique<WidgetFileCopy>(); // for the tear-down
}

} // namespace
