#pragma once

#include "app/DesignSize.h"

#include <array>

class Random;

// The stages of the lens puzzle, by the numbers it keeps: set up (the
// pieces one frame at home), scattered, played, the pieces going home
// after a skip, the finished picture fading in.
enum class LensStage { SetUp = 0, Skipped = 1, Playing = 2, Solved = 4, Scattering = 5 };

// The lens picture's rules apart from nodes: the sixteen places along the
// board's edges where the pieces are scattered, the scatter itself (one
// place per piece, never shared, and a random number of quarter turns),
// and the margin a carried piece must keep from the board's edges.
namespace lens {

constexpr int kPieces = 16;
constexpr int kBoardWidth = kDesignWidth;
constexpr int kBoardHeight = kDesignHeight;
// The carried piece and its shadow lie at these z values, above every
// piece of a map that keeps its z values at kTopMapZ or below.
constexpr int kCarriedZ = 36;
constexpr int kShadowZ = 34;
constexpr int kTopMapZ = 33;

struct Place {
    int x = 0;
    int y = 0;
};

// Five along the top and bottom edges, three along the left and right,
// kept dx and dy from the edges: (dx + i sx, dy) and (dx + i sx, 768 - dy)
// for i = 0..4, then (dx, dy + j sy) and (1024 - dx, dy + j sy) for
// j = 1..3, with sx = (1024 - 2 dx) / 5 and sy = (768 - 2 dy) / 5.
std::array<Place, kPieces> ScatterPlaces(int dx, int dy);

struct Deal {
    // Piece i goes to place[i] turned by quarters[i] x 90 degrees.
    std::array<int, kPieces> place {};
    std::array<int, kPieces> quarters {};
};
// Draws a free place for each of `pieces` pieces (at most 16) and its turn.
Deal Scatter(Random& random, int pieces);

// Whether a piece of that picture size may move to (x, y): a quarter of
// its width (height) away from the left and right (top and bottom) edges.
bool MoveAllowed(float x, float y, int width, int height);

} // namespace lens
