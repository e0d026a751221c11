// Escape over every window the demo opens, through the window system: the
// key closes (or cancels) the topmost thing that can be closed and nothing
// else, and it never opens the pause menu over a modal window. Each row
// opens its window the player's way where a player can (the main menu's
// buttons, the interface's buttons, a click on the chest), else as the
// game opens it, presses Escape and looks at what is shown before and
// after.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "menus/WidgetPlayers.h"
#include "menus/WidgetInputDialogBox.h"
#include "quest/QUItemManager.h"
#include "scene/ComplexNodeManager.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetQuestHintDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
// Where a row starts: the scene shown (or the menu over it), a little
// later.
constexpr int kStart = kSceneShown + 10;

// Design points of the buttons a player presses.
struct Spot {
    int x;
    int y;
};
constexpr Spot kPlay { 512, 330 }, kPlayers { 512, 384 }, kOptions { 512, 438 }, kHelp { 512, 492 },
    kScores { 512, 546 }, kExtras { 512, 600 }, kCredits { 512, 654 };
// The players window's New (window at 192,184).
constexpr Spot kNewPlayer { 192 + 525, 184 + 140 };
// The interface: the menu and diary buttons (at 932,0), the guide (at
// 20,684); the pause menu's Options (at 272,224).
constexpr Spot kMenuButton { 932 + 36, 56 }, kDiary { 932 + 36, 720 }, kGuide { 20 + 112, 684 + 36 };
// Beside every window, on the valley's sky.
constexpr Spot kBeside { 200, 200 };
constexpr Spot kPauseOptions { 272 + 240, 224 + 202 };
// The chest in the valley; its close-up flies for half a second.
constexpr Spot kChest { 650, 650 };

bool WindowShown(const std::string& name)
{
    WidgetBase* window = WidgetManager::Instance()->FindWidget(name);
    return window && (window->shown || window->shownRequest);
}

// What a row watches, shown (1) or not (0): a window by name, the
// players window's name question ("name"), an open close-up ("zone").
bool IsShown(const std::string& what)
{
    if (what == "zone") {
        ComplexNodeManager* zones = ComplexNodeManager::Peek();
        return zones && !zones->GetOpenZoneName().empty();
    }
    if (what == "name") {
        auto* players = dynamic_cast<WidgetPlayers*>(WidgetManager::Instance()->FindWidget("WindowPlayers"));
        return players && players->nameDialog && players->nameDialog->shown;
    }
    return WindowShown(what);
}

e2e::Action Report(const std::string& tag, std::vector<std::string> watched)
{
    return [=](e2e::Pass&) {
        std::string line = "probe: " + tag + " [";
        for (const std::string& what : watched)
            line += what + ":" + (IsShown(what) ? "1 " : "0 ");
        LogLine(line + "pause:" + (WindowShown("WindowPauseMenu") ? "1" : "0") + "]");
    };
}

e2e::Action Show(const std::string& name)
{
    return [=](e2e::Pass&) { WidgetManager::Instance()->ShowWidget(name, false); };
}

struct Row {
    const char* name;
    // The main menu stays for the row to use (else the harness passes it
    // and the row starts in the valley).
    bool inMenu;
    // The profile's difficulty ("" asks for one on Play).
    const char* difficulty;
    // Opens what the row closes, from kStart on; gives the frame from
    // which it stands shown.
    std::function<int(e2e::Game&)> open;
    std::vector<std::string> watched;
    // The watched things and the pause menu, before and after Escape.
    const char* before;
    const char* after;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Clicks through the points, one every 40 passes from kStart; the frame
// after the last has had time to show its window.
std::function<int(e2e::Game&)> Clicks(std::vector<Spot> spots)
{
    return [=](e2e::Game& game) {
        int frame = kStart;
        for (Spot spot : spots) {
            e2e::ClickAt(game, frame, spot.x, spot.y);
            frame += 40;
        }
        return frame;
    };
}

// Escape at kStart (the pause menu from the valley, the exit question from
// the menu), then the clicks.
std::function<int(e2e::Game&)> EscapeThenClicks(std::vector<Spot> spots)
{
    return [=](e2e::Game& game) {
        game.At(e2e::GameFrame(kStart), e2e::Press(SDLK_ESCAPE));
        int frame = kStart + 40;
        for (Spot spot : spots) {
            e2e::ClickAt(game, frame, spot.x, spot.y);
            frame += 40;
        }
        return frame;
    };
}

// Opened as the game opens it (no button of the demo leads there at will).
std::function<int(e2e::Game&)> Opened(const std::string& name)
{
    return [=](e2e::Game& game) {
        game.At(e2e::GameFrame(kStart), Show(name));
        return kStart + 40;
    };
}

const Row kRows[] = {
    // The main menu and what it opens.
    { "MainMenu", true, "easy", [](e2e::Game&) { return kStart; }, { "MainMenu", "WindowExit" },
        "MainMenu:1 WindowExit:0 pause:0", "MainMenu:1 WindowExit:1 pause:0" },
    { "WindowExit", true, "easy", EscapeThenClicks({}), { "MainMenu", "WindowExit" }, "MainMenu:1 WindowExit:1 pause:0",
        "MainMenu:1 WindowExit:0 pause:0" },
    { "WindowPlayers", true, "easy", Clicks({ kPlayers }), { "MainMenu", "WindowPlayers" },
        "MainMenu:1 WindowPlayers:1 pause:0", "MainMenu:1 WindowPlayers:0 pause:0" },
    { "NameQuestion", true, "easy", Clicks({ kPlayers, kNewPlayer }), { "WindowPlayers", "name" },
        "WindowPlayers:1 name:1 pause:0", "WindowPlayers:1 name:0 pause:0" },
    { "WindowOptions", true, "easy", Clicks({ kOptions }), { "MainMenu", "WindowOptions" },
        "MainMenu:1 WindowOptions:1 pause:0", "MainMenu:1 WindowOptions:0 pause:0" },
    { "WindowHelp", true, "easy", Clicks({ kHelp }), { "MainMenu", "WindowHelp" }, "MainMenu:1 WindowHelp:1 pause:0",
        "MainMenu:1 WindowHelp:0 pause:0" },
    { "WindowScoreTotal", true, "easy", Clicks({ kScores }), { "MainMenu", "WindowScoreTotal" },
        "MainMenu:1 WindowScoreTotal:1 pause:0", "MainMenu:1 WindowScoreTotal:0 pause:0" },
    { "WindowExtras", true, "easy", Clicks({ kExtras }), { "MainMenu", "WindowExtras" },
        "MainMenu:1 WindowExtras:1 pause:0", "MainMenu:1 WindowExtras:0 pause:0" },
    { "WindowCredits", true, "easy", Clicks({ kCredits }), { "MainMenu", "WindowCredits" },
        "MainMenu:1 WindowCredits:1 pause:0", "MainMenu:1 WindowCredits:0 pause:0" },
    // Play asks for a difficulty: Escape cancels the play, the menu stays.
    { "WindowDifficulties", true, "", Clicks({ kPlay }), { "MainMenu", "WindowDifficulties" },
        "MainMenu:1 WindowDifficulties:1 pause:0", "MainMenu:1 WindowDifficulties:0 pause:0" },
    // In the valley.
    { "WindowPauseMenu", false, "easy", Clicks({ kMenuButton }), {}, "pause:1", "pause:0" },
    { "WindowOptionsOverThePause", false, "easy", EscapeThenClicks({ kPauseOptions }), { "WindowOptions" },
        "WindowOptions:1 pause:1", "WindowOptions:0 pause:1" },
    { "ChestCloseUp", false, "easy",
        [](e2e::Game& game) {
            // The chest's lock is open and its lid off already.
            game.At(e2e::GameFrame(1), [](e2e::Pass&) {
                if (QUItem* chest = QUItemManager::Instance()->GetItem("Chest"))
                    chest->SetClickState("opened");
            });
            return Clicks({ kChest })(game);
        },
        { "zone" }, "zone:1 pause:0", "zone:0 pause:0" },
    // The diary button shows the map first; a click beside it closes the
    // map, and the button then opens the diary.
    { "WindowInformationMap", false, "easy", Clicks({ kDiary }), { "WindowInformationMap" },
        "WindowInformationMap:1 pause:0", "WindowInformationMap:0 pause:0" },
    { "WindowNotepad", false, "easy", Clicks({ kDiary, kBeside, kDiary }), { "WindowNotepad" },
        "WindowNotepad:1 pause:0", "WindowNotepad:0 pause:0" },
    { "WindowGuide", false, "easy", Clicks({ kGuide }), { "WindowGuide" }, "WindowGuide:1 pause:0",
        "WindowGuide:0 pause:0" },
    { "WindowLetters", false, "easy", Opened("WindowLetters"), { "WindowLetters" }, "WindowLetters:1 pause:0",
        "WindowLetters:0 pause:0" },
    { "WindowHOFindedItem", false, "easy", Opened("WindowHOFindedItem"), { "WindowHOFindedItem" },
        "WindowHOFindedItem:1 pause:0", "WindowHOFindedItem:0 pause:0" },
    { "WindowMiniGameDialog", false, "easy", Opened("WindowMiniGameDialog"), { "WindowMiniGameDialog" },
        "WindowMiniGameDialog:1 pause:0", "WindowMiniGameDialog:0 pause:0" },
    { "WindowScore", false, "easy", Opened("WindowScore"), { "WindowScore" }, "WindowScore:1 pause:0",
        "WindowScore:0 pause:0" },
    { "WindowRateIt", false, "easy", Opened("WindowRateIt"), { "WindowRateIt" }, "WindowRateIt:1 pause:0",
        "WindowRateIt:0 pause:0" },
    { "WindowPublishAchievement", false, "easy", Opened("WindowPublishAchievement"), { "WindowPublishAchievement" },
        "WindowPublishAchievement:1 pause:0", "WindowPublishAchievement:0 pause:0" },
    { "WindowFileCopy", false, "easy", Opened("WindowFileCopy"), { "WindowFileCopy" }, "WindowFileCopy:1 pause:0",
        "WindowFileCopy:0 pause:0" },
    // The quest-hint popup opened by the hint button is armed and closes;
    // unarmed it does not answer the key, and as a modal window it keeps
    // the key from the pause menu.
    { "WindowQuestHintArmed", false, "easy",
        [](e2e::Game& game) {
            game.At(e2e::GameFrame(kStart), [](e2e::Pass&) {
                if (auto* popup = dynamic_cast<WidgetQuestHintDialog*>(WidgetManager::Instance()->FindWidget("WindowQuestHint"))) {
                    popup->armed = true;
                    popup->RequestShow(false);
                }
            });
            return kStart + 40;
        },
        { "WindowQuestHint" }, "WindowQuestHint:1 pause:0", "WindowQuestHint:0 pause:0" },
    { "WindowQuestHintUnarmed", false, "easy", Opened("WindowQuestHint"), { "WindowQuestHint" },
        "WindowQuestHint:1 pause:0", "WindowQuestHint:1 pause:0" },
};

class EscapeTable : public ::testing::TestWithParam<Row> {};

TEST_P(EscapeTable, ClosesTheTopmostThingAndNeverPausesOverAModalWindow)
{
    const Row& row = GetParam();
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    std::filesystem::create_directories(save);
    const std::string difficulty = *row.difficulty ? "resources/difficulties/" + std::string(row.difficulty) + ".xml" : "";
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\" mDifficultyLevel=\""
                                      << difficulty << "\"/></mPlayers></cPManager>\n";
    e2e::Game game(box);
    game.PlayOn(x);
    if (row.inMenu)
        game.mainMenu = e2e::Game::Menu::Stays;
    const int escape = row.open(game) + 10;
    game.At(e2e::GameFrame(escape - 1), Report("before", row.watched));
    game.At(e2e::GameFrame(escape), e2e::Press(SDLK_ESCAPE));
    game.At(e2e::GameFrame(escape + 40), Report("after", row.watched));
    game.CloseAtGameFrame(escape + 41);
    game.maxGameFrames = escape + 200;
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_NE(e2e::ProbeLine(log, "before").find(std::string("[") + row.before + "]"), std::string::npos)
        << run.GameLogText();
    EXPECT_NE(e2e::ProbeLine(log, "after").find(std::string("[") + row.after + "]"), std::string::npos)
        << e2e::ProbeLine(log, "after");
}

INSTANTIATE_TEST_SUITE_P(Windows, EscapeTable, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
