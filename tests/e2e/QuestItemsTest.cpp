// Quest items answer clicks in the running demo: the lantern's tasks log,
// move the moon and raise a variable; the key lies hidden under a stone
// until a click pushes the stone aside; the book, whose lock needs the key,
// says so when clicked empty-handed; an item hidden by play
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
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
        BaseGUI* gui = BaseGUI::Current();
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

// The hint list, the stone's states and place, the key's visibility and
// whether "stone_move" was heard.
e2e::Action ReportStone(const std::string& tag)
{
    return [=](e2e::Pass&) {
        std::string line = "probe: " + tag + " hints [";
        if (auto* tasks = dynamic_cast<WidgetTasks*>(WidgetManager::Instance()->FindWidget("TasksList")))
            for (const std::string& id : tasks->HintIds())
                line += " " + id;
        line += " ]";
        QUItemManager* quest = QUItemManager::Instance();
        if (QUItem* stone = quest->FindItem("Stone"))
            line += " stone " + stone->mouseOverState + "/" + stone->mouseClickState;
        LMap* map = GameBoard::Instance()->gameMap.get();
        if (Node* stone = map ? map->GetNode("Stone") : nullptr)
            line += " at " + std::to_string(int(stone->x)) + "," + std::to_string(int(stone->y));
        if (Node* key = map ? map->GetNode("Key") : nullptr)
            line += std::string(" key ") + (key->visible ? "shown" : "hidden");
        SoundManager* sounds = SoundManager::Instance();
        int error = 0;
        const bool heard = audio::GetActivity(sounds->GetSoundHandle("Sound", "stone_move")) == audio::kPlaying
            || sounds->GetSoundTime("Sound", "stone_move", &error, true) > 0.0;
        LogLine(line + (heard ? " stone_move heard" : " stone_move silent") + " |");
    };
}

// Pixels of the key's gold in a rectangle of the frame (design units).
int GoldPixels(const e2e::Image& image, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            auto p = image.AtDesign(x, y);
            count += std::abs(p[0] - 214) < 30 && std::abs(p[1] - 178) < 30 && p[2] < 110 ? 1 : 0;
        }
    return count;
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
    game.At(e2e::GameFrame(kSceneShown + 6), e2e::ClickDesign(860, 712)); // the stone over the key
    // The stone has slid aside (0.8 s): the key.
    game.At(e2e::GameFrame(kSceneShown + 52), e2e::ClickDesign(880, 705));
    // The key is hidden by play: a click that reaches quest logic anyway
    // runs nothing.
    game.At(e2e::GameFrame(kSceneShown + 54), [](e2e::Pass&) { QUItemManager::Instance()->ClickItem("Key"); });
    game.CloseAtGameFrame(kSceneShown + 61);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: driver " + driver })) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: before LanternLit=1", "Game: Click item: Lantern",
                                      "Lantern: lit, the moon rises", "probe: after LanternLit=2",
                                      "Game: Click item: Lantern", "Lantern: already lit",
                                      "Stone: pushed aside, a key lies under it", "Game: Click item: Key",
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
    // In this copy the candle's look starts with an effect the game does not
    // know.
    std::string room = test::ReadFile(test::ResourcesPath("quitem/scene2_item.xml"));
    const std::string look = "<task taskID=\"debugMessage\" text=\"Candle: looked at\"/>";
    const size_t at = room.find(look);
    ASSERT_NE(at, std::string::npos);
    room.insert(at, "<task taskID=\"snuffCandle\"/>");
    game.Box().WriteResource("quitem/scene2_item.xml", room);
    game.At(e2e::GameFrame(1), ReportDriver());
    game.At(e2e::GameFrame(1), e2e::UnlockTheValleysDoor());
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
    // Not one of the random phrases (with their sound): the line says what
    // opens the book.
    std::string book = ProbeLine(log, "book");
    EXPECT_NE(book.find("say [say_book_locked] [The book's clasp is locked. The key from the valley might open it.] "
                        "item_found silent"),
        std::string::npos)
        << book;
    EXPECT_EQ(e2e::CountLines(log, "Book: opened with the key"), 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Book", "probe: book", "Game: Click item: Candle",
                                      "!Warning: bad qTaskID          :snuffCandle", "Candle: looked at" }))
        << run.Describe();
}

TEST(QuestItems, TheLanternLogsMovesTheMoonAndRaisesAVariableAndAHiddenKeyIgnoresClicks)
{
    LanternScenario({}, "offscreen", "quest");
}

TEST(QuestItems, ABookNeedingTheKeySaysWhatOpensItAndAnUnknownEffectLetsPlayGoOn) { BookScenario({}, "offscreen"); }

// The key lies hidden under the flat stone: a click at the key's place
// pushes the stone aside (it slides over 0.8 s, the key shows, the hint
// turns from the stone to the key); then the key can be taken, and the
// stone, clicked again, only says a line.
TEST(QuestItems, TheKeyLiesUnderTheStoneUntilAClickPushesTheStoneAside)
{
    constexpr int S = kSceneShown;
    e2e::Game game;
    game.At(e2e::GameFrame(S), ReportStone("covered"));
    game.At(e2e::GameFrame(S), e2e::Capture("covered"));
    game.At(e2e::GameFrame(S + 1), e2e::ClickDesign(860, 712));
    game.At(e2e::GameFrame(S + 3), ReportStone("pushed"));
    // Half way and at the end of the slide, the pointer off the stone.
    game.At(e2e::GameFrame(S + 4), e2e::MoveDesign(600, 300));
    game.At(e2e::GameFrame(S + 22), e2e::Capture("sliding"));
    game.At(e2e::GameFrame(S + 22), ReportStone("sliding"));
    game.At(e2e::GameFrame(S + 50), ReportStone("aside"));
    game.At(e2e::GameFrame(S + 50), e2e::Capture("aside"));
    game.At(e2e::GameFrame(S + 51), e2e::ClickDesign(860, 712));
    game.At(e2e::GameFrame(S + 54), ReportStone("key taken"));
    game.At(e2e::GameFrame(S + 55), e2e::ClickDesign(850, 640));
    game.At(e2e::GameFrame(S + 57), ReportSay("stone again"));
    game.CloseAtGameFrame(S + 58);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: covered", "Game: Click item: Stone",
                                      "Stone: pushed aside, a key lies under it", "probe: pushed", "probe: aside",
                                      "Game: Click item: Key", "Key: picked up", "probe: key taken",
                                      "Game: Click item: Stone", "probe: stone again" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Stone: pushed aside"), 1) << run.Describe();
    // The hint points at the stone while the key is hidden, then at the key.
    EXPECT_NE(ProbeLine(log, "covered").find("hints [ hint_move_stone ] stone use/push at 860,712 key hidden"),
        std::string::npos)
        << ProbeLine(log, "covered");
    EXPECT_NE(ProbeLine(log, "pushed").find("hints [ hint_find_key ] stone moved/moved at "), std::string::npos)
        << ProbeLine(log, "pushed");
    EXPECT_NE(ProbeLine(log, "pushed").find("key shown stone_move heard"), std::string::npos)
        << ProbeLine(log, "pushed");
    EXPECT_NE(ProbeLine(log, "aside").find("at 850,650 key shown"), std::string::npos) << ProbeLine(log, "aside");
    EXPECT_NE(ProbeLine(log, "key taken").find("hints [ hint_open_door ] stone moved/moved at 850,650 key hidden"),
        std::string::npos)
        << ProbeLine(log, "key taken");
    EXPECT_NE(ProbeLine(log, "stone again").find("say [say_stone_moved]"), std::string::npos)
        << ProbeLine(log, "stone again");

    // No gold of the key under the stone; the key's ring and shaft where
    // the stone lay once it has slid aside.
    e2e::Image covered = run.Frame("covered");
    e2e::Image sliding = run.Frame("sliding");
    e2e::Image aside = run.Frame("aside");
    ASSERT_FALSE(covered.Empty() || sliding.Empty() || aside.Empty());
    covered.KeepAsPng("quest_stone_covered");
    sliding.KeepAsPng("quest_stone_sliding");
    aside.KeepAsPng("quest_stone_aside");
    EXPECT_TRUE(e2e::Near(covered.AtDesign(860, 712), { 120, 122, 132 }, 50)) << "the stone over the key";
    EXPECT_EQ(GoldPixels(covered, 790, 670, 925, 760), 0);
    EXPECT_GT(GoldPixels(aside, 800, 690, 920, 760), 150);
    EXPECT_TRUE(e2e::Near(aside.AtDesign(850, 640), { 120, 122, 132 }, 50)) << "the stone aside";
    // Half way the stone stands between its two places.
    const std::string half = ProbeLine(log, "sliding");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(half.c_str() + half.find(" at ") + 4, "%d,%d", &x, &y), 2) << half;
    EXPECT_GT(y, 660) << half;
    EXPECT_LT(y, 702) << half;
}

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

TEST(QuestItemsInAnX11Window, ABookNeedingTheKeySaysWhatOpensItAndAnUnknownEffectLetsPlayGoOn)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    BookScenario(x.Environment(), "x11");
}

} // namespace
