#include "engine/Animation.h"

#include "app/TimerManager.h"

ENG_AnimationFrame* ENG_Animation::GetCurrentFrame()
{
    if (!HasSequence(currentSequence))
        return nullptr;
    const ENG_AnimationSequence& s = sequences[size_t(currentSequence)];
    if (s.position < 0 || s.position >= int(s.steps.size()))
        return nullptr;
    int frame = s.steps[size_t(s.position)].frameIndex;
    return frame >= 0 && frame < int(frames.size()) ? &frames[size_t(frame)] : nullptr;
}

ENG_Surface* ENG_Animation::GetFrameSurface(int position, int sequence)
{
    if (!HasSequence(sequence))
        return nullptr;
    const ENG_AnimationSequence& s = sequences[size_t(sequence)];
    if (position < 0 || position >= int(s.steps.size()))
        return nullptr;
    int frame = s.steps[size_t(position)].frameIndex;
    return frame >= 0 && frame < int(frames.size()) ? frames[size_t(frame)].surface.get() : nullptr;
}

int ENG_Animation::GetFrameTime(int sequence) const
{
    if (!HasSequence(sequence))
        return 0;
    const ENG_AnimationSequence& s = sequences[size_t(sequence)];
    if (s.position < 0 || s.position >= int(s.steps.size()))
        return 0;
    return s.steps[size_t(s.position)].time;
}

uint32_t ENG_Animation::GetFrameElapsed(int sequence) const
{
    if (!HasSequence(sequence))
        return 0;
    const Timer* timer = sequences[size_t(sequence)].timer;
    return timer && timer->elapsed > 0 ? uint32_t(timer->elapsed) : 0;
}

void ENG_Animation::GetFrameWeights(float, uint8_t& previous, uint8_t& current, uint8_t& next) const
{
    // Without fading only the current frame shows.
    previous = 0;
    current = 255;
    next = 0;
}
