#pragma once

#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/gui/KTGUI.h"
#include "tests/support/EngineObjects.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace guitest {

using Log = std::vector<std::string>;

// An element that writes every event it receives into a log, as
// "<name>:<event> <values>", and then behaves as the base element.
class Probe : public KTGUI::GUIElement {
public:
    Probe(const std::string& tag, Log* log, int left, int top, int right, int bottom);
    ~Probe() override;

    void SetFocus(bool on) override;
    void OnMouseOver(GUIElement* element, int x, int y, int over) override;
    void OnMouseDown(GUIElement* element, int x, int y) override;
    void OnMouseUp(GUIElement* element, int x, int y, int inside) override;
    void OnRightMouseDown(GUIElement* element, int x, int y) override;
    void OnRightMouseUp(GUIElement* element, int x, int y) override;
    void OnMiddleMouseDown(GUIElement* element, int x, int y) override;
    void OnMiddleMouseUp(GUIElement* element, int x, int y) override;
    void OnMouseWheel(GUIElement* element, int x, int y, int direction) override;
    void OnKeyDown(GUIElement* element, int key, int ctrl, int shift, int alt) override;
    void OnKeyUp(GUIElement* element, int key, int ctrl, int shift, int alt) override;

    std::string tag;
    Log* log;
    bool* deleted = nullptr; // set by the destructor when given

private:
    void Write(const std::string& line) { log->push_back(tag + ":" + line); }
};

// The tag of a probe, "-" for none and "?" for another element.
std::string TagOf(const KTGUI::GUIElement* element);

// One frame of synthetic input: the pointer position, buttons and keys
// going down and up this frame, and keys held (down before the frame).
struct Frame {
    int x = 0;
    int y = 0;
    std::vector<int> press;   // mouse records going down
    std::vector<int> release; // mouse records going up
    std::vector<int> keysDown;
    std::vector<int> keysUp;
    std::vector<int> held; // keys held down during the frame
};

Frame Move(int x, int y);
Frame Press(int x, int y, int button = EngineMouse::Left);
Frame Release(int x, int y, int button = EngineMouse::Left);
Frame KeysDown(std::vector<int> keys, std::vector<int> held = {});
Frame KeysUp(std::vector<int> keys);

// Applies a frame to the input state the way the window does: the edges
// of the previous frame are cleared first.
void Apply(ENG_Input& input, const Frame& frame);

// A GUI manager emptied before and after each test, with its own render
// layers.
class ManagerFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // Applies and dispatches the frames in order for the layer; returns
    // what the probes logged.
    Log Run(const std::vector<Frame>& frames, int layer = 1);
    // A probe registered under its tag in the layer.
    Probe* AddProbe(const std::string& tag, int left, int top, int right, int bottom, int layer = 1);

    test::EngineObjects engineObjects;
    GUIManager* gui = nullptr;
    ENG_Input input;
    Log log;
};

} // namespace guitest
