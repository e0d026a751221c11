// The extras window built from a map: earned or locked tabs, slide shows
// that wrap, the conceptNode preview's phases and its closing, and the guards
// for missing pictures and settings.
#include "menus/WidgetExtras.h"

#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIListBox.h"
#include "engine/sound/SoundManager.h"
#include "menus/ExtrasMusicPlayer.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/EngineObjects.h"
#include "widgets/InventoryMap.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

#include <tinyxml2.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Builds the extras window from a map written for the test, with the managers the window uses
// around it. A test calls Build() with its nodes after setting whatever the window reads while it
// is built, such as the frame time or the sounds.
class ExtrasWindowTest : public questtest::QuestFixture {
    Owned<Score> scoreMade;
protected:
    test::UnstartedEngine engine;
    Owned<MessageDialogManager> messagesMade;
    Owned<ExtrasMusicPlayer> musicPlayer;
    // Left empty by SetUp; the soundtrack test makes it, and the other tests run without a sound
    // manager.
    Owned<SoundManager> soundsMade;
    Owned<WidgetManager> windowManager;
    void SetUp() override
    {
        QuestFixture::SetUp();
        windowManager.Make();
        scoreMade.Make();
        messagesMade.Make();
        musicPlayer.Make();
        engine.Lend(input);
        tinyxml2::XMLDocument rules;
        // One index is enough: EnableExtra decides between the lock and the open tabs, and Earn()
        // changes it.
        rules.Parse("<score><index id='EnableExtra'/></score>");
        Score::Instance()->Parse(rules.FirstChildElement("score"));
    }
    void TearDown() override
    {
        // A test can fail before Build(), so there may be no window. The widget manager was given
        // a plain pointer, which must be taken out before the window is destroyed.
        if (window) {
            WidgetManager::Instance()->RemoveWidget(window.get());
            window->ReleaseControls();
            window.reset();
        }
        engine.End();
        musicPlayer.Reset();
        messagesMade.Reset();
        soundsMade.Reset();
        windowManager.Reset();
        scoreMade.Reset();
        // The base fixture was set up first and is taken down last, after the managers made on top
        // of it.
        QuestFixture::TearDown();
    }
    // The window over a map with the given nodes, every button of the
    // window and a header.
    void Build(const std::string& nodes)
    {
        std::string controls = "<control item_id='TextHeader' x='10' y='10' width='100' height='20'/>";
        // The buttons share one place, far from the pictures at 100, 100. The tests pass a
        // button's pointer to OnControlClick, so their positions do not matter.
        for (const char* button : { "ButtonClose", "ButtonConceptArtTab", "ButtonWallpapersTab", "ButtonExtraPlayTab",
                 "ButtonMusicTab", "ButtonConceptArtLeft", "ButtonConceptArtRight", "ButtonConceptArtLoad",
                 "ButtonWallpapersLeft", "ButtonWallpapersRight", "ButtonWallpapersSetNormal",
                 "ButtonWallpapersSetWide", "ButtonExtraPlay", "ButtonMusicPlay", "ButtonMusicPause", "ButtonMusicPrev",
                 "ButtonMusicNext", "ButtonMusicLoad" })
            controls += "<control item_id='" + std::string(button) + "' file_surface='none.png' x='900' y='700'/>";
        controls += "<control item_id='PlayList' x='300' y='400' width='200' height='100'/>";
        // entry is a member declared before window, so the layout passed to ApplyLayout outlives
        // the window.
        entry.id = "WindowExtras";
        entry.mapFile = Write("extras/WindowExtras.xml",
            "<map><nodes>" + nodes + "</nodes><controls>" + controls + "</controls></map>");
        window = std::make_unique<WidgetExtras>();
        window->ApplyLayout(&entry, 40);
        WidgetManager::Instance()->AddWidget(window.get());
    }
    static std::string NodeXml(const std::string& name, int x = 100, int y = 100, int z = 1)
    {
        return "<node item_id='" + name + "' file='none.png' x='" + std::to_string(x) + "' y='" + std::to_string(y)
            + "' z='" + std::to_string(z) + "'/>";
    }
    // Numbers the thumbnails from 1 without a gap: Slides("ConceptArt", 2) gives
    // t_ConceptArt_Thumbnail1 and t_ConceptArt_Thumbnail2. A count of 0 gives no nodes.
    static std::string Slides(const std::string& tab, int count)
    {
        std::string xml;
        for (int n = 1; n <= count; ++n)
            xml += NodeXml("t_" + tab + "_Thumbnail" + std::to_string(n));
        return xml;
    }
    void Earn(int value) { Score::Instance()->ChangeIndexValue("EnableExtra", value, false, true); }
    // These casts are unchecked, so the indices must match the order in which the window fills
    // tabs; index 0 is the lock.
    WidgetExtras::ConceptArtTab& Concepts() { return static_cast<WidgetExtras::ConceptArtTab&>(*window->tabs[1]); }
    WidgetExtras::WallpapersTab& Wallpapers() { return static_cast<WidgetExtras::WallpapersTab&>(*window->tabs[2]); }
    WidgetExtras::ExtraPlayTab& ExtraPlay() { return static_cast<WidgetExtras::ExtraPlayTab&>(*window->tabs[3]); }
    // One frame of the preview alone.
    void Step(float seconds) { window->preview->Update(seconds); }
    // Counts warnings whose whole text equals the given one, so a test can tell that a warning
    // came once and not merely that it came.
    int CountWarnings(const std::string& text)
    {
        const std::vector<std::string> warnings = Warnings();
        return int(std::count(warnings.begin(), warnings.end(), text));
    }

    ENG_Input input;
    WidgetLayout entry;
    std::unique_ptr<WidgetExtras> window;
};

TEST_F(ExtrasWindowTest, TheTabsOpenOnlyOnceTheExtrasAreEarned)
{
    Build(NodeXml("t_Lock_1") + Slides("ExtraPlay", 2) + NodeXml("t_ConceptArt_Concept1"));
    ASSERT_EQ(window->tabs.size(), 5u);
    EXPECT_EQ(window->currentTab, WidgetExtras::kLock) << "after building";

    struct Case {
        int value;
        int tab;
        bool enabled;
    };
    // The value goes 0, 1, 0, so the last case also checks that the window locks again once the
    // extras are no longer earned.
    for (const Case& c : { Case { 0, WidgetExtras::kLock, false }, Case { 1, WidgetExtras::kExtraPlay, true },
             Case { 0, WidgetExtras::kLock, false } }) {
        Earn(c.value);
        window->OnShow();
        EXPECT_EQ(window->currentTab, c.tab) << c.value;
        // One tab at a time may be fading in; all the others must be heading for 0, or two tabs
        // would be drawn over each other.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(window->tabs[size_t(i)]->fade.target, i == c.tab ? 255.0f : 0.0f) << c.value << " tab " << i;
        for (KTGUI::GUIButtonEx* button : window->tabButtons) {
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->enabled, c.enabled) << c.value;
        }
    }
    // Escape is taken: the preview closes first, then the window.
    window->Show();
    window->ShowNow();
    // The count of three keeps a fade that never ends from hanging the test; the assertions below
    // then report it.
    for (int i = 0; i < 3 && window->IsAnimating(); ++i)
        window->Step(10.0f); // the fade in is over
    ASSERT_TRUE(window->shown);
    ASSERT_FALSE(window->IsAnimating());
    window->ShowConceptPreview(1);
    // The preview counts as active after it has been updated, not at the moment it is asked for.
    window->preview->Update(0.1f);
    ASSERT_TRUE(window->PreviewActive());
    EXPECT_TRUE(WidgetManager::Instance()->HandleEscape());
    // HandleEscape() only takes the key; the window acts on it in its next Update(), which is why
    // each Escape here is followed by one.
    window->Update(0, 0, true);
    EXPECT_TRUE(window->shownRequest);
    EXPECT_EQ(window->preview->fade.target, 0.0f);
    // Puts the preview at the end of its fade without playing it, so the second Escape finds no
    // preview and reaches the window.
    window->preview->fade.current = 0.0f;
    window->preview->SetAlpha(0);
    EXPECT_TRUE(WidgetManager::Instance()->HandleEscape());
    window->Update(0, 0, true);
    EXPECT_FALSE(window->shownRequest);

    // The tab buttons cross-fade the tabs.
    window->OnControlClick(window->tabButtons[1], 0, 0, 0);
    // tabButtons has no entry for the lock, so its index is one behind that of tabs: button 1
    // opens the tab at index 2. The call goes straight to the handler, which is why it works
    // although the last case left the buttons disabled.
    EXPECT_EQ(window->currentTab, WidgetExtras::kWallpapers);
    EXPECT_EQ(window->tabs[WidgetExtras::kWallpapers]->fade.target, 255.0f);
    EXPECT_EQ(window->tabs[WidgetExtras::kLock]->fade.target, 0.0f);
}

TEST_F(ExtrasWindowTest, LeftGoesForwardAndRightBackAndBothWrap)
{
    Build(Slides("ConceptArt", 3) + Slides("Wallpapers", 2));
    ASSERT_EQ(Concepts().slides.size(), 3u);
    ASSERT_EQ(Wallpapers().slides.size(), 2u);
    struct Case {
        const char* what;
        SlideShowTab* tab;
        KTGUI::GUIButtonEx* button;
        int from, to;
    };
    // The names count slides from 1 and the numbers from 0, so "from 3" starts at index 2. With
    // three slides Left is (i + 1) % 3 and Right (i + 2) % 3: Left takes 2 to 0, and Right takes 0
    // to 2.
    const Case cases[] = {
        { "conceptNode Left from 3", &Concepts(), window->conceptLeft, 2, 0 },
        { "conceptNode Left from 1", &Concepts(), window->conceptLeft, 0, 1 },
        { "conceptNode Right from 1", &Concepts(), window->conceptRight, 0, 2 },
        { "conceptNode Right from 3", &Concepts(), window->conceptRight, 2, 1 },
        { "wallpaper Left from 2", &Wallpapers(), window->wallpapersLeft, 1, 0 },
        { "wallpaper Right from 1", &Wallpapers(), window->wallpapersRight, 0, 1 },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr) << c.what;
        c.tab->SelectSlide(c.from);
        window->OnControlClick(c.button, 0, 0, 0);
        EXPECT_EQ(c.tab->currentSlide, c.to) << c.what;
        // The fade targets must agree with currentSlide, or the picture shown would not be the one
        // that is current.
        for (size_t i = 0; i < c.tab->slides.size(); ++i)
            EXPECT_EQ(c.tab->slides[i]->fade.target, int(i) == c.to ? 255.0f : 0.0f) << c.what << " slide " << i;
    }
}

TEST_F(ExtrasWindowTest, TheExtraGameShowAdvancesOnceAFrameTimeWhateverTheFrame)
{
    // Given in milliseconds and read while the window is built, so it has to be set before
    // Build(); 500 becomes 0.5 seconds.
    VarDB::Instance()->SetInt("ExtrasWidgetSlideshowFrameTime", 500);
    Build(Slides("ExtraPlay", 3));
    EXPECT_FLOAT_EQ(window->frameTime, 0.5f);
    ExtraPlay().OnUpdate(0.3f);
    EXPECT_EQ(ExtraPlay().currentSlide, 0);
    // 0.3 + 0.2 reaches the frame time of 0.5 exactly, which is enough for the next slide.
    ExtraPlay().OnUpdate(0.2f);
    EXPECT_EQ(ExtraPlay().currentSlide, 1);
    ExtraPlay().OnUpdate(5.0f); // a long frame: one slide, and the timer starts again
    EXPECT_EQ(ExtraPlay().currentSlide, 2);
    // The 4.5 seconds left over are dropped. Kept, they would make the show race through its
    // slides on the following frames.
    EXPECT_EQ(ExtraPlay().timer, 0.0f);
    ExtraPlay().OnUpdate(0.5f);
    EXPECT_EQ(ExtraPlay().currentSlide, 0) << "after the last, the first";
}

TEST_F(ExtrasWindowTest, AConceptPreviewRunsItsPhasesAndClosingPutsTheConceptBack)
{
    // Concept and result lie at the same place, so the order in which the preview holds them
    // decides which one covers the other.
    Build(Slides("ConceptArt", 1) + NodeXml("t_ConceptArt_Concept1", 512, 384, 5)
        + NodeXml("t_ConceptArt_Result1", 512, 384, 4));
    Node* conceptNode = window->nodeMap->GetNode("t_ConceptArt_Concept1");
    Node* result = window->nodeMap->GetNode("t_ConceptArt_Result1");
    WidgetExtras::PreviewTab& preview = *window->preview;
    const float frame = window->frameTime;
    // No setting is made in this test, so this is the default of 2 seconds; the steps below are
    // given in units of it.
    ASSERT_FLOAT_EQ(frame, 2.0f);

    // The click inside the slide box (a picture of no size at 100, 100).
    Concepts().OnClick(100, 100);
    ASSERT_EQ(preview.slides.size(), 2u);
    EXPECT_EQ(preview.slides[0]->node.Get(), result) << "the result under the conceptNode";
    EXPECT_EQ(preview.slides[1]->node.Get(), conceptNode);
    EXPECT_FALSE(conceptNode->enabled);
    EXPECT_FALSE(result->enabled);
    EXPECT_EQ(preview.fade.target, 255.0f);

    // Any first update moves the preview from phase 0 to 1, so a very short one is enough and uses
    // up almost none of the phase.
    Step(0.01f);
    EXPECT_EQ(preview.phase, 1);
    // Phase 1: a click leaves the conceptNode where it is and hides it.
    preview.Close();
    EXPECT_EQ(preview.phase, 5);
    // The concept has not begun to shrink in phase 1, so closing has no position or scale to
    // restore.
    EXPECT_FLOAT_EQ(conceptNode->GetPosX(), 512.0f);
    EXPECT_FLOAT_EQ(conceptNode->GetScaleX(), 1.0f);
    EXPECT_EQ(conceptNode->entity.transparency, 0);
    EXPECT_EQ(preview.slides[1]->fade.target, 0.0f);

    // Shown again and run to the end: out, back, shrinking into the inset.
    Concepts().OnClick(100, 100);
    Step(0.01f);
    // One full frame time ends one phase, so three steps lead from phase 1 to phase 4.
    for (int expected : { 2, 3, 4 }) {
        Step(frame);
        EXPECT_EQ(preview.phase, expected);
    }
    EXPECT_EQ(preview.slides[1]->fade.target, 200.0f) << "the inset's alpha";
    // Half the time gives a fraction of 0.5 between start and inset: x is (512 + 200) / 2 = 356, y
    // is (384 + 150) / 2 = 267, and the scale is (1 + 0.3) / 2 = 0.65.
    Step(frame / 2);
    EXPECT_FLOAT_EQ(conceptNode->GetPosX(), (512.0f + 200.0f) / 2);
    EXPECT_FLOAT_EQ(conceptNode->GetPosY(), (384.0f + 150.0f) / 2);
    EXPECT_FLOAT_EQ(conceptNode->GetScaleX(), 0.65f);
    // A frame far longer than the step stops the conceptNode at the inset.
    Step(10 * frame);
    // The fraction is held at 1. Without that limit, 20 seconds over a 2 second step would carry
    // the concept far beyond the inset and turn its scale negative.
    EXPECT_EQ(preview.phase, 5);
    EXPECT_FLOAT_EQ(conceptNode->GetPosX(), 200.0f);
    EXPECT_FLOAT_EQ(conceptNode->GetPosY(), 150.0f);
    EXPECT_FLOAT_EQ(conceptNode->GetScaleX(), 0.3f);
    EXPECT_FLOAT_EQ(conceptNode->GetScaleY(), 0.3f);
    Step(frame);
    EXPECT_EQ(preview.phase, 5) << "the show has ended";

    // Phase 5: a click puts it back at its start.
    preview.Close();
    // The show moved and scaled the map's own node, so closing must undo both; otherwise the next
    // preview would start from the inset.
    EXPECT_FLOAT_EQ(conceptNode->GetPosX(), 512.0f);
    EXPECT_FLOAT_EQ(conceptNode->GetPosY(), 384.0f);
    EXPECT_FLOAT_EQ(conceptNode->GetScaleX(), 1.0f);
    EXPECT_EQ(conceptNode->entity.transparency, 0);
}

TEST_F(ExtrasWindowTest, MissingPicturesSlidesAndFrameTimesAreGuarded)
{
    VarDB::Instance()->SetInt("ExtrasWidgetSlideshowFrameTime", 0);
    // Concept 1 without its finished picture, conceptNode 2 with neither; no
    // wallpaper slides at all.
    Build(Slides("ConceptArt", 2) + NodeXml("t_ConceptArt_Concept1", 512, 384));
    EXPECT_FLOAT_EQ(window->frameTime, 2.0f) << "0 ms takes the default";
    // ReadFrameTime() looks the setting up anew, so the negative value can be tested without
    // building a second window.
    VarDB::Instance()->SetInt("ExtrasWidgetSlideshowFrameTime", -40);
    EXPECT_FLOAT_EQ(WidgetExtras::ReadFrameTime(), 2.0f);
    // The arguments are the time passed and the length of the step. The result stays between 0 and
    // 1, and a step of no length counts as finished instead of being divided by.
    EXPECT_FLOAT_EQ(WidgetExtras::InsetFraction(-1.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(WidgetExtras::InsetFraction(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(WidgetExtras::InsetFraction(1.0f, 0.0f), 1.0f);

    WidgetExtras::PreviewTab& preview = *window->preview;
    Node* conceptNode = window->nodeMap->GetNode("t_ConceptArt_Concept1");
    window->ShowConceptPreview(1);
    ASSERT_EQ(preview.slides.size(), 1u) << "the conceptNode alone";
    EXPECT_EQ(preview.slides[0]->node.Get(), conceptNode);
    // 15 seconds in all, far more than the 2 second frame time, so phases would have started if
    // one picture could have them.
    for (int i = 0; i < 5; ++i)
        Step(3.0f);
    EXPECT_EQ(preview.phase, 0) << "one picture has no phases";
    EXPECT_FLOAT_EQ(conceptNode->GetPosX(), 512.0f);
    preview.Close();
    EXPECT_FLOAT_EQ(conceptNode->GetPosX(), 512.0f);

    // The first preview has to be gone before the next is asked for; only then does a target of 0
    // show that the second request was turned down.
    preview.FadeTo(0);
    Step(5.0f);
    // Index 1 is concept 2, which has a thumbnail but neither a concept nor a result picture.
    Concepts().SelectSlide(1);
    window->ShowConceptPreview(2);
    EXPECT_EQ(preview.fade.target, 0.0f) << "no picture: no preview";

    // No wallpaper slides: the slide box is empty, clicks and the buttons
    // do nothing (no copy is asked for).
    ASSERT_TRUE(Wallpapers().slides.empty());
    Wallpapers().OnClick(0, 0);
    EXPECT_EQ(preview.fade.target, 0.0f);
    window->OnControlClick(window->wallpapersNormal, 0, 0, 0);
    window->OnControlClick(window->wallpapersLeft, 0, 0, 0);
    EXPECT_EQ(Wallpapers().currentSlide, 0);
    // The copy window is not registered here, so any request for a copy leaves this warning. That
    // makes the count a measure of how many requests were made.
    EXPECT_EQ(CountWarnings("WindowFileCopy not found"), 0);
    // With slides the copy is asked for; without a copy window only the
    // warning follows.
    window->OnControlClick(window->conceptLoad, 0, 0, 0);
    EXPECT_EQ(CountWarnings("WindowFileCopy not found"), 1);
}

TEST_F(ExtrasWindowTest, TheSoundtrackListFollowsThePlayingTrackAndClosingGivesTheMenuMusicBack)
{
    // The sounds and texts must exist before Build(), because the list is filled while the window
    // is built.
    SoundManager* sounds = &soundsMade.Make();
    ASSERT_EQ(sounds->InitOffline(), 0);
    const std::string track = test::WriteSound(dir.str() + "/track.wav", test::SoundFormat::WavFloat, 44100, 1,
        test::ConstantSamples(44100, 1, 0.25f));
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(sounds->AddSound("Extras", ExtrasMusicPlayer::TrackName(n), track), 0);
    ASSERT_EQ(sounds->AddSound("Menu", "Menu", track), 0);
    sounds->PlaySound("Menu", "Menu");
    Owned<UTFTextMap> texts;
    texts.Make().Load(Write("textui.xml", "<texts><text id='Track_1' t='Morning'/>"
                                                     "<text id='Track_3' t='Dance'/></texts>"),
        0);
    Build("");
    auto& music = static_cast<WidgetExtras::MusicTab&>(*window->tabs[WidgetExtras::kMusic]);
    ASSERT_NE(music.list, nullptr);
    std::vector<std::wstring> items;
    for (const auto& item : music.list->items)
        items.push_back(item.text);
    // Track 2 keeps its row although it has no text. Leaving the row out would move "Dance" to
    // index 1, and selecting it would play track 2.
    EXPECT_EQ(items, (std::vector<std::wstring> { L"Morning", L"", L"Dance" })) << "a track without a text: empty";
    ExtrasMusicPlayer* player = musicPlayer.get();
    // Gives -1 when nothing is selected, the same value the player takes for no selection.
    auto selected = [&] {
        int index = -1;
        return music.list->GetSelectedIndex(index) ? index : -1;
    };

    // Nothing selected: track 1, and the list follows it; Prev wraps.
    window->OnControlClick(window->musicPlay, 0, 0, 0);
    EXPECT_EQ(player->currentTrack, 1);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(audio::GetActivity(sounds->GetSoundHandle("Menu", "Menu")), audio::kPaused);
    // Previous from track 1 wraps to track 3, whose row has index 2.
    window->OnControlClick(window->musicPrev, 0, 0, 0);
    EXPECT_EQ(player->currentTrack, 3);
    EXPECT_EQ(selected(), 2);
    // An item the player picked stays picked while the track plays on.
    music.list->Select(1);
    // The list is moved when the current track changes, not on every update; otherwise the player
    // could never pick another item while music plays.
    music.OnUpdate(0.02f);
    EXPECT_EQ(selected(), 1);
    window->OnControlClick(window->musicPlay, 0, 0, 0);
    // The selected row wins over the playing track: index 1 starts track 2 although track 3 was
    // current.
    EXPECT_EQ(player->currentTrack, 2);

    // Closing gives the menu music back; going into the extra game does not.
    for (bool leaving : { true, false }) {
        // The first pass leaves the menu music paused, so the second also shows that a later
        // normal close still brings it back.
        window->OnControlClick(window->musicPlay, 0, 0, 0);
        EXPECT_TRUE(player->extrasMode);
        // OnHide() reads this flag to decide about the menu music, so it is set before the call
        // and cleared afterwards for the next pass.
        window->leavingToPlay = leaving;
        window->OnHide();
        window->leavingToPlay = false;
        EXPECT_FALSE(player->extrasMode);
        EXPECT_EQ(audio::GetActivity(sounds->GetSoundHandle("Menu", "Menu")),
            leaving ? audio::kPaused : audio::kPlaying)
            << leaving;
    }
}

} // namespace
