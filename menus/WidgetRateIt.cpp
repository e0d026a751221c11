/*
 * Asks the player for a rating and remembers a yes in the current profile. IsWanted is the gate:
 * OnShow drops the request when the setting is off or the profile has rated already. The yes
 * button and the confirm key both end in OnYes, which stores the answer before it opens the page
 * and asks the window to hide. A no only closes the window and stores nothing, so a later request
 * can ask again.
 */
#include "menus/WidgetRateIt.h"

#include "quest/BaseResources.h"
#include "app/Platform.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/gui/GUIElement.h"
#include "engine/window/Window.h"
#include "menus/SideMenuRules.h"
#include "quest/UserPlayersManager.h"
#include "scene/MapAttributes.h"

#include <algorithm>

namespace {

// The interface text of the id, or the fallback when it is empty.
std::wstring TextOr(const std::string& id, const wchar_t* fallback)
{
    std::wstring text;
    if (UTFTextMap* texts = UTFTextMap::Peek())
        text = texts->GetText(UTFTextMap::UI, id).wide;
    return text.empty() ? std::wstring(fallback) : text;
}

} // namespace

bool WidgetRateIt::IsWanted()
{
    if (VarDB::Instance()->GetInt("RateItWidgetEnabled", 0) == 0)
        return false;
    // Without a manager or a current profile there is no flag to consult, and the question counts
    // as wanted.
    UserPlayersManager* players = UserPlayersManager::Peek();
    UserPlayersManager::PlayerPtr player = players ? players->GetCurrentPlayer() : nullptr;
    return !player || !player->mIsRated;
}

void WidgetRateIt::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    // Text ids are built from the window name: "WindowRateIt" reads its header from
    // "WindowRateItHeader" and shows "None" when that text is empty.
    headerText = TextOr(windowName + "Header", L"None");
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    CreateTextButton("ButtonYes", TextOr(windowName + "Yes", L"Yes"));
    CreateTextButton("ButtonNo", TextOr(windowName + "No", L"No"));
    std::wstring title;
    // The title of the game window stands in for the project name in the message; without an
    // engine or a window it stays empty.
    if (CEngineLib* engine = CEngineLib::Peek(); engine && engine->window)
        title = engine->window->title;
    message = CreateText(ReplaceProjectName(TextOr(windowName + "Message", L"None"), title), "TextMessage");
}

void WidgetRateIt::OnShow()
{
    if (!IsWanted()) {
        // Nothing shows; a later request may show it for another profile.
        shownRequest = false;
        return;
    }
    WidgetDialog::OnShow();
}

void WidgetRateIt::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    HandleConfirmKeys();
}

void WidgetRateIt::OnYes()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    // Without a current profile nothing is marked or saved, but the page still opens and the
    // window still closes.
    if (UserPlayersManager::PlayerPtr player = players ? players->GetCurrentPlayer() : nullptr) {
        player->mIsRated = true;
        // At once: a crash before the next write would ask the player again.
        if (BaseResources* resources = BaseResources::Instance())
            resources->SavePlayers(false);
    }
    // Minimized before the page opens, so that the game window does not cover the browser.
    if (CEngineLib* engine = CEngineLib::Peek(); engine && engine->window)
        engine->window->Minimize();
    StartURL(2);
    RequestHide(false);
}

void WidgetRateIt::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonYes")
        OnYes();
    else if (control == "ButtonNo")
        OnCloseButton(element, x, y, button);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetRateIt::ReleaseControls()
{
    message = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetRateIt::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    // The fade value is limited to the range of a byte, and the control is told only when its
    // alpha really changes.
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    if (message && message->alpha != alpha) {
        message->alpha = uint8_t(alpha);
        message->OnAlphaChanged();
    }
}
