// The tutorial in the running demo: a profile never asked entering the
// valley is asked first; after Yes the board goes dark but for a hole over
// the lantern, a click in the hole lights the lantern and turns the page,
// the end of the chapter is counted in the save and the answer in the
// players file; taking the lantern brings the delayed chapter at the bar's
// first slot. A profile that answers No never sees a chapter.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "quest/Tutorial.h"
#include "menus/WidgetTutorial.h"
#include "scene/GameBoard.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

// Design points: the lantern, a point of the sky far from the panel and the
// moon's way, the question's Yes and No (window at 312,284; buttons at
// 104,160 and 296,160).
constexpr int kLanternX = 360, kLanternY = 640;
constexpr int kInHoleX = 360, kInHoleY = 675;
constexpr int kSkyX = 950, kSkyY = 300;
constexpr int kYesX = 416, kYesY = 444;
constexpr int kNoX = 608, kNoY = 444;

void WriteNewProfile(e2e::Sandbox& box)
{
    const std::string save = box.SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Tia\" mId=\"Tia\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\"/></mPlayers></cPManager>\n";
}

// "probe: <tag> ask shown|hidden overlay shown|hidden page <id>|none chapter <id>"
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        WidgetBase* ask = windows->FindWidget("WindowTutorialAsk");
        auto* overlay = dynamic_cast<WidgetTutorialMain*>(windows->FindWidget("WindowTutorialMain"));
        const TutorialPage* page = overlay ? overlay->CurrentPage() : nullptr;
        LogLine("probe: " + tag + " ask " + (ask && ask->shown ? "shown" : "hidden") + " overlay "
            + (overlay && overlay->shown ? "shown" : "hidden") + " page " + (page ? page->id : "none") + " held ["
            + (overlay ? overlay->heldContainer : "") + "] |");
    };
}

TEST(Tutorial, ANewPlayerSaysYesAndIsWalkedThroughTheValley)
{
    e2e::Game game;
    game.tutorial = true;
    game.frameMs = 50;
    WriteNewProfile(game.Box());
    game.At(e2e::GameFrame(40), Report("asked"));
    game.At(e2e::GameFrame(40), e2e::Capture("asked"));
    game.At(e2e::GameFrame(40), e2e::MoveDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(42), e2e::ClickDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(70), Report("lantern"));
    game.At(e2e::GameFrame(70), e2e::Capture("dark"));
    game.At(e2e::GameFrame(71), e2e::MoveDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(73), e2e::ClickDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(74), Report("strict"));
    game.At(e2e::GameFrame(75), e2e::MoveDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(77), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(80), Report("door"));
    game.At(e2e::GameFrame(81), e2e::MoveDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(83), e2e::ClickDesign(kSkyX, kSkyY));
    game.At(e2e::GameFrame(84), Report("ended"));
    game.At(e2e::GameFrame(110), e2e::Capture("light"));
    // Looked at once more, the lantern can be taken; the bar's chapter
    // comes 1.5 s (30 frames) after the take.
    game.At(e2e::GameFrame(111), e2e::MoveDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(113), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(140), e2e::ClickDesign(kLanternX, kLanternY));
    game.At(e2e::GameFrame(150), Report("waiting"));
    game.At(e2e::GameFrame(200), Report("bag"));
    game.At(e2e::GameFrame(200), e2e::Capture("bag"));
    game.CloseAtGameFrame(201);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    EXPECT_NE(ProbeLine(log, "asked").find(" ask shown overlay hidden "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "lantern").find(" ask hidden overlay shown page tut_lantern "), std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "strict").find(" page tut_lantern "), std::string::npos) << "a press beside the hole";
    EXPECT_NE(ProbeLine(log, "door").find(" page tut_door "), std::string::npos) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: strict", "Game: Click item: Lantern", "probe: door" }))
        << "the press in the hole reached the lantern too\n"
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "ended").find(" page none "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "waiting").find(" overlay hidden "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "bag").find(" overlay shown page tut_bag held [Inventory] "), std::string::npos)
        << run.Describe();

    // Dark everywhere but in the hole over the lantern.
    e2e::Image dark = run.Frame("dark");
    e2e::Image light = run.Frame("light");
    ASSERT_FALSE(dark.Empty());
    ASSERT_FALSE(light.Empty());
    dark.KeepAsPng("tutorial_dark");
    run.Frame("asked").KeepAsPng("tutorial_asked");
    run.Frame("bag").KeepAsPng("tutorial_bag");
    light.KeepAsPng("tutorial_light");
    EXPECT_TRUE(e2e::Near(dark.AtDesign(kInHoleX, kInHoleY),
        { light.AtDesign(kInHoleX, kInHoleY)[0], light.AtDesign(kInHoleX, kInHoleY)[1],
            light.AtDesign(kInHoleX, kInHoleY)[2] },
        12))
        << "the hole shows the lantern as it is";
    const int skyLit = e2e::Brightness(light.AtDesign(kSkyX, kSkyY));
    const int skyDark = e2e::Brightness(dark.AtDesign(kSkyX, kSkyY));
    EXPECT_LT(skyDark, 100) << "dark outside the hole";
    EXPECT_LT(skyDark, skyLit / 2 + 60);
    EXPECT_TRUE(e2e::Near(dark.AtDesign(10, 10), { 12, 16, 32 }, 40)) << "the mask colour over the scene";

    const std::string save = run.SaveFile("Tia.xml");
    EXPECT_NE(save.find("<index id=\"TutorialChapters\" value=\"1\""), std::string::npos) << save;
    const std::string users = run.SaveFile("users.xml");
    EXPECT_NE(users.find("mTutorialEnable=\"1\""), std::string::npos) << users;
    EXPECT_NE(users.find("mTutorialEnableAsked=\"1\""), std::string::npos) << users;
}

TEST(Tutorial, APlayerWhoSaysNoNeverSeesAChapter)
{
    e2e::Game game;
    game.tutorial = true;
    game.frameMs = 50;
    WriteNewProfile(game.Box());
    game.At(e2e::GameFrame(40), Report("asked"));
    game.At(e2e::GameFrame(40), e2e::MoveDesign(kNoX, kNoY));
    game.At(e2e::GameFrame(42), e2e::ClickDesign(kNoX, kNoY));
    game.At(e2e::GameFrame(70), Report("answered"));
    // Lit, looked at and taken: the lantern asks for the bar's chapter.
    for (int frame : { 71, 91, 111 }) {
        game.At(e2e::GameFrame(frame), e2e::MoveDesign(kLanternX, kLanternY));
        game.At(e2e::GameFrame(frame + 2), e2e::ClickDesign(kLanternX, kLanternY));
    }
    for (int frame = 120; frame <= 200; frame += 10)
        game.At(e2e::GameFrame(frame), Report("later"));
    game.CloseAtGameFrame(201);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();

    EXPECT_NE(ProbeLine(log, "asked").find(" ask shown "), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "answered").find(" ask hidden overlay hidden "), std::string::npos) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Lantern: taken"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: later ask hidden overlay hidden"), 9) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Tutorial chapter not found"), 0);
    const std::string users = run.SaveFile("users.xml");
    EXPECT_NE(users.find("mTutorialEnable=\"0\""), std::string::npos) << users;
    EXPECT_NE(users.find("mTutorialEnableAsked=\"1\""), std::string::npos) << users;
}

} // namespace
