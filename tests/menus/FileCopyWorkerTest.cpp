// The extras' file-copy worker on its own thread: which names a pattern
// takes, what lands in the target folder (from disk and from a pack), the
// busy flag while a copy is held, failures that leave no partial file, and a
// shutdown in the middle of a copy. Also built with ThreadSanitizer.
#include "menus/FileCopyWorker.h"

#include "app/PakInterface.h"
#include "app/PakWriter.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Fixes the matcher's rules: case does not count, the whole name must be taken, and a star right
// after a digit may not begin with another digit, so that slide 1 does not bring slide 10 along.
TEST(FileCopyPattern, ANumberIsNotContinuedByAnotherDigit)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // In "Track_1*2*" the first star follows the 1. For "Track_1_2.ogg" it takes "_", then 2
    // matches and the second star takes ".ogg". For "Track_132.ogg" it would have to begin with
    // the 3, so nothing fits. In "Track_1**" the first star takes nothing and the second follows a
    // star, not a digit, so it may take the 2.
    const Case cases[] = {
        { "Tindervale_Concept_1*", "Tindervale_Concept_1.png", true },
        { "Tindervale_Concept_1*", "tindervale_concept_1.PNG", true },
        { "Tindervale_Concept_1*", "Tindervale_Concept_1_sketch.png", true },
        { "Tindervale_Concept_1*", "Tindervale_Concept_1", true },
        { "Tindervale_Concept_1*", "Tindervale_Concept_10.png", false },
        { "Tindervale_Concept_1*", "Tindervale_Concept_19.png", false },
        { "Tindervale_Concept_1*", "Tindervale_Concept_2.png", false },
        { "Tindervale_Concept_10*", "Tindervale_Concept_10.png", true },
        { "Tindervale_Concept_10*", "Tindervale_Concept_100.png", false },
        { "Tindervale_Wide_2*", "Tindervale_Wide_2.jpg", true },
        { "Tindervale_Wide_2*", "Tindervale_Normal_2.jpg", false },
        { "Track_1*", "Track_1.ogg", true },
        { "Track_1*", "Track_12.ogg", false },
        { "*.png", "a.png", true },
        { "*.png", "a.png.txt", false },
        { "*", "anything", true },
        { "a?c", "abc", true },
        { "a?c", "ac", false },
        { "Concept_*", "Concept_10.png", true }, // no digit before the star
        { "Track_1**", "Track_12.ogg", true },   // a run of stars: its last follows a star
        { "Track_1*2*", "Track_1_2.ogg", true },
        { "Track_1*2*", "Track_132.ogg", false },
        { "*a*b*", "xxaxxbxx", true },
        { "*a*b*", "xxbxxaxx", false },
        { "a*", "", false },
        { "", "", true },
        { "*", "", true },
        { "?*?", "ab", true },
        { "?*?", "a", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileCopyNameMatches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

// Stars that can each take any part of a long name: a matcher that tries
// every split for every star never ends on these.
TEST(FileCopyPattern, ManyStarsAgainstALongNameAnswerAtOnce)
{
    // Sixty times "*a" makes sixty stars, and the 400 letters below give each of them a great many
    // places to stop.
    std::string pattern;
    for (int i = 0; i < 60; ++i)
        pattern += "*a";
    const std::string almost(400, 'a');
    // The name has no "b", so no split can succeed. This is the worst case, since a matcher that
    // goes back over every star has to try them all before it can say no.
    EXPECT_FALSE(FileCopyNameMatches(pattern + "b", almost));
    // The counterpart that matches: sixty of the letters are used up and the last star takes the
    // rest with the "b".
    EXPECT_TRUE(FileCopyNameMatches(pattern + "*", almost + "b"));
    // The star after the 1 brings in the digit rule. It is allowed to start at "a", so the long
    // part is searched in this branch of the matcher too.
    EXPECT_FALSE(FileCopyNameMatches("1*" + pattern + "b", "1" + almost));
}

// Holds the worker before each file until released.
class Gate {
public:
    // Runs on the worker's thread, from the hook. It reports its arrival, then sleeps until the
    // gate is open or the worker has been told to stop.
    void Wait(const FileCopyWorker& worker)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        // The stop request is not guarded by mutex_ and its change does not notify changed_. A
        // sleeping waiter learns of it through Poke().
        changed_.wait(lock, [&] { return open_ || worker.StopRequested(); });
    }
    void WaitArrived(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Asks for at least count arrivals. The number only grows, so a caller that comes late
        // does not miss one.
        changed_.wait(lock, [&] { return arrived_ >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stays open for good: later files and later jobs pass without waiting, which the restart
        // at the end of the refusal test relies on.
        open_ = true;
        changed_.notify_all();
    }
    // Wakes the waiter to look at the stop request again.
    void Poke()
    {
        // With the mutex held, the waiter is either asleep already or has not yet looked at its
        // condition. A notice without it could fall in between and be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Counts files and not jobs, since the hook is called before each file. Guarded by mutex_, as
    // open_ is.
    int arrived_ = 0;
    bool open_ = false;
};

// Prepares a job from disk with its own log. The target folder is left unmade on purpose, because
// making it is part of the worker's task.
class FileCopyWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a pack reader the files come from disk. The former one is kept and put back in
        // TearDown, so other tests in the program find it as it was.
        previous = PakInterface::SetInstance(nullptr);
        // The log goes into the test's own folder, so Log() holds the lines of this test alone.
        SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/"));
        job.sourceFolder = dir.str() + "/game/extras/concepts";
        job.targetFolder = dir.str() + "/Documents/tindervale/concepts";
        job.pattern = "Tindervale_Concept_1*";
    }
    void TearDown() override
    {
        FileCopyWorker::beforeCopyHook = nullptr;
        PakInterface::SetInstance(previous);
        // The log was opened inside dir, which ends with the fixture, so the log has to leave that
        // file.
        test::RenewLog();
    }
    // The result once the worker is done (polled as the game does).
    static std::optional<bool> Finish(FileCopyWorker& worker)
    {
        for (int i = 0; i < 20000; ++i) {
            // Tests whether there is a result, not whether it is true: a failed copy returns false
            // from here at once. A timeout returns nullopt, which equals neither, so the
            // comparison in the test fails.
            if (std::optional<bool> result = worker.TakeResult())
                return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    std::set<std::string> TargetFiles() const
    {
        std::set<std::string> names;
        // With an error code, a target folder that was not made gives an empty set where the other
        // form would throw.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(job.targetFolder, ec))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string Log() const { return test::ReadFile(dir.str() + "/log.txt"); }

    test::TempDir dir;
    PakInterface* previous = nullptr;
    FileCopyJob job;
};

TEST_F(FileCopyWorkerTest, CopiesOnlyTheSlidesOwnFilesIntoANewFolder)
{
    dir.Write("game/extras/concepts/Tindervale_Concept_1.png", "one");
    dir.Write("game/extras/concepts/Tindervale_Concept_10.png", "ten");
    dir.Write("game/extras/concepts/Tindervale_Concept_1_sketch.png", "sketch");
    // The folder's name matches the pattern, so it is its being a folder that keeps it out.
    dir.Write("game/extras/concepts/Tindervale_Concept_1.d/inner.png", "a folder is not copied");
    // The leading dot is part of the name, and the pattern does not begin with one.
    dir.Write("game/extras/concepts/.Tindervale_Concept_1.png", "hidden");
    FileCopyWorker worker;
    ASSERT_TRUE(worker.Start(job));
    EXPECT_EQ(Finish(worker), std::optional<bool>(true)) << Log();
    // Comparing the whole set also shows that no temporary file was left behind.
    EXPECT_EQ(TargetFiles(), (std::set<std::string> { "Tindervale_Concept_1.png", "Tindervale_Concept_1_sketch.png" }));
    EXPECT_EQ(test::ReadFile(job.targetFolder + "/Tindervale_Concept_1.png"), "one");
    // Taken once.
    EXPECT_FALSE(worker.TakeResult().has_value());
    // Finish() has taken the result, so the worker has none to give and is ready for a new job.
    EXPECT_TRUE(worker.IsIdle());
}

TEST_F(FileCopyWorkerTest, PackedFilesAreCopiedAndPackedSubfoldersRefused)
{
    // Declared before the worker and so destroyed after it: the worker's thread reads through this
    // object.
    PakInterface reader;
    PakInterface::SetInstance(&reader);
    reader.SetPassword(PakInterface::kResourcesPassword);
    PakWriter writer(PakInterface::kResourcesPassword);
    writer.AddData("resources\\extras\\concepts\\Tindervale_Concept_1.png", "packed one");
    writer.AddData("resources\\extras\\concepts\\Tindervale_Concept_12.png", "twelve");
    // The star can take "/escape.png" as well, so this entry passes the pattern. It is turned down
    // because what follows the source folder is not a single file name.
    writer.AddData("resources\\extras\\concepts\\Tindervale_Concept_1\\escape.png", "below");
    std::string error;
    // The writer needs the folder to be there, and no file on disk makes it in this test.
    fs::create_directories(dir.path() / "game");
    ASSERT_TRUE(writer.Write(dir.str() + "/game/resources.pak", error)) << error;
    ASSERT_TRUE(reader.AddPakFile(dir.str() + "/game/resources.pak"));
    // One match with a target name is copied under that name and not under its own.
    job.targetName = "Tindervale_Concept.png";
    FileCopyWorker worker;
    ASSERT_TRUE(worker.Start(job));
    EXPECT_EQ(Finish(worker), std::optional<bool>(true)) << Log();
    // Ends the worker's thread before the reader is taken away from it.
    worker.Shutdown();
    PakInterface::SetInstance(nullptr);
    EXPECT_EQ(TargetFiles(), (std::set<std::string> { "Tindervale_Concept.png" }));
    EXPECT_EQ(test::ReadFile(job.targetFolder + "/Tindervale_Concept.png"), "packed one");
    EXPECT_NE(Log().find("not a single file name, skipped: Tindervale_Concept_1/escape.png"), std::string::npos) << Log();
}

TEST_F(FileCopyWorkerTest, FailuresAreLoggedAndLeaveNoPartialFile)
{
    dir.Write("game/extras/concepts/Tindervale_Concept_1.png", "one");
    dir.Write("game/extras/concepts/Tindervale_Concept_1b.png", "b");
    // A folder in the way of one copy: its write fails, the other still lands.
    dir.Write("Documents/tindervale/concepts/Tindervale_Concept_1.png/keep", "x");
    // One worker runs four jobs in turn. Finish() takes each result, which frees the worker for
    // the next Start.
    FileCopyWorker worker;
    ASSERT_TRUE(worker.Start(job));
    // One file that fails makes the whole job false, although "1b" is copied.
    EXPECT_EQ(Finish(worker), std::optional<bool>(false));
    // The first name is the folder that stood in the way, still there, as the next line shows. A
    // partial file would be a third entry.
    EXPECT_EQ(TargetFiles(), (std::set<std::string> { "Tindervale_Concept_1.png", "Tindervale_Concept_1b.png" }));
    EXPECT_TRUE(fs::is_directory(job.targetFolder + "/Tindervale_Concept_1.png"));
    EXPECT_NE(Log().find("Cannot write " + job.targetFolder + "/Tindervale_Concept_1.png"), std::string::npos) << Log();

    // Nothing matches; no documents folder; a target folder that cannot be
    // made: each fails with its warning.
    job.pattern = "Tindervale_Concept_7*";
    ASSERT_TRUE(worker.Start(job));
    EXPECT_EQ(Finish(worker), std::optional<bool>(false));
    EXPECT_NE(Log().find("File copy: no file matches " + job.sourceFolder + "/Tindervale_Concept_7*"), std::string::npos);
    // Copied after the pattern was changed, but the missing target folder is what gets reported,
    // not the lack of matches.
    FileCopyJob none = job;
    none.targetFolder.clear();
    ASSERT_TRUE(worker.Start(none));
    EXPECT_EQ(Finish(worker), std::optional<bool>(false));
    EXPECT_NE(Log().find("File copy: there is no documents folder"), std::string::npos);
    FileCopyJob blocked = job;
    // Back to a pattern that finds files, so that the failure can only come from the target
    // folder.
    blocked.pattern = "Tindervale_Concept_1*";
    // Write returns the path of a plain file. A folder below a file cannot be made.
    blocked.targetFolder = dir.Write("Documents/file", "a file") + "/concepts";
    ASSERT_TRUE(worker.Start(blocked));
    EXPECT_EQ(Finish(worker), std::optional<bool>(false));
    EXPECT_NE(Log().find("File copy: cannot create the folder " + blocked.targetFolder), std::string::npos);
}

TEST_F(FileCopyWorkerTest, ASecondStartIsRefusedWhileTheCopyRuns)
{
    dir.Write("game/extras/concepts/Tindervale_Concept_1.png", "one");
    Gate gate;
    FileCopyWorker::beforeCopyHook = [&](const FileCopyWorker& worker, const std::string&) { gate.Wait(worker); };
    FileCopyWorker worker;
    ASSERT_TRUE(worker.Start(job));
    // From here on the worker is known to be inside the copy, so the three refusals below do not
    // depend on timing.
    gate.WaitArrived(1);
    EXPECT_FALSE(worker.IsIdle());
    // Refused and not queued: one Open() and one result finish everything.
    EXPECT_FALSE(worker.Start(job));
    // Asking early gives nothing and takes nothing away, for Finish() still gets the result below.
    EXPECT_FALSE(worker.TakeResult().has_value());
    gate.Open();
    EXPECT_EQ(Finish(worker), std::optional<bool>(true));
    EXPECT_EQ(TargetFiles(), (std::set<std::string> { "Tindervale_Concept_1.png" }));
    // The gate is still open, so this run passes straight through, and it writes over the file of
    // the first one.
    ASSERT_TRUE(worker.Start(job)); // idle again
    EXPECT_EQ(Finish(worker), std::optional<bool>(true));
}

TEST_F(FileCopyWorkerTest, DestroyingTheWorkerStopsAfterTheCurrentFileAndJoins)
{
    dir.Write("game/extras/concepts/Tindervale_Concept_1a.png", "a");
    dir.Write("game/extras/concepts/Tindervale_Concept_1b.png", "b");
    Gate gate;
    FileCopyWorker::beforeCopyHook = [&](const FileCopyWorker& worker, const std::string&) { gate.Wait(worker); };
    {
        FileCopyWorker worker;
        ASSERT_TRUE(worker.Start(job));
        gate.WaitArrived(1);
        // Shutdown raises the stop request, then waits; the gate lets the
        // held copy see it.
        std::thread poke([&] {
            // Shutdown() blocks the test's thread until the worker is done, so a second thread has
            // to wait for the stop request and wake the gate. Without it the worker would sleep on
            // and Shutdown() would not return.
            while (!worker.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gate.Poke();
        });
        worker.Shutdown();
        poke.join();
        EXPECT_TRUE(worker.IsIdle());
        // A job that was cut short counts as failed, and its result can still be taken after the
        // shutdown.
        EXPECT_EQ(worker.TakeResult(), std::optional<bool>(false));
    }
    // The held file was copied, the next one not.
    EXPECT_EQ(TargetFiles(), (std::set<std::string> { "Tindervale_Concept_1a.png" }));
    EXPECT_NE(Log().find("File copy: stopped before Tindervale_Concept_1b.png"), std::string::npos) << Log();
}

} // namespace
