#pragma once

#include "app/DesignSize.h"
#include "engine/Animation.h"
#include "engine/Entity2d.h"
#include "engine/render/FrameDamage.h"
#include "scene/Node.h"
#include "widgets/CursorKinds.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ENG_Surface;
class GameBoard;

// The rectangle a tooltip has to stay inside.
struct TooltipBounds {
    int left = 0;
    int top = 0;
    int right = kDesignWidth;
    int bottom = kDesignHeight;
};

// The entity that draws the GUI's debug text (the board's overlay line) in
// the top left corner of the board.
class DebugTextEntity : public ENG_Entity2d {
public:
    void Render() override;

    std::string fontName = "Default";
};

// The hover highlight's fade: the alpha moves from start to end over the
// duration; the followed node is held by a handle, so a node deleted in
// between is noticed and ends the highlight.
struct AdditiveFade {
    // Advances by the frame time (ms). The record is cleared (all alphas 0,
    // no node) when the followed node is gone, moved to another layer, or
    // is no longer visible or enabled.
    void Step(float frameMs);
    void Clear() { *this = AdditiveFade {}; }
    // Whether a fade from start to end over the duration is under way
    // (for the node, when one is given).
    bool Runs(int from, int to, int time, const Node* target) const;

    int alpha = 0;
    int start = 0;
    int end = 0;
    float elapsed = 0.0f;
    int duration = 0;
    NodeHandle node;
    int layer = 0;
};

// The game's interface overlay (cursor, tooltip, speech line, click
// penalty, pause bookkeeping) as the board sees it. The engine reads
// whether it uses the system cursor; the entry point starts it and the
// board releases it.
//
// The cursor entities live in render layer 13, which the board draws after
// the scene, the GUI layers and the windows:
//   mainCursor      the animated cursor, one sequence per cursor kind (z 2)
//   secondCursor    the plain cursor picture, hidden in play (z 1)
//   editCursor      the plain picture shown in the board's edit mode (z 2)
//   heldItemCursor  the item in hand as a small picture (z 1)
//   playCursor      hidden; its 3 x 3 area "cursorPlay" at the mouse point
//                   is what nodes must touch to be hit (collisionCursor)
//   debugTextEntity the debug text (z 0)
// and the hover highlight's entity waits hidden in layer 0.
//
// The pictures and the animation are loaded by the game's GUI class (its
// Init override); this base only places, shows and switches them.
class BaseGUI {
public:
    BaseGUI() = default;
    virtual ~BaseGUI();
    BaseGUI(const BaseGUI&) = delete;
    BaseGUI& operator=(const BaseGUI&) = delete;

    // The game's GUI, which the game hands to the windows while its board
    // stands (null: none).
    static BaseGUI* Current() { return current_; }
    static void SetCurrent(BaseGUI* gui) { current_ = gui; }

    // Puts the cursor entities into their render layers (nothing without
    // the engine's entity manager). The entry point calls this base form
    // first, then the game's own override.
    virtual void Init();
    // Removes the cursor and overlay entities again and frees the cursor
    // animation and pictures. The board calls this base form first, then
    // the game's own override; a second call does nothing.
    virtual void Release();
    // Per-frame cursor step, after the board's hover handling: the entities
    // that the system cursor replaces are hidden, the debug text is handed
    // to its entity; then OnUpdate.
    virtual void Update();
    // The game's own part of the frame step.
    virtual void OnUpdate() {}
    // The animated cursor as the window system's cursor (the window takes
    // a picture of it; ENG_Window::ShowPictureCursor), while it is the only
    // cursor picture shown and the window can: a moving pointer then costs
    // no frame. Drawn into a picture at a fixed place whenever what it
    // shows changes, and left out of the frames. Otherwise (the system
    // cursor, the held item or the edit cursor showing, a window without
    // such pictures) the cursor is drawn in the frames as before. Part of
    // the frame step.
    void PresentCursorPicture();
    // The picture PresentCursorPicture takes of the cursor as a level's
    // entry shows it first (its animation restarted on the default kind),
    // drawn now and kept by the window without being shown, so that the
    // entry's first frame draws none (the game's start makes it during the
    // loading screen).
    void MakeCursorPictureAhead();
    // Back to the cursor drawn in the frames.
    void EndCursorPicture();
    bool CursorIsPicture() const { return cursorPicture_; }
    // Cursor pictures drawn for the window, and shown again from its keeping.
    int CursorPicturesDrawn() const { return cursorPicturesDrawn_; }
    int CursorPicturesShownAgain() const { return cursorPicturesShownAgain_; }

    // Cursor kinds: 0 default, 1 watch, 2 take, 3 use, 4 exit, 5..14 the
    // directions, 15 the wait cursor. With the system cursor the kind
    // becomes a system cursor shape; else, while waiting (and allowed this
    // frame), the wait cursor shows; else a kind other than the current one
    // selects its sequence of the animated cursor.
    virtual void ApplyCursorKind(int kind);
    // The system cursor shape of a kind: 0->1, 1->3, 2->4, 3->5, 4->6, 5->7,
    // 6->8, 7->9, 8->10, 9..14->6, 15->2; 0 for any other kind.
    static int SystemCursorShape(int kind);
    // With the system cursor, asks the window for the kind's shape.
    void SetCursorKind(int kind);
    // Shows the kind's sequence of the animated cursor; kind 0 plays the
    // default sequence from its first step.
    void SetCursorAnimation(int kind);

    // Places every cursor entity at the point (the animated cursor moved by
    // the offsets of LoadCursorOffsets); the pictures get the scale 1/zoom
    // so that they keep their size under the camera's zoom. The held item
    // stays on the screen.
    virtual void SetCursorPosition(float x, float y, float zoomX, float zoomY);
    // The held item as a small cursor picture: a new surface is shown at
    // "MiniCursorScale" percent (50) under the cursor; null: none.
    virtual void SetMiniCursor(ENG_Surface* surface);
    // Reads the cursor offset settings "AnimCursorAllDX" and
    // "AnimCursorAllDY" (0).
    virtual void LoadCursorOffsets();

    // Looks the text id up in the text table: no text withdraws the
    // tooltip this frame; otherwise the window "Tooltip" shows the text
    // near (x, y) inside the bounds.
    virtual void SetTooltip(const std::string& textId, int x, int y, const TooltipBounds& bounds, int table);
    // SetTooltip with the game texts (table 1).
    void ShowTooltip(const std::string& textId, int x, int y, const TooltipBounds& bounds)
    {
        SetTooltip(textId, x, y, bounds, 1);
    }

    // The speech line: the text of the id in the table ("Any": a random id
    // of the table), with its sound on channel "Sound" and its voice on
    // "Voice" ("none" or empty: none). This base plays the sound and the
    // voice and keeps the line; the game's GUI shows it in its window.
    virtual void ShowSay(const std::string& textId, const std::string& sound, const std::string& voice, int table);


    // The hover highlight of a scene node: its "_over" picture in normal
    // blending at full alpha, else its own picture added at
    // "AdditiveTransparency" (130), fading in over "AdditiveAppearTime" ms
    // (0). Asking again for the same node goes on with the same fade.
    virtual void StartAdditiveOverlay(Node* node);
    // Fades the highlight out over "AdditiveFadeTime" ms (0) from its full
    // alpha; reset: it disappears at once. The alpha is not used.
    virtual void FadeOutAdditiveOverlay(int alpha = 0, bool reset = false);
    // The highlight gone at once (a level change).
    void ResetAdditiveOverlay();

    // The random-click penalty; this base has none.
    virtual void StartClickPenalty() {}
    virtual bool IsClickPenaltyActive() { return false; }

    // Called by the board once per frame between its hover handling and
    // the pointer's move.
    virtual void OnCursorFrame() {}

    // Suspension: menus and the pause raise the depth (state 1 from 0) and
    // lower it again (state 0 at depth 0); switching the player cancels
    // (state 2, depth 0) when the game was blocked or a penalty ran.
    enum SuspendState { kRunning = 0, kSuspended = 1, kCancelled = 2 };
    void Suspend();
    void Unsuspend();
    void CancelSuspension();

    // The interface's side of the game's pause, after the game has paused
    // or resumed the sound, the videos and the named timers
    // (game/GameFlow.h): suspend or unsuspend, and set or clear the global
    // pause flag. The game pauses once until it resumes; the count of
    // pauses not yet resumed is kept for the interface.
    virtual void OnPauseGame();
    virtual void OnUnPauseGame();

    // Asks the player whether to quit.
    virtual void AskExit() {}

    // The wait cursor (kind 15) while the mouse is blocked and the pointer
    // is over a window that does not take it then.
    void ShowBlockedCursor()
    {
        blockedCursor = true;
        ApplyCursorKind(CursorKind::Wait);
    }

    // Set while quest effects block the mouse: only windows active when
    // the mouse is blocked get it.
    bool mouseBlocked = false;
    bool blockedCursor = false;
    bool useSystemCursor = false;
    // Set by quest logic's camera effects; the wait cursor shows while it
    // and the per-frame permission are set.
    bool waitFlag = false;
    bool waitAllowed = false;
    // The kind applied last (-1: none yet).
    int cursorKind = 0;
    // The animated cursor shows the kind (cleared while the system cursor
    // is used).
    bool animatedCursor = true;
    // The animated cursor (one sequence per cursor kind), null while the
    // GUI has none.
    ENG_Animation* cursorAnimation = nullptr;
    // One of the pointer pictures of layer 13 (the pointers and the item in
    // hand), which the board draws over everything.
    bool IsPointerPicture(const ENG_RenderingObject* object) const
    {
        return object == &mainCursor || object == &secondCursor || object == &editCursor
            || object == &heldItemCursor || object == &playCursor;
    }

    ENG_Entity2d mainCursor;
    ENG_Entity2d secondCursor;
    ENG_Entity2d editCursor;
    ENG_Entity2d heldItemCursor;
    ENG_Entity2d playCursor;
    DebugTextEntity debugTextEntity;
    ENG_Entity2d overlayEntity;
    // The cursor entity with the hit area "cursorPlay" that nodes must
    // touch to be hit; null while the GUI has none (any node under the
    // mouse point may then be hit).
    ENG_Entity2d* collisionCursor = nullptr;
    bool heldItem = false;
    ENG_Surface* miniCursor = nullptr;
    std::string debugText;

    // Offset of the animated cursor from the mouse point.
    float cursorOffsetX = 0.0f;
    float cursorOffsetY = 0.0f;
    // Where the held item hangs from the mouse point, and its scale.
    float miniCursorOffsetX = 0.0f;
    float miniCursorOffsetY = 0.0f;
    float miniCursorScale = 0.5f;

    // The hover highlight: its fade, full alpha and whether it adds.
    AdditiveFade overlay;
    int overlayFullAlpha = 255;
    bool overlayAdditive = false;
    // The frame time the highlight steps by; negative: the renderer's.
    float frameTimeOverride = -1.0f;

    // The tooltip asked for this frame.
    bool tooltipShown = false;
    std::string tooltipId;
    std::wstring tooltipText;
    int tooltipX = 0;
    int tooltipY = 0;

    // The suspension state and depth.
    int suspendState = kRunning;
    int suspendDepth = 0;

    // The last speech line asked for.
    std::string sayTextId;
    std::wstring sayText;

protected:
    // The highlight's fade step and its entity following the node.
    void StepAdditiveOverlay();
    // The highlight entity on the layer at z (taken out and added again
    // when either differs).
    void PlaceOverlay(int layer, int z);

    // The animation the cursor set is loaded into, and the plain cursor
    // picture (shared through the surface cache).
    ENG_Animation animationData_;
    std::shared_ptr<ENG_Surface> plainCursor_;
    // The entities were put into their layers by Init.
    bool entitiesAdded_ = false;
    // The cursor is the window's picture; the draws of the picture shown;
    // the window took none (no more tries).
    bool cursorPicture_ = false;
    // The cursor drawn as the picture shows it: dry, only its draws;
    // otherwise into the picture, whose pixels come back. False when it
    // cannot be drawn so.
    bool DrawCursorPicture(bool dry, std::vector<DrawRecord>* draws, std::vector<uint32_t>* pixels);
    std::vector<DrawRecord> cursorPictureDraws_;
    bool cursorPictureRefused_ = false;
    // The pictures the window took, by the draws that made them, the
    // oldest first: an animation's pictures come round again, and one the
    // window still keeps is shown without drawing it again.
    struct KeptCursorPicture {
        std::vector<DrawRecord> draws;
        uint64_t kept = 0;
    };
    std::deque<KeptCursorPicture> keptCursorPictures_;
    // The kept picture these draws made; end() when there is none.
    std::deque<KeptCursorPicture>::iterator FindKeptCursorPicture(const std::vector<DrawRecord>& draws);
    // A picture the window took, kept as the newest; past 64 the oldest is
    // let go.
    void KeepCursorPicture(std::vector<DrawRecord> draws, uint64_t kept);
    int cursorPicturesDrawn_ = 0;
    int cursorPicturesShownAgain_ = 0;

    static inline BaseGUI* current_ = nullptr;
};
