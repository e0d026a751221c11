/*
 * Adds each frame's milliseconds to the named stopwatches that run. A name is looked up in its
 * space's map, which leads to a slot: AddTimer fills one, and RemoveTimer puts it on the free
 * list, from which a later AddTimer may take it. One mutex guards the maps, the slots and the
 * paused-all flag; NamesOf and the methods ending in Locked count on the caller holding it.
 * StartLocked, PauseAll and ResumeAll set the pause flags that Update and ReportNextLimit obey.
 */
#include "app/TimerManager.h"

#include "app/NextChange.h"
#include "app/SystemDebug.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_TIMERS_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TV_TIMERS_CHECKED)
#define TV_TIMERS_CHECKED 1
#endif

#ifdef TV_TIMERS_CHECKED
#include <sanitizer/asan_interface.h>
#define TV_HIDE_TIMER(timer) ASAN_POISON_MEMORY_REGION(timer, sizeof(Timer))
#define TV_SHOW_TIMER(timer) ASAN_UNPOISON_MEMORY_REGION(timer, sizeof(Timer))
const size_t TimerManager::kQuarantine = 1024;
#else
#define TV_HIDE_TIMER(timer) ((void)(timer))
#define TV_SHOW_TIMER(timer) ((void)(timer))
const size_t TimerManager::kQuarantine = 0;
#endif

// Slots still waiting on the free list may be marked unusable, so the marks are lifted before the
// deque gives their memory back for other uses.
TimerManager::~TimerManager()
{
    for (Slot& slot : slots_)
        TV_SHOW_TIMER(&slot.timer);
}

// Starting a timer that already runs begins it again from zero. While everything is paused, the
// timer counts as running but stands still until ResumeAll. The exempt flag is read here and in
// PauseAll, so setting it afterwards does not wake a timer already paused.
void TimerManager::StartLocked(Timer& timer)
{
    timer.running = true;
    timer.paused = false;
    timer.elapsed = 0;
    if (pauseAll_ && !timer.exempt) {
        timer.paused = true;
        timer.pausedByPauseAll = true;
    }
}

TimerManager::Names& TimerManager::NamesOf(TimerSpace space) { return names_[size_t(space)]; }

Timer* TimerManager::FindLocked(const std::string& name, TimerSpace space)
{
    Names& names = NamesOf(space);
    auto it = names.find(name);
    return it == names.end() ? nullptr : &it->second->timer;
}

Timer* TimerManager::AddTimer(const std::string& name, bool start, TimerSpace space, int64_t limit)
{
    std::unique_lock lock(mutex_);
    // One lookup both tests the name and reserves it. The null pointer is never seen by another
    // thread, as the lock is held until the slot is filled in below.
    auto [it, inserted] = NamesOf(space).try_emplace(name, nullptr);
    if (!inserted) {
        // The log has a lock of its own and writes to disk, so the timers are released first.
        lock.unlock();
        LogWarning("Duplication Timer :" + name);
        return nullptr;
    }
    Slot* slot;
    // With a quarantine of 0 a free slot is reused at once, and a new one is made only when none
    // is free. With 1024, reuse begins when 1025 wait, the one removed longest ago first.
    if (freeSlots_.size() <= kQuarantine) {
        slot = &slots_.emplace_back();
    } else {
        slot = freeSlots_.front();
        freeSlots_.pop_front();
        TV_SHOW_TIMER(&slot->timer);
        slot->timer = Timer {};
    }
    slot->live = true;
    slot->timer.limit = limit;
    it->second = slot;
    if (start)
        StartLocked(slot->timer);
    return &slot->timer;
}

// The address stays good after the lock is released, since slots do not move, but only until the
// timer is removed.
Timer* TimerManager::GetTimer(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    return FindLocked(name, space);
}

void TimerManager::RemoveTimer(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    Names& names = NamesOf(space);
    auto it = names.find(name);
    if (it == names.end())
        return;
    // Updates pass a slot that is not live by.
    Slot* slot = it->second;
    // The slot is cleared before it is hidden, because a write to a hidden timer would itself be
    // reported.
    slot->timer = Timer {};
    slot->live = false;
    TV_HIDE_TIMER(&slot->timer);
    freeSlots_.push_back(slot);
    names.erase(it);
}

bool TimerManager::HasTimer(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    return FindLocked(name, space) != nullptr;
}

bool TimerManager::StartTimer(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name, space);
    if (!timer)
        return false;
    StartLocked(*timer);
    return true;
}

bool TimerManager::StopTimer(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name, space);
    if (!timer)
        return false;
    // The elapsed time is kept, so GetTime still tells it until the next start.
    timer->running = false;
    timer->paused = false;
    return true;
}

bool TimerManager::IsRunning(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name, space);
    return timer && timer->running;
}

int64_t TimerManager::GetTime(const std::string& name, TimerSpace space)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name, space);
    return timer ? timer->elapsed : -1;
}

void TimerManager::PauseAll()
{
    std::lock_guard lock(mutex_);
    pauseAll_ = true;
    for (Slot& slot : slots_) {
        if (!slot.live)
            continue;
        Timer& timer = slot.timer;
        // A timer already paused is passed by and gets no mark from this call, which lets
        // ResumeAll tell its own pauses from a holder's.
        if (timer.running && !timer.paused) {
            timer.pausedByPauseAll = true;
            if (!timer.exempt)
                timer.paused = true;
        }
    }
}

void TimerManager::ResumeAll()
{
    std::lock_guard lock(mutex_);
    pauseAll_ = false;
    for (Slot& slot : slots_) {
        if (!slot.live)
            continue;
        Timer& timer = slot.timer;
        if (timer.paused && timer.pausedByPauseAll) {
            timer.pausedByPauseAll = false;
            timer.paused = false;
        }
    }
}

bool TimerManager::IsPausedAll()
{
    std::lock_guard lock(mutex_);
    return pauseAll_;
}

void TimerManager::Update(uint32_t milliseconds)
{
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_)
        if (slot.live && slot.timer.running && !slot.timer.paused)
            slot.timer.elapsed += milliseconds;
}

void TimerManager::ReportNextLimit(NextChange& changes)
{
    std::lock_guard lock(mutex_);
    for (const Slot& slot : slots_) {
        const Timer& timer = slot.timer;
        if (!slot.live || !timer.running || timer.paused || timer.limit == Timer::kNoLimit)
            continue;
        // A limit reached is acted on in the pass that sees it: one still
        // there is not known.
        if (timer.limit < 0 || timer.elapsed >= timer.limit) {
            changes.Unknown();
            return;
        }
        // A timer at 400 with a limit of 1000 reports 600 milliseconds to go.
        changes.Within(timer.limit - timer.elapsed);
    }
}
