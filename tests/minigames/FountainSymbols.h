#pragma once

// The ring fountain's rules as the puzzle is documented for authors
// (docs/minigames.md): each symbol and the angles of rings 0, 1 and 2 that
// complete it. Tests take their expectations and their moves from here,
// never from the puzzle's own table.
#include <array>
#include <map>

namespace fountaintest {

inline const std::map<int, std::array<int, 3>>& SymbolSettings()
{
    static const std::map<int, std::array<int, 3>> settings = {
        { 0, { 0, 180, 60 } },
        { 60, { 120, 0, 120 } },
        { 120, { 120, 0, 0 } },
        { 180, { 0, 180, 0 } },
        { 240, { 240, 0, 300 } },
        { 300, { 0, 0, 300 } },
    };
    return settings;
}

} // namespace fountaintest
