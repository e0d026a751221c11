#pragma once

#include "engine/Entity2d.h"

#include <string>

class ENG_Animation;
class ENG_Surface;
class Node;

// The rectangle a tooltip has to stay inside.
struct TooltipBounds {
    int left = 0;
    int top = 0;
    int right = 1024;
    int bottom = 768;
};

// The game's interface overlay (cursor, tooltip, speech line, click
// penalty, pause bookkeeping) as the board sees it. The engine reads
// whether it uses the system cursor; the entry point starts it and the
// board releases it.
//
// This base keeps the state the board reads and writes: the cursor kind
// it was asked for, the cursor entities' show flags and positions, the
// tooltip request, the hover highlight and the pause count. Pictures,
// animated cursors and the penalty display come with the in-game
// interface, whose GUI class overrides these operations.
class BaseGUI {
public:
    virtual ~BaseGUI() = default;

    // Puts the cursor entities into their render layers. The entry point
    // calls this base form first, then the game's own override.
    virtual void Init() {}
    // Removes the cursor and overlay entities again.
    virtual void Release() {}
    // Per-frame cursor step.
    virtual void Update() {}

    // Cursor kinds: 0 default, 1 watch, 2 take, 3 use, 4 exit, 5..14 the
    // directions, 15 the wait cursor. With the system cursor the kind
    // becomes a system cursor shape; while waiting (and allowed this frame)
    // the wait cursor shows.
    virtual void ApplyCursorKind(int kind);
    // Places every cursor entity at the point with the scale.
    virtual void SetCursorPosition(float x, float y, float scaleX, float scaleY);
    // The held item as a small cursor picture (null: none).
    virtual void SetMiniCursor(ENG_Surface* surface) { miniCursor = surface; }
    // Reads the cursor offset settings.
    virtual void LoadCursorOffsets() {}

    // Looks the text id up in the text table: no text hides the tooltip
    // this frame, otherwise the tooltip shows it at (x, y).
    virtual void SetTooltip(const std::string& textId, int x, int y, const TooltipBounds& bounds, int table);
    // SetTooltip with the game texts (table 1).
    void ShowTooltip(const std::string& textId, int x, int y, const TooltipBounds& bounds)
    {
        SetTooltip(textId, x, y, bounds, 1);
    }

    // The hover highlight of a scene node: shown and faded in, or faded
    // out (0, false: the normal fade-out).
    virtual void StartAdditiveOverlay(Node* node);
    virtual void FadeOutAdditiveOverlay(int alpha, bool reset);

    // The random-click penalty; this base has none.
    virtual void StartClickPenalty() {}
    virtual bool IsClickPenaltyActive() { return false; }

    // Pause or resume the "Music" and "Sound" channels, every video and
    // every named timer, and set or clear the global pause flag. The board
    // pauses once until it resumes; the count of pauses not yet resumed is
    // kept for the interface. A resume always resumes: after a low frame
    // rate the timers may have been paused by the frame-rate limiter, not
    // by this GUI.
    virtual void OnPauseGame();
    virtual void OnUnPauseGame();

    // Asks the player whether to quit (the exit dialog comes with the
    // in-game interface).
    virtual void AskExit() {}

    bool useSystemCursor = false;
    // Set by quest logic's camera effects; the wait cursor shows while it
    // and the per-frame permission are set.
    bool waitFlag = false;
    bool waitAllowed = false;
    int cursorKind = 0;
    bool animatedCursor = true;
    // The animated cursor (one sequence per cursor kind), null while the
    // GUI has none.
    ENG_Animation* cursorAnimation = nullptr;
    ENG_Entity2d mainCursor;
    ENG_Entity2d secondCursor;
    ENG_Entity2d editCursor;
    ENG_Entity2d heldItemCursor;
    // The cursor entity with the hit area "cursorPlay" that nodes must
    // touch to be hit; null while the GUI has none (any node under the
    // mouse point may then be hit).
    ENG_Entity2d* collisionCursor = nullptr;
    bool heldItem = false;
    ENG_Surface* miniCursor = nullptr;
    std::string debugText;

    // The hover highlight: its node and alpha.
    Node* overlayNode = nullptr;
    int overlayAlpha = 0;

    // The tooltip asked for this frame.
    bool tooltipShown = false;
    std::string tooltipId;
    std::wstring tooltipText;
    int tooltipX = 0;
    int tooltipY = 0;

    int pauseCount = 0;
};
