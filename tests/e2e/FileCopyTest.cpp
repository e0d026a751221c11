// The extras' copy window in the running demo, the extras unlocked and
// opened by code: Yes copies the slide's own
// concept file into the sandbox's documents folder, a target that cannot be
// written brings up the failure notice and leaves nothing behind, and
// quitting while a copy runs waits for it and exits cleanly.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "menus/FileCopyWorker.h"
#include "quest/Score.h"
#include "menus/WidgetExtras.h"
#include "menus/WidgetFileCopy.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kAsk = 30;
// The window stands at 272,224 of the design; its Yes button's centre is at
// 130,280 of its map.
constexpr int kYesX = 272 + 130, kYesY = 224 + 280;

// Asks as the extras window's Load button does, through that window.
e2e::Action AskConcept(const std::string& pattern)
{
    return [=](e2e::Pass&) {
        auto* extras = dynamic_cast<WidgetExtras*>(WidgetManager::Instance()->FindWidget("WindowExtras"));
        if (extras && extras->fileCopy && extras->fileCopy == WidgetFileCopy::Find())
            extras->AskCopy(pattern, "concepts", "concepts", "");
        else
            LogLine("probe: the extras have no copy window");
    };
}

std::string Concepts(e2e::Sandbox& box) { return box.Home() + "/Documents/tindervale/concepts"; }

// Holds the game's main thread until the copy worker has finished what the
// Yes click started (the copy runs on its own thread, whose pace the run's
// fixed clock does not set), at most a minute.
e2e::Action WaitForTheCopy()
{
    return [](e2e::Pass&) {
        WidgetFileCopy* copy = WidgetFileCopy::Find();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (copy && !copy->worker.IsIdle() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

TEST(FileCopy, YesCopiesTheSlidesOwnFileIntoTheDocumentsFolder)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kAsk), AskConcept("Tindervale_Concept_1*"));
    game.At(e2e::GameFrame(kAsk + 30), e2e::MoveDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(kAsk + 31), e2e::Capture("question"));
    game.At(e2e::GameFrame(kAsk + 32), e2e::ClickDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(kAsk + 34), WaitForTheCopy());
    game.At(e2e::GameFrame(kAsk + 90), [](e2e::Pass&) {
        WidgetFileCopy* copy = WidgetFileCopy::Find();
        LogLine(std::string("probe: idle ") + (copy && copy->worker.IsIdle() ? "1" : "0") + " shown "
            + (copy && copy->shownRequest ? "1" : "0") + " notice " + (copy && copy->errorBox ? "1" : "0"));
    });
    game.CloseAtGameFrame(kAsk + 100);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("question").KeepAsPng("file-copy-question");

    const std::string copied = Concepts(game.Box()) + "/Tindervale_Concept_1.png";
    ASSERT_TRUE(fs::exists(copied)) << run.Describe();
    EXPECT_EQ(test::ReadFile(copied), test::ReadFile(game.Box().Resources() + "/extras/concepts/Tindervale_Concept_1.png"));
    EXPECT_FALSE(fs::exists(Concepts(game.Box()) + "/Tindervale_Concept_10.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Concepts(game.Box())), fs::directory_iterator()), 1);
    EXPECT_TRUE(e2e::InOrder(run.GameLog(), { "File copy: ", "probe: idle 1 shown 0 notice 0" })) << run.Describe();
}

TEST(FileCopy, TheExtrasSavePictureAndYesCopyTheSlideAndKeepTheExtrasOpen)
{
    // The extras window covers the screen: its concept tab button, the
    // slide's Save picture button under it.
    constexpr int kConceptTabX = 176, kTabY = 104, kSaveX = 512, kSaveY = 630;
    e2e::Game game;
    game.At(e2e::GameFrame(kAsk), [](e2e::Pass&) {
        Score::Instance()->ChangeIndexValue("EnableExtra", 1, false, true);
        WidgetManager::Instance()->ShowWidget("WindowExtras", false);
    });
    game.At(e2e::GameFrame(kAsk + 20), e2e::MoveDesign(kConceptTabX, kTabY));
    game.At(e2e::GameFrame(kAsk + 21), e2e::ClickDesign(kConceptTabX, kTabY));
    game.At(e2e::GameFrame(kAsk + 40), e2e::MoveDesign(kSaveX, kSaveY));
    game.At(e2e::GameFrame(kAsk + 41), e2e::ClickDesign(kSaveX, kSaveY));
    game.At(e2e::GameFrame(kAsk + 70), e2e::MoveDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(kAsk + 71), e2e::Capture("over-extras"));
    game.At(e2e::GameFrame(kAsk + 72), e2e::ClickDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(kAsk + 74), WaitForTheCopy());
    game.At(e2e::GameFrame(kAsk + 120), [](e2e::Pass&) {
        WidgetBase* extras = WidgetManager::Instance()->FindWidget("WindowExtras");
        WidgetFileCopy* copy = WidgetFileCopy::Find();
        LogLine(std::string("probe: extras ") + (extras && extras->shown ? "1" : "0") + " question "
            + (copy && copy->shownRequest ? "1" : "0"));
    });
    game.CloseAtGameFrame(kAsk + 121);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("over-extras").KeepAsPng("file-copy-over-extras");
    EXPECT_TRUE(e2e::InOrder(run.GameLog(), { "File copy: ", "probe: extras 1 question 0" })) << run.Describe();
    EXPECT_EQ(test::ReadFile(Concepts(game.Box()) + "/Tindervale_Concept_1.png"),
        test::ReadFile(game.Box().Resources() + "/extras/concepts/Tindervale_Concept_1.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Concepts(game.Box())), fs::directory_iterator()), 1);
}

TEST(FileCopy, AnUnwritableTargetShowsTheNoticeAndLeavesNothing)
{
    e2e::Game game;
    // A file where the extras' folder should be.
    fs::create_directories(game.Box().Home() + "/Documents");
    std::ofstream(game.Box().Home() + "/Documents/tindervale") << "not a folder";
    game.At(e2e::GameFrame(kAsk), AskConcept("Tindervale_Concept_1*"));
    game.At(e2e::GameFrame(kAsk + 30), e2e::Press(SDLK_RETURN));
    // The copy's thread fails in its own time: the notice is waited for (or
    // its absence reported after a long while), looked at once it has had
    // time to show, and the game closed then.
    game.At(e2e::EveryGameFrame(), [shownAt = -1](e2e::Pass& pass) mutable {
        if (pass.Frame() <= kAsk + 30)
            return;
        WidgetFileCopy* copy = WidgetFileCopy::Find();
        const bool shown = copy && copy->errorBox && copy->errorBox->shownRequest;
        if (shownAt < 0 && (shown || pass.Frame() > kAsk + 3000)) {
            shownAt = pass.Frame();
            LogLine(std::string("probe: notice ") + (shown ? "shown " : "missing ")
                + (copy && copy->errorBox ? Platform::Utf8FromWide(copy->errorBox->message) : std::string()));
        } else if (shownAt >= 0 && pass.Frame() == shownAt + 50) {
            pass.Capture("notice");
        } else if (shownAt >= 0 && pass.Frame() == shownAt + 60) {
            pass.Close();
        }
    });
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("notice").KeepAsPng("file-copy-notice");

    const std::string folder = game.Box().Home() + "/Documents/tindervale";
    EXPECT_TRUE(e2e::InOrder(run.GameLog(), { "File copy: cannot create the folder " + folder + "/concepts",
        "probe: notice shown The files could not be copied." }))
        << run.Describe();
    EXPECT_TRUE(fs::is_regular_file(folder));
    EXPECT_EQ(test::ReadFile(folder), "not a folder");
    EXPECT_EQ(std::distance(fs::directory_iterator(game.Box().Home() + "/Documents"), fs::directory_iterator()), 1);
}

TEST(FileCopy, QuittingDuringACopyWaitsForItAndExitsCleanly)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kAsk), [](e2e::Pass&) {
        // The copy is held before its first file until the game asks it to
        // stop.
        FileCopyWorker::beforeCopyHook = [](const FileCopyWorker& worker, const std::string& source) {
            LogLine("probe: held at " + source.substr(source.rfind('/') + 1));
            while (!worker.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    });
    game.At(e2e::GameFrame(kAsk), AskConcept("Tindervale_Concept_*"));
    game.At(e2e::GameFrame(kAsk + 30), e2e::Press(SDLK_RETURN));
    game.CloseAtGameFrame(kAsk + 40);
    e2e::Result run = game.Run();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.killed);
    // The held file is finished, the rest is left; the log closes after it.
    EXPECT_TRUE(e2e::InOrder(run.GameLog(), { "probe: held at Tindervale_Concept_1.png",
        "File copy: stopped before Tindervale_Concept_10.png", "Finalizing: Close application." }))
        << run.Describe();
    EXPECT_TRUE(fs::exists(Concepts(game.Box()) + "/Tindervale_Concept_1.png"));
    EXPECT_FALSE(fs::exists(Concepts(game.Box()) + "/Tindervale_Concept_10.png"));
}

} // namespace
