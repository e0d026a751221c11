#pragma once

#include "minigames/CatchRules.h"
#include "minigames/MiniGame.h"
#include "quest/NaturalCubicSpline.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QUItemManager;

// The microbe catching minigame ("MGCatch"): microbes fly through a round
// ocular from left to right; a click on a good microbe of a glass counts
// the glass down, a harmful one ("Anti") counts it up again, a decorative
// one only sounds. When every glass stands at 0 the round is over; the
// next round's counts come from the settings, and a round with nothing to
// catch wins. Runs its rounds only in game mode mini and returns the game
// to quest mode when done or skipped.
class MGCatch : public MiniGame {
public:
    struct Digit {
        NodeHandle strip;
        NodeHandle patch;
        CatchDigit wheel;
    };
    struct Glass {
        Digit tens;
        Digit units;
        NodeHandle open;
        NodeHandle closed;
    };
    struct Microbe {
        std::vector<NodeHandle> frames;
        size_t frame = 0;
        float frameTimer = 0;
        int glass = 0;
        int value = 0;
        bool active = false;
        bool moving = false;
        int pathSet = 0;
        int path[3][2] = {};
        NaturalCubicSpline curve;
        float distance = 0;
        float length = 0;
    };
    struct GlassAnimation {
        std::vector<NodeHandle> frames;
        size_t frame = 0;
        float frameTimer = 0;
    };

    void Init() override;
    void Release() override;
    void OnUpdate(int x, int y, bool inputFree) override;
    void OnMouseDown(Node* node, int button) override;
    void AutoSolve() override;

    bool Ready() const { return ready_; }
    int RoundNumber() const { return round_; }
    bool Won() const { return wonAt_.taken; }
    const std::vector<CatchGlass>& Counts() const { return counts_; }
    const std::vector<std::unique_ptr<Microbe>>& Kinds() const { return kinds_; }
    bool Flying(const Microbe* microbe) const { return flying_.count(const_cast<Microbe*>(microbe)) != 0; }
    float MoveSpeed() const { return moveSpeed_; }
    int FlyingTarget() const { return flyingTarget_; }
    float FrameTime() const { return frameTime_; }
    const Glass* GlassAt(int number) const
    {
        return number >= 1 && size_t(number) <= glasses_.size() ? &glasses_[size_t(number - 1)] : nullptr;
    }

private:
    bool LoadKind(const std::string& prefix, int glass, int value);
    bool BuildGlassAnimation(int glass);
    bool NextRound();
    void SetGlass(size_t index, unsigned count);
    void MakeDigit(Digit& digit, Node* strip);
    void StepDigit(Digit& digit, float dt);
    void ApplyWindow(Digit& digit);
    void StepMicrobe(Microbe& microbe, float dt);
    void Deactivate(Microbe& microbe);
    void SetPathPoint(Microbe& microbe, int x, int y);
    void Launch();
    void CheckRound();
    void WarnUnwinnable();
    void ShowFrame(std::vector<NodeHandle>& frames, size_t current);

    bool ready_ = false;
    std::vector<Glass> glasses_;
    std::vector<CatchGlass> counts_;
    std::vector<std::unique_ptr<Microbe>> kinds_;
    std::vector<Microbe*> idle_;
    std::set<Microbe*> flying_;
    std::map<const Node*, Microbe*> byNode_;
    std::vector<GlassAnimation> animations_;
    float ocularX_ = 512.0f;
    float ocularY_ = 384.0f;
    int ocularRadius_ = 384;
    int round_ = 0;
    MGTimeStamp wonAt_;
    MGTimeStamp roundEnd_;
    int roundDelay_ = 500;
    float counterSpeed_ = 200.0f;
    float frameTime_ = 0.2f;
    float moveSpeed_ = catchrules::kDefaultMoveSpeed;
    int flyingTarget_ = catchrules::kDefaultFlying;
};
