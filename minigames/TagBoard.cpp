/*
 * Holds the state of a sliding puzzle: each tile's cell and home, a running count of tiles in
 * place and the history of moves. Once the tiles are added, UpdateMoveStates has to run before the
 * first Move, since Move goes by the stored states and new tiles start as not next to the hole.
 * Move then refreshes the states itself and records the tile, so that Solve can read the history
 * backwards.
 */
#include "minigames/TagBoard.h"

#include "app/Random.h"
#include "scene/MapAttributes.h"

void NoRepeatPicker::Resize(int count)
{
    used_.assign(size_t(count > 0 ? count : 0), false);
    drawn_ = 0;
}

void NoRepeatPicker::Clear()
{
    used_.assign(used_.size(), false);
    drawn_ = 0;
}

int NoRepeatPicker::Draw(Random& random)
{
    const int count = Count();
    if (count == 0)
        return -1;
    if (drawn_ == count)
        Clear();
    // Draws again until an unused value comes up. This ends because the reset above leaves at
    // least one value free.
    int value;
    do
        value = int(random.Next() % uint32_t(count));
    while (used_[size_t(value)]);
    used_[size_t(value)] = true;
    ++drawn_;
    return value;
}

bool TagBoard::ParseTileName(const std::string& name, int& col, int& row)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = name.find('_', start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    // Five parts are needed because indices 3 and 4 are read; further parts are ignored.
    return parts.size() > 4 && ParseWholeInt(parts[3].c_str(), col) && ParseWholeInt(parts[4].c_str(), row);
}

void TagBoard::Clear()
{
    tiles_.clear();
    hole_ = -1;
    inPlace_ = 0;
    history_.clear();
}

int TagBoard::AddTile(int homeCol, int homeRow, bool hole)
{
    Tile tile;
    tile.col = tile.homeCol = homeCol;
    tile.row = tile.homeRow = homeRow;
    tile.hole = hole;
    tiles_.push_back(tile);
    const int index = int(tiles_.size()) - 1;
    if (hole)
        hole_ = index;
    // The hole counts as in place too, since IsSolved compares this count with the number of all
    // tiles, hole included.
    ++inPlace_;
    return index;
}

bool TagBoard::HasOneHole() const
{
    int holes = 0;
    for (const Tile& tile : tiles_)
        holes += tile.hole ? 1 : 0;
    return holes == 1;
}

int TagBoard::TileAt(int col, int row) const
{
    for (size_t i = 0; i < tiles_.size(); ++i)
        if (tiles_[i].col == col && tiles_[i].row == row)
            return int(i);
    return -1;
}

void TagBoard::UpdateMoveStates()
{
    if (hole_ < 0)
        return;
    const Tile& hole = tiles_[size_t(hole_)];
    for (Tile& tile : tiles_) {
        if (tile.hole)
            continue;
        if (tile.col == hole.col && tile.row == hole.row + 1)
            tile.moveState = kBelowHole;
        else if (tile.col == hole.col && tile.row == hole.row - 1)
            tile.moveState = kAboveHole;
        else if (tile.row == hole.row && tile.col == hole.col + 1)
            tile.moveState = kRightOfHole;
        else if (tile.row == hole.row && tile.col == hole.col - 1)
            tile.moveState = kLeftOfHole;
        else
            tile.moveState = kNotNext;
    }
}

void TagBoard::Swap(int a, int b)
{
    Tile& first = tiles_[size_t(a)];
    Tile& second = tiles_[size_t(b)];
    // What both tiles contributed is taken out first, then each is tested against the other's
    // cell. The cells are exchanged last, because these tests rely on the places from before the
    // swap.
    inPlace_ -= (InHome(first) ? 1 : 0) + (InHome(second) ? 1 : 0);
    inPlace_ += (second.col == first.homeCol && second.row == first.homeRow) ? 1 : 0;
    inPlace_ += (first.col == second.homeCol && first.row == second.homeRow) ? 1 : 0;
    std::swap(first.col, second.col);
    std::swap(first.row, second.row);
}

bool TagBoard::Move(int tile)
{
    if (tile < 0 || tile >= Count() || hole_ < 0 || tile == hole_)
        return false;
    if (tiles_[size_t(tile)].moveState == kNotNext)
        return false;
    Swap(tile, hole_);
    UpdateMoveStates();
    // Moving the same tile twice in a row puts it back, so the pair cancels out: moves 5, 7, 7
    // leave just 5 in the history.
    if (!history_.empty() && history_.back() == tile)
        history_.pop_back();
    else
        history_.push_back(tile);
    return true;
}

std::vector<std::pair<int, int>> TagBoard::SolveSwaps()
{
    std::vector<std::pair<int, int>> swaps;
    // With distinct homes the tiles before a are already home, so only a later one can stand on
    // a's home.
    for (size_t a = 0; a < tiles_.size(); ++a)
        for (size_t b = a + 1; b < tiles_.size(); ++b)
            if (tiles_[b].col == tiles_[a].homeCol && tiles_[b].row == tiles_[a].homeRow) {
                Swap(int(a), int(b));
                swaps.emplace_back(int(a), int(b));
                break;
            }
    // These exchanges are not moves through the hole, so the recorded moves would no longer lead
    // home from here.
    history_.clear();
    UpdateMoveStates();
    return swaps;
}

// Clicking a tile again undoes its move, so the history read from its end is the way back: 5, 2, 7
// becomes 7, 2, 5.
std::vector<int> TagBoard::Solve() const { return std::vector<int>(history_.rbegin(), history_.rend()); }
