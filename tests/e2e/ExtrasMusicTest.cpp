// The extras soundtrack in the running demo, over the main menu (the
// window opened, its first track started and later paused by code, in
// place of the player's buttons): a track takes over from the menu music,
// the window's focus going and coming back pauses and resumes only what the
// system paused, and closing the extras gives the menu music back at the
// volume it had.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "menus/ExtrasMusicPlayer.h"
#include "quest/UserPlayersManager.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using e2e::ProbeLine;

namespace fs = std::filesystem;

constexpr int kSceneShown = 30;

std::shared_ptr<e2e::Sandbox> AnnaBox()
{
    auto box = std::make_shared<e2e::Sandbox>();
    const std::string save = box->SaveFolder();
    fs::create_directories(save);
    std::ofstream(save + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" mId=\"Anna\" mActivePlayer=\"1\" "
           "mFullScreen=\"0\" mDifficultyLevel=\"resources/difficulties/easy.xml\"/></mPlayers></cPManager>\n";
    return box;
}

e2e::Action Focus(bool gained)
{
    return [=](e2e::Pass& pass) {
        SDL_Event event {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        pass.Push(event);
    };
}

const char* Activity(const std::string& channel, const std::string& sound)
{
    switch (audio::GetActivity(SoundManager::Instance()->GetSoundHandle(channel, sound))) {
    case audio::kPlaying:
        return "playing";
    case audio::kPaused:
        return "paused";
    default:
        return "stopped";
    }
}

// "probe: <tag> tracks <count> track <n> <activity> menu-music <activity>
// paused <0|1> system <0|1> extras <0|1> remembered <volume> profile
// <music volume> |"
e2e::Action Report(const std::string& tag)
{
    return [=](e2e::Pass&) {
        ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance();
        UserPlayersManager::PlayerPtr anna = UserPlayersManager::Instance()->GetCurrentPlayer();
        char volumes[64];
        std::snprintf(volumes, sizeof volumes, " remembered %.2f profile %.2f", player->menuVolume,
            anna ? anna->mMusicVol : -1.0f);
        LogLine("probe: " + tag + " tracks " + std::to_string(player->trackCount) + " track "
            + std::to_string(player->currentTrack) + " " + Activity("Extras", "Track_1") + " menu-music "
            + Activity("Menu", "Menu") + " paused " + (player->paused ? "1" : "0") + " system "
            + (player->pausedBySystem ? "1" : "0") + " extras " + (player->extrasMode ? "1" : "0") + volumes
            + " |");
    };
}

TEST(ExtrasMusic, FocusLossPausesThePlayingTrackAndItsReturnResumesItButNotTheTrackThePlayerPausedAndClosingGivesTheMenuMusicBack)
{
    e2e::Game game(AnnaBox());
    game.mainMenu = e2e::Game::Menu::Stays;
    game.frameMs = 50;
    const int F = kSceneShown;
    game.At(e2e::GameFrame(F), [](e2e::Pass&) { WidgetManager::Instance()->ShowWidget("WindowExtras", true); });
    game.At(e2e::GameFrame(F + 1), [](e2e::Pass&) {
        ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance();
        player->FindTracks();
        player->PlaySelected(-1);
    });
    game.At(e2e::GameFrame(F + 2), Report("playing"));
    game.At(e2e::GameFrame(F + 3), Focus(false));
    game.At(e2e::GameFrame(F + 5), Report("lost"));
    game.At(e2e::GameFrame(F + 6), Focus(true));
    game.At(e2e::GameFrame(F + 8), Report("back"));
    game.At(e2e::GameFrame(F + 9), [](e2e::Pass&) { ExtrasMusicPlayer::Instance()->Pause(); });
    game.At(e2e::GameFrame(F + 10), Focus(false));
    game.At(e2e::GameFrame(F + 12), Report("lost-paused"));
    game.At(e2e::GameFrame(F + 13), Focus(true));
    game.At(e2e::GameFrame(F + 15), Report("back-paused"));
    game.At(e2e::GameFrame(F + 16), [](e2e::Pass&) { ExtrasMusicPlayer::Instance()->Play(1); });
    game.At(e2e::GameFrame(F + 17), [](e2e::Pass&) { WidgetManager::Instance()->HideWidget("WindowExtras"); });
    game.At(e2e::GameFrame(F + 40), Report("closed"));
    game.CloseAtGameFrame(F + 41);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    const std::pair<const char*, const char*> expected[] = {
        { "playing", " tracks 3 track 1 playing menu-music paused paused 0 system 0 extras 1 " },
        { "lost", " track 1 paused menu-music paused paused 1 system 1 " },
        { "back", " track 1 playing menu-music paused paused 0 system 0 " },
        { "lost-paused", " track 1 paused menu-music paused paused 1 system 0 " },
        { "back-paused", " track 1 paused menu-music paused paused 1 system 0 extras 1 " },
        { "closed", " track 1 stopped menu-music playing paused 0 system 0 extras 0 " },
    };
    for (auto [tag, state] : expected)
        EXPECT_NE(ProbeLine(log, tag).find(state), std::string::npos) << tag << ": " << ProbeLine(log, tag)
                                                                       << "\n" << run.Describe();
    // The menu music comes back at the volume it played at: the profile's,
    // not the silence its own fade-in started from.
    const std::string closed = ProbeLine(log, "closed");
    const size_t at = closed.find(" remembered ");
    ASSERT_NE(at, std::string::npos) << run.Describe();
    const std::string remembered = closed.substr(at + 12, 4), profile = closed.substr(closed.find(" profile ") + 9, 4);
    EXPECT_EQ(remembered, profile) << closed;
    EXPECT_NE(remembered, "0.00") << closed;
}

} // namespace
