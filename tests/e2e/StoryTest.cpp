// The keeper's letter, the demo's story level, and the ending: a click
// anywhere on the letter (the story skip button) goes on to its back level,
// the ending; having read the letter reaches a rank, whose notice waits for
// that next level entry and slides in over the ending. The game goes on
// after its ending: a click there (its skip button) leads back to the
// keeper's room, where the task list names what is left to do.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "menus/WidgetScoreDialog.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kSceneShown = 30;

e2e::Action Report(const std::string& when)
{
    return [when](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        WidgetBase* skip = windows->FindWidget("Story");
        WidgetBase* notice = windows->FindWidget("WindowScore");
        LogLine("probe: " + when + " skip button " + (skip && skip->shown ? "shown" : "hidden") + ", rank notice "
            + (notice && notice->shown ? "shown" : "hidden") + ", completed "
            + std::to_string(Score::Instance()->GetIndexValue("GameCompleted")) + ", extras "
            + std::to_string(Score::Instance()->GetIndexValue("EnableExtra")));
    };
}

// Once the rank notice stands in its place after sliding in.
e2e::Action WatchRankNotice()
{
    return [](e2e::Pass& pass) {
        static bool seen = false;
        auto* notice = dynamic_cast<WidgetScoreDialog*>(WidgetManager::Instance()->FindWidget("WindowScore"));
        if (seen || !notice || !notice->shown || notice->IsAnimating() || notice->x != 6)
            return;
        seen = true;
        LogLine("probe: rank notice in place");
        pass.Capture("notice");
    };
}

TEST(Story, TheLettersSkipButtonLeadsToTheEndingWhereTheRankNoticeSlidesInAndItsOwnBackToTheRoom)
{
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "letter";
        QUItemManager::Instance()->RunEffectTask(task, false);
    });
    const int letter = kSceneShown + 60;
    game.At(e2e::GameFrame(letter), Report("letter"));
    game.At(e2e::GameFrame(letter), e2e::Capture("letter"));
    game.At(e2e::GameFrame(letter + 1), e2e::MoveDesign(300, 600));
    game.At(e2e::GameFrame(letter + 3), e2e::ClickDesign(300, 600));
    for (int f = letter + 4; f < letter + 200; ++f)
        game.At(e2e::GameFrame(f), WatchRankNotice());
    game.At(e2e::GameFrame(letter + 200), Report("ending"));
    // Away from the notice, a click on the ending goes on.
    game.At(e2e::GameFrame(letter + 201), e2e::MoveDesign(600, 500));
    game.At(e2e::GameFrame(letter + 203), e2e::ClickDesign(600, 500));
    // (The room's first visit adds its own tasks after those of the ending:
    // this run came to the letter straight from the valley.)
    game.At(e2e::GameFrame(letter + 300), [](e2e::Pass&) {
        std::string tasks;
        if (auto* list = dynamic_cast<WidgetTasks*>(WidgetManager::Instance()->FindWidget("TasksList")))
            for (const std::string& id : list->TaskIds())
                tasks += " " + id;
        LogLine("probe: after the ending, tasks [" + tasks + " ]");
    });
    game.CloseAtGameFrame(letter + 302);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map letter", "letter: read",
                                      "probe: letter skip button shown, rank notice hidden, completed 1, extras 0",
                                      "Load Level Map ending", "ending: the keeper is found",
                                      "probe: rank notice in place",
                                      "probe: ending skip button shown, rank notice shown, completed 1, extras 1",
                                      "Load Level Map scene2", "probe: after the ending, tasks [ task_gallery task_extras" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Load Level Map ending"), 1);
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos)
            ADD_FAILURE() << line;
    e2e::Image page = run.Frame("letter");
    e2e::Image notice = run.Frame("notice");
    ASSERT_FALSE(page.Empty() || notice.Empty());
    page.KeepAsPng("story_letter");
    notice.KeepAsPng("story_ending_rank_notice");
    // The letter's sheet; the notice's panel at the top left over the dawn,
    // beside the title, while the video's subtitle shows whole under the
    // video (its light letters; none lie in the notice's strip).
    EXPECT_GT(e2e::Brightness(page.AtDesign(260, 560)), 600);
    EXPECT_TRUE(e2e::Near(notice.AtDesign(160, 74), { 36, 44, 68 }, 12));
    int letters = 0;
    for (int y = 570; y < 610; ++y)
        for (int x = 200; x < 824; ++x)
            letters += e2e::Brightness(notice.AtDesign(x, y)) > 620 ? 1 : 0;
    EXPECT_GT(letters, 100) << "the subtitle under the video";
}

} // namespace

namespace {

// The ending's last video plays once at the entry, its subtitles under it,
// and is put away when it has played; the dawn stays.
TEST(Story, TheEndingsLastVideoPlaysWithItsSubtitlesAndIsPutAway)
{
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "ending";
        QUItemManager::Instance()->RunEffectTask(task, false);
    });
    // The video starts as the level is entered (about 30 frames of cover);
    // its first subtitle shows from 0.4 s to 2.6 s, the second from 3 s.
    const int entered = kSceneShown + 30;
    game.At(e2e::GameFrame(entered + 80), e2e::Capture("first"));
    game.At(e2e::GameFrame(entered + 220), e2e::Capture("second"));
    game.At(e2e::GameFrame(entered + 400), e2e::Capture("after"));
    game.CloseAtGameFrame(entered + 402);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map ending", "ending: the keeper is found",
                                      "ending: the last video has played" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "ending: the last video has played"), 1);
    e2e::Image first = run.Frame("first"), second = run.Frame("second"), after = run.Frame("after");
    ASSERT_FALSE(first.Empty() || second.Empty() || after.Empty());
    first.KeepAsPng("story_ending_video_first");
    second.KeepAsPng("story_ending_video_second");
    after.KeepAsPng("story_ending_video_after");
    // The video's night sky at its top left, and the dawn there once it is
    // put away.
    EXPECT_LT(e2e::Brightness(first.AtDesign(280, 300)) + 100, e2e::Brightness(after.AtDesign(280, 300)));
    // A subtitle's light letters under the video while it plays, none after.
    auto letters = [](const e2e::Image& frame) {
        int count = 0;
        for (int y = 570; y < 610; ++y)
            for (int x = 330; x < 700; ++x)
                count += e2e::Brightness(frame.AtDesign(x, y)) > 620 ? 1 : 0;
        return count;
    };
    EXPECT_GT(letters(first), 100);
    EXPECT_GT(letters(second), 100);
    EXPECT_EQ(letters(after), 0);
}

} // namespace
