/*
 * Runs a grid of toggling lamps: Init pairs button nodes with lamp nodes and copies the lamps'
 * state into board_, which then decides what is shown. A press changes board_ first, ShowLights
 * then copies it to the lamp nodes, and CheckWin stamps winTime_ once the board is full. From then
 * on presses are ignored and OnUpdate hands the stamp to CompleteWhenDue each frame. ready_ is set
 * only at the end of Init, so a grid that was refused reacts to no press.
 */
#include "minigames/MGLightall.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/GamePort.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"

#include <string>

void MGLightall::Init()
{
    // grid_ is filled by push_back, so buttons left from an earlier Init would shift each index
    // that ButtonAt computes.
    Release();
    LMap* map = CurrentMap();
    if (!map || !nodeList)
        return;
    int columns = VarDB::Instance()->GetInt("MGLightall_columnCount", 4);
    // The node list runs topmost first: the grid fills bottom-most first.
    std::vector<Button> found;
    for (auto it = nodeList->rbegin(); it != nodeList->rend(); ++it) {
        Node* node = it->Get();
        if (!node || node->name.empty())
            continue;
        Node* light = map->GetNode("t_" + node->name + "_Light");
        if (!light)
            continue;
        Button record;
        record.button.Reset(node);
        record.light.Reset(light);
        found.push_back(record);
    }
    const LightsBoard::Shape shape = LightsBoard::ShapeOf(int(found.size()), columns);
    if (shape != LightsBoard::Shape::Ok) {
        LogWarning("Game: MGLightall: " + std::to_string(found.size()) + " buttons do not fill whole rows of "
            + std::to_string(columns) + " (at most 20 rows of 20); the lights cannot be played");
        return;
    }
    board_.Reset(int(found.size()), columns);
    for (size_t i = 0; i < found.size(); ++i) {
        Button& record = found[i];
        // Places run row by row: with 4 columns, button 6 gets row 1, column 2, and ButtonAt turns
        // that back into 1 * 4 + 2 = 6.
        record.row = int(i) / columns;
        record.column = int(i) % columns;
        Node* light = record.light.Get();
        board_.Set(record.row, record.column, light->visible && light->registered);
        grid_.push_back(record.button.Get());
        buttons_[record.button.Get()] = record;
    }
    // This has to come before ShowLights, so that the lamp nodes show the replaced pattern and not
    // the map's.
    if (!board_.Solvable()) {
        LogWarning("Game: MGLightall: the map's starting lights cannot all be lit; they start off");
        board_.AllOff();
    }
    ShowLights();
    reset_.Reset(map->GetNode("MGL_Btn_reset"));
    resetPressed_.Reset(map->GetNode("MGL_Btn_reset_pressed"));
    if (Node* pressed = resetPressed_.Get())
        pressed->SetVisible(false);
    mPressEnabled = true;
    mHoverEnabled = true;
    mReleaseEnabled = true;
    ready_ = true;
}

void MGLightall::Release()
{
    buttons_.clear();
    grid_.clear();
    board_ = LightsBoard();
    hovered_.Reset();
    reset_.Reset();
    resetPressed_.Reset();
    winTime_.Clear();
    ready_ = false;
}

Node* MGLightall::ButtonAt(int row, int column) const
{
    if (!board_.Inside(row, column))
        return nullptr;
    const Node* key = grid_[size_t(row * board_.Columns() + column)];
    const Button* record = Find(key);
    return record ? record->button.Get() : nullptr;
}

// The node pointer serves only as a key here and is not dereferenced; a button whose handle has
// become empty counts as not found.
const MGLightall::Button* MGLightall::Find(const Node* node) const
{
    auto found = buttons_.find(node);
    return found == buttons_.end() || !found->second.button.Get() ? nullptr : &found->second;
}

void MGLightall::ShowLights()
{
    for (const auto& [key, record] : buttons_)
        if (Node* light = record.light.Get()) {
            light->SetVisible(board_.On(record.row, record.column));
        }
}

void MGLightall::CheckWin()
{
    // The taken test keeps the first stamp, so a later AutoSolve neither restarts the wait nor
    // repeats the sound.
    if (!board_.AllOn() || winTime_.taken)
        return;
    winTime_.Take(Now());
    PlaySound("MGLightall_win");
    SetAllInput(false);
    hovered_.Reset();
}

void MGLightall::OnMouseDown(Node* node, int button)
{
    if (!ready_ || button != 0 || !node || winTime_.taken)
        return;
    if (const Button* record = Find(node)) {
        PlaySound("MGLightall_click");
        board_.Press(record->row, record->column);
        ShowLights();
        CheckWin();
        return;
    }
    if (node == reset_.Get()) {
        // The pictures are swapped only when there is a pressed one; without it the reset button
        // stays visible and still works.
        if (Node* pressed = resetPressed_.Get()) {
            node->SetVisible(false);
            pressed->SetVisible(true);
        }
        board_.AllOff();
        ShowLights();
        PlaySound("MGLightall_reset");
    }
}

void MGLightall::OnMouseUp(Node* /*node*/, int button)
{
    if (button != 0)
        return;
    Node* normal = reset_.Get();
    Node* pressed = resetPressed_.Get();
    // The hidden normal picture is the only record that reset is down, so releasing over any node
    // restores it.
    if (normal && pressed && !normal->visible) {
        normal->SetVisible(true);
        pressed->SetVisible(false);
    }
}

void MGLightall::OnMouseOver(Node* node)
{
    hovered_.Reset();
    if (!ready_ || !node)
        return;
    if (const Button* record = Find(node)) {
        // A lit button is highlighted through its lamp node, an unlit one through the button node
        // itself.
        hovered_.Reset(board_.On(record->row, record->column) ? record->light.Get() : record->button.Get());
        return;
    }
    if (node == reset_.Get())
        hovered_.Reset(node);
}

void MGLightall::OnUpdate(int /*x*/, int /*y*/, bool /*inputFree*/)
{
    if (!ready_ || GameHeld())
        return;
    if (Node* hovered = hovered_.Get(); hovered && !winTime_.taken)
        GamePort::Current().StartAdditiveOverlay(hovered);
    CompleteWhenDue(winTime_);
}

void MGLightall::AutoSolve()
{
    if (!ready_)
        return;
    board_.AllLit();
    ShowLights();
    CheckWin();
}
