#include "app/TimerManager.h"

#include "app/SystemDebug.h"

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

Timer* TimerManager::FindLocked(const std::string& name)
{
    auto it = timers_.find(name);
    return it == timers_.end() ? nullptr : it->second;
}

Timer* TimerManager::AddTimer(const std::string& name, bool start)
{
    std::unique_lock lock(mutex_);
    auto [it, inserted] = timers_.try_emplace(name, nullptr);
    if (!inserted) {
        lock.unlock();
        LogWarning("Duplication Timer :" + name);
        return nullptr;
    }
    Timer* timer;
    if (freeSlots_.empty()) {
        timer = &slots_.emplace_back();
    } else {
        timer = freeSlots_.back();
        freeSlots_.pop_back();
    }
    it->second = timer;
    if (start)
        StartLocked(*timer);
    return timer;
}

Timer* TimerManager::GetTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    return FindLocked(name);
}

void TimerManager::RemoveTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = timers_.find(name);
    if (it == timers_.end())
        return;
    // A cleared slot neither runs nor is paused: updates pass it by.
    *it->second = Timer {};
    freeSlots_.push_back(it->second);
    timers_.erase(it);
}

bool TimerManager::HasTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    return FindLocked(name) != nullptr;
}

bool TimerManager::StartTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name);
    if (!timer)
        return false;
    StartLocked(*timer);
    return true;
}

bool TimerManager::StopTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name);
    if (!timer)
        return false;
    timer->running = false;
    timer->paused = false;
    return true;
}

bool TimerManager::IsRunning(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name);
    return timer && timer->running;
}

int64_t TimerManager::GetTime(const std::string& name)
{
    std::lock_guard lock(mutex_);
    Timer* timer = FindLocked(name);
    return timer ? timer->elapsed : -1;
}

void TimerManager::PauseAll()
{
    std::lock_guard lock(mutex_);
    pauseAll_ = true;
    for (Timer& timer : slots_) {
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
    for (Timer& timer : slots_) {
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
    for (Timer& timer : slots_)
        if (timer.running && !timer.paused)
            timer.elapsed += milliseconds;
}
