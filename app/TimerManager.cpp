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

Timer* TimerManager::AddTimer(const std::string& name, bool start)
{
    std::unique_lock lock(mutex_);
    auto [it, inserted] = timers_.try_emplace(name);
    if (!inserted) {
        lock.unlock();
        LogWarning("Duplication Timer :" + name);
        return nullptr;
    }
    if (start)
        StartLocked(it->second);
    return &it->second;
}

Timer* TimerManager::GetTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = timers_.find(name);
    return it == timers_.end() ? nullptr : &it->second;
}

void TimerManager::RemoveTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    timers_.erase(name);
}

bool TimerManager::HasTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    return timers_.count(name) != 0;
}

bool TimerManager::StartTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = timers_.find(name);
    if (it == timers_.end())
        return false;
    StartLocked(it->second);
    return true;
}

bool TimerManager::StopTimer(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = timers_.find(name);
    if (it == timers_.end())
        return false;
    it->second.running = false;
    it->second.paused = false;
    return true;
}

bool TimerManager::IsRunning(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = timers_.find(name);
    return it != timers_.end() && it->second.running;
}

int64_t TimerManager::GetTime(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = timers_.find(name);
    return it == timers_.end() ? -1 : it->second.elapsed;
}

void TimerManager::PauseAll()
{
    std::lock_guard lock(mutex_);
    pauseAll_ = true;
    for (auto& [name, timer] : timers_) {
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
    for (auto& [name, timer] : timers_) {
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
    for (auto& [name, timer] : timers_)
        if (timer.running && !timer.paused)
            timer.elapsed += milliseconds;
}
