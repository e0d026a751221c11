// The loader thread's stages against the loading screen's state, without a
// window (the thread then has no context to take).
#include "game/Loader.h"
#include "game/GameObjects.h"
#include "game/MainLoader.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/Surface.h"
#include "engine/sound/SoundManager.h"
#include "quest/Tutorial.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetManager.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

using test::LogTexts;

int Count(const Lines& lines, const std::string& text) { return test::CountContaining(lines, text); }

struct LoaderTest : ::testing::Test {
    test::TempDir dir;
    std::string folder = dir.str() + "/";
    MainLoader loader { nullptr };
    // The sound manager the loader fills and the board whose exit flag
    // stops it, made as the game's start makes them; a test that loads the
    // texts takes the texts' step.
    GameObjects objects;
    SoundManager* sounds = nullptr;

    void SetUp() override
    {
        VarDB::Instance()->Clear();
        SetResourcesFolder(folder);
        dir.Write("music/SoundsList.xml",
            "<SoundsList><Channel Name=\"Sound\"><Sound Name=\"click\" File=\"resources/sounds/click.ogg\"/>"
            "</Channel></SoundsList>");
        dir.Write("text/en/text.xml", "<texts><text id=\"hello\" t=\"Hello\"/></texts>");
        dir.Write("text/en/textAny.xml", "<texts><text id=\"any1\" t=\"Any\"/></texts>");
        dir.Write("text/en/textDiary.xml", "<texts><text id=\"day1\" t=\"Day\"/></texts>");
        dir.Write("text/en/textStory.xml", "<texts><text id=\"story1\" t=\"Once\"/></texts>");
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(folder));
        MainLoader::SetInstance(&loader);
        objects.MakeGameBoard().SetExit(false);
        sounds = &objects.MakeSound();
    }
    void TearDown() override
    {
        MainLoader::SetInstance(nullptr);
        objects.Close();
        test::RenewLog();
        SetResourcesFolder("resources/");
        VarDB::Instance()->Clear();
    }
    // Updates the loading screen until it leaves the logos.
    void PassTheLogos()
    {
        for (int i = 0; i < 10 && loader.GetState() == BaseLoader::kLogos; ++i)
            loader.Update(0.02);
        ASSERT_EQ(loader.GetState(), BaseLoader::kProgress);
    }
    int RunThread()
    {
        std::future<int> result = std::async(std::launch::async, LoaderThreadMain);
        PassTheLogos();
        return result.get();
    }
    Lines Log() { return LogTexts(folder + "sysdebug.log"); }
};

TEST_F(LoaderTest, RunsItsStagesInOrderOnceTheLogosAreDone)
{
    objects.MakeTexts();
    ASSERT_EQ(RunThread(), 1);
    EXPECT_EQ(loader.GetStage(), MainLoader::kLastStage);
    Lines expected = { "Loading: Load Resources ...", "Loading resources: Sounds ...", "Loading resources: Sounds Ok",
        "Loading resources: Unicode Texts ...", "Loading resources: Unicode Texts Ok", "Loading: Minigames init...",
        "Loading: Minigames init Ok", "Loading: Load Resources Ok" };
    EXPECT_EQ(Log(), expected);
    UTFTextMap* texts = UTFTextMap::Instance();
    EXPECT_EQ(texts->GetText(UTFTextMap::Game, "hello").utf8, "Hello");
    EXPECT_EQ(texts->GetText(UTFTextMap::Game, "story1").utf8, "Once");
    EXPECT_EQ(texts->GetText(UTFTextMap::Random, "any1").utf8, "Any");
    EXPECT_EQ(texts->GetText(UTFTextMap::Diary, "day1").utf8, "Day");
    EXPECT_NE(sounds->FindSound("Sound", "click"), nullptr);
}

TEST_F(LoaderTest, MissingFilesWarnOnceEachAndLoadingGoesOn)
{
    fs::remove(folder + "text/en/textAny.xml");
    dir.Write("text/en/textDiary.xml", "<texts>\n<text id=day1 t=\"Day\"/>\n</texts>\n");
    fs::remove(folder + "music/SoundsList.xml");
    objects.MakeTexts();
    ASSERT_EQ(RunThread(), 1);
    Lines log = Log();
    // A failed table's line is followed by the reason, naming the file.
    auto followedBy = [&log](const std::string& line, const std::string& next) {
        for (size_t i = 0; i + 1 < log.size(); ++i)
            if (log[i].find(line) != std::string::npos)
                return log[i + 1].find(next) != std::string::npos;
        return false;
    };
    EXPECT_TRUE(followedBy("!Warning: Loading resources: Unicode Texts Any failed!",
        "!Warning: File not found or unreadable: " + folder + "text/en/textAny.xml"));
    EXPECT_TRUE(followedBy("!Warning: Loading resources: Unicode Texts Diary failed!",
        "!Warning: XML parse error: " + folder + "text/en/textDiary.xml line 2: XML_ERROR_PARSING_ATTRIBUTE"));
    EXPECT_EQ(Count(log, "!Warning: Loading resources: Sounds failed!"), 1);
    EXPECT_EQ(Count(log, "!Warning:"), 5);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Loading: Load Resources Ok");
    EXPECT_EQ(Count(log, "Loading resources: Unicode Texts Ok"), 1);
    EXPECT_EQ(UTFTextMap::Instance()->GetText(UTFTextMap::Game, "story1").utf8, "Once");
}

TEST_F(LoaderTest, ExitFlagDuringTheWaitEndsTheThreadWithoutALine)
{
    std::future<int> result = std::async(std::launch::async, LoaderThreadMain);
    objects.MakeGameBoard().SetExit(true);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(loader.GetStage(), 0);
}

TEST_F(LoaderTest, ExitFlagWinsOverAStateChange)
{
    PassTheLogos();
    objects.MakeGameBoard().SetExit(true);
    EXPECT_EQ(LoaderThreadMain(), 0);
    EXPECT_TRUE(Log().empty());
}

// The loading's steps use the managers the start made before they run:
// without them they do nothing (the texts' stage warns) and make none.
TEST_F(LoaderTest, TheLoadingStepsMakeNoManagerOfTheirOwn)
{
    MakeFirstStartDialog();
    StartWindowPictures pictures;
    pictures.Start();
    EXPECT_TRUE(pictures.Built());
    // The in-game windows: the container's step, then the windows (none
    // published) and the tutorial.
    EXPECT_FALSE(FinishInGameWidgets());
    EXPECT_TRUE(FinishInGameWidgets());

    ASSERT_EQ(RunThread(), 1);
    Lines log = Log();
    EXPECT_EQ(Count(log, "!Warning: Loading resources: Unicode Texts failed!"), 1);
    EXPECT_EQ(Count(log, "Loading resources: Unicode Texts Ok"), 0);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Loading: Load Resources Ok");

    EXPECT_EQ(UserPlayersManager::Peek(), nullptr);
    EXPECT_EQ(WidgetManager::Peek(), nullptr);
    EXPECT_EQ(Tutorial::Peek(), nullptr);
    EXPECT_EQ(UTFTextMap::Peek(), nullptr);
}

TEST(MainLoader, CompletesOnlyAfterTheLastStage)
{
    MainLoader loader(nullptr);
    // Three start-up updates only move the timers.
    for (int i = 0; i < 3; ++i) {
        loader.Update(0.02);
        EXPECT_EQ(loader.GetState(), BaseLoader::kLogos);
    }
    loader.Update(0.02);
    EXPECT_EQ(loader.GetState(), BaseLoader::kProgress);
    for (int stage = 0; stage < MainLoader::kLastStage; ++stage) {
        loader.SetStage(stage);
        loader.Update(0.02);
        EXPECT_EQ(loader.GetState(), BaseLoader::kProgress) << "stage " << stage;
    }
    loader.SetStage(MainLoader::kLastStage);
    loader.Update(0.02);
    EXPECT_EQ(loader.GetState(), BaseLoader::kComplete);
    test::RenewTimers();
}

TEST(MainLoader, StageSeenBeforeTheLogosEndCompletesOnTheNextUpdate)
{
    MainLoader loader(nullptr);
    loader.SetStage(MainLoader::kLastStage);
    for (int i = 0; i < 4; ++i)
        loader.Update(0.0);
    EXPECT_EQ(loader.GetState(), BaseLoader::kProgress);
    loader.Update(0.0);
    EXPECT_EQ(loader.GetState(), BaseLoader::kComplete);
    test::RenewTimers();
}

TEST(MainLoader, UpdatesAdvanceTheNamedTimers)
{
    GameObjects objects;
    TimerManager& timers = objects.MakeTimers();
    timers.AddTimer("loading probe", true);
    MainLoader loader(nullptr);
    ASSERT_EQ(loader.Init(), 0);
    loader.Update(0.25);
    loader.Update(0.5);
    EXPECT_EQ(timers.GetTime("loading probe"), 750);
}

// A thread that makes pictures only decodes them without a context and
// gives way to the frames. One that makes their textures on the second
// context keeps the frames' share: a frame's draw waits for the driver's
// shared lock while it makes a texture, and a thread behind a busy
// machine's other work would hold that frame up.
TEST(PicturesAhead, OnlyAThreadWithoutAContextGivesWayToTheFrames)
{
    auto niceness = [] { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); };
    const int frames = niceness();
    struct Case {
        bool afterLoaderThread;
        bool behindFrames;
    };
    for (const Case& c : { Case { false, true }, Case { true, false } }) {
        SCOPED_TRACE(c.afterLoaderThread ? "with the second context" : "without a context");
        ENG_Surface picture;
        int builtAt = -100;
        picture.source = std::make_shared<ENG_PictureSource>();
        picture.source->build = [&](ENG_Surface&) {
            builtAt = niceness();
            return true;
        };
        picture.source->deferred = true;
        PicturesAhead ahead;
        ahead.Start({ &picture }, c.afterLoaderThread);
        for (int wait = 0; wait < 1000 && !ahead.Built(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(picture.IsDeferred());
        // Counted from the frames' own niceness, however nice the run is
        // (at the nicest there is no room behind them).
        if (c.behindFrames)
            EXPECT_GT(builtAt, std::min(frames, 18));
        else
            EXPECT_EQ(builtAt, frames);
    }
}

} // namespace
