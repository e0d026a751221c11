#pragma once
// A hook that tests set to stand in at a point of the program (a step of a
// write, a call about to touch the disk): it runs on the thread that reaches
// the point, which waits until it returns. Unset, reaching the point costs
// one atomic load. Set and reached from any thread.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

template <class... Args>
class TestHook {
public:
    using Function = std::function<void(Args...)>;

    void Set(Function hook)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
        hooked_ = bool(hook_);
    }

    void operator()(Args... args)
    {
        if (!hooked_.load(std::memory_order_relaxed))
            return;
        Function hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook)
            hook(args...);
    }

private:
    std::atomic<bool> hooked_ { false };
    std::mutex mutex_;
    Function hook_;
};
