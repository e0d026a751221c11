// The main menu's own rules: the greeting, Play with and without profiles
// and difficulty, and the players window opened while there is no profile.
#include "menus/WidgetMainMenu.h"

#include "engine/gui/GUIElement.h"
#include "engine/sound/SoundManager.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "menus/WidgetDifficulties.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/SoundFixtures.h"
#include "widgets/InventoryMap.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The name is put in as it is and not searched for %s again, since players may choose such signs
// for their names.
TEST(MainMenuGreeting, EveryPercentSIsTheNameInOnePass)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        const wchar_t* shown;
    };
    // In the fourth row the pattern's %s becomes "%s%d" and stays that way; a second pass would
    // put the name into itself. In the last row a percent sign without an s is ordinary text.
    const Case cases[] = {
        { L"Hello, %s!", L"Anna", L"Hello, Anna!" },
        { L"%s and %s", L"Bo", L"Bo and Bo" },
        { L"Welcome", L"Anna", L"Welcome" },
        { L"Hi %s", L"%s%d", L"Hi %s%d" },
        { L"100%", L"x", L"100%" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetMainMenu::Greeting(c.pattern, c.name), c.shown) << Platform::Utf8FromWide(c.pattern);
}

// Sets up what Play touches: the message queue, the difficulty window, a save folder and an empty
// list of players. Each test makes the menu itself and applies menuEntry to it.
class MainMenuTest : public questtest::QuestFixture {
    Owned<MessageDialogManager> messagesMade;
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        messagesMade.Make();
        // The temporary folder's name makes the project name, and with it the save folder, this
        // test's own. It has to be set before SetupSaveFolder reads it, and TearDown deletes that
        // folder.
        VarDB::Instance()->SetString("ProjectName", "MainMenu_" + dir.path().filename().string());
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        SetResourcesFolder(folder);
        Write("difficulties/easy.xml", "<SettingList/>");
        difficultiesEntry.id = "WindowDifficulties";
        difficultiesEntry.mapFile = Write("WindowDifficulties.xml",
            "<map><controls><control item_id='Level_EASY' file_surface='none.png' x='10' y='10'/></controls></map>");
        difficulties.ApplyLayout(&difficultiesEntry, 40);
        // The manager is given the address of a member, so TearDown takes the window out again
        // before the fixture's members are destroyed.
        objects.MakeWindowManager().AddWidget(&difficulties);
        menuEntry.id = "MainMenu";
        menuEntry.mapFile = Write("MainMenu.xml",
            "<map><controls>"
            "<control item_id='ButtonPlay' file_surface='none.png' x='10' y='10'/>"
            "<control item_id='ButtonPlayers' file_surface='none.png' x='10' y='40'/>"
            "<control item_id='TextGreetings' x='10' y='70' width='200' height='20'/>"
            "</controls></map>");
        // The menu asks for the players from its first layout on.
        profiles.Reload();
    }
    void TearDown() override
    {
        // Needs the window manager, which objects.Close() ends further down.
        WidgetManager::Instance()->RemoveWidget(&difficulties);
        difficulties.ReleaseControls();
        messagesMade.Reset();
        profiles.Reset();
        std::error_code ec;
        // With the error code, a folder that is already gone does not throw out of the tear-down.
        fs::remove_all(saves, ec);
        objects.Close();
        QuestFixture::TearDown();
    }
    // Finds a control by its item_id in the menu's list and returns null if the map has none of
    // that name.
    KTGUI::GUIElement* Element(WidgetMainMenu& menu, const std::string& name)
    {
        for (KTGUI::GUIElement* element : menu.elements)
            if (element->name == name)
                return element;
        return nullptr;
    }

    std::string saves;
    test::Players profiles;
    WidgetLayout difficultiesEntry, menuEntry;
    WidgetDifficulties difficulties;
};

// Follows Play through its three states: no profile, a profile without a difficulty, and a profile
// with one.
TEST_F(MainMenuTest, PlayAsksForTheFirstPlayerThenForTheDifficulty)
{
    WidgetMainMenu menu;
    menu.ApplyLayout(&menuEntry, 41);
    ASSERT_NE(Element(menu, "TextGreetings"), nullptr);
    EXPECT_EQ(Element(menu, "TextGreetings")->show, 0) << "no player: no greeting";
    EXPECT_EQ(Element(menu, "ButtonPlayers")->show, 0);

    // Without a profile Play does not note a wish to play. It leaves that flag down and names the
    // window to open first.
    menu.Play();
    EXPECT_FALSE(menu.playRequested) << "no profile: the players window first";
    EXPECT_EQ(menu.playersWindow, "WindowPlayers");

    ASSERT_TRUE(profiles->AddPlayer(L"Anna"));
    menu.RefreshGreeting();
    EXPECT_EQ(Element(menu, "TextGreetings")->show, 1);
    EXPECT_EQ(Element(menu, "TextGreetings")->GetText(), L"TextGreetings") << "no text: the control's name";
    EXPECT_EQ(Element(menu, "ButtonPlayers")->show, 1);

    // Now the wish is noted, and the difficulty question is put into the message queue. The menu
    // is not closed by this call.
    menu.Play();
    EXPECT_TRUE(menu.playRequested);
    ASSERT_EQ(MessageDialogManager::Instance()->queue.size(), 1u);
    EXPECT_EQ(MessageDialogManager::Instance()->queue.front().window, "WindowDifficulties");

    // With a difficulty chosen nothing is queued.
    MessageDialogManager::Instance()->queue.clear();
    // Names the file written in SetUp, reached through the resources folder set there.
    profiles->GetCurrentPlayer()->mDifficultyLevel = "resources/difficulties/easy.xml";
    menu.Play();
    EXPECT_TRUE(MessageDialogManager::Instance()->queue.empty());
    menu.ReleaseControls();
}

// The difficulty question closed without a choice (Escape, a click beside
// it) cancels the play: the menu stays; with a difficulty, Play leaves it.
TEST_F(MainMenuTest, ADifficultyQuestionClosedWithoutAChoiceKeepsTheMenu)
{
    WidgetMainMenu menu;
    menu.ApplyLayout(&menuEntry, 41);
    ASSERT_TRUE(profiles->AddPlayer(L"Anna"));
    menu.ShowNow();
    menu.Play();
    ASSERT_EQ(MessageDialogManager::Instance()->queue.size(), 1u);
    // Emptying the queue stands for the question having been closed, while the player's difficulty
    // is still unset.
    MessageDialogManager::Instance()->queue.clear();
    // Update finds the wish to play with no question waiting and no difficulty chosen, so it drops
    // the wish and keeps the menu.
    menu.Update(0, 0, true);
    EXPECT_FALSE(menu.playRequested);
    EXPECT_TRUE(menu.shownRequest);

    profiles->GetCurrentPlayer()->mDifficultyLevel = "resources/difficulties/easy.xml";
    menu.Play();
    // The same steps with a difficulty in the profile: this time Update carries the wish out and
    // the menu asks to hide.
    menu.Update(0, 0, true);
    EXPECT_FALSE(menu.shownRequest) << "played: the menu goes";
    menu.ReleaseControls();
}

// The menu music is mixed offline here, so its volume can be read at
// known points of playing time.
TEST_F(MainMenuTest, TheMenuMusicRampsInAndOutOverOneSecondWhileTheGameMusicWaits)
{
    Owned<SoundManager> soundsMade;
    SoundManager* sounds = &soundsMade.Make();
    // Offline, playing time moves when mix() is called and not with the clock, so the volumes do
    // not depend on the machine's speed.
    ASSERT_EQ(sounds->InitOffline(), 0);
    // Five seconds of tone. The test mixes 1500 + 500 + 520 = 2520 ms in all, so the game music
    // cannot come to its end by itself.
    const std::string wav = test::WriteSound((dir.path() / "tone.wav").string(), test::SoundFormat::WavFloat, 44100, 1,
        test::ConstantSamples(44100 * 5, 1, 0.25f));
    ASSERT_EQ(sounds->AddSound("Menu", "Menu", wav), 0);
    ASSERT_EQ(sounds->AddSound("Music", "theme", wav), 0);
    sounds->PlaySound("Music", "theme");
    ASSERT_TRUE(profiles->AddPlayer(L"Anna"));
    profiles->GetCurrentPlayer()->mMusicVol = 0.5f;
    const audio::Handle menuMusic = sounds->GetSoundHandle("Menu", "Menu");
    const audio::Handle gameMusic = sounds->GetSoundHandle("Music", "theme");
    // 44100 Hz are 44.1 frames a millisecond, hence 441 / 10: 500 ms give 22050 frames. The buffer
    // holds two floats a frame, and the extra two keep it from being empty when ms is 0, as for
    // the first point of the ramp.
    auto mix = [](int ms) {
        std::vector<float> out(size_t(ms) * 441 / 10 * 2 + 2);
        audio::MixOffline(out.data(), uint32_t(ms) * 441 / 10);
    };

    WidgetMainMenu menu;
    menu.ApplyLayout(&menuEntry, 41);
    menu.ShowNow();
    // Showing the menu pauses the game music and does not stop it, so it can go on when the menu
    // hides.
    EXPECT_EQ(audio::GetActivity(gameMusic), audio::kPaused);
    EXPECT_EQ(audio::GetActivity(menuMusic), audio::kPlaying);
    EXPECT_TRUE(audio::GetLoop(menuMusic));
    EXPECT_FLOAT_EQ(sounds->GetChannelVolume("Menu"), 0.5f) << "remembered: the volume it fades to, not the silence";
    // (played ms, the menu music's volume) with the profile's music volume
    // 0.5 as the target.
    const std::pair<int, float> rampIn[] = { { 0, 0.0f }, { 500, 0.25f }, { 1000, 0.5f }, { 1500, 0.5f } };
    int played = 0;
    for (auto [at, volume] : rampIn) {
        // The table holds times since the start, so just the part not yet mixed is added: 0, then
        // 500 three times.
        mix(at - played);
        played = at;
        EXPECT_NEAR(audio::GetVolume(menuMusic), volume, 0.03f) << "fade in, " << at << " ms";
    }

    menu.HideNow();
    EXPECT_EQ(audio::GetActivity(gameMusic), audio::kPlaying) << "the game music goes on";
    mix(500);
    // Half of the second is over, so the volume is half way from 0.5 down to 0. The music has to
    // play on until then.
    EXPECT_NEAR(audio::GetVolume(menuMusic), 0.25f, 0.03f) << "fade out half way";
    EXPECT_EQ(audio::GetActivity(menuMusic), audio::kPlaying);
    // 500 + 520 = 1020 ms, a little past the second the fade takes, so the stop at its end is
    // surely reached.
    mix(520);
    EXPECT_EQ(audio::GetActivity(menuMusic), audio::kStopped) << "stopped once faded out";
    menu.ReleaseControls();
    soundsMade.Reset();
}

} // namespace
