// Dialogs in the running demo: the exit question whose Yes ends the
// program with the players file saved, message boxes queued together
// shown one after the other, and Escape on a box closing only the box.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/gui/GUIElement.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetShowSay.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <string>

namespace {

namespace fs = std::filesystem;

// Opens boxes, clicks and presses keys at fixed frames of a real run, and turns what the widgets
// hold at later frames into "probe:" log lines. Each test first fills a timetable counted from
// kSceneShown, then calls Run, and then checks the log, the frame count, the pictures or the saved
// files. The report helpers look up their widget when their frame comes, so they see the state of
// that moment and not of the setup. Frames are left between an input and its report so that the
// window has time to open or close.
constexpr int kSceneShown = 30;

e2e::Action AskExit()
{
    return [](e2e::Pass&) { BaseGUI::Current()->AskExit(); };
}

// Logs whether the named box shows, with its message.
e2e::Action ReportBox(const std::string& tag, const std::string& name)
{
    // The tag names the moment and the name picks the widget, so one box can be reported several
    // times and still be told apart in the log, as in "probe: asked shown [Quit the game?]".
    return [=](e2e::Pass&) {
        // A widget that is not found or is of another type ends as "none", which matches neither
        // "shown" nor "hidden" in the checks.
        auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget(name));
        std::string line = "probe: " + tag;
        if (!box)
            line += " none";
        else
            line += std::string(box->shown ? " shown [" : " hidden [") + Platform::Utf8FromWide(box->message) + "]";
        LogLine(line);
    };
}

// Logs whether the box's message wraps at its spaces, so a long line is not
// cut off at both sides of the box.
e2e::Action ReportMessageWrap(const std::string& name)
{
    return [=](e2e::Pass&) {
        auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget(name));
        // Nothing is logged when the flag is off or the box has no message element, so a test has
        // to demand this line to notice.
        if (box && box->messageElement && (box->messageElement->formatFlags & 0x100))
            LogLine("probe: the message wraps");
    };
}

// The middle of the box's button of that name, in design units.
e2e::Action ClickBoxButton(const std::string& name, const std::string& button)
{
    return [=](e2e::Pass& pass) {
        auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget(name));
        WidgetRect rect;
        // The button's place is read at the moment of the click, so the box must be there by then.
        // Failure is logged and the run goes on; later checks of the log show that the click did
        // not happen.
        if (!box || !box->GetItemRect(button, rect)) {
            LogLine("probe: no button " + button);
            return;
        }
        // A button from 400 to 500 across and 300 to 340 down is clicked at (450, 320).
        // ClickDesign only makes the action, so it is called at once with the current pass.
        e2e::ClickDesign((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)(pass);
    };
}

TEST(Dialogs, YesToTheExitQuestionEndsTheProgramWithThePlayersSaved)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), AskExit());
    game.At(e2e::GameFrame(kSceneShown + 30), ReportBox("asked", "WindowExit"));
    game.At(e2e::GameFrame(kSceneShown + 30), e2e::Capture("exit"));
    // The question is asked a second time while its box is already up, and a single Yes must still
    // end the program.
    game.At(e2e::GameFrame(kSceneShown + 31), AskExit());
    game.At(e2e::GameFrame(kSceneShown + 40), ClickBoxButton("WindowExit", "ButtonYes"));
    // This close at frame 230 ends the run if Yes does not, so the test fails on its frame count
    // instead of hanging.
    game.CloseAtGameFrame(kSceneShown + 200);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    // The exit code alone cannot tell Yes from the scheduled close. Yes is clicked at frame 70, so
    // a run that ends before frame 90 was ended by it.
    EXPECT_LT(run.gameFrames, kSceneShown + 60) << "Yes ends the main loop";
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "probe: asked shown [Quit the game?]"), 1) << run.GameLogText();
    EXPECT_EQ(e2e::CountLines(log, "probe: no button"), 0);
    EXPECT_NE(run.SaveFile("users.xml").find("cPManager"), std::string::npos);
    e2e::Image exit = run.Frame("exit");
    ASSERT_FALSE(exit.Empty());
    exit.KeepAsPng("dialogs_exit");
}

// A save that cannot be written is shown to the player once, with the save
// folder and the reason; later failures say nothing new, and every save
// point tries again.
TEST(Dialogs, AFailedSaveIsShownOnceWithTheFolderAndTheReason)
{
    e2e::Game game;
    const std::string saves = game.Box().SaveFolder();
    // A folder takes the name of the temporary file that the save is written to. Opening it for
    // writing then fails with EISDIR, the reason expected in the message below.
    fs::create_directories(saves + "Ann.xml.new.tmp");
    // The players file must be on disk before Run, so that the game starts with Ann as the active
    // player and saves to Ann.xml. The stream is a temporary, which closes and flushes at the end
    // of this statement.
    std::ofstream(saves + "users.xml")
        << "<cPManager><mPlayers><Player mName='Ann' mId='Ann' mActivePlayer='1' mTutorialEnableAsked='1'"
           " mDifficultyLevel='resources/difficulties/normal.xml'/></mPlayers></cPManager>";
    game.At(e2e::GameFrame(kSceneShown + 30), [](e2e::Pass&) {
        auto* box = dynamic_cast<WidgetDialogBox*>(WidgetManager::Instance()->FindWidget("WindowMessageBox"));
        std::string message = box ? Platform::Utf8FromWide(box->message) : std::string();
        // Line breaks in the message become spaces, so the probe stays on one log line and the
        // expected sentence can be found whole.
        std::replace(message.begin(), message.end(), '\n', ' ');
        LogLine(std::string("probe: failed ") + (box && box->shown ? "shown [" : "hidden [") + message + "]");
    });
    game.At(e2e::GameFrame(kSceneShown + 30), e2e::Capture("save_failed"));
    game.At(e2e::GameFrame(kSceneShown + 31), ClickBoxButton("WindowMessageBox", "ButtonOk"));
    // A further save is asked for after the box was closed. It fails for the same reason, but at
    // frame 100 the box must still be hidden.
    game.At(e2e::GameFrame(kSceneShown + 40), [](e2e::Pass&) { QUItemManager::Instance()->saveRequested = true; });
    game.At(e2e::GameFrame(kSceneShown + 70), ReportBox("again", "WindowMessageBox"));
    game.CloseAtGameFrame(kSceneShown + 71);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const int failed = e2e::FindLine(log, "probe: failed shown [");
    // The index is used below, and -1 turned into size_t would read far outside the log.
    ASSERT_GE(failed, 0) << run.GameLogText();
    // The game's home is the sandbox's: the folder is shown from "~".
    const std::string shown = "~" + saves.substr(game.Box().Home().size());
    EXPECT_NE(log[size_t(failed)].find("could not be saved in " + shown + ": " + std::strerror(EISDIR) + ".]"),
        std::string::npos)
        << log[size_t(failed)];
    // The whole message fits its box.
    EXPECT_EQ(e2e::CountLines(log, "lines are not drawn"), 0) << run.GameLogText();
    EXPECT_EQ(e2e::CountLines(log, "probe: again hidden"), 1) << run.GameLogText();
    // The log, unlike the box, gets a line for repeated failures; two or more show that the save
    // was really tried again.
    EXPECT_GE(e2e::CountLines(log, "the game could not be saved to " + saves + "Ann.xml"), 2) << run.GameLogText();
    e2e::Image frame = run.Frame("save_failed");
    ASSERT_FALSE(frame.Empty());
    frame.KeepAsPng("dialogs_save_failed");
}

TEST(Dialogs, TwoQueuedMessagesShowOneAfterTheOther)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        // The main menu activates the queue; the game has none yet.
        MessageDialogManager::Instance()->active = true;
        // Both messages are queued within one frame, so the second has to wait behind the first.
        MessageDialogManager::Instance()->AddMessage("msg_first");
        MessageDialogManager::Instance()->AddMessage("msg_second");
    });
    game.At(e2e::GameFrame(kSceneShown + 30), ReportBox("first", "WindowMessageBox"));
    game.At(e2e::GameFrame(kSceneShown + 30), e2e::Capture("first"));
    // Sixty frames after the start, and with no click yet, the first message must still stand: the
    // queue moves on by the player's Ok and not by time.
    game.At(e2e::GameFrame(kSceneShown + 60), ReportBox("still", "WindowMessageBox"));
    game.At(e2e::GameFrame(kSceneShown + 61), ClickBoxButton("WindowMessageBox", "ButtonOk"));
    game.At(e2e::GameFrame(kSceneShown + 100), ReportBox("second", "WindowMessageBox"));
    game.At(e2e::GameFrame(kSceneShown + 101), ClickBoxButton("WindowMessageBox", "ButtonOk"));
    game.At(e2e::GameFrame(kSceneShown + 140), ReportBox("done", "WindowMessageBox"));
    game.CloseAtGameFrame(kSceneShown + 141);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The texts are matched by their opening words, which are enough to tell the two messages
    // apart.
    EXPECT_TRUE(e2e::InOrder(log, { "probe: first shown [The lantern's light", "probe: still shown [The lantern's light",
                                      "probe: second shown [The keeper", "probe: done hidden" }))
        << run.GameLogText();
    e2e::Image first = run.Frame("first");
    ASSERT_FALSE(first.Empty());
    first.KeepAsPng("dialogs_message");
}

TEST(Dialogs, TheAmuletInTheChestRaisesTheQuestMessageBox)
{
    // The chest's close-up (opened, its lock solved, its lid off) flies in for 40
    // frames; the amulet lies at (160, 190) of it, placed at (272, 220).
    constexpr int kOpened = kSceneShown + 41;
    e2e::Game game;
    // The chest is put in its opened state before the click at frame 30, so that the click leads
    // to the close-up without its lock being solved first.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        if (QUItem* chest = QUItemManager::Instance()->GetItem("Chest"))
            chest->SetClickState("opened");
    });
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650)); // the chest
    // The amulet's place inside the close-up is added to the close-up's own corner, which gives
    // (432, 410). The click comes at frame 72, after the flight has ended.
    game.At(e2e::GameFrame(kOpened + 1), e2e::ClickDesign(272 + 160, 220 + 190));
    game.At(e2e::GameFrame(kOpened + 30), ReportBox("amulet", "WindowMessageBox"));
    game.At(e2e::GameFrame(kOpened + 30), ReportMessageWrap("WindowMessageBox"));
    game.At(e2e::GameFrame(kOpened + 30), e2e::Capture("amulet"));
    game.At(e2e::GameFrame(kOpened + 31), ClickBoxButton("WindowMessageBox", "ButtonOk"));
    game.At(e2e::GameFrame(kOpened + 60), ReportBox("closed", "WindowMessageBox"));
    game.CloseAtGameFrame(kOpened + 61);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Amulet", "probe: amulet shown [The amulet is still warm",
                                      "probe: the message wraps", "probe: closed hidden" }))
        << run.GameLogText();
    e2e::Image shown = run.Frame("amulet");
    ASSERT_FALSE(shown.Empty());
    shown.KeepAsPng("dialogs_show_message");
}

TEST(Dialogs, EscapeOnAMessageBoxClosesOnlyTheBox)
{
    // The amulet's message, then the exit question: Escape closes each box
    // and opens no pause window; the next Escape closes the chest's
    // close-up under them, and only the one after it opens the pause
    // window.
    constexpr int kOpened = kSceneShown + 41;
    e2e::Game game;
    // The script hook prints when the pause window shows. That makes its opening visible in the
    // log at any frame, which a probe at a chosen frame could miss.
    game.Box().WriteResource("scripts/probe.lua",
        "function WindowPauseMenu_onShow() print('probe: WindowPauseMenu shown') end");
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        if (QUItem* chest = QUItemManager::Instance()->GetItem("Chest"))
            chest->SetClickState("opened");
    });
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(650, 650)); // the chest
    game.At(e2e::GameFrame(kOpened + 1), e2e::ClickDesign(272 + 160, 220 + 190));
    game.At(e2e::GameFrame(kOpened + 30), ReportBox("amulet", "WindowMessageBox"));
    game.At(e2e::GameFrame(kOpened + 31), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(kOpened + 60), ReportBox("amulet after Escape", "WindowMessageBox"));
    // The exit question is raised over the chest's close-up, which is still open, so the Escape at
    // frame 162 has two things it could close.
    game.At(e2e::GameFrame(kOpened + 61), AskExit());
    game.At(e2e::GameFrame(kOpened + 90), ReportBox("exit", "WindowExit"));
    game.At(e2e::GameFrame(kOpened + 91), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(kOpened + 120), ReportBox("exit after Escape", "WindowExit"));
    game.At(e2e::GameFrame(kOpened + 121), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(kOpened + 160), [](e2e::Pass&) {
        ComplexNodeManager* zones = ComplexNodeManager::Peek();
        // An empty name means that no close-up is open. The "?" for an absent manager keeps that
        // case from passing as closed.
        LogLine("probe: close-up [" + (zones ? zones->GetOpenZoneName() : std::string("?")) + "]");
    });
    game.At(e2e::GameFrame(kOpened + 161), e2e::Press(SDLK_ESCAPE));
    game.CloseAtGameFrame(kOpened + 163);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    // The run has to last exactly to its scheduled close at frame 234; a smaller count would mean
    // that an Escape had ended the program.
    EXPECT_EQ(run.gameFrames, kOpened + 163) << "Escape on the exit question does not quit";
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: amulet shown [The amulet is still warm", "probe: amulet after Escape hidden",
                                      "probe: exit shown [Quit the game?]", "probe: exit after Escape hidden",
                                      "probe: close-up []", "probe: WindowPauseMenu shown" }))
        << run.GameLogText();
    EXPECT_EQ(e2e::CountLines(log, "probe: WindowPauseMenu shown"), 1) << "only the last Escape opens it";
}

e2e::Action ReportLine(const std::string& tag)
{
    return [=](e2e::Pass&) {
        auto* line = dynamic_cast<WidgetShowSay*>(WidgetManager::Instance()->FindWidget("ShowSay"));
        // A line that exists but is not shown is logged like one that does not exist, since both
        // mean that the player sees no speech.
        LogLine("probe: " + tag + (line && line->shown ? " line [" + Platform::Utf8FromWide(line->text) + "]" : " no line"));
    };
}

// Whether the speech line's window lies over the named text of the scene
// (its box around its hot spot).
e2e::Action ReportLineOver(const std::string& node)
{
    return [=](e2e::Pass&) {
        auto* line = WidgetManager::Instance()->FindWidget("ShowSay");
        LMap* map = GameBoard::Instance()->gameMap.get();
        Node* text = map ? map->GetNode(node) : nullptr;
        // A text without a width has no box to compare, and would otherwise be reported as clear
        // of the line.
        if (!line || !text || text->GetWidth() <= 0) {
            LogLine("probe: " + node + " not found");
            return;
        }
        // The hot spot is a fraction of the size: a text 200 wide at x = 512 with a hot spot of
        // 0.5 starts at 412.
        const float left = text->GetPosX() - text->GetHotSpotX() * float(text->GetWidth());
        const float top = text->GetPosY() - text->GetHotSpotY() * float(text->GetHeight());
        // The boxes overlap when they do so both across and down. The comparisons are strict, so
        // boxes that merely touch count as clear.
        const bool over = float(line->x) < left + float(text->GetWidth()) && left < float(line->x + line->width)
            && float(line->y) < top + float(text->GetHeight()) && top < float(line->y + line->height);
        LogLine("probe: the line at " + std::to_string(line->x) + "," + std::to_string(line->y) + " "
            + std::to_string(line->width) + "x" + std::to_string(line->height) + (over ? " over " : " clear of ") + node);
    };
}

TEST(SpeechLine, TheLitLanternSaysAPhraseThatClosesAfterFourSecondsOrOnAClick)
{
    constexpr int kLanternX = 360, kLanternY = 640;
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(kLanternX, kLanternY));      // lights it
    // The first click at frame 30 changes the lantern, and this one at frame 35 starts the phrase,
    // so the times below count from 35.
    game.At(e2e::GameFrame(kSceneShown + 5), e2e::ClickDesign(kLanternX, kLanternY));  // already lit: a phrase
    game.At(e2e::GameFrame(kSceneShown + 30), ReportLine("said"));
    game.At(e2e::GameFrame(kSceneShown + 30), e2e::Capture("said"));
    game.At(e2e::GameFrame(kSceneShown + 30), ReportLineOver("t_Title"));
    game.At(e2e::GameFrame(kSceneShown + 30), ReportLineOver("t_Intro"));
    // The two probes at frames 220 and 245 enclose the end of the phrase: it is still up 185
    // frames after its click and gone after 210.
    game.At(e2e::GameFrame(kSceneShown + 190), ReportLine("before"));
    game.At(e2e::GameFrame(kSceneShown + 215), ReportLine("after"));
    // Said again, then clicked away.
    game.At(e2e::GameFrame(kSceneShown + 220), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(kSceneShown + 240), ReportLine("again"));
    game.At(e2e::GameFrame(kSceneShown + 241), e2e::ClickDesign(512, 222));
    // Only 25 frames have passed since the phrase was said again at frame 250, far too few for it
    // to run out, so the click at (512, 222) must have closed it.
    game.At(e2e::GameFrame(kSceneShown + 245), ReportLine("clicked"));
    game.CloseAtGameFrame(kSceneShown + 246);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: said line [", "probe: before line [", "probe: after no line",
                                      "probe: again line [", "probe: clicked no line" }))
        << run.GameLogText();
    // The line stands clear of the scene's title and of its opening line.
    EXPECT_EQ(e2e::CountLines(log, "probe: the line at "), 2) << run.GameLogText();
    // The count of two placed lines above rules out "not found", so these checks rest on boxes
    // that were really compared.
    EXPECT_EQ(e2e::CountLines(log, " clear of t_Title"), 1) << run.GameLogText();
    EXPECT_EQ(e2e::CountLines(log, " clear of t_Intro"), 1) << run.GameLogText();
    e2e::Image said = run.Frame("said");
    ASSERT_FALSE(said.Empty());
    said.KeepAsPng("speech_line");
}

} // namespace
