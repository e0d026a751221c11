/*
 * Lets the player edit screen, cursor and volume settings through controls that act as a working
 * copy. OnShow loads the controls and remembers the opening volumes. Clicks on the toggles change
 * no engine setting until OnOk, while slider moves go straight to the sound channels. OnOk writes
 * the controls into the current profile, applies them and saves; OnCancel puts the remembered
 * volumes back. A control may be null, so each use is guarded.
 */
#include "menus/WidgetOptions.h"

#include "quest/BaseResources.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUISlideBar.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "quest/UserPlayersManager.h"
#include "widgets/WidgetDialogBox.h"

namespace {

// One volume goes to a pair of channels, which keeps both at the level of their single slider.
// Without a sound manager nothing happens.
void SetVolumes(const char* first, const char* second, float volume)
{
    if (SoundManager* sound = SoundManager::Peek()) {
        sound->SetChannelVolume(first, volume);
        sound->SetChannelVolume(second, volume);
    }
}

// Reads the state of the real window, not the profile's wish; a missing engine or window counts as
// not full screen.
bool EngineFullScreen()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->window && engine->window->fullScreen;
}

} // namespace

bool WidgetOptions::IsChecked(const KTGUI::GUIButtonEx* toggle) { return toggle && toggle->heldPressed; }

void WidgetOptions::SetChecked(KTGUI::GUIButtonEx* toggle, bool checked)
{
    if (toggle)
        toggle->heldPressed = checked;
}

void WidgetOptions::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    CreateButton("ButtonOk");
    CreateButton("ButtonCancel");
    fullScreen = CreateButton("ButtonFullScreen");
    systemCursor = CreateButton("ButtonSystemCursor");
    stretchScreen = CreateButton("ButtonStretchScreen");
    SetChecked(systemCursor, false);
    CEngineLib* engine = CEngineLib::Peek();
    SetChecked(stretchScreen, engine && engine->stretch != 0);
    // Stretching can be chosen just while full screen is checked; OnShow and the full screen click
    // keep the same rule.
    if (stretchScreen)
        stretchScreen->enabled = IsChecked(fullScreen);
    soundSlider = CreateSlider("SlideSoundVolume");
    if (soundSlider) {
        // The callback holds a bare this, so the slider must not fire it after this window is
        // destroyed.
        soundSlider->valueChangedCallback = [this](KTGUI::GUIElement*, int, int, int) { OnSoundChanged(); };
        soundSlider->mouseUpCallback = [](KTGUI::GUIElement*, int, int, int) {
            if (SoundManager* sound = SoundManager::Peek())
                sound->PlaySound("Sound", "sound_confirmation");
        };
    }
    musicSlider = CreateSlider("SlideMusicVolume");
    if (musicSlider)
        musicSlider->valueChangedCallback = [this](KTGUI::GUIElement*, int, int, int) { OnMusicChanged(); };
}

void WidgetOptions::OnSoundChanged()
{
    if (soundSlider)
        SetVolumes("Sound", "GUI", float(soundSlider->value));
}

void WidgetOptions::OnMusicChanged()
{
    if (musicSlider)
        SetVolumes("Menu", "Music", float(musicSlider->value));
}

// The screen toggles follow the engine, so they show what is really in effect even if the profile
// says otherwise. The cursor and the volumes come from the profile; without one the volumes are
// read from the channels and the cursor toggle stays as it was.
void WidgetOptions::OnShow()
{
    WidgetDialog::OnShow();
    const bool full = EngineFullScreen();
    SetChecked(fullScreen, full);
    CEngineLib* engine = CEngineLib::Peek();
    if (stretchScreen) {
        stretchScreen->enabled = full;
        SetChecked(stretchScreen, engine && engine->stretch != 0);
    }
    UserPlayersManager* players = UserPlayersManager::Peek();
    UserPlayersManager::PlayerPtr player = players ? players->GetCurrentPlayer() : nullptr;
    if (player) {
        SetChecked(systemCursor, player->mUseSystemCursor);
        savedMusicVolume = player->mMusicVol;
        savedSoundVolume = player->mSoundVol;
    } else if (SoundManager* sound = SoundManager::Peek()) {
        savedSoundVolume = sound->GetChannelVolume("Sound");
        savedMusicVolume = sound->GetChannelVolume("Menu");
    }
    // With 0.4 saved and the slider at 0.75, the slider moves to 0.4 and both its channels are set
    // to match. If the two are already equal, the channels are not touched.
    if (soundSlider && soundSlider->value != savedSoundVolume) {
        soundSlider->value = savedSoundVolume;
        // Clamped before the value is sent on, so the channels get the volume the slider can
        // really show.
        soundSlider->ClampValue();
        OnSoundChanged();
    }
    if (musicSlider && musicSlider->value != savedMusicVolume) {
        musicSlider->value = savedMusicVolume;
        musicSlider->ClampValue();
        OnMusicChanged();
    }
}

void WidgetOptions::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
}

bool WidgetOptions::OnEscape()
{
    if (!shown)
        return false;
    // During a fade the key is still reported as handled, but it cancels nothing.
    if (!IsAnimating())
        OnCancel();
    return true;
}

void WidgetOptions::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonOk") {
        OnOk();
    } else if (control == "ButtonCancel") {
        OnCancel();
    } else if (control == "ButtonFullScreen") {
        SetChecked(fullScreen, !IsChecked(fullScreen));
        if (stretchScreen)
            stretchScreen->enabled = IsChecked(fullScreen);
    } else if (control == "ButtonSystemCursor") {
        SetChecked(systemCursor, !IsChecked(systemCursor));
    } else if (control == "ButtonStretchScreen") {
        // The checked state survives while the toggle is disabled, and OnOk stores it either way.
        SetChecked(stretchScreen, !IsChecked(stretchScreen));
    } else {
        WidgetDialog::OnControlClick(element, x, y, button);
    }
}

// Without a current profile nothing is stored or applied; the window just closes and the volumes
// stay where the sliders put them.
void WidgetOptions::OnOk()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (UserPlayersManager::PlayerPtr player = players ? players->GetCurrentPlayer() : nullptr) {
        player->mUseSystemCursor = IsChecked(systemCursor);
        // Without the toggle the screen stays as it is.
        player->mFullScreen = fullScreen ? IsChecked(fullScreen) : EngineFullScreen();
        player->mStretchScreen = IsChecked(stretchScreen);
        if (musicSlider)
            player->mMusicVol = float(musicSlider->value);
        if (soundSlider)
            player->mSoundVol = float(soundSlider->value);
        // The profile is filled before this call, which takes its settings from there. A failure
        // is reported but neither undoes the stored values nor stops the saving and closing below.
        if (!player->ApplySettings()) {
            if (!errorBox)
                errorBox = WidgetDialogBox::Create("WindowOptionsErrorHeader", WidgetDialogBox::kOk,
                    WidgetDialogBox::SharedLayout());
            if (errorBox)
                errorBox->ShowDialog("WindowOptionsErrorMessage", L" ", nullptr);
        }
        if (BaseResources* resources = BaseResources::Instance())
            resources->SavePlayers(false);
    }
    RequestHide(false);
}

// Sets the channels and leaves the sliders alone. A slider dragged from 0.5 to 0.9 still stands at
// 0.9 after the cancel; the next OnShow finds it different from the saved 0.5 and moves it back.
void WidgetOptions::OnCancel()
{
    SetVolumes("Sound", "GUI", savedSoundVolume);
    SetVolumes("Menu", "Music", savedMusicVolume);
    RequestHide(false);
}

void WidgetOptions::ReleaseControls()
{
    // The toolkit takes the controls back with the window's registrations.
    fullScreen = systemCursor = stretchScreen = nullptr;
    // Cleared before the base class releases its part, so that later calls meet null instead of a
    // stale pointer.
    soundSlider = musicSlider = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetOptions::OnAlphaChanged(int alpha)
{
    for (KTGUI::GUISlideBar* slider : { soundSlider, musicSlider })
        if (slider && slider->alpha != alpha) {
            // Alpha has to lie within 0 to 255, since the cast keeps just the low eight bits: 256
            // would become 0.
            slider->alpha = uint8_t(alpha);
            slider->OnAlphaChanged();
        }
}
