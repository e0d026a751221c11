// The side menus in the running demo, opened by code, not by the menus'
// buttons: the options switch the screen and
// write the players file, a cancelled slider puts the volume back; the help
// pages turn in id order; the achievements darken the ranks not reached
// and show every rank with what it takes;
// the credits scroll at about 100 design pixels a second; rate-it opens its
// address through the browser once per profile.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/XServer.h"

#include "app/SaveWriter.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/SDLWindow.h"
#include "engine/window/Window.h"
#include "quest/Score.h"
#include "menus/WidgetHelp.h"
#include "menus/WidgetScoreTotal.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Last: the X headers define words like None and Status.

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;
// The side menus stand at 272,224 of the design.
constexpr int kLeft = 272, kTop = 224;

e2e::Action Open(const std::string& window)
{
    return [=](e2e::Pass&) { WidgetManager::Instance()->ShowWidget(window, false); };
}

e2e::Action ClickAt(int x, int y) { return e2e::ClickDesign(kLeft + x, kTop + y); }

bool Shown(const std::string& window)
{
    WidgetBase* found = WidgetManager::Instance()->FindWidget(window);
    return found && found->shown;
}

void WriteAnna(e2e::Sandbox& box, const std::string& attributes)
{
    const std::string save = box.SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" "
                                      << attributes << "/></mPlayers></cPManager>\n";
}

TEST(SideMenus, OptionsSwitchToAWindowAndACancelledSliderPutsTheVolumeBack)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnna(*box, "mFullScreen=\"1\" mMusicVol=\"0.75\"");
    e2e::Game game(box);
    game.frameMs = 50;
    auto report = [](const std::string& tag) {
        return [=](e2e::Pass&) {
            CEngineLib* engine = CEngineLib::Instance();
            char volume[32];
            std::snprintf(volume, sizeof volume, "%.2f", SoundManager::Instance()->GetChannelVolume("Music"));
            LogLine("probe: " + tag + (engine->window->fullScreen ? " full" : " windowed") + " music " + volume
                + (Shown("WindowOptions") ? " open" : " closed") + " |");
        };
    };
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open - 1), report("start"));
    game.At(e2e::GameFrame(open), Open("WindowOptions"));
    game.At(e2e::GameFrame(open + 20), e2e::Capture("options"));
    game.At(e2e::GameFrame(open + 21), ClickAt(130, 110)); // full screen off
    game.At(e2e::GameFrame(open + 25), ClickAt(130, 280)); // OK
    game.At(e2e::GameFrame(open + 45), report("ok"));
    game.At(e2e::GameFrame(open + 45), [](e2e::Pass& pass) {
        SaveWriter::Instance()->WaitIdle(); // the saves on their way reach the file
        const std::string users = test::ReadFile(pass.Box().SaveFolder() + "users.xml");
        LogLine(std::string("probe: file ") + (users.find("mFullScreen=\"0\"") != std::string::npos ? "windowed" : "full")
            + " |");
    });
    // The music slider: thumb at 0.75 of the track from 180 to 420, dragged
    // to a quarter.
    const int drag = open + 50;
    game.At(e2e::GameFrame(drag), Open("WindowOptions"));
    game.At(e2e::GameFrame(drag + 20), e2e::MoveDesign(kLeft + 360, kTop + 240));
    game.At(e2e::GameFrame(drag + 22), e2e::PressDesign(kLeft + 360, kTop + 240));
    game.At(e2e::GameFrame(drag + 24), e2e::MoveDesign(kLeft + 300, kTop + 240));
    game.At(e2e::GameFrame(drag + 26), e2e::MoveDesign(kLeft + 240, kTop + 240));
    game.At(e2e::GameFrame(drag + 28), e2e::ReleaseDesign(kLeft + 240, kTop + 240));
    game.At(e2e::GameFrame(drag + 30), report("dragged"));
    game.At(e2e::GameFrame(drag + 31), ClickAt(350, 280)); // Cancel
    game.At(e2e::GameFrame(drag + 50), report("cancelled"));
    // Back to full screen: the buttons are still hit where they are drawn.
    const int back = drag + 55;
    game.At(e2e::GameFrame(back), Open("WindowOptions"));
    game.At(e2e::GameFrame(back + 20), ClickAt(130, 110));
    game.At(e2e::GameFrame(back + 22), ClickAt(130, 280));
    game.At(e2e::GameFrame(back + 40), report("full again"));
    game.At(e2e::GameFrame(back + 41), Open("WindowOptions"));
    game.At(e2e::GameFrame(back + 60), ClickAt(350, 280));
    game.At(e2e::GameFrame(back + 80), report("last"));
    game.CloseAtGameFrame(back + 81);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("options").KeepAsPng("side-menus-options");
    // A toggle's state reads at a glance: the full screen's box is ticked,
    // the system cursor's (off) is empty.
    const e2e::Image options = run.Frame("options");
    ASSERT_FALSE(options.Empty());
    EXPECT_GT(e2e::Brightness(options.AtDesign(kLeft + 45, kTop + 115)), 350) << "the full screen's tick";
    EXPECT_LT(e2e::Brightness(options.AtDesign(kLeft + 45, kTop + 163)), 250) << "the system cursor's empty box";
    const std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "start").find(" full music 0.75 closed"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "ok").find(" windowed music 0.75 closed"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "file").find(" windowed |"), std::string::npos) << "the players file says so at once";
    EXPECT_NE(ProbeLine(log, "dragged").find(" music 0.25 open"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "cancelled").find(" windowed music 0.75 closed"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "full again").find(" full music 0.75 closed"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "last").find(" full music 0.75 closed"), std::string::npos) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Options: Reset screen error!"), 0) << run.Describe();
    const std::string users = run.SaveFile("users.xml");
    EXPECT_NE(users.find("mFullScreen=\"1\""), std::string::npos) << users;
    EXPECT_NE(users.find("mMusicVol=\"0.75\""), std::string::npos) << users;
}

TEST(SideMenus, EscapeInTheOptionsOverThePauseMenuClosesOnlyTheOptions)
{
    e2e::Game game;
    game.frameMs = 50;
    auto report = [](const std::string& tag) {
        return [=](e2e::Pass&) {
            LogLine("probe: " + tag + (Shown("WindowOptions") ? " options" : " -") + (Shown("WindowPauseMenu") ? " pause" : " -")
                + " |");
        };
    };
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(open + 20), e2e::MoveDesign(512, 426));
    game.At(e2e::GameFrame(open + 22), e2e::ClickDesign(512, 426)); // the pause menu's Options
    game.At(e2e::GameFrame(open + 40), report("opened"));
    game.At(e2e::GameFrame(open + 41), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(open + 60), report("escaped"));
    game.CloseAtGameFrame(open + 61);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "opened").find(" options pause |"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "escaped").find(" - pause |"), std::string::npos) << run.Describe();
}

TEST(SideMenus, HelpPagesTurnInIdOrder)
{
    e2e::Game game;
    game.frameMs = 50;
    auto report = [](const std::string& tag) {
        return [=](e2e::Pass&) {
            auto* help = dynamic_cast<WidgetHelp*>(WidgetManager::Instance()->FindWidget("WindowHelp"));
            LogLine("probe: " + tag + " page " + (help ? help->CurrentPageId() : "none") + " |");
        };
    };
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), Open("WindowHelp"));
    game.At(e2e::GameFrame(open + 20), report("first"));
    game.At(e2e::GameFrame(open + 20), e2e::MoveDesign(kLeft + 446, kTop + 160));
    game.At(e2e::GameFrame(open + 22), ClickAt(446, 160));
    game.At(e2e::GameFrame(open + 24), report("second"));
    game.At(e2e::GameFrame(open + 24), e2e::Capture("help"));
    game.At(e2e::GameFrame(open + 26), ClickAt(446, 160));
    game.At(e2e::GameFrame(open + 28), ClickAt(446, 160));
    game.At(e2e::GameFrame(open + 30), ClickAt(446, 160)); // the last page: nothing more
    game.At(e2e::GameFrame(open + 32), report("last"));
    game.At(e2e::GameFrame(open + 32), e2e::Capture("help-last"));
    game.CloseAtGameFrame(open + 33);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("help").KeepAsPng("side-menus-help");
    run.Frame("help-last").KeepAsPng("side-menus-help-last");
    const std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "first").find(" page 01 |"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "second").find(" page 02 |"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "last").find(" page 04 |"), std::string::npos) << run.Describe();
}

TEST(SideMenus, AchievementsDarkenTheRanksNotReached)
{
    e2e::Game game;
    game.frameMs = 50;
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), Open("WindowScoreTotal"));
    game.At(e2e::GameFrame(open + 20), e2e::Capture("before"));
    game.At(e2e::GameFrame(open + 21), [](e2e::Pass&) {
        WidgetManager::Instance()->FindWidget("WindowScoreTotal")->HideNow();
        Score::Instance()->ChangeIndexValue("MiniGameCompleted", 1, true, false);
    });
    game.At(e2e::GameFrame(open + 22), Open("WindowScoreTotal"));
    game.At(e2e::GameFrame(open + 42), e2e::Capture("after"));
    game.CloseAtGameFrame(open + 43);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const e2e::Image before = run.Frame("before"), after = run.Frame("after");
    before.KeepAsPng("side-menus-score-before");
    after.KeepAsPng("side-menus-score-after");
    ASSERT_FALSE(before.Empty() || after.Empty()) << run.Describe();
    // The centres of the ranking's emblem and of its first medal (bronze).
    const int emblemX = kLeft + 100, medalX = kLeft + 240, centreY = kTop + 152;
    EXPECT_TRUE(e2e::Near(before.AtDesign(emblemX, centreY), { 156, 222, 174 }, 24)) << "a ranking is always shown";
    EXPECT_LT(e2e::Brightness(before.AtDesign(medalX, centreY)), 120) << "not reached: darkened";
    EXPECT_TRUE(e2e::Near(after.AtDesign(medalX, centreY), { 225, 178, 132 }, 24)) << "reached: as drawn";
    EXPECT_LT(e2e::Brightness(after.AtDesign(kLeft + 380, centreY)), 120) << "the second medal is not reached yet";
}

// The text id a text node's map gives it.
std::string TextIdOf(const TextNode& node)
{
    tinyxml2::XMLDocument map;
    if (map.LoadFile(node.mapFile.c_str()) != tinyxml2::XML_SUCCESS || !map.RootElement())
        return "";
    const tinyxml2::XMLElement* nodes = map.RootElement()->FirstChildElement("nodes");
    for (const tinyxml2::XMLElement* e = nodes ? nodes->FirstChildElement("textnode") : nullptr; e;
         e = e->NextSiblingElement("textnode"))
        if (e->Attribute("item_id", node.name.c_str()) && e->Attribute("text"))
            return e->Attribute("text");
    return "";
}

// Every ranking of the score rules, and every rank of it, can be found in
// the achievements: the ranking's picture and each rank's on a page, the
// rank's picture with its text (what it takes) written on the same page, so
// a rank the game announces (the story's end included) is there to look up
// afterwards.
TEST(SideMenus, EveryRankIsOnAnAchievementsPageWithWhatItTakes)
{
    e2e::Game game;
    game.frameMs = 50;
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), [](e2e::Pass&) {
        Score::Instance()->ChangeIndexValue("GameCompleted", 1, true, false);
        WidgetManager::Instance()->ShowWidget("WindowScoreTotal", false);
    });
    game.At(e2e::GameFrame(open + 20), [](e2e::Pass&) {
        auto* window = dynamic_cast<WidgetScoreTotal*>(WidgetManager::Instance()->FindWidget("WindowScoreTotal"));
        if (!window) {
            LogLine("probe: ranks no window");
            return;
        }
        std::string missing;
        int ranks = 0;
        for (const auto& ranking : Score::Instance()->Rankings()) {
            const std::string name = "rank_" + ranking->id;
            if (!window->rankNodes.count(name))
                missing += " " + name;
            for (const auto& rank : ranking->ranks) {
                ++ranks;
                const std::string rankName = name + "_" + rank->id;
                bool pictured = false, written = false;
                for (const auto& [id, page] : window->pages) {
                    if (!page || !page->GetNode(rankName))
                        continue;
                    pictured = true;
                    for (Node* node : page->AllNodes())
                        if (auto* line = dynamic_cast<TextNode*>(node); line && TextIdOf(*line) == rankName)
                            written = true;
                }
                if (!pictured)
                    missing += " " + rankName;
                else if (!written)
                    missing += " " + rankName + "(text)";
            }
        }
        LogLine("probe: ranks " + std::to_string(ranks) + " missing [" + missing + " ]");
    });
    game.At(e2e::GameFrame(open + 20), e2e::Capture("page1"));
    game.At(e2e::GameFrame(open + 20), e2e::MoveDesign(kLeft + 446, kTop + 160));
    game.At(e2e::GameFrame(open + 22), ClickAt(446, 160));
    game.At(e2e::GameFrame(open + 26), e2e::Capture("page2"));
    game.At(e2e::GameFrame(open + 28), ClickAt(446, 160));
    game.At(e2e::GameFrame(open + 32), e2e::Capture("page3"));
    game.CloseAtGameFrame(open + 33);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "ranks").find(" missing [ ]"), std::string::npos) << run.Describe();
    for (const char* page : { "page1", "page2", "page3" })
        run.Frame(page).KeepAsPng(std::string("side-menus-score-") + page);
    // The last page: the story's rank, reached, drawn as it is.
    EXPECT_TRUE(e2e::Near(run.Frame("page3").AtDesign(kLeft + 330, kTop + 152), { 252, 228, 144 }, 24))
        << "the keeper's medal";
    e2e::ExpectNoWarnings(log);
}

// The credits, opened by code, watched over two rounds of their list: no
// line comes into the title band (its pixels never change), and the page
// between the band and OK is never empty for longer than the moment in
// which the list's last line fades out at the top and its first fades in
// at the bottom again.
TEST(SideMenus, CreditsStayBelowTheirTitleBandAndTheirPageNeverStaysBlank)
{
    e2e::Game game;
    game.frameMs = 50;
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), Open("WindowCredits"));
    // From the end of the fade in, ten looks a second for nine seconds.
    const int first = open + 20, looks = 90;
    for (int i = 0; i < looks; ++i)
        game.At(e2e::GameFrame(first + 2 * i), e2e::Capture("look" + std::to_string(i)));
    game.CloseAtGameFrame(first + 2 * looks);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    // The window's band (below its header and message) and its page, in
    // the design.
    const int bandTop = kTop + 74, bandBottom = kTop + 84, pageTop = kTop + 90, pageBottom = kTop + 250;
    const e2e::Image start = run.Frame("look0");
    ASSERT_FALSE(start.Empty());
    int blank = 0, longestBlank = 0, intruded = 0;
    for (int i = 0; i < looks; ++i) {
        const e2e::Image look = run.Frame("look" + std::to_string(i));
        ASSERT_FALSE(look.Empty()) << i;
        int changed = 0, lit = 0;
        for (int y = bandTop; y < bandBottom; ++y)
            for (int x = kLeft + 20; x < kLeft + 460; x += 2)
                changed += std::abs(e2e::Brightness(look.AtDesign(x, y)) - e2e::Brightness(start.AtDesign(x, y))) > 24;
        for (int y = pageTop; y < pageBottom; y += 2)
            for (int x = kLeft + 20; x < kLeft + 460; x += 2)
                lit += e2e::Brightness(look.AtDesign(x, y)) > 450;
        if (changed > 0 && intruded++ == 0)
            look.KeepAsPng("side-menus-credits-in-the-band");
        blank = lit < 20 ? blank + 1 : 0;
        if (blank > longestBlank) {
            longestBlank = blank;
            look.KeepAsPng("side-menus-credits-blank");
        }
    }
    EXPECT_EQ(intruded, 0) << "looks with a line in the title band";
    EXPECT_LE(longestBlank, 5) << "a tenth of a second each, in a row with no line on the page";
}

TEST(SideMenus, CreditsScrollAtAboutAHundredPixelsASecond)
{
    e2e::Game game;
    game.frameMs = 50;
    auto report = [](const std::string& tag) {
        return [=](e2e::Pass&) {
            auto* credits = dynamic_cast<WidgetBaseMap*>(WidgetManager::Instance()->FindWidget("WindowCredits"));
            Node* line = credits ? credits->nodeMap->GetNode("1CR_1") : nullptr;
            LogLine("probe: " + tag + " y " + (line ? std::to_string(int(line->GetPosY())) : "none") + " |");
        };
    };
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), Open("WindowCredits"));
    game.At(e2e::GameFrame(open + 20), report("early"));
    game.At(e2e::GameFrame(open + 40), report("later"));
    game.At(e2e::GameFrame(open + 40), e2e::Capture("credits"));
    game.CloseAtGameFrame(open + 41);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("credits").KeepAsPng("side-menus-credits");
    const std::vector<std::string> log = run.GameLog();
    int early = 0, later = 0;
    ASSERT_EQ(std::sscanf(ProbeLine(log, "early").c_str(), "probe: early y %d", &early), 1) << run.Describe();
    ASSERT_EQ(std::sscanf(ProbeLine(log, "later").c_str(), "probe: later y %d", &later), 1) << run.Describe();
    // 20 frames of 50 ms: one second.
    EXPECT_NEAR(early - later, 100, 6);
}

TEST(SideMenus, RateItOpensItsAddressOnceForTheProfile)
{
    auto box = std::make_shared<e2e::Sandbox>();
    WriteAnna(*box, "mFullScreen=\"0\"");
    const std::string bin = box->Root() + "/bin";
    fs::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        // The record is put in place whole, so that once it is there it
        // can be read.
        const std::string record = box->Root() + "/opened";
        script << "#!/bin/sh\necho \"$1\" > \"" << record << ".$$\"\nmv \"" << record << ".$$\" \"" << record << ".txt\"\n";
    }
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    e2e::Game game(box);
    game.frameMs = 50;
    game.env.push_back({ "PATH", bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") });
    auto report = [](const std::string& tag) {
        return [=](e2e::Pass&) { LogLine("probe: " + tag + (Shown("WindowRateIt") ? " shown" : " hidden") + " |"); };
    };
    const int open = kSceneShown + 10;
    game.At(e2e::GameFrame(open), Open("WindowRateIt"));
    game.At(e2e::GameFrame(open + 20), report("asked"));
    game.At(e2e::GameFrame(open + 20), e2e::Capture("rate"));
    game.At(e2e::GameFrame(open + 21), e2e::Press(SDLK_RETURN));
    game.At(e2e::GameFrame(open + 40), report("answered"));
    game.At(e2e::GameFrame(open + 41), [](e2e::Pass&) {
        // The minimised window lost the focus: the pause menu waits.
        WidgetManager::Instance()->HideWidget("WindowPauseMenu");
    });
    game.At(e2e::GameFrame(open + 60), Open("WindowRateIt"));
    game.At(e2e::GameFrame(open + 80), report("again"));
    game.CloseAtGameFrame(open + 81);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    run.Frame("rate").KeepAsPng("side-menus-rate-it");
    const std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "asked").find(" shown |"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "answered").find(" hidden |"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "again").find(" hidden |"), std::string::npos) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Start URL: https://example.org/tindervale/rate"), 1) << run.Describe();
    EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(box->Root() + "/opened.txt"); }));
    EXPECT_EQ(test::ReadFile(box->Root() + "/opened.txt"), "https://example.org/tindervale/rate\n");
    EXPECT_NE(run.SaveFile("users.xml").find("mIsRated=\"1\""), std::string::npos) << run.SaveFile("users.xml");
}

// Full screen on an X server: the game draws into the size the window
// really has, whatever size it asked for, and the drawn pointer stays on
// the real one.
void FullScreenScenario(const std::vector<std::pair<std::string, std::string>>& env)
{
    e2e::Game game;
    game.env = env;
    game.frameMs = 50;
    auto report = [](const std::string& tag) {
        return [=](e2e::Pass&) {
            auto* window = dynamic_cast<ENG_Window_SDL*>(CEngineLib::Instance()->window);
            int w = 0, h = 0;
            if (window && window->NativeWindow())
                SDL_GL_GetDrawableSize(window->NativeWindow(), &w, &h);
            int mx = 0, my = 0;
            if (window)
                window->GetCursorPos(mx, my);
            LogLine("probe: " + tag + (window && window->fullScreen ? " full" : " windowed") + " game "
                + std::to_string(window ? window->width : 0) + "x" + std::to_string(window ? window->height : 0)
                + " window " + std::to_string(w) + "x" + std::to_string(h) + " pointer " + std::to_string(mx) + ","
                + std::to_string(my) + " |");
        };
    };
    const int start = kSceneShown + 10;
    game.At(e2e::GameFrame(start), report("before"));
    game.At(e2e::GameFrame(start + 1), e2e::Press(SDLK_RETURN, KMOD_LALT));
    game.At(e2e::GameFrame(start + 30), [](e2e::Pass& pass) { pass.MouseMove(100, 80); });
    game.At(e2e::GameFrame(start + 32), report("full"));
    game.At(e2e::GameFrame(start + 33), e2e::Press(SDLK_RETURN, KMOD_LALT));
    game.At(e2e::GameFrame(start + 60), report("windowed"));
    game.CloseAtGameFrame(start + 61);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    for (const char* tag : { "before", "full", "windowed" }) {
        const std::string line = ProbeLine(log, tag);
        unsigned gw = 0, gh = 0, ww = 1, wh = 1;
        ASSERT_NE(line.find(" game "), std::string::npos) << tag << ": " << run.Describe();
        ASSERT_EQ(std::sscanf(line.substr(line.find(" game ")).c_str(), " game %ux%u window %ux%u", &gw, &gh, &ww, &wh), 4)
            << line;
        EXPECT_EQ(gw, ww) << line;
        EXPECT_EQ(gh, wh) << line;
    }
    EXPECT_NE(ProbeLine(log, "full").find(" full "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "full").find(" pointer 100,80 |"), std::string::npos) << run.Describe();
    // Back in a window of the size it had.
    auto sizes = [](const std::string& line) {
        const size_t from = line.find(" game "), to = line.find(" pointer ");
        return from == std::string::npos || to == std::string::npos ? std::string() : line.substr(from, to - from);
    };
    EXPECT_EQ(sizes(ProbeLine(log, "windowed")), sizes(ProbeLine(log, "before"))) << run.Describe();
}

TEST(SideMenus, FullScreenDrawsIntoTheSizeTheWindowReallyHas) { FullScreenScenario({}); }

TEST(SideMenusInAnX11Window, FullScreenDrawsIntoTheSizeTheWindowReallyHas)
{
    e2e::XServer x;
    if (!x.Start(1280, 1024))
        GTEST_SKIP() << x.Why();
    FullScreenScenario(x.Environment());
}

// Full screen as a player sees it on an X server without a window manager
// (nobody acts on the request there): switching on fills the screen with
// the picture, scaled and placed whole (the design's proportions kept,
// bands above and below), the game's pointer (drawn in the frame or shown
// by the window system) is where the pointer is, and switching off gives
// the window back as it was.
// With the player's Stretch on, the picture fills the whole screen instead.
void BareXFullScreenScenario(bool stretch)
{
    e2e::XServer server;
    if (!server.Start(1280, 1024))
        GTEST_SKIP() << server.Why();
    e2e::XScreen screen(server.Display());
    ASSERT_TRUE(screen.Open());
    auto sandbox = std::make_shared<e2e::Sandbox>();
    WriteAnna(*sandbox, std::string("mFullScreen=\"0\" mStretchScreen=\"") + (stretch ? "1" : "0")
            + "\" mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\" "
              "mDifficultyLevel=\"resources/difficulties/easy.xml\"");
    e2e::Game game(sandbox);
    game.env = server.Environment();
    game.frameMs = 50;
    game.drawEveryFrame = true;
    game.timeoutSeconds = 300;
    // The valley at rest, then full screen (Alt+Enter), the pointer moved,
    // and back to the window: the test looks at the screen while the game
    // waits at each step.
    const int start = kSceneShown + 10;
    game.At(e2e::GameFrame(start), e2e::Signal("windowed"));
    game.At(e2e::GameFrame(start), e2e::WaitForSignal("looked at the window"));
    game.At(e2e::GameFrame(start + 1), e2e::Press(SDLK_RETURN, KMOD_LALT));
    game.At(e2e::GameFrame(start + 30), e2e::Signal("full"));
    game.At(e2e::GameFrame(start + 30), e2e::WaitForSignal("pointer moved"));
    game.At(e2e::GameFrame(start + 36), e2e::Signal("pointer drawn"));
    game.At(e2e::GameFrame(start + 36), e2e::WaitForSignal("looked at the pointer"));
    game.At(e2e::GameFrame(start + 37), e2e::Press(SDLK_RETURN, KMOD_LALT));
    // Where the game has the pointer in the window given back, the pointer
    // not moved since.
    game.At(e2e::GameFrame(start + 66), [](e2e::Pass&) {
        int x = 0, y = 0;
        CEngineLib::Instance()->window->GetCursorPos(x, y);
        LogLine("probe: pointer back at " + std::to_string(x) + "," + std::to_string(y) + " |");
    });
    game.At(e2e::GameFrame(start + 67), e2e::Signal("back"));
    game.At(e2e::GameFrame(start + 67), e2e::WaitForSignal("looked back"));
    game.CloseAtGameFrame(start + 68);
    e2e::Running running = game.Start();
    e2e::Sandbox& box = game.Box();

    ASSERT_TRUE(box.WaitForSignal("windowed", 240000));
    const std::array<int, 4> windowed = screen.GameWindow();
    const e2e::Image before = screen.Grab();
    box.Signal("looked at the window");
    ASSERT_TRUE(box.WaitForSignal("full", 240000));
    const std::array<int, 4> full = screen.GameWindow();
    const e2e::Image filled = screen.Grab();
    // The pointer to the sky at the screen's left, far from where it was.
    const int pointerX = 300, pointerY = 250;
    screen.MovePointer(pointerX, pointerY);
    box.Signal("pointer moved");
    ASSERT_TRUE(box.WaitForSignal("pointer drawn", 240000));
    const e2e::Image pointed = screen.Grab();
    box.Signal("looked at the pointer");
    ASSERT_TRUE(box.WaitForSignal("back", 240000));
    const std::array<int, 4> back = screen.GameWindow();
    const e2e::Image after = screen.Grab();
    box.Signal("looked back");
    e2e::Result run = running.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::string kind = stretch ? "stretched-" : "";
    before.KeepAsPng("side-menus-x11-" + kind + "windowed");
    filled.KeepAsPng("side-menus-x11-" + kind + "full-screen");
    pointed.KeepAsPng("side-menus-x11-" + kind + "full-screen-pointer");
    after.KeepAsPng("side-menus-x11-" + kind + "windowed-again");

    ASSERT_EQ(windowed[2], 1024) << "the window before";
    ASSERT_EQ(windowed[3], 768);
    EXPECT_EQ(full, (std::array<int, 4> { 0, 0, 1280, 1024 })) << "full screen covers the screen";
    EXPECT_EQ(back, windowed) << "and gives the window back as it was";
    // The pointer is read where it is in that window, not kept at the
    // point it had in the full screen's pixels (which there is another
    // point of the picture, lit up as if the pointer were on it).
    EXPECT_NE(ProbeLine(run.GameLog(), "pointer back at")
                  .find(" " + std::to_string(pointerX - back[0]) + "," + std::to_string(pointerY - back[1]) + " |"),
        std::string::npos)
        << ProbeLine(run.GameLog(), "pointer back at");

    // The design's points in the window and on the full screen: 1024 x 768
    // scaled by 1.25 to 1280 x 960, 32 pixels down (the picture whole,
    // bands above and below), or stretched to 1280 x 1024. Points in flat
    // parts of the valley: the moon, the door, the chest's lid, the hint
    // and notepad buttons near the corners, the sky at the top corners.
    auto onScreen = [stretch](int x, int y) {
        return stretch ? std::array<int, 2> { x * 5 / 4, y * 4 / 3 } : std::array<int, 2> { x * 5 / 4, 32 + y * 5 / 4 };
    };
    const int points[][2] = { { 820, 150 }, { 180, 520 }, { 650, 630 }, { 48, 712 }, { 976, 712 }, { 30, 20 },
        { 990, 30 } };
    auto nearlyEqual = [](const std::array<int, 4>& a, const std::array<int, 4>& b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 60;
    };
    for (const auto& point : points) {
        const std::array<int, 4> seen = before.At(windowed[0] + point[0], windowed[1] + point[1]);
        const std::array<int, 2> at = onScreen(point[0], point[1]);
        const std::array<int, 4> scaled = filled.At(at[0], at[1]);
        EXPECT_TRUE(nearlyEqual(seen, scaled)) << point[0] << "," << point[1] << ": " << seen[0] << "," << seen[1]
                                               << "," << seen[2] << " in the window, " << scaled[0] << ","
                                               << scaled[1] << "," << scaled[2] << " on the full screen";
        const std::array<int, 4> again = after.At(back[0] + point[0], back[1] + point[1]);
        EXPECT_TRUE(nearlyEqual(seen, again)) << point[0] << "," << point[1] << " in the window again";
    }
    if (!stretch) {
        EXPECT_LT(e2e::Brightness(filled.At(640, 10)), 30) << "the band above the picture";
        EXPECT_LT(e2e::Brightness(filled.At(640, 1013)), 30) << "the band below it";
    }

    // The game's pointer: what changed around the pointer between the two
    // looks begins where the pointer is (its point is its tip).
    int left = 1280, top = 1024;
    for (int y = pointerY - 60; y < pointerY + 60; ++y)
        for (int x = pointerX - 60; x < pointerX + 60; ++x)
            if (std::abs(e2e::Brightness(pointed.At(x, y)) - e2e::Brightness(filled.At(x, y))) > 60) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_NEAR(left, pointerX, 3) << "the pointer's left edge";
    EXPECT_NEAR(top, pointerY, 3) << "the pointer's top";
}

TEST(SideMenusInAnX11Window, FullScreenFillsABareXScreenWithThePictureWholeAndThePointerInPlace)
{
    BareXFullScreenScenario(false);
}

TEST(SideMenusInAnX11Window, StretchedFullScreenFillsABareXScreenAndThePointerStaysInPlace)
{
    BareXFullScreenScenario(true);
}

// A player whose game was left in full screen starts in it.
TEST(SideMenusInAnX11Window, AGameStartedInFullScreenFillsABareXScreen)
{
    e2e::XServer server;
    if (!server.Start(1280, 1024))
        GTEST_SKIP() << server.Why();
    e2e::XScreen screen(server.Display());
    ASSERT_TRUE(screen.Open());
    auto sandbox = std::make_shared<e2e::Sandbox>();
    WriteAnna(*sandbox, "mFullScreen=\"1\" mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\" "
                        "mDifficultyLevel=\"resources/difficulties/easy.xml\"");
    e2e::Game game(sandbox);
    game.env = server.Environment();
    game.drawEveryFrame = true;
    game.At(e2e::GameFrame(kSceneShown), e2e::Signal("shown"));
    game.At(e2e::GameFrame(kSceneShown), e2e::WaitForSignal("looked"));
    game.CloseAtGameFrame(kSceneShown + 1);
    e2e::Running running = game.Start();
    ASSERT_TRUE(game.Box().WaitForSignal("shown", 240000));
    const std::array<int, 4> window = screen.GameWindow();
    const e2e::Image shown = screen.Grab();
    game.Box().Signal("looked");
    e2e::Result run = running.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    shown.KeepAsPng("side-menus-x11-started-full-screen");
    EXPECT_EQ(window, (std::array<int, 4> { 0, 0, 1280, 1024 }));
    // The moon where the scaled picture puts it.
    EXPECT_GT(e2e::Brightness(shown.At(820 * 5 / 4, 32 + 150 * 5 / 4)), 600);
}

} // namespace
