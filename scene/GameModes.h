#pragma once

// The game modes of a level (the level list's "GameModeT" names, the maps'
// "game_mode" numbers and the saved game's). Plain numbers, as the data
// files and saved games store them.
namespace GameMode {
constexpr int Quest = 0; // "quest": the adventure
constexpr int Hog = 1;   // "hog": hidden objects
constexpr int Frog = 2;  // "frog": hidden objects of the second kind
constexpr int Mini = 3;  // "mini": a minigame
constexpr int Story = 4; // "story"
constexpr int None = 6;  // "none"
} // namespace GameMode
