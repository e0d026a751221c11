#pragma once

// What quest logic tells the player's screen, and the little it asks of it.
// Quest logic knows no window: where a task, a level change or a saved game
// must show something (a line said, a message box, the inventory bar
// changed, a flight started or ended, the hint button pressed), it calls the
// port the game installed with GamePort::Install, as the engine reaches the
// game through its host. Without a port the silent one answers: nothing is
// shown and every question gets "none".
//
// The puzzles, which sit beside the interface and not above it, ask it
// through the port too (the node lit under the pointer, the play cursor,
// the skip dialog).
//
// Only model, scene and engine types and plain values pass through here;
// the interface implements the port (widgets/WindowPort.h).

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class ENG_Entity2d;
class Node;
struct InventoryEntry;
struct TutorialPage;

// What the puzzles need of the skip dialog ("WindowMiniGameDialog"): the
// player's answer and whether it is still up.
class MiniGameSkipDialog {
public:
    virtual ~MiniGameSkipDialog() = default;
    // Answer no, message set, buttons reset.
    virtual void Prepare() = 0;
    // Asks it to show through its show delay.
    virtual void RequestShowDialog() = 0;
    // True once the player confirmed the skip.
    virtual bool Answer() const = 0;
    virtual void ClearAnswer() = 0;
    virtual bool IsDialogShown() const = 0;
    virtual bool IsDialogVisible() const = 0;
};

// The three particle nodes of the hint's flight (all null when the hint
// window lacks one of them).
struct HintFlightNodes {
    Node* start = nullptr;
    Node* flying = nullptr;
    Node* point = nullptr;
};

class GamePort {
public:
    virtual ~GamePort() = default;

    // The installed port (null: the silent one again).
    static void Install(GamePort* port);
    // The installed port, else the silent one; never null.
    static GamePort& Current();

    // ---- Lines and messages
    // A line of the text table said by the game's speaker (the text id, its
    // sound and voice, and the kind of line).
    virtual void Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind) = 0;
    // A message box with the text; with exitOnConfirm its button ends the game.
    virtual void ShowMessageBox(const std::wstring& text, bool exitOnConfirm) = 0;
    // A message of the messages table queued for the player.
    virtual void QueueMessage(const std::string& messageId) = 0;

    // ---- The pointer
    // The board takes no clicks while blocked (tasks waiting on the camera).
    virtual void BlockInput(bool blocked) = 0;
    // The player's option: the system's pointer, or the game's own cursor.
    virtual void PointerIsTheSystems(bool system) = 0;
    // The item in hand went back: the pointer no longer carries it.
    virtual void ItemInHandReleased() = 0;
    // The middle of the pointer's picture on the screen; false (0, 0) when
    // there is no pointer.
    virtual bool PointerCentre(int& x, int& y) = 0;

    // ---- The inventory bar
    // The inventory lists changed; itemAdded when an item came in.
    virtual void InventoryChanged(bool itemAdded) = 0;
    // The bar held open (or let go) by a task.
    virtual void InventoryHeldOpen(bool held) = 0;
    // Where the hint button sits (left as it was when there is none).
    virtual void HintButtonPosition(int& x, int& y) = 0;

    // ---- Flights towards the windows
    // A flight of the name started (the hint's) or its end came.
    virtual void FlightStarted(const std::string& name) = 0;
    virtual void FlightEnded(const std::string& name) = 0;
    // An item flies to its place in the inventory windows: the flight
    // starts, reaches its place (or is given up), and in between the place
    // is asked for: its screen rectangle (false when it has none) and the
    // point the flight ends on (left as it was when there is none).
    virtual void ItemTakesOff(const std::string& itemId) = 0;
    virtual void ItemLanded(const std::string& itemId) = 0;
    virtual bool ItemPlace(const std::string& itemId, int& left, int& top, int& right, int& bottom) = 0;
    virtual void ItemDestination(const std::string& itemId, int& x, int& y) = 0;
    // Whether any flight is still under way.
    virtual bool FlightsPending() = 0;
    // Every flight forgotten (the level is left).
    virtual void FlightsCleared() = 0;
    // The layer the items' flights are drawn on (the flight window shown for
    // them), and the same for the hint's flight.
    virtual int ItemFlightLayer() = 0;
    virtual int HintFlightLayer() = 0;

    // ---- The hint and the task list
    // The hint button pressed by a task.
    virtual void HintWanted() = 0;
    // A node of the hint window (or of the scene, as the window finds it);
    // null when missing.
    virtual Node* HintNode(const std::string& name) = 0;
    // The hint window's own flight particles.
    virtual HintFlightNodes HintFlight() = 0;
    // The hint button becomes the puzzle's skip button, or the hint again.
    virtual void HintButtonSkips(bool skip) = 0;
    // The hint button pressed and not yet released (in a puzzle: the skip
    // asked for), and its release.
    virtual bool HintButtonArmed() = 0;
    virtual void ReleaseHintButton() = 0;
    // Whether the task list has a hint to give.
    virtual bool TaskListHasHint() = 0;
    virtual void ClearTaskList() = 0;
    // The task list's part of a saved game, written into and read from the
    // game's element.
    virtual void SaveTaskList(tinyxml2::XMLElement& game) = 0;
    virtual void LoadTaskList(const tinyxml2::XMLElement& game) = 0;

    // ---- The game
    // Another player became the current one.
    virtual void PlayerChanged() = 0;
    // A saved game is about to be read.
    virtual void GameLoading() = 0;
    // The game mode changed: the in-game windows follow it.
    virtual void GameModeChanged(int mode) = 0;
    // The level is being left: overlay, pointer kind and mouse block reset.
    virtual void LevelLeaving() = 0;
    // The found items presented in their popup; false when there is no
    // popup to show them.
    virtual bool ShowFoundItems(const std::vector<InventoryEntry>& found) = 0;
    // The debug reload: every window reads its files again.
    virtual void ReloadWindows() = 0;

    // ---- The tutorial
    // Its three windows (overlay, text panel, question) are all there.
    virtual bool TutorialWindowsPresent() = 0;
    // The overlay shows a chapter's pages.
    virtual void ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>> pages) = 0;
    // The player is asked whether to play with the tutorial (the chapter
    // that asked comes after a yes).
    virtual void AskTutorial(const std::string& chapterId) = 0;
    // The question is on the screen.
    virtual bool TutorialQuestionShown() = 0;

    // ---- The puzzles
    // A puzzle's node lit by the additive overlay (the node under the
    // pointer).
    virtual void StartAdditiveOverlay(Node* node) = 0;
    // The cursor a puzzle's node must touch ("cursorPlay") to be under the
    // pointer; null when the system's pointer is shown or there is none.
    virtual ENG_Entity2d* PlayCursor() = 0;
    // The skip dialog; null when there is none.
    virtual MiniGameSkipDialog* SkipDialog() = 0;
};
