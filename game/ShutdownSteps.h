#pragma once

#include "app/SystemDebug.h"

#include <functional>
#include <utility>

// The pieces the owner's shutdown is built of. Each is a member placed at its
// point in the shutdown's order (members end in the reverse of their
// declaration), so that what ends and the line that announces it stand in one
// place and cannot part.

// One step of the shutdown that is not an object's end of its own: ports
// given back, a map let go of, surfaces released, an object that another
// holder owns. The step that makes what it ends arms it; it runs once, when
// the holder ends or at Run, each line given logged before its end and the
// line after it logged after.
class EndStep {
public:
    explicit EndStep(const char* line = nullptr, const char* lineAfter = nullptr)
        : line_(line)
        , lineAfter_(lineAfter)
    {
    }
    ~EndStep() { Run(); }
    EndStep(const EndStep&) = delete;
    EndStep& operator=(const EndStep&) = delete;

    // Armed again, the step keeps the latest end.
    void Arm(std::function<void()> end = [] {})
    {
        end_ = std::move(end);
        armed_ = true;
    }
    void Run()
    {
        if (!armed_)
            return;
        armed_ = false;
        std::function<void()> end = std::move(end_);
        end_ = nullptr;
        if (line_)
            LogLine(line_);
        if (end)
            end();
        if (lineAfter_)
            LogLine(lineAfter_);
    }
    bool Armed() const { return armed_; }

private:
    const char* line_;
    const char* lineAfter_;
    std::function<void()> end_;
    bool armed_ = false;
};

// An object its owner makes, published in its class's cell while it stands
// (as Owned does), whose end the game log announces: the line before it and,
// when given, the line after it, both only when the object was made. What
// must happen to the object first (its data given back before it goes) is
// given by First. The class need not be complete where the holder is
// declared: only Make needs it.
template <class X>
class Announced {
public:
    explicit Announced(const char* line, const char* lineAfter = nullptr)
        : end_(line, lineAfter)
    {
    }
    Announced(const Announced&) = delete;
    Announced& operator=(const Announced&) = delete;

    template <class... Args>
    X& Make(Args&&... args)
    {
        Reset();
        object_ = new X(std::forward<Args>(args)...);
        X::SetInstance(object_);
        end_.Arm([this] {
            if (first_)
                first_(*object_);
            first_ = nullptr;
            X* object = object_;
            if (X::Peek() == object)
                X::SetInstance(nullptr);
            object_ = nullptr;
            delete object;
        });
        return *object_;
    }
    // Made only when not made yet.
    template <class... Args>
    X& Ensure(Args&&... args)
    {
        return object_ ? *object_ : Make(std::forward<Args>(args)...);
    }
    // What runs, after the line, just before the object goes.
    void First(std::function<void(X&)> first) { first_ = std::move(first); }
    void Reset() { end_.Run(); }

    X* get() const { return object_; }
    X* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    X* object_ = nullptr;
    std::function<void(X&)> first_;
    // Declared last, ended first: the holder's end runs the step, which
    // deletes the object.
    EndStep end_;
};
