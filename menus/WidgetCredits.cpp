/*
 * Scrolls credit lines taken from the map through a band of the window, by time or by mouse drag.
 * Init gathers the lines and settings, and showing the window rewinds them. Each frame Update
 * chooses between the configured speed and the drag distance, then ScrollStep fades and moves
 * every line and rewinds once all are gone. The message text follows the window's own fade
 * instead.
 */
#include "menus/WidgetCredits.h"

#include "app/Platform.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "engine/render/Render.h"
#include "scene/LMap.h"
#include "scene/MGPuzzleItem.h"
#include "scene/Node.h"
#include "scene/MapAttributes.h"

#include <algorithm>

WidgetCredits::WidgetCredits() : WidgetDialog(std::string()) {}

WidgetCredits::~WidgetCredits() = default;

void WidgetCredits::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    CreateButton("ButtonOk");
    std::wstring text;
    if (UTFTextMap* texts = UTFTextMap::Peek())
        text = texts->GetText(UTFTextMap::UI, windowName + "Message").wide;
    message = CreateText(text.empty() ? std::wstring(L"None") : text, "TextMessage");
    // Emptied first so that a repeated Init doesn't hold the same nodes twice.
    lines.clear();
    for (Node* node : nodeMap->GetLayer(0))
        if (node && node->name.find("1CR") != std::string::npos) {
            Line line;
            line.item = std::make_unique<MGPuzzleItem>(node, nodeMap.get());
            // No highlight: the lines are never hovered.
            line.item->Init(false);
            lines.push_back(std::move(line));
        }
    VarDB* vars = VarDB::Instance();
    band.top = float(vars->GetInt("CreditsTopEdge", 100));
    band.bottom = float(vars->GetInt("CreditsBottomEdge", 300));
    band.fade = float(vars->GetSpeed("CreditsFadeSpeed", 30, 1, kFastestFade));
    configuredSpeed = speed = float(vars->GetSpeed("CreditsScrollSpeed", 100, 1, kFastestMove));
    ResetLines();
}

void WidgetCredits::OnShow()
{
    WidgetDialog::OnShow();
    ResetLines();
}

void WidgetCredits::ResetLines()
{
    for (Line& line : lines) {
        line.item->Reset();
        if (Node* node = line.item->GetNode())
            node->SetVisible(false);
        line.place = CreditPlace::Below;
    }
}

void WidgetCredits::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    int designX = 0, designY = 0;
    ToWindow(mouseX, mouseY, designX, designY);
    if (!IsAnimating()) {
        CEngineLib* engine = CEngineLib::Peek();
        const bool held = engine && engine->input && engine->input->mouse[EngineMouse::Left].state == 1;
        // Held: the list follows the mouse's movement since the last frame.
        speed = held ? float(lastMouseY - designY) : configuredSpeed;
        dragging = held;
    }
    ScrollStep();
    // Recorded every frame, held or not, so the first frame of a drag counts only the movement
    // since the frame before and the list doesn't jump.
    lastMouseY = designY;
}

void WidgetCredits::ScrollStep()
{
    float offset = speed;
    if (!dragging) {
        CEngineLib* engine = CEngineLib::Peek();
        const float frameMs = engine && engine->render ? engine->render->GetFrameDelta() : 0.0f;
        // Speed 100 and a frame of 20 ms give 2 pixels. Without a renderer the frame time is 0 and
        // the list stands still.
        offset = speed * frameMs / 1000.0f;
    }
    bool allGone = true;
    for (Line& line : lines) {
        Node* node = line.item->GetNode();
        if (!node)
            continue;
        const float x = line.item->motion.targetX;
        const float y = line.item->motion.targetY;
        // Uses the position before this frame's move, so the fade trails the scrolling by one
        // step.
        const int alpha = CreditLineAlpha(y, band, line.place);
        // Value and target are set alike so that the item has no fade of its own left to run.
        line.item->motion.alpha = line.item->motion.alphaTarget = float(alpha) / 255.0f;
        node->SetVisible(true);
        line.item->SetPosition(-1, x, y - offset, 0);
        line.item->Update();
        // Exactly the line's alpha, whatever the step's rounding made of it.
        node->SetTransparency(alpha);
        // Lines without a node were skipped above and so can't hold back the restart.
        allGone = allGone && line.place == CreditPlace::Gone;
    }
    if (allGone)
        ResetLines();
}

void WidgetCredits::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && element->name == "ButtonOk")
        OnCloseButton(element, x, y, button);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetCredits::ReleaseControls()
{
    // Cleared because the toolkit owns the text; OnFadeStep tests this pointer before using it.
    message = nullptr;
    lines.clear();
    WidgetDialog::ReleaseControls();
}

void WidgetCredits::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    // The clamp comes before the narrowing to uint8_t, where 256 would wrap to 0 and hide the
    // text.
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    if (message && message->alpha != alpha) {
        message->alpha = uint8_t(alpha);
        message->OnAlphaChanged();
    }
}
