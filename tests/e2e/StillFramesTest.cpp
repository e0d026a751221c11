// The game draws a frame only when something on screen changes. The main menu,
// where nothing moves, is left on screen untouched: its passes draw nothing and
// cost well under what passes cost that draw the same menu with the mouse
// going back and forth over two of its buttons (each pass then moves the hover
// picture, and draws the part of the window where it was and is, not the whole
// window). CPU time is compared per pass, in the run of passes of each kind
// that cost least, so that the load of the machine does not decide the
// outcome, and the first move is drawn at once. A first start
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
#include <vector>

namespace {

// The menu has faded in and its pictures are made by then.
constexpr int kStill = 200;
constexpr int kPasses = 300;
constexpr int kBusy = kStill + kPasses;
constexpr int kPlayY = 330, kOptionsY = 438;

// The main thread's processor time: the game's other threads (the sound
// mixer, the preloader) spend theirs by the clock, not by the pass, so they
// would charge a pass with the time it waited for a core.
double CpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

uint64_t Draws() { return GLState::Get().counters.draws; }

// The cost of a pass of one kind: the passes are taken in runs of 30, and
// the run that cost least stands for them all (a run in which the machine's
// load took nothing from the game; the load only ever adds).
double LeastRun(const std::vector<double>& passes)
{
    constexpr size_t kRun = 30;
    double least = 0;
    for (size_t start = 0; start + kRun <= passes.size(); start += kRun) {
        double sum = 0;
        for (size_t i = start; i < start + kRun; ++i)
            sum += passes[i];
        if (start == 0 || sum / kRun < least)
            least = sum / kRun;
    }
    return least;
}

// Whether the question for the player's name is on screen.
bool NameAsked()
{
    const WidgetBase* dialog = WidgetManager::Instance()->FindWidget("WindowAddPlayerName");
    return dialog && dialog->shown;
}

struct Figures {
    double lastPass = 0;
    std::vector<double> stillPasses;
    std::vector<double> busyPasses;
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
    // Each pass's processor time, from the start of one pass's actions to the
    // next's, for the still passes and for the busy ones.
    game.At(e2e::EveryGameFrame(), [figures](e2e::Pass& pass) {
        const double now = CpuMs();
        if (pass.Frame() > kStill && pass.Frame() < kBusy)
            figures->stillPasses.push_back(now - figures->lastPass);
        else if (pass.Frame() > kBusy + 1 && pass.Frame() <= kBusy + kPasses)
            figures->busyPasses.push_back(now - figures->lastPass);
        figures->lastPass = now;
    });
    game.At(e2e::GameFrame(kStill), [figures](e2e::Pass&) {
        LogLine(std::string("still: menu ") + (e2e::MainMenuShown() ? "shown" : "hidden"));
        LogLine(std::string("still: name ") + (NameAsked() ? "asked" : "taken"));
        figures->drawsAtStill = Draws();
    });
    game.At(e2e::GameFrame(kBusy - 1), [figures](e2e::Pass&) { figures->drawsBeforeMove = Draws(); });
    game.At(e2e::GameFrame(kBusy), [figures](e2e::Pass& pass) {
        std::ostringstream line;
        line << "still: still passes drew " << (figures->drawsBeforeMove - figures->drawsAtStill) << " cpu "
             << LeastRun(figures->stillPasses);
        LogLine(line.str());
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
        line << "still: busy cpu " << LeastRun(figures->busyPasses);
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
    // A busy pass draws two buttons' boxes; a still pass that drew the whole
    // menu again would cost more than a busy one. What a still pass costs
    // (its windows' updates) still moves with what the machine's other work
    // leaves of the cores' caches, by up to half again.
    EXPECT_LT(stillMs / busyMs, 0.6) << "still " << stillMs << " ms a pass, busy " << busyMs << " ms a pass";
}

} // namespace
