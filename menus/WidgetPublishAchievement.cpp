/*
 * Fills and runs the window for one reached rank. SetAchievement copies two texts and a surface
 * from a rank node into the controls that Init made, and OnPost hands the stored achievement id to
 * the publisher. SetAchievement has to come after Init, because it writes only into controls that
 * exist. The toolkit owns these controls, so ReleaseControls drops the pointers and the other
 * methods test them for null.
 */
#include "menus/WidgetPublishAchievement.h"

#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "engine/gui/GUIElement.h"
#include "quest/Facebook.h"
#include "menus/SideMenuRules.h"
#include "menus/WidgetScoreTotal.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

std::wstring UiText(const std::string& id)
{
    UTFTextMap* texts = UTFTextMap::Peek();
    return texts ? texts->GetText(UTFTextMap::UI, id).wide : std::wstring();
}

} // namespace

void WidgetPublishAchievement::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    CreateButton("ButtonOk");
    CreateButton("ButtonPost");
    scoreHeader = CreateText(L"", "TextScoreHeader");
    scoreInfo = CreateText(L"", "TextScoreInfo");
    scorePicture = nullptr;
    if (const ControlNode* control = controlMap->GetControl("ScorePicture")) {
        // The picture is made only when the map gives it a position and a full size. An incomplete
        // control leaves scorePicture null and is logged; a map without the control is accepted
        // without a message.
        const bool complete = control->HasAttribute("x") && control->HasAttribute("y")
            && control->HasAttribute("width") && control->HasAttribute("height");
        if (complete)
            scorePicture = CreateText(L"", "ScorePicture");
        if (!scorePicture)
            LogLine("WindowPublishAchievement: " + windowName + " init failed!");
    }
}

void WidgetPublishAchievement::SetAchievement(Node* rankNode)
{
    if (!rankNode)
        return;
    achievementId = AchievementIdOf(rankNode->name);
    if (scoreInfo)
        scoreInfo->SetText(UiText(rankNode->name));
    if (scoreHeader)
        scoreHeader->SetText(UiText(achievementId));
    // The picture is a text control created with empty text, which gets the node's surface as its
    // skin.
    if (scorePicture)
        scorePicture->skin = rankNode->GetSurface();
}

void WidgetPublishAchievement::OnPost()
{
    if (Facebook* publisher = Facebook::Peek())
        publisher->PostAchievement(achievementId);
}

void WidgetPublishAchievement::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // A null element gives an empty name, which matches neither button and goes on to the base
    // class.
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonOk")
        OnCloseButton(element, x, y, button);
    else if (control == "ButtonPost")
        OnPost();
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetPublishAchievement::OnHide()
{
    if (WidgetManager* windows = WidgetManager::Peek())
        if (auto* overview = dynamic_cast<WidgetScoreTotal*>(windows->FindWidget("WindowScoreTotal")))
            overview->ApplyTints();
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->RunAllFindExitTasks();
    WidgetDialog::OnHide();
}

void WidgetPublishAchievement::ReleaseControls()
{
    // The pointers are dropped before the base class releases the controls, so none is left
    // pointing at a released one.
    scoreHeader = scoreInfo = scorePicture = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetPublishAchievement::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    // Clamped before the cast to a byte below, which would wrap: 256 would turn into 0 and make
    // the controls vanish.
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    for (KTGUI::GUIElement* element : { static_cast<KTGUI::GUIElement*>(scoreHeader), static_cast<KTGUI::GUIElement*>(scoreInfo),
             static_cast<KTGUI::GUIElement*>(scorePicture) })
        if (element && element->alpha != alpha) {
            element->alpha = uint8_t(alpha);
            element->OnAlphaChanged();
        }
}
