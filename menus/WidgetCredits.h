#pragma once

#include "menus/SideMenuRules.h"
#include "widgets/WidgetDialog.h"

#include <memory>
#include <vector>

class MGPuzzleItem;

// The credits "WindowCredits": the nodes of the map's layer 0 whose names
// contain "1CR" are credit lines that scroll upwards at "CreditsScrollSpeed"
// design pixels per second through the band between "CreditsBottomEdge"
// and "CreditsTopEdge", fading in and out over "CreditsFadeSpeed" pixels
// at the edges. Once every line has gone above the band the list starts
// again. Holding the mouse button drags the list by the mouse's movement
// instead. "TextMessage" shows the text "WindowCreditsMessage"; "ButtonOk"
// closes the window.
class WidgetCredits : public WidgetDialog {
public:
    WidgetCredits();
    ~WidgetCredits() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;
    void OnFadeStep() override;

    // Every line back at its place in the map, hidden, below the band.
    void ResetLines();
    // Moves every line by the step (time-based, or the drag's distance),
    // fading it by its place, and starts over once all are gone.
    void ScrollStep();

    struct Line {
        std::unique_ptr<MGPuzzleItem> item;
        CreditPlace place = CreditPlace::Below;
    };

    // Owned by the toolkit.
    KTGUI::GUIText* message = nullptr;
    std::vector<Line> lines;
    CreditBand band;
    float speed = 100.0f;
    float configuredSpeed = 100.0f;
    // While the button is held the speed is the drag's distance this frame,
    // applied as it is (not by the frame time), whatever its value.
    bool dragging = false;
    int lastMouseY = 0;
};
