#pragma once

// Quest logic's ways up: to the player's screen (GamePort), to the
// inventory windows (InventoryPort) and to the script host (TaskScriptPort).
//
// What quest logic asks of the player's screen, and the lines and pages it
// shows there. Quest logic knows no window: where a task, a level change or
// a saved game must ask where something is on the screen (the pointer, the
// hint button), show a line, a message box or the tutorial's pages, or tell
// the pointer that the item in hand went back, it calls the port the game
// installed with GamePort::Install, as the engine reaches the game through
// its host. Without a port the silent one answers: nothing is shown and
// every question gets "none". What else it only announces (the level left,
// the mode changed...) is a moment (quest/GameMoments.h). Where an item
// flies and what the main bar shows it asks the inventory windows, which
// answer themselves (InventoryPort, below).
//
// The puzzles, which sit beside the interface and not above it, ask it
// through the port too (the node lit under the pointer, the play cursor,
// the skip dialog).
//
// Only model, scene and engine types and plain values pass through here;
// the interface implements the port (widgets/WindowPort.h).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class ENG_Entity2d;
class Node;
class TaskScriptCall;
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
    static void Install(GamePort* port) { installed_ = port; }
    // The installed port, else the silent one; never null.
    static GamePort& Current() { return installed_ ? *installed_ : Silent(); }

    // ---- Lines and messages
    // A line of the text table said by the game's speaker (the text id, its
    // sound and voice, and the kind of line).
    virtual void Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind) = 0;
    // A message box with the text; with exitOnConfirm its button ends the game.
    virtual void ShowMessageBox(const std::wstring& text, bool exitOnConfirm) = 0;
    // A message of the messages table queued for the player.
    virtual void QueueMessage(const std::string& messageId) = 0;

    // ---- The pointer
    // The middle of the pointer's picture on the screen; false (0, 0) when
    // there is no pointer.
    virtual bool PointerCentre(int& x, int& y) = 0;
    // The item in hand went back: the pointer no longer carries it.
    virtual void ItemInHandReleased() = 0;

    // ---- The hint
    // Where the hint button sits (left as it was when there is none).
    virtual void HintButtonPosition(int& x, int& y) = 0;
    // A node of the hint window (or of the scene, as the window finds it);
    // null when missing.
    virtual Node* HintNode(const std::string& name) = 0;
    // The hint window's own flight particles.
    virtual HintFlightNodes HintFlight() = 0;
    // The hint button pressed and not yet released (in a puzzle: the skip
    // asked for), and its release.
    virtual bool HintButtonArmed() = 0;
    virtual void ReleaseHintButton() = 0;

    // ---- The game
    // The found items presented in their popup; false when there is no
    // popup to show them.
    virtual bool ShowFoundItems(const std::vector<InventoryEntry>& found) = 0;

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

private:
    // Answers while no port is installed: nothing shown, "none" to every
    // question.
    static GamePort& Silent();
    static inline GamePort* installed_ = nullptr;
};

// What quest logic asks and tells the inventory windows: where an item
// flies to, the layer its flight is drawn on, the flights' changes, the
// primary inventory shown in the main bar and the bar held open. The
// in-game window container answers it (it knows the bar of the game mode,
// the item's place on it and the window the flights are drawn in); the
// container published for the game installs itself
// (Inventory::SetInstance). Without one the silent one answers: no place,
// the pointer's layer, nothing heard.
class InventoryPort {
public:
    virtual ~InventoryPort() = default;

    // The installed port (null: the silent one again).
    static void Install(InventoryPort* port) { installed_ = port; }
    // The installed port, else the silent one; never null.
    static InventoryPort& Current() { return installed_ ? *installed_ : Silent(); }
    static bool IsInstalled(const InventoryPort* port) { return installed_ == port; }

    // ---- Flights towards the windows
    // The place an item flies to in the inventory windows: its screen
    // rectangle (false when it has none) and the point the flight ends on
    // (left as it was when there is none).
    virtual bool ItemPlace(const std::string& itemId, int& left, int& top, int& right, int& bottom) = 0;
    virtual void ItemDestination(const std::string& itemId, int& x, int& y) = 0;
    // The layer the items' flights and the hint's are drawn on (the flight
    // window shown for them).
    virtual int ItemFlightLayer() = 0;
    // The flying items (FlyingItems) changed: a flight of the name started,
    // or landed or was given up (hint: the hint's flight, else an item's),
    // or every flight was forgotten (the level is left).
    virtual void FlightStarted(const std::string& name, bool hint) = 0;
    virtual void FlightLanded(const std::string& name, bool hint) = 0;
    virtual void FlightsCleared() = 0;

    // ---- The main inventory bar, told as it happens
    // The primary inventory is now the list (the scripts heard of an item
    // that came in just before).
    virtual void InventoryChanged(const std::vector<InventoryEntry>& primary) = 0;
    // A task holds the inventory bar open, or lets it go.
    virtual void InventoryHeldOpen(bool held) = 0;

private:
    static InventoryPort& Silent();
    static inline InventoryPort* installed_ = nullptr;
};

// A script routine started for quest logic (a flight's phase), stepped by
// the script host on its frames.
class FlightRoutine {
public:
    virtual ~FlightRoutine() = default;
    virtual bool IsFinished() const = 0;
    // Ends it now (nothing once the host is gone).
    virtual void Stop() = 0;
};

// The script host's side: what quest logic, and the windows above it, ask
// of the scripts. The host installs the answers when it is made; an answer
// not installed does nothing (an element read from a task is then kept as
// a call that runs nothing, no routine runs, no event is heard).
struct TaskScriptPort {
    // A task's script element made into a call: mode 1 is a per-frame
    // routine ("effect"), mode 2 a plain call ("run"). A null result
    // rejects the element (no task is made).
    std::function<std::shared_ptr<TaskScriptCall>(const tinyxml2::XMLElement& element, int mode)> createCall;
    // Stops the game's script routines (a level change).
    std::function<void()> stopGameRoutines;
    // The script function started as a routine of the owner (a flight's
    // picture) with the arguments; null when there is no such function or
    // it did not start.
    std::function<std::shared_ptr<FlightRoutine>(const std::string& function, const std::string& owner,
        const std::map<std::string, std::string>& arguments)>
        startRoutine;
    // An event of the object: the scripts' function object + "_on" + event
    // is called when they define one. Quest logic raises the inventory's
    // "ItemAdded"; the windows raise their own.
    std::function<void(const std::string& object, const std::string& event)> raiseEvent;
};

inline TaskScriptPort& TaskScripts()
{
    static TaskScriptPort port;
    return port;
}
