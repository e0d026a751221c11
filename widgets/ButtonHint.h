#pragma once

#include "engine/Entity2d.h"
#include "widgets/WidgetBaseMap.h"

#include <memory>
#include <string>

class ENG_Surface;

// The hint button "Hint". A click arms a hint (quest logic's hint mode, when
// it has something to point at); the window that uses the hint starts the
// recharge: the charge indicator (the button's own picture, drawn over the
// button) first empties over "HintDeactivateTime" seconds, then fills over
// the charge time, and the button stays disabled until it is full.
//
// In a minigame the same window is the skip button, charging over
// "MGSkipTime"; the hint charge reached when the minigame started is kept
// and resumed for what was left of it afterwards.
//
// Script events on the window's name: "Recharge" when a recharge starts,
// "Charging" when asked to after a game reset, "Charge" (unless suppressed
// after a load) and "EndCharging" when a charge completes.
class ButtonHint : public WidgetBaseMap {
public:
    ButtonHint();
    ~ButtonHint() override;

    // The game's hint button: the window "Hint" the window manager has
    // (none before the inventory container registers it).
    static ButtonHint* Find();

    // The base's; the button and the charge indicator from the control
    // "ButtonHint"; the times read; no saved charge.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // "HintReloadTime" (default 10), "HintDeactivateTime" (default a third
    // of the reload time, whole seconds), "MGSkipTime" (default 10); the
    // charge time of the mode; the button enabled exactly when it is above
    // 0.
    void LoadTimes();
    void OnShow() override;
    void OnHide() override;
    // The base's; the charge step while charging; a press on the window
    // while it charges says so on the speech line.
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    std::string GetTooltipText(const std::string& controlName) override;
    // "ButtonHint": disarms when armed (also while the window is hidden);
    // otherwise, shown and not charging, arms (in skip mode always, in hint
    // mode when quest logic has a hint to give). Then "hint_activate" or
    // "hint_deactivate" unless the click was marked silent.
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void HoldExpanded() override;
    void OnAlphaChanged(int alpha) override;
    void ReleaseControls() override;
    // The window, then the charge indicator while it shows.
    void Render() override;

    // Starts a recharge; used: a hint was taken (the score counts it).
    void StartCharge(bool used);
    // The game mode became a minigame / left the minigame.
    void SwitchToSkipMode();
    void SwitchToHintMode();
    // A saved game is being resumed: the charge under way completes at the
    // next update without "Charge" (an idle button stays as it is).
    void OnGameLoaded();
    // Clicks the button as the player would (silent: without sound).
    void PressButton(bool silent);
    // A game reset: a charge under way raises "Charging" again; an armed
    // button is disarmed silently.
    void OnGameReset();

    bool IsArmed() const { return armed; }
    bool IsCharging() const { return charging; }
    KTGUI::GUIButtonEx* GetButton() const { return button_; }
    const std::string& ChargeTimerName() const { return timerName_; }
    // The level the indicator shows (image rows from its bottom edge).
    int IndicatorLevel() const { return indicatorLevel_; }
    bool IndicatorShown() const { return indicatorShown_; }
    // The charge's progress when the minigame started, when one ran.
    bool HasSavedPercent() const { return hasSavedPercent_; }
    float SavedPercent() const { return savedPercent_; }
    // A kept hint charge (the saved game carries it).
    void SetSavedPercent(bool has, float percent);

    float chargeTime = 10.0f;
    float hintReloadTime = 10.0f;
    float deactivateTime = 3.0f;
    float skipTime = 10.0f;
    float percent = 100.0f;
    bool hintMode = true;
    bool skipMode = false;
    bool armed = false;
    bool charging = false;
    bool discharging = false;
    std::string tooltipKey = "ButtonHint";
    bool windowShown = false;
    bool suppressCharge = false;
    bool completeNext = false;
    bool raiseCharging = false;
    bool nextClickSilent = false;

private:
    void UpdateTooltipKey();
    void ChargeStep();
    void CompleteCharge();
    // Shows the lowest h rows of the indicator's picture (at least 1).
    void SetChargeLevel(int h);
    void SetButtonEnabled(bool on);
    void RestartTimer();
    void StopTimer();
    double ElapsedSeconds();

    KTGUI::GUIButtonEx* button_ = nullptr;
    ENG_Entity2d indicator_;
    std::shared_ptr<ENG_Surface> indicatorPicture_;
    bool indicatorShown_ = false;
    int indicatorLevel_ = 0;
    float baseX_ = 0.0f;
    float baseY_ = 0.0f;
    bool hasSavedPercent_ = false;
    float savedPercent_ = 0.0f;
    std::string timerName_;
};

// The notepad button "Notes": it opens nothing itself but raises the script
// events "Click" (a click on its button), "NewPage" (a diary page was added
// since its last update: the container's new-note flag) and "DiaryViewed"
// on its window's name.
class ButtonNotepad : public WidgetBaseMap {
public:
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    // The diary was viewed.
    void RaiseDiaryViewed();
};
