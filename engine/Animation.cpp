#include "engine/Animation.h"

#include "app/NextChange.h"
#include "app/TimerManager.h"
#include "engine/AnimationCommands.h"
#include "engine/AnimationManager.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/SurfaceManager.h"

#include <algorithm>
#include <cmath>

namespace {

int ClampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

float ClampUnit(float value)
{
    if (!(value > 0.0f)) // also a value that is not a number
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

uint8_t Weight(float share) { return uint8_t(int(ClampUnit(share) * 255.0f)); }

} // namespace

ENG_Animation::~ENG_Animation()
{
    if (ENG_AnimationManager* manager = listedBy.load())
        manager->Delete(this);
}

void ENG_Animation::SetSequence(int index)
{
    if (sequences.empty())
        return;
    currentSequence = ClampInt(index, 0, int(sequences.size()) - 1);
    rangeStart = 0;
    rangeEnd = int(sequences[size_t(currentSequence)].steps.size()) - 1;
}

void ENG_Animation::Stop()
{
    playing = false;
    if (HasSequence(currentSequence))
        sequences[size_t(currentSequence)].position = 0;
}

int ENG_Animation::GetSequenceWidth(int sequence) const
{
    return HasSequence(sequence) ? sequences[size_t(sequence)].width : 0;
}

int ENG_Animation::GetSequenceHeight(int sequence) const
{
    return HasSequence(sequence) ? sequences[size_t(sequence)].height : 0;
}

const ENG_SequenceStep* ENG_Animation::StepAt(int sequence, int position) const
{
    if (!HasSequence(sequence))
        return nullptr;
    const std::vector<ENG_SequenceStep>& steps = sequences[size_t(sequence)].steps;
    return position >= 0 && position < int(steps.size()) ? &steps[size_t(position)] : nullptr;
}

ENG_AnimationFrame* ENG_Animation::FrameAt(int sequence, int position)
{
    const ENG_SequenceStep* step = StepAt(sequence, position);
    if (!step || step->frameIndex < 0 || step->frameIndex >= int(frames.size()))
        return nullptr;
    return &frames[size_t(step->frameIndex)];
}

ENG_AnimationFrame* ENG_Animation::GetCurrentFrame() { return FrameAt(currentSequence, GetPosition(currentSequence)); }

ENG_Surface* ENG_Animation::GetFrameSurface(int position, int sequence)
{
    ENG_AnimationFrame* frame = FrameAt(sequence, position);
    return frame ? frame->surface.get() : nullptr;
}

int ENG_Animation::GetPosition(int sequence) const
{
    return HasSequence(sequence) ? sequences[size_t(sequence)].position : 0;
}

void ENG_Animation::SetPosition(int sequence, int position)
{
    if (!HasSequence(sequence))
        return;
    ENG_AnimationSequence& s = sequences[size_t(sequence)];
    s.position = s.steps.empty() ? 0 : ClampInt(position, 0, int(s.steps.size()) - 1);
}

int ENG_Animation::GetFrameTime(int sequence) const
{
    const ENG_SequenceStep* step = StepAt(sequence, GetPosition(sequence));
    return step ? step->time : 0;
}

uint32_t ENG_Animation::GetFrameElapsed(int sequence) const
{
    if (!HasSequence(sequence) || sequences[size_t(sequence)].timerName.empty())
        return 0;
    int64_t elapsed = TimerManager::Instance()->GetTime(sequences[size_t(sequence)].timerName, TimerSpace::Animation);
    return elapsed > 0 ? uint32_t(std::min<int64_t>(elapsed, UINT32_MAX)) : 0;
}

std::string ENG_Animation::GetTimerName(int sequence) const
{
    return HasSequence(sequence) ? sequences[size_t(sequence)].timerName : std::string();
}

bool ENG_Animation::GetStepCommand(int sequence, std::string& command, std::string& params) const
{
    const ENG_SequenceStep* step = StepAt(sequence, GetPosition(sequence));
    if (!step)
        return false;
    command = step->command;
    params = step->params;
    return true;
}

void ENG_Animation::SetTimerStarted(int sequence, bool started)
{
    if (HasSequence(sequence))
        sequences[size_t(sequence)].timerStarted = started;
}

void ENG_Animation::RestartTimer(int sequence)
{
    if (!HasSequence(sequence))
        return;
    ENG_AnimationSequence& s = sequences[size_t(sequence)];
    if (!s.timerName.empty())
        TimerManager::Instance()->StartTimer(s.timerName, TimerSpace::Animation);
    s.timerStarted = !s.timerName.empty();
}

void ENG_Animation::SetFadeFactors(float begin, float end)
{
    beginFadeFactor = ClampUnit(begin);
    endFadeFactor = ClampUnit(end);
}

int64_t ENG_Animation::MsUntilPictureChanges(int fadeType, float begin, float end, uint32_t time, int64_t elapsed)
{
    const int64_t stepEnd = int64_t(time) - elapsed;
    if (time == 0)
        return stepEnd;
    const float x = float(elapsed) / float(time);
    if (fadeType == ENG_ANIMATION_FADE_SOLID && end > 0.0f && x <= end)
        return -1;
    // The share of the step from which the weights move (GetFrameWeights).
    float from = begin > 0.0f ? 1.0f - begin : 1.0f;
    if (fadeType != ENG_ANIMATION_FADE_SOLID && end > 0.0f)
        from = std::min(from, 1.0f - end);
    if (x < from)
        return int64_t(std::floor(from * float(time))) - elapsed;
    return from >= 1.0f ? stepEnd : -1;
}

int64_t ENG_Animation::SteppedFade(
    int fadeType, float begin, float end, uint32_t time, int stepMs, int64_t elapsed, float* progress)
{
    const int64_t stepEnd = int64_t(time) - elapsed;
    if (progress)
        *progress = time > 0 ? float(double(elapsed) / double(time)) : 0.0f;
    if (time == 0 || elapsed < 0 || elapsed >= int64_t(time))
        return stepEnd;
    // The parts of the step (shares of its time) over which the weights
    // move (GetFrameWeights): a solid fade's start and end, a soft fade's
    // end; parts that meet count as one.
    double from[2], to[2];
    int parts = 0;
    auto add = [&](double a, double b) {
        if (parts > 0 && a <= to[parts - 1]) {
            to[parts - 1] = std::max(to[parts - 1], b);
            return;
        }
        from[parts] = a;
        to[parts] = b;
        ++parts;
    };
    if (fadeType == ENG_ANIMATION_FADE_SOLID) {
        if (end > 0.0f)
            add(0.0, end);
        if (begin > 0.0f)
            add(1.0 - begin, 1.0);
    } else {
        double a = 1.0;
        if (begin > 0.0f)
            a = 1.0 - begin;
        if (end > 0.0f)
            a = std::min(a, 1.0 - double(end));
        if (a < 1.0)
            add(a, 1.0);
    }
    const double at = double(elapsed);
    for (int k = 0; k < parts; ++k) {
        const double lowMs = from[k] * time, highMs = to[k] * time, spanMs = highMs - lowMs;
        if (at < lowMs) // still until the part begins
            return std::max<int64_t>(1, int64_t(std::ceil(lowMs)) - elapsed);
        if (at >= highMs || spanMs <= 0.0)
            continue;
        const int pieces = std::max(1, int(std::lround(spanMs / double(std::max(stepMs, 1)))));
        // A tiny margin: waking at a piece's start must find that piece.
        const int piece = std::min(pieces - 1, int(std::floor((at - lowMs) * pieces / spanMs + 1e-9)));
        if (progress)
            *progress = float((lowMs + (piece + 0.5) * spanMs / pieces) / time);
        const double nextMs = lowMs + (piece + 1) * spanMs / pieces;
        return std::max<int64_t>(1, int64_t(std::ceil(nextMs - 1e-9)) - elapsed);
    }
    return stepEnd;
}

void ENG_Animation::GetFrameWeights(float progress, uint8_t& previous, uint8_t& current, uint8_t& next) const
{
    previous = 0;
    current = 255;
    next = 0;
    const float b = beginFadeFactor;
    const float e = endFadeFactor;
    if (b == 0.0f && e == 0.0f)
        return;
    // A stopped animation's timer runs on, so the share may pass 1: the
    // fade then rests at its end.
    const float x = ClampUnit(progress);
    if (fadeType == ENG_ANIMATION_FADE_SOLID) {
        if (e > 0.0f && x <= e)
            previous = Weight(1.0f - x / e);
    } else if (e > 0.0f && x >= 1.0f - e) {
        current = Weight((1.0f - x) / e);
    }
    if (b > 0.0f && x >= 1.0f - b)
        next = Weight((x - (1.0f - b)) / b);
}

void ENG_Animation::GetDrawWeights(uint8_t& previous, uint8_t& current, uint8_t& next) const
{
    const int time = GetFrameTime(currentSequence);
    float progress = time > 0 ? float(GetFrameElapsed(currentSequence)) / float(time) : 0.0f;
    if (fadeStepMs > 0 && time > 0)
        SteppedFade(fadeType, beginFadeFactor, endFadeFactor, uint32_t(time), fadeStepMs,
            GetFrameElapsed(currentSequence), &progress);
    GetFrameWeights(progress, previous, current, next);
    if (!playing) {
        previous = next = 0;
        current = 255;
    }
}

void ENG_Animation::AddFrameBoundingRectangles(const std::string& areaName)
{
    for (ENG_AnimationFrame& frame : frames)
        if (frame.surface)
            CollisionParser::AddRectangle(frame.boundingAreas, areaName, 0, 0, frame.surface->Width(),
                frame.surface->Height());
}

// One step of the current sequence, once per game frame:
// - the sequence's timer starts when it is not running yet;
// - while playing, once the step's time is up (an unsigned comparison, so a
//   time of 0 moves on every frame) the timer restarts (the overshoot is
//   dropped), the step's command runs, and then, unless the command stopped
//   or paused the animation or chose another sequence, the position moves on;
// - past the range end the position rests there and the timer waits to be
//   started again; a pass remains (loops -1 or above 0) brings it back to
//   the range start and uses one loop up.
void ENG_Animation::Step()
{
    if (!HasSequence(currentSequence))
        return;
    const int sequenceIndex = currentSequence;
    TimerManager* timers = TimerManager::Instance();
    {
        ENG_AnimationSequence& s = sequences[size_t(sequenceIndex)];
        if (s.steps.empty())
            return;
        if (!s.timerStarted) {
            timers->StartTimer(s.timerName, TimerSpace::Animation);
            s.timerStarted = true;
        }
        if (!playing)
            return;
        s.position = ClampInt(s.position, 0, int(s.steps.size()) - 1);
        const ENG_SequenceStep& step = s.steps[size_t(s.position)];
        const int64_t elapsed = timers->GetTime(s.timerName, TimerSpace::Animation);
        if (elapsed < 0 || uint64_t(elapsed) < uint64_t(uint32_t(step.time))) {
            ReportNextChange();
            return;
        }
        timers->StartTimer(s.timerName, TimerSpace::Animation);
        if (!step.command.empty())
            if (ENG_AnimationCommand* command = ENG_AnimationCommand::Find(step.command)) {
                const std::string params = step.params; // the command may change the steps' owner
                command->Execute(this, params);
            }
    }
    if (!playing || currentSequence != sequenceIndex || !HasSequence(sequenceIndex))
        return;
    ENG_AnimationSequence& s = sequences[size_t(sequenceIndex)];
    if (s.steps.empty())
        return;
    const int last = int(s.steps.size()) - 1;
    const int end = rangeEnd < 0 ? last : std::min(rangeEnd, last);
    const int start = ClampInt(rangeStart, 0, end);
    // A jump may leave the position one before the first step.
    s.position = ClampInt(s.position, -1, last) + 1;
    if (s.position > end) {
        s.position = end;
        s.timerStarted = false;
        if (loopsLeft == -1 || loopsLeft > 0) {
            s.position = start;
            if (loopsLeft > 0)
                --loopsLeft;
        }
    }
    // The step shown from now on says when it changes.
    ReportNextChange();
}

void ENG_Animation::ReportNextChange() const
{
    if (!playing || !HasSequence(currentSequence))
        return;
    const ENG_AnimationSequence& s = sequences[size_t(currentSequence)];
    const ENG_SequenceStep* step = StepAt(currentSequence, ClampInt(s.position, 0, int(s.steps.size()) - 1));
    if (!step)
        return;
    // A timer that is not started starts on the next step: counted from
    // now, the change comes no later than that.
    const int64_t elapsed = s.timerStarted ? TimerManager::Instance()->GetTime(s.timerName, TimerSpace::Animation) : 0;
    const auto time = uint32_t(step->time);
    if (elapsed < 0) {
        PassChanges().Unknown();
        return;
    }
    if (uint64_t(elapsed) >= uint64_t(time)) { // due: the next step moves on
        PassChanges().Within(0);
        return;
    }
    const int64_t changeMs = fadeStepMs > 0
        ? SteppedFade(fadeType, beginFadeFactor, endFadeFactor, time, fadeStepMs, elapsed, nullptr)
        : MsUntilPictureChanges(fadeType, beginFadeFactor, endFadeFactor, time, elapsed);
    if (changeMs < 0)
        PassChanges().Unknown();
    else
        PassChanges().Within(changeMs);
}

void ENG_Animation::ReleaseContents(ENG_ImageManager* images, ENG_SurfaceManager* surfaces)
{
    for (ENG_AnimationFrame& frame : frames) {
        if (frame.image) {
            if (images && frame.image->HasPixels())
                images->Free(frame.image);
            frame.image->ReleasePixels();
            frame.image->DestroyAndFree();
            frame.image = nullptr;
        }
        if (frame.surface) {
            if (surfaces && surfaces->IsListed(frame.surface.get()))
                surfaces->Free(frame.surface.get());
            frame.surface->DeleteTextures();
            frame.surface.reset();
        }
    }
    frames.clear();
    TimerManager* timers = TimerManager::Peek();
    for (ENG_AnimationSequence& s : sequences)
        if (timers && s.ownsTimer && !s.timerName.empty())
            timers->RemoveTimer(s.timerName, TimerSpace::Animation);
    sequences.clear();
    sequenceCount = 0;
}
