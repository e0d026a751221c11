// The reading windows in the running demo: the lantern adds a second diary
// page; the notepad button first shows that new page on its own, centred
// (the information map), then opens the notepad titled "2/2", whose Prev
// shows "1/2" and whose sketch opens its full-size view; closing raises
// "DiaryViewed". The letters list the locked pages as "MissingPage", keep
// the selection on a locked click and open the notepad on an unlocked one.
// The guide button opens the guide on its contents; it holds one unit of
// the game's suspension while shown and shows a chapter as a spread. A second run on the same
// save folder opens the notepad on the same two pages. The keeper's room
// has a diary page on its floor: picked up, it leaves the room for good and
// its entry goes into the diary, where the notepad button shows it.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/gui/GUIListBox.h"
#include "engine/sound/SoundManager.h"
#include "quest/Document.h"
#include "menus/WidgetDocumentViewer.h"
#include "menus/WidgetListMenu.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "widgets/BaseGUI.h"
#include "widgets/InGamePopups.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

// Game frame at which a run's first click on the scene or its buttons is made. The tests count
// their later frames from it, so raising it shifts the whole script.
constexpr int kSceneShown = 30;
// Design points: the lantern, the notepad button, and (from the windows'
// layout positions) the notepad's Prev, Close and page sketch, the letters'
// rows, the guide's first chapter button and its Close.
constexpr int kLanternX = 360, kLanternY = 640;
constexpr int kNotesX = 968, kNotesY = 720;
// From here on a sum is a window's origin plus an offset inside it, in design units: the guide
// button comes out at 20 + 112 = 132, 684 + 36 = 720. If a layout moves a window, change the first
// term wherever that origin appears. 292, 22 is the notepad's and serves Prev, Close, the sketch
// and the Letters button.
constexpr int kGuideX = 20 + 112, kGuideY = 684 + 36;
constexpr int kPrevX = 292 + 50, kPrevY = 22 + 549;
constexpr int kCloseX = 292 + 115, kCloseY = 22 + 622;
constexpr int kSketchX = 292 + 220, kSketchY = 22 + 430;
constexpr int kLettersCloseX = 272 + 240, kLettersCloseY = 224 + 280;
constexpr int kLettersButtonX = 292 + 325, kLettersButtonY = 22 + 622;
constexpr int kChapterX = 112 + 208, kChapterY = 64 + 240;
constexpr int kGuideCloseX = 112 + 400, kGuideCloseY = 64 + 580;

// Turns a title node into a word for a probe line. A handle without a text node gives "none" and
// an invisible one "hidden", so an expectation can tell a title that is missing from one that is
// switched off.
std::string Title(const NodeHandle& handle)
{
    auto* text = dynamic_cast<TextNode*>(handle.Get());
    if (!text)
        return "none";
    return text->visible ? Platform::Utf8FromWide(text->text) : "hidden";
}

// Looks a window up by name and casts it to the wanted class. The result is null both when the
// name is unknown and when the window is of another class, so the callers test it before use.
template <class Window>
Window* Find(const char* name)
{
    return dynamic_cast<Window*>(WidgetManager::Instance()->FindWidget(name));
}

// The viewer's state: shown, tabs, titles, the active page, the arrows.
e2e::Action ReportViewer(const std::string& tag, const char* window)
{
    // The window is looked up when the scheduled frame runs, not when the script is built, since
    // no game is running yet at that point. The tag is copied into the closure, while the window
    // name is kept as a pointer and must outlive the run, as the string literals passed here do.
    return [=](e2e::Pass&) {
        auto* viewer = Find<WidgetDocumentViewer>(window);
        if (!viewer) {
            LogLine("probe: " + tag + " no window");
            return;
        }
        // A missing tab reads "off", the same as an inactive one.
        auto active = [](Tab* tab) { return tab && tab->IsActive() ? "on" : "off"; };
        // One line carries the whole state in a fixed order, and the tests match pieces of it
        // literally, so a change of wording or spacing here must be made in the expectations too.
        // The closing bar ends the last number: "depth 1 |" cannot match a depth of 10.
        LogLine("probe: " + tag + " " + (viewer->shown ? "shown" : "hidden") + " contents "
            + active(viewer->contentsTab.get()) + " pages " + active(viewer->chaptersTab.get()) + " preview "
            + active(viewer->previewTab.get()) + " titles " + Title(viewer->leftTitle) + " " + Title(viewer->rightTitle)
            + " active " + viewer->document.GetActivePage() + " next " + (viewer->nextAllowed ? "1" : "0") + " prev "
            + (viewer->prevAllowed ? "1" : "0") + " depth " + std::to_string(BaseGUI::Current()->suspendDepth)
            + " |");
    };
}

// Writes the rows' texts, each followed by a semicolon, and the selected index. Without the window
// or its list the line reads "letters [] selected -1", which no expectation accepts.
e2e::Action ReportLetters(const std::string& tag)
{
    return [=](e2e::Pass&) {
        auto* letters = Find<WidgetListMenu>("WindowLetters");
        std::string items;
        int selected = -1;
        if (letters && letters->list) {
            for (const auto& item : letters->list->items)
                items += Platform::Utf8FromWide(item.text) + ";";
            // The index comes back through the argument; the -1 set above is what remains when
            // there is no list to ask.
            letters->list->GetSelectedIndex(selected);
        }
        LogLine("probe: " + tag + " letters [" + items + "] selected " + std::to_string(selected) + " |");
    };
}

// The design point of a row of the letters' list.
e2e::Action ClickLetter(int row)
{
    // The point is worked out at the frame of the click from the window's current position, so it
    // follows the layout without a constant of its own. Rows count from 0. With no list there is
    // no click, and the next probe shows the unchanged state.
    return [=](e2e::Pass& pass) {
        auto* letters = Find<WidgetListMenu>("WindowLetters");
        if (!letters || !letters->list)
            return;
        // The middle of the list across and the middle of the row down, which keeps the click away
        // from the borders with neighbouring rows.
        const int x = letters->x + (letters->list->left + letters->list->right) / 2;
        const int y = letters->y + letters->list->RowTop(row) + letters->list->GetItemHeight() / 2;
        // ClickDesign returns an action; it is called at once with the same pass, so the click
        // belongs to this frame.
        e2e::ClickDesign(x, y)(pass);
    };
}

// One long scripted run followed by a short one on the same save folder. The actions only write
// probe lines and take pictures; the checks are made after the run from the log and the captured
// frames.
TEST(ReadingWindows, TheDiaryReadsInTheNotepadTheLettersAndTheGuideAndSurvivesARestart)
{
    // The sandbox is shared because the second game below is started on it again and has to find
    // what the first one saved.
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    // The folder has to exist before the stream is opened, since opening a file does not create
    // its directory. The stream is a temporary, so users.xml is flushed and closed at the end of
    // the statement, before the game starts.
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\"/></mPlayers></cPManager>\n";
    e2e::Game game(box);
    // With 50 ms a frame, the usual wait of 25 frames between a click and its probe is 1250 ms of
    // game time.
    game.frameMs = 50;
    // Each step is counted from the one before, so lengthening one wait moves all that follows.
    // From 30 the frames are: notes 60, mapShown 85, mapClosed 90, notepad 115, opened 140, sketch
    // 145, previewUp 170, previewGone 175, prev 200, closed 220, notepadAgain 250, letters 275,
    // lockedClick 300, openClick 315, guide 375, chapter 405, guideClose 435, end 465.
    const int lit = kSceneShown, notes = lit + 30, mapShown = notes + 25, mapClosed = mapShown + 5;
    const int notepad = mapClosed + 25, opened = notepad + 25, sketch = opened + 5, previewUp = sketch + 25;
    const int previewGone = previewUp + 5, prev = previewGone + 25, closed = prev + 20;
    const int notepadAgain = closed + 30, letters = notepadAgain + 25, lockedClick = letters + 25;
    const int openClick = lockedClick + 15;
    const int guide = openClick + 60, chapter = guide + 30, guideClose = chapter + 30, end = guideClose + 30;

    game.At(e2e::GameFrame(lit), e2e::ClickDesign(kLanternX, kLanternY));
    // The pointer gets to the button two frames ahead of the click, and the picture is taken in
    // the frame between, so "button" shows it with the pointer resting on it. Most later clicks
    // are led in by such a move as well.
    game.At(e2e::GameFrame(notes - 2), e2e::MoveDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(notes - 1), e2e::Capture("button"));
    game.At(e2e::GameFrame(notes), e2e::ClickDesign(kNotesX, kNotesY));
    // Every field is guarded against a missing window, so a failure shows up as "hidden at 0,0
    // size 0x0 page none" in the log and not as a crash of the run.
    game.At(e2e::GameFrame(mapShown), [](e2e::Pass&) {
        auto* map = Find<WidgetInformationMap>("WindowInformationMap");
        LogLine("probe: map " + std::string(map && map->shown ? "shown" : "hidden") + " at "
            + std::to_string(map ? map->x : 0) + "," + std::to_string(map ? map->y : 0) + " size "
            + std::to_string(map ? map->width : 0) + "x" + std::to_string(map ? map->height : 0) + " page "
            + (map && map->pageMap ? map->pageMap->GetFileName() : std::string("none")) + " |");
    });
    game.At(e2e::GameFrame(mapShown), e2e::Capture("map"));
    // The map's left edge is expected at 202, so this point lies just outside it. The map has to
    // be gone before the notes button is pressed again.
    game.At(e2e::GameFrame(mapClosed), e2e::ClickDesign(200, 200));
    game.At(e2e::GameFrame(notepad - 2), e2e::MoveDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(notepad), e2e::ClickDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(opened), ReportViewer("opened", "WindowNotepad"));
    game.At(e2e::GameFrame(opened), e2e::Capture("notepad"));
    game.At(e2e::GameFrame(sketch - 2), e2e::MoveDesign(kSketchX, kSketchY));
    game.At(e2e::GameFrame(sketch), e2e::ClickDesign(kSketchX, kSketchY));
    game.At(e2e::GameFrame(previewUp), ReportViewer("preview", "WindowNotepad"));
    game.At(e2e::GameFrame(previewUp), e2e::Capture("preview"));
    // A point left of the notepad, whose origin is at 292; it takes the full-size view away so
    // that Prev can be reached.
    game.At(e2e::GameFrame(previewGone), e2e::ClickDesign(100, 100));
    game.At(e2e::GameFrame(prev - 2), e2e::MoveDesign(kPrevX, kPrevY));
    game.At(e2e::GameFrame(prev), e2e::ClickDesign(kPrevX, kPrevY));
    // Frame 215: 15 frames after the click on Prev and 5 before the click on Close, so the viewer
    // is still open when it is read.
    game.At(e2e::GameFrame(prev + 15), ReportViewer("back", "WindowNotepad"));
    game.At(e2e::GameFrame(closed - 2), e2e::MoveDesign(kCloseX, kCloseY));
    game.At(e2e::GameFrame(closed), e2e::ClickDesign(kCloseX, kCloseY));
    // The letters are reached from the notepad, by its Letters button.
    game.At(e2e::GameFrame(notepadAgain - 2), e2e::MoveDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(notepadAgain), e2e::ClickDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(letters - 2), e2e::MoveDesign(kLettersButtonX, kLettersButtonY));
    game.At(e2e::GameFrame(letters), e2e::ClickDesign(kLettersButtonX, kLettersButtonY));
    // Frame 295, ahead of the locked click at 300: this gives the selection that the "locked"
    // probe is compared with.
    game.At(e2e::GameFrame(lockedClick - 5), ReportLetters("listed"));
    game.At(e2e::GameFrame(lockedClick - 5), e2e::Capture("letters"));
    // Row 2 is the third entry, the first of the locked ones. Row 1, clicked below, is the second
    // entry and unlocked.
    game.At(e2e::GameFrame(lockedClick), ClickLetter(2));
    game.At(e2e::GameFrame(lockedClick + 5), ReportLetters("locked"));
    game.At(e2e::GameFrame(openClick), ClickLetter(1));
    game.At(e2e::GameFrame(openClick + 25), ReportViewer("fromletters", "WindowNotepad"));
    // The windows are closed from the top down: the notepad at frame 355, then the letters beneath
    // it at 365. Both must be gone before the guide button is pressed at 375.
    game.At(e2e::GameFrame(guide - 22), e2e::MoveDesign(kCloseX, kCloseY));
    game.At(e2e::GameFrame(guide - 20), e2e::ClickDesign(kCloseX, kCloseY));
    game.At(e2e::GameFrame(guide - 12), e2e::MoveDesign(kLettersCloseX, kLettersCloseY));
    game.At(e2e::GameFrame(guide - 10), e2e::ClickDesign(kLettersCloseX, kLettersCloseY));
    game.At(e2e::GameFrame(guide - 2), e2e::MoveDesign(kGuideX, kGuideY));
    game.At(e2e::GameFrame(guide), e2e::ClickDesign(kGuideX, kGuideY));
    game.At(e2e::GameFrame(chapter - 5), ReportViewer("guide", "WindowGuide"));
    game.At(e2e::GameFrame(chapter - 5), e2e::Capture("contents"));
    game.At(e2e::GameFrame(chapter - 2), e2e::MoveDesign(kChapterX, kChapterY));
    game.At(e2e::GameFrame(chapter), e2e::ClickDesign(kChapterX, kChapterY));
    game.At(e2e::GameFrame(guideClose - 5), ReportViewer("chapter", "WindowGuide"));
    game.At(e2e::GameFrame(guideClose - 5), e2e::Capture("spread"));
    game.At(e2e::GameFrame(guideClose - 2), e2e::MoveDesign(kGuideCloseX, kGuideCloseY));
    game.At(e2e::GameFrame(guideClose), e2e::ClickDesign(kGuideCloseX, kGuideCloseY));
    game.At(e2e::GameFrame(end - 5), ReportViewer("guideclosed", "WindowGuide"));
    game.CloseAtGameFrame(end);
    e2e::Result run = game.Run();
    // An assertion and not an expectation, because the checks below read the log and the frames of
    // a finished run.
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    // The names must be the ones given to Capture above. The pictures are kept before the checks,
    // so they are there to look at when a check fails.
    for (const char* name : { "button", "map", "notepad", "preview", "letters", "contents", "spread" })
        run.Frame(name).KeepAsPng(std::string("reading_") + name);

    EXPECT_EQ(e2e::CountLines(log, "Loading document: guidePages.xml Ok"), 1) << run.Describe();
    // "the diary was viewed" is listed twice on purpose: once after the new page shown on its own,
    // once after the notepad. The scripted probes between them tie each event to its window.
    EXPECT_TRUE(e2e::InOrder(log, { "Loading document: diaryPages.xml Ok", "Game: Click item: Lantern", "Demo script: the new diary page opens",
                                      "probe: map shown", "Demo script: the diary was viewed",
                                      "Demo script: the notepad opens", "probe: opened", "probe: back",
                                      "Demo script: the diary was viewed", "probe: listed" }))
        << run.Describe();
    // Centred: 180 of the close button plus the page's 440 x 520 paper.
    EXPECT_NE(ProbeLine(log, "map").find("shown at 202,124 size 620x520 page "), std::string::npos)
        << run.Describe();
    // Only the end of the path is matched, apart from the size check above, so whatever comes
    // before "maps/" does not matter.
    EXPECT_NE(ProbeLine(log, "map").find("maps/pages/diary2.xml |"), std::string::npos)
        << run.Describe();
    // The notepad opens on the last of two pages, so Prev is allowed and Next is not. Depth 0 says
    // that the notepad, unlike the guide, does not hold the game suspended.
    EXPECT_NE(ProbeLine(log, "opened").find("shown contents off pages on preview off titles 2/2 none active diary2 "
                                            "next 0 prev 1 depth 0 |"),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "preview").find("preview on titles 2/2"), std::string::npos) << run.Describe();
    // One step back from 2/2 swaps the arrows: Next is allowed and Prev is not.
    EXPECT_NE(ProbeLine(log, "back").find("preview off titles 1/2 none active diary1 next 1 prev 0"),
        std::string::npos)
        << run.Describe();
    // Five entries, of which two are unlocked and titled. The other three show the placeholder
    // text, so their titles are not given away.
    EXPECT_NE(ProbeLine(log, "listed").find("letters [Day one: the shut house;The lantern by the gate;(a page not "
                                            "found yet);(a page not found yet);(a page not found yet);] selected 0 |"),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "locked").find("selected 0 |"), std::string::npos) << run.Describe();
    // The click on row 1 must land on diary2, which also shows that the locked click before it did
    // not take its place.
    EXPECT_NE(ProbeLine(log, "fromletters").find("shown contents off pages on preview off titles 2/2 none active "
                                                 "diary2"),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "guide").find("shown contents on pages off"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "guide").find("depth 1 |"), std::string::npos) << run.Describe();
    // A spread shows two pages at once, hence both titles are filled, 1/6 on the left and 2/6 on
    // the right, while the active page is the left one. The depth stays 1 when contents give way
    // to a chapter.
    EXPECT_NE(ProbeLine(log, "chapter").find("contents off pages on preview off titles 1/6 2/6 active guide1 next 1 "
                                             "prev 0 depth 1 |"),
        std::string::npos)
        << run.Describe();
    // The guide's header row lies on the book's leather (the header stood on
    // its rim, over the scene's opening line in the gap above the book).
    const e2e::Image contents = run.Frame("contents");
    // One point near each end of the header row, at 172, 97 and 852, 97.
    for (const int x : { 112 + 60, 112 + 740 })
        EXPECT_TRUE(e2e::Near(contents.AtDesign(x, 64 + 33), { 92, 52, 34 })) << x;
    EXPECT_NE(ProbeLine(log, "guideclosed").find("hidden"), std::string::npos) << run.Describe();
    // The unit of suspension taken on opening has been given back; a leftover would show here as
    // depth 1.
    EXPECT_NE(ProbeLine(log, "guideclosed").find("depth 0 |"), std::string::npos) << run.Describe();

    // Again on the same save folder: the notepad opens on the same pages.
    e2e::Game again(box);
    again.frameMs = 50;
    // The lantern is not clicked in this run, so a second page can only come from the save. One
    // press opens the notepad directly, as there is no new page to show first.
    again.At(e2e::GameFrame(kSceneShown - 2), e2e::MoveDesign(kNotesX, kNotesY));
    again.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(kNotesX, kNotesY));
    again.At(e2e::GameFrame(kSceneShown + 25), ReportViewer("restarted", "WindowNotepad"));
    again.CloseAtGameFrame(kSceneShown + 30);
    e2e::Result second = again.Run();
    ASSERT_EQ(second.exitCode, 0) << second.Describe();
    EXPECT_NE(ProbeLine(second.GameLog(), "restarted").find("shown contents off pages on preview off titles 2/2 none "
                                                            "active diary2"),
        std::string::npos)
        << second.Describe();
}

// A player reaches the letters from the notepad: its Letters button closes
// it and lists every page; an unlocked entry opens the notepad again there,
// over the list.
TEST(ReadingWindows, TheNotepadsLettersButtonListsThePagesAndAnEntryOpensIt)
{
    // A sandbox of its own, so the diary starts without the pages and the viewed state of the test
    // above.
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\"/></mPlayers></cPManager>\n";
    e2e::Game game(box);
    game.frameMs = 50;
    // The frames come out as lit 30, notes 60, mapClosed 90, notepad 115, letters 140, listed 165,
    // open 170, end 200.
    const int lit = kSceneShown, notes = lit + 30, mapClosed = notes + 30, notepad = mapClosed + 25;
    const int letters = notepad + 25, listed = letters + 25, open = listed + 5, end = open + 30;
    // Reports both windows in one line, since the test is about which is shown while the other is.
    // The inner closure copies the tag: the reference it came by is gone when the frame runs.
    auto report = [](const std::string& tag) {
        return [tag](e2e::Pass&) {
            WidgetBase* notepadWindow = WidgetManager::Instance()->FindWidget("WindowNotepad");
            WidgetBase* lettersWindow = WidgetManager::Instance()->FindWidget("WindowLetters");
            LogLine("probe: " + tag + " notepad " + (notepadWindow && notepadWindow->shown ? "shown" : "hidden")
                + ", letters " + (lettersWindow && lettersWindow->shown ? "shown" : "hidden") + " |");
        };
    };
    game.At(e2e::GameFrame(lit), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(notes - 2), e2e::MoveDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(notes), e2e::ClickDesign(kNotesX, kNotesY));
    // The first press of the notes button shows the new page on its own. Only after this is
    // dismissed does the second press open the notepad.
    game.At(e2e::GameFrame(mapClosed), e2e::ClickDesign(200, 200));
    game.At(e2e::GameFrame(notepad - 2), e2e::MoveDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(notepad), e2e::ClickDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(letters - 5), report("notepad"));
    game.At(e2e::GameFrame(letters - 5), e2e::Capture("notepad"));
    game.At(e2e::GameFrame(letters - 2), e2e::MoveDesign(kLettersButtonX, kLettersButtonY));
    game.At(e2e::GameFrame(letters), e2e::ClickDesign(kLettersButtonX, kLettersButtonY));
    game.At(e2e::GameFrame(listed), report("letters"));
    game.At(e2e::GameFrame(listed), ReportLetters("listed"));
    game.At(e2e::GameFrame(listed), e2e::Capture("letters"));
    // Row 0 is the first page, so the notepad must come back at 1/2 and not at the 2/2 it had when
    // it was left.
    game.At(e2e::GameFrame(open), ClickLetter(0));
    game.At(e2e::GameFrame(end - 5), report("entry"));
    game.At(e2e::GameFrame(end - 5), ReportViewer("entry", "WindowNotepad"));
    game.CloseAtGameFrame(end);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    run.Frame("notepad").KeepAsPng("reading_letters_button");
    run.Frame("letters").KeepAsPng("reading_letters_from_notepad");
    // The first word after "probe:" is the tag, which is why "notepad" stands twice. The two
    // "entry" probes share a frame and are expected in the order they were added.
    EXPECT_TRUE(e2e::InOrder(log, { "Demo script: the notepad opens", "probe: notepad notepad shown, letters hidden |",
                                      "probe: letters notepad hidden, letters shown |",
                                      "probe: listed letters [Day one: the shut house;The lantern by the gate;",
                                      "probe: entry notepad shown, letters shown |",
                                      "probe: entry shown contents off pages on preview off titles 1/2 none active "
                                      "diary1" }))
        << run.Describe();
}

// The diary page of the keeper's room (its node), the diary's unlocked and
// active pages, the speech line and whether "page_pickup" was heard.
e2e::Action ReportDiaryPage(const std::string& tag)
{
    return [=](e2e::Pass&) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        // Three outcomes are kept apart: "shown", "hidden" for a node that exists but is
        // invisible, and "absent" for no node or no map.
        Node* page = map ? map->GetNode("DiaryPage") : nullptr;
        std::string pages;
        // Each id is followed by a comma, the last one too, so the lists expected below end in
        // ",]".
        for (const std::string& id : Document::DiaryInstance()->GetUnlockedPages())
            pages += id + ",";
        SoundManager* sounds = SoundManager::Instance();
        int error = 0;
        // Either sign counts as heard: the sound is playing now, or its time is above zero. The
        // probe comes only two frames after the click.
        const bool heard = audio::GetActivity(sounds->GetSoundHandle("Sound", "page_pickup")) == audio::kPlaying
            || sounds->GetSoundTime("Sound", "page_pickup", &error, true) > 0.0;
        LogLine("probe: " + tag + " page " + (page ? (page->visible ? "shown" : "hidden") : "absent") + " diary ["
            + pages + "] active " + Document::DiaryInstance()->GetActivePage() + " say ["
            + BaseGUI::Current()->sayTextId + "]" + (heard ? " page_pickup heard" : " page_pickup silent")
            + " |");
    };
}

// Pale paper pixels around the page's place on the room's dark floor.
int PaperPixels(const e2e::Image& image)
{
    // Samples 80 x 60 = 4800 design points, x 210 to 289 and y 590 to 649, about the spot 250, 620
    // that the test clicks.
    int count = 0;
    for (int y = 590; y < 650; ++y)
        for (int x = 210; x < 290; ++x) {
            auto p = image.AtDesign(x, y);
            // All three channels must be above their limits: 210, 200, 160 counts, while 210, 180,
            // 160 does not because of its green.
            count += p[0] > 200 && p[1] > 190 && p[2] > 150 ? 1 : 0;
        }
    return count;
}

TEST(ReadingWindows, TheKeepersRoomHasADiaryPageToPickUpWhoseEntryTheDiaryKeeps)
{
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\"/></mPlayers></cPManager>\n";
    // Through the valley's door; the room's cover has faded by R.
    constexpr int R = kSceneShown + 50;
    e2e::Game game(box);
    // The door is unlocked at frame 1, well before the click on it at frame 30. This test leaves
    // frameMs alone, so its waits run at the harness's own frame length.
    game.At(e2e::GameFrame(1), e2e::UnlockTheValleysDoor());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(180, 520));
    game.At(e2e::GameFrame(R), ReportDiaryPage("before"));
    game.At(e2e::GameFrame(R), e2e::Capture("before"));
    game.At(e2e::GameFrame(R + 1), e2e::MoveDesign(250, 620));
    game.At(e2e::GameFrame(R + 3), e2e::ClickDesign(250, 620));
    game.At(e2e::GameFrame(R + 5), ReportDiaryPage("picked"));
    // The pointer is taken off the spot four frames before the picture, so that its hover effects
    // disturb the count of pale pixels less.
    game.At(e2e::GameFrame(R + 6), e2e::MoveDesign(600, 300));
    game.At(e2e::GameFrame(R + 10), e2e::Capture("after"));
    // The notepad button opens the new page on its own.
    game.At(e2e::GameFrame(R + 11), e2e::MoveDesign(kNotesX, kNotesY));
    game.At(e2e::GameFrame(R + 13), e2e::ClickDesign(kNotesX, kNotesY));
    // Frame 140, which is 47 frames after the press of the notepad button at 93.
    game.At(e2e::GameFrame(R + 60), [](e2e::Pass&) {
        auto* map = Find<WidgetInformationMap>("WindowInformationMap");
        LogLine("probe: map " + std::string(map && map->shown ? "shown" : "hidden") + " page "
            + (map && map->pageMap ? map->pageMap->GetFileName() : std::string("none")) + " |");
        // The page's text node shows the game text "page_diary5".
        LogLine("probe: page text [" + Platform::Utf8FromWide(TextNode::LookUpText(1, "page_diary5")) + "]");
    });
    game.At(e2e::GameFrame(R + 60), e2e::Capture("page"));
    game.CloseAtGameFrame(R + 61);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();

    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map scene2", "probe: before", "Game: Click item: DiaryPage",
                                      "Diary page: picked up", "probe: picked", "Demo script: the new diary page opens",
                                      "probe: map shown" }))
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "before").find("page shown diary [diary1,diary4,] active diary4 "), std::string::npos)
        << ProbeLine(log, "before");
    // Picking up appends diary5 to the unlocked pages and makes it the active one, in place of
    // diary4. The same probe checks the node's hiding, the speech line and the sound, so all of
    // them must have happened within two frames of the click.
    EXPECT_NE(ProbeLine(log, "picked").find("page hidden diary [diary1,diary4,diary5,] active diary5 say "
                                            "[say_diary_page] page_pickup heard |"),
        std::string::npos)
        << ProbeLine(log, "picked");
    EXPECT_NE(ProbeLine(log, "map").find("maps/pages/diary5.xml |"), std::string::npos) << ProbeLine(log, "map");
    // The page holds the code of the desk's drawer: the wheels' digits of
    // the code wheels' map, in their order.
    tinyxml2::XMLDocument code;
    ASSERT_EQ(code.LoadFile(test::ResourcesPath("maps/MGCode.xml").c_str()), tinyxml2::XML_SUCCESS);
    const std::string pageText = ProbeLine(log, "page text");
    // Where the next digit is searched from. It only moves forward, which is what makes the order
    // of the wheels count.
    size_t at = 0;
    int wheels = 0;
    for (const tinyxml2::XMLElement* wheel = code.RootElement()->FirstChildElement("mg")->FirstChildElement("wheel");
         wheel; wheel = wheel->NextSiblingElement("wheel"), ++wheels) {
        at = pageText.find(wheel->Attribute("right_position"), at);
        // This has to stop the test: stepping on from npos would wrap to 0 and start the search
        // over from the beginning of the text.
        ASSERT_NE(at, std::string::npos) << "wheel " << wheels + 1 << " of the drawer's code: " << pageText;
        // Steps past the digit just found, so that equal digits need separate places. For wheels
        // 3, 3, 7 the text "37" would otherwise satisfy both threes with its single one.
        ++at;
    }
    // Keeps the loop from passing on too few wheels; with none in the file it would check nothing.
    EXPECT_EQ(wheels, 3);
    e2e::Image before = run.Frame("before");
    e2e::Image after = run.Frame("after");
    e2e::Image page = run.Frame("page");
    // Pixels are read from these pictures below, so a missing one ends the test here.
    ASSERT_FALSE(before.Empty() || after.Empty() || page.Empty());
    before.KeepAsPng("reading_diary_page_before");
    after.KeepAsPng("reading_diary_page_after");
    page.KeepAsPng("reading_diary_page_opened");
    // Out of 4800 sampled points. The wide gap between more than 400 and fewer than 20 leaves room
    // for small differences in drawing.
    EXPECT_GT(PaperPixels(before), 400) << "the page on the floor";
    // (A spark of the pointer's hover may still glow where it was.)
    EXPECT_LT(PaperPixels(after), 20) << "the page picked up";

    // The next run goes on in the room: the page stays picked up, its entry
    // stays in the diary.
    e2e::Game again(box);
    // No click is scripted in this run, so what the probe reads at frame 30 comes from the save
    // alone.
    again.At(e2e::GameFrame(kSceneShown), ReportDiaryPage("again"));
    again.CloseAtGameFrame(kSceneShown + 1);
    e2e::Result second = again.Run();
    ASSERT_EQ(second.exitCode, 0) << second.Describe();
    // "hidden" and not "absent": the node is still on the room's map after the restart and stays
    // invisible.
    EXPECT_NE(ProbeLine(second.GameLog(), "again").find("page hidden diary [diary1,diary4,diary5,] active diary5 "),
        std::string::npos)
        << second.Describe();
}

} // namespace
