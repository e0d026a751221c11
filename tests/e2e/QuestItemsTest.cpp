// Quest items answer clicks in the running demo: the lantern's tasks log,
// move the moon and raise a variable; an item whose task needs the key
// says a random phrase when clicked empty-handed; an item hidden by play
// ignores clicks; an unknown effect is a warning and play goes on. Each
// scenario runs headless and again in a real X11 window on a private X
// server.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/XServer.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/TTFFontManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/BaseGUI.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The cover that hides the first level's entry has faded out by then.
constexpr int kSceneShown = 30;
// The door's cover has faded out over the second scene by then.
constexpr int kSecondSceneShown = kSceneShown + 50;

std::string ProbeLine(const std::vector<std::string>& log, const std::string& tag)
{
    for (const std::string& line : log)
        if (line.find("probe: " + tag) != std::string::npos)
            return line;
    return {};
}

e2e::Action ReportVariable(const std::string& tag)
{
    return [=](e2e::Pass&) {
        LogLine("probe: " + tag + " LanternLit=" + std::to_string(VarDB::Instance()->GetInt("LanternLit", -1)));
    };
}

// The GUI's last speech line and whether the sound "item_found" was heard.
e2e::Action ReportSay(const std::string& tag)
{
    return [=](e2e::Pass&) {
        BaseGUI* gui = GameBoard::Instance()->gui;
        SoundManager* sounds = SoundManager::Instance();
        int error = 0;
        bool heard = audio::GetActivity(sounds->GetSoundHandle("Sound", "item_found")) == audio::kPlaying
            || sounds->GetSoundTime("Sound", "item_found", &error, true) > 0.0;
        LogLine("probe: " + tag + " say [" + gui->sayTextId + "] [" + Platform::Utf8FromWide(gui->sayText) + "] "
            + (heard ? "item_found heard" : "item_found silent"));
    };
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// The video driver the game runs on.
e2e::Action ReportDriver()
{
    return [](e2e::Pass&) {
        const char* driver = SDL_GetCurrentVideoDriver();
        LogLine(std::string("probe: driver ") + (driver ? driver : "none"));
    };
}

void LanternScenario(const Environment& env, const std::string& driver, const std::string& frames)
{
    e2e::Game game;
    game.env = env;
    game.At(e2e::GameFrame(1), ReportDriver());
    game.At(e2e::GameFrame(kSceneShown), ReportVariable("before"));
    game.At(e2e::GameFrame(kSceneShown), e2e::Capture("before"));
    game.At(e2e::GameFrame(kSceneShown + 1), e2e::ClickDesign(360, 640)); // the lantern
    game.At(e2e::GameFrame(kSceneShown + 2), ReportVariable("after"));
    // The moon glides for a second (50 frames of 20 ms).
    game.At(e2e::GameFrame(kSceneShown + 25), e2e::Capture("gliding"));
    game.At(e2e::GameFrame(kSceneShown + 60), e2e::Capture("after"));
    game.At(e2e::GameFrame(kSceneShown + 4), e2e::ClickDesign(360, 640)); // lit now
    game.At(e2e::GameFrame(kSceneShown + 6), e2e::ClickDesign(880, 705)); // the key
    // The key is hidden by play: a click that reaches quest logic anyway
    // runs nothing.
    game.At(e2e::GameFrame(kSceneShown + 8), [](e2e::Pass&) { QUItemManager::Instance()->ClickItem("Key"); });
    game.CloseAtGameFrame(kSceneShown + 61);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: driver " + driver })) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: before LanternLit=1", "Game: Click item: Lantern",
                                      "Lantern: lit, the moon rises", "probe: after LanternLit=2",
                                      "Game: Click item: Lantern", "Lantern: already lit", "Game: Click item: Key",
                                      "Key: picked up", "Game: Click item: Key" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Key: picked up"), 1) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "bad qTaskID"), 0) << run.Describe();

    // The moon went from (820, 150) to (720, 170).
    e2e::Image before = run.Frame("before");
    e2e::Image after = run.Frame("after");
    ASSERT_FALSE(before.Empty());
    ASSERT_FALSE(after.Empty());
    after.KeepAsPng(frames + "_lantern_lit");
    EXPECT_TRUE(e2e::Near(before.AtDesign(820, 150), { 250, 244, 214 })) << "the moon where it was";
    EXPECT_TRUE(e2e::Near(before.AtDesign(700, 170), { 37, 30, 67 }, 40)) << "night sky";
    EXPECT_TRUE(e2e::Near(after.AtDesign(700, 170), { 250, 244, 214 })) << "the moon where it went";
    EXPECT_TRUE(e2e::Near(after.AtDesign(860, 150), { 37, 30, 67 }, 40)) << "night sky where it was";
    // Half way through its time the eased moon stands between the two.
    e2e::Image gliding = run.Frame("gliding");
    ASSERT_FALSE(gliding.Empty());
    gliding.KeepAsPng(frames + "_moon_gliding");
    EXPECT_TRUE(e2e::Near(gliding.AtDesign(770, 160), { 250, 244, 214 })) << "the moon half way";
    EXPECT_TRUE(e2e::Near(gliding.AtDesign(880, 150), { 37, 30, 67 }, 40)) << "night sky behind it";
}

void BookScenario(const Environment& env, const std::string& driver)
{
    e2e::Game game;
    game.env = env;
    game.At(e2e::GameFrame(1), ReportDriver());
    game.At(e2e::GameFrame(kSceneShown), e2e::ClickDesign(180, 520)); // the door
    game.At(e2e::GameFrame(kSecondSceneShown), ReportSay("before"));
    game.At(e2e::GameFrame(kSecondSceneShown + 1), e2e::ClickDesign(240, 400)); // the book
    game.At(e2e::GameFrame(kSecondSceneShown + 2), ReportSay("book"));
    game.At(e2e::GameFrame(kSecondSceneShown + 3), e2e::ClickDesign(400, 366)); // the candle
    game.CloseAtGameFrame(kSecondSceneShown + 5);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: driver " + driver })) << run.Describe();
    EXPECT_NE(ProbeLine(log, "before").find("say [] [] item_found silent"), std::string::npos) << run.Describe();
    std::string book = ProbeLine(log, "book");
    EXPECT_NE(book.find("item_found heard"), std::string::npos) << run.Describe();
    EXPECT_EQ(book.find("say [] "), std::string::npos) << "a line of the random phrases: " << book;
    EXPECT_EQ(book.find("[]"), std::string::npos) << "with its text: " << book;
    EXPECT_EQ(e2e::CountLines(log, "Book: opened with the key"), 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Book", "probe: book", "Game: Click item: Candle",
                                      "!Warning: bad qTaskID          :snuffCandle", "Candle: play goes on" }))
        << run.Describe();
}

TEST(QuestItems, TheLanternLogsMovesTheMoonAndRaisesAVariableAndAHiddenKeyIgnoresClicks)
{
    LanternScenario({}, "offscreen", "quest");
}

TEST(QuestItems, ABookNeedingTheKeySaysAPhraseAndAnUnknownEffectLetsPlayGoOn) { BookScenario({}, "offscreen"); }

e2e::Action ReportFont(const std::string& tag, const std::string& font)
{
    return [=](e2e::Pass&) {
        TTF_FontManager* fonts = TTF_FontManager::Instance();
        LogLine("probe: " + tag + " " + font + (fonts->GetFont(font) ? " known" : " unknown") + ", fonts "
            + std::to_string(fonts->GetFontCount()));
    };
}

// With debug mode on, Ctrl+R reloads texts, scripts, quest data, fonts and
// windows in place and comes back to the level with the player's progress.
TEST(QuestItems, TheDebugReloadReadsEverythingAgainAndKeepsTheGame)
{
    e2e::Game game;
    game.Box().WriteResource("cfg/debug.xml",
        "<SettingList><InitVars><var varID=\"DebugModeEnabled\" varVal=\"1\"/>"
        "<var varID=\"CheatsOn\" varVal=\"1\"/></InitVars></SettingList>");
    const std::string fontsFile = game.Box().Resources() + "/SettingFonts.xml";
    game.At(e2e::GameFrame(kSceneShown + 1), e2e::ClickDesign(360, 640)); // the lantern
    // The fonts list gains an alias while the game runs.
    game.At(e2e::GameFrame(kSceneShown + 5), [fontsFile](e2e::Pass&) {
        std::ifstream in(fontsFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.find("</InitFontsAlias>"), 0, "<font fontAliasID=\"Reloaded\" fontID=\"Main\"/>");
        std::ofstream(fontsFile, std::ios::trunc) << text;
    });
    game.At(e2e::GameFrame(kSceneShown + 6), ReportFont("before", "Reloaded"));
    game.At(e2e::GameFrame(kSceneShown + 7), e2e::Press(SDLK_r, KMOD_LCTRL));
    game.At(e2e::GameFrame(kSceneShown + 9), ReportFont("after", "Reloaded"));
    game.At(e2e::GameFrame(kSceneShown + 9), ReportVariable("after reload"));
    constexpr int kBack = kSceneShown + 9 + kSceneShown;
    game.At(e2e::GameFrame(kBack), e2e::Capture("reloaded"));
    game.At(e2e::GameFrame(kBack + 1), e2e::ClickDesign(360, 640));
    game.CloseAtGameFrame(kBack + 3);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Lantern", "Lantern: lit, the moon rises",
                                      "probe: before Reloaded unknown, fonts 4", "begin reload texts",
                                      "end reload texts  : OK", "Cash reset", "begin lua reload", "end lua reload",
                                      "begin Reload QuDBase  : ...", "free QuDBase  : ...", "free QuDBase  : OK",
                                      "begin Reload LevelManager  : ...", "end Reload LevelManager  : OK",
                                      "begin Reload QuItemManager  : ...", "end Reload QuItemManager  : OK",
                                      "end Reload QuDBase  : OK", "begin Reload Resources  : ...",
                                      "end Reload Resources  : OK", "begin Reload Widgets  : ...",
                                      "Game: Loading map file: ", "end Reload Widgets  : OK",
                                      "probe: after Reloaded known, fonts 4", "probe: after reload LanternLit=2",
                                      "Game: Click item: Lantern", "Lantern: already lit" }))
        << run.Describe();
    // Every window read its map again.
    int begin = e2e::FindLine(log, "begin Reload Widgets");
    int end = e2e::FindLine(log, "end Reload Widgets");
    ASSERT_GE(begin, 0);
    int maps = 0;
    for (int i = begin; i < end; ++i)
        maps += log[size_t(i)].find("Game: Loading map file: ") != std::string::npos
            && log[size_t(i)].find("/maps/GUI/") != std::string::npos;
    EXPECT_GE(maps, 10) << run.Describe();
    for (int i = e2e::FindLine(log, "begin Reload QuDBase"); i >= 0 && i < end; ++i)
        EXPECT_EQ(log[size_t(i)].find("!Warning"), std::string::npos) << log[size_t(i)];

    // The level was entered again from its map: the moon, which is no quest
    // item and so keeps no place in the saved game, stands where the map
    // puts it, as after a restart.
    e2e::Image reloaded = run.Frame("reloaded");
    ASSERT_FALSE(reloaded.Empty());
    reloaded.KeepAsPng("quest_debug_reloaded");
    EXPECT_TRUE(e2e::Near(reloaded.AtDesign(820, 150), { 250, 244, 214 })) << "the moon where the map has it";
}

// The same in a real window: SDL's x11 driver on a private X server.
TEST(QuestItemsInAnX11Window, TheLanternLogsMovesTheMoonAndRaisesAVariableAndAHiddenKeyIgnoresClicks)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    LanternScenario(x.Environment(), "x11", "quest_x11");
}

TEST(QuestItemsInAnX11Window, ABookNeedingTheKeySaysAPhraseAndAnUnknownEffectLetsPlayGoOn)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    BookScenario(x.Environment(), "x11");
}

} // namespace
