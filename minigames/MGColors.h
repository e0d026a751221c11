#pragma once

#include "minigames/BookPairs.h"
#include "minigames/MiniGame.h"
#include "scene/MGPuzzleItem.h"

#include <memory>
#include <vector>

// The book pairs ("MGColors"): twelve books in six pairs of places. The
// map lists, in drawing order, one node, then the twelve books (two by two
// a pair: the 2nd and 3rd node pair 0, ...), then the rest, of which every
// node on layer 6 is an indicator (the i-th lights while pair i is
// complete). The books start shuffled; a click selects a book, a click on
// a second one swaps them (both grow, fade out, change places and fade
// back); a right click drops the selection. All pairs complete: solved.
class MGColors : public MiniGameAdd {
public:
    MGColors();
    ~MGColors() override;

    bool CanDrag(Node*) override { return true; }
    bool AcceptNode(Node*) override { return true; }
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    const BookPairs& Pairs() const { return pairs_; }
    Node* BookNode(int index) const;
    int Selected() const;
    bool Swapping() const { return swapping_; }
    bool Solved() const { return solved_; }

private:
    // The stage kept in mStage.
    ColorsStage CurrentStage() const { return ColorsStage(mStage); }
    void SetStage(ColorsStage stage) { SetState(int(stage)); }

    int BookOf(const Node* node) const;
    void Highlight(int book, bool on);
    void Exchange(int a, int b, bool withSound);
    void ShowIndicators();
    void Finish();

    BookPairs pairs_;
    std::vector<std::unique_ptr<MGPuzzleItem>> books_;
    std::vector<std::unique_ptr<MGPuzzleItem>> indicators_;
    int hovered_ = -1;
    int previous_ = -1;
    int lastClicked_ = -1;
    int first_ = 0;
    int second_ = -1;
    bool swapping_ = false;
    bool solved_ = false;
    MGTimeStamp solvedAt_;
    bool ready_ = false;
};
