// What the player has done lasts, in the running demo: the book opened with
// the key fades out over one second and a save taken during the fade
// already has it hidden; the candle's delayed run comes 1.5 s of game time
// later and waits while the game is paused; Ann's items, the nodes taken
// from the scene and her task list, in order, come back in the next runs of
// the program (the lantern's "showSay" speaks on the way).
#include "tests/e2e/GameHarness.h"

#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "tests/support/TestSupport.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"
#include "quest/LevelChangePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

// The cover that hides the first level's entry has faded out by then; a
// level change takes about fifty frames more.
constexpr int kSceneShown = 30;
// Design points: the key (and the stone over it), the lantern, the door, the book, the candle, the
// bar's first slot and a point of its panel.
constexpr int kKeyX = 860, kKeyY = 712;
constexpr int kLanternX = 360, kLanternY = 640;
constexpr int kDoorX = 180, kDoorY = 560;
constexpr int kBookX = 240, kBookY = 400;
constexpr int kCandleX = 400, kCandleY = 366;
constexpr int kSlot0X = 352 + 112, kSlotY = 672 + 48;
constexpr int kOnBarX = 352 + 160, kOnBarY = 672 + 80;

void WriteAnn(e2e::Sandbox& box)
{
    const std::string save = box.SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Ann\" mId=\"Ann\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\"/></mPlayers></cPManager>\n";
}

std::string Join(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
        text += (text.empty() ? "" : ",") + id;
    return text;
}

// "probe: <tag> inventory [..] tasks [..] hints [..] <node> shown|hidden ...
// Stone at x,y" (the stone with nodes only)
e2e::Action Report(const std::string& tag, std::vector<std::string> nodes = {})
{
    return [=](e2e::Pass&) {
        QUItemManager* quest = QUItemManager::Instance();
        std::string line = "probe: " + tag + " inventory [";
        for (const InventoryEntry& entry : quest->primaryInventory)
            line += " " + entry.itemID;
        line += " ]";
        if (auto* tasks = dynamic_cast<WidgetTasks*>(WidgetManager::Instance()->FindWidget("TasksList")))
            line += " tasks [" + Join(tasks->TaskIds()) + "] hints [" + Join(tasks->HintIds()) + "]";
        LMap* map = GameBoard::Instance()->gameMap.get();
        for (const std::string& name : nodes) {
            Node* node = map ? map->GetNode(name) : nullptr;
            line += " " + name + " " + (node ? (node->visible ? "shown" : "hidden") : "absent");
        }
        if (Node* stone = map && !nodes.empty() ? map->GetNode("Stone") : nullptr)
            line += " Stone at " + std::to_string(int(stone->x)) + "," + std::to_string(int(stone->y));
        LogLine(line + " |");
    };
}

// The book's alpha and visibility, and its element in the save file on
// disk at this moment.
e2e::Action ReportBook(const std::string& tag)
{
    return [=](e2e::Pass& pass) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        Node* book = map ? map->GetNode("Book") : nullptr;
        std::string line = "probe: " + tag;
        if (book)
            line += std::string(book->visible ? " shown" : " hidden") + " alpha "
                + std::to_string(int(book->entity.transparency));
        // The file as the saves on their way leave it.
        SaveWriter::Instance()->WaitIdle();
        const std::string saved = test::ReadFile(pass.Box().SaveFolder() + "Ann.xml");
        size_t at = saved.find("itemID=\"Book\"");
        if (at != std::string::npos) {
            size_t end = saved.find('>', at);
            line += " saved [" + saved.substr(at, end - at) + "]";
        }
        LogLine(line + " |");
    };
}

int AlphaOf(const std::string& line)
{
    size_t at = line.find(" alpha ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
}

TEST(Progress, TheBookFadesOverOneSecondAndASaveDuringTheFadeHasItHidden)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    constexpr int S = kSceneShown;
    // The book is clicked at frame B: 20 ms frames, so one second is 50.
    constexpr int B = S + 250;
    e2e::Game game(box);
    // The stone over the key is pushed aside (it slides for 0.8 s), then
    // the key taken.
    game.At(e2e::GameFrame(S + 1), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(S + 50), e2e::ClickDesign(kKeyX, kKeyY));
    game.At(e2e::GameFrame(S + 129), e2e::UnlockTheValleysDoor());
    game.At(e2e::GameFrame(S + 130), e2e::ClickDesign(kDoorX, kDoorY));
    // In the room: the bar opens under the mouse, the key goes in hand
    // and opens the book.
    game.At(e2e::GameFrame(B - 29), e2e::MoveDesign(kOnBarX, kOnBarY));
    game.At(e2e::GameFrame(B - 5), e2e::ClickDesign(kSlot0X, kSlotY));
    game.At(e2e::GameFrame(B - 2), e2e::MoveDesign(600, 300));
    game.At(e2e::GameFrame(B - 1), ReportBook("before"));
    game.At(e2e::GameFrame(B - 1), e2e::Capture("before"));
    game.At(e2e::GameFrame(B), e2e::ClickDesign(kBookX, kBookY));
    // The pointer leaves, so neither its hover nor the tooltip covers the
    // book.
    game.At(e2e::GameFrame(B + 1), e2e::MoveDesign(600, 300));
    game.At(e2e::GameFrame(B + 25), ReportBook("half"));
    game.At(e2e::GameFrame(B + 25), e2e::Capture("half"));
    game.At(e2e::GameFrame(B + 45), ReportBook("late"));
    game.At(e2e::GameFrame(B + 60), ReportBook("after"));
    game.At(e2e::GameFrame(B + 60), e2e::Capture("after"));
    game.At(e2e::GameFrame(B + 61), Report("end", { "Book" }));
    game.CloseAtGameFrame(B + 62);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    EXPECT_TRUE(e2e::InOrder(log, { " Load Level Map scene2", "probe: before", "Game: Click item: Book",
                                      "Book: opened with the key", "probe: half" }))
        << run.Describe();
    const std::string before = ProbeLine(log, "before");
    EXPECT_NE(before.find(" shown alpha 255"), std::string::npos) << before;
    // Half way the book is half faded, and the game saved since the click
    // already has it hidden.
    const std::string half = ProbeLine(log, "half");
    EXPECT_NE(half.find(" shown "), std::string::npos) << half;
    EXPECT_NEAR(AlphaOf(half), 127, 20) << half;
    EXPECT_NE(half.find("NodeVisible=\"0\""), std::string::npos) << half;
    EXPECT_LT(AlphaOf(ProbeLine(log, "late")), 60) << ProbeLine(log, "late");
    const std::string after = ProbeLine(log, "after");
    EXPECT_NE(after.find(" hidden alpha 0"), std::string::npos) << after;
    // The book in the bag; the key, needed no more, has left it.
    EXPECT_NE(ProbeLine(log, "end").find("inventory [ Book ]"), std::string::npos) << ProbeLine(log, "end");

    e2e::Image beforeFrame = run.Frame("before");
    e2e::Image halfFrame = run.Frame("half");
    e2e::Image afterFrame = run.Frame("after");
    ASSERT_FALSE(beforeFrame.Empty() || halfFrame.Empty() || afterFrame.Empty());
    beforeFrame.KeepAsPng("progress_book_before");
    halfFrame.KeepAsPng("progress_book_half");
    afterFrame.KeepAsPng("progress_book_after");
    // The book's middle: its picture, then half of it over the room, then
    // the room alone. The median of a short run of the book's row is read,
    // not one pixel: the click's sparkles fly over the book while it fades,
    // and one of them can sit on any single pixel (the row is one colour
    // across the book).
    const auto bookMiddle = [](const e2e::Image& frame) {
        std::vector<int> values;
        for (int dx = -8; dx <= 8; ++dx)
            values.push_back(e2e::Brightness(frame.AtDesign(kBookX + dx, kBookY)));
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const int b0 = bookMiddle(beforeFrame);
    const int b1 = bookMiddle(halfFrame);
    const int b2 = bookMiddle(afterFrame);
    EXPECT_GT(std::abs(b0 - b2), 60) << b0 << " " << b2;
    EXPECT_NEAR(b1, (b0 + b2) / 2, std::abs(b0 - b2) / 4 + 10) << b0 << " " << b1 << " " << b2;
}

e2e::Action Focus(bool gained)
{
    return [=](e2e::Pass& pass) {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        pass.Push(event);
    };
}

TEST(Progress, TheCandlesDelayedRunComesAfterOneAndAHalfSecondsOfPlayAndNotWhilePaused)
{
    constexpr int R = kSceneShown + 50; // the room shown
    constexpr int C = R + 1;            // the candle clicked
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        LevelChangePort::Installed()->RequestLevelLoad("", "scene2", "currentPlayer", false);
    });
    game.At(e2e::GameFrame(C), e2e::ClickDesign(kCandleX, kCandleY));
    // 200 ms of play, then the window loses the focus for two seconds
    // (100 frames), then 1.3 s of play remain.
    game.At(e2e::GameFrame(C + 10), Focus(false));
    // Coming back, the player finds the pause window the pause opened and
    // closes it; play resumes when it has faded out.
    game.At(e2e::GameFrame(C + 110), Focus(true));
    game.At(e2e::GameFrame(C + 111), [](e2e::Pass&) { WidgetManager::Instance()->HideWidget("WindowPauseMenu"); });
    for (int frame = C; frame <= C + 300; ++frame)
        game.At(e2e::GameFrame(frame), [](e2e::Pass& pass) { LogLine("probe: frame " + std::to_string(pass.Frame())); });
    game.CloseAtGameFrame(C + 301);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    ASSERT_TRUE(e2e::InOrder(log, { "Game: Click item: Candle", "Candle: looked at",
                                      "Candle: a draught bends the flame" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Candle: a draught bends the flame"), 1);
    // The last frames that began before the resume and before the line.
    auto frameBefore = [&](int line) {
        int frame = 0;
        for (int i = line; i >= 0 && frame == 0; --i)
            std::sscanf(log[size_t(i)].c_str(), "probe: frame %d", &frame);
        return frame;
    };
    // The pause after the click (the main menu paused the game at the start).
    const int clicked = e2e::FindLine(log, "Game: Click item: Candle");
    const int resumed = frameBefore(e2e::FindLine(
        log, "Pause/UnPause OnUnPauseGame BaseGUI", e2e::FindLine(log, "Pause/UnPause OnPauseGame BaseGUI", clicked)));
    const int frame = frameBefore(e2e::FindLine(log, "Candle: a draught bends the flame"));
    ASSERT_GE(resumed, C + 110) << run.Describe();
    // 75 frames of play from the click: 10 before the pause, 65 after it.
    EXPECT_GE(frame, resumed + 64) << run.Describe();
    EXPECT_LE(frame, resumed + 70) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Candle", "Pause/UnPause OnPauseGame BaseGUI",
                                      "Pause/UnPause OnUnPauseGame BaseGUI", "Candle: a draught bends the flame" }))
        << run.Describe();
}

TEST(Progress, AnnsItemsTakenNodesAndTasksInOrderComeBackInTheNextRuns)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnn(*box);
    constexpr int S = kSceneShown;
    const std::vector<std::string> nodes { "Lantern", "Key" };
    {
        // The lantern: lit, looked at, taken; the stone over the key
        // pushed aside.
        e2e::Game game(box);
        game.At(e2e::GameFrame(S + 1), e2e::ClickDesign(kLanternX, kLanternY));
        game.At(e2e::GameFrame(S + 6), e2e::ClickDesign(kLanternX, kLanternY));
        game.At(e2e::GameFrame(S + 12), e2e::ClickDesign(kLanternX, kLanternY));
        game.At(e2e::GameFrame(S + 20), e2e::ClickDesign(kKeyX, kKeyY));
        // Its take list ends with "showSay": the speech line says it.
        game.At(e2e::GameFrame(S + 15), [](e2e::Pass&) {
            LogLine("probe: say [" + BaseGUI::Current()->sayTextId + "] |");
        });
        game.At(e2e::GameFrame(S + 130), Report("first", nodes));
        game.CloseAtGameFrame(S + 131);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_NE(ProbeLine(run.GameLog(), "say").find("[say_lantern_taken]"), std::string::npos) << run.Describe();
        const std::string first = ProbeLine(run.GameLog(), "first");
        EXPECT_NE(first.find("inventory [ Lantern ] tasks [task_find_key,task_open_door] hints [hint_find_key] "
                             "Lantern hidden Key shown Stone at 850,650"),
            std::string::npos)
            << first;
    }
    {
        // Resumed: the lantern in the bar and gone from the valley, the
        // stone aside and the key shown, both tasks in their order; then
        // the key is taken.
        e2e::Game game(box);
        game.At(e2e::GameFrame(S), Report("second", nodes));
        game.At(e2e::GameFrame(S + 1), e2e::ClickDesign(kKeyX, kKeyY));
        game.At(e2e::GameFrame(S + 130), Report("second end", nodes));
        game.CloseAtGameFrame(S + 131);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_NE(ProbeLine(log, "second")
                      .find("inventory [ Lantern ] tasks [task_find_key,task_open_door] hints [hint_find_key] "
                            "Lantern hidden Key shown Stone at 850,650"),
            std::string::npos)
            << ProbeLine(log, "second");
        EXPECT_NE(ProbeLine(log, "second end")
                      .find("inventory [ Lantern Key ] tasks [task_open_door] hints [hint_open_door] "
                            "Lantern hidden Key hidden"),
            std::string::npos)
            << ProbeLine(log, "second end");
        EXPECT_EQ(e2e::CountLines(log, "scene1: first visit"), 0) << run.Describe();
    }
    {
        // Resumed again: both items in their order, both nodes gone, the
        // door's task and hint; the bar shows both pictures.
        e2e::Game game(box);
        game.At(e2e::GameFrame(S), Report("third", nodes));
        game.At(e2e::GameFrame(S + 1), e2e::MoveDesign(kOnBarX, kOnBarY));
        game.At(e2e::GameFrame(S + 40), e2e::Capture("third"));
        game.CloseAtGameFrame(S + 41);
        e2e::Result run = game.Run();
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_NE(ProbeLine(log, "third")
                      .find("inventory [ Lantern Key ] tasks [task_open_door] hints [hint_open_door] "
                            "Lantern hidden Key hidden"),
            std::string::npos)
            << ProbeLine(log, "third");
        e2e::Image third = run.Frame("third");
        ASSERT_FALSE(third.Empty());
        third.KeepAsPng("progress_resumed_bar");
        // The key's gold in the second slot of the bar.
        bool gold = false;
        for (int dy = -30; dy <= 30 && !gold; dy += 2)
            for (int dx = -30; dx <= 30 && !gold; dx += 2) {
                auto p = third.AtDesign(352 + 208 + dx, kSlotY + dy);
                gold = p[0] > 150 && p[1] > 110 && p[2] < 110;
            }
        EXPECT_TRUE(gold) << "no key picture in the bar's second slot";
    }
}

} // namespace
