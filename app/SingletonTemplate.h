#pragma once

#include <new>

// Publishes an object in its class's SetInstance cell for the guard's
// lifetime and empties the cell when the guard ends, on every way out of the
// scope. Reset empties it earlier, where a shutdown sequence wants it.
template <class T>
class ScopedInstance {
public:
    explicit ScopedInstance(T* object) : set_(true) { T::SetInstance(object); }
    ~ScopedInstance() { Reset(); }
    ScopedInstance(const ScopedInstance&) = delete;
    ScopedInstance& operator=(const ScopedInstance&) = delete;

    void Reset()
    {
        if (set_)
            T::SetInstance(nullptr);
        set_ = false;
    }

private:
    bool set_;
};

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
