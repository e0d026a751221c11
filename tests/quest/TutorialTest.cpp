// The tutorial: its chapter file, the queue of delayed chapters, where the
// arrow and the panel go, and the chapters walked through the three windows.
#include "app/SystemDebug.h"
#include "quest/Tutorial.h"
#include "quest/TutorialRules.h"
#include "menus/WidgetTutorial.h"

#include "app/PakFile.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIElement.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "scene/Node.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"

#include <tinyxml2.h>

namespace {

// ---------------------------------------------------------------- placement

TEST(TutorialPlacement, ArrowAndPanelGoBesideTheHoleAndStayOnScreen)
{
    // A 40 x 60 arrow and a 300 x 150 panel around a 50 x 50 target.
    struct Case {
        // Printed with each failed check, since the loop gives no other sign of which case went
        // wrong.
        const char* what;
        int x, y;
        // Varies because one case needs a panel too tall for its place: with the target at y 260 a
        // height of 200 would start at 235 - 60 - 200 = -25 and is held at 20, while a height of
        // 150 would start at 25 and never meet the limit.
        int panelHeight;
        bool arrow;
        TutorialPlacement expected;
    };
    // The hole's edges lie 25 from the target's centre. In the first case its bottom is 125, so
    // the arrow sits half its height below at 155 and the panel a whole arrow below at 185. In the
    // second its top is 575, giving 545 for the arrow and 575 - 60 - 150 = 365 for the panel. A
    // panel held at 20 instead of -25 moves down 45, and the arrow goes with it from 205 to 250.
    const Case cases[] = {
        { "upper left: arrow and panel below, panel reaching right", 200, 100, 150, true,
            { 200.0f, 155.0f, 180.0f, 85, 185 } },
        { "lower right: arrow and panel above, panel reaching left", 800, 600, 150, true,
            { 800.0f, 545.0f, 0.0f, 614, 365 } },
        { "left edge, arrow above: pushed in and tilted", 10, 400, 150, true, { 40.0f, 345.0f, 15.0f, 20, 165 } },
        { "left edge, arrow below", 10, 100, 150, true, { 40.0f, 155.0f, 165.0f, 20, 185 } },
        { "right edge, arrow above", 1015, 400, 150, true, { 984.0f, 345.0f, -15.0f, 704, 165 } },
        { "right edge, arrow below", 1015, 100, 150, true, { 984.0f, 155.0f, 195.0f, 704, 185 } },
        { "just below the top band: panel held at 20, arrow down as far", 500, 260, 200, true,
            { 500.0f, 250.0f, 0.0f, 385, 20 } },
        { "no arrow: 20 units of room", 800, 600, 150, false, { 800.0f, 565.0f, 0.0f, 614, 405 } },
    };
    for (const Case& c : cases) {
        // The target is built around the case's point, so the centre of the hole and the x and y
        // passed below agree. The 20 widens only the gradient and leaves the hole's rect at 25
        // each way.
        const TutorialHole hole = HoleOverTarget(TutorialRect { c.x - 25, c.y - 25, c.x + 25, c.y + 25 }, 20);
        TutorialPlacementSizes sizes { c.arrow, 40, 60, 300, c.panelHeight };
        // Without an arrow the 60 units of arrow height give way to 20: the panel ends at 575 - 20
        // = 555 and so starts at 405. The arrow's position is still filled in, halfway across that
        // room at 565.
        const TutorialPlacement got = PlaceArrowAndPanel(c.x, c.y, hole.rect, sizes);
        EXPECT_FLOAT_EQ(got.arrowX, c.expected.arrowX) << c.what;
        EXPECT_FLOAT_EQ(got.arrowY, c.expected.arrowY) << c.what;
        EXPECT_FLOAT_EQ(got.arrowAngle, c.expected.arrowAngle) << c.what;
        EXPECT_EQ(got.panelX, c.expected.panelX) << c.what;
        EXPECT_EQ(got.panelY, c.expected.panelY) << c.what;
    }
}

TEST(TutorialPlacement, TheHoleIsRoundOverTheLargerSideAndHitsOnItsEdges)
{
    // The target is 60 x 20, so the radius is half of 60, and the gradient adds its 20 to make 50.
    // The hole therefore reaches from 80 to 140 in height, beyond the target's own 100 to 120.
    const TutorialHole wide = HoleOverTarget(TutorialRect { 100, 100, 160, 120 }, 20);
    EXPECT_EQ(wide.clearRadius, 30);
    EXPECT_EQ(wide.gradientRadius, 50);
    EXPECT_EQ(wide.centreX, 130);
    EXPECT_EQ(wide.centreY, 110);
    // A corner of the square, outside the circle itself: hits are tested against the rect, with
    // both edges included. The two false checks below step one unit past it, to 99 and to 141.
    EXPECT_TRUE(InsideRect(wide.rect, 100, 80));
    EXPECT_TRUE(InsideRect(wide.rect, 160, 140));
    EXPECT_FALSE(InsideRect(wide.rect, 99, 80));
    EXPECT_FALSE(InsideRect(wide.rect, 160, 141));

    // Odd sides show the integer division: 61 / 2 gives 30 and 21 / 2 gives 10, so the centre
    // leans to the upper left by half a unit.
    const TutorialHole odd = HoleOverTarget(TutorialRect { 0, 0, 61, 21 }, 20);
    EXPECT_EQ(odd.clearRadius, 30) << "halves truncate";
    EXPECT_EQ(odd.centreX, 30);
    EXPECT_EQ(odd.centreY, 10);
}

// ---------------------------------------------------------------- queue

TEST(TutorialQueue, EntriesCountDownTogetherAndLeaveOneAFrame)
{
    // 1000 and 500 requested in one frame, 10 ms frames.
    TutorialQueue queue;
    // The order of these two matters. "long" stands ahead of "short", so it is still counted down
    // in frame 50, when "short" comes due, and arrives in frame 100. Behind "short" it would miss
    // that frame and come in frame 101.
    queue.Add(1000, "long");
    queue.Add(500, "short");
    std::vector<std::pair<int, std::string>> shown;
    // Runs 20 frames past the last expected entry, so one that came due twice would show up in the
    // count. An empty string from Tick means that nothing is due.
    for (int frame = 1; frame <= 120; ++frame)
        if (std::string due = queue.Tick(10.0f); !due.empty())
            shown.emplace_back(frame, due);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], std::make_pair(50, std::string("short")));
    EXPECT_EQ(shown[1], std::make_pair(100, std::string("long")));
    EXPECT_TRUE(queue.Empty()) << "an entry leaves the queue as it comes due";

    // Two that run out in one frame: the second is not counted down in
    // that frame and comes a frame later.
    queue.Add(100, "a");
    queue.Add(100, "b");
    // Reaching exactly zero is enough to be due. Tick stops at the entry it returns, which is why
    // "b" keeps its full 100 until the next call.
    EXPECT_EQ(queue.Tick(100.0f), "a");
    ASSERT_EQ(queue.entries.size(), 1u);
    EXPECT_FLOAT_EQ(queue.entries[0].remainingMs, 100.0f);
    EXPECT_EQ(queue.Tick(100.0f), "b");
    // With the queue empty, Tick gives back an empty string, the same answer as when entries are
    // still waiting.
    EXPECT_EQ(queue.Tick(100.0f), "");
}

// ---------------------------------------------------------------- file

class TutorialFileTest : public questtest::QuestFixture {
protected:
    // The search folder has to be set before parsing, because page files are looked up while the
    // chapters are read. The result is false if an element had to be skipped, though the sound
    // ones are still in chapters.
    bool Read(const std::string& xml, TutorialChapters& chapters)
    {
        SetResourceSearchFolder(folder + "gui");
        return ParseTutorialChapters(Parse(xml), chapters);
    }
};

TEST_F(TutorialFileTest, ChaptersAndPagesWithTheirDefaults)
{
    // p1 alone gets a file. The pages without one are still read, and the check for no warnings at
    // the end covers them too.
    Write("gui/pages/p1.xml", "<map/>");
    TutorialChapters chapters;
    EXPECT_TRUE(Read("<contents>"
                     "<chapter id='intro' delay='1500'><page id='p1'/><page id='p2'/></chapter>"
                     "<chapter id='second'/>"
                     "<chapter id='intro'><page id='replaced'/></chapter>"
                     "</contents>",
        chapters));
    ASSERT_EQ(chapters.size(), 2u);
    const TutorialChapter& intro = chapters.at("intro");
    ASSERT_EQ(intro.pages->size(), 1u) << "a later chapter of the same id replaces the first";
    // The replacement is total: the first chapter's delay of 1500 is not carried over to the later
    // one, which gives none.
    EXPECT_EQ(intro.delayMs, 0u);

    // Drops the first file's chapters so that the second is judged alone. The reference intro
    // points into this container and must not be used from here on.
    chapters.clear();
    ASSERT_TRUE(Read("<contents><chapter id='intro' delay='1500'>"
                     "<page id='p1' object='Lantern' resetActiveItem='1'/>"
                     "<page id='p2' container='Inventory' object='Slot1' strict='0'/>"
                     "<page id='p3' strict='no'/><page id='p4' strict='false'/><page id='p5' strict='1'/>"
                     "</chapter></contents>",
        chapters));
    const TutorialPages& pages = *chapters.at("intro").pages;
    EXPECT_EQ(chapters.at("intro").delayMs, 1500u);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].object, "Lantern");
    EXPECT_EQ(pages[0].container, "");
    EXPECT_TRUE(pages[0].resetActiveItem);
    // The page gives just its id; the folder "pages" and the ending ".xml" are added when its file
    // is looked up.
    EXPECT_EQ(pages[0].mapFile, folder + "gui/pages/p1.xml") << "found beside the chapter file";
    EXPECT_EQ(pages[1].container, "Inventory");
    EXPECT_FALSE(pages[1].resetActiveItem);
    // In page order: attribute left out, '0', 'no', 'false', '1'. Leaving it out means strict, and
    // so does a word that reads like a refusal.
    const bool strict[] = { true, false, true, true, true };
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].strict, strict[i]) << pages[i].id << ": only \"0\" is not strict";
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(TutorialFileTest, AFaultyElementIsSkippedAlone)
{
    TutorialChapters chapters;
    // Two faults of different reach: a chapter without an id goes with its pages, so 'lost'
    // appears nowhere, while a page without an id leaves its chapter standing with the pages after
    // it.
    EXPECT_FALSE(Read("<contents>"
                      "<chapter delay='5'><page id='lost'/></chapter>"
                      "<chapter id='a'><page object='x'/><page id='a2'/></chapter>"
                      "<chapter id='b'><page id='b1'/></chapter>"
                      "</contents>",
        chapters));
    ASSERT_EQ(chapters.size(), 2u);
    ASSERT_EQ(chapters.at("a").pages->size(), 1u);
    EXPECT_EQ(chapters.at("a").pages->front().id, "a2");
    ASSERT_EQ(chapters.at("b").pages->size(), 1u) << "chapters after a fault keep their pages";
    // The second attribute warning within a second is counted.
    SystemDebug::Instance()->FlushRepeats();
    // Each of the two missing ids raises the attribute warning. The second is held back as a count
    // until FlushRepeats writes it, so it comes after the page error although it was raised in the
    // same read.
    EXPECT_EQ(Warnings(),
        (std::vector<std::string> { "Game: Load map error: Invalid attribute id",
            "Game: Load tutorial config error: missing required page attribute 'id' ",
            "Game: Load map error: Invalid attribute id ... repeated 1 times" }));
}

TEST_F(TutorialFileTest, BadDelayAndResetValuesWarnAndTakeTheDefault)
{
    TutorialChapters chapters;
    // Unlike a missing id, a bad value does not cost the element its place, and the read still
    // reports success.
    EXPECT_TRUE(Read("<contents>"
                     "<chapter id='a' delay='1.5'><page id='p' resetActiveItem='yes'/></chapter>"
                     "<chapter id='b' delay='-3'/>"
                     "</contents>",
        chapters));
    EXPECT_EQ(chapters.at("a").delayMs, 0u);
    EXPECT_EQ(chapters.at("b").delayMs, 0u);
    EXPECT_FALSE(chapters.at("a").pages->front().resetActiveItem);
    // One each for '1.5', 'yes' and '-3': a delay has to be a whole number that is not negative.
    EXPECT_EQ(Warnings().size(), 3u);
}

// ---------------------------------------------------------------- windows

// The three windows registered, a level map with two nodes, one profile.
class TutorialTest : public questtest::QuestFixture {
    Owned<Score> scoreMade;
    test::Players players;
protected:
    // The steps build on each other: the save folder before the player, layout files before the
    // windows that read them, windows and game board before the tutorial, and the chapter file
    // before Load. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        QuestFixture::SetUp();
        scoreMade.Make();
        // Taken from the test's own temporary directory, so that the save folder belongs to this
        // test and TearDown can delete it whole.
        VarDB::Instance()->SetString("ProjectName", "Tutorial_" + dir.path().filename().string());
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        // The save folder took the log: back to the fixture's.
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        SetResourcesFolder(folder);
        Write("gui/tutorial/pages/one.xml", "<map><nodes/></map>");
        Write("gui/tutorial/pages/two.xml", "<map><nodes/></map>");
        Layout(overlayEntry, "WindowTutorialMain", "<map><nodes/></map>");
        Layout(panelEntry, "WindowTutorialInfo",
            "<map><nodes/><controls>"
            "<control item_id='ButtonSkipPage' file_surface='none.png' x='10' y='10' width='50' height='20'/>"
            "<control item_id='ButtonSkipChapter' file_surface='none.png' x='70' y='10' width='50' height='20'/>"
            "<control item_id='TextHeader' x='10' y='40' width='200' height='20'/>"
            "</controls></map>");
        Layout(askEntry, "WindowTutorialAsk",
            "<map><nodes/><controls>"
            "<control item_id='ButtonYes' file_surface='none.png' x='10' y='10'/>"
            "<control item_id='ButtonNo' file_surface='none.png' x='70' y='10'/>"
            "<control item_id='TextHeader' x='10' y='40' width='200' height='20'/>"
            "<control item_id='TextMessage' x='10' y='70' width='200' height='20'/>"
            "</controls></map>");
        overlay.ApplyLayout(&overlayEntry, 40);
        panel.ApplyLayout(&panelEntry, 41);
        ask.ApplyLayout(&askEntry, 42);
        WidgetManager& windows = objects.MakeWindowManager();
        for (WidgetBase* window : std::initializer_list<WidgetBase*> { &overlay, &panel, &ask })
            windows.AddWidget(window);
        // With zero delays a few small steps are enough to finish showing or hiding, which Settle
        // relies on.
        for (WidgetBaseMap* window : std::initializer_list<WidgetBaseMap*> { &overlay, &panel, &ask })
            window->SetDelays(0, 0, 0);

        // Declares the index that Chapters() reads; the tests use it to see whether a chapter
        // counted.
        Score::Instance()->Parse(Parse("<score><index id='TutorialChapters'/></score>"));
        GameBoard* board = &objects.MakeGameBoard();
        // In play: the game has started and entered its first level.
        board->gameStarted = true;
        board->enteringLevel = false;
        board->gameMap = std::make_unique<LMap>();
        for (const char* name : { "Lantern", "Door" }) {
            auto* node = new Node(name);
            // Both nodes stand on the same spot, so the hole stays at 300, 400 from page to page
            // and the press tests can use one point throughout.
            node->SetPosition(300.0f, 400.0f);
            board->gameMap->AddNode(node);
        }
        ASSERT_TRUE(players.Reload().AddPlayer(L"Anna"));
        // Set so that ShowChapter goes straight to the chapter. The tests of the question itself
        // set it back to false.
        Player().mTutorialEnableAsked = true;
        // Nodes exist for 'Lantern' and 'Door' alone. 'Nothing' and 'Nowhere' match no target,
        // which makes their pages ones to pass over.
        Write("gui/tutorial/tutorialPages.xml",
            "<contents>"
            "<chapter id='intro'><page id='one' object='Lantern'/><page id='two' object='Door' strict='0'/></chapter>"
            "<chapter id='missingFirst'><page id='one' object='Nothing'/><page id='two' object='Door'/></chapter>"
            "<chapter id='nothing'><page id='one' object='Nothing'/><page id='two' container='Nowhere'/></chapter>"
            "<chapter id='keepHand'><page id='one' object='Lantern'/>"
            "<page id='two' object='Door' resetActiveItem='1'/></chapter>"
            "<chapter id='dropHand'><page id='one' object='Nothing' resetActiveItem='1'/>"
            "<page id='two' object='Door' resetActiveItem='1'/></chapter>"
            "<chapter id='later' delay='1000'><page id='one' object='Lantern'/></chapter>"
            "<chapter id='sooner' delay='500'><page id='two' object='Door'/></chapter>"
            "</contents>");
        tutorial = &tutorialMade.Make();
        ASSERT_TRUE(tutorial->Load());
    }
    void TearDown() override
    {
        // The tutorial goes first, while the windows it drives are still registered and have their
        // controls.
        tutorialMade.Reset();
        for (WidgetBaseMap* window : std::initializer_list<WidgetBaseMap*> { &overlay, &panel, &ask }) {
            // The windows are members of the fixture and not the manager's to keep, so they leave
            // its list before objects.Close() and before they are destroyed themselves.
            WidgetManager::Instance()->RemoveWidget(window);
            window->ReleaseControls();
        }
        scoreMade.Reset();
        players.Reset();
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(saves, ec);
        objects.Close();
        QuestFixture::TearDown();
    }
    void Layout(WidgetLayout& entry, const std::string& id, const std::string& map)
    {
        entry.id = id;
        entry.mapFile = Write("gui/" + id + ".xml", map);
        entry.fadeTime = 0;
    }
    // Asks for the current player at each call and does not check for null, so it may be used only
    // after SetUp has added one.
    UserPlayer& Player() { return *players->GetCurrentPlayer(); }
    int Chapters() { return Score::Instance()->GetIndexValue("TutorialChapters"); }
    // Gives "none" when the overlay has no page, so a test can compare text without checking a
    // pointer.
    std::string PageId() { return overlay.CurrentPage() ? overlay.CurrentPage()->id : std::string("none"); }
    // Returns the first element of that name, or null. Callers pass the result to OnControlClick
    // as if the button had been pressed.
    KTGUI::GUIElement* Element(WidgetBaseMap& window, const std::string& name)
    {
        for (KTGUI::GUIElement* element : window.elements)
            if (element->name == name)
                return element;
        return nullptr;
    }
    // Hides run through the fade (time 0): the step after the request ends it.
    void Settle()
    {
        // Windows are stepped in seconds, whereas Tutorial::Step in the tests below takes
        // milliseconds. Three rounds leave room for the step that ends the hide and for what the
        // windows do in answer to each other.
        for (int i = 0; i < 3; ++i)
            for (WidgetBaseMap* window : std::initializer_list<WidgetBaseMap*> { &overlay, &panel, &ask })
                window->Step(0.016f);
    }

    std::string saves;
    WidgetLayout overlayEntry, panelEntry, askEntry;
    WidgetTutorialMain overlay;
    WidgetTutorialInfo panel;
    WidgetTutorialAsk ask;
    Owned<Tutorial> tutorialMade;
    Tutorial* tutorial = nullptr;
};

TEST_F(TutorialTest, AChapterWalksItsPagesAndCountsWhenItEnds)
{
    // The true lets a chapter's delay apply. 'intro' has none, so it opens within this call and
    // needs no Step.
    tutorial->ShowChapter("intro", true);
    EXPECT_TRUE(tutorial->chapterShown);
    EXPECT_TRUE(overlay.shown);
    EXPECT_TRUE(panel.shown);
    EXPECT_EQ(PageId(), "one");
    EXPECT_EQ(panel.pageMap->GetFileName(), folder + "gui/tutorial/pages/one.xml");
    EXPECT_EQ(overlay.hole.centreX, 300);
    EXPECT_EQ(overlay.hole.centreY, 400);
    EXPECT_TRUE(overlay.HitTest(100, 100)) << "outside the hole the overlay takes the mouse";
    EXPECT_FALSE(overlay.HitTest(300, 400)) << "inside it the target gets it";

    overlay.NextPage();
    EXPECT_EQ(PageId(), "two");
    // Going on from the last page ends the chapter. The count rises in this call, before the
    // windows have finished hiding.
    overlay.NextPage();
    EXPECT_EQ(PageId(), "none");
    EXPECT_EQ(Chapters(), 1);
    Settle();
    EXPECT_FALSE(overlay.isVisible);
    EXPECT_FALSE(panel.isVisible);
    EXPECT_FALSE(tutorial->chapterShown);
    EXPECT_EQ(panel.pageMap->GetFileName(), "") << "the hidden panel drops its page";

    // Late presses inside the old hole go nowhere.
    overlay.NextPage();
    EXPECT_EQ(Chapters(), 1);
}

TEST_F(TutorialTest, StrictPagesTakeOnlyPressesInsideTheHole)
{
    // The overlay reads the mouse button from the engine's input, so an engine that was never
    // started is given an input object of its own.
    test::UnstartedEngine engine;
    engine->input = std::make_unique<ENG_Input>();
    // Plays one press: the button is down for a single Update and released again, so the next call
    // does not see the old press.
    const auto press = [&](int x, int y) {
        engine->input->mouse[EngineMouse::Left].pressed = 1;
        overlay.Update(x, y, true);
        engine->input->mouse[EngineMouse::Left].pressed = 0;
    };
    tutorial->ShowChapter("intro", false);
    press(100, 100);
    EXPECT_EQ(PageId(), "one") << "strict: a press beside the target does nothing";
    press(300, 400);
    EXPECT_EQ(PageId(), "two");
    press(100, 100);
    EXPECT_EQ(PageId(), "none") << "strict=\"0\": any press goes on";
    EXPECT_EQ(Chapters(), 1);
    // There is no Settle before this press, so the overlay is still on its way out. Counting here
    // would credit the chapter twice.
    press(300, 400);
    EXPECT_EQ(Chapters(), 1) << "a press in the old hole while the overlay goes counts nothing";
}

TEST_F(TutorialTest, SkippingAChapterOrFindingNothingCountsNothing)
{
    tutorial->ShowChapter("missingFirst", false);
    EXPECT_EQ(PageId(), "two") << "a page whose target is missing is passed over";
    KTGUI::GUIElement* skip = Element(panel, "ButtonSkipChapter");
    ASSERT_NE(skip, nullptr);
    // Skipping the chapter hides the windows as its normal end does, but leaves the count at 0.
    panel.OnControlClick(skip, 0, 0, 0);
    Settle();
    EXPECT_FALSE(overlay.isVisible);
    EXPECT_FALSE(tutorial->chapterShown);
    EXPECT_EQ(Chapters(), 0);

    // Both pages fail to find a target, one by its object and one by its container. Running out of
    // pages this way is not the same as finishing, so nothing counts.
    tutorial->ShowChapter("nothing", false);
    EXPECT_FALSE(overlay.shown);
    EXPECT_FALSE(tutorial->chapterShown) << "nothing shown: the queue may go on";
    EXPECT_EQ(Chapters(), 0);

    // The skip-page button walks on like a click on the target.
    tutorial->ShowChapter("intro", false);
    panel.OnControlClick(Element(panel, "ButtonSkipPage"), 0, 0, 0);
    EXPECT_EQ(PageId(), "two");
}

TEST_F(TutorialTest, TheHandIsEmptiedOnlyByThePageAChapterOpensOn)
{
    QUItemManager* quest = &objects.MakeQuestLogic();
    quest->activeItem = "Key";
    tutorial->ShowChapter("keepHand", false);
    // Page 'two' asks for the hand to be emptied, but it is reached by walking on, so its setting
    // has no effect here.
    overlay.NextPage();
    EXPECT_EQ(PageId(), "two");
    EXPECT_EQ(quest->activeItem, "Key") << "a later page keeps the item in hand";
    // Replaces a chapter that is still open. Page 'one' has no target and is passed over, so 'two'
    // is the page this chapter opens on, and now its resetActiveItem does empty the hand.
    tutorial->ShowChapter("dropHand", false);
    EXPECT_EQ(PageId(), "two") << "opened on its second page";
    EXPECT_EQ(quest->activeItem, "") << "the page it opens on drops the item";
}

TEST_F(TutorialTest, DelayedChaptersWaitWhileAnotherChapterShows)
{
    // The longer delay is queued first, so 'later' is counted down in all 50 frames, the one that
    // brings 'sooner' included, and has 1000 - 500 = 500 left.
    tutorial->ShowChapter("later", true);
    tutorial->ShowChapter("sooner", true);
    EXPECT_FALSE(tutorial->chapterShown);
    for (int i = 0; i < 50; ++i)
        tutorial->Step(10.0f);
    EXPECT_EQ(tutorial->shownChapter, "sooner");
    EXPECT_TRUE(tutorial->queue.entries.size() == 1 && tutorial->queue.entries[0].id == "later");
    // While it shows, the other does not count down.
    for (int i = 0; i < 100; ++i)
        tutorial->Step(10.0f);
    EXPECT_FLOAT_EQ(tutorial->queue.entries[0].remainingMs, 500.0f);
    // 'sooner' has a single page, so one step on ends it. The queue moves again once Settle has
    // let the windows go.
    overlay.NextPage();
    Settle();
    // 49 frames take the remaining 500 down to 10, and the next one opens the chapter.
    for (int i = 0; i < 49; ++i)
        tutorial->Step(10.0f);
    // The name stays after its chapter has ended, so this shows that 'later' has not opened yet,
    // not that 'sooner' is still on screen.
    EXPECT_EQ(tutorial->shownChapter, "sooner");
    tutorial->Step(10.0f);
    EXPECT_EQ(tutorial->shownChapter, "later");
    EXPECT_TRUE(tutorial->queue.Empty());
}

TEST_F(TutorialTest, DelayedChaptersDoNotCountDownWhileTheGameIsPaused)
{
    tutorial->ShowChapter("sooner", true);
    objects.MakeGameBoard().paused = 1;
    // 1000 ms pass, twice the delay, and none of it is taken off.
    for (int i = 0; i < 100; ++i)
        tutorial->Step(10.0f);
    EXPECT_FALSE(tutorial->chapterShown);
    EXPECT_FLOAT_EQ(tutorial->queue.entries.at(0).remainingMs, 500.0f);
    objects.MakeGameBoard().paused = 0;
    for (int i = 0; i < 50; ++i)
        tutorial->Step(10.0f);
    EXPECT_EQ(tutorial->shownChapter, "sooner");
}

TEST_F(TutorialTest, APlayerWithoutTheTutorialGetsNothingNotEvenAWarning)
{
    // The switch is looked at before the chapter is looked up, so even an unknown id stays silent.
    // Turned on again below, the same id gives its warning.
    Player().mTutorialEnable = false;
    tutorial->ShowChapter("intro", false);
    tutorial->ShowChapter("unknown", false);
    EXPECT_FALSE(tutorial->chapterShown);
    EXPECT_FALSE(ask.shown);
    EXPECT_TRUE(Warnings().empty());

    Player().mTutorialEnable = true;
    tutorial->ShowChapter("unknown", false);
    EXPECT_TRUE(Warned("Game: Tutorial chapter not found unknown"));
}

TEST_F(TutorialTest, ThePlayerIsAskedFirstAndTheAnswerIsKept)
{
    Player().mTutorialEnableAsked = false;
    // Through the quest effect, as scene data asks for it.
    QUTask task;
    task.taskID = "showTutorial";
    task.text = "later";
    objects.MakeQuestLogic().RunEffectTask(task, false);
    EXPECT_TRUE(ask.shown);
    // The question window keeps the id until the answer comes; until then nothing is queued.
    EXPECT_EQ(ask.pendingChapter, "later");
    EXPECT_FALSE(tutorial->chapterShown);
    ask.OnControlClick(Element(ask, "ButtonYes"), 0, 0, 0);
    Settle();
    EXPECT_FALSE(ask.isVisible);
    EXPECT_TRUE(Player().mTutorialEnableAsked);
    EXPECT_TRUE(Player().mTutorialEnable);
    ASSERT_EQ(tutorial->queue.entries.size(), 1u) << "yes: the chapter, with its delay";
    EXPECT_EQ(tutorial->queue.entries[0].id, "later");

    tinyxml2::XMLDocument users;
    // Reads the saved file itself rather than the player in memory, since the test never asks for
    // a save.
    ASSERT_TRUE(LoadXmlFile(users, saves + "users.xml"));
    const tinyxml2::XMLElement* stored
        = users.RootElement()->FirstChildElement("mPlayers")->FirstChildElement("Player");
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->Attribute("mTutorialEnableAsked"), "1") << "written at once";
}

TEST_F(TutorialTest, AnsweringNoDropsTheChapterAndEveryLaterOne)
{
    test::UnstartedEngine engine;
    engine->input = std::make_unique<ENG_Input>();
    Player().mTutorialEnableAsked = false;
    // Gives the question a fade of 500 ms, so that the first Escape arrives in the middle of it.
    ask.defaultFadeTime = 500.0f;
    tutorial->ShowChapter("intro", true);
    ASSERT_TRUE(ask.shown);
    // The window takes the key at once, even while it fades in, but acts on it in its next Update.
    // Both steps are needed for Escape to have an effect.
    EXPECT_TRUE(WidgetManager::Instance()->HandleEscape());
    ask.Update(0, 0, false);
    EXPECT_TRUE(ask.shown) << "Escape while the question fades in does nothing";
    // 40 steps of 0.016 s make 0.64 s, enough to outlast the fade of 500 ms. The loop after the
    // answer does the same for the way out.
    for (int i = 0; i < 40; ++i)
        ask.Step(0.016f);
    EXPECT_TRUE(WidgetManager::Instance()->HandleEscape());
    ask.Update(0, 0, false);
    EXPECT_FALSE(ask.shown) << "standing still, Escape answers no";
    for (int i = 0; i < 40; ++i)
        ask.Step(0.016f);
    EXPECT_FALSE(ask.isVisible);
    EXPECT_FALSE(Player().mTutorialEnable);
    EXPECT_TRUE(Player().mTutorialEnableAsked);
    EXPECT_FALSE(tutorial->chapterShown);
    tutorial->ShowChapter("intro", true);
    EXPECT_FALSE(ask.shown) << "never asked again";
    EXPECT_FALSE(tutorial->chapterShown);
}

TEST_F(TutorialTest, TextsFallBackToTheirNames)
{
    ASSERT_NE(panel.header, nullptr);
    // The header falls back to the id of its window's layout.
    EXPECT_EQ(panel.header->GetText(), L"WindowTutorialInfo");
    ASSERT_NE(ask.message, nullptr);
    EXPECT_EQ(ask.message->GetText(), L"None");
}

TEST(TutorialMask, TheColourIsEightHexDigitsElseOpaqueBlack)
{
    struct Case {
        const char* text;
        uint8_t r, g, b, a;
    };
    // The digits are read in pairs as red, green, blue and alpha. In the last case just the first
    // pair is bad, yet the whole colour falls back, not red alone.
    const Case cases[] = {
        { "549beacc", 0x54, 0x9b, 0xea, 0xcc },
        { "549bea", 0, 0, 0, 255 },
        { "549beaccdd", 0, 0, 0, 255 },
        { "zz9beacc", 0, 0, 0, 255 },
    };
    for (const Case& c : cases) {
        // Starts at 1, a value no case expects, so a channel left unwritten on the fallback path
        // would fail the check.
        uint8_t r = 1, g = 1, b = 1, a = 1;
        WidgetTutorialMain::ReadMaskColour(c.text, r, g, b, a);
        EXPECT_EQ(r, c.r) << c.text;
        EXPECT_EQ(g, c.g) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
        EXPECT_EQ(a, c.a) << c.text;
    }
}

} // namespace
