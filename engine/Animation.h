#pragma once

#include "engine/CollisionArea.h"
#include "engine/Surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ENG_Entity2d;
class ENG_Image;
struct Timer;

// The records of a loaded animation as the entities read them; the
// animation loader fills them and steps them. (Loading, stepping and the
// fade rule come with the animation code.)

// One step of a sequence: a frame shown for a time.
struct ENG_SequenceStep {
    int frameIndex = 0;
    int time = 150; // milliseconds
    std::string command;
    std::string params;
};

struct ENG_AnimationSequence {
    Timer* timer = nullptr; // this sequence's timer in TimerManager
    std::string timerName;
    int position = 0; // index of the current step
    int width = 0;
    int height = 0;
    int stepCount = 0;
    std::string name;
    std::vector<ENG_SequenceStep> steps;
    bool timerStarted = false;
};

struct ENG_AnimationFrame {
    std::string name;
    ENG_Image* image = nullptr; // only while loading
    std::unique_ptr<ENG_Surface> surface;
    int offsetX = 0;
    int offsetY = 0;
    ENG_BoundingAreaList boundingAreas;
};

class ENG_Animation {
public:
    // The frame at the current sequence's position; null when there is none.
    ENG_AnimationFrame* GetCurrentFrame();
    // The surface of the frame that step `position` of `sequence` shows.
    ENG_Surface* GetFrameSurface(int position, int sequence);
    // The time of the step at the sequence's position (ms), 0 when none.
    int GetFrameTime(int sequence) const;
    // Milliseconds the current step of the sequence has been shown.
    uint32_t GetFrameElapsed(int sequence) const;
    // Alphas of the previous, current and next frame at this share of the
    // current step's time.
    void GetFrameWeights(float progress, uint8_t& previous, uint8_t& current, uint8_t& next) const;
    bool HasSequence(int sequence) const { return sequence >= 0 && sequence < int(sequences.size()); }

    std::vector<ENG_AnimationFrame> frames;
    std::string name;
    int sequenceCount = 0;
    std::vector<ENG_AnimationSequence> sequences;
    int fadeType = 1; // 1 soft, 0 solid
    float beginFadeFactor = 0.0f;
    float endFadeFactor = 0.0f;
    bool playing = false;
    ENG_Entity2d* owner = nullptr;
    int currentSequence = 0;
    int loopsLeft = -1;
    int rangeStart = -1;
    int rangeEnd = -1;
};
