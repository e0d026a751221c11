/*
 * Computes the sixteen edge places, deals pieces to distinct ones with random quarter turns, and
 * tests whether a carried piece keeps its margin.
 */
#include "minigames/LensPicture.h"

#include "app/Random.h"

#include <algorithm>

namespace lens {

std::array<Place, kPieces> ScatterPlaces(int dx, int dy)
{
    std::array<Place, kPieces> places {};
    // With dx = 112 on a width of 1024, sx is 160: the top row runs from 112 to 752, one step
    // short of the right-hand column at 912.
    const int sx = (kBoardWidth - 2 * dx) / 5, sy = (kBoardHeight - 2 * dy) / 5;
    size_t n = 0;
    for (int i = 0; i < 5; ++i) {
        places[n++] = { dx + i * sx, dy };
        places[n++] = { dx + i * sx, kBoardHeight - dy };
    }
    for (int j = 1; j <= 3; ++j) {
        places[n++] = { dx, dy + j * sy };
        places[n++] = { kBoardWidth - dx, dy + j * sy };
    }
    return places;
}

Deal Scatter(Random& random, int pieces)
{
    Deal deal;
    std::array<bool, kPieces> taken {};
    // With more pieces than places the redraw loop below would never find a free one.
    pieces = std::clamp(pieces, 0, kPieces);
    for (int i = 0; i < pieces; ++i) {
        int c = random.Below(kPieces);
        while (taken[size_t(c)])
            c = random.Below(kPieces);
        taken[size_t(c)] = true;
        deal.place[size_t(i)] = c;
        deal.quarters[size_t(i)] = random.Below(4);
    }
    return deal;
}

bool MoveAllowed(float x, float y, int width, int height)
{
    const int w = width / 4, h = height / 4;
    return float(w) < x && x < float(kBoardWidth - w) && float(h) < y && y < float(kBoardHeight - h);
}

} // namespace lens
