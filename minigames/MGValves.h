#pragma once

#include "minigames/MiniGame.h"
#include "minigames/PuzzlePiece.h"
#include "minigames/ValvesGauge.h"

#include <array>
#include <memory>
#include <vector>

// The valves and pressure gauge ("MGValves"): three valves feed a gauge.
// Valve n shows one of its four pictures "MGValves_Valve<n>_<k>" (k = 1..4,
// one per position); a left click turns it one step forward (never back)
// and lights its next lamp ("MGValves_Lamp<n>_<k>_1" and "_2", k = 1..3).
// Each position adds the pressure of the setting named like its picture,
// and the needle "MGValves_Arrow" turns toward the sum. Solved when the
// needle rests on 40. The lever "MGValves_Lever_1" (pulled:
// "MGValves_Lever_2") puts every valve back; above 40 steam rises
// ("MGValves_Particles1", "MGValves_Particles2") and, once the needle
// rests there, the lever blows by itself. The needle and both lever
// pictures are needed: without them the puzzle warns and does nothing.
class MGValves : public MiniGameAdd {
public:
    struct Lamp {
        PuzzlePiece a;
        PuzzlePiece b;
        bool lit = false;
    };
    struct Row {
        std::array<PuzzlePiece, valves::kPositions> images;
        std::array<Lamp, valves::kPositions - 1> lamps;
        std::array<int, valves::kPositions> values {};
        int position = 0;
        int right = -1; // 0-based; -1 when not set
    };

    MGValves();
    ~MGValves() override;

    // Clickable nodes; the steam is never hit.
    bool AcceptNode(Node* node) override;
    void Init() override;
    void Release() override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseOver(Node* node) override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void AutoSolve() override;

    bool Ready() const { return ready_; }
    // 1 + the row whose pictures hold the node; 0 when none.
    int FindRow(const Node* node) const;
    int Position(int row) const { return rows_[size_t(row)]->position; }
    bool LampLit(int row, int lamp) const { return rows_[size_t(row)]->lamps[size_t(lamp)].lit; }
    float Pressure() const;
    float NeedleAngle() const { return needle_.angle.value; }
    float NeedleTarget() const { return needle_.angle.target; }
    int Reading() const { return valves::ReadingOf(needle_.angle.value); }
    bool LeverPulled() const { return pulled_; }
    bool SteamOn() const { return steamOn_; }
    bool Solved() const { return solvedTime_.taken; }
    Node* LeverNode() const { return leverUp_.GetMainNode(); }
    // The picture of the row's current position.
    Node* ValveNode(int row) const;

private:
    void Turn(Row& row);
    void Reset(Row& row, bool withSound);
    void ResetAll(bool withSound);
    bool AllAtStart() const;
    void Pull();
    void Fall();
    bool IsSolved() const;
    void Step(float dt);

    bool ready_ = false;
    std::vector<std::unique_ptr<Row>> rows_;
    PuzzlePiece needle_;
    PuzzlePiece leverUp_;
    PuzzlePiece leverDown_;
    bool pulled_ = false;
    bool overpressure_ = false;
    float rotationSpeed_ = 10.0f;
    float resetSpeed_ = 50.0f;
    NodeHandle steam_[2];
    bool steamOn_ = false;
    MGTimeStamp solvedTime_;
};
