// The players window and the name dialog in the running demo, the window
// opened by code each time (the main menu opens it on a first start and by
// its Players button: MenuRoadTest and the playthroughs): with no profile
// the window stays invisible and asks for the first name; typed
// with the keyboard, the name becomes the first profile and the window
// hides with the dialog; then New, with a name pasted through the
// clipboard, switches to a second profile and Delete removes the first one
// with its saved game.
#include "tests/e2e/GameHarness.h"

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetInputDialogBox.h"
#include "menus/WidgetPlayers.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using e2e::ProbeLine;
using e2e::TypeKeys;

constexpr int kSceneShown = 30;
// The players window is at 192,184 in the design; its controls' centres.
constexpr int kWindowX = 192, kWindowY = 184;
constexpr int kNewX = kWindowX + 525, kNewY = kWindowY + 140;
constexpr int kDeleteX = kWindowX + 525, kDeleteY = kWindowY + 196;
// The first row of the names list (its top at 118, rows of 28 + 2).
constexpr int kRowX = kWindowX + 165, kFirstRowY = kWindowY + 118 + 14;
// "ButtonYes" of the message boxes (box at 312,284; button at 104,160).
constexpr int kYesX = 312 + 104, kYesY = 284 + 160;

e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        auto* window = dynamic_cast<WidgetPlayers*>(WidgetManager::Instance()->FindWidget("WindowPlayers"));
        UserPlayersManager* players = UserPlayersManager::Instance();
        std::string names;
        for (const auto& [name, player] : players->GetPlayers())
            names += Platform::Utf8FromWide(name) + ",";
        auto current = players->PeekCurrentPlayer();
        const bool dialog = window && window->nameDialog && window->nameDialog->shown;
        LogLine("probe: " + tag + " window " + (window && window->shown ? "shown" : "hidden")
            + (window && window->isVisible ? " drawn" : " undrawn") + " dialog " + (dialog ? "shown" : "hidden")
            + " field [" + (window && window->nameDialog ? Platform::Utf8FromWide(window->nameDialog->GetText()) : "")
            + "] players [" + names + "] current [" + (current ? Platform::Utf8FromWide(current->mName) : "") + "] |");
    };
}

TEST(PlayersWindow, FirstNameThenANewPlayerAndTheFirstDeleted)
{
    e2e::Game game;
    game.frameMs = 50;
    int f = kSceneShown;
    game.At(e2e::GameFrame(f), [](e2e::Pass&) { WidgetManager::Instance()->ShowWidget("WindowPlayers", false); });
    game.At(e2e::GameFrame(f + 20), Report("asked"));
    game.At(e2e::GameFrame(f + 20), e2e::Capture("name-dialog"));
    f = TypeKeys(game, f + 21, "Anna");
    game.At(e2e::GameFrame(f), Report("typed"));
    game.At(e2e::GameFrame(f + 1), e2e::Press(SDLK_RETURN));
    f += 30;
    game.At(e2e::GameFrame(f), Report("named"));

    // The window now shows itself; New proposes Player1 and "Bob" switches.
    game.At(e2e::GameFrame(f + 1), [](e2e::Pass&) { WidgetManager::Instance()->ShowWidget("WindowPlayers", false); });
    game.At(e2e::GameFrame(f + 20), e2e::Capture("players"));
    game.At(e2e::GameFrame(f + 21), e2e::MoveDesign(kNewX, kNewY));
    game.At(e2e::GameFrame(f + 22), e2e::ClickDesign(kNewX, kNewY));
    game.At(e2e::GameFrame(f + 40), Report("new"));
    // Bob comes through the clipboard, with a control character and a
    // line break that the paste drops.
    game.At(e2e::GameFrame(f + 41), [](e2e::Pass&) { SDL_SetClipboardText("Bo\x01" "b\n"); });
    game.At(e2e::GameFrame(f + 42), e2e::Press(SDLK_v, KMOD_LCTRL));
    game.At(e2e::GameFrame(f + 43), Report("pasted"));
    f += 44;
    game.At(e2e::GameFrame(f + 1), e2e::Press(SDLK_RETURN));
    f += 40;
    game.At(e2e::GameFrame(f), Report("switched"));
    game.At(e2e::GameFrame(f), [](e2e::Pass&) {
        auto anna = UserPlayersManager::Instance()->FindPlayer(L"Anna");
        const bool saved = anna && std::filesystem::exists(Platform::Utf8FromWide(anna->GetSaveFilePath()));
        std::string files;
        if (anna)
            for (const auto& entry : std::filesystem::directory_iterator(
                     std::filesystem::path(Platform::Utf8FromWide(anna->GetSaveFilePath())).parent_path()))
                files += entry.path().filename().string() + ",";
        LogLine(std::string("probe: anna's save ") + (saved ? "kept" : "missing") + " |" + files);
    });

    // Anna is deleted after the question.
    game.At(e2e::GameFrame(f + 1), [](e2e::Pass&) { WidgetManager::Instance()->ShowWidget("WindowPlayers", false); });
    game.At(e2e::GameFrame(f + 20), e2e::MoveDesign(kRowX, kFirstRowY));
    game.At(e2e::GameFrame(f + 21), e2e::ClickDesign(kRowX, kFirstRowY));
    game.At(e2e::GameFrame(f + 23), e2e::MoveDesign(kDeleteX, kDeleteY));
    game.At(e2e::GameFrame(f + 24), e2e::ClickDesign(kDeleteX, kDeleteY));
    game.At(e2e::GameFrame(f + 40), e2e::Capture("delete-question"));
    game.At(e2e::GameFrame(f + 41), e2e::MoveDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(f + 42), e2e::ClickDesign(kYesX, kYesY));
    game.At(e2e::GameFrame(f + 60), Report("deleted"));
    game.At(e2e::GameFrame(f + 60), e2e::Capture("after-delete"));
    game.CloseAtGameFrame(f + 61);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    for (const char* frame : { "name-dialog", "players", "delete-question", "after-delete" })
        run.Frame(frame).KeepAsPng(std::string("players-window-") + frame);
    std::vector<std::string> log = run.GameLog();
    EXPECT_NE(ProbeLine(log, "asked").find("window shown undrawn dialog shown field [Player1] players [] "),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "typed").find("field [Anna]"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "named").find("window hidden undrawn dialog hidden field [Anna] players [Anna,] "
                                           "current [Anna] |"),
        std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "new").find("window shown drawn dialog shown field [Player1]"), std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "pasted").find("field [Bob]"), std::string::npos) << run.Describe();
    EXPECT_NE(ProbeLine(log, "switched").find("players [Anna,Bob,] current [Bob] |"), std::string::npos)
        << run.Describe();
    EXPECT_NE(ProbeLine(log, "deleted").find("window shown drawn dialog hidden field [Bob] players [Bob,] "),
        std::string::npos)
        << run.Describe();
    EXPECT_GE(e2e::FindLine(log, "probe: anna's save kept |"), 0) << "saved when Bob took over";
    EXPECT_EQ(run.SaveFile("Anna.xml"), "") << "deleted with her";
    const std::string users = run.SaveFile("users.xml");
    EXPECT_NE(users.find("mName=\"Bob\""), std::string::npos) << users;
    EXPECT_EQ(users.find("Anna"), std::string::npos) << users;
}

} // namespace
