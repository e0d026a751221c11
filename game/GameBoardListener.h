#pragma once

#include "scene/BoardView.h"

#include <cstdint>
#include <string>

class BaseGUI;
class CEngineLib;
class Inventory;
class LMap;
class Node;
class QUItemManager;
class SoundManager;
class TimerManager;
class WidgetManager;
struct ENG_Camera2d;

// Turns the mouse into game input on the scene, through the board's view
// (its cameras, the mouse mapped onto the board, the nodes it marks): finds
// the node under the cursor layer by layer, chooses the cursor kind and
// tooltip from the node's quest item, passes left clicks on nodes to quest
// logic, counts random clicks for the click penalty, shows the idle hint and
// runs quest logic's per-frame step. The game's frame keeps it and calls
// Update once per frame.
class GameBoardListener {
public:
    static constexpr int kSceneLayers = BoardView::kSceneLayers;

    explicit GameBoardListener(BoardView& view);
    ~GameBoardListener();
    GameBoardListener(const GameBoardListener&) = delete;
    GameBoardListener& operator=(const GameBoardListener&) = delete;

    // Sets the view's cameras up (BoardView::Init) and takes quest logic,
    // the window manager, the timers and the sound manager that exist (the
    // board's step makes them first) and makes none: without quest logic
    // the items' texts, sounds and clicks are left out, without the timers
    // the hint and the penalty, without sound the mouse-over sounds.
    void Init(BaseGUI* gui, LMap* map, Inventory* inventory);
    // One frame; blocked when the mouse is not free for the scene (a window
    // took it, or the level-change cover blocks it).
    void Update(bool blocked);
    // Deletes the view's cameras; forgets quest logic and sound.
    void Release();

    // The mouse's board position for this frame, and the GUI's cursors
    // (with the hit area nodes must touch) placed there: the frame's hit
    // tests see the cursor where it is drawn, not where it was the frame
    // before.
    void PlaceCursorAtMouse();
    void HandleMouse(bool allowed);
    // The cursor kind of the item's mouse-over state.
    int GetCursorKind(const std::string& itemName) const;
    // The node drawn on top at (x, y) among the visible, clickable nodes of
    // the game map's layer that are drawn; null when none.
    Node* HitTestLayer(int layer, float x, float y);
    // Forgets the idle hint and stops the idle-click, show and penalty
    // timers (a level was entered).
    void ResetHintAndPenalty();

    BoardView& view;
    CEngineLib* engine = nullptr;
    BaseGUI* gui = nullptr;
    LMap* gameMap = nullptr;
    Inventory* inventory = nullptr;
    QUItemManager* quest = nullptr;
    SoundManager* sound = nullptr;
    TimerManager* timers = nullptr;
    WidgetManager* widgets = nullptr;

    float frameTime = 0.0f; // seconds
    bool editMode = false;

    std::string overlayText = " ";
    std::string statusText = "Editing mode  |  ";
    std::string layerText = "Layer 1 (Tiled surfaces)";

    bool penaltyEnabled = true;
    int clickCount = 0;
    int penaltyClickCount = 3;
    uint32_t penaltyClickTime = 1000;
    int hintIdleTime = 10000;
    int hintShowTime = 3000;
    int highlightedLayer = 0;

    // Set during HandleMouse: a node was found under the cursor this frame.
    bool nodeFound = false;

private:
    static constexpr const char* kListenerTimer = "ListenerTimer";
    static constexpr const char* kIdleClickTimer = "ListenerIdleClickTimer";
    static constexpr const char* kShowTimer = "ListenerShowTimer";
    static constexpr const char* kPenaltyTimer = "ListenerPenaltyTimer";

    void StartTimer(const char* name);
    void StopTimer(const char* name);
    bool TimerRunning(const char* name) const;
    // Tells the timers when they are acted on (Timer::limit).
    void LimitTimers();
    int64_t TimerElapsed(const char* name) const;
    void RestoreDefaultCursor();
    void StopHintParticles();
    // The mouse-over state of the item of that name; empty without quest
    // logic or item.
    std::string ItemOverState(const std::string& itemName) const;
    int CursorKindOf(const std::string& overState) const;
    // The steps of HandleMouse, in order. A left click counts towards the
    // random-click penalty.
    void CountClick();
    // The named node under the cursor, searching the scene layers from the
    // top (an open zoom zone's layer is the last searched; a left click
    // outside an open zone closes it); null when none.
    Node* HitTestScene(bool leftPressed);
    // The node hit through a layer camera that does not show the board as
    // the main camera does.
    Node* HitTestLayerView(int layer, const ENG_Camera2d& camera);
    // The cursor of the kind found, and the hover particles stopped unless
    // a node keeps them.
    void ShowHover(int kind, bool keepHoverParticles);
    // Starts the penalty when the count is reached; a count whose time ran
    // out starts afresh.
    void SettleClickPenalty();
    // A click on nothing in a hidden-object level counts as a miss.
    void ScoreMiss();
    // What happens when the mouse is over a node this frame (its item's
    // mouse-over state and the cursor kind of that state).
    void OverNode(Node& node, const std::string& state, int kind, bool leftPressed, bool& keepHoverParticles);
};
