// The document viewer's page rules (spreads, titles, arrows, contents) and
// the notepad and guide windows built from their maps; the letters list's
// arrows, texts and clicks.
#include "menus/WidgetDocumentViewer.h"

#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIListBox.h"
#include "quest/Document.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "menus/WidgetListMenu.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/BoardObjects.h"
#include "tests/support/EngineObjects.h"
#include "widgets/BaseGUI.h"
#include "widgets/InGamePopups.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(DocumentViewerRules, PageControlsForSpreadsAndSinglePages)
{
    struct Case {
        const char* what;
        bool spread;
        // The index counts from 0 and is -1 when no page is unlocked. The page numbers checked
        // below are index + 1 and index + 2, whether or not a page with the second number exists.
        int index, count;
        bool left, right;
        bool next, prev;
        int leftNumber, rightNumber;
        bool leftTitle, rightTitle;
    };
    // A spread may turn forward while index + 2 is below the count: 2 + 2 < 5 holds, 2 + 2 < 4
    // does not. A single page needs index + 1 below the count. A title shows when its side has a
    // page and the count is not 0, so the last row shows none although both sides are set.
    const Case cases[] = {
        { "spread of 5 at 2 and 3", true, 2, 5, true, true, true, true, 3, 4, true, true },
        { "spread of 5 at the last page alone", true, 4, 5, true, false, false, true, 5, 6, true, false },
        { "spread of 4 at 2 and 3", true, 2, 4, true, true, false, true, 3, 4, true, true },
        { "single of 3 at the last", false, 2, 3, true, false, false, true, 3, 4, true, false },
        { "single of 3 at the first", false, 0, 3, true, false, true, false, 1, 2, true, false },
        { "nothing unlocked", false, -1, 0, false, false, false, false, 0, 1, false, false },
        { "a page map but no page", true, -1, 0, true, true, false, false, 0, 1, false, false },
    };
    for (const Case& c : cases) {
        const PageControls controls = ComputePageControls(c.spread, c.index, c.count, c.left, c.right);
        EXPECT_EQ(controls.nextAllowed, c.next) << c.what;
        EXPECT_EQ(controls.prevAllowed, c.prev) << c.what;
        EXPECT_EQ(controls.leftNumber, c.leftNumber) << c.what;
        EXPECT_EQ(controls.rightNumber, c.rightNumber) << c.what;
        EXPECT_EQ(controls.leftTitleShown, c.leftTitle) << c.what;
        EXPECT_EQ(controls.rightTitleShown, c.rightTitle) << c.what;
        EXPECT_EQ(controls.dropPages, c.count == 0) << c.what;
    }
}

TEST(DocumentViewerRules, TitlesContentsAndPageRectangles)
{
    // An empty pattern falls back to number/count. In the patterns below each placeholder is
    // replaced wherever it stands, also when it occurs twice or when the count comes first.
    EXPECT_EQ(PageTitle(L"", 3, 5), L"3/5");
    EXPECT_EQ(PageTitle(L"Page {pagenum} of {pagescount} ({pagenum})", 12, 40), L"Page 12 of 40 (12)");
    EXPECT_EQ(PageTitle(L"{pagescount}{pagenum}", 1, 2), L"21");

    // An index equal to the count means that the active page was not found: 3 of 3 is one past the
    // last position 2. With the first argument false the answer is no, even for such an index.
    EXPECT_TRUE(OpensOnContents(true, 3, 3)) << "the active page is none of the unlocked";
    EXPECT_FALSE(OpensOnContents(true, 1, 3));
    EXPECT_FALSE(OpensOnContents(true, -1, 0)) << "nothing unlocked: the pages";
    EXPECT_FALSE(OpensOnContents(false, 3, 3));

    // The first two numbers are the centre and the other two the size. Half the size is taken off
    // in whole numbers: 208 - 361 / 2 = 208 - 180 = 28 and 290 - 441 / 2 = 70. Right and bottom
    // then add the full size, 28 + 361 = 389.
    const WidgetRect rect = PageRect(208, 290, 361, 441);
    EXPECT_EQ(rect.left, 28);
    EXPECT_EQ(rect.top, 70);
    EXPECT_EQ(rect.right, 389);
    EXPECT_EQ(rect.bottom, 511);
}

TEST(LettersRules, ArrowsShowWhileTheListCanScroll)
{
    struct Case {
        const char* what;
        int first, items, box, itemHeight, spacing;
        bool up, down;
    };
    // A row takes its height plus the spacing, so 100 / (20 + 5) = 4 rows fit. Down shows while
    // first + 4 is below the number of items, up while first is above 0. In the last two rows
    // height and spacing add up to 0, which must not be divided by. No down arrow shows then,
    // while up still follows first.
    const Case cases[] = {
        { "as many as fit", 0, 4, 100, 20, 5, false, false },
        { "one more", 0, 5, 100, 20, 5, false, true },
        { "one more, scrolled by one", 1, 5, 100, 20, 5, true, false },
        { "an empty list", 0, 0, 100, 20, 5, false, false },
        { "rows of no height", 0, 5, 100, 0, 0, false, false },
        { "negative spacing eating the rows", 2, 5, 100, 4, -4, true, false },
    };
    for (const Case& c : cases) {
        const ListArrows arrows = ComputeListArrows(c.first, c.items, c.box, c.itemHeight, c.spacing);
        EXPECT_EQ(arrows.up, c.up) << c.what;
        EXPECT_EQ(arrows.down, c.down) << c.what;
    }
}

// Windows over the diary and the guide, built from their maps with a
// current player.
class ReadingWindowsTest : public questtest::QuestFixture {
protected:
    // The diary and the guide, as the owner's players' step makes them.
    test::Documents documents;
    test::UnstartedEngine engine;
    void SetUp() override
    {
        // The base fixture comes first because its folder and resources are used right below, and
        // it is torn down last for the same reason.
        QuestFixture::SetUp();
        windowManager.Make();
        // The project name takes in the name of the temporary folder, so that tests do not share
        // one save folder. The folder's path is kept in saves because TearDown has to delete it.
        VarDB::Instance()->SetString("ProjectName", "Reading_" + dir.path().filename().string());
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        SetResourcesFolder(folder);
        UTFTextMap& texts = objects.MakeTexts();
        // The texts are split on purpose: p1 is in the first file, p2 and the text for locked
        // pages in the second, and p3 to p5 have none. The letters test relies on this split.
        texts.Load(Write("text.xml", "<texts><text id='p1' t='First letter'/></texts>"), 1);
        texts.Load(Write("textui.xml", "<texts><text id='p2' t='Second, from the interface'/>"
                                       "<text id='MissingPage' t='Missing'/></texts>"),
            0);
        // Each page has one picture named after its number, so a test can tell from picN whether
        // that page is loaded. Only page 2 also gets a full-size twin on layer 1, for the preview.
        for (int n = 1; n <= 5; ++n)
            Write("book/p" + std::to_string(n) + ".xml",
                "<map><nodes><node item_id='pic" + std::to_string(n) + "' file='none.png' x='10' y='10'/>"
                    + (n == 2 ? "<node item_id='pic2_Full' file='none.png' x='50' y='50' layer='1'/>" : "")
                    + "</nodes></map>");
        // The diary is one flat list of five pages, while the guide has two chapters, with p1 and
        // p2 in the first and p3 alone in the second.
        Write("book/diaryPages.xml",
            "<contents><page id='p1' mapfile='p1.xml'/><page id='p2' mapfile='p2.xml'/><page id='p3' mapfile='p3.xml'/>"
            "<page id='p4' mapfile='p4.xml'/><page id='p5' mapfile='p5.xml'/></contents>");
        Write("book/guidePages.xml",
            "<contents><chapter><page id='p1' mapfile='p1.xml'/><page id='p2' mapfile='p2.xml'/></chapter>"
            "<chapter><page id='p3' mapfile='p3.xml'/></chapter></contents>");
        ASSERT_TRUE(profiles.Reload().AddPlayer(L"Ann"));
        board = &objects.MakeGameBoard();
        BaseGUI::SetCurrent(&gui);
        engine.Lend(input);
    }
    void TearDown() override
    {
        engine.End();
        BaseGUI::SetCurrent(nullptr);
        // The two documents are reached through static instances and outlive the fixture, so their
        // pages have to be cleared here or the next test would find them.
        Document::DiaryInstance()->Clear();
        Document::GuideInstance()->Clear();
        windowManager.Reset();
        profiles.Reset();
        // With an error code remove_all reports a failure without throwing, so the steps below
        // still run.
        std::error_code ec;
        fs::remove_all(saves, ec);
        objects.Close();
        QuestFixture::TearDown();
    }
    // A book window's map: spread pages or not, the buttons of the prefix
    // and two chapter buttons.
    void Build(WidgetDocumentViewer& viewer, WidgetLayout& entry, const std::string& prefix, bool spread)
    {
        entry.id = "Window" + prefix;
        std::string controls = "<control item_id='TextHeader' x='10' y='10' width='100' height='20'/>";
        // The prefix is part of each button's id, which is why the guide's clicks are later sent
        // as GuideButtonChapter_1 and GuideButtonChapter_2.
        for (const char* button : { "ButtonNext", "ButtonPrev", "ButtonClose", "ButtonContents", "ButtonChapter_1",
                 "ButtonChapter_2" })
            controls += "<control item_id='" + prefix + button + "' file_surface='none.png' x='10' y='40'/>";
        // These two controls are what makes the viewer show a spread; without them it works with
        // single pages.
        if (spread)
            controls += "<control item_id='Page_Left' x='100' y='100' width='200' height='200'/>"
                        "<control item_id='Page_Right' x='300' y='100' width='200' height='200'/>";
        entry.mapFile = Write("book/" + prefix + ".xml",
            "<map><nodes><textnode item_id='PageTitle' text='' x='10' y='10' width='50' height='20'/>"
            "<textnode item_id='PageTitle2' text='' x='10' y='10' width='50' height='20'/>"
            "<textnode item_id='PlayedTime' text='' x='10' y='10' width='50' height='20'/>"
            "<node item_id='t_Contents_1' file='none.png' x='10' y='10'/></nodes><controls>"
                + controls + "</controls></map>");
        viewer.ApplyLayout(&entry, 40);
        // The manager gets the address of a viewer that lives on the test's stack, so it has to be
        // removed again before the test returns.
        WidgetManager::Instance()->AddWidget(&viewer);
    }
    // A handle whose node is gone counts as not shown, so a false covers both a missing title and
    // a hidden one.
    static bool TitleShown(const NodeHandle& title) { return title.Get() && title.Get()->visible; }

    std::string saves;
    test::Players profiles;
    ENG_Input input;
    BaseGUI gui;
    GameBoard* board = nullptr;
    Owned<WidgetManager> windowManager;
};

TEST_F(ReadingWindowsTest, TheNotepadShowsASpreadFromAnEvenPageAndTurnsByTwo)
{
    WidgetNotepad notepad;
    WidgetLayout entry;
    Build(notepad, entry, "Notepad", true);
    Document& diary = *Document::DiaryInstance();
    ASSERT_EQ(diary.GetAllPages().size(), 5u);
    ASSERT_TRUE(notepad.spread);
    EXPECT_EQ(notepad.playedTime.Get(), nullptr) << "\"ShowPlayedTime\" 0: hidden for good";
    EXPECT_FALSE(notepad.nodeMap->GetNode("PlayedTime")->visible);
    // Page_Left and Page_Right are centred at x 100 and 300 and are 200 wide, so their left edges
    // are 100 - 100 = 0 and 300 - 100 = 200.
    EXPECT_EQ(notepad.leftRect.left, 0);
    EXPECT_EQ(notepad.rightRect.left, 200);

    diary.SetActivePage("p4"); // position 3
    // Showing the window changes the document itself: the active page moves from position 3 back
    // to 2. From there a turn forward is possible because 2 + 2 is below 5.
    notepad.OnShow();
    EXPECT_EQ(diary.GetActivePage(), "p3") << "the spread starts at an even position";
    EXPECT_EQ(notepad.leftPage, diary.GetPageMap("p3"));
    EXPECT_EQ(notepad.rightPage, diary.GetPageMap("p4"));
    EXPECT_NE(diary.GetPageMap("p3")->GetNode("pic3"), nullptr) << "pages in view are loaded";
    EXPECT_TRUE(notepad.nextAllowed);
    EXPECT_TRUE(notepad.prevAllowed);
    EXPECT_TRUE(TitleShown(notepad.leftTitle));
    EXPECT_TRUE(TitleShown(notepad.rightTitle));
    // The target of the fade is checked and not its current value, since no update has run that
    // could move it.
    EXPECT_EQ(notepad.chaptersTab->fade.target, 255.0f);

    // The turn goes from position 2 to 4. That is the last of the five pages, so the right side
    // stays empty and loses its title.
    notepad.OnNextClick();
    EXPECT_EQ(diary.GetActivePage(), "p5");
    EXPECT_EQ(notepad.leftPage, diary.GetPageMap("p5"));
    EXPECT_EQ(notepad.rightPage, nullptr);
    EXPECT_EQ(diary.GetPageMap("p3")->GetNode("pic3"), nullptr) << "pages out of view are emptied";
    EXPECT_FALSE(notepad.nextAllowed);
    EXPECT_FALSE(TitleShown(notepad.rightTitle));
    notepad.OnNextClick();
    EXPECT_EQ(diary.GetActivePage(), "p5") << "nowhere to go";

    // Two turns back lead over position 2 to 0, where no further turn is possible.
    notepad.OnPrevClick();
    notepad.OnPrevClick();
    EXPECT_EQ(diary.GetActivePage(), "p1");
    EXPECT_FALSE(notepad.prevAllowed);

    // The preview of a page picture's full-size twin (found under the
    // mouse in play; the end-to-end test clicks one).
    notepad.OpenPreview(diary.GetPageMap("p2")->GetNode("pic2_Full"));
    EXPECT_EQ(notepad.previewTab->fade.target, 255.0f);
    ASSERT_EQ(notepad.previewTab->slides.size(), 1u);
    EXPECT_FALSE(diary.GetPageMap("p2")->GetNode("pic2_Full")->enabled) << "drawn by the preview only";

    // A progress reset drops the pages at the next show.
    diary.ResetProgress();
    notepad.OnShow();
    EXPECT_EQ(notepad.leftPage, nullptr);
    EXPECT_FALSE(TitleShown(notepad.leftTitle));
    EXPECT_FALSE(notepad.nextAllowed);
    EXPECT_FALSE(notepad.prevAllowed);
    WidgetManager::Instance()->RemoveWidget(&notepad);
    notepad.ReleaseControls();
}

// The pages on view at rest (their tab faded in long ago): an arrow shows
// whenever its turn is possible, however the page was reached.
TEST_F(ReadingWindowsTest, EachTurnArrowShowsWhileItsTurnIsPossibleHoweverThePageWasReached)
{
    WidgetNotepad notepad;
    WidgetLayout entry;
    Build(notepad, entry, "Notepad", true);
    Document& diary = *Document::DiaryInstance();
    diary.SetActivePage("p1");
    notepad.ShowNow(); // shown and faded in: nothing fades any more
    // Setting the current value and the target alike leaves no fade under way. An arrow that was
    // tied to a running fade would therefore stay hidden here and fail the walk below.
    auto settle = [&](float alpha) {
        notepad.chaptersTab->fade.current = notepad.chaptersTab->fade.target = alpha;
        notepad.chaptersTab->SetAlpha(int(alpha));
    };
    settle(255);
    // One update brings the arrows in line with the page; the result is two characters, with a
    // dash for a hidden arrow.
    auto arrows = [&] {
        notepad.Update(0, 0, true);
        return std::string(notepad.prevButton->show ? "<" : "-") + (notepad.nextButton->show ? ">" : "-");
    };
    // The positions are 0, 2, 4, 2, 0 and 2. The first step does not move and only checks the
    // start; the middle page p3 is reached from both directions and must show both arrows each
    // time.
    const struct {
        const char* move;
        const char* page;
        const char* arrows;
    } walk[] = {
        { "", "p1", "->" },
        { "next", "p3", "<>" },
        { "next", "p5", "<-" }, // reached forwards: the way back shows
        { "prev", "p3", "<>" },
        { "prev", "p1", "->" },
        { "next", "p3", "<>" },
    };
    for (const auto& step : walk) {
        if (std::string(step.move) == "next")
            notepad.OnNextClick();
        else if (std::string(step.move) == "prev")
            notepad.OnPrevClick();
        EXPECT_EQ(diary.GetActivePage(), step.page) << step.move;
        EXPECT_EQ(arrows(), step.arrows) << "after " << step.move << " to " << step.page;
    }
    // Over the contents no arrow shows.
    settle(0);
    EXPECT_EQ(arrows(), "--");
    WidgetManager::Instance()->RemoveWidget(&notepad);
    notepad.ReleaseControls();
}

TEST_F(ReadingWindowsTest, TheGuideOpensOnItsContentsAndALockedChapterShowsNoPage)
{
    WidgetGuide guide;
    WidgetLayout entry;
    Build(guide, entry, "Guide", false);
    Document& book = *Document::GuideInstance();
    ASSERT_TRUE(book.HasChapters());
    EXPECT_NE(guide.contentsButton, nullptr);
    EXPECT_EQ(guide.contentsTab->controls.size(), 2u) << "the two chapter buttons";

    // Opening a reading window suspends the game interface by one unit, and suspendDepth counts
    // these units. The window has to give back exactly the one it took, however often it is shown
    // or hidden.
    guide.Show();
    EXPECT_EQ(gui.suspendDepth, 1);
    EXPECT_EQ(guide.contentsTab->fade.target, 255.0f) << "no active page: the contents";
    EXPECT_EQ(guide.chaptersTab->fade.target, 0.0f);
    guide.OnShow(); // shown again (a refresh): still one unit
    EXPECT_EQ(gui.suspendDepth, 1);

    // The number at the end of the id picks the chapter, and its first unlocked page, p3, becomes
    // the active one.
    guide.OnChapterClick("GuideButtonChapter_2");
    EXPECT_EQ(book.GetActivePage(), "p3");
    EXPECT_EQ(guide.currentPage, book.GetPageMap("p3"));
    EXPECT_TRUE(TitleShown(guide.leftTitle));
    EXPECT_EQ(guide.chaptersTab->fade.target, 255.0f);
    guide.OnContentsClick();
    EXPECT_EQ(guide.contentsTab->fade.target, 255.0f);

    // Chapter 1 with every page locked: no page, no title.
    book.ResetProgress();
    // Only p3 is unlocked again, and it belongs to chapter 2. Chapter 1 thus has a count of 0, the
    // case in which the page rules drop the pages.
    book.AddPage("p3");
    guide.OnChapterClick("GuideButtonChapter_1");
    EXPECT_EQ(guide.leftPage, nullptr);
    EXPECT_FALSE(TitleShown(guide.leftTitle));
    EXPECT_FALSE(TitleShown(guide.rightTitle));

    // Escape closes it and gives the unit back.
    EXPECT_TRUE(WidgetManager::Instance()->HandleEscape());
    EXPECT_FALSE(guide.shownRequest);
    EXPECT_EQ(gui.suspendDepth, 0);
    // The window is closed already, so this hide must not take the depth down to -1.
    guide.Hide();
    EXPECT_EQ(gui.suspendDepth, 0);
    // This unit is taken from outside the guide. If the guide gave back a unit without checking
    // that it holds one, the depth would fall to 0 here.
    gui.Suspend(); // another window's unit is not taken by a second hide
    guide.Hide();
    EXPECT_EQ(gui.suspendDepth, 1);
    WidgetManager::Instance()->RemoveWidget(&guide);
    guide.ReleaseControls();
}

TEST_F(ReadingWindowsTest, TheLettersListEveryPageAndOpenOnlyUnlockedOnes)
{
    // The variable must be set before Build, because applying the layout decides whether the
    // viewer keeps the PlayedTime node. With 0 the node is hidden and the handle stays empty.
    VarDB::Instance()->SetInt("ShowPlayedTime", 1);
    WidgetNotepad notepad;
    WidgetLayout notepadEntry;
    // The notepad is registered too, because a click on an unlocked letter has to open it.
    Build(notepad, notepadEntry, "Notepad", false);
    EXPECT_NE(notepad.playedTime.Get(), nullptr);
    WidgetListMenu letters;
    WidgetLayout entry;
    entry.id = "WindowLetters";
    entry.mapFile = Write("book/Letters.xml",
        "<map><nodes/><controls><control item_id='TextHeader' x='10' y='10' width='100' height='20'/>"
        "<control item_id='ListBox' x='100' y='100' width='200' height='60' spacing='4'/>"
        "<control item_id='Up' file_surface='none.png' x='10' y='40'/>"
        "<control item_id='Down' file_surface='none.png' x='10' y='80'/></controls></map>");
    letters.ApplyLayout(&entry, 41);
    WidgetManager::Instance()->AddWidget(&letters);
    ASSERT_NE(letters.list, nullptr);
    // The list box is placed by its centre like the pages: 100 - 200 / 2 = 0 and 100 - 60 / 2 =
    // 70.
    EXPECT_EQ(letters.list->left, 0);
    EXPECT_EQ(letters.list->top, 70);

    Document& diary = *Document::DiaryInstance();
    diary.ResetProgress();
    diary.AddPage("p1");
    diary.AddPage("p3");
    letters.Show();
    EXPECT_EQ(gui.suspendDepth, 1);
    std::vector<std::wstring> texts;
    for (const auto& item : letters.list->items)
        texts.push_back(item.text);
    // All five pages are listed, unlocked or not. p2 has a text but is locked and so shows the
    // missing one; p3 is unlocked without a text and shows its id.
    EXPECT_EQ(texts, (std::vector<std::wstring> { L"First letter", L"Missing", L"p3", L"Missing", L"Missing" }))
        << "game text, locked, no text at all";
    int selected = -1;
    ASSERT_TRUE(letters.list->GetSelectedIndex(selected));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(letters.upButton->show, 0);

    // A locked entry: the selection goes back.
    letters.OnListMouseDown();
    letters.list->Select(1);
    letters.OnListMouseUp();
    ASSERT_TRUE(letters.list->GetSelectedIndex(selected));
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(notepad.shownRequest);

    // An unlocked one becomes active and opens the notepad.
    letters.OnListMouseDown();
    // Row 2 is p3, which is unlocked, so the release keeps the choice and makes it the active
    // page.
    letters.list->Select(2);
    letters.OnListMouseUp();
    EXPECT_EQ(diary.GetActivePage(), "p3");
    EXPECT_TRUE(notepad.shownRequest);

    // Shown again after a new page: the new state, the first entry.
    diary.AddPage("p2");
    letters.Show();
    EXPECT_EQ(letters.list->items[1].text, L"Second, from the interface");
    ASSERT_TRUE(letters.list->GetSelectedIndex(selected));
    EXPECT_EQ(selected, 0);
    letters.Hide();
    EXPECT_EQ(gui.suspendDepth, 0);
    WidgetManager::Instance()->RemoveWidget(&letters);
    WidgetManager::Instance()->RemoveWidget(&notepad);
    letters.ReleaseControls();
    notepad.ReleaseControls();
}

TEST_F(ReadingWindowsTest, AReloadOfTheInformationMapReadsTheDiaryPagesAgainWithLayerOneDisabled)
{
    WidgetNotepad notepad;
    WidgetLayout entry;
    Build(notepad, entry, "Notepad", true);
    Document& diary = *Document::DiaryInstance();
    diary.SetActivePage("p1");
    notepad.OnShow(); // reads p1 and p2
    ASSERT_NE(diary.GetPageMap("p2")->GetNode("pic2"), nullptr);
    // Page 5 is not loaded yet, since only the spread in view is read. The check at the end needs
    // this start to show that the reload itself read it.
    ASSERT_EQ(diary.GetPageMap("p5")->GetNode("pic5"), nullptr);

    WidgetInformationMap map;
    WidgetLayout mapEntry;
    mapEntry.id = "WindowInformationMap";
    mapEntry.mapFile = Write("book/InformationMap.xml",
        "<map><nodes/><controls><control item_id='NotepadButtonClose' file_surface='none.png' x='10' y='10'/>"
        "</controls></map>");
    map.ApplyLayout(&mapEntry, 41);
    WidgetManager::Instance()->AddWidget(&map);

    // The file changes after the page was loaded, so the two stamp nodes can only appear if the
    // reload really goes back to the file.
    Write("book/p2.xml",
        "<map><nodes><node item_id='pic2' file='none.png' x='10' y='10'/>"
        "<node item_id='stamp' file='none.png' x='20' y='20'/>"
        "<node item_id='stamp_Full' file='none.png' x='50' y='50' layer='1'/></nodes></map>");
    map.Reload();
    ASSERT_NE(diary.GetPageMap("p2")->GetNode("stamp"), nullptr) << "the page is read again";
    ASSERT_NE(diary.GetPageMap("p2")->GetNode("stamp_Full"), nullptr);
    // Reading the page makes new nodes, so layer 1 has to be disabled again after each reading.
    // Its twin on the default layer must stay enabled.
    EXPECT_FALSE(diary.GetPageMap("p2")->GetNode("stamp_Full")->enabled);
    EXPECT_TRUE(diary.GetPageMap("p2")->GetNode("stamp")->enabled);
    EXPECT_NE(diary.GetPageMap("p5")->GetNode("pic5"), nullptr) << "every page of the current chapter is read";
    map.ReleaseControls();
    notepad.ReleaseControls();
}

} // namespace
