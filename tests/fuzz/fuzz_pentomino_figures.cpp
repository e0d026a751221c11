// The pentomino puzzle's "mg" section as the puzzle reads it: each figure
// dropped at the place its element gives snaps onto the board or not; what
// snaps closes its cells and is taken off again.
#include "minigames/MGPentamino.h"
#include "minigames/PentaBoard.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    const tinyxml2::XMLElement* mg = document.FirstChildElement("mg");
    if (!mg)
        return 0;
    PentaBoard board;
    const int free = board.FreeCount();
    std::vector<std::vector<PentaBoard::Cell>> placed;
    for (const MGPentamino::FigurePlace& place : MGPentamino::ReadFigures(*mg, "fuzz.xml")) {
        if (place.number < 1 || place.number > PentaBoard::kFigures)
            std::abort();
        auto cells = board.SnapCells(place.number, float(place.x), float(place.y));
        if (!cells)
            continue;
        if (cells->size() != 5)
            std::abort();
        for (const PentaBoard::Cell& cell : *cells)
            board.SetFree(cell.row, cell.column, false);
        placed.push_back(*cells);
    }
    for (const auto& cells : placed)
        for (const PentaBoard::Cell& cell : cells)
            board.SetFree(cell.row, cell.column, true);
    if (board.FreeCount() != free)
        std::abort();
    return 0;
}
