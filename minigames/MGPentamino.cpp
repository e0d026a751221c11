/*
 * Lets the player lift figures, drag them and drop them onto a board of cells. Init makes movable
 * copies of the map's figure and shadow nodes and reads the solution places. A press goes through
 * PickUp and sets held_; a release or the end of a drag goes through DropHeld to DropFigure, which
 * asks board_ for cells and then calls Place or Return. The cells closed in board_ are those
 * listed in the figures' held vectors, so both must change together. DropHeld stamps solvedAt_
 * when the board is full, and OnUpdate completes from that stamp.
 */
#include "minigames/MGPentamino.h"

#include "app/PakFile.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/QULevelManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

// The x and y values are offsets, but z is absolute.
void MoveBy(Node* node, float dx, float dy, int z)
{
    if (node)
        node->SetPosition(node->GetPosX() + dx, node->GetPosY() + dy, z);
}

uint8_t Byte(int value) { return uint8_t(std::clamp(value, 0, 255)); }

} // namespace

MGPentamino::MGPentamino() = default;
MGPentamino::~MGPentamino() = default;

void MGPentamino::Init()
{
    Release();
    mPressEnabled = mHoverEnabled = mDragEnabled = true;
    // Drops a figure that a press lifted without a drag.
    mReleaseEnabled = true;
    VarDB* vars = VarDB::Instance();
    catchShadowAlpha_ = vars->GetInt("MGPentamino_Catch_ShadowAlpha", 255);
    dropShadowAlpha_ = vars->GetInt("MGPentamino_Drop_ShadowAlpha", 255);
    hoverMaxAlpha_ = vars->GetInt("MGPentamino_HoverMaxAlpha", 128);
    topZ_ = 0;
    for (int n = 1; n <= PentaBoard::kFigures; ++n) {
        const std::string figureName = "MGP_Penta_" + std::to_string(n);
        const std::string shadowName = "t_MGP_Penta_Shadow_" + std::to_string(n);
        Node* figure = FindNode(figureName);
        Node* shadow = FindNode(shadowName);
        if (!figure || !shadow) {
            LogWarning("Game: MGPentamino: the level has no " + (figure ? shadowName : figureName)
                + "; the figure is left out");
            continue;
        }
        // The shadow is aligned with its figure before AddFigure copies both, because PickUp and
        // Return change only its depth and rely on its x and y.
        shadow->SetPosition(figure->GetPosX(), figure->GetPosY(), figure->GetZ());
        figure->SetVisible(false);
        shadow->SetVisible(false);
        shadow->SetTransparency(dropShadowAlpha_);
        topZ_ = std::max(topZ_, figure->GetZ());
        AddFigure(n, figure, shadow);
        // One resting layer serves all figures: that of the last one whose two nodes were found.
        // Lifted figures use layer_ + 1 and placed ones layer_ - 1.
        layer_ = figure->layer;
    }
    // PickUp uses three depths from here: with a highest figure at 10, topZ_ is 12, the lifted
    // shadow gets 12, the item 13 and the highlight 14.
    topZ_ += 2;
    // A failed load does not stop the game: the figures can still be played, and their solution
    // places stay at 0, 0.
    LoadMap();
    held_ = nullptr;
    board_ = PentaBoard();
}

void MGPentamino::Release()
{
    // The copies stay in the map; only their quest items go.
    figures_.clear();
    // held_ points into figures_, so it must not outlive the clearing above.
    held_ = nullptr;
    board_ = PentaBoard();
    solvedAt_.Clear();
}

void MGPentamino::AddFigure(int number, Node* figureNode, Node* shadowNode)
{
    auto figure = std::make_unique<Figure>();
    figure->number = number;
    PuzzlePiece& piece = figure->piece;
    Node* item = piece.AddItemCopy(figureNode, "");
    Node* hover = piece.AddHoverCopy(figureNode, "");
    piece.shadowOffsetX = piece.shadowOffsetY = 2.0f;
    piece.AddShadowCopy(shadowNode, "");
    // Only the item and the highlight are required; the other methods check for a null shadow
    // before they use it.
    if (!item || !hover) {
        LogWarning("Game: MGPentamino: " + figureNode->name + " cannot be copied; the figure is left out");
        return;
    }
    figure->baseZ = item->GetZ();
    piece.hoverMaxAlpha = Byte(hoverMaxAlpha_);
    for (Node* copy : { item, hover }) {
        // A copy is hit like a node of that name loaded from the map.
        copy->hitMask = NameHasHitMask(copy->name);
        if (nodeList)
            nodeList->emplace_back(copy);
    }
    SortNodes();
    // The key has the form "MGP_Penta_<n>", which LoadMap and FigureAt build again from the
    // number.
    figures_[figureNode->name] = std::move(figure);
}

bool MGPentamino::LoadMap()
{
    tinyxml2::XMLDocument document;
    std::string file;
    const tinyxml2::XMLElement* mg = ReadLevelSettings(document, file);
    if (!mg)
        return false;
    for (const FigurePlace& place : ReadFigures(*mg, file)) {
        auto found = figures_.find("MGP_Penta_" + std::to_string(place.number));
        if (found == figures_.end())
            continue;
        found->second->rightX = place.x;
        found->second->rightY = place.y;
    }
    return true;
}

std::vector<MGPentamino::FigurePlace> MGPentamino::ReadFigures(const tinyxml2::XMLElement& mg, const std::string& file)
{
    std::vector<FigurePlace> places;
    int n = 0;
    for (const tinyxml2::XMLElement* element = mg.FirstChildElement("figure"); element;
         element = element->NextSiblingElement("figure")) {
        // The number comes from the element's position alone, so removing or swapping elements in
        // the map gives the places to other figures.
        ++n;
        const std::string where = " (" + file + " line " + std::to_string(element->GetLineNum()) + ")";
        if (n > PentaBoard::kFigures) {
            LogWarning("Game: MGPentamino: figure element " + std::to_string(n)
                + " names no figure (there are twelve); it is left out" + where);
            continue;
        }
        FigurePlace place { n, 0, 0 };
        for (const char* attribute : { "right_x", "right_y" }) {
            int value = 0;
            const char* text = element->Attribute(attribute);
            if (text && !ParseWholeInt(text, value)) {
                LogWarning(std::string("Game: MGPentamino: the ") + attribute + " of MGP_Penta_" + std::to_string(n)
                    + " is not a whole number; 0 is used" + where);
                // The reset makes sure of 0 even if the failed parse has written to value. An
                // absent attribute also gives 0, but without a warning.
                value = 0;
            }
            (attribute[6] == 'x' ? place.x : place.y) = value;
        }
        places.push_back(place);
    }
    return places;
}

const MGPentamino::Figure* MGPentamino::FigureAt(int number) const
{
    auto found = figures_.find("MGP_Penta_" + std::to_string(number));
    return found == figures_.end() ? nullptr : found->second.get();
}

// Any copy of a figure leads to it, so a hit on the highlight works like a hit on the item.
MGPentamino::Figure* MGPentamino::Find(const Node* node)
{
    if (!node)
        return nullptr;
    for (auto& [name, figure] : figures_)
        if (figure->piece.Contains(node))
            return figure.get();
    return nullptr;
}

void MGPentamino::SetLayer(Figure& figure, int layer)
{
    for (Node* node : { figure.Item(), figure.Hover(), figure.Shadow() })
        if (node && node->layer != layer && Node::IsValidLayer(layer)) {
            node->layer = layer;
            node->ReattachToLayer();
        }
}

// Item and highlight move 4 up and left while the shadow stays, which makes the figure look
// raised: an item at (100, 100) goes to (96, 96). Return undoes exactly this shift, so the two
// offsets must match.
void MGPentamino::PickUp(Figure& figure)
{
    MoveBy(figure.Item(), -4.0f, -4.0f, topZ_ + 1);
    MoveBy(figure.Hover(), -4.0f, -4.0f, topZ_ + 2);
    if (Node* shadow = figure.Shadow()) {
        shadow->SetPosition(shadow->GetPosX(), shadow->GetPosY(), topZ_);
        shadow->SetTransparency(catchShadowAlpha_);
        shadow->SetVisible(true);
    }
    SetLayer(figure, layer_ + 1);
}

// Needs a non-empty held list. The smallest x and y are taken separately, as the top-left corner
// of the figure's box may belong to no cell: corners (40, 0) and (0, 40) give (0, 0).
void MGPentamino::Place(Figure& figure)
{
    float x = figure.held.front().x, y = figure.held.front().y;
    for (const PentaBoard::Cell& cell : figure.held) {
        x = std::min(x, cell.x);
        y = std::min(y, cell.y);
        board_.SetFree(cell.row, cell.column, false);
    }
    if (Node* item = figure.Item())
        item->SetPosition(x, y, figure.baseZ);
    if (Node* hover = figure.Hover())
        hover->SetPosition(x, y, figure.baseZ + 1);
    if (Node* shadow = figure.Shadow()) {
        shadow->SetPosition(x, y, figure.baseZ - 1);
        shadow->SetVisible(false);
    }
    SetLayer(figure, layer_ - 1);
}

// A loose figure lies one depth step above a placed one with the same baseZ, and its shadow
// remains visible.
void MGPentamino::Return(Figure& figure)
{
    MoveBy(figure.Item(), 4.0f, 4.0f, figure.baseZ + 1);
    MoveBy(figure.Hover(), 4.0f, 4.0f, figure.baseZ + 2);
    if (Node* shadow = figure.Shadow()) {
        shadow->SetPosition(shadow->GetPosX(), shadow->GetPosY(), figure.baseZ);
        shadow->SetTransparency(dropShadowAlpha_);
    }
    SetLayer(figure, layer_);
}

void MGPentamino::ReleaseCells(Figure& figure)
{
    for (const PentaBoard::Cell& cell : figure.held)
        board_.SetFree(cell.row, cell.column, true);
    figure.held.clear();
    if (Node* shadow = figure.Shadow())
        shadow->SetVisible(true);
    SetLayer(figure, layer_);
}

void MGPentamino::DropFigure(Figure& figure)
{
    // The figure's own cells are opened before snapping; otherwise it could not go back to the
    // place it was lifted from.
    if (!figure.held.empty()) {
        ReleaseCells(figure);
        SortNodes();
    }
    Node* item = figure.Item();
    std::optional<std::vector<PentaBoard::Cell>> cells;
    if (item)
        cells = board_.SnapCells(figure.number, item->GetPosX(), item->GetPosY());
    if (cells) {
        figure.held = *cells;
        Place(figure);
    } else {
        figure.held.clear();
        Return(figure);
    }
    SortNodes();
}

// Does nothing without a held figure, so a mouse release and a drag end may both call it for the
// same drop.
void MGPentamino::DropHeld()
{
    if (!held_)
        return;
    DropFigure(*held_);
    if (!board_.IsFull())
        solvedAt_.Clear();
    else if (!solvedAt_.taken)
        solvedAt_.Take(Now());
    SortNodes();
    held_ = nullptr;
}

void MGPentamino::OnMouseDown(Node* node, int button)
{
    if (button != 0)
        return;
    Figure* figure = Find(node);
    // A second press on the held figure is ignored, or PickUp would shift it by another 4 that
    // Return does not undo.
    if (!figure || figure == held_)
        return;
    // The figure lifted before stays where it is only while a drag of it
    // is going on, which a press cannot interrupt; drop it first.
    DropHeld();
    // A placed figure keeps its cells closed until it is dropped.
    PickUp(*figure);
    SortNodes();
    held_ = figure;
}

void MGPentamino::OnMouseUp(Node* /*node*/, int button)
{
    if (button == 0)
        DropHeld();
}

bool MGPentamino::CanDrag(Node* node) { return Find(node) != nullptr; }

void MGPentamino::BeginDrag(Node* node, int x, int y)
{
    drag.Reset();
    drag.grabX = drag.currentX = x;
    drag.grabY = drag.currentY = y;
    drag.dx = drag.dy = 0;
    drag.directions = 15;
    const int w = node ? node->GetWidth() : 0, h = node ? node->GetHeight() : 0;
    // The area's origin moves back by half the node's size: a node of 100 by 60 gives (-48, -18).
    // A null node counts as size 0.
    drag.SetArea(2 - w / 2, 12 - h / 2, 1026, 756);
    for (auto& [name, figure] : figures_)
        if (figure->piece.Contains(node))
            for (Node* copy : { figure->Item(), figure->Hover(), figure->Shadow() })
                drag.AddNode(copy);
}

void MGPentamino::OnDragEnd() { DropHeld(); }

void MGPentamino::OnMouseOver(Node* node)
{
    // Each call sets a target for every figure, so the figure that the mouse has left is told to
    // fade without being remembered.
    for (auto& [name, figure] : figures_) {
        if (node && figure->piece.Contains(node)) {
            figure->piece.SetHoverTarget(1.0f);
            figure->piece.SetCursorState("take");
        } else {
            figure->piece.SetHoverTarget(0.0f);
        }
    }
}

void MGPentamino::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (GameHeld())
        return;
    for (auto& [name, figure] : figures_)
        figure->piece.Update();
    CompleteWhenDue(solvedAt_, true, kAtOnce);
}

void MGPentamino::AutoSolve()
{
    for (auto& [name, figure] : figures_)
        for (Node* node : { figure->Item(), figure->Hover(), figure->Shadow() })
            if (node)
                node->SetPosition(float(figure->rightX), float(figure->rightY), node->GetZ());
}
