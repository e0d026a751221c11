#pragma once

#include "quest/GamePort.h"
#include "scene/Node.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class CEngineLib;
class LMap;
class QUItemManager;
struct Timer;

// A rectangle given by its edges, edges included.
struct MGRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Strict overlap: boxes that only touch do not overlap.
bool RectsOverlap(const MGRect& a, const MGRect& b);
// Grows the box by a centred width x height box; without allowNegative the
// left and top edges only take values above 0.
void ExtendBounds(MGRect& box, bool allowNegative, int centreX, int centreY, int width, int height);

// A moment of the minigame clock that may not have been taken yet (0 is a
// moment like any other).
struct MGTimeStamp {
    bool taken = false;
    int64_t ms = 0;
    void Take(int64_t now)
    {
        taken = true;
        ms = now;
    }
    void Clear() { *this = MGTimeStamp(); }
    // Milliseconds since it was taken; 0 before.
    int64_t Since(int64_t now) const { return taken ? now - ms : 0; }
};

// How the step from a win to the completion waits (MiniGame::CompleteWhenDue).
struct CompletionWait {
    // Milliseconds of the minigame clock after the win; negative: the
    // complete time ("MGCompleteTime").
    int64_t ms = -1;
    // Due once the wait has been reached; by default only once it has
    // passed.
    bool reached = false;
};

// The nodes a drag moves together with the mouse, kept inside allowed
// rectangles when direction flags are set.
class MiniGameDrag {
public:
    // Direction flags: bit 0 left, bit 1 up, bit 2 right, bit 3 down.
    void Reset();
    void AddNode(Node* node);
    void SetArea(int x, int y, int width, int height);
    // Moves the group toward the mouse as far as the areas allow; false
    // when the group could not follow vertically (the cursor is then put
    // back onto the group).
    bool Follow(int mouseX, int mouseY);
    // The displacement reached from the accepted one toward the wanted one.
    bool Constrain(int wantedDx, int wantedDy, int& outDx, int& outDy) const;
    bool CanMoveX(int dx, int dy) const;
    bool CanMoveY(int dx, int dy) const;
    bool TouchesArea(const MGRect& box, MGRect& area) const;

    std::vector<NodeHandle> nodes;
    std::vector<std::pair<int, int>> startPositions;
    int grabX = 0;
    int grabY = 0;
    std::vector<MGRect> areas;
    uint8_t directions = 0;
    MGRect box;
    bool boxSet = false;
    int currentX = 0;
    int currentY = 0;
    int dx = 0;
    int dy = 0;
};

// The base of every puzzle. One object per puzzle class lives from loading
// to shutdown and runs whenever a level of its registered name is entered:
// Start binds it to the level's nodes and calls Init; Stop calls Release.
// Puzzles reset their state in Init and drop what they made in Release;
// neither Release nor a destructor touches the nodes, which belong to the
// map (it may already be gone).
class MiniGame {
public:
    MiniGame();
    virtual ~MiniGame();
    MiniGame(const MiniGame&) = delete;
    MiniGame& operator=(const MiniGame&) = delete;

    virtual void OnDragBegin(Node* /*node*/) {}
    virtual void OnDragEnd() {}
    virtual bool CanDrag(Node* /*node*/) { return true; }
    virtual bool AcceptNode(Node* /*node*/) { return true; }
    virtual void OnMouseOver(Node* /*node*/) {}
    virtual void OnButtonClick(int /*button*/) {}
    virtual void OnMouseDown(Node* /*node*/, int /*button*/) {}
    // 2 wheel up, 3 wheel down.
    virtual void OnMouseWheel(Node* /*node*/, int /*direction*/) {}
    virtual void AutoSolve() {}
    virtual void OnMouseUp(Node* /*node*/, int /*button*/) {}
    virtual void Init() = 0;
    virtual void Release() = 0;
    virtual void OnUpdate(int x, int y, bool inputFree) = 0;
    // Free drag of the one node.
    virtual void BeginDrag(Node* node, int x, int y);

    // Called by the registry.
    void Start(std::vector<NodeHandle>* nodes);
    void Stop();
    // The frame step: the skip path, the delayed completion, OnUpdate.
    void Update(int x, int y, bool inputFree);
    void MouseDown(Node* node, int button) { OnMouseDown(node, button); }
    void MouseUp(Node* node, int button) { OnMouseUp(node, button); }
    void MouseMove(Node* node) { OnMouseOver(node); }

    // Pauses the minigame clock and asks the skip dialog. Nothing without
    // the dialog, while auto-solving or once completed.
    void ShowSkipDialog();
    // Whether the skip dialog can be offered now.
    bool CanSkip();
    // Auto-solving, a cheat skip latched this start, or the player's yes.
    // Asking changes nothing.
    bool IsSkipRequested() const;
    // A first true completes the puzzle: its completion waits for the
    // manager (TakeCompletion), which scores it and runs its tasks.
    void SetCompleted(bool completed);
    bool IsCompleted() const { return mCompleted; }
    // The completion not yet taken, once: true when there is one, with
    // counted set when it counts for the scores (solved by the player or
    // by the cheat key; not a skip the player asked for).
    bool TakeCompletion(bool& counted);
    bool JustStarted() const { return justStarted; }
    // Clears the just-started flag; unpauses the clock when it was held.
    void ReleaseStartHold();

    // Whether the two nodes share an opaque pixel.
    static bool ItemsOverlap(Node* a, Node* b);
    // The node list topmost first (layer, then z, descending).
    void SortNodes();
    // The node of the level with that item_id among the accepted ones.
    Node* GetNode(const std::string& itemId) const;

    // The puzzles' random source: seeded at every start from the setting
    // "MGRandomSeed" when it is set (tests and recorded runs), else the
    // game's own.
    static class Random& PuzzleRandom();

    // Reads the current level's map into the document and gives its "mg"
    // section (the puzzle's own settings), or null after a warning naming the
    // file. `file` receives the map's path for later warnings.
    static const tinyxml2::XMLElement* ReadLevelSettings(tinyxml2::XMLDocument& document, std::string& file);

    // The shared "MiniGameTimer", created on first use.
    static Timer* SharedTimer();
    // Its elapsed milliseconds (0 without it).
    static int64_t Now();
    static void PauseTimer(bool pause);
    // The skip dialog as the game's port finds it, looked up once; null
    // without one (warned once).
    static MiniGameSkipDialog* SkipDialog();
    // Tests install their own (null: look it up again).
    static void SetSkipDialog(MiniGameSkipDialog* dialog);

    std::string mName;
    bool mPressEnabled = false;
    bool mWheelEnabled = false;
    bool mDragEnabled = false;
    bool mHoverEnabled = false;
    bool mReleaseEnabled = false;
    MiniGameDrag drag;
    std::vector<NodeHandle>* nodeList = nullptr;
    std::map<std::string, NodeHandle> nodeTable;
    unsigned completeTime = 3000;
    CEngineLib* engine = nullptr;
    bool skipDialogOpen = false;
    bool mCompleted = false;
    bool justStarted = false;
    bool timerHeldAtStart = false;
    bool autoSolving = false;
    bool cheatSkip = false;
    // A completion the manager has not taken yet, and whether it counts.
    bool completionPending = false;
    bool completionCounted = false;
    MGTimeStamp autoSolveStart;

protected:
    void SetAllInput(bool on);
    // The step from a win to the completion, the one way every puzzle
    // completes: once `won` has been taken and the wait has passed since on
    // the minigame clock (by default more than `completeTime` ms; the clock
    // stands while the game or the skip dialog holds it), and `ready`
    // (pieces landed, an animation over), the puzzle is completed. True on
    // the one call it completes.
    bool CompleteWhenDue(const MGTimeStamp& won, bool ready = true, CompletionWait wait = {});
    // No wait: due on the first call that sees the win.
    static constexpr CompletionWait kAtOnce { 0, true };
    // Plays the sound of that name on the "Sound" channel (nothing without
    // a sound manager).
    static void PlaySound(const std::string& sound);

private:
    // The cheat key: latched once per press, counted once.
    void CheckCheatSkip();
    static int instances_;
};

// The base of the puzzles that work on the quest manager's current map and
// keep a stage number.
class MiniGameAdd : public MiniGame {
public:
    virtual void SetState(int stage) { mStage = stage; }

    QUItemManager* Quest() const;
    LMap* CurrentMap() const;
    Node* FindNode(const std::string& itemId) const;
    // The nodes whose item_id contains one of the words (",", ";", " ");
    // an empty text gives every node.
    std::vector<Node*> GetNodes(const std::string& words) const;
    Node* CloneImageNode(Node* templ, int layer = -1);

    int mStage = 0;
};
