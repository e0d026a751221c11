/*
 * Plays scripted input through the GUI manager and records what the elements hear as short text
 * lines. Apply writes one Frame of pointer, button and key changes into an ENG_Input, and
 * ManagerFixture::Run hands that to HandleInput frame by frame. Probe elements add lines such as
 * "A:down" to a shared Log, which Run returns for comparison. Each handler logs before calling
 * GUIElement, so its line precedes whatever the base handler sets off.
 */
#include "tests/engine/gui/GUITestSupport.h"

namespace guitest {

Probe::Probe(const std::string& tag_, Log* log_, int left_, int top_, int right_, int bottom_)
    : GUIElement("sans", L"", left_, top_, right_, bottom_, 0, 0)
    , tag(tag_)
    , log(log_)
{
}

Probe::~Probe()
{
    // Optional: a test points this at its own flag to see the deletion, so the flag must outlive
    // the probe.
    if (deleted)
        *deleted = true;
}

std::string TagOf(const KTGUI::GUIElement* element)
{
    if (!element)
        return "-";
    // The tag need not be the registered name: a probe tagged A2 but added as "A" shows as A2.
    const Probe* probe = dynamic_cast<const Probe*>(element);
    return probe ? probe->tag : "?";
}

void Probe::SetFocus(bool on)
{
    Write("focus " + std::to_string(on));
    GUIElement::SetFocus(on);
}

void Probe::OnMouseOver(GUIElement* element, int x, int y, int over)
{
    Write("over " + std::to_string(over));
    GUIElement::OnMouseOver(element, x, y, over);
}

void Probe::OnMouseDown(GUIElement* element, int x, int y)
{
    Write("down");
    GUIElement::OnMouseDown(element, x, y);
}

void Probe::OnMouseUp(GUIElement* element, int x, int y, int inside)
{
    // The element passed in need not be this probe: pressing A and releasing over C logs "A:up C
    // 0".
    Write("up " + TagOf(element) + " " + std::to_string(inside));
    GUIElement::OnMouseUp(element, x, y, inside);
}

void Probe::OnRightMouseDown(GUIElement* element, int x, int y)
{
    Write("right down");
    GUIElement::OnRightMouseDown(element, x, y);
}

void Probe::OnRightMouseUp(GUIElement* element, int x, int y)
{
    Write("right up");
    GUIElement::OnRightMouseUp(element, x, y);
}

void Probe::OnMiddleMouseDown(GUIElement* element, int x, int y)
{
    Write("middle down");
    GUIElement::OnMiddleMouseDown(element, x, y);
}

void Probe::OnMiddleMouseUp(GUIElement* element, int x, int y)
{
    Write("middle up");
    GUIElement::OnMiddleMouseUp(element, x, y);
}

void Probe::OnMouseWheel(GUIElement* element, int x, int y, int direction)
{
    Write("wheel " + std::to_string(direction));
    GUIElement::OnMouseWheel(element, x, y, direction);
}

void Probe::OnKeyDown(GUIElement* element, int key, int ctrl, int shift, int alt)
{
    // The modifier digits run together as ctrl, shift, alt: "key down 39 212" is key 39 with ctrl
    // 2, shift 1, alt 2.
    Write("key down " + std::to_string(key) + " " + std::to_string(ctrl) + std::to_string(shift)
        + std::to_string(alt));
    GUIElement::OnKeyDown(element, key, ctrl, shift, alt);
}

void Probe::OnKeyUp(GUIElement* element, int key, int ctrl, int shift, int alt)
{
    Write("key up " + std::to_string(key) + " " + std::to_string(ctrl) + std::to_string(shift)
        + std::to_string(alt));
    GUIElement::OnKeyUp(element, key, ctrl, shift, alt);
}

Frame Move(int x, int y)
{
    Frame frame;
    frame.x = x;
    frame.y = y;
    return frame;
}

Frame Press(int x, int y, int button)
{
    Frame frame = Move(x, y);
    frame.press = { button };
    return frame;
}

Frame Release(int x, int y, int button)
{
    Frame frame = Move(x, y);
    frame.release = { button };
    return frame;
}

// The pointer stays where the last frame left it: key frames use (0, 0)
// only when the caller gives no position, so tests place it first.
Frame KeysDown(std::vector<int> keys, std::vector<int> held)
{
    Frame frame;
    frame.keysDown = std::move(keys);
    frame.held = std::move(held);
    frame.x = -1;
    return frame;
}

Frame KeysUp(std::vector<int> keys)
{
    Frame frame;
    frame.keysUp = std::move(keys);
    frame.x = -1;
    return frame;
}

void Apply(ENG_Input& input, const Frame& frame)
{
    input.ResetFrameFlags();
    // Keys held during the frame are down before it starts (no edge).
    for (int i = 0; i < EngineKey::Count; ++i)
        input.keys[i].state = EngineKey::StateUp;
    for (int key : frame.held)
        input.keys[key].state = EngineKey::StateDown;
    // Buttons start each frame up, so one button can be pressed in two successive frames without a
    // release between.
    for (auto& button : input.mouse)
        button.state = 0;
    // A button to be released is put down first, so a lone Release frame still goes from 1 to 0.
    for (int button : frame.release)
        input.mouse[button].state = 1;
    for (int key : frame.keysUp)
        input.keys[key].state = EngineKey::StateDown;
    for (int button : frame.press)
        input.SetMouseButtonState(button, 1);
    for (int button : frame.release)
        input.SetMouseButtonState(button, 0);
    for (int key : frame.keysDown)
        input.SetKeyState(key, EngineKey::StateDown);
    for (int key : frame.keysUp)
        input.SetKeyState(key, EngineKey::StateUp);
    // An x of -1 means no position, and y is then ignored; -9999 does move the pointer.
    if (frame.x != -1) {
        input.mouseX = frame.x;
        input.mouseY = frame.y;
    }
}

void ManagerFixture::SetUp()
{
    gui = GUIManager::Instance();
    // The manager is one shared instance, so elements left by an earlier test must go first.
    gui->Shutdown();
}

void ManagerFixture::TearDown()
{
    gui->Shutdown();
}

Probe* ManagerFixture::AddProbe(const std::string& tag, int left, int top, int right, int bottom, int layer)
{
    auto* probe = new Probe(tag, &log, left, top, right, bottom);
    EXPECT_TRUE(gui->Add(tag, layer, probe));
    return probe;
}

Log ManagerFixture::Run(const std::vector<Frame>& frames, int layer)
{
    // Only this run's lines are returned, but input persists, so the pointer carries over between
    // runs.
    log.clear();
    for (const Frame& frame : frames) {
        Apply(input, frame);
        gui->HandleInput(input, input.mouseX, input.mouseY, layer);
    }
    return log;
}

} // namespace guitest
