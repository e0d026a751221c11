#pragma once

#include "widgets/WidgetDialog.h"

// The quest-hint popup "WindowQuestHint": while the hint button is armed in
// quest mode the container shows it with the text of the task list's first
// hint in its node "TextQuestHint". Closing it (its button
// "QuestHintButtonClose", or, while armed, a press outside it or Escape)
// uses the hint: the hint button starts recharging.
class WidgetQuestHintDialog : public WidgetDialog {
public:
    WidgetQuestHintDialog() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    // While armed and shown, Escape closes it.
    bool OnEscape() override;
    // Hides the popup, then the hint button recharges as after a used hint.
    void Close();

    // Set by the container when it opens the popup.
    bool armed = false;
};
