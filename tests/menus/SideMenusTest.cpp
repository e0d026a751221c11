// The side menus as windows: the options' toggles and what OK stores, the
// credits' scrolling and dragging, the help pages' order and buttons, the
// score overview's tints and the rate-it window's once-per-profile rule.
#include "menus/WidgetCredits.h"
#include "menus/WidgetHelp.h"
#include "menus/WidgetOptions.h"
#include "menus/WidgetPublishAchievement.h"
#include "menus/WidgetRateIt.h"
#include "menus/WidgetScoreTotal.h"

#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/render/Render.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "scene/LMap.h"
#include "scene/MGPuzzleItem.h"
#include "scene/Node.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Builds the engine objects the windows need without starting the engine. The tests create their
// windows as locals, so these are gone before TearDown takes the objects away.
class SideMenusTest : public questtest::QuestFixture {
    // Both stay empty until SetUp makes them, and TearDown resets them by hand so that the order
    // does not depend on the order of the members.
    Owned<Score> scoreMade;
    Owned<WidgetManager> windowManager;
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        // The base comes first: the directory, resources and objects used below are its own.
        QuestFixture::SetUp();
        windowManager.Make();
        scoreMade.Make();
        engine.Lend(input);
        engine.Lend(render);
        objects.MakeTimers().ResumeAll();
        // The name is set before SetupSaveFolder runs and carries the name of the test's
        // directory, so tests with different directories get different project names.
        VarDB::Instance()->SetString("ProjectName", "SideMenus_" + dir.path().filename().string());
        // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
        // runs, with saves not yet filled.
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
    }
    void TearDown() override
    {
        // The engine ends first because it was lent input and render. The base goes last, since it
        // owns what the steps before it still use.
        engine.End();
        windowManager.Reset();
        profiles.Reset();
        scoreMade.Reset();
        // With an error code the removal reports a failure instead of throwing, so the rest of the
        // teardown still runs.
        std::error_code ec;
        fs::remove_all(saves, ec);
        objects.Close();
        QuestFixture::TearDown();
    }
    // Lays the window out from a map of its own (given the map's inside).
    template <class W>
    void LayOut(W& window, const std::string& id, const std::string& map)
    {
        // The window is given the address of this one entry, which is a fixture member so that it
        // outlives the window. Laying out a second window overwrites it, so only one window at a
        // time should depend on it.
        entry.id = id;
        entry.fadeTime = 0;
        // The map lies in a folder named after the window, beside any pages files a test writes
        // there. Those must be written before LayOut, because the pages are already loaded when it
        // returns.
        entry.mapFile = Write(id + "/" + id + ".xml", "<map>" + map + "</map>");
        window.ApplyLayout(&entry, 40);
    }
    // One frame of the window with the key pressed in it; Escape is offered
    // to the window before its update, as the window manager does
    // (escapeTaken: its answer).
    void Frame(WidgetBase& window, int key = -1, float ms = 50.0f, int mouseY = 0)
    {
        if (key == EngineKey::Escape)
            escapeTaken = window.OnEscape();
        else if (key >= 0)
            input.keys[key].pressed = 1;
        // The length of the frame has to be set before Update, which moves things by it: 50 ms at
        // 100 px/s is 5 px.
        render.frameDelta = ms;
        window.Update(0, mouseY, true);
        // The qualified call runs exactly MoveZoom's Update. It comes after the window's own,
        // which therefore still sees the state the previous frame left.
        window.MoveZoom::Update();
        // A pressed key counts for one frame only. The state of a mouse button is not cleared, so
        // a drag sets it once and it holds until the test releases it.
        input.ResetFrameFlags();
    }
    // Calls the window's handler directly, past hit testing and the enabled flag. A click on a
    // disabled button therefore reaches the window, which has to refuse it by itself.
    void Click(WidgetBaseMap& window, const std::string& control)
    {
        for (KTGUI::GUIElement* element : window.elements)
            if (element->name == control) {
                window.OnControlClick(element, 0, 0, 1);
                return;
            }
        ADD_FAILURE() << "no control " << control;
    }
    // The cast is unchecked, so the name must be that of a button. An unknown name gives null,
    // which callers have to expect before using the result.
    KTGUI::GUIButtonEx* Button(WidgetBaseMap& window, const std::string& control)
    {
        for (KTGUI::GUIElement* element : window.elements)
            if (element->name == control)
                return static_cast<KTGUI::GUIButtonEx*>(element);
        return nullptr;
    }
    // Controls are 20 high, so a second one at y 130 stays clear of the first at 100 to 120.
    static std::string Control(const std::string& id, int y = 100)
    {
        return "<control item_id='" + id + "' x='100' y='" + std::to_string(y) + "' width='80' height='20'/>";
    }

    ENG_Input input;
    // Written only by a frame with Escape; other frames leave the last answer standing.
    bool escapeTaken = false;
    ENG_Render render;
    WidgetLayout entry;
    // File names are appended to this directly, so it has to end with a separator.
    std::string saves;
    test::Players profiles;
};

// --- Options ---------------------------------------------------------------

const std::string kOptionsControls = "<controls>" + std::string("<control item_id='ButtonOk' x='10' y='10' width='8' height='8'/>")
    + "<control item_id='ButtonCancel' x='30' y='10' width='8' height='8'/>"
      "<control item_id='ButtonFullScreen' x='50' y='10' width='8' height='8'/>"
      "<control item_id='ButtonSystemCursor' x='70' y='10' width='8' height='8'/>"
      "<control item_id='ButtonStretchScreen' x='90' y='10' width='8' height='8'/></controls>";

TEST_F(SideMenusTest, StretchIsEnabledExactlyWhileFullScreenIsChecked)
{
    WidgetOptions options;
    LayOut(options, "WindowOptions", kOptionsControls);
    options.ShowNow();
    // Checked with ASSERT because both pointers are dereferenced below.
    ASSERT_TRUE(options.fullScreen && options.stretchScreen);
    // Without a window the screen counts as windowed.
    EXPECT_FALSE(WidgetOptions::IsChecked(options.fullScreen));
    EXPECT_FALSE(options.stretchScreen->enabled);
    // The toggle starts unchecked, so three clicks give checked, unchecked, checked. The loop ends
    // in full screen, which leaves the stretch toggle enabled for the clicks after it.
    for (bool expected : { true, false, true }) {
        Click(options, "ButtonFullScreen");
        EXPECT_EQ(WidgetOptions::IsChecked(options.fullScreen), expected);
        EXPECT_EQ(options.stretchScreen->enabled, expected);
    }
    Click(options, "ButtonStretchScreen");
    Click(options, "ButtonSystemCursor");
    EXPECT_TRUE(WidgetOptions::IsChecked(options.stretchScreen));
    EXPECT_TRUE(WidgetOptions::IsChecked(options.systemCursor));
}

TEST_F(SideMenusTest, OkStoresTheOptionsAndWritesThePlayersFile)
{
    UserPlayersManager* players = &profiles.Reload();
    ASSERT_TRUE(players->AddPlayer(L"Anna"));
    // The player's value is set against the real screen, which is windowed. The toggle starts from
    // the screen and not from the player, so OK has to turn this true into false.
    players->GetCurrentPlayer()->mFullScreen = true;
    WidgetOptions options;
    LayOut(options, "WindowOptions", kOptionsControls);
    options.ShowNow();
    Click(options, "ButtonSystemCursor");
    Click(options, "ButtonOk");
    auto anna = players->GetCurrentPlayer();
    EXPECT_FALSE(anna->mFullScreen) << "the toggle showed the windowed screen";
    EXPECT_TRUE(anna->mUseSystemCursor);
    // Reading the file back shows that OK saved the players and did not just change the one in
    // memory.
    const std::string users = test::ReadFile(saves + "users.xml");
    EXPECT_NE(users.find("mFullScreen=\"0\""), std::string::npos) << users;
    EXPECT_NE(users.find("mUseSystemCursor=\"1\""), std::string::npos) << users;
    EXPECT_FALSE(options.shownRequest);
}

TEST_F(SideMenusTest, WithoutTheFullScreenToggleOkKeepsTheScreenAsItIs)
{
    UserPlayersManager* players = &profiles.Reload();
    ASSERT_TRUE(players->AddPlayer(L"Anna"));
    // Starts as true so that the false expected below can only come from OK storing the state of
    // the screen.
    players->GetCurrentPlayer()->mFullScreen = true;
    WidgetOptions options;
    LayOut(options, "WindowOptions", "<controls>" + Control("ButtonOk") + "</controls>");
    options.ShowNow();
    EXPECT_EQ(options.fullScreen, nullptr);
    Click(options, "ButtonOk");
    EXPECT_FALSE(players->GetCurrentPlayer()->mFullScreen) << "the screen (windowed without a window) is kept";
    EXPECT_FALSE(players->GetCurrentPlayer()->mStretchScreen);
}

TEST_F(SideMenusTest, EscapeCancelsOnlyOnceTheWindowStandsStill)
{
    WidgetOptions options;
    LayOut(options, "WindowOptions", kOptionsControls);
    // The fade is switched on by hand: 200 ms is four frames of 50 ms, so the first Escape falls
    // within it and the eight frames below are well past its end.
    options.fadeEnabled = true;
    options.defaultFadeTime = 200.0f;
    options.RequestShow(false);
    // The window already counts as shown while it fades in. shownRequest is what a cancel changes,
    // so that is the flag to watch.
    ASSERT_TRUE(options.shown);
    Frame(options, EngineKey::Escape);
    EXPECT_TRUE(options.shownRequest) << "Escape while fading in is ignored";
    EXPECT_TRUE(escapeTaken) << "and kept from the menu under the window";
    for (int i = 0; i < 8; ++i)
        Frame(options);
    Frame(options, EngineKey::Escape);
    EXPECT_FALSE(options.shownRequest);
    EXPECT_TRUE(escapeTaken);
}

// --- Credits ---------------------------------------------------------------

TEST_F(SideMenusTest, ACreditLineScrollsThroughTheBandAndTheListStartsAgain)
{
    WidgetCredits credits;
    LayOut(credits, "WindowCredits",
        "<nodes><textnode item_id='1CR_a' text='a' font='Main' x='50' y='400' z='1' layer='0'/>"
        "<textnode item_id='t_Title' text='b' font='Main' x='50' y='400' z='1' layer='0'/></nodes>");
    // Only the first of the two text nodes becomes a credit line. The id x1CRy in the drag test
    // shows that the mark need not open the id.
    ASSERT_EQ(credits.lines.size(), 1u);
    credits.ShowNow();
    Node* line = credits.lines[0].item->GetNode();
    EXPECT_FALSE(line->visible) << "hidden until the first step";
    struct Seen {
        int frame;
        float y; // where the frame's step found the line
        int alpha;
    };
    // 100 px/s at 50 ms a frame: 5 px a frame, the alpha of where it was.
    const Seen seen[] = { { 15, 330.0f, 0 }, { 18, 315.0f, 127 }, { 21, 300.0f, 255 }, { 61, 100.0f, 255 },
        { 67, 70.0f, 0 } };
    // Frame n finds the line at 400 - 5 * (n - 1). Frame 18 finds it at 315, gives it alpha 127
    // and leaves it at 310, which is why the position is compared with y - 5.
    int frame = 0;
    for (const Seen& s : seen) {
        while (frame < s.frame) {
            Frame(credits);
            ++frame;
        }
        EXPECT_FLOAT_EQ(line->GetPosY(), s.y - 5.0f) << "frame " << s.frame;
        EXPECT_EQ(line->entity.transparency, s.alpha) << "frame " << s.frame;
        EXPECT_TRUE(line->visible);
    }
    Frame(credits); // found at 65: gone, the list starts again
    // 65 is past 70, where the fade ends, so the only line is gone; it returns to its y from the
    // map and is hidden until the next step.
    EXPECT_FLOAT_EQ(line->GetPosY(), 400.0f);
    EXPECT_FALSE(line->visible);
}

TEST_F(SideMenusTest, ADragMovesTheListByTheMouseMovement)
{
    WidgetCredits credits;
    LayOut(credits, "WindowCredits", "<nodes><textnode item_id='x1CRy' text='a' font='Main' x='50' y='250' z='1' layer='0'/></nodes>");
    credits.ShowNow();
    Node* line = credits.lines[0].item->GetNode();
    // One frame with the button up scrolls the line from 250 to 245 and sets the position the drag
    // starts from.
    Frame(credits, -1, 50.0f, 500);
    EXPECT_FLOAT_EQ(line->GetPosY(), 245.0f);
    input.mouse[EngineMouse::Left].state = 1;
    // The mouse travels up by exactly the configured speed in one frame: the
    // list still follows the mouse, not the clock.
    const std::pair<int, float> moves[] = { { 500, 245.0f }, { 500, 245.0f }, { 490, 235.0f }, { 390, 135.0f },
        { 420, 165.0f }, { 600, 345.0f }, { 600, 345.0f } };
    // The first frame with the button down only takes hold of the list: it neither scrolls nor
    // jumps. After that each difference is added, so 500 to 490 gives 245 - 10 = 235, and a
    // resting mouse holds the list still.
    for (const auto& [mouseY, y] : moves) {
        Frame(credits, -1, 50.0f, mouseY);
        EXPECT_FLOAT_EQ(line->GetPosY(), y) << "mouse at " << mouseY;
    }
    // The last row repeats 600 so that a whole step starts from 345, below the fade that begins at
    // 330. The step before it started from 165, inside the band.
    EXPECT_EQ(line->entity.transparency, 0) << "dragged below the band it fades out again";
    input.mouse[EngineMouse::Left].state = 0;
    // The mouse stays where it was, so the 5 px from 345 to 340 come from the clock alone.
    Frame(credits, -1, 50.0f, 600);
    EXPECT_FLOAT_EQ(line->GetPosY(), 340.0f) << "released: scrolling resumes";
}

// --- Help pages -------------------------------------------------------------

TEST_F(SideMenusTest, HelpPagesTurnInIdOrderAndTheButtonsStopAtTheEnds)
{
    for (const char* page : { "1", "2", "10" })
        Write(std::string("WindowHelp/page") + page + ".xml",
            std::string("<map><nodes><node item_id='p") + page + "' x='1' y='1'/></nodes></map>");
    Write("WindowHelp/helpPages.xml",
        "<Pages><page id='2' mapfile='page2.xml'/><page id='1' mapfile='page1.xml'/><page id='10' mapfile='page10.xml'/>"
        "<page id='9' mapfile='missing.xml'/></Pages>");
    // Records the reported page changes, so the test can tell a real change from a click that did
    // nothing.
    struct Counting : WidgetHelp {
        void OnPageChanged(const std::string& id) override { changes.push_back(id); }
        std::vector<std::string> changes;
    } help;
    LayOut(help, "WindowHelp", "<controls>" + Control("ButtonNext") + Control("ButtonPrev", 130) + "</controls>");
    ASSERT_EQ(help.pages.size(), 3u) << "the page whose map does not load is left out";
    help.ShowNow();
    // The order starts with the page shown on opening: 1, although the file lists 2 first.
    std::vector<std::string> order { help.CurrentPageId() };
    EXPECT_FALSE(help.prevButton->enabled);
    // The loop relies on Next being disabled on the last page; if it stayed enabled, the test
    // would not end.
    while (help.nextButton->enabled) {
        Click(help, "ButtonNext");
        order.push_back(help.CurrentPageId());
    }
    EXPECT_EQ(order, (std::vector<std::string> { "1", "10", "2" }));
    // Next is disabled by now, but Click still reaches the handler, which has to stay on the last
    // page.
    Click(help, "ButtonNext");
    EXPECT_EQ(help.CurrentPageId(), "2");
    // The first page is missing here: showing the window on it is not reported as a change.
    EXPECT_EQ(help.changes, (std::vector<std::string> { "10", "2" })) << "no change past the last page";
    EXPECT_TRUE(help.CurrentPage()->GetNode("p2")->registered);
    EXPECT_FALSE(help.pages["1"]->GetNode("p1")->registered) << "only the current page is drawn";

    Frame(help, EngineKey::Escape);
    EXPECT_FALSE(help.shownRequest);
    help.ShowNow();
    EXPECT_EQ(help.CurrentPageId(), "2") << "reopening keeps the page";
}

TEST_F(SideMenusTest, ASingleHelpPageOrNoneDisablesBothButtons)
{
    Write("WindowHelp/only.xml", "<map><nodes><node item_id='only' x='1' y='1'/></nodes></map>");
    Write("WindowHelp/helpPages.xml", "<Pages><page id='a' mapfile='only.xml'/></Pages>");
    {
        // The scope destroys this window before the next one is laid out under the same id and
        // with the same entry.
        WidgetHelp single;
        LayOut(single, "WindowHelp", "<controls>" + Control("ButtonNext") + Control("ButtonPrev", 130) + "</controls>");
        single.ShowNow();
        EXPECT_FALSE(single.nextButton->enabled);
        EXPECT_FALSE(single.prevButton->enabled);
        // With one page both neighbours are missing, so the handler must neither leave page a nor
        // wrap around.
        Click(single, "ButtonNext");
        Click(single, "ButtonPrev");
        EXPECT_EQ(single.CurrentPageId(), "a");
    }

    // Only the list is removed; the page's own map stays, which shows that pages come from the
    // list and not from the files in the folder.
    fs::remove(dir.str() + "/res/WindowHelp/helpPages.xml");
    WidgetHelp none;
    LayOut(none, "WindowHelp", "<controls>" + Control("ButtonNext") + Control("ButtonPrev", 130) + "</controls>");
    none.ShowNow();
    ASSERT_TRUE(none.nextButton && none.prevButton);
    EXPECT_TRUE(none.pages.empty());
    EXPECT_FALSE(none.nextButton->enabled);
    EXPECT_FALSE(none.prevButton->enabled);
    // Looks only for the name of the list, so unrelated warnings do not fail the test.
    for (const std::string& warning : Warnings())
        EXPECT_EQ(warning.find("helpPages"), std::string::npos) << "a game without help pages is not warned about";
}

// --- Score overview ------------------------------------------------------------

TEST_F(SideMenusTest, UnreachedRanksAreTintedOnEveryPage)
{
    Score* score = Score::Instance();
    score->enabled = true;
    tinyxml2::XMLDocument rules;
    rules.Parse("<score><index id='Found'/><ranking id='ho'>"
                "<rank id='r1'><condition index='Found' operation='&gt;=' bound='1'/></rank>"
                "<rank id='r2'><condition index='Found' operation='&gt;=' bound='2'/></rank>"
                "<rank id='r3'><condition index='Found' operation='&gt;=' bound='3'/></rank>"
                "<rank id='r4'><condition index='Found' operation='&gt;=' bound='4'/></rank>"
                "</ranking></score>");
    ASSERT_TRUE(score->Parse(rules.FirstChildElement("score")));
    // A value of 3 meets the bounds 1, 2 and 3, which are inclusive, and misses 4: r1 to r3 are
    // reached and r4 is not.
    score->ChangeIndexValue("Found", 3, true, true);
    VarDB::Instance()->SetString("ScoreDisabledTint", "ff0000");
    // The ranks are split between this page and the window's own map, so both sources of pictures
    // are covered. rank_ho_r1 is also the id of a control, which becomes the publish button
    // counted below.
    Write("WindowScoreTotal/p1.xml",
        "<map><nodes><node item_id='rank_ho_r1' x='1' y='1'/><node item_id='rank_ho_r4' x='1' y='1'/></nodes>"
        "<controls>" + Control("rank_ho_r1") + "</controls></map>");
    Write("WindowScoreTotal/scorePages.xml", "<Pages><page id='1' mapfile='p1.xml'/></Pages>");
    WidgetScoreTotal overview;
    LayOut(overview, "WindowScoreTotal",
        "<nodes><node item_id='rank_ho' x='1' y='1'/><node item_id='rank_ho_r2' x='1' y='1'/>"
        "<node item_id='rank_ho_r3' x='1' y='1'/></nodes>");
    overview.ShowNow();
    Frame(overview);
    // The setting is written as red, green, blue, while the comparison below packs red into the
    // lowest byte. That turns ff0000 into 0x0000ff, so swapped channels would be noticed.
    const uint32_t red = 0x0000ff;
    const std::pair<const char*, bool> pictures[] = { { "rank_ho", true }, { "rank_ho_r1", true }, { "rank_ho_r2", true },
        { "rank_ho_r3", true }, { "rank_ho_r4", false } };
    for (const auto& [name, untinted] : pictures) {
        // The name is looked up first because the [] below would add a null node for a missing
        // one, and the test would then dereference it.
        ASSERT_TRUE(overview.rankNodes.count(name)) << name;
        const Node* node = overview.rankNodes[name];
        EXPECT_EQ(node->tintR == 255 && node->tintG == 255 && node->tintB == 255, untinted) << name;
        if (!untinted)
            EXPECT_EQ((uint32_t(node->tintB) << 16) | (uint32_t(node->tintG) << 8) | uint32_t(node->tintR), red) << name;
    }
    ASSERT_EQ(overview.publishButtons.size(), 1u);
    EXPECT_EQ(overview.publishButtons.begin()->first->show, 0) << "this game publishes nothing";
}

TEST_F(SideMenusTest, PublishingARankNamesTheAchievement)
{
    // Both texts are needed: the header is looked up by the achievement's id, without _score, and
    // the info by the full name of the picture.
    Write("text/ui.xml", "<texts><text id='rank_ho_gold' t='Gold finder'/><text id='rank_ho_gold_score' t='All found'/>"
                         "</texts>");
    Owned<UTFTextMap> texts;
    // The texts have to be loaded before SetAchievement, which fills the two labels from them.
    ASSERT_TRUE(texts.Make().Load(dir.str() + "/res/text/ui.xml", UTFTextMap::UI));
    WidgetPublishAchievement publish;
    LayOut(publish, "WindowPublishAchievement",
        "<nodes><node item_id='rank_ho_gold_score' x='1' y='1'/></nodes><controls>" + Control("TextScoreHeader")
            + Control("TextScoreInfo", 130) + "<control item_id='ScorePicture' x='10' y='10' width='40'/></controls>");
    publish.SetAchievement(publish.nodeMap->GetNode("rank_ho_gold_score"));
    EXPECT_EQ(publish.achievementId, "rank_ho_gold");
    ASSERT_TRUE(publish.scoreHeader && publish.scoreInfo);
    EXPECT_EQ(publish.scoreHeader->GetText(), L"Gold finder");
    EXPECT_EQ(publish.scoreInfo->GetText(), L"All found");
    // The missing picture does not keep the header and the info from being filled, so the window
    // has to cope with a null picture.
    EXPECT_EQ(publish.scorePicture, nullptr) << "a picture without its height";
    const std::vector<std::string> log = LogLines();
    EXPECT_EQ(test::CountContaining(log, "WindowPublishAchievement: WindowPublishAchievement init failed!"), 1);
}

// --- Rate it -------------------------------------------------------------------

TEST_F(SideMenusTest, RateItShowsOncePerProfileAndEnterActsAsYes)
{
    UserPlayersManager* players = &profiles.Reload();
    ASSERT_TRUE(players->AddPlayer(L"Anna"));
    ASSERT_TRUE(players->AddPlayer(L"Bob"));
    // Chosen explicitly, so the test does not depend on which player is current after two are
    // added.
    players->SetCurrentPlayer(L"Anna");
    WidgetRateIt rate;
    LayOut(rate, "WindowRateIt", "<controls>" + Control("ButtonYes") + Control("ButtonNo", 130) + "</controls>");
    // The request itself is refused while the setting is 0, so the same window can be asked again
    // once it is 1.
    rate.RequestShow(true);
    EXPECT_FALSE(rate.shown) << "RateItWidgetEnabled is 0";
    VarDB::Instance()->SetInt("RateItWidgetEnabled", 1);
    rate.RequestShow(true);
    ASSERT_TRUE(rate.shown);
    EXPECT_EQ(Button(rate, "ButtonYes")->GetText(), L"Yes");
    EXPECT_EQ(Button(rate, "ButtonNo")->GetText(), L"No");
    // The layout's fade time is 0, so this one frame is enough to finish the showing; the same key
    // works in the next.
    Frame(rate, EngineKey::Enter);
    EXPECT_TRUE(rate.shownRequest) << "Enter while fading in is ignored";
    Frame(rate, EngineKey::Enter);
    EXPECT_FALSE(rate.shownRequest);
    EXPECT_TRUE(players->GetCurrentPlayer()->mIsRated);
    const std::string users = test::ReadFile(saves + "users.xml");
    EXPECT_NE(users.find("mIsRated=\"1\""), std::string::npos) << "written at once: " << users;
    EXPECT_EQ(test::CountContaining(LogLines(), "Start URL"), 0) << "an empty UrlRate opens nothing";

    // Anna's rating now blocks the request although the setting is still 1.
    rate.RequestShow(true);
    EXPECT_FALSE(rate.shown) << "Anna has rated";
    players->SetCurrentPlayer(L"Bob");
    // The same window object is asked again, so it has to look at the current player on each
    // request and not remember an earlier answer.
    rate.RequestShow(true);
    EXPECT_TRUE(rate.shown) << "Bob has not";
}

} // namespace
