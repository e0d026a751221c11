// Sliding-block names as a map gives them, one per line: parsed, laid on
// the grid, their runs and ranges taken, moved, and small boards searched.
#include "minigames/BlocksBoard.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    BlocksBoard board;
    size_t start = 0;
    while (start <= text.size() && board.Count() < 40) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (const auto block = BlocksBoard::Parse(text.substr(start, end - start)))
            board.Add(*block);
        start = end + 1;
    }
    for (int i = 0; i < board.Count(); ++i) {
        const BlocksBoard::Run run = board.FreeRun(i);
        (void)board.DragRange(i, 100, 50, 300, 300);
        int x = 0, y = 0;
        board.Centre(i, 100, 50, x, y);
        if (run.movable)
            board.Move(i, BlocksBoard::CellsFor(int(size % 700) - 350));
    }
    if (board.Count() <= 4)
        (void)board.Solve();
    return 0;
}
