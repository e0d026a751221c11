/*
 * Looks after the cursor's pictures, the penalty for random clicking, the speech line, the pause
 * window and the question before leaving the game. OnUpdate is the motor: requests such as
 * StartClickPenalty and AskExit only set state, and the next update acts on it. A penalty lives in
 * penaltyActive, suspendState and a named timer, which StepPenalty starts, reads and finally has
 * EndPenalty stop. The exit window is built on first need and registered with the window manager
 * by bare pointer, so it has to be removed there before it is freed.
 */
#include "widgets/GUI.h"

#include "app/SystemDebug.h"
#include "quest/BaseResources.h"
#include "app/ResourcePaths.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/AnimationManager.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "engine/window/Window.h"
#include "quest/Score.h"
#include "menus/WidgetFileCopy.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetShowSay.h"

#include <cmath>

namespace {

// The surface must not be null. Init comes first so that it cannot undo the two values set after
// it.
void ShowPicture(ENG_Entity2d& entity, ENG_Surface* surface)
{
    entity.Init();
    entity.surface = surface;
    entity.type = surface->Type();
}

} // namespace

GUI::GUI() = default;

GUI::~GUI()
{
    if (exitBox)
        if (WidgetManager* windows = WidgetManager::Peek())
            windows->RemoveWidget(exitBox.get());
}

void GUI::Init()
{
    std::string folder = "resources/" + VarDB::Instance()->GetString("CursorsRootPath", "images/gui/cursor");

    // plainCursor_ keeps the picture alive for the entities below, which hold only a bare pointer
    // to it.
    if (BaseResources* resources = BaseResources::Instance())
        plainCursor_ = resources->GetSurface(JoinPath(folder, "cursor_main.png"), false, false);
    if (plainCursor_) {
        for (ENG_Entity2d* entity : { &secondCursor, &editCursor, &playCursor })
            ShowPicture(*entity, plainCursor_.get());
        // collisionCursor is set only when the rectangle could be set, so it may stay as it was.
        if (playCursor.SetBoundingRectangle("cursorPlay", 0, 0, 3, 3))
            collisionCursor = &playCursor;
    }

    CEngineLib* engine = CEngineLib::Peek();
    ENG_AnimationManager* animations = engine ? engine->animationManager.get() : nullptr;
    const std::string cursorSet = ResolveResourcePath(JoinPath(folder, "cursors.xml"));
    bool cursorSetLoaded = animations && animations->Add(&animationData_, cursorSet, true);
    if (cursorSetLoaded && animationData_.sequences.empty())
        LogWarning("Cursor set " + cursorSet + ": no sequences");
    // A set that is missing or has no sequences falls back to the plain picture. With neither,
    // mainCursor gets no picture here.
    if (cursorSetLoaded && !animationData_.sequences.empty()) {
        mainCursor.SetAnimation(&animationData_);
        cursorAnimation = &animationData_;
        cursorKind = 0;
        SetCursorAnimation(0);
    } else if (plainCursor_) {
        ShowPicture(mainCursor, plainCursor_.get());
    }

    TimerManager* timers = TimerManager::Instance();
    // The test lets Init run again without adding a second timer of the name.
    if (!timers->HasTimer(kPenaltyTimer))
        timers->AddTimer(kPenaltyTimer, false);
    flashDelay = VarDB::Instance()->GetDuration("PenaltySystemCursorFlashDelay", 50, kLongestSettingMs);
}

void GUI::Release()
{
    // A question asked for but not yet put is forgotten too; otherwise the next update would build
    // the window again.
    exitAsked = false;
    if (!exitBox)
        return;
    if (WidgetManager* windows = WidgetManager::Peek())
        windows->RemoveWidget(exitBox.get());
    exitBox.reset();
}

void GUI::OnUpdate()
{
    StepPenalty();
    // Cleared before the question is put, so several AskExit calls between two updates lead to one
    // question.
    if (exitAsked) {
        exitAsked = false;
        PutExitQuestion();
    }
    // A copy of the extras ends while its window is long closed.
    if (WidgetFileCopy* copy = WidgetFileCopy::Find())
        copy->CheckFinished();
    // Everything below runs only while no tooltip is wanted, so a step needed at each update
    // belongs above this line.
    if (tooltipShown)
        return;
    WidgetManager* windows = WidgetManager::Peek();
    if (WidgetBase* tooltip = windows ? windows->FindWidget("Tooltip") : nullptr)
        if (tooltip->shown)
            tooltip->HideNow();
}

void GUI::ShowSay(const std::string& textKey, const std::string& sound, const std::string& voice, int table)
{
    WidgetManager* windows = WidgetManager::Peek();
    // Without a "ShowSay" window, or with one of another type, the cast gives null and the base
    // handles the line.
    auto* line = dynamic_cast<WidgetShowSay*>(windows ? windows->FindWidget("ShowSay") : nullptr);
    if (!line) {
        BaseGUI::ShowSay(textKey, sound, voice, table);
        return;
    }
    line->ShowText(textKey, sound, voice, table);
    sayTextId = line->textKey;
    sayText = line->text;
    line->RequestShow(false);
}

// A swing around 30 that dies away, with t in milliseconds and one full swing about every 628. It
// starts at 30, reaches about 156 at t = 157, and is back near 28 by t = 3000.
float GUI::PenaltySwing(double t)
{
    const double u = t / 100.0;
    return float(30.0 + 160.0 * std::exp(-0.15 * u) * std::sin(u));
}

void GUI::StartClickPenalty()
{
    // Only the first click of a penalty is scored and resets the suspension. Further clicks read
    // the settings again but leave the timer running, so they do not start the time over.
    if (!penaltyActive) {
        if (Score* score = Score::Peek())
            score->OnRandomClickPenalty();
        suspendState = kRunning;
        suspendDepth = 0;
    }
    // A cancelled penalty is not revived; it stays cancelled until StepPenalty has ended it.
    if (suspendState == kCancelled)
        return;
    VarDB* settings = VarDB::Instance();
    penaltyActive = true;
    penaltyAlpha = settings->GetInt("PenaltyMouseTransparency", 130);
    penaltyDuration = double(settings->GetDuration("PenaltyTimeDelay", 3000, kLongestSettingMs));
}

void GUI::EndPenalty()
{
    penaltyActive = false;
    mainCursor.SetAngleXYZ(0.0f, 0.0f, 0.0f);
    mainCursor.transparency = 255;
    // Stopping the timer matters for the next penalty: StepPenalty takes a timer that is not
    // running as the sign of a first step.
    TimerManager::Instance()->StopTimer(kPenaltyTimer);
    systemCursorVisible = true;
}

void GUI::StepPenalty()
{
    if (!penaltyActive) {
        systemCursorVisible = true;
        ApplySystemCursorVisibility();
        return;
    }
    TimerManager* timers = TimerManager::Instance();
    Timer* timer = timers->GetTimer(kPenaltyTimer);
    if (!timer)
        timer = timers->AddTimer(kPenaltyTimer, false);
    // First step of a penalty. The elapsed time and lastFlash both start at 0, so the first flash
    // is measured from the beginning.
    if (!timer->running) {
        timers->StartTimer(kPenaltyTimer);
        timer->elapsed = 0;
        timer->paused = false;
        timer->pausedByPauseAll = false;
        systemCursorVisible = false;
        lastFlash = 0;
        flashDelay = VarDB::Instance()->GetDuration("PenaltySystemCursorFlashDelay", 50, kLongestSettingMs);
    }
    const int64_t t = timer->elapsed;
    // Both pause marks are cleared at each step while the penalty runs, so a pause set elsewhere
    // lasts only until the next step.
    if (suspendState == kRunning) {
        timer->paused = false;
        timer->pausedByPauseAll = false;
        mainCursor.SetAngleXYZ(0.0f, 0.0f, PenaltySwing(double(t)));
        mainCursor.transparency = uint8_t(std::clamp(penaltyAlpha, 0, 255));
        // Flips the system cursor once more than flashDelay has passed since the last flip: with
        // 50, a step at t = 50 does nothing and one at 51 flips it.
        if (useSystemCursor && uint32_t(t) - lastFlash > uint32_t(flashDelay)) {
            systemCursorVisible = !systemCursorVisible;
            lastFlash = uint32_t(t);
        }
    } else {
        // A suspended penalty stops counting and shows a normal cursor, then goes on from the same
        // elapsed time.
        timer->paused = true;
        mainCursor.SetAngleXYZ(0.0f, 0.0f, 0.0f);
        mainCursor.transparency = 255;
        systemCursorVisible = true;
    }
    // Tested after both branches, so a cancelled penalty ends at once whatever time is left. The
    // visibility is applied afterwards and so shows the restored cursor in the same update.
    if (penaltyDuration <= double(t) || suspendState == kCancelled)
        EndPenalty();
    ApplySystemCursorVisibility();
}

void GUI::ApplySystemCursorVisibility()
{
    if (!useSystemCursor)
        return;
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->window)
        engine->window->SetCursorVisible(systemCursorVisible, true);
}

void GUI::OnPauseGame()
{
    BaseGUI::OnPauseGame();
    WidgetManager* windows = WidgetManager::Peek();
    // The pause window is not opened over the main menu, nor a second time while it is already
    // shown.
    if (!windows || WindowShown("MainMenu") || WindowShown("WindowPauseMenu"))
        return;
    windows->ShowWidget("WindowPauseMenu", true);
}

void GUI::AskExit() { exitAsked = true; }

void GUI::PutExitQuestion()
{
    WidgetManager* windows = WidgetManager::Instance();
    if (!exitBox) {
        // Built once and reused for later questions until Release drops it. Then only its place in
        // the window order needs care, and the last registered window counts as the top one.
        exitBox = std::make_shared<WidgetDialogBox>("WindowExitHeader", WidgetDialogBox::kYesNo,
            WidgetDialogBox::SharedLayout());
        exitBox->dimmingFactor = 0.75;
        windows->AddWidget(exitBox.get());
        exitBox->name = "WindowExit";
    } else if (std::vector<WidgetBase*> registered = windows->Widgets();
               registered.empty() || registered.back() != exitBox.get()) {
        exitBox->MoveToTop();
    }
    // The callback captures nothing and looks the board up when it runs, so it does not depend on
    // a board that may be gone by the time of the answer.
    exitBox->ShowDialog("WindowExitMessage", std::wstring(), [] {
        if (GameBoard* board = GameBoard::Peek())
            board->SetExit(true);
    });
}
