#pragma once

#include "minigames/FountainRings.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <map>
#include <memory>

// The ring fountain ("MGFontain"): three concentric rings "Ring_0" ..
// "Ring_2" turned by 60 degrees (left click forward, right click back).
// Whenever the rings come to rest in the setting of a symbol not yet
// complete, a particle (a copy of "t_fly") flies to that symbol's node
// ("0", "60", .. "300"), the symbol fades in and a burst (a copy of
// "t_end") plays there. All symbols complete: solved. Without the rings or
// "t_fly" the puzzle stays inert.
class MGFontain : public MiniGameAdd {
public:
    MGFontain();
    ~MGFontain() override;

    bool CanDrag(Node*) override { return true; }
    bool AcceptNode(Node*) override { return true; }
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const FountainRings& Rules() const { return rules_; }
    Node* RingNode(int ring) const;
    // A ring's angle: its item's target angle.
    float RingAngle(int ring) const;
    // No ring turning, no particle flying.
    bool AllIdle() const;
    bool Playable() const { return playable_; }
    bool Flying(int id) const;
    // A turn whose setting is not checked yet.
    bool CheckPending() const { return turned_; }

private:
    // The stage kept in mStage.
    FountainStage CurrentStage() const { return FountainStage(mStage); }
    void SetStage(FountainStage stage) { SetState(int(stage)); }

    struct Symbol {
        std::unique_ptr<MGPuzzleItem> item;
        std::unique_ptr<MGPuzzleItem> fly;
        NodeHandle end;
        bool flying = false;
    };

    bool CheckSymbols(bool force);
    void Complete(int id);

    FountainRings rules_;
    MGTimeStamp solvedAt_;
    std::map<int, Symbol> symbols_;
    std::unique_ptr<MGPuzzleItem> rings_[FountainRings::kRings];
    int hovered_ = -1;
    bool turned_ = false;
    bool playable_ = false;
};
