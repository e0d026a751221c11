// The "mg" grid section of the gear puzzles' maps: the cogwheel board
// (reading, the mix by swaps or slides, clicks and the spread of turning) and the
// gear floor (reading, the covering search and its moves).
#include "app/Random.h"
#include "minigames/CogwheelBoard.h"
#include "minigames/CoverBoard.h"

#include <tinyxml2.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
        return 0;
    const tinyxml2::XMLElement* mg = document.FirstChildElement("mg");
    if (!mg)
        return 0;
    std::vector<std::string> rows;
    for (const tinyxml2::XMLElement* row = mg->FirstChildElement("row"); row; row = row->NextSiblingElement("row"))
        if (const char* elements = row->Attribute("elements"))
            rows.emplace_back(elements);
    Random random { uint32_t(size) };
    CoverBoard cover;
    cover.Read(rows);
    if (const auto clicks = cover.Solve(); clicks && !clicks->empty()) {
        cover.Start(clicks->front().first, clicks->front().second);
        for (const auto& [row, column] : *clicks)
            cover.MoveToward(row, column);
    }
    CogwheelBoard board;
    if (board.Read(rows, random) != CogwheelBoard::ReadResult::Ok)
        return 0;
    board.Mix(random, 1, 1, 2);
    for (int i = 0; i < 64; ++i)
        board.Slide(random.Below(board.CellCount()));
    board.PutHome();
    return 0;
}
