#pragma once

// The kinds of the game's cursor: the sequence of the animated cursor shown
// (in this order in "cursors.xml"), chosen by an item's mouse-over state.
namespace CursorKind {
constexpr int NoChange = -1; // over an item of state "none": the hover highlight fades, the cursor stays
constexpr int Default = 0;
constexpr int Watch = 1;
constexpr int Take = 2;
constexpr int Use = 3;
constexpr int Exit = 4;
constexpr int Left = 5;
constexpr int Right = 6;
constexpr int Top = 7;
constexpr int Bottom = 8;
constexpr int TopLeft = 9;
constexpr int TopRight = 10;
constexpr int BottomLeft = 11;
constexpr int BottomRight = 12;
constexpr int Ahead = 13;
constexpr int Back = 14;
constexpr int Wait = 15;
} // namespace CursorKind
