#pragma once

// The screen the game is made for: maps, layouts and windows are placed on
// it, and the window shows it scaled to its own size.
constexpr int kDesignWidth = 1024;
constexpr int kDesignHeight = 768;
