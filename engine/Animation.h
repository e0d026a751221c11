#pragma once

#include "engine/CollisionArea.h"
#include "engine/Surface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ENG_Entity2d;
class ENG_Image;
class ENG_ImageManager;
class ENG_SurfaceManager;

// An animation: frame images with named sequences that step through them on
// per-step times, cross-fading between neighbouring frames and running a
// named command (ENG_AnimationCommand) when a step's time is up. Loaded and
// freed by ENG_AnimationManager; the object itself is embedded in its holder
// (an animation node, the cursor) and shown by an ENG_Entity2d.

// One step of a sequence: a frame shown for a time.
struct ENG_SequenceStep {
    int frameIndex = 0;
    int time = 150; // milliseconds
    std::string command;
    std::string params;
};

struct ENG_AnimationSequence {
    bool ownsTimer = false; // its timer in TimerManager was made by this sequence (and goes with it)
    std::string timerName;  // unique among the animations' timers (TimerSpace::Animation)
    int position = 0;       // index of the current step
    int width = 0;          // largest width of the frames it shows
    int height = 0;         // largest height of the frames it shows
    int stepCount = 0;
    std::string name;
    std::vector<ENG_SequenceStep> steps;
    bool timerStarted = false;
};

struct ENG_AnimationFrame {
    std::string name;
    ENG_Image* image = nullptr; // only while loading (owned)
    std::unique_ptr<ENG_Surface> surface;
    int offsetX = 0;
    int offsetY = 0;
    ENG_BoundingAreaList boundingAreas;
};

class ENG_AnimationManager;

class ENG_Animation {
public:
    ENG_Animation() = default;
    // One still listed by its manager is freed there first.
    ~ENG_Animation();
    ENG_Animation(const ENG_Animation&) = delete;
    ENG_Animation& operator=(const ENG_Animation&) = delete;

    // Selects a sequence (clamped to the loaded ones) and plays the whole of
    // it; its position stays as it was. Nothing without sequences.
    void SetSequence(int index);
    // Not playing, and the current sequence back at its first step.
    void Stop();

    int GetSequenceWidth(int sequence) const;
    int GetSequenceHeight(int sequence) const;
    // The frame at the current sequence's position; null when there is none.
    ENG_AnimationFrame* GetCurrentFrame();
    // The surface of the frame that step `position` of `sequence` shows.
    ENG_Surface* GetFrameSurface(int position, int sequence);
    // The position of a sequence, 0 for an unknown one.
    int GetPosition(int sequence) const;
    // Clamped to the sequence's steps.
    void SetPosition(int sequence, int position);
    // The time of the step at the sequence's position (ms), 0 when none.
    int GetFrameTime(int sequence) const;
    // Milliseconds the current step of the sequence has been shown.
    uint32_t GetFrameElapsed(int sequence) const;
    std::string GetTimerName(int sequence) const;
    // Command and parameters of the step at the sequence's position; false
    // when there is no such step.
    bool GetStepCommand(int sequence, std::string& command, std::string& params) const;
    void SetTimerStarted(int sequence, bool started);
    // Starts the sequence's timer again from 0 (the current step counts
    // from now) and marks it started.
    void RestartTimer(int sequence);

    // How many milliseconds of a step of that time, elapsed so far, pass
    // before its picture changes by itself: its end, or with a cross-fade
    // where the fade begins; -1 while it fades (it changes on every frame).
    static int64_t MsUntilPictureChanges(int fadeType, float begin, float end, uint32_t time, int64_t elapsed);
    // The same for a fade moved in steps of about stepMs (> 0) rather than
    // on every frame: each part of the step over which the weights move is
    // cut into equal pieces (at least one), and each piece shows the
    // weights of its middle; the share of the step those weights are taken
    // at goes to *progress. Within a fade the picture then changes at the
    // next piece's start, so the answer is never -1. A fade's length and
    // its mean weights stay those of the smooth one.
    static int64_t SteppedFade(int fadeType, float begin, float end, uint32_t time, int stepMs, int64_t elapsed,
        float* progress);
    // Each factor clamped to 0..1 (a value that is not a number counts as 0).
    void SetFadeFactors(float begin, float end);
    // Alphas of the previous, current and next frame when this share of the
    // current step's time has passed. The share is taken within 0..1 and a
    // factor of 0 fades nothing, so the weights always stay in 0..255.
    void GetFrameWeights(float progress, uint8_t& previous, uint8_t& current, uint8_t& next) const;
    // The weights an entity draws the animation with: those of the fade rule
    // at the share of the current step's time that has passed. A paused or
    // stopped animation keeps its timer running past the step's time, so it
    // shows its current frame alone.
    void GetDrawWeights(uint8_t& previous, uint8_t& current, uint8_t& next) const;
    // A rectangle area of this name over the whole surface of every frame.
    void AddFrameBoundingRectangles(const std::string& name);

    // The per-frame advance of the current sequence (see the .cpp).
    void Step();

    // Frees what a load made: frame images and surfaces, bounding areas,
    // sequences and their timers. Either manager may be null (the records
    // are then released without it). The playing state stays.
    void ReleaseContents(ENG_ImageManager* images, ENG_SurfaceManager* surfaces);

    bool HasSequence(int sequence) const { return sequence >= 0 && sequence < int(sequences.size()); }

    std::vector<ENG_AnimationFrame> frames;
    std::string name; // the file it was loaded from
    int sequenceCount = 0;
    std::vector<ENG_AnimationSequence> sequences;
    int fadeType = 1; // 1 soft, 0 solid
    // Above 0: the cross-fades move in steps of about that many ms
    // (SteppedFade), so that a holder that makes a picture of each look
    // makes a few; 0 (the default): they move on every frame.
    int fadeStepMs = 0;
    float beginFadeFactor = 0.0f;
    float endFadeFactor = 0.0f;
    bool playing = false;
    ENG_Entity2d* owner = nullptr;
    int currentSequence = 0;
    // -1 repeats for ever, n > 0 plays n more passes, 0 stops at the range end.
    int loopsLeft = -1;
    // Inclusive steps of the current sequence one pass covers (-1 until the
    // animation is attached to an entity).
    int rangeStart = -1;
    int rangeEnd = -1;
    // The manager whose list holds the animation (kept by that manager).
    std::atomic<ENG_AnimationManager*> listedBy { nullptr };

private:
    // Tells the pass (NextChange) when the picture of the step shown next
    // changes by itself.
    void ReportNextChange() const;
    // Step `position` of `sequence`, and the frame it shows; null when
    // either is out of range.
    const ENG_SequenceStep* StepAt(int sequence, int position) const;
    ENG_AnimationFrame* FrameAt(int sequence, int position);
};

constexpr int ENG_ANIMATION_FADE_SOLID = 0;
constexpr int ENG_ANIMATION_FADE_SOFT = 1;
