#pragma once

#include "minigames/LightsBoard.h"
#include "minigames/MiniGame.h"

#include <map>
#include <vector>

// The lights puzzle ("MGLightall"): every clickable node with a lamp node
// "t_<item_id>_Light" is a button; pressing one toggles its lamp and its
// four neighbours' lamps, and the puzzle is solved when every lamp is on.
// The buttons fill the grid in drawing order, "MGLightall_columnCount"
// per row. "MGL_Btn_reset" switches every lamp off. The map's shown lamps
// are the starting pattern; one that no presses can light is replaced by
// all off with a warning.
class MGLightall : public MiniGameAdd {
public:
    struct Button {
        NodeHandle button;
        NodeHandle light;
        int row = 0;
        int column = 0;
    };

    bool AcceptNode(Node* node) override { return node && node->hitMask; }
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseUp(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const LightsBoard& Board() const { return board_; }
    bool Ready() const { return ready_; }
    bool Won() const { return winTime_.taken; }
    // The button node at a grid place, or null.
    Node* ButtonAt(int row, int column) const;
    Node* Hovered() const { return hovered_.Get(); }

private:
    const Button* Find(const Node* node) const;
    // The lamp nodes follow the board.
    void ShowLights();
    void CheckWin();

    LightsBoard board_;
    bool ready_ = false;
    std::map<const Node*, Button> buttons_;
    std::vector<const Node*> grid_;
    NodeHandle hovered_;
    NodeHandle reset_;
    NodeHandle resetPressed_;
    MGTimeStamp winTime_;
};
