#pragma once

#include "widgets/WidgetDialog.h"

#include <memory>

class WidgetDialogBox;

// The options "WindowOptions": full screen, stretched full screen and the
// system cursor as toggles, and the sound and music volumes as sliders that
// act while they move (sounds and interface sounds; menu and game music).
// Releasing the sound slider plays "sound_confirmation". OK stores the
// options in the current profile, puts them into effect and writes the
// players file; Cancel or Escape put back the volumes the window opened
// with. A screen switch that fails shows "WindowOptionsErrorMessage".
class WidgetOptions : public WidgetDialog {
public:
    WidgetOptions() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape cancels once the window is still.
    bool OnEscape() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;
    void OnAlphaChanged(int alpha) override;

    void OnOk();
    void OnCancel();
    // A toggle's checked state (false without the toggle).
    static bool IsChecked(const KTGUI::GUIButtonEx* toggle);
    static void SetChecked(KTGUI::GUIButtonEx* toggle, bool checked);

    // Owned by the toolkit; null when the map has no such control.
    KTGUI::GUIButtonEx* fullScreen = nullptr;
    KTGUI::GUIButtonEx* systemCursor = nullptr;
    KTGUI::GUIButtonEx* stretchScreen = nullptr;
    KTGUI::GUISlideBar* soundSlider = nullptr;
    KTGUI::GUISlideBar* musicSlider = nullptr;
    std::shared_ptr<WidgetDialogBox> errorBox;
    float savedMusicVolume = 0.0f;
    float savedSoundVolume = 0.0f;

private:
    void OnSoundChanged();
    void OnMusicChanged();
};
