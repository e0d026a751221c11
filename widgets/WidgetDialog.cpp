/*
 * Gives a map-built window a header caption that follows its fade, plus common handling of Enter,
 * Escape and close buttons. Init creates the caption and leaves everything at alpha 0; from then
 * on OnFadeStep copies the fade value to the window and the header. The header can be null, before
 * Init, after ReleaseControls or when its control is missing, so each use checks it.
 */
#include "widgets/WidgetDialog.h"

#include "scene/MapAttributes.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "scene/ControlNode.h"

#include <algorithm>

namespace {

// The interface text of the key, or the key itself.
std::wstring InterfaceText(const std::string& key)
{
    if (UTFTextMap* texts = UTFTextMap::Peek()) {
        const std::wstring& text = texts->GetText(UTFTextMap::UI, key).wide;
        if (!text.empty())
            return text;
    }
    return Platform::WideFromUtf8(key);
}

} // namespace

WidgetDialog::WidgetDialog(const std::string& mapFileName) : dialogMapFile(mapFileName) {}

void WidgetDialog::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    // A reload has loaded the map again already.
    if (!dialogMapFile.empty() && mapFile != dialogMapFile)
        LoadMap(dialogMapFile);
    // A caption set before Init wins. The fallback is stored in the member, so a later Init under
    // another name keeps the first caption.
    if (headerText.empty())
        headerText = InterfaceText(windowName);
    header = CreateText(headerText, "TextHeader");
    if (!header)
        LogWarning("WidgetDialog: " + windowName + " init failed!");
    SetAlpha(0);
    if (header) {
        header->alpha = 0;
        header->OnAlphaChanged();
    }
}

void WidgetDialog::OnShow()
{
    WidgetBaseMap::OnShow();
    if (header && !IsFading()) {
        const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
        if (header->alpha != alpha) {
            header->alpha = uint8_t(alpha);
            header->OnAlphaChanged();
        }
    }
}

void WidgetDialog::OnFadeStep()
{
    // Clamped before the narrowing to uint8_t below, where 256 would wrap to 0 and blank the
    // header.
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    SetAlpha(alpha);
    if (header && header->alpha != alpha) {
        header->alpha = uint8_t(alpha);
        header->OnAlphaChanged();
    }
}

void WidgetDialog::OnCloseButton(KTGUI::GUIElement* /*element*/, int /*x*/, int /*y*/, int /*flag*/)
{
    RequestHide(false);
}

void WidgetDialog::HandleConfirmKeys()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (!shown || IsAnimating() || !engine || !engine->input)
        return;
    ENG_Input& input = *engine->input;
    if (input.IsKeyPressed(EngineKey::Enter)) {
        // Cleared before the call, so that code run by OnConfirmKey no longer finds the key
        // pressed.
        input.keys[EngineKey::Enter].pressed = 0;
        OnConfirmKey();
    }
}

bool WidgetDialog::CloseOnEscape()
{
    if (!shown)
        return false;
    // OnCloseButton ignores its arguments, so null and zeros will do.
    if (!IsAnimating())
        OnCloseButton(nullptr, 0, 0, 0);
    return true;
}

void WidgetDialog::ReleaseControls()
{
    // The toolkit deletes the header with the window's other registrations.
    header = nullptr;
    WidgetBaseMap::ReleaseControls();
}
