#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PlatformTest : ::testing::Test {
    Platform* platform = Platform::Instance();
    test::TempDir dir;
    void SetUp() override
    {
        VarDB::Instance()->Clear();
        SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
    }
    void TearDown() override
    {
        test::RenewLog();
    }
    std::string Log() const { return test::ReadFile(dir.str() + "/log.txt"); }
};

TEST_F(PlatformTest, WindowSizeTable)
{
    struct Case {
        int screenW, screenH;
        float dpi;
        bool fullIn;
        int w, h;
        bool fullOut;
    } cases[] = {
        { 1280, 1024, 96, false, 1024, 768, false },
        { 1024, 768, 96, false, 837, 627, false },
        { 1366, 768, 96, false, 837, 627, false },
        { 1920, 1080, 96, false, 1024, 768, false },
        { 1440, 900, 96, false, 1013, 759, false },  // kH = 760/768 in single precision
        { 800, 600, 96, false, 800, 600, true },     // below the minimum: full screen
        { 1920, 1080, 96, true, 1920, 1080, true },
        { 1920, 1080, 120, false, 1024, 768, false }, // raised back to the raw size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        platform->SetScreenQuery([&](Platform::ScreenInfo& info) {
            info = Platform::ScreenInfo { c.screenW, c.screenH, c.dpi, c.dpi };
            return true;
        });
        platform->InitScreenMetrics();
        int w = 0, h = 0;
        bool full = c.fullIn;
        platform->GetWindowSize(w, h, full, false);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(full, c.fullOut);
    }
    EXPECT_NE(Log().find("SystemMetrics   Width = 1024, Height = 768"), std::string::npos);
    EXPECT_NE(Log().find("Window  _dpiX = 96, _dpiY = 96"), std::string::npos);
}

TEST_F(PlatformTest, TextConversions)
{
    std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xB2";
    std::wstring wide = platform->ToWide(utf8);
    EXPECT_EQ(wide, L"Gr\u00fc\u00df" L"e \u20ac \U0001F3B2");
    EXPECT_EQ(platform->FromWide(wide), utf8);
    EXPECT_EQ(platform->ToWide(""), L"");

    // Long texts convert whole (no 1024-character limit).
    std::string longText(5000, 'a');
    EXPECT_EQ(platform->ToWide(longText).size(), 5000u);

    for (std::string bad : { std::string("\xC3"), std::string("\xC0\x80"), std::string("\xED\xA0\x80"),
             std::string("\xF4\x90\x80\x80"), std::string("a\xFFz") }) {
        EXPECT_EQ(platform->ToWide(bad), L"");
    }
    EXPECT_NE(Log().find("!Warning: Invalid UTF-8 sequence."), std::string::npos);
    EXPECT_EQ(platform->FromWide(std::wstring(1, wchar_t(0xD800))), "");
    EXPECT_NE(Log().find("!Warning: UTF-8 to ANSI error in conversion."), std::string::npos);

    // Latin-1 as the "ANSI" form.
    EXPECT_EQ(platform->ToWide("\xE9", true), L"\u00e9");
    EXPECT_EQ(platform->FromWide(L"\u00e9\u20ac", true), "\xE9?");
}

TEST_F(PlatformTest, FileIteratorListsMatchingFilesThenFolders)
{
    dir.Write("tree/b.xml", "");
    dir.Write("tree/A.XML", "");
    dir.Write("tree/.hidden.xml", "");
    dir.Write("tree/notes.txt", "");
    dir.Write("tree/sub/deep.xml", "");
    dir.Write("tree/other/x.txt", "");

    FileIterator it(dir.str() + "/tree/*.xml");
    it.Start();
    std::vector<std::string> seen;
    std::vector<bool> dirs, hidden;
    while (it.valid) {
        seen.push_back(it.currentName);
        dirs.push_back(it.isDirectory);
        hidden.push_back(it.hidden);
        it.Next();
    }
    EXPECT_EQ(seen, (std::vector<std::string> { ".hidden.xml", "A.XML", "b.xml", "other", "sub" }));
    EXPECT_EQ(dirs, (std::vector<bool> { false, false, false, true, true }));
    EXPECT_EQ(hidden, (std::vector<bool> { true, false, false, false, false }));

    // No matching files: only the folders.
    FileIterator none(dir.str() + "/tree/*.png");
    none.Start();
    std::vector<std::string> folders;
    for (; none.valid; none.Next())
        folders.push_back(none.currentName);
    EXPECT_EQ(folders, (std::vector<std::string> { "other", "sub" }));

    FileIterator missing(dir.str() + "/nowhere/*.xml");
    missing.Start();
    EXPECT_TRUE(missing.valid); // nearest existing folder is listed: dir itself
    EXPECT_TRUE(missing.isDirectory);
}

TEST_F(PlatformTest, SaveFolderFollowsXdgDataHome)
{
    test::ScopedEnv data("XDG_DATA_HOME", dir.str() + "/data");
    std::wstring folder = platform->GetSaveFolder("Demo Game", false);
    EXPECT_EQ(folder, Platform::WideFromUtf8(dir.str() + "/data/Tindervale/Demo Game/"));
    EXPECT_TRUE(fs::is_directory(dir.str() + "/data/Tindervale/Demo Game"));
    EXPECT_EQ(platform->GetSaveFolder("Demo Game", true), folder);

    test::ScopedEnv noData("XDG_DATA_HOME", "");
    test::ScopedEnv home("HOME", dir.str() + "/home");
    EXPECT_EQ(platform->GetSaveFolder("P", false), Platform::WideFromUtf8(dir.str() + "/home/.local/share/Tindervale/P/"));

    // A file where the folder should be.
    dir.Write("blocked/Tindervale", "file");
    test::ScopedEnv blocked("XDG_DATA_HOME", dir.str() + "/blocked");
    EXPECT_EQ(platform->GetSaveFolder("P", false), L"");
    EXPECT_NE(Log().find("!Warning: Could not create directory: " + dir.str() + "/blocked/Tindervale"), std::string::npos);
}

TEST_F(PlatformTest, ResourcesFolderFromTheArgument)
{
    std::string exeFolder = fs::read_symlink("/proc/self/exe").parent_path().string();
    struct Case {
        std::vector<std::string> args;
        std::string folder;
    } cases[] = {
        { { "game" }, exeFolder + "/resources/" },
        { { "game", "data" }, exeFolder + "/data/" },
        { { "game", "data/" }, exeFolder + "/data/" },
        { { "game", dir.str() }, dir.str() + "/" },
    };
    for (Case& c : cases) {
        std::vector<char*> argv;
        for (auto& a : c.args)
            argv.push_back(a.data());
        platform->SetCommandLine(int(argv.size()), argv.data());
        std::string folder, argument;
        bool exists = platform->GetResourcesDir(folder, argument);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(exists, fs::is_directory(c.folder));
        EXPECT_EQ(argument, c.args.size() > 1 ? c.args[1] : "resources/");
    }
}

TEST_F(PlatformTest, SingleInstanceAcrossProcesses)
{
    platform->SetInstanceKey("test-instance-" + std::to_string(getpid()));
    ASSERT_FALSE(platform->CheckSingleInstance());
    EXPECT_FALSE(platform->TakeRaiseRequest());

    auto runSecond = [&]() {
        pid_t child = fork();
        if (child == 0) {
            Platform* second = Platform::Instance();
            second->SetInstanceKey("test-instance-" + std::to_string(getppid()));
            _exit(second->CheckSingleInstance() ? 3 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WEXITSTATUS(status);
    };
    // In the child the platform object is the parent's copy; it must still
    // see the name as taken.
    EXPECT_EQ(runSecond(), 3);

    EXPECT_TRUE(test::WaitUntil([&] { return platform->TakeRaiseRequest(); }));
    // The socket is looked at a few times a second, not at every ask: a
    // request that comes right after one was taken is still answered soon.
    EXPECT_EQ(runSecond(), 3);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(test::WaitUntil([&] { return platform->TakeRaiseRequest(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));

    // Once the first copy is gone the name is free again.
    test::RenewPlatform();
    platform = Platform::Instance();
    platform->SetInstanceKey("test-instance-" + std::to_string(getpid()));
    EXPECT_FALSE(platform->CheckSingleInstance());
}

// The lock of the save folder's file decides which copy runs: a process
// that only holds the raise socket's name (another user's, or any other)
// keeps nobody out, and another save folder is another game.
TEST_F(PlatformTest, OneCopyPerSaveFolderWhoeverHoldsTheSocketName)
{
    const std::string key = "test-lock-" + std::to_string(getpid());
    const std::string lock = dir.str() + "/instance.lock";
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t squatter = fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        // Holds the socket name only, until told to go.
        test::RenewPlatform();
        Platform* other = Platform::Instance();
        other->SetInstanceKey(key);
        const char result = other->CheckSingleInstance() ? 'y' : 'n';
        (void)!write(ready[1], &result, 1);
        char byte = 0;
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'n');

    platform->SetInstanceKey(key);
    platform->SetInstanceLockFile(lock);
    EXPECT_FALSE(platform->CheckSingleInstance()) << "the folder's lock is free: this copy runs";

    auto runSecond = [&](const std::string& lockFile) {
        pid_t child = fork();
        if (child == 0) {
            test::RenewPlatform();
            Platform* second = Platform::Instance();
            second->SetInstanceKey(key);
            second->SetInstanceLockFile(lockFile);
            _exit(second->CheckSingleInstance() ? 3 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(runSecond(lock), 3);
    EXPECT_EQ(runSecond(dir.str() + "/other-folder.lock"), 4);

    (void)!write(release[1], "x", 1);
    waitpid(squatter, nullptr, 0);
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        close(fd);
    test::RenewPlatform();
    platform = Platform::Instance();
    EXPECT_EQ(runSecond(lock), 4) << "the lock goes with its process";
}

TEST_F(PlatformTest, OpenUrlRunsXdgOpenWithoutAShell)
{
    std::string record = dir.str() + "/args.txt";
    // Each run writes its arguments beside the record and puts them in
    // place whole.
    dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record + ".$$\"\nmv \"" + record
            + ".$$\" \"" + record + "\"\n");
    fs::permissions(dir.str() + "/bin/xdg-open", fs::perms::owner_all);
    test::ScopedEnv path("PATH", dir.str() + "/bin:/usr/bin:/bin");

    platform->OpenURL("file:///etc/passwd");
    platform->OpenURL("javascript:alert(1)");
    std::string url = "https://example.org/a b?x=1;$(touch " + dir.str() + "/pwned)";
    platform->OpenURL(url);

    // The refused links were turned down before the last one was opened.
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(test::ReadFile(record), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir.str() + "/pwned"));
    EXPECT_NE(Log().find("!Warning: Only http and https links are opened: file:///etc/passwd"), std::string::npos);
    EXPECT_NE(Log().find("!Warning: Only http and https links are opened: javascript:alert(1)"), std::string::npos);
}

TEST_F(PlatformTest, FilesForThePlayerAreReplacedWholeOrNotAtAll)
{
    const std::string path = dir.str() + "/users.xml";
    ASSERT_TRUE(Platform::WriteFileAtomic(path, "first"));
    EXPECT_EQ(test::ReadFile(path), "first");
    std::string big(1 << 20, 'x');
    ASSERT_TRUE(Platform::WriteFileAtomic(path, big));
    EXPECT_EQ(test::ReadFile(path), big);
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // The temporary file cannot be made (its name is taken by a folder), and
    // the folder itself is missing: false with a warning, the old file whole.
    ASSERT_TRUE(Platform::WriteFileAtomic(path, "kept"));
    fs::create_directories(path + ".tmp");
    EXPECT_FALSE(Platform::WriteFileAtomic(path, "lost"));
    EXPECT_EQ(test::ReadFile(path), "kept");
    EXPECT_NE(Log().find("!Warning: Cannot write " + path + " (create " + path + ".tmp"), std::string::npos) << Log();
    EXPECT_FALSE(Platform::WriteFileAtomic(dir.str() + "/missing/users.xml", "x"));
    EXPECT_FALSE(fs::exists(dir.str() + "/missing"));
    // No room left fails the write itself (a file size limit stands in for
    // a full disk; the log cannot take the warning then); the caller learns
    // the reason.
    fs::remove_all(path + ".tmp");
    {
        rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 4;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string reason;
        const bool written = Platform::WriteFileAtomic(path, "no room", &reason);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(written);
        EXPECT_EQ(reason, std::strerror(EFBIG));
    }
    EXPECT_EQ(test::ReadFile(path), "kept");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// The exit status of a child that runs body, and the time it took.
int RunChild(const std::function<int()>& body, std::chrono::milliseconds& took)
{
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A bound that tells a process the watcher ended from one it let run its
// minute, whatever the machine's load (the watcher's own second is its
// clock's, see kQuitGraceMs).
std::chrono::milliseconds WatcherBound() { return std::chrono::seconds(30); }

// Each termination signal (the main thread's own, or one sent to the
// process, whichever thread it lands on) and the window's close become the
// quit request the watcher looks at; a main thread that takes it up has its
// shutdown; one that does not is ended within the watcher's second.
TEST_F(PlatformTest, TheQuitWatcherTakesSignalsAndTheCloseAndEndsAProcessThatDoesNotQuit)
{
    std::chrono::milliseconds took {};
    for (int sent : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(sent);
        EXPECT_EQ(RunChild(
                      [sent] {
                          Platform::CatchQuitSignals();
                          if (Platform::QuitRequested())
                              return 2;
                          raise(sent);
                          if (!Platform::QuitRequested())
                              return 4;
                          // A shutdown of its own pace, longer than the
                          // grace: taken up, it is not cut short.
                          Platform::QuitTakenUp();
                          std::this_thread::sleep_for(std::chrono::milliseconds(Platform::kQuitGraceMs + 500));
                          Platform::StopQuitWatcher();
                          return 3;
                      },
                      took),
            3);
    }
    // The main thread never comes back to the request.
    EXPECT_EQ(RunChild(
                  [] {
                      Platform::CatchQuitSignals();
                      kill(getpid(), SIGTERM);
                      std::this_thread::sleep_for(std::chrono::seconds(60));
                      return 5;
                  },
                  took),
        Platform::kForcedEndStatus);
    EXPECT_LT(took, WatcherBound()) << took.count() << " ms";
    // The window's close, while the main loop stands still.
    EXPECT_EQ(RunChild(
                  [] {
                      Platform::CatchQuitSignals();
                      Platform::SetCloseProbe([] { return true; });
                      std::this_thread::sleep_for(std::chrono::seconds(60));
                      return 6;
                  },
                  took),
        Platform::kForcedEndStatus);
    EXPECT_LT(took, WatcherBound() + std::chrono::milliseconds(200)) << took.count() << " ms";
}

// While the main loop waits for input, however long, a quit request wakes
// the watcher at once: from the game, from a signal sent to the process,
// from the close probe once the loop stands still after its passes. The
// process that does not take it up ends at the end of the grace, not
// before and not at the end of the wait. The children run side by side.
TEST_F(PlatformTest, AQuitRequestDuringALongWaitIsSeenAtOnceAndGetsItsWholeGrace)
{
    struct Case {
        const char* what;
        std::function<void()> request;
    };
    const Case cases[] = {
        { "the game's request", [] { Platform::RequestQuit(); } },
        { "a signal", [] { kill(getpid(), SIGTERM); } },
        { "the close, after passes", [] {
             Platform::SetCloseProbe([] { return true; });
             Platform::MainLoopWaits(200);
         } },
    };
    std::vector<pid_t> children;
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        pid_t child = fork();
        if (child == 0) {
            Platform::CatchQuitSignals();
            Platform::MainLoopPass();
            Platform::MainLoopWaits(120000);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c.request();
            std::this_thread::sleep_for(std::chrono::seconds(150));
            _exit(7);
        }
        children.push_back(child);
    }
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        int status = 0;
        waitpid(children[i], &status, 0);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), Platform::kForcedEndStatus) << "the watcher did not end the process";
        EXPECT_LT(took, WatcherBound()) << took.count() << " ms";
        // Each request comes 300 ms after the start at the earliest.
        EXPECT_GE(took.count(), 300 + Platform::kQuitGraceMs);
    }
}

// A log is opened empty at its name and never written through what was
// planted there: the link goes, its target stays as it was; a FIFO does not
// hold the opening.
TEST_F(PlatformTest, ALogIsNeverWrittenThroughALink)
{
    const std::string path = dir.str() + "/game.log";
    const std::string victim = dir.str() + "/victim.txt";
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool opened;
        bool replaced;
    };
    const Case cases[] = {
        { "an old log", [&] { dir.Write("game.log", "old lines"); }, true, false },
        { "nothing", [] {}, true, false },
        { "a symbolic link to another file", [&] { fs::create_symlink(victim, path); }, true, true },
        { "a symbolic link to nowhere", [&] { fs::create_symlink(dir.str() + "/nowhere", path); }, true, true },
        { "a second name of another file", [&] { fs::create_hard_link(victim, path); }, true, true },
        { "a FIFO nobody reads", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false, false },
        { "a folder", [&] { fs::create_directories(path); }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        dir.Write("victim.txt", "the player's");
        c.plant();
        std::ofstream stream;
        bool replaced = false;
        EXPECT_EQ(Platform::OpenFileToWrite(stream, path, &replaced), c.opened);
        EXPECT_EQ(replaced, c.replaced);
        if (c.opened) {
            stream << "new line\n";
            stream.flush();
            EXPECT_EQ(test::ReadFile(path), "new line\n");
            EXPECT_FALSE(fs::is_symlink(path));
        }
        EXPECT_EQ(test::ReadFile(victim), "the player's");
        EXPECT_FALSE(fs::exists(dir.str() + "/nowhere"));
    }
    fs::remove_all(path);
}

TEST_F(PlatformTest, TheTemporaryFileIsNeverWrittenThroughWhatStandsAtItsName)
{
    const std::string path = dir.str() + "/users.xml";
    const std::string elsewhere = dir.str() + "/elsewhere.txt";
    dir.Write("elsewhere.txt", "not the game's");
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        { "a link to another file", [&] { fs::create_symlink(elsewhere, path + ".tmp"); } },
        { "a link to nowhere", [&] { fs::create_symlink(dir.str() + "/nowhere", path + ".tmp"); } },
        { "a file a killed run left", [&] { dir.Write("users.xml.tmp", "half a wri"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        ASSERT_TRUE(Platform::WriteFileAtomic(path, c.what));
        EXPECT_EQ(test::ReadFile(path), c.what);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(test::ReadFile(elsewhere), "not the game's");
        EXPECT_FALSE(fs::exists(dir.str() + "/nowhere"));
    }
}

TEST_F(PlatformTest, SmallOperations)
{
    EXPECT_EQ(platform->GetLanguage(), "en");
    VarDB::Instance()->SetString("TextLocaleString", "de");
    EXPECT_EQ(platform->GetLanguage(), "de");
    EXPECT_EQ(platform->GetGuiMapSuffix(), "win");

    test::ScopedEnv home("HOME", dir.str());
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.str() + "/cfg");
    EXPECT_EQ(platform->GetDocumentsFolder(), dir.str() + "/Documents");
    dir.Write("cfg/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n");
    EXPECT_EQ(platform->GetDocumentsFolder(), dir.str() + "/Dokumente");
}

// Memory made resident is what this thread's next blocks take: loading
// into it meets no page new to the process, where the same blocks after the
// free memory has been handed back meet a new page at every page. Page
// faults are counted, not time, so a busy machine does not change the
// result. The sanitizers bring allocators of their own, which keep no such
// heap.
TEST(ResidentHeapTest, TheNextBlocksMeetNoNewMemory)
{
    if (Platform::kSanitizedSlowdown > 1)
        GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
    // Like a level's pictures: a few large blocks and many small ones.
    const std::vector<size_t> sizes = [] {
        std::vector<size_t> list(4, size_t(3) << 20);
        list.insert(list.end(), 200, size_t(40) << 10);
        return list;
    }();
    size_t total = 0;
    for (size_t size : sizes)
        total += size;
    const long pages = long(total / size_t(sysconf(_SC_PAGESIZE)));
    auto faultsOfALoad = [&sizes] {
        rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        std::vector<char*> blocks;
        for (size_t size : sizes) {
            blocks.push_back(static_cast<char*>(std::malloc(size)));
            std::memset(blocks.back(), 1, size);
        }
        getrusage(RUSAGE_SELF, &after);
        for (char* block : blocks)
            std::free(block);
        return after.ru_minflt - before.ru_minflt;
    };

    // Nothing free and resident is left over from before.
    Platform::ReturnFreedMemory();
    auto resident = Platform::MakeHeapResident(total + total / 8);
    resident->Wait();
    EXPECT_EQ(resident->Bytes(), total + total / 8);
    const long warmed = faultsOfALoad();
    Platform::ReturnFreedMemory();
    const long handedBack = faultsOfALoad();
    Platform::ReturnFreedMemory();
    EXPECT_LT(warmed, pages / 20) << "of " << pages << " pages";
    EXPECT_GT(handedBack, pages / 2) << "of " << pages << " pages";
}

// The whole pages of a large block, and whether they are resident.
struct WholePages {
    uintptr_t first, end;
    WholePages(const void* block, size_t bytes)
    {
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        first = (uintptr_t(block) + page - 1) / page * page;
        end = (uintptr_t(block) + bytes) / page * page;
    }
    size_t Count() const { return (end - first) / size_t(sysconf(_SC_PAGESIZE)); }
    size_t Resident() const
    {
        std::vector<unsigned char> flags(Count());
        if (mincore(reinterpret_cast<void*>(first), end - first, flags.data()) != 0)
            return SIZE_MAX;
        size_t resident = 0;
        for (unsigned char flag : flags)
            resident += flag & 1;
        return resident;
    }
};

// A large block freed gives its whole pages back first, so that its hole
// in the heap does not stay resident; a small one keeps them, and so do the
// partial pages at a large block's ends.
TEST(ReleasedPagesTest, ALargeBlockGivesItsWholePagesBackBeforeItIsFreed)
{
    struct Case {
        size_t bytes;
        bool released;
    };
    // No memory made resident (by a test before) waits.
    Platform::ResidentMemoryUsed();
    for (const Case& c : { Case { Platform::kLeastReleasedBlock - 1, false }, Case { Platform::kLeastReleasedBlock, true },
             Case { size_t(3) << 20, true } }) {
        SCOPED_TRACE(c.bytes);
        auto* block = static_cast<unsigned char*>(std::malloc(c.bytes));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, c.bytes);
        const WholePages pages(block, c.bytes);
        ASSERT_GT(pages.Count(), 0u);
        Platform::ReleasePagesBeforeFree(block, c.bytes);
        if (c.released) {
            EXPECT_EQ(pages.Resident(), 0u) << "of " << pages.Count();
            // Bytes outside a whole page are kept.
            if (pages.first > uintptr_t(block))
                EXPECT_EQ(block[0], 0x5a);
            if (pages.end < uintptr_t(block) + c.bytes)
                EXPECT_EQ(block[c.bytes - 1], 0x5a);
            EXPECT_EQ(*reinterpret_cast<unsigned char*>(pages.first), 0);
        } else {
            EXPECT_EQ(pages.Resident(), pages.Count());
            EXPECT_EQ(block[c.bytes / 2], 0x5a);
        }
        std::free(block);
    }
}

// While memory made resident waits for the blocks it is for, a block freed
// keeps its pages: the blocks to come would meet them afresh.
TEST(ReleasedPagesTest, NothingIsGivenBackWhileMemoryMadeResidentWaits)
{
    if (Platform::kSanitizedSlowdown > 1)
        GTEST_SKIP() << "the sanitizers' allocators keep heaps of their own";
    const size_t bytes = size_t(1) << 20;
    Platform::MakeHeapResident(4 * bytes)->Wait();
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, bytes);
    const WholePages pages(block, bytes);
    Platform::ReleasePagesBeforeFree(block, bytes);
    EXPECT_EQ(pages.Resident(), pages.Count());
    Platform::ResidentMemoryUsed();
    Platform::ReleasePagesBeforeFree(block, bytes);
    EXPECT_EQ(pages.Resident(), 0u);
    std::free(block);
    // The heap's hand-back does not end the wait: the level is not in yet.
    Platform::MakeHeapResident(4 * bytes)->Wait();
    Platform::ReturnFreedMemory();
    block = static_cast<unsigned char*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, bytes);
    const WholePages again(block, bytes);
    Platform::ReleasePagesBeforeFree(block, bytes);
    EXPECT_EQ(again.Resident(), again.Count());
    std::free(block);
    Platform::ResidentMemoryUsed();
}

} // namespace
