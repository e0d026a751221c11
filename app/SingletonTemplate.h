#pragma once

#include <new>

// Base of the process-wide manager objects: one cell per type, filled on
// first use by Instance() and emptied by DeleteInstance(). The accessors take
// no lock; every first use happens on the main thread before worker threads
// start.
template <class X>
class SingletonTemplate {
public:
    static X* Instance()
    {
        if (!cell_)
            cell_ = new (std::nothrow) X();
        return cell_;
    }

    // Already created (does not create).
    static X* Peek() { return cell_; }

    static void DeleteInstance()
    {
        X* object = cell_;
        cell_ = nullptr;
        delete object;
    }

protected:
    SingletonTemplate() = default;
    ~SingletonTemplate() = default;

private:
    static inline X* cell_ = nullptr;
};
