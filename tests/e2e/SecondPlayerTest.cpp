// A second player after the first has finished the story. Anna is put
// before the keeper's letter by code (the player's way there is the
// playthroughs'); from there on by clicks as a player takes them: she reads
// the letter and reaches the ending
// (the extras open, the story's rank is hers); through the pause menu, the
// main menu's "Change player" and the players window's New, Bob types his
// name. The main menu greets Bob, his extras are locked, his achievements
// show nothing reached and his Play asks for a difficulty and starts the
// story from the valley, where the tutorial is offered to him; back to
// Anna, her extras are open again.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "engine/gui/GUIButton.h"
#include "menus/WidgetExtras.h"
#include "quest/QULevelManager.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using e2e::ProbeLine;
using e2e::ClickAt;
using e2e::TypeKeys;

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;
// Design points: the main menu's buttons, the pause menu's "Main menu", the
// players window's (at 192,184) New, first and second rows and OK, the
// extras' Close, the achievements' (at 272,224) Next and Close, the
// difficulty window's Normal and the message boxes' Yes (box at 312,284).
constexpr int kMenuX = 512, kPlayY = 330, kChangeY = 384, kScoresY = 546, kExtrasY = 600;
constexpr int kPauseMainMenuY = 486;
constexpr int kNewX = 192 + 525, kNewY = 184 + 140;
constexpr int kRowX = 192 + 165, kFirstRowY = 184 + 118 + 14;
constexpr int kOkX = 192 + 525, kOkY = 184 + 284;
constexpr int kExtrasCloseX = 860, kExtrasCloseY = 712;
constexpr int kScoresNextX = 272 + 446, kScoresNextY = 224 + 160;
constexpr int kScoresCloseX = 272 + 240, kScoresCloseY = 224 + 284;
constexpr int kNormalX = 512, kNormalY = 416;
constexpr int kYesX = 312 + 104, kYesY = 284 + 160;
constexpr int kTutorialNoX = 312 + 296, kTutorialNoY = 284 + 160;

bool Shown(const std::string& name)
{
    WidgetBase* window = WidgetManager::Instance()->FindWidget(name);
    return window && window->shown;
}

// "probe: <tag> player <name> level <id> extra <n> completed <n> menu:1|0
// extras:<tab buttons on|off|-> score:1|0 players:1|0 notice:1|0
// tutorial:1|0 |" (tutorial: the question whether to show it)
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        auto player = UserPlayersManager::Instance()->PeekCurrentPlayer();
        auto* extras = dynamic_cast<WidgetExtras*>(WidgetManager::Instance()->FindWidget("WindowExtras"));
        std::string tabs = "-";
        if (extras && Shown("WindowExtras"))
            tabs = extras->tabButtons[0] && extras->tabButtons[0]->enabled ? "on" : "off";
        LogLine("probe: " + tag + " player " + (player ? Platform::Utf8FromWide(player->mName) : std::string("-"))
            + " level " + QULevelManager::Instance()->currentLevelId + " extra "
            + std::to_string(Score::Instance()->GetIndexValue("EnableExtra")) + " completed "
            + std::to_string(Score::Instance()->GetIndexValue("GameCompleted")) + " menu:"
            + (Shown("MainMenu") ? "1" : "0") + " extras:" + tabs + " score:" + (Shown("WindowScoreTotal") ? "1" : "0")
            + " players:" + (Shown("WindowPlayers") ? "1" : "0") + " notice:" + (Shown("WindowScore") ? "1" : "0")
            + " tutorial:" + (Shown("WindowTutorialAsk") ? "1" : "0") + " |");
    };
}

TEST(SecondPlayer, SeesNothingOfTheFirstPlayersEndingAndTheFirstKeepsIt)
{
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml") << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" "
                                         "mId=\"Anna\" mActivePlayer=\"1\" mFullScreen=\"0\" "
                                         "mDifficultyLevel=\"resources/difficulties/normal.xml\" mTutorialEnable=\"0\" "
                                         "mTutorialEnableAsked=\"1\"/></mPlayers>"
                                         "</cPManager>\n";
    e2e::Game game(box);
    game.frameMs = 50;
    game.maxGameFrames = 4000;
    game.tutorial = true;

    // Anna reads the letter and goes on to the ending.
    int f = kSceneShown;
    game.At(e2e::GameFrame(f), e2e::EnterLevel("letter"));
    ClickAt(game, f + 50, 512, 400);
    f += 130;
    game.At(e2e::GameFrame(f), Report("anna-ending"));
    game.At(e2e::GameFrame(f), e2e::Capture("anna-ending"));

    // The rank notice closed; to the main menu, and on to a new player.
    ClickAt(game, f + 2, 270, 20);
    f += 10;
    game.At(e2e::GameFrame(f + 1), e2e::Press(SDLK_ESCAPE));
    ClickAt(game, f + 25, kMenuX, kPauseMainMenuY);
    game.At(e2e::GameFrame(f + 50), Report("anna-menu"));
    ClickAt(game, f + 52, kMenuX, kChangeY);
    ClickAt(game, f + 75, kNewX, kNewY);
    f = TypeKeys(game, f + 95, "Bob");
    game.At(e2e::GameFrame(f + 1), e2e::Press(SDLK_RETURN));
    f += 40;
    game.At(e2e::GameFrame(f), Report("bob-menu"));
    game.At(e2e::GameFrame(f), e2e::Capture("bob-menu"));

    // Bob's extras and achievements.
    ClickAt(game, f + 2, kMenuX, kExtrasY);
    game.At(e2e::GameFrame(f + 25), Report("bob-extras"));
    game.At(e2e::GameFrame(f + 25), e2e::Capture("bob-extras"));
    ClickAt(game, f + 27, kExtrasCloseX, kExtrasCloseY);
    ClickAt(game, f + 50, kMenuX, kScoresY);
    ClickAt(game, f + 72, kScoresNextX, kScoresNextY);
    ClickAt(game, f + 76, kScoresNextX, kScoresNextY);
    game.At(e2e::GameFrame(f + 80), e2e::MoveDesign(40, 740));
    game.At(e2e::GameFrame(f + 84), Report("bob-score"));
    game.At(e2e::GameFrame(f + 84), e2e::Capture("bob-score"));
    ClickAt(game, f + 86, kScoresCloseX, kScoresCloseY);

    // Bob plays: a difficulty first, then the valley.
    ClickAt(game, f + 110, kMenuX, kPlayY);
    ClickAt(game, f + 135, kNormalX, kNormalY);
    f += 200;
    game.At(e2e::GameFrame(f), Report("bob-valley"));
    game.At(e2e::GameFrame(f), e2e::Capture("bob-valley"));

    // The tutorial is offered to Bob: no. Back to Anna: her row, OK, yes
    // to the change.
    ClickAt(game, f + 2, kTutorialNoX, kTutorialNoY);
    f += 20;
    game.At(e2e::GameFrame(f), Report("bob-answered"));
    game.At(e2e::GameFrame(f + 1), e2e::Press(SDLK_ESCAPE));
    ClickAt(game, f + 25, kMenuX, kPauseMainMenuY);
    ClickAt(game, f + 50, kMenuX, kChangeY);
    game.At(e2e::GameFrame(f + 70), e2e::Capture("players"));
    ClickAt(game, f + 72, kRowX, kFirstRowY);
    ClickAt(game, f + 76, kOkX, kOkY);
    game.At(e2e::GameFrame(f + 95), e2e::Capture("change-question"));
    ClickAt(game, f + 97, kYesX, kYesY);
    f += 130;
    game.At(e2e::GameFrame(f), Report("anna-again"));
    ClickAt(game, f + 2, kMenuX, kExtrasY);
    game.At(e2e::GameFrame(f + 25), Report("anna-extras"));
    game.At(e2e::GameFrame(f + 25), e2e::Capture("anna-extras"));
    game.CloseAtGameFrame(f + 26);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    for (const char* frame : { "anna-ending", "bob-menu", "bob-extras", "bob-score", "bob-valley", "players",
             "change-question", "anna-extras" })
        run.Frame(frame).KeepAsPng(std::string("second_player_") + frame);
    auto expect = [&](const char* tag, const char* part) {
        EXPECT_NE(ProbeLine(log, tag).find(part), std::string::npos) << tag << ": " << part << "\n" << run.Describe();
    };
    expect("anna-ending", "player Anna level ending extra 1 completed 1 ");
    expect("anna-menu", " menu:1 ");
    expect("bob-menu",
        "player Bob level scene1 extra 0 completed 0 menu:1 extras:- score:0 players:0 notice:0 tutorial:0 |");
    expect("bob-extras", "player Bob level scene1 extra 0 completed 0 menu:1 extras:off ");
    expect("bob-score", " score:1 ");
    expect("bob-valley",
        "player Bob level scene1 extra 0 completed 0 menu:0 extras:- score:0 players:0 notice:0 tutorial:1 |");
    expect("bob-answered", " menu:0 extras:- score:0 players:0 notice:0 tutorial:0 |");
    expect("anna-again", "player Anna level ending extra 1 completed 1 menu:1 ");
    expect("anna-extras", "player Anna level ending extra 1 completed 1 menu:1 extras:on ");
    // The story's medal on Bob's last page of achievements: not reached,
    // darkened.
    const e2e::Image score = run.Frame("bob-score");
    ASSERT_FALSE(score.Empty());
    EXPECT_LT(e2e::Brightness(score.AtDesign(272 + 330, 224 + 152)), 120) << "Bob has not reached the story's rank";
    e2e::ExpectNoWarnings(log);
}

} // namespace
