#pragma once

#include "minigames/MiniGame.h"
#include "minigames/StoneSequence.h"

#include <map>
#include <vector>

struct Timer;

// The stone sequence memory ("MGSimon"): a grid of stones plays back a
// sequence of presses and the player presses the same stones in the same
// order, round after round. Stone (r, c) is four nodes: the pressed stone
// "MGS_Pressed_Stone_<r><c>" (the one clicked), "t_MGS_Stone_Shadow_<r><c>",
// the raised stone "t_MGS_Stone_<r><c>" and its symbol
// "t_MGS_Symbol_<r><c>". The grid and the rounds come from the map's "mg"
// section. A wrong press replays the round; the last round solves it; a
// round with nothing to press is complete at once.
class MGSimon : public MiniGameAdd {
public:
    struct Button {
        NodeHandle pressedStone;
        NodeHandle shadow;
        NodeHandle stone;
        NodeHandle symbol;
        bool pressed = false;
        bool enabled = true;
        bool Complete() const { return pressedStone.Get() && shadow.Get() && stone.Get() && symbol.Get(); }
    };

    MGSimon();

    bool AcceptNode(Node* node) override;
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    bool Ready() const { return ready_; }
    int CurrentRound() const { return current_; }
    int RoundCount() const { return int(layout_.rounds.size()); }
    // The current round's sequence as grid places (row x columns + column).
    const std::vector<int>& Sequence() const { return sequence_; }
    int SequencePosition() const { return position_; }
    bool Solved() const { return completion_.taken; }
    const Button* ButtonAt(int row, int column) const;
    // The place of a pressed-stone node, -1 when none.
    int PlaceOf(const Node* node) const;
    Node* Hovered() const { return hovered_.Get(); }

private:
    // The stage kept in mStage.
    SimonStage CurrentStage() const { return SimonStage(mStage); }
    void SetStage(SimonStage stage) { SetState(int(stage)); }

    bool ReadMap();
    void Look(Button& button, bool pressed);
    void PrepareRound();
    void FlashRound();
    void Press(int place);
    void PressTiming(int time);
    void CompleteRound();
    int64_t Elapsed(const char* timer) const;
    bool Running(const char* timer) const;
    void StartTimer(const char* timer);
    void StopTimer(const char* timer);

    bool ready_ = false;
    stones::Layout layout_;
    std::vector<Button> buttons_;
    std::map<const Node*, int> index_;
    int current_ = 0;
    std::vector<int> enabledList_;
    std::vector<int> sequence_;
    int position_ = 0;
    int pressedNow_ = -1;
    NodeHandle hovered_;
    bool playbackStarted_ = false;
    bool flashReleasePending_ = false;
    MGTimeStamp completion_;
};
