/*
 * Turns each way of dismissing the popup into a used hint. The close button, a press outside and
 * Escape all clear armed and then go through Close, which requests the hide and starts the
 * ButtonHint charge. The outside press and Escape count only while armed is set; the button works
 * without it.
 */
#include "widgets/WidgetQuestHintDialog.h"

#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "widgets/ButtonHint.h"

void WidgetQuestHintDialog::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    bool hasClose = false;
    for (const KTGUI::GUIElement* element : elements)
        hasClose = hasClose || element->name == "QuestHintButtonClose";
    if (!hasClose)
        CreateButton("QuestHintButtonClose");
}

void WidgetQuestHintDialog::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    // Tested after the base update: if that has already delivered a click on the close button,
    // armed is false and the same press cannot close twice.
    if (!armed)
        return;
    CEngineLib* engine = CEngineLib::Peek();
    const ENG_Input* input = engine ? engine->input.get() : nullptr;
    if (!input)
        return;
    if (input->mouse[EngineMouse::Left].pressed && !HitTest(mouseX, mouseY)) {
        // Cleared before Close because a delayed hide can leave the window shown for some frames,
        // and another press would start the charge again.
        armed = false;
        Close();
    }
}

bool WidgetQuestHintDialog::OnEscape()
{
    if (!shown || !armed)
        return false;
    armed = false;
    Close();
    return true;
}

void WidgetQuestHintDialog::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && element->name == "QuestHintButtonClose") {
        armed = false;
        Close();
        return;
    }
    WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetQuestHintDialog::Close()
{
    RequestHide(false);
    if (ButtonHint* hint = ButtonHint::Find())
        hint->StartCharge(true);
}
