#pragma once

// The places in the saved game where the parts of the game outside quest
// logic keep their state. The file (see docs/saved-game.md):
//   <ActiveState>
//     <game id="normal" activeLevelID="..">   the active game:
//       Guide, Diary, Inventory, task list, hint button, Playlists, ...
//     </game>
//     <game id="extra" .../>                  the player's other game, kept
//     <Levels/> <Counters/> <Score/> <QUItems/>  shared by both games
//   </ActiveState>
// Quest logic writes the shared elements itself; each other part installs
// a section (QUItemManager::SetGameStateSection) that writes and reads its
// own elements inside the active game's element.

#include <functional>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// The sections of the active game's element, in the order they are written
// and read.
enum class GameStateSlot {
    Guide,
    Diary,
    Inventory, // both inventory lists and the item in hand
    TaskList, // the task list window "TasksList"
    HintButton,
    Playlists,
    Social,
};

// How the saved game is being read.
struct SavedGameRead {
    // A saved game is resumed (start of play, a script's load, restart,
    // debug load); false for a level change during play.
    bool savedGame = false;
    // Saving was blocked when the level change began.
    bool saveBlocked = false;
};

// One part's elements in the active game's element. Any hook may be empty.
struct GameStateSection {
    // Appends the part's elements to the game element.
    std::function<void(tinyxml2::XMLElement& game)> save;
    // Reads them back; called only when the file held the active game's
    // element. The part decides from `how` what it takes back (the
    // inventories when a saved game is resumed or saving was blocked, the
    // task list only when a saved game is resumed, ...).
    std::function<void(const tinyxml2::XMLElement& game, const SavedGameRead& how)> load;
    // A saved game is about to be resumed (the level change has begun).
    std::function<void()> loading;
    // The game starts afresh (no usable file, or no element for the active
    // game): the part forgets its state.
    std::function<void()> fresh;
};

