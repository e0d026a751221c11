/*
 * Runs a button that has to recharge after use, and a small second button that only passes events
 * on. Update drives everything: while a charge runs, ChargeStep turns the timer's elapsed time
 * into percent and into the number of picture rows shown, first downwards and then upwards, until
 * CompleteCharge makes the button usable again. StartCharge and the mode switches only set up that
 * state, and completeNext and suppressCharge let them end a charge at the next step, with or
 * without its "Charge" event. Init has to come first, since it names the timer and finds the
 * button and picture the other methods work on.
 */
#include "widgets/ButtonHint.h"

#include "app/ParseUtils.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/gui/GUIButton.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "quest/Score.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/ScriptEvents.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

constexpr int kIndicatorZ = 20;

bool LeftPressedThisFrame()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->input && engine->input->mouse[EngineMouse::Left].pressed;
}

// The container's game mode (the minigame test of the charge).
int ContainerMode()
{
    // The container's mode wins whenever there is a container. Quest logic is asked only without
    // one, and with neither the result is 0.
    Inventory* container = Inventory::Instance();
    if (container)
        return container->gameMode;
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? quest->gameMode : 0;
}

// The fallback loses its fraction, so settings and defaults are whole seconds. The limit is kept
// in milliseconds and is divided by 1000 to match.
float SecondsSetting(const char* name, float fallback)
{
    return float(VarDB::Instance()->GetDuration(name, int(fallback), kLongestWaitMs / 1000));
}

} // namespace

ButtonHint::ButtonHint() = default;

ButtonHint::~ButtonHint()
{
    // The name is empty until Init has run, and then there is no timer to remove.
    if (!timerName_.empty())
        if (TimerManager* timers = TimerManager::Peek())
            timers->RemoveTimer(timerName_, TimerSpace::HintButton);
}

ButtonHint* ButtonHint::Find()
{
    WidgetManager* manager = WidgetManager::Peek();
    return manager ? dynamic_cast<ButtonHint*>(manager->FindWidget("Hint")) : nullptr;
}

void ButtonHint::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    // A repeated Init keeps the first timer, so a charge under way goes on counting. For the name
    // "Hint" the timer is "FrameworkTimerHintHint", and a second such window gets
    // "FrameworkTimerHintHint_".
    if (timerName_.empty()) {
        timerName_ = "FrameworkTimerHint" + name;
        TimerManager* timers = TimerManager::Instance();
        // A second window of the name gets a timer of its own.
        while (timers->HasTimer(timerName_, TimerSpace::HintButton))
            timerName_ += "_";
        timers->AddTimer(timerName_, false, TimerSpace::HintButton);
    }
    // The pointer is looked up afresh, because a repeated Init may find other elements. The cast
    // below is unchecked, so an element of this name has to be a GUIButtonEx.
    button_ = nullptr;
    for (KTGUI::GUIElement* element : elements)
        if (element->name == "ButtonHint")
            button_ = static_cast<KTGUI::GUIButtonEx*>(element);
    if (!button_)
        button_ = CreateButton("ButtonHint");

    indicator_.Init();
    indicatorPicture_.reset();
    // The middle of the window is the default place; the control's "x" and "y" each replace their
    // own half of it when given.
    baseX_ = float(width / 2);
    baseY_ = float(height / 2);
    if (const ControlNode* control = controlMap->GetControl("ButtonHint")) {
        indicatorPicture_ = control->GetSurfaceHandle();
        if (control->HasAttribute("x"))
            baseX_ = float(control->GetInt("x"));
        if (control->HasAttribute("y"))
            baseY_ = float(control->GetInt("y"));
    }
    // The entity holds a bare pointer, so indicatorPicture_ has to keep the surface alive for as
    // long as the entity draws it.
    indicator_.surface = indicatorPicture_.get();
    // Blended as the picture asks (a picture with alpha keeps its corners).
    if (indicatorPicture_)
        indicator_.type = indicatorPicture_->Type();
    indicator_.SetHotSpot(0.5f, 0.5f);
    indicator_.SetPosition(baseX_, baseY_, kIndicatorZ);
    if (indicatorPicture_) {
        indicator_.regionX = indicator_.regionY = 0;
        indicator_.regionWidth = indicatorPicture_->Width();
        indicator_.regionHeight = indicatorPicture_->Height();
        indicatorLevel_ = indicatorPicture_->Height();
    }
    LoadTimes();
    // A charge kept in a saved game has to be handed to SetSavedPercent after Init, because it is
    // cleared here.
    hasSavedPercent_ = false;
    savedPercent_ = 0.0f;
    suppressCharge = false;
    UpdateTooltipKey();
    // The button may have just been created, so a charge that outlasted a repeated Init has to
    // disable it and show the indicator again.
    if (charging) {
        SetButtonEnabled(false);
        indicatorShown_ = true;
    }
}

void ButtonHint::LoadTimes()
{
    VarDB* settings = VarDB::Instance();
    hintReloadTime = SecondsSetting("HintReloadTime", 10.0f);
    // Needs hintReloadTime from the line above for its default, in whole-number division: 10 gives
    // 3, while 2 gives 0, and with 0 StartCharge leaves out the emptying.
    deactivateTime = float(settings->GetDuration("HintDeactivateTime", int(hintReloadTime) / 3, kLongestWaitMs / 1000));
    skipTime = SecondsSetting("MGSkipTime", 10.0f);
    chargeTime = hintMode ? hintReloadTime : skipTime;
    // During a charge the button stays off; CompleteCharge makes the same test once the charge is
    // over.
    if (!charging)
        SetButtonEnabled(chargeTime > 0.0f);
    UpdateTooltipKey();
}

void ButtonHint::UpdateTooltipKey()
{
    const bool usable = chargeTime > 0.0f;
    if (skipMode)
        tooltipKey = usable ? "MiniGameSkip" : "MiniGameSkip_Disabled";
    else
        tooltipKey = usable ? "ButtonHint" : "ButtonHint_Disabled";
}

std::string ButtonHint::GetTooltipText(const std::string& controlName)
{
    return controlName == "ButtonHint" ? tooltipKey : controlName;
}

void ButtonHint::SetButtonEnabled(bool on)
{
    if (button_)
        button_->enabled = on;
}

void ButtonHint::OnShow()
{
    // A charge keeps the charge time it started with.
    const float running = chargeTime;
    // This puts chargeTime back to the mode's full time. A resumed charge that StartCharge
    // shortened from 10 to 6 seconds would run the full 10 without the restore below.
    LoadTimes();
    if (charging)
        chargeTime = running;
    WidgetBaseMap::OnShow();
    windowShown = true;
    if (button_)
        button_->show = 1;
    if (charging) {
        SetButtonEnabled(false);
        indicatorShown_ = true;
    }
}

void ButtonHint::OnHide()
{
    WidgetBaseMap::OnHide();
    // A "Charging" event still waiting is dropped with the window. The charge itself and its timer
    // are left alone, so hiding does not cancel a recharge.
    raiseCharging = false;
    windowShown = false;
    if (button_)
        button_->show = 0;
}

// Both halves of a recharge measure from zero, so the elapsed time is cleared as well as the timer
// started.
void ButtonHint::RestartTimer()
{
    TimerManager* timers = TimerManager::Instance();
    timers->StartTimer(timerName_, TimerSpace::HintButton);
    if (Timer* timer = timers->GetTimer(timerName_, TimerSpace::HintButton))
        timer->elapsed = 0;
}

void ButtonHint::StopTimer()
{
    if (TimerManager* timers = TimerManager::Peek())
        timers->StopTimer(timerName_, TimerSpace::HintButton);
}

// The timer counts milliseconds, so 1500 becomes 1.5. A missing timer manager or a negative count
// reads as 0.
double ButtonHint::ElapsedSeconds()
{
    TimerManager* timers = TimerManager::Peek();
    const int64_t elapsed = timers ? timers->GetTime(timerName_, TimerSpace::HintButton) : 0;
    return elapsed > 0 ? double(elapsed) / 1000.0 : 0.0;
}

void ButtonHint::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    // The step comes before the press test, so a press in the very update that completes the
    // charge no longer brings up the charging message.
    if (charging)
        ChargeStep();
    if (mouseFree && charging && LeftPressedThisFrame()) {
        // The key is built from the tooltip's key, for example "ChargingButtonHint" or
        // "ChargingMiniGameSkip", so UpdateTooltipKey also decides which message appears.
        if (BaseGUI* gui = BaseGUI::Current())
            gui->ShowSay("Charging" + tooltipKey, "hint_deactivate", "none", 1);
    }
}

void ButtonHint::ChargeStep()
{
    if (raiseCharging) {
        raiseCharging = false;
        RaiseWidgetEvent(name, "Charging");
    }
    double t = ElapsedSeconds();
    // Setting t to the whole charge time and leaving the discharge makes both tests below fail, so
    // this same step reaches CompleteCharge from either half.
    if (completeNext) {
        completeNext = false;
        t = chargeTime;
        discharging = false;
    }
    const int pictureHeight = indicatorPicture_ ? indicatorPicture_->Height() : 0;
    if (discharging) {
        // A deactivate time of 0 or less ends the discharge at once.
        if (deactivateTime > 0.0f && t < deactivateTime && percent > 0.0f) {
            // With a deactivate time of 3 seconds, 1.5 seconds in gives 50 percent, which is 40
            // rows of a picture 80 rows high.
            percent = float(100.0 - t / deactivateTime * 100.0);
            SetChargeLevel(int(percent * float(pictureHeight) / 100.0f));
        } else {
            percent = 0.0f;
            // The filling half counts from zero again. It begins at the next update, as this
            // branch returns without touching the charge time.
            RestartTimer();
            discharging = false;
            // Nothing of the picture shows between the two halves.
            indicator_.regionX = indicator_.regionY = 0;
            indicator_.regionWidth = indicator_.regionHeight = 1;
            indicatorLevel_ = 0;
        }
        return;
    }
    // A charge time of 0 or less completes at once.
    if (chargeTime > 0.0f && t < chargeTime && percent < 100.0f) {
        // With a charge time of 10 seconds, 2.5 seconds in gives 25 percent, or 20 rows of a
        // picture 80 rows high.
        percent = float(t / chargeTime * 100.0);
        SetChargeLevel(int(percent * float(pictureHeight) / 100.0f));
        return;
    }
    CompleteCharge();
}

// The charging state is cleared before the events are raised, so whatever answers them finds the
// charge already over.
void ButtonHint::CompleteCharge()
{
    percent = 100.0f;
    StopTimer();
    indicatorShown_ = false;
    charging = false;
    discharging = false;
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->SetHintMode(false);
    // A resumed charge ran with a shortened time, and the mode may have changed since the charge
    // began, so the full time of the present mode is set for the next one.
    chargeTime = hintMode ? hintReloadTime : skipTime;
    // Settings without a usable time leave the button off.
    SetButtonEnabled(chargeTime > 0.0f);
    UpdateTooltipKey();
    SetChargeLevel(indicatorPicture_ ? indicatorPicture_->Height() : 1);
    if (!suppressCharge)
        RaiseWidgetEvent(name, "Charge");
    // The suppression covers one completion only. "EndCharging" is raised either way, so scripts
    // can rely on it for the end of every completed charge.
    suppressCharge = false;
    RaiseWidgetEvent(name, "EndCharging");
}

void ButtonHint::SetChargeLevel(int h)
{
    h = std::max(h, 1);
    // The level is noted even without a picture, and before it is limited to the picture's height.
    indicatorLevel_ = h;
    if (!indicatorPicture_)
        return;
    const int w = indicatorPicture_->Width();
    const int fullHeight = indicatorPicture_->Height();
    h = std::min(h, std::max(fullHeight, 1));
    indicator_.regionX = 0;
    // Rows are cut from the top and the position moves down by as many. For a picture 80 rows high
    // and h of 20, the region starts at row 60 and the position is baseY_ + 60.
    indicator_.regionY = fullHeight - h;
    indicator_.regionWidth = w;
    indicator_.regionHeight = h;
    indicator_.SetPosition(baseX_, baseY_ + float(fullHeight - h), kIndicatorZ);
}

void ButtonHint::StartCharge(bool used)
{
    // Takes this branch only for a skip charge inside a minigame. In all other cases a kept hint
    // charge is used up below and the score may count a hint.
    if (ContainerMode() == GameMode::Mini && !hintMode) {
        // The hint charge under way is kept for after the minigame; while
        // it still empties, no charging has been done yet.
        if (charging) {
            hasSavedPercent_ = true;
            savedPercent_ = discharging ? 0.0f : percent;
        }
        percent = 0.0f;
    } else {
        if (used)
            if (Score* score = Score::Peek())
                score->OnHintUsed();
        if (hasSavedPercent_ && savedPercent_ > 0.0f) {
            percent = savedPercent_;
            // Expects chargeTime to hold the full time on entry. With 40 percent kept and 10
            // seconds, 10 * 60 / 100 leaves 6 seconds. ChargeStep still counts percent from 0 to
            // 100, only over the shorter time.
            chargeTime = chargeTime * (100.0f - savedPercent_) / 100.0f;
        } else {
            percent = 0.0f;
        }
        // Cleared once used, so that the next recharge takes the full time again.
        hasSavedPercent_ = false;
        savedPercent_ = 0.0f;
    }
    RestartTimer();
    SetButtonEnabled(false);
    discharging = false;
    // With a deactivate time the indicator starts full and empties first, whatever percent was set
    // above. Without one, the filling starts straight away.
    if (deactivateTime > 0.0f) {
        discharging = true;
        percent = 100.0f;
    }
    indicatorShown_ = true;
    SetChargeLevel(int(percent * float(indicatorPicture_ ? indicatorPicture_->Height() : 0) / 100.0f));
    charging = true;
    armed = false;
    RaiseWidgetEvent(name, "Recharge");
}

void ButtonHint::SwitchToSkipMode()
{
    // The charge time and the mode have to be set before StartCharge, which tests hintMode to tell
    // a skip charge from a hint charge and to keep the hint's progress.
    chargeTime = skipTime;
    hintMode = false;
    skipMode = true;
    if (button_) {
        if (skipTime > 0.0f)
            StartCharge(true);
        else
            SetButtonEnabled(false);
    }
    UpdateTooltipKey();
}

void ButtonHint::SwitchToHintMode()
{
    chargeTime = hintReloadTime;
    hintMode = true;
    skipMode = false;
    // A kept charge replaces any skip charge still running, and false keeps the score from
    // counting the hint twice. A kept value of 0 starts a full recharge.
    if (hasSavedPercent_) {
        StartCharge(false);
    } else if (charging) {
        // The skip charge ends quietly at the next update.
        completeNext = true;
        percent = 100.0f;
        suppressCharge = true;
        raiseCharging = false;
    }
    if (hintReloadTime <= 0.0f)
        SetButtonEnabled(false);
    UpdateTooltipKey();
}

void ButtonHint::HoldExpanded()
{
    WidgetBaseMap::HoldExpanded();
    // Outside a minigame the running charge completes at the next update. Unlike after a load,
    // "Charge" is still raised.
    if (ContainerMode() != GameMode::Mini && charging)
        completeNext = true;
}

void ButtonHint::OnGameLoaded()
{
    if (Node* node = nodeMap->GetNode("HintCharging"))
        node->SetVisible(false);
    // Only a charge under way is cut short; an idle button keeps its next
    // "Charge" (a load while idle would otherwise silence the next real
    // completion).
    if (charging) {
        suppressCharge = true;
        completeNext = true;
    }
}

void ButtonHint::OnGameReset()
{
    // The event waits for the next ChargeStep. Pressing an armed button disarms it, even while the
    // window is hidden.
    if (charging)
        raiseCharging = true;
    else if (armed)
        PressButton(true);
}

void ButtonHint::PressButton(bool silent)
{
    if (!button_)
        return;
    if (silent)
        nextClickSilent = true;
    OnControlClick(button_, 0, 0, 1);
}

void ButtonHint::OnControlClick(KTGUI::GUIElement* element, int x, int y, int flag)
{
    if (!element || element->name != "ButtonHint") {
        WidgetBaseMap::OnControlClick(element, x, y, flag);
        return;
    }
    QUItemManager* quest = QUItemManager::Peek();
    if (armed) {
        // Disarming works while the window is hidden too: whoever waits for
        // the hint to end (the find-the-pieces bar) would wait for ever.
        armed = false;
        if (quest)
            quest->SetHintMode(false);
    } else {
        if (!windowShown || charging)
            return;
        if (skipMode)
            armed = true;
        else
            armed = quest && quest->SetHintMode(true);
    }
    // Read and cleared together, so the mark silences a single click. A refused hint leaves armed
    // false and therefore plays "hint_deactivate".
    const bool silent = nextClickSilent;
    nextClickSilent = false;
    if (!silent)
        if (SoundManager* sounds = SoundManager::Peek())
            sounds->PlaySoundNoRestart("Sound", armed ? "hint_activate" : "hint_deactivate");
}

void ButtonHint::SetSavedPercent(bool has, float value)
{
    hasSavedPercent_ = has;
    // The range protects the sum in StartCharge: a value of 150 would turn a charge time of 10
    // into -5.
    savedPercent_ = has ? std::clamp(value, 0.0f, 100.0f) : 0.0f;
}

void ButtonHint::OnAlphaChanged(int alpha)
{
    // Limited before narrowing, as 256 would otherwise wrap round to 0.
    indicator_.transparency = uint8_t(std::clamp(alpha, 0, 255));
}

void ButtonHint::ReleaseControls()
{
    // Dropped before the base lets go of the controls, so no stale pointer stays behind. The other
    // methods test button_ for null.
    button_ = nullptr;
    WidgetBaseMap::ReleaseControls();
}

void ButtonHint::Render()
{
    // The window is drawn first so that the indicator lies on top of the button.
    WidgetBaseMap::Render();
    if (!indicatorShown_ || !indicator_.surface || !onScreen || !isVisible)
        return;
    // Over the window's content, in the window's own viewport.
    if (ApplyViewport())
        indicator_.Render();
}

void ButtonNotepad::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    if (std::none_of(elements.begin(), elements.end(),
            [](const KTGUI::GUIElement* e) { return e->name == "ButtonNotepad"; }))
        CreateButton("ButtonNotepad");
}

void ButtonNotepad::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    // The flag is shared by the whole class and cleared by the first update that sees it, so
    // several pages added between two updates raise one "NewPage".
    if (Inventory::newNoteFlag) {
        Inventory::newNoteFlag = false;
        RaiseWidgetEvent(name, "NewPage");
    }
}

void ButtonNotepad::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && element->name == "ButtonNotepad") {
        RaiseWidgetEvent(name, "Click");
        return;
    }
    WidgetBaseMap::OnControlClick(element, x, y, button);
}

void ButtonNotepad::RaiseDiaryViewed() { RaiseWidgetEvent(name, "DiaryViewed"); }
