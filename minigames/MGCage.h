#pragma once

#include "minigames/CageRings.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <deque>
#include <memory>

class ENG_Surface;

// The coloured rings ("MGCage"): a red, a green and a blue ring of three
// pieces around a centre ring of three, each outer ring lying on the
// centre at one piece. A left click on a piece turns its ring by +120
// degrees, a right click by -120; the piece nodes turn about their hot
// spot (the ring's middle) and the piece arriving at an overlap passes its
// colour to the other ring's piece there. Mixed by random turns at the
// start; solved when each outer ring shows only its colour; a skip undoes
// the recorded turns. The map holds the twelve pieces
// "Cage_minigame_<Colour>_<place>" and "Cage_minigame_<Colour>_center_<place>";
// the pictures of Red_0, Green_0 and Blue_0 are the three colours. Without
// all twelve the puzzle warns and stays still.
class MGCage : public MiniGameAdd {
public:
    MGCage();
    ~MGCage() override;

    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const CageRings& Rings() const { return rings_; }
    bool Inert() const { return inert_; }
    bool NoRingTurning() const;
    // The recorded turns, mix and player's, oldest first.
    const std::deque<CageRings::Turn>& History() const { return history_; }
    // The piece node of a ring (0 red, 1 green, 2 blue, 3 centre) and place
    // index (0, 1, 2 for 0, 120, 240 degrees), or null.
    Node* PieceNode(int ring, int place) const;
    // The map names of the pieces, by ring and place index.
    static const char* PieceName(int ring, int place);

private:
    // The stage kept in mStage.
    CageStage CurrentStage() const { return CageStage(mStage); }
    void SetStage(CageStage stage) { SetState(int(stage)); }

    struct Ring {
        std::unique_ptr<MGPuzzleItem> items[CageRings::kPlaces];
        bool turning = false;
        bool positive = true;
    };
    void TurnRing(int ring, int angle, bool immediate, bool record);
    void UpdateRings();
    void FinishTurn(int ring, bool positive);
    // Each piece shows its colour's picture.
    void ShowColours();
    void SetPartnersVisible(int ring, bool visible);
    void SetRotateRate(float rate);
    bool Contains(int ring, const Node* node) const;

    CageRings rings_;
    Ring nodes_[CageRings::kRings];
    ENG_Surface* colours_[3] = { nullptr, nullptr, nullptr };
    std::deque<CageRings::Turn> history_;
    MGTimeStamp solvedAt_;
    int mixCount_ = 12;
    float rotateSpeed_ = 7.0f;
    bool inert_ = false;
};
