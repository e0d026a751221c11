/*
 * Turns presses into moves on board_, which holds the rules, and shows each move with cloned
 * nodes. Init finds the templates, reads the rows and builds the board; the stage then goes from
 * Waiting, where a press sets the gear down, to Playing, where a press sends it along. A reset
 * throws the clones away, builds again from rows_ and returns to Waiting. The clones live in the
 * map, while the items around them are owned here.
 */
#include "minigames/MGFullboard.h"

#include "app/PakFile.h"
#include "app/SystemDebug.h"
#include "minigames/MiniGameManager.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

MGFullboard::~MGFullboard() = default;

Node* MGFullboard::CellNode(int row, int column) const
{
    for (const auto& [node, cell] : cells_)
        if (cell.row == row && cell.column == column)
            return cell.item ? cell.item->GetNode() : nullptr;
    return nullptr;
}

Node* MGFullboard::Hovered() const { return hovered_.Get(); }

// Gives null for a null node, for one that is no cell and for a cell whose item has lost its node,
// so callers use the item and its node without testing them again.
const MGFullboard::Cell* MGFullboard::FindCell(const Node* node) const
{
    auto found = node ? cells_.find(node) : cells_.end();
    return found == cells_.end() || !found->second.item || !found->second.item->GetNode() ? nullptr : &found->second;
}

// Before the gear is set down any open cell will do; afterwards board_ decides. This serves the
// hover highlight, while presses ask board_ themselves.
bool MGFullboard::Legal(const Cell& cell) const
{
    return mStage == Waiting ? board_.Open(cell.row, cell.column) : board_.LegalTarget(cell.row, cell.column);
}

void MGFullboard::Init()
{
    Release();
    mPressEnabled = mHoverEnabled = mReleaseEnabled = true;
    SetState(Waiting);
    LMap* map = CurrentMap();
    resetNode_.Reset(FindNode("MGF_Reset"));
    resetPressed_.Reset(FindNode("MGF_Reset_Pressed"));
    if (Node* pressed = resetPressed_.Get())
        pressed->SetVisible(false);
    if (Node* reset = resetNode_.Get()) {
        reset_ = std::make_unique<MGPuzzleItem>(reset, map);
        reset_->Init(true);
        reset->SetVisible(true);
    }
    gearTemplate_.Reset(FindNode("t_MGF_Gear"));
    if (Node* gear = gearTemplate_.Get()) {
        gear_ = std::make_unique<MGPuzzleItem>(gear, map);
        gear_->Init(true);
        gear->SetVisible(false);
    }
    chainTemplate_.Reset(FindNode("t_MGF_Chain"));
    blockTemplate_.Reset(FindNode("t_MGF_Block"));
    cellTemplate_.Reset(FindNode("MGF_Cell"));
    // The search goes on after a miss, so that one run logs every missing name.
    bool found = true;
    for (const char* name : { "MGF_Cell", "t_MGF_Gear", "t_MGF_Chain", "t_MGF_Block", "MGF_Reset", "MGF_Reset_Pressed" })
        if (!FindNode(name)) {
            LogWarning(std::string("Game: MGCogwheel error: Base node ") + name);
            found = false;
        }
    // BuildBoard can fail with some of the cells already made. ClearBoard takes those out of the
    // map again, and ready_ stays false, which keeps input and updates out.
    if (!found || !ReadBoard(rows_) || !BuildBoard()) {
        LogWarning("Game: MGCogwheel Initialize fields failed!!!");
        ClearBoard();
        return;
    }
    Recollect();
    ready_ = true;
}

bool MGFullboard::ReadBoard(std::vector<std::string>& rows)
{
    rows.clear();
    tinyxml2::XMLDocument document;
    std::string file;
    const tinyxml2::XMLElement* mg = ReadLevelSettings(document, file);
    if (!mg)
        return false;
    // A row without the attribute is passed over, so the rows after it move up by one.
    for (const tinyxml2::XMLElement* row = mg->FirstChildElement("row"); row; row = row->NextSiblingElement("row"))
        if (const char* elements = row->Attribute("elements"))
            rows.emplace_back(elements);
    CoverBoard::ReadNotes notes;
    // The probe serves only to collect the notes for the log; BuildBoard reads the rows into
    // board_ itself.
    CoverBoard probe;
    probe.Read(rows, &notes);
    if (notes.extraRows > 0)
        LogWarning("Game: MGFullboard: the board of " + file + " has " + std::to_string(notes.extraRows)
            + " rows beyond the fifth; they are left out");
    if (notes.shortRows > 0)
        LogWarning("Game: MGFullboard: " + std::to_string(notes.shortRows) + " rows of " + file
            + " are shorter than 5 places; the missing places are blocked");
    return true;
}

std::unique_ptr<MGPuzzleItem> MGFullboard::MakePiece(Node* templ, float x, float y)
{
    Node* node = CloneImageNode(templ);
    if (!node)
        return nullptr;
    // Chains and marks come to lie over cells. Unlike the cells they have hitMask off, so that
    // they do not take a press meant for the cell.
    node->hitMask = false;
    auto item = std::make_unique<MGPuzzleItem>(node, CurrentMap());
    item->Init(true);
    node->SetVisible(true);
    item->SetPosition(-1, x, y, 0);
    return item;
}

bool MGFullboard::BuildBoard()
{
    Node* cellTemplate = cellTemplate_.Get();
    if (!cellTemplate)
        return false;
    board_.Read(rows_);
    const float x0 = cellTemplate->GetPosX(), y0 = cellTemplate->GetPosY();
    const int width = cellTemplate->GetWidth(), height = cellTemplate->GetHeight();
    half_ = width / 2;
    for (int r = 0; r < board_.Rows(); ++r)
        for (int c = 0; c < CoverBoard::kSize; ++c) {
            // With the template at (100, 50) and 60 by 60 in size, row 1, column 2 lies at (220,
            // 110). The places are kept because OnMouseDown positions the gear and its trail by
            // them.
            const float x = x0 + float(c * width), y = y0 + float(r * height);
            placeX_[r][c] = x;
            placeY_[r][c] = y;
            // A block that cannot be made just leaves its place bare, while a cell that cannot be
            // made fails the whole build.
            if (!board_.Open(r, c)) {
                if (auto block = MakePiece(blockTemplate_.Get(), x, y))
                    blocks_.push_back(std::move(block));
                continue;
            }
            Node* node = CloneImageNode(cellTemplate);
            if (!node)
                return false;
            node->hitMask = true;
            Cell cell;
            cell.row = r;
            cell.column = c;
            cell.item = std::make_unique<MGPuzzleItem>(node, CurrentMap());
            cell.item->Init(true);
            node->SetVisible(true);
            cell.item->SetPosition(-1, x, y, 0);
            cells_[node] = std::move(cell);
        }
    return true;
}

void MGFullboard::Recollect()
{
    // The list belongs to whichever puzzle is running, so another one leaves it alone. It is
    // emptied first so that no node taken out of the map stays in it.
    if (MiniGameManager* manager = MiniGameManager::Peek(); manager && manager->Running() == this) {
        manager->nodes.clear();
        manager->CollectNodes();
    }
}

void MGFullboard::ClearBoard()
{
    LMap* map = CurrentMap();
    auto drop = [map](std::unique_ptr<MGPuzzleItem>& item) {
        // The node is fetched first because the item is the way to it, and the item is destroyed
        // before the map drops the node, so it never outlives what it wraps.
        Node* node = item ? item->GetNode() : nullptr;
        item.reset();
        if (map && node)
            map->RemoveNode(node);
    };
    for (auto& [node, cell] : cells_)
        drop(cell.item);
    for (auto* list : { &chains_, &trails_, &blocks_ }) {
        for (auto& item : *list)
            drop(item);
        list->clear();
    }
    cells_.clear();
    hovered_.Reset();
    board_ = CoverBoard();
}

// Unlike ClearBoard this also forgets the templates and rows_, so the board can only come back
// through Init.
void MGFullboard::Release()
{
    // The nodes belong to the map, which may be gone already.
    cells_.clear();
    chains_.clear();
    trails_.clear();
    blocks_.clear();
    gear_.reset();
    reset_.reset();
    cellTemplate_.Reset();
    chainTemplate_.Reset();
    blockTemplate_.Reset();
    gearTemplate_.Reset();
    resetNode_.Reset();
    resetPressed_.Reset();
    hovered_.Reset();
    board_ = CoverBoard();
    rows_.clear();
    solvedAt_.Clear();
    ready_ = false;
    SetState(Released);
}

void MGFullboard::OnMouseDown(Node* node, int button)
{
    if (!ready_ || button != 0 || !node)
        return;
    if (mStage == Waiting) {
        const Cell* cell = FindCell(node);
        if (!cell || !board_.Start(cell->row, cell->column))
            return;
        if (gear_) {
            gear_->SetPosition(-1, node->GetPosX(), node->GetPosY(), 0);
            if (Node* gear = gear_->GetNode())
                gear->SetVisible(true);
        }
        cell->item->SetHighlight(true);
        SetState(Playing);
        PlaySound("MGFullboard_first_step");
        return;
    }
    if (mStage != Playing)
        return;
    // Pressing only swaps the two pictures; OnMouseUp does the rebuild. Since the Waiting branch
    // returns earlier, a reset can be pressed only once the gear is down.
    if (node == resetNode_.Get() && resetPressed_.Get()) {
        node->SetVisible(false);
        resetPressed_.Get()->SetVisible(true);
        PlaySound("MGFullboard_reset");
        return;
    }
    const Cell* cell = FindCell(node);
    if (!cell || !board_.LegalTarget(cell->row, cell->column))
        return;
    // The gear ends at the move's own row and column, which need not be the pressed cell, as it
    // runs on to the next obstacle.
    const auto move = board_.MoveToward(cell->row, cell->column);
    if (!move)
        return;
    const bool across = move->direction == CoverBoard::Right || move->direction == CoverBoard::Left;
    // Pieces trail the gear, so the offset goes against its travel. With half_ at 30 and a move
    // Right over a cell at x 220, the chain goes to 190 and the mark to 160; a move Left gives 250
    // and 280.
    const float sign = move->direction == CoverBoard::Right || move->direction == CoverBoard::Down ? -1.0f : 1.0f;
    for (const auto& [r, c] : move->covered) {
        const float x = placeX_[r][c], y = placeY_[r][c];
        // Along the gear's way: the chain half a cell back, joining the
        // cell to the one before it, and the faint mark a whole cell back,
        // on the cell the gear came over (the last one keeps the gear).
        const float dx = across ? sign * float(half_) : 0.0f, dy = across ? 0.0f : sign * float(half_);
        if (auto chain = MakePiece(chainTemplate_.Get(), x + dx, y + dy)) {
            if (across)
                chain->motion.targetAngle += 90.0f;
            chains_.push_back(std::move(chain));
        }
        if (auto mark = MakePiece(gearTemplate_.Get(), x + 2 * dx, y + 2 * dy)) {
            mark->SetAlpha(0);
            mark->motion.alphaTarget = 0.3f;
            mark->motion.alphaRate = 0.9f;
            trails_.push_back(std::move(mark));
        }
    }
    if (gear_) {
        gear_->motion.targetX = placeX_[move->row][move->column];
        gear_->motion.targetY = placeY_[move->row][move->column];
        // One whole turn more, so the gear spins on its way and ends looking as it began.
        gear_->motion.targetAngle += 360.0f;
    }
    cell->item->SetHighlight(true);
    PlaySound("MGFullboard_move");
}

// The node is ignored: a hidden reset picture is the sign that the press began there, so letting
// go anywhere rebuilds the board.
void MGFullboard::OnMouseUp(Node* /*node*/, int button)
{
    Node* reset = resetNode_.Get();
    Node* pressed = resetPressed_.Get();
    if (!ready_ || button != 0 || !reset || reset->visible)
        return;
    reset->SetVisible(true);
    if (pressed)
        pressed->SetVisible(false);
    if (gear_)
        if (Node* gear = gear_->GetNode())
            gear->SetVisible(false);
    // The old clones have to go before new ones are made, or both sets would lie in the map. rows_
    // and the templates survive ClearBoard, so the level file is not read again.
    ClearBoard();
    SetState(Waiting);
    BuildBoard();
    Recollect();
}

void MGFullboard::OnMouseOver(Node* node)
{
    if (!ready_)
        return;
    if (!node) {
        if (reset_)
            reset_->SetHighlight(false);
        if (const Cell* old = FindCell(hovered_.Get()))
            old->item->SetHighlight(false);
        hovered_.Reset();
        return;
    }
    if (node == resetNode_.Get() && reset_) {
        reset_->SetHighlight(true);
        return;
    }
    const Cell* cell = FindCell(node);
    // Only a cell that could be pressed now takes the highlight; over any other the last one keeps
    // it.
    if (!cell || node == hovered_.Get() || !Legal(*cell))
        return;
    cell->item->SetHighlight(true);
    if (const Cell* old = FindCell(hovered_.Get()))
        old->item->SetHighlight(false);
    hovered_.Reset(node);
}

void MGFullboard::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld())
        return;
    for (auto& [node, cell] : cells_)
        if (cell.item)
            cell.item->Update();
    for (auto* list : { &chains_, &blocks_, &trails_ })
        for (auto& item : *list)
            item->Update();
    if (reset_)
        reset_->Update();
    if (gear_)
        gear_->Update();
    // board_ counts as solved as soon as the last move is made, but the time is taken only when
    // the gear has come to rest, and only once.
    if (!GearMoving() && board_.Solved() && !solvedAt_.taken)
        solvedAt_.Take(Now());
    CompleteWhenDue(solvedAt_, true, kAtOnce);
}
