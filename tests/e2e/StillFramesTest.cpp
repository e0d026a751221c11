// The game draws a frame only when something on screen changes. The main menu,
// where nothing moves, is left on screen untouched: its passes draw nothing and
// cost a small part of what passes cost that draw the same menu with the mouse
// going back and forth over two of its buttons (each pass then moves the hover
// picture, and draws the part of the window where it was and is, not the whole
// window). CPU time is compared per pass, so that the load of the machine does
// not decide the outcome, and the first move is drawn at once. A first start
// asks for the player's name over the menu, whose blinking caret changes the
// screen twice a second: the player takes the offered name first, so that the
// menu alone is left standing.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "engine/render/GLState.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The menu has faded in and its pictures are made by then.
constexpr int kStill = 200;
constexpr int kPasses = 300;
constexpr int kBusy = kStill + kPasses;
constexpr int kPlayY = 330, kOptionsY = 438;

double CpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

uint64_t Draws() { return GLState::Get().counters.draws; }

// Whether the question for the player's name is on screen.
bool NameAsked()
{
    const WidgetBase* dialog = WidgetManager::Instance()->FindWidget("WindowAddPlayerName");
    return dialog && dialog->shown;
}

struct Figures {
    double stillStart = 0;
    double busyStart = 0;
    uint64_t drawsAtStill = 0;
    uint64_t drawsBeforeMove = 0;
};

TEST(StillFrames, AStillMainMenuCostsLittleAndItsFirstChangeIsDrawnAtOnce)
{
    e2e::Game game;
    game.mainMenu = e2e::Game::Menu::Stays;
    game.frameMs = 10;
    game.passSleepMs = 0;
    // The busy passes are rasterised, as in the game.
    game.drawEveryFrame = true;
    auto figures = std::make_shared<Figures>();
    // Enter takes the offered name once the question is up.
    game.At(e2e::EveryGameFrame(), [](e2e::Pass& pass) {
        if (pass.Frame() < kStill && pass.Frame() % 20 == 0 && NameAsked())
            e2e::Press(SDLK_RETURN)(pass);
    });
    game.At(e2e::GameFrame(kStill), [figures](e2e::Pass&) {
        LogLine(std::string("still: menu ") + (e2e::MainMenuShown() ? "shown" : "hidden"));
        LogLine(std::string("still: name ") + (NameAsked() ? "asked" : "taken"));
        figures->stillStart = CpuMs();
        figures->drawsAtStill = Draws();
    });
    game.At(e2e::GameFrame(kBusy - 1), [figures](e2e::Pass&) { figures->drawsBeforeMove = Draws(); });
    game.At(e2e::GameFrame(kBusy), [figures](e2e::Pass& pass) {
        const double stillMs = CpuMs() - figures->stillStart;
        std::ostringstream line;
        line << "still: still passes drew " << (figures->drawsBeforeMove - figures->drawsAtStill) << " cpu "
             << stillMs / (kPasses - 1);
        LogLine(line.str());
        figures->busyStart = CpuMs();
        figures->drawsBeforeMove = Draws();
        e2e::MoveDesign(512, kPlayY)(pass);
    });
    game.At(e2e::GameFrame(kBusy + 1), [figures](e2e::Pass&) {
        LogLine("still: the first move drew " + std::to_string(Draws() - figures->drawsBeforeMove));
    });
    game.At(e2e::EveryGameFrame(), [](e2e::Pass& pass) {
        if (pass.Frame() > kBusy && pass.Frame() < kBusy + kPasses)
            e2e::MoveDesign(512, pass.Frame() % 2 ? kOptionsY : kPlayY)(pass);
    });
    game.At(e2e::GameFrame(kBusy + kPasses), [figures](e2e::Pass&) {
        std::ostringstream line;
        line << "still: busy cpu " << (CpuMs() - figures->busyStart) / kPasses;
        LogLine(line.str());
    });
    game.CloseAtGameFrame(kBusy + kPasses + 1);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();

    const std::vector<std::string> log = run.GameLog();
    ASSERT_NE(e2e::FindLine(log, "still: menu shown"), -1) << run.Describe();
    ASSERT_NE(e2e::FindLine(log, "still: name taken"), -1) << run.Describe();
    const int stillLine = e2e::FindLine(log, "still: still passes drew ");
    const int firstLine = e2e::FindLine(log, "still: the first move drew ");
    const int busyLine = e2e::FindLine(log, "still: busy cpu ");
    ASSERT_TRUE(stillLine >= 0 && firstLine >= 0 && busyLine >= 0) << run.Describe();
    auto after = [](const std::string& line, const std::string& text) {
        return line.substr(line.find(text) + text.size());
    };
    std::istringstream still(after(log[size_t(stillLine)], "still passes drew "));
    uint64_t stillDraws = 0;
    std::string word;
    double stillMs = 0;
    still >> stillDraws >> word >> stillMs;
    const uint64_t firstDraws = std::stoull(after(log[size_t(firstLine)], "the first move drew "));
    const double busyMs = std::stod(after(log[size_t(busyLine)], "busy cpu "));
    std::printf("CPU per pass: still menu %.3f ms, busy menu %.3f ms (%.1f %%)\n", stillMs, busyMs,
        100.0 * stillMs / busyMs);

    EXPECT_GT(firstDraws, 0u) << "the first move was not drawn in its own pass";
    EXPECT_EQ(stillDraws, 0u) << "frames were drawn while nothing moved";
    ASSERT_GT(busyMs, 0.0);
    EXPECT_LT(stillMs / busyMs, 0.4) << "still " << stillMs << " ms a pass, busy " << busyMs << " ms a pass";
}

} // namespace
