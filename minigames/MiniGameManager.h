#pragma once

#include "app/SingletonTemplate.h"
#include "minigames/MiniGame.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CEngineLib;
class GameBoard;
class LMap;
class WidgetBase;

// The registry of the puzzles and the driver of the running one. Each
// puzzle class is made once at loading and registered under the level id
// it runs on; entering that level starts it, entering another stops it.
// Every frame it maps the input edges to the puzzle's handlers, steps it,
// and runs the level task name + "_Complete" once per start when it is
// completed. Created on the main thread by the board's initialisation and
// deleted by the board's finalisation.
//
// Calls into a puzzle (handlers, its frame, the completion tasks) may lead
// to a level change; a start or stop asked meanwhile waits until the call
// is over.
class MiniGameManager : public PublishedInstance<MiniGameManager> {
public:
    MiniGameManager();
    virtual ~MiniGameManager();

    // What the minigames draw on and talk to.
    void SetContext(CEngineLib* engine, LMap* map, GameBoard* board)
    {
        this->engine = engine;
        this->map = map;
        this->board = board;
    }

    // Stores the puzzle under the name (its mName); an older one of that
    // name is stopped when running and deleted.
    void Register(const std::string& name, std::unique_ptr<MiniGame> game);
    MiniGame* Find(const std::string& name) const;
    MiniGame* Running() const { return running_; }
    const std::string& ActiveName() const { return activeName_; }

    // A level was entered: its puzzle starts, or the running one stops.
    void SetActiveMiniGame(const std::string& levelId);
    void StartMiniGame(MiniGame* game);
    void StopRunning();
    // Appends the nodes of the game map the running puzzle accepts, layers
    // 12 down to 3, each from its last node to its first.
    void CollectNodes();
    // The first node of the list that is visible, registered, clickable,
    // under the cursor's play area and opaque at the point.
    virtual Node* FindNodeAt(int x, int y);

    // Once per frame after the windows; x, y in board coordinates.
    void Update(int x, int y, bool inputFree);
    void HandleInput(int x, int y);
    // Ends a drag the puzzle itself ends.
    void CancelDrag();
    // The running puzzle's completion, taken once after its frame: the
    // scores count it (when counted) and the level's tasks "<name>_Complete"
    // run.
    void OnPuzzleCompleted(MiniGame& game, bool counted);
    void RunCompleteTasks();
    // The skip button pressed: the skip dialog opens on the next frame in
    // game mode "mini" (nothing while auto-solving or once the puzzle is
    // completed). The hint button in skip mode does the same by its armed
    // flag, which the frame then clears.
    void OnSkipButton() { skipPressed_ = true; }
    // Deletes every puzzle.
    void Clear();

    std::vector<NodeHandle> nodes;
    CEngineLib* engine = nullptr;
    LMap* map = nullptr;
    GameBoard* board = nullptr;
    bool completeTasksRun = false;
    // The tasks of a level (the level manager's by default; tests replace
    // it).
    std::function<void(const std::string& taskName)> runLevelTask;

private:
    // Ends a drag without asking the puzzle.
    void ForgetDrag();
    // Begins the drag of the candidate, grabbed at the press, and moves it
    // to (x, y).
    void StartDrag(MiniGame& game, int x, int y, bool putCursorBack);
    // Moves the drag group toward (x, y); where it cannot follow, the
    // pointer is put back onto it when asked.
    void FollowDrag(int x, int y, bool putCursorBack);
    // Applies a start or stop asked during a call into the puzzle.
    void ApplyPending();

    std::map<std::string, std::unique_ptr<MiniGame>> registry_;
    MiniGame* running_ = nullptr;
    std::string activeName_;
    NodeHandle dragCandidate_;
    // Where the candidate was pressed (board units).
    int pressX_ = 0;
    int pressY_ = 0;
    MiniGameDrag* dragGroup_ = nullptr;
    bool dragging_ = false;
    bool skipPressed_ = false;
    int busy_ = 0;
    bool pending_ = false;
    std::string pendingLevel_;
};

// The registered names in order, each with its puzzle's maker (empty for a
// puzzle not built yet).
struct MiniGameEntry {
    const char* name;
    std::unique_ptr<MiniGame> (*make)();
};
const std::vector<MiniGameEntry>& MiniGameTable();

// Creates one object of each puzzle and registers it under its name.
void RegisterMiniGames();
