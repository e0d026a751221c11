#pragma once

#include <functional>
#include <string>

// Values watched live on the board's debug overlay. The settings files name
// them ("TraceCounter", "TraceVar"); the game log keeps the objects and
// deletes them with itself.
class BaseDebugObject {
public:
    virtual ~BaseDebugObject() = default;
    // The current line, rebuilt on every call.
    virtual const std::string& GetText() = 0;

protected:
    std::string line_ = "Not found!";
};

// The six values of a quest counter as the overlay shows them.
struct CounterValues {
    int val = 0, minVal = 0, maxVal = 0;
    int val1 = 0, minVal1 = 0, maxVal1 = 0;
};

class CounterDebugObject : public BaseDebugObject {
public:
    // How a counter is found by name: quest logic installs it. True with the
    // values filled when the counter exists.
    using Lookup = std::function<bool(const std::string& name, CounterValues& values)>;
    static void SetLookup(Lookup lookup);

    explicit CounterDebugObject(std::string counterName) : name_(std::move(counterName)) {}
    // "Counter<name> not found!" until the counter was found (the frame that
    // finds it still shows that), then its values.
    const std::string& GetText() override;

private:
    std::string name_;
    bool found_ = false;
};

class VarDebugObject : public BaseDebugObject {
public:
    explicit VarDebugObject(std::string variableName) : name_(std::move(variableName)) {}
    // "Var <name>: val: <int> ; text: <text>".
    const std::string& GetText() override;

private:
    std::string name_;
};
