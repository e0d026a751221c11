#pragma once

#include "minigames/MiniGame.h"
#include "minigames/PentaBoard.h"
#include "minigames/PuzzlePiece.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The pentomino board ("MGPentamino"): the twelve figures "MGP_Penta_<n>"
// (each with its shadow picture "t_MGP_Penta_Shadow_<n>"), in fixed
// orientations, are dragged onto the cross of 60 cells. A figure dropped
// with each of its five cell corners near a free cell's corner snaps onto
// them and closes them; else it lies where it was dropped. Solved when no
// free cell is left. A figure is shown by three copies of its pictures
// (the figure "_item", an additive highlight "_hover", a shadow
// "_shadow"); its position is its top-left cell's corner. The map's
// "mg" > "figure" elements give each figure's place in the solution
// ("right_x", "right_y"), where the skip moves them.
class MGPentamino : public MiniGameAdd {
public:
    struct Figure {
        int number = 0;
        PuzzlePiece piece;
        std::vector<PentaBoard::Cell> held;
        int rightX = 0;
        int rightY = 0;
        int baseZ = 0;
        Node* Item() const { return piece.FindItem(); }
        Node* Hover() const { return piece.FindHover(); }
        Node* Shadow() const { return piece.FindShadow(); }
    };

    MGPentamino();
    ~MGPentamino() override;

    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    // A release that ended no drag drops the held figure too.
    void OnMouseUp(Node* node, int button) override;
    bool CanDrag(Node* node) override;
    void BeginDrag(Node* node, int x, int y) override;
    void OnDragEnd() override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const PentaBoard& Board() const { return board_; }
    bool Solved() const { return solvedAt_.taken; }
    // Figure n (1..12), or null when it was left out.
    const Figure* FigureAt(int number) const;
    const Figure* Held() const { return held_; }
    int FigureCount() const { return int(figures_.size()); }

    // The places in the solution that the "mg" section gives, by figure
    // number (1..12, from the order of the "figure" elements): "right_x",
    // "right_y", 0 when absent or not a whole number (warned about, naming
    // the file and line); elements past the twelfth are warned about and
    // left out.
    struct FigurePlace {
        int number = 0;
        int x = 0;
        int y = 0;
    };
    static std::vector<FigurePlace> ReadFigures(const tinyxml2::XMLElement& mg, const std::string& file);

private:
    Figure* Find(const Node* node);
    void AddFigure(int number, Node* figure, Node* shadow);
    bool LoadMap();
    void PickUp(Figure& figure);
    void Place(Figure& figure);
    void Return(Figure& figure);
    void ReleaseCells(Figure& figure);
    void SetLayer(Figure& figure, int layer);
    void DropFigure(Figure& figure);
    void DropHeld();

    std::map<std::string, std::unique_ptr<Figure>> figures_;
    Figure* held_ = nullptr;
    PentaBoard board_;
    // Taken while the board is full.
    MGTimeStamp solvedAt_;
    int catchShadowAlpha_ = 255;
    int dropShadowAlpha_ = 255;
    int hoverMaxAlpha_ = 128;
    int topZ_ = 0;
    int layer_ = 0;
};
