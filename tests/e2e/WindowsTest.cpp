// The demo's windows in the running game: every window of the GUI layout
// map is registered from number 35 in layout order, one per pass of the
// loading screen (then, on a first start, the name dialog), and the modal
// pause window dims the game under it to about half until a click outside
// closes it; the rank notice goes with the level it was shown on.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "engine/TTFFont.h"
#include "engine/TTFFontManager.h"
#include "quest/Score.h"
#include "menus/WidgetScoreDialog.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"
#include "scene/VideoNode.h"
#include "tests/support/TestSupport.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;

// Logs how many windows are registered.
e2e::Action ReportCount()
{
    return [](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Peek();
        LogLine("probe: windows " + std::to_string(windows ? windows->Widgets().size() : 0));
    };
}

// Logs the registry as "name@number" in registration order.
e2e::Action ReportRegistry()
{
    return [](e2e::Pass&) {
        WidgetManager* windows = WidgetManager::Instance();
        std::string line = "probe: registry";
        for (WidgetBase* window : windows->Widgets())
            line += " " + window->name + "@" + std::to_string(windows->NumberOf(window));
        LogLine(line);
    };
}

// The window ids of the demo's layout map in its order (without the dialog
// template, which is no window).
std::vector<std::string> DemoLayoutOrder()
{
    tinyxml2::XMLDocument document;
    document.LoadFile(test::ResourcesPath("maps/GUI/Inventory.xml").c_str());
    InventoryMap map;
    map.Parse(document.FirstChildElement("map"));
    std::vector<std::string> ids;
    for (const auto& record : map.order)
        if (record.id != "WidgetDialogBox")
            ids.push_back(record.id);
    LayoutVariable::Registry().clear();
    return ids;
}

TEST(Windows, TheDemoWindowsRegisterInLayoutOrderOnePerLoadingPass)
{
    e2e::Game game;
    // Every loading pass, however many the loader thread's pace makes:
    // the windows start once its work is done, which on a busy machine
    // may be many hundreds of passes in.
    game.At(e2e::EveryLoadingPass(), ReportCount());
    game.At(e2e::GameFrame(1), ReportRegistry());
    game.CloseAtGameFrame(2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "widget without map"), 0) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Game: Load inventory map error"), 0) << run.Describe();

    std::vector<std::string> order = DemoLayoutOrder();
    ASSERT_GT(order.size(), 30u);
    std::string expected = "probe: registry InGameWidgets@35";
    for (size_t i = 0; i < order.size(); ++i)
        expected += " " + order[i] + "@" + std::to_string(36 + int(i));
    // On a first start the name dialog is made in a loading frame of its
    // own after them, so that the game's first frame does not carry it.
    expected += " WindowAddPlayerName@" + std::to_string(36 + int(order.size()));
    int at = e2e::FindLine(log, "probe: registry ");
    ASSERT_GE(at, 0) << run.Describe();
    EXPECT_EQ(log[size_t(at)], expected);

    // The count grows by at most one window per loading pass, up to every
    // window of the map and the name dialog.
    std::vector<int> counts;
    for (const std::string& line : log)
        if (line.rfind("probe: windows ", 0) == 0)
            counts.push_back(std::atoi(line.c_str() + 15));
    ASSERT_FALSE(counts.empty());
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts[i] - counts[i - 1], 1) << "pass " << i;
    EXPECT_EQ(counts.back(), int(order.size()) + 2);
    EXPECT_GE(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 1; }), int(order.size()) - 1);
}

// The median of after / before over the pixels outside the rectangle
// (window pixels) that are bright enough to tell.
double MedianRatio(const e2e::Image& before, const e2e::Image& after, std::array<int, 2> a, std::array<int, 2> b)
{
    std::vector<double> ratios;
    for (int y = 0; y < before.height; y += 2)
        for (int x = 0; x < before.width; x += 2) {
            if (x >= a[0] - 4 && x < b[0] + 4 && y >= a[1] - 4 && y < b[1] + 4)
                continue;
            int was = e2e::Brightness(before.At(x, y));
            if (was < 90)
                continue;
            ratios.push_back(double(e2e::Brightness(after.At(x, y))) / was);
        }
    if (ratios.empty())
        return 0.0;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

TEST(Windows, TheModalPauseWindowDimsTheGameToAboutHalfUntilAClickOutsideClosesIt)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), e2e::Capture("before"));
    game.At(e2e::GameFrame(kSceneShown + 1), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(kSceneShown + 20), e2e::Capture("dimmed"));
    game.At(e2e::GameFrame(kSceneShown + 21), e2e::ClickDesign(100, 120));
    game.At(e2e::GameFrame(kSceneShown + 40), e2e::Capture("after"));
    game.CloseAtGameFrame(kSceneShown + 41);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    e2e::Image before = run.Frame("before");
    e2e::Image dimmed = run.Frame("dimmed");
    e2e::Image after = run.Frame("after");
    ASSERT_FALSE(before.Empty() || dimmed.Empty() || after.Empty());
    dimmed.KeepAsPng("windows_pause_dimmed");
    // The pause window's panel: 480 x 320 at (272, 224).
    auto a = e2e::DesignToWindow(before.width, before.height, 272, 224);
    auto b = e2e::DesignToWindow(before.width, before.height, 752, 544);
    const double dim = MedianRatio(before, dimmed, a, b);
    EXPECT_GT(dim, 0.42) << run.Describe();
    EXPECT_LT(dim, 0.58);
    // The panel is drawn at full brightness over the dimmed game: its gold
    // rim at the top edge.
    auto rim = e2e::DesignToWindow(before.width, before.height, 512, 225);
    EXPECT_TRUE(e2e::Near(dimmed.At(rim[0], rim[1]), { 214, 170, 84 }, 40));
    // The click outside closed it, and the scene took no click meanwhile.
    const double back = MedianRatio(before, after, a, b);
    EXPECT_GT(back, 0.9);
    EXPECT_EQ(e2e::CountLines(run.GameLog(), "Game: Click item"), 0) << run.Describe();
}

// The rank notice slides in at the top left (6..312, 4..80) when the
// keeper's room is entered with a new rank pending and hides by itself
// after 5 s. The player leaves for the valley before that: the notice must
// not stand over the valley, and a click there goes to the valley's things.
TEST(Windows, TheRankNoticeGoesWithTheLevelItWasShownOn)
{
    constexpr int kRoom = kSceneShown + 40;
    constexpr int kValley = kRoom + 60;
    auto report = [](const std::string& where) {
        return [where](e2e::Pass&) {
            WidgetBase* notice = WidgetManager::Instance()->FindWidget("WindowScore");
            LogLine("probe: notice in the " + where + " "
                + (!notice ? "none" : notice->isVisible ? "visible" : "hidden"));
        };
    };
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) {
        Score::Instance()->ChangeIndexValue("MiniGameCompleted", 1, true, false);
    });
    game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel("scene2"));
    game.At(e2e::GameFrame(kRoom), report("room"));
    game.At(e2e::GameFrame(kRoom), e2e::Capture("room"));
    game.At(e2e::GameFrame(kRoom + 1), e2e::EnterLevel("scene1"));
    game.At(e2e::GameFrame(kValley), report("valley"));
    game.At(e2e::GameFrame(kValley), e2e::Capture("valley"));
    game.At(e2e::GameFrame(kValley), e2e::MoveDesign(650, 650));
    game.At(e2e::GameFrame(kValley + 2), e2e::ClickDesign(650, 650)); // the chest
    game.CloseAtGameFrame(kValley + 4);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map scene2", "probe: notice in the room visible",
                                      "Load Level Map scene1", "probe: notice in the valley hidden",
                                      "Game: Click item: Chest" }))
        << run.Describe();
    e2e::Image room = run.Frame("room");
    e2e::Image valley = run.Frame("valley");
    ASSERT_FALSE(room.Empty() || valley.Empty());
    room.KeepAsPng("windows_rank_notice_in_the_room");
    valley.KeepAsPng("windows_rank_notice_gone_in_the_valley");
    // The notice's dark blue panel, then the valley's night sky there.
    EXPECT_TRUE(e2e::Near(room.AtDesign(160, 74), { 36, 44, 68 }, 12));
    EXPECT_FALSE(e2e::Near(valley.AtDesign(160, 74), { 36, 44, 68 }, 12));
}

struct Box {
    std::string what;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Overlaps(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    std::string Describe() const
    {
        return what + " (" + std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(right) + ","
            + std::to_string(bottom) + ")";
    }
};

// The text a text node shows: the last one set, else the one its map
// names.
std::wstring ShownText(const TextNode& text)
{
    if (!text.text.empty())
        return text.text;
    tinyxml2::XMLDocument map;
    if (map.LoadFile(text.mapFile.c_str()) != tinyxml2::XML_SUCCESS)
        return L"";
    const tinyxml2::XMLElement* nodes = map.RootElement()->FirstChildElement("nodes");
    for (const tinyxml2::XMLElement* e = nodes ? nodes->FirstChildElement("textnode") : nullptr; e;
         e = e->NextSiblingElement("textnode"))
        if (e->Attribute("item_id", text.name.c_str()) && e->Attribute("text"))
            return TextNode::LookUpText(UTFTextMap::Game, e->Attribute("text"));
    return L"";
}

// The part of a text node's box its lines take, as it lays them out.
Box TextBox(TextNode& node, const Box& area)
{
    TTF_Font* font = TTF_FontManager::Instance()->GetFont(node.font);
    const std::wstring text = ShownText(node);
    if (!font || text.empty())
        return area;
    font->LoadGlyphs(text);
    int lines = 0, height = 0;
    font->MeasureText(text, area.right - area.left, true, 0.0f, true, lines, height);
    const TTF_WrappedText wrapped = font->WrapText(text, area.right - area.left, true, 0.0f, true);
    const int width = std::min(font->GetTextWidth(wrapped.text, 0.0f, true), area.right - area.left);
    height = std::min(height, area.bottom - area.top);
    Box box = area;
    if (node.layoutFlags & 0x2)
        box.left = (area.left + area.right - width) / 2;
    else if (node.layoutFlags & 0x4)
        box.left = area.right - width;
    box.right = box.left + width;
    if (node.layoutFlags & 0x10)
        box.top = (area.top + area.bottom - height) / 2;
    else if (node.layoutFlags & 0x20)
        box.top = area.bottom - height;
    box.bottom = box.top + height;
    return box;
}

// What a player sees or clicks on the screen: every thing of the level's
// map, shown now or later (a text by the lines it draws, a video with its
// subtitle box), apart from backdrops, and every other window on the
// screen.
std::vector<Box> ThingsOnTheScreen(const std::string& except)
{
    std::vector<Box> boxes;
    LMap* map = GameBoard::Instance()->gameMap.get();
    for (Node* node : map ? map->AllNodes() : std::vector<Node*> {}) {
        const int w = node->regionWidth > 0 ? node->regionWidth : node->GetWidth();
        const int h = node->regionHeight > 0 ? node->regionHeight : node->GetHeight();
        if (w <= 0 || h <= 0 || (w >= 1024 && h >= 768))
            continue;
        const float sw = float(w) * node->GetScaleX(), sh = float(h) * node->GetScaleY();
        const float x = node->GetPosX() - node->hotSpotX * sw, y = node->GetPosY() - node->hotSpotY * sh;
        Box box { node->name, int(x), int(y), int(x + sw), int(y + sh) };
        if (auto* text = dynamic_cast<TextNode*>(node))
            box = TextBox(*text, box);
        boxes.push_back(box);
        if (auto* video = dynamic_cast<VideoNode*>(node)) {
            const VideoSubtitleLayout& sub = video->subtitleLayout;
            boxes.push_back(Box { node->name + " subtitles", sub.x - sub.width / 2, sub.y - sub.height / 2,
                sub.x + sub.width / 2, sub.y + sub.height / 2 });
        }
    }
    for (WidgetBase* window : WidgetManager::Instance()->Widgets())
        if (window->isVisible && window->name != except && (window->width < 1024 || window->height < 768))
            boxes.push_back(Box { "window " + window->name, window->x, window->y, window->x + window->width,
                window->y + window->height });
    return boxes;
}

// The main inventory bar in each level, the levels entered by code one
// after another (the player's way through them is the playthroughs'): in
// each quest scene it rises when the mouse comes onto its strip, and risen it hides no thing of the
// scene (a named node, scenery "t_..." aside; more than a third of it under
// the bar); on the pages read like a
// story (the letter, the ending, the bonus game) it is not there at all.
TEST(Windows, TheRisenInventoryBarHidesNoThingAndStaysOffTheStoryPages)
{
    const char* quests[] = { "scene1", "scene2", "PuzzleGallery" };
    const char* stories[] = { "letter", "ending", "bonus1", "bonus2" };
    constexpr int kEntered = 45, kRisen = 30, kStep = kEntered + kRisen + 5;
    e2e::Game game;
    int frame = kSceneShown;
    for (const char* level : quests) {
        const std::string name = level;
        game.At(e2e::GameFrame(frame), e2e::EnterLevel(name));
        game.At(e2e::GameFrame(frame + kEntered), e2e::MoveDesign(512, 760));
        game.At(e2e::GameFrame(frame + kEntered + kRisen), [name](e2e::Pass& pass) {
            WidgetBase* bar = WidgetManager::Instance()->FindWidget("Inventory");
            const Box box { "the bar", bar->x, bar->y, bar->x + bar->width, bar->y + bar->height };
            LogLine("probe: bar in " + name + (bar->isVisible ? " at " : " hidden at ") + box.Describe());
            // Hidden: more than a third of the thing under the bar (the
            // valley's lantern and chest stand with their feet behind it).
            for (const Box& thing : ThingsOnTheScreen("Inventory")) {
                if (thing.what.rfind("t_", 0) == 0 || thing.what.rfind("window ", 0) == 0)
                    continue;
                const long covered = long(std::max(0, std::min(box.right, thing.right) - std::max(box.left, thing.left)))
                    * std::max(0, std::min(box.bottom, thing.bottom) - std::max(box.top, thing.top));
                const long area = long(thing.right - thing.left) * (thing.bottom - thing.top);
                if (area > 0 && 3 * covered > area)
                    LogLine("probe: the risen bar hides " + thing.Describe() + " in " + name);
            }
            pass.Capture(name);
        });
        game.At(e2e::GameFrame(frame + kEntered + kRisen + 1), e2e::MoveDesign(512, 300));
        frame += kStep;
    }
    for (const char* level : stories) {
        const std::string name = level;
        game.At(e2e::GameFrame(frame), e2e::EnterLevel(name));
        game.At(e2e::GameFrame(frame + kEntered + kRisen), [name](e2e::Pass& pass) {
            WidgetBase* bar = WidgetManager::Instance()->FindWidget("Inventory");
            if (bar->isVisible && bar->onScreen)
                LogLine("probe: the bar shows over " + name + " at " + std::to_string(bar->x) + ","
                    + std::to_string(bar->y));
            pass.Capture(name);
        });
        frame += kStep;
    }
    game.maxGameFrames = frame + 100;
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    for (const char* level : quests) {
        EXPECT_GE(e2e::FindLine(log, std::string("probe: bar in ") + level + " at "), 0) << level;
        run.Frame(level).KeepAsPng(std::string("windows_risen_bar_in_") + level);
    }
    for (const char* level : stories)
        run.Frame(level).KeepAsPng(std::string("windows_no_bar_over_") + level);
    for (const std::string& line : log)
        if (line.find("probe: the risen bar hides") != std::string::npos
            || line.find("probe: the bar shows over") != std::string::npos)
            ADD_FAILURE() << line;
}

// Every level a rank notice can come up on (the back levels of the puzzles
// that count, and the ending after the letter), each with one of the
// demo's ranks: the notice, once in place, covers nothing of the level
// and no other window, and each rank's texts fit it.
TEST(Windows, TheRankNoticeCoversNothingOfTheLevelsItComesUpOn)
{
    const struct {
        const char* level;
        const char* ranking;
        const char* rank;
    } table[] = { { "scene2", "puzzles", "first" }, { "scene1", "thrifty", "fine" }, { "attic", "puzzles", "many" },
        { "PuzzleGallery", "puzzles", "first" }, { "ending", "keeper", "found" } };
    constexpr int kEntered = 45, kInPlace = 30, kStep = kEntered + kInPlace + 5;
    e2e::Game game;
    int frame = kSceneShown;
    for (const auto& row : table) {
        const std::string level = row.level, ranking = row.ranking, rank = row.rank;
        game.At(e2e::GameFrame(frame), e2e::EnterLevel(level));
        game.At(e2e::GameFrame(frame + kEntered), [ranking, rank](e2e::Pass&) {
            auto* notice = dynamic_cast<WidgetScoreDialog*>(WidgetManager::Instance()->FindWidget("WindowScore"));
            notice->SetRank(ranking, rank);
            notice->RequestShow(false);
        });
        game.At(e2e::GameFrame(frame + kEntered + kInPlace), [level](e2e::Pass& pass) {
            WidgetBase* notice = WidgetManager::Instance()->FindWidget("WindowScore");
            const Box box { "the notice", notice->x, notice->y, notice->x + notice->width, notice->y + notice->height };
            LogLine("probe: notice over " + level + (notice->isVisible ? " at " : " hidden at ") + box.Describe());
            for (const Box& thing : ThingsOnTheScreen("WindowScore"))
                if (box.Overlaps(thing))
                    LogLine("probe: the notice covers " + thing.Describe() + " in " + level);
            pass.Capture(level);
        });
        game.At(e2e::GameFrame(frame + kEntered + kInPlace + 1),
            [](e2e::Pass&) { WidgetManager::Instance()->FindWidget("WindowScore")->HideNow(); });
        frame += kStep;
    }
    game.maxGameFrames = frame + 100;
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    const std::vector<std::string> log = run.GameLog();
    for (const auto& row : table) {
        EXPECT_GE(e2e::FindLine(log, std::string("probe: notice over ") + row.level + " at the notice (6,4 to 312,80)"),
            0)
            << row.level << "\n"
            << run.Describe();
        run.Frame(row.level).KeepAsPng(std::string("windows_rank_notice_over_") + row.level);
    }
    for (const std::string& line : log)
        if (line.find("probe: the notice covers") != std::string::npos
            || line.find("does not fit its box") != std::string::npos)
            ADD_FAILURE() << line;
}

} // namespace
