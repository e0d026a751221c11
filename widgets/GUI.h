#pragma once

#include "widgets/BaseGUI.h"

#include <cstdint>
#include <memory>

class WidgetDialogBox;


// The game's own overlay: built by the entry point on the main thread and
// destroyed at the very end of shutdown. It loads the cursor pictures and
// the animated cursor set, forwards tooltips and speech lines to their
// windows, hides the "Tooltip" window in every frame in which nobody asked
// for a tooltip, runs the random-click penalty and asks the exit question.
class GUI : public BaseGUI {
public:
    static constexpr const char* kPenaltyTimer = "DelayPenaltyTimer";

    GUI();
    ~GUI() override;

    // From the folder of setting "CursorsRootPath" ("images/gui/cursor"):
    // "cursor_main.png" as the plain cursor picture (with the 3 x 3 hit area
    // "cursorPlay" at its tip), "cursors.xml" as the animated cursor at its
    // default sequence. Without the animation the plain picture stands in
    // for it. Creates the penalty timer (not started) and reads
    // "PenaltySystemCursorFlashDelay" (50).
    void Init() override;
    void Release() override;
    // The penalty step, then the tooltip hiding.
    void OnUpdate() override;

    // The window "ShowSay" shows the line and plays its sounds; without
    // one the base plays the sounds.
    void ShowSay(const std::string& textKey, const std::string& sound, const std::string& voice, int table) override;

    // The penalty: the pointer swings around 30 degrees, faded to
    // "PenaltyMouseTransparency" (130), for "PenaltyTimeDelay" ms (3000) of
    // unsuspended time; the score counts it once. A penalty already
    // running keeps its time.
    void StartClickPenalty() override;
    bool IsClickPenaltyActive() override { return penaltyActive; }

    // The base's pause, then the pause window at once unless "MainMenu" or
    // "WindowPauseMenu" shows already.
    void OnPauseGame() override;

    // The yes/no box "WindowExit" with "WindowExitMessage"; Yes ends the
    // main loop. The box is made once and raised to the top while another
    // window is newer. The question is put at the GUI's next update, which
    // the board runs after the window pass: the windows are never
    // registered or moved while the pass walks them.
    void AskExit() override;

    // The pointer angle during the penalty at t ms: 30 + 160 e^(-0.15 u)
    // sin u degrees with u = t / 100.
    static float PenaltySwing(double t);

    bool penaltyActive = false;
    double penaltyDuration = 3000.0;
    int penaltyAlpha = 130;
    int flashDelay = 50;
    uint32_t lastFlash = 0;
    // The system pointer is shown (flashes during a penalty with the
    // system pointer).
    bool systemCursorVisible = true;
    std::shared_ptr<WidgetDialogBox> exitBox;
    bool exitAsked = false;

private:
    void StepPenalty();
    void EndPenalty();
    void ApplySystemCursorVisibility();
    // Makes or raises the exit box and shows the question.
    void PutExitQuestion();
};
