#pragma once

#include <memory>
#include <string>

class GameBoardListener;

// What the debug keys do to the rest of the game. The game's own by
// default; tests record them instead.
class DebugKeyActions {
public:
    virtual ~DebugKeyActions() = default;

    // Quest logic reloads its data at its next step.
    virtual void RequestQuestReload();
    // The current search completes at once.
    virtual void FindAllItems();
    // Runs the tasks of the named click state of the quest test item
    // "tmpTestNode", when it has any.
    virtual void RunTestState(const std::string& state);
    virtual bool HasTestItem();
    // The player's play time is brought up to date; with a current player
    // every page of the diary's current chapter is added and announced.
    virtual void UnlockDiary();
    // The engine window's file dialog; empty when cancelled.
    virtual std::string FileDialog(const std::string& filter, bool open, const std::string& title);
    virtual void SaveGame(const std::string& path);
    // The cameras reset, the game restarted and the saved game at the path
    // loaded.
    virtual void LoadGame(GameBoardListener& listener, const std::string& path);
};

// The developer aids of the board's listener: while cheats are on, keys
// that reload quest data, complete a search, run the quest test hooks, add
// the diary's pages, save and load the game through file dialogs, zoom the
// view and, in edit mode, move and reset the layer cameras; and the debug
// overlay line (status, frame rate, traced values, score counters and the
// map preloader's state). Before a player is applied cheats follow
// "CheatsOn" in debug mode ("DebugModeEnabled"); a player's profile then
// sets them from "CheatsOn" and "CheatPlayerName". In debug mode Ctrl+F12
// toggles them.
//
// Keys ("held": down; "pressed": went down this frame; Ctrl: either side):
//   Ctrl+F12     cheats on/off (debug mode only)
//   LCtrl+R      reload quest data          Space    complete the search
//   LCtrl/LAlt/LShift + 1..0   click states "1".."10" / "11".."20" /
//                "21".."30" of the quest item "tmpTestNode"
//   0+F12        edit mode on/off           Up/Down  zoom in/out
//   Ctrl+U       diary pages                Ctrl+S   save   Ctrl+O  load
//   edit mode:   A/D/W/S move the layer cameras, R resets the cameras
namespace DebugKeys {

// Turns the keys and the overlay on for the board's listener (null
// actions: the game's own), or off.
void Install(std::shared_ptr<DebugKeyActions> actions = nullptr);
void Uninstall();
// What the listener's frame runs: one frame of the keys, and the overlay
// line (" "), when they are on.
void RunInstalled(GameBoardListener& listener);
std::string InstalledOverlay(const GameBoardListener& listener);

// One frame of the keys.
void Handle(GameBoardListener& listener, DebugKeyActions& actions);
// The overlay line of the frame.
std::string OverlayText(const GameBoardListener& listener);

// The smallest zoom the zoom keys leave a camera.
constexpr float kMinimumZoom = 0.05f;
// Zoom per second held, camera pixels per second held.
constexpr float kZoomSpeed = 0.4f;
constexpr float kCameraSpeed = 400.0f;

} // namespace DebugKeys
