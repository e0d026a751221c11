#pragma once

// The game's moments: what quest logic announces and waits no answer for (a
// level left, the mode changed, the player changed...). Quest logic
// publishes them; the game subscribes and brings them to the windows.
// Subscribers hear each moment in the order they subscribed; without one a
// moment goes unheard and the game runs all the same.
//
// What quest logic must ask the screen, the lines and pages it shows and
// what it tells the inventory bars go through GamePort instead
// (quest/GamePort.h).

#include <functional>
#include <variant>

namespace moment {

// The level is being left (before the next one is read).
struct LevelLeaving {};

// The game mode changed (a GameMode value).
struct GameModeChanged {
    int mode = 0;
};
// The hint button becomes the puzzle's skip button, or the hint again.
struct HintButtonSkips {
    bool skip = false;
};
// A task asks for the hint as the hint button would.
struct HintWanted {};
// The board takes no clicks while blocked (tasks waiting on the camera).
struct InputBlocked {
    bool blocked = false;
};
// The player's option: the system's pointer, or the game's own cursor.
struct PointerChosen {
    bool system = false;
};
// Another player became the current one.
struct PlayerChanged {};
// A saved game is about to be read.
struct GameLoading {};
// The task list was emptied (a new game, a restart).
struct TaskListCleared {};
// The task list was read from a saved game.
struct TaskListRead {};
// The debug reload: the files read again.
struct FilesReloaded {};

} // namespace moment

using GameMoment = std::variant<moment::LevelLeaving, moment::GameModeChanged, moment::HintButtonSkips,
    moment::HintWanted, moment::InputBlocked, moment::PointerChosen, moment::PlayerChanged, moment::GameLoading,
    moment::TaskListCleared, moment::TaskListRead, moment::FilesReloaded>;

class GameMoments {
public:
    using Subscriber = std::function<void(const GameMoment&)>;

    // Adds a subscriber after those there; the answer names it for
    // Unsubscribe (never 0).
    static int Subscribe(Subscriber subscriber);
    // The subscriber goes (an unknown id changes nothing); one removed while
    // a moment is being told hears no more of it.
    static void Unsubscribe(int id);
    // Tells every subscriber, in order.
    static void Publish(const GameMoment& moment);
};
