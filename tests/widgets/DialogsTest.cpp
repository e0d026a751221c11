// Dialogs and message boxes: the message text with "%s", the buttons of
// each box type, Escape and confirming, the exit question reusing its box,
// and the message queue mixing windows and notices.
#include "widgets/GUI.h"
#include "widgets/InventoryMap.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"
#include "game/GameObjects.h"

#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds the surroundings a dialog box needs without starting the engine: lent input, window
// manager, timers, texts, message queue and a box layout written to a temporary folder. Tests
// create boxes with Box(), look up their controls with Control() and advance time with Frame(), so
// nothing moves or fades between those calls.
class DialogsTest : public ::testing::Test {
protected:
    test::EngineObjects engineObjects;
    test::UnstartedEngine engine;
    Owned<MessageDialogManager> messagesMade;
    void SetUp() override
    {
        // The engine borrows the fixture's own input. Members are destroyed in reverse order, so
        // input goes before engine, and TearDown has to take it back first.
        engine.Lend(input);
        objects.MakeWindowManager().SetWindowNumbers(35);
        objects.MakeTimers().ResumeAll();
        messagesMade.Make();
        // The texts cover one, two and no "%s"; the two WindowExit entries are the caption and
        // question that the exit test expects.
        std::string texts = dir.Write("textui.xml",
            "<texts><text id=\"Greeting\" t=\"Welcome back, %s!\"/>"
            "<text id=\"Twice\" t=\"%s, oh %s.\"/>"
            "<text id=\"Plain\" t=\"No name here.\"/>"
            "<text id=\"WindowExitHeader\" t=\"Leaving?\"/>"
            "<text id=\"WindowExitMessage\" t=\"Quit the game?\"/></texts>");
        ASSERT_TRUE(objects.MakeTexts().Load(texts, UTFTextMap::UI));
        objects.InstallQuestPorts(nullptr, nullptr);
        entry.id = "WidgetDialogBox";
        // Short enough that the few 0.05 second steps the tests make complete a fade, yet long
        // enough that a box is still fading in when its first frame starts.
        entry.fadeTime = 100;
        entry.x = 262;
        entry.y = 234;
        entry.mapFile = dir.Write("maps/box.xml",
            "<map><nodes/><controls>"
            "<control item_id=\"Panel\" x=\"250\" y=\"150\" width=\"500\" height=\"300\"/>"
            "<control item_id=\"TextHeader\" x=\"250\" y=\"30\" width=\"400\" height=\"40\"/>"
            "<control item_id=\"TextMessage\" x=\"250\" y=\"130\" width=\"440\" height=\"120\"/>"
            "<control item_id=\"ButtonOk\" x=\"250\" y=\"250\" width=\"120\" height=\"40\"/>"
            "<control item_id=\"ButtonYes\" x=\"150\" y=\"250\" width=\"120\" height=\"40\"/>"
            "<control item_id=\"ButtonNo\" x=\"350\" y=\"250\" width=\"120\" height=\"40\"/>"
            "</controls></map>");
    }
    void TearDown() override
    {
        // The fixture's references to the boxes go first, while the window manager and the engine
        // are still there; objects.Close() and engine.End() come last for the same reason.
        boxes.clear();
        messagesMade.Reset();
        engine.GiveBack();
        objects.Close();
        engine.End();
    }
    // Creates a hidden box of the given type with "Greeting" as its caption. The vector holds
    // shared pointers, so a returned reference stays valid when later boxes make the vector grow.
    WidgetDialogBox& Box(int type)
    {
        boxes.push_back(WidgetDialogBox::Create("Greeting", type, &entry));
        return *boxes.back();
    }
    // Boxes made from the same map have controls with the same names, so the search is narrowed to
    // the box's layer.
    KTGUI::GUIElement* Control(const WidgetDialogBox& box, const std::string& name)
    {
        return GUIManager::Instance()->Find(name, box.layer);
    }
    // One frame of the windows, 50 ms of fades.
    // Escape goes to the windows before their updates, as the main loop
    // gives it.
    void Frame(bool escape = false)
    {
        if (escape)
            WidgetManager::Instance()->HandleEscape();
        WidgetManager::Instance()->Update(-100, -100);
        for (WidgetBase* window : WidgetManager::Instance()->Widgets())
            window->Step(0.05f);
    }

    widgettest::LogCapture log;
    test::TempDir dir;
    ENG_Input input;
    // The window manager, the timers, the texts and quest logic's ports;
    // the board and quest logic where a test takes them.
    GameObjects objects;
    WidgetLayout entry;
    std::vector<std::shared_ptr<WidgetDialogBox>> boxes;
};

TEST_F(DialogsTest, TheMessageTakesTheTextForEachPercentSInOnePass)
{
    struct Case {
        const char* key;
        const wchar_t* text;
        const wchar_t* message;
    };
    // Inserted text must not be searched again: "%s%s" put into "%s, oh %s." gives "%s%s, oh
    // %s%s.", with the new marks left as they are. An unknown key stands in for its own text and
    // is still filled in, so "NoSuchText_%s" with "x" becomes "NoSuchText_x". An empty name just
    // leaves a gap.
    const Case kCases[] = {
        { "Greeting", L"Ann", L"Welcome back, Ann!" },
        { "Twice", L"Ann", L"Ann, oh Ann." },
        { "Plain", L"Ann", L"No name here." },
        { "Greeting", L"%s", L"Welcome back, %s!" },
        { "Twice", L"%s%s", L"%s%s, oh %s%s." },
        { "Greeting", L"", L"Welcome back, !" },
        { "NoSuchText_%s", L"x", L"NoSuchText_x" },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(WidgetDialogBox::BuildMessage(c.key, c.text), c.message) << c.key << " / " << c.text;
}

TEST_F(DialogsTest, EachTypeShowsItsButtonsAndTheTexts)
{
    WidgetDialogBox& notice = Box(WidgetDialogBox::kOk);
    WidgetDialogBox& question = Box(WidgetDialogBox::kYesNo);
    // Both boxes come from one layout entry; without separate layers, Control() could not tell
    // their buttons apart.
    EXPECT_NE(notice.layer, question.layer);
    struct Case {
        WidgetDialogBox* box;
        bool ok, yes, no;
    };
    for (const Case& c : { Case { &notice, true, false, false }, Case { &question, false, true, true } }) {
        // The map gives every box all three buttons, and the type decides which are shown, so a
        // button that is not offered is hidden rather than absent.
        ASSERT_NE(Control(*c.box, "ButtonOk"), nullptr);
        EXPECT_EQ(Control(*c.box, "ButtonOk")->show != 0, c.ok);
        EXPECT_EQ(Control(*c.box, "ButtonYes")->show != 0, c.yes);
        EXPECT_EQ(Control(*c.box, "ButtonNo")->show != 0, c.no);
        EXPECT_TRUE(c.box->modal);
        EXPECT_FALSE(c.box->shown) << "created hidden";
    }
    ASSERT_NE(question.header, nullptr);
    // The caption is looked up at creation and keeps its raw "%s"; ShowDialog fills the name into
    // the message.
    EXPECT_EQ(question.header->GetText(), L"Welcome back, %s!");
    question.ShowDialog("Greeting", L"Ann", nullptr);
    ASSERT_NE(question.messageElement, nullptr);
    EXPECT_EQ(question.messageElement->GetText(), L"Welcome back, Ann!");
    EXPECT_TRUE(question.shown);
    // This has to be checked before the bare box below, which logs that very warning.
    EXPECT_FALSE(log.Contains("init failed"));
    // Shown at once, without a fade step, the header is at full alpha too.
    notice.ShowNow();
    EXPECT_EQ(notice.header->alpha, 255);

    // Without "TextHeader" the box goes without a caption, with a warning.
    entry.mapFile = dir.Write("maps/bare.xml", "<map><nodes/><controls>"
        "<control item_id=\"ButtonOk\" x=\"50\" y=\"50\" width=\"100\" height=\"100\"/></controls></map>");
    WidgetDialogBox& bare = Box(WidgetDialogBox::kOk);
    EXPECT_EQ(bare.header, nullptr);
    EXPECT_TRUE(log.Contains("WidgetDialog: WidgetDialogBox init failed!"));
}

TEST_F(DialogsTest, EscapeClosesOnlyAfterTheFadeInAndConfirmingRunsTheAction)
{
    WidgetDialogBox& box = Box(WidgetDialogBox::kYesNo);
    int confirmed = 0;
    box.ShowDialog("Plain", L"", [&] { ++confirmed; });
    // Escape is handled before this frame's fade step, so it meets a box that has not begun to
    // appear.
    Frame(true);
    EXPECT_TRUE(box.shown) << "Escape while fading in does nothing";
    // With the frame above this makes five steps, 0.25 seconds in all, by which time the fade in
    // must be over.
    for (int i = 0; i < 4; ++i)
        Frame();
    ASSERT_FALSE(box.IsAnimating());
    Frame(true);
    EXPECT_FALSE(box.shown) << "Escape closes the faded-in box";
    EXPECT_EQ(confirmed, 0);

    box.ShowDialog("Plain", L"", [&] { ++confirmed; });
    // The click handler is called directly, straight after ShowDialog and with no frame between:
    // unlike Escape, a button works while the box is still fading in.
    box.OnControlClick(Control(box, "ButtonYes"), 0, 0, 0);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(box.shown);
    box.ShowDialog("Plain", L"", [&] { ++confirmed; });
    box.OnControlClick(Control(box, "ButtonNo"), 0, 0, 0);
    // The count stays at 1 from the Yes click; had No run its action it would be 2.
    EXPECT_EQ(confirmed, 1) << "No closes without the action";

    // A box given no action is only hidden.
    box.ShowDialog("Plain", L"", nullptr);
    box.OnConfirm();
    EXPECT_FALSE(box.shown);
}

TEST_F(DialogsTest, AskExitMakesTheBoxOnceAndYesEndsTheLoop)
{
    // This is static and carries over from test to test; it is set to null so that the exit box is
    // made here without a layout map.
    WidgetDialogBox::layoutMap = nullptr;
    GUI gui;
    gui.AskExit();
    EXPECT_EQ(gui.exitBox, nullptr) << "put at the next update, outside the window pass";
    gui.Update();
    ASSERT_NE(gui.exitBox, nullptr);
    WidgetDialogBox* box = gui.exitBox.get();
    EXPECT_EQ(box->name, "WindowExit");
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->message, L"Quit the game?");
    EXPECT_EQ(box->headerText, L"Leaving?");
    EXPECT_DOUBLE_EQ(box->dimmingFactor, 0.75);
    // Kept to show that asking again does not give a box already on top a new number.
    const int number = WidgetManager::Instance()->NumberOf(box);

    // Asked again while on top: the same box, the same number.
    gui.AskExit();
    gui.Update();
    EXPECT_EQ(gui.exitBox.get(), box);
    EXPECT_EQ(WidgetManager::Instance()->NumberOf(box), number);

    // Under a newer window it is raised over it, still the same box.
    WidgetBase newer;
    newer.Init(0, 0, 10, 10, 0, "Newer");
    WidgetManager::Instance()->AddWidget(&newer);
    gui.AskExit();
    gui.Update();
    EXPECT_EQ(gui.exitBox.get(), box);
    EXPECT_EQ(WidgetManager::Instance()->Widgets().back(), box);
    // Raising the box changes its number, and its layer must follow, since its controls are found
    // by layer.
    EXPECT_EQ(box->layer, WidgetManager::Instance()->NumberOf(box));
    EXPECT_EQ(box->name, "WindowExit");

    // Cleared first, so that the true read after OnConfirm can come from nothing but the
    // confirmation.
    objects.MakeGameBoard().SetExit(false);
    box->OnConfirm();
    EXPECT_TRUE(GameBoard::Instance()->IsExit());
    GameBoard::Instance()->SetExit(false);
    // The window is a local variable the manager was handed by address, so it is taken out before
    // it goes out of scope.
    WidgetManager::Instance()->RemoveWidget(&newer);
    // Release must also take the exit box out of the window manager, not just drop the pointer to
    // it.
    gui.Release();
    EXPECT_EQ(WidgetManager::Instance()->FindWidget("WindowExit"), nullptr);
}

TEST_F(DialogsTest, TheQueueShowsWindowsAndNoticesOneAfterTheOther)
{
    MessageDialogManager* queue = MessageDialogManager::Instance();
    // Switched on by hand here; the last Update of the test shows the queue switching it off once
    // nothing is left.
    queue->active = true;
    // Quest logic shows the notices; without it a notice is dropped and
    // nothing is made for it.
    queue->AddMessage("Plain");
    queue->Update();
    EXPECT_TRUE(queue->queue.empty());
    EXPECT_EQ(QUItemManager::Peek(), nullptr);
    EXPECT_EQ(queue->questBox, nullptr);
    // Quest logic, as the board's step makes it in the game.
    objects.MakeQuestLogic();
    WidgetBase window;
    window.Init(0, 0, 100, 100, 0, "WindowDifficulties");
    WidgetManager::Instance()->AddWidget(&window);
    // Starts hidden, so that seeing it shown later proves the queue did it.
    window.HideNow();

    // A window, a notice, the window again.
    queue->AddDialog(&window);
    queue->AddMessage("Greeting");
    queue->AddDialog(&window);
    queue->Update();
    EXPECT_TRUE(window.shown) << "the window first";
    queue->Update();
    EXPECT_EQ(queue->queue.size(), 2u) << "the notice waits for the window";
    // No frame is run after this, so the queue must go on to the notice at the very next Update.
    window.RequestHide(true);
    queue->Update();
    // The notice goes through the quest effect "showMessage" into the
    // quest message box.
    ASSERT_NE(queue->questBox, nullptr);
    WidgetDialogBox& box = *queue->questBox;
    EXPECT_EQ(box.name, "WindowMessageBox");
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.message, L"Welcome back, !") << "no player: an empty name";
    EXPECT_EQ(WidgetManager::Instance()->FindWidget("WindowMessageBox"), &box);
    queue->Update();
    EXPECT_FALSE(window.shown) << "the box is still on the screen";
    // Confirming starts the box's way off the screen; the three frames give its fade time to
    // finish before the queue is asked for the next entry.
    box.OnConfirm();
    Frame();
    Frame();
    Frame();
    queue->Update();
    EXPECT_TRUE(window.shown);
    // The window is still shown at this point: the queue goes inactive when it has no more
    // entries, without waiting for the last window to close.
    queue->Update();
    EXPECT_FALSE(queue->active);
    WidgetManager::Instance()->RemoveWidget(&window);
}

} // namespace
