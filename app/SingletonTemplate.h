#pragma once

#include <memory>
#include <utility>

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

// Base of the process-wide manager objects that their owner makes: one cell
// per type, filled while the object stands (by Owned below, or a
// ScopedInstance). Instance() answers the object published, or null: it
// never makes one. The accessors take no lock; objects are made and ended
// on the main thread while no worker thread reaches them.
template <class X>
class PublishedInstance {
public:
    static X* Instance() { return cell_; }
    static X* Peek() { return cell_; }
    static void SetInstance(X* object) { cell_ = object; }

protected:
    PublishedInstance() = default;
    ~PublishedInstance() = default;

private:
    static inline X* cell_ = nullptr;
};

// An object its owner makes, published in its class's cell for as long as
// it stands. The holder's end (or Reset) takes it out of the cell first,
// then deletes it; holders that are members of one owner thus end in the
// reverse of their declaration.
template <class X>
class Owned {
public:
    Owned() = default;
    ~Owned() { Reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    template <class... Args>
    X& Make(Args&&... args)
    {
        Reset();
        object_.reset(new X(std::forward<Args>(args)...));
        X::SetInstance(object_.get());
        return *object_;
    }
    // Made only when not made yet.
    template <class... Args>
    X& Ensure(Args&&... args)
    {
        return object_ ? *object_ : Make(std::forward<Args>(args)...);
    }
    void Reset()
    {
        if (!object_)
            return;
        if (X::Peek() == object_.get())
            X::SetInstance(nullptr);
        object_.reset();
    }

    X* get() const { return object_.get(); }
    X* operator->() const { return object_.get(); }
    X& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Holds and publishes an object made elsewhere (by a factory that
    // chooses its kind), in place of any held; null holds nothing.
    X* Adopt(std::unique_ptr<X> object)
    {
        Reset();
        object_ = std::move(object);
        if (object_)
            X::SetInstance(object_.get());
        return object_.get();
    }
    // Lets go of the object without ending it, for a way out on which its
    // end must not run: it stays published, and stands until the process
    // ends.
    void LeaveToProcessEnd() { (void)object_.release(); }

private:
    std::unique_ptr<X> object_;
};
