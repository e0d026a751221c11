#pragma once

#include "minigames/CodeLock.h"
#include "minigames/MiniGame.h"
#include "minigames/PuzzlePiece.h"

#include <memory>
#include <string>
#include <vector>

class LMap;

// The code wheels ("MGCode"): a combination lock of digit strips
// "Code_Wheel_<n>" seen through windows. The arrow "Code_Arrow_T<L|C|R>"
// above a wheel turns it one digit back, "Code_Arrow_B<L|C|R>" below one
// digit on, the mouse wheel over a strip turns it too (down: on); a
// pressed arrow shows its picture "t_Code_Arrow_<..>_Press" for 500 ms.
// The right digits come from the level map's "mg" section (one "wheel"
// element with "right_position" per wheel, in order). The wheels start on
// wrong digits; the lock opens when every wheel rests on its right digit.
// Settings: "MGCode_Rotation_Speed" (pixels per second, 200).
class MGCode : public MiniGame {
public:
    MGCode();
    ~MGCode() override;

    bool AcceptNode(Node* node) override;
    void OnMouseOver(Node* node) override;
    void OnMouseDown(Node* node, int button) override;
    void OnMouseWheel(Node* node, int direction) override;
    void AutoSolve() override;
    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;

    // The arrows in table order: TR, BR, TC, BC, TL, BL.
    struct Arrow {
        PuzzlePiece arrow;
        PuzzlePiece pressed;
        bool isPressed = false;
        MGTimeStamp pressTime;
        unsigned pressDuration = 500;
        // Above its wheel: turns it back.
        bool up = true;
        // The wheel it turns (index into the lock), -1 when none.
        int wheel = -1;
    };

    const CodeLock& Lock() const { return lock_; }
    bool IsSolved() const { return solved_.taken; }
    // The node of wheel index, or null.
    Node* WheelNode(int index) const;
    // The arrow node that turns the wheel that way (null when none).
    Node* ArrowNode(int wheel, bool forward) const;
    // 1 + the index of the arrow whose pieces hold the node (main node or
    // copy); 0 when none.
    int FindArrow(const Node* node) const;
    double RotationSpeed() const { return speed_; }

    // One wheel of the puzzle's "mg" section: its number (counting, from 1,
    // the "wheel" elements with a "right_position"), its right digit and
    // its line in the file.
    struct WheelEntry {
        int number = 0;
        int right = 1;
        int line = 0;
    };
    // The wheels of the section whose right digit is a whole number from 1
    // to 9; the others are warned about, naming the file and line, and
    // left out.
    static std::vector<WheelEntry> ReadWheels(const tinyxml2::XMLElement& mg, const std::string& file);

private:
    bool LoadMap();
    void TurnWheel(int wheel, bool forward);
    void PlaceWheel(int wheel);
    void DimArrows();

    CodeLock lock_;
    std::vector<NodeHandle> wheelNodes_;
    std::vector<NodeHandle> patchNodes_;
    std::vector<std::unique_ptr<Arrow>> arrows_;
    MGTimeStamp solved_;
    bool movingLastFrame_ = false;
    double speed_ = 200.0;
};
