/*
 * Plays a number puzzle in which tiles are swapped in pairs until every 2 x 2 quarter reaches the
 * target sum. board_ holds the places as numbers and records_ the items on screen; one index names
 * the same tile in both, so each swap has to be made on both sides. OnUpdate leads the stages from
 * set-up through mixing to play, and a click acts only during play. After a swap UpdateImages
 * redraws pictures and sums from board_, and its result moves the game to the solved stage, which
 * waits for the tiles to rest.
 */
#include "minigames/MGSumSquare.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"

#include <cstdlib>
#include <string>

namespace {

// Packs red into the low byte, green into the next and blue above them: red 1, green 2, blue 3
// give 0x030201. The masks keep a channel outside 0 to 255 from spilling into its neighbour.
uint32_t TintOf(const Node* node)
{
    return uint32_t(node->tintR & 0xff) | uint32_t(node->tintG & 0xff) << 8 | uint32_t(node->tintB & 0xff) << 16;
}

} // namespace

MGSumSquare::MGSumSquare()
{
    mPressEnabled = true;
    mHoverEnabled = true;
}

MGSumSquare::~MGSumSquare() = default;

void MGSumSquare::Init()
{
    // records_ and sums_ are only appended to below, so a second start has to empty them first.
    Release();
    mPressEnabled = mHoverEnabled = true;
    LMap* map = CurrentMap();
    if (!map)
        return;
    const std::vector<Node*> nodes = GetNodes("");
    Node* textTemplate = FindNode("t_default_item_text");
    Node* right = FindNode("right_surface");
    rightSurface_.Reset(right);
    int tiles = 0;
    // The first node is passed over; the next sixteen are the tiles.
    for (int k = 0; k < SumSquareBoard::kTiles; ++k) {
        Node* node = size_t(k + 1) < nodes.size() ? nodes[size_t(k + 1)] : nullptr;
        // A gap adds to neither board_ nor records_, so their indexes still agree, while k goes on
        // counting places in the map and later tiles keep their right home.
        if (!node) {
            LogLine("Can't load puzzle texture Glove_Box: ");
            continue;
        }
        Node* text = nullptr;
        if (textTemplate) {
            const std::string name = "item_text_" + node->name;
            // Release leaves the number texts in the map, so one from an earlier start is taken
            // out before its name is used again.
            if (Node* old = map->GetNode(name); old && old != textTemplate)
                map->RemoveNode(old);
            text = textTemplate->Clone(name);
            if (text == textTemplate) {
                text = nullptr;
            } else if (text) {
                map->AddNode(text);
                if (auto* label = dynamic_cast<TextNode*>(text))
                    label->SetText(std::wstring(node->name.begin(), node->name.end()));
            }
        }
        Record record;
        record.item = std::make_unique<MGPuzzleItem>(node, text, map);
        record.item->Init(true);
        record.normal = node->GetSurface();
        board_.Add(int(std::strtol(node->name.c_str(), nullptr, 10)), k);
        records_.push_back(std::move(record));
        ++tiles;
    }
    if (tiles < SumSquareBoard::kTiles)
        LogWarning("Game: MGSumSquare: the map has " + std::to_string(tiles) + " tiles, not 16");
    for (int i = 1; i <= 4; ++i) {
        Node* sum = FindNode("t_square_sum" + std::to_string(i));
        if (!sum)
            LogWarning("Game: MGSumSquare: no node t_square_sum" + std::to_string(i) + "; that sum is not shown");
        // A missing text still takes a slot: sums_[q - 1] stays the text of quarter q, and
        // sums_[0] below exists.
        sums_.emplace_back(sum);
    }
    Node* first = sums_[0].Get();
    normalColour_ = first ? TintOf(first) : ParseHexColor("b2ac9b");
    Node* rightText = FindNode("t_right_sum_text");
    rightColour_ = rightText ? TintOf(rightText) : ParseHexColor("10a301");
}

void MGSumSquare::Release()
{
    // The items leave the nodes to the map.
    records_.clear();
    sums_.clear();
    board_.Clear();
    rightSurface_.Reset();
    hovered_ = previous_ = lastClicked_ = -1;
    moving_ = false;
    solvedTime_.Clear();
    SetStage(SumSquareStage::SetUp);
}

Node* MGSumSquare::TileNode(int index) const
{
    return index >= 0 && size_t(index) < records_.size() ? records_[size_t(index)].item->GetNode() : nullptr;
}

int MGSumSquare::TileOf(const Node* node) const
{
    if (!node)
        return -1;
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].item->GetNode() == node)
            return int(i);
    return -1;
}

int MGSumSquare::Selected() const
{
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i].item->selected)
            return int(i);
    return -1;
}

void MGSumSquare::ShowSurface(Record& record, ENG_Surface* surface)
{
    Node* node = record.item->GetNode();
    if (!node || !surface || node->GetSurface() == surface)
        return;
    node->SetSurface(surface, false);
    record.item->image = surface;
    record.item->glowEntity.surface = surface;
}

bool MGSumSquare::UpdateImages()
{
    // Every tile goes back to its own picture first, because a swap can break a quarter that was
    // complete; the loop below then marks the quarters that are complete now.
    for (Record& record : records_)
        ShowSurface(record, record.normal);
    const std::array<int, 4> sums = board_.Sums();
    Node* right = rightSurface_.Get();
    for (int q = 1; q <= 4; ++q) {
        const bool done = sums[size_t(q - 1)] == SumSquareBoard::kTarget;
        if (done && right)
            for (int i = 0; i < board_.Count(); ++i)
                if (SumSquareBoard::QuarterOf(board_.At(i).column, board_.At(i).row) == q)
                    ShowSurface(records_[size_t(i)], right->GetSurface());
        if (Node* text = size_t(q - 1) < sums_.size() ? sums_[size_t(q - 1)].Get() : nullptr) {
            if (auto* label = dynamic_cast<TextNode*>(text))
            {
                const std::string number = std::to_string(sums[size_t(q - 1)]);
                label->SetText(std::wstring(number.begin(), number.end()));
            }
            text->SetTint(done ? rightColour_ : normalColour_);
        }
    }
    return board_.Solved();
}

// Puts each tile at the place its codes name: where the tile that lives
// there stood in the map.
void MGSumSquare::SwapInstantly(int a, int b)
{
    board_.Swap(a, b);
    for (int tile : { a, b }) {
        const SumSquareBoard::Tile& place = board_.At(tile);
        // Finds the tile whose home is this place, since its item keeps the screen position. If
        // tiles 0 and 1 are swapped from home, tile 0 now has the home codes of tile 1, so owner
        // is 1 and tile 0 goes to the homeX and homeY of tile 1. A place that is no tile's home
        // gives the tile itself.
        const int owner = [&] {
            for (int i = 0; i < board_.Count(); ++i)
                if (board_.At(i).homeColumn == place.column && board_.At(i).homeRow == place.row)
                    return i;
            return tile;
        }();
        MGPuzzleItem& item = *records_[size_t(tile)].item;
        item.SetPosition(item.homeZ, records_[size_t(owner)].item->motion.homeX,
            records_[size_t(owner)].item->motion.homeY, 0);
    }
}

void MGSumSquare::Highlight(int tile, bool on)
{
    if (tile >= 0 && size_t(tile) < records_.size())
        records_[size_t(tile)].item->SetHighlight(on);
}

void MGSumSquare::EnterSolved()
{
    // Outside Playing both mouse handlers return early, so no highlight comes back after it is
    // cleared here.
    SetStage(SumSquareStage::Solved);
    Highlight(hovered_, false);
    Highlight(previous_, false);
    hovered_ = previous_ = -1;
}

// lastClicked_ tells which tile was pressed before, and its selected flag whether it still waits
// for a partner. Press 3, then 7: the two swap and both end deselected. Press 3 twice, then 7: the
// second press deselects 3, so 7 is merely selected.
void MGSumSquare::OnMouseDown(Node* node, int button)
{
    const int pressed = TileOf(node);
    if (CurrentStage() != SumSquareStage::Playing || button != 0 || pressed < 0)
        return;
    // The tile pressed is the one under the mouse now, whatever the hover
    // saw last (the tiles may have changed places under a resting mouse).
    if (pressed != hovered_) {
        Highlight(hovered_, false);
        hovered_ = pressed;
        Highlight(hovered_, true);
    }
    MGPuzzleItem& item = *records_[size_t(hovered_)].item;
    item.selected = !item.selected;
    if (!item.selected)
        item.SetHighlight(false);
    if (hovered_ == lastClicked_) {
        PlaySound("SquareSelect");
    } else if (lastClicked_ >= 0 && records_[size_t(lastClicked_)].item->selected) {
        PlaySound("SquareChangePlaces");
        MGPuzzleItem& other = *records_[size_t(lastClicked_)].item;
        // The items get each other's targets and glide there in later updates, while board_ is
        // swapped at once; sums and pictures change before the tiles arrive.
        std::swap(item.motion.targetX, other.motion.targetX);
        std::swap(item.motion.targetY, other.motion.targetY);
        board_.Swap(hovered_, lastClicked_);
        item.selected = other.selected = false;
        other.SetHighlight(false);
        if (UpdateImages())
            EnterSolved();
    } else {
        PlaySound("SquareSelect");
    }
    lastClicked_ = hovered_;
}

void MGSumSquare::OnMouseOver(Node* node)
{
    if (CurrentStage() != SumSquareStage::Playing)
        return;
    if (!node) {
        Highlight(hovered_, false);
        hovered_ = -1;
        return;
    }
    previous_ = hovered_;
    const int tile = TileOf(node);
    if (tile == hovered_)
        return;
    Highlight(hovered_, false);
    hovered_ = tile;
    Highlight(hovered_, true);
}

void MGSumSquare::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (GameHeld())
        return;
    auto step = [this] {
        moving_ = false;
        for (Record& record : records_) {
            record.item->Update();
            moving_ |= record.item->IsMoving();
        }
    };
    switch (CurrentStage()) {
    case SumSquareStage::SetUp:
        SetStage(SumSquareStage::Mixing);
        break;
    case SumSquareStage::Mixing: {
        SumSquareBoard shuffled = board_;
        shuffled.Shuffle(PuzzleRandom());
        // The same places by swaps, each tile moved with its item.
        for (int i = 0; i < board_.Count(); ++i) {
            const SumSquareBoard::Tile& want = shuffled.At(i);
            // Swaps tile i with the holder of its wanted place. Tiles before i already sit on
            // their own, different places and are not disturbed: if 0, 1, 2 hold A, B, C and want
            // B, C, A, swapping 0 with 1 and then 1 with 2 is enough.
            const int at = board_.TileAt(want.column, want.row);
            if (at >= 0 && at != i)
                SwapInstantly(i, at);
        }
        for (Record& record : records_)
            if (Node* node = record.item->GetNode()) {
                node->SetVisible(true);
                record.item->placed = false;
            }
        UpdateImages();
        SetStage(SumSquareStage::Playing);
        break;
    }
    case SumSquareStage::Skipped:
    case SumSquareStage::Playing:
        step();
        break;
    case SumSquareStage::Solved:
        // The last swap is still gliding when this stage begins. The time is taken once, in the
        // first frame that finds all tiles at rest, and the items are no longer updated after
        // that.
        if (!solvedTime_.taken) {
            step();
            if (!moving_) {
                SetAllInput(false);
                solvedTime_.Take(Now());
                PlaySound("SquareOK");
            }
        }
        CompleteWhenDue(solvedTime_);
        break;
    default:
        break;
    }
}

void MGSumSquare::AutoSolve()
{
    for (const auto& swap : board_.HomeSwaps())
        SwapInstantly(swap[0], swap[1]);
    UpdateImages();
    Highlight(hovered_, false);
    Highlight(previous_, false);
    hovered_ = previous_ = -1;
    // Skipped keeps clicks and hovering out while OnUpdate goes on updating the items.
    SetStage(SumSquareStage::Skipped);
    completeTime = 2000;
}
