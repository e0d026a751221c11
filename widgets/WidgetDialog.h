#pragma once

#include "widgets/WidgetBaseMap.h"

#include <string>

// The base of every dialog-like window (in-game popups, menu windows, the
// message boxes): a map-built window with a header caption in its control
// "TextHeader". The caption is the text of the window's name in the
// interface texts (the name itself without one) unless one was given.
// Shows and hides fade the header with the window.
class WidgetDialog : public WidgetBaseMap {
public:
    explicit WidgetDialog(const std::string& dialogMapFile);

    // The base's Init; the map file given at construction (once); the
    // header caption; the window at alpha 0. A map without "TextHeader"
    // logs "WidgetDialog: " + name + " init failed!" and goes without a
    // caption.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // The base's show; a window shown without a fade (at once) gives the
    // header its alpha here, as no fade step follows.
    void OnShow() override;
    // The window and the header at the fade's alpha.
    void OnFadeStep() override;
    // Close and cancel buttons: a hide request with the hide delay.
    void OnCloseButton(KTGUI::GUIElement* element, int x, int y, int flag);
    void ReleaseControls() override;

    // Enter for a yes/no question, for the Update of such a window: it
    // confirms (OnConfirmKey) while the window is shown and still; the key
    // is used up, so no other window takes it in the same frame.
    void HandleConfirmKeys();
    // What Enter does; nothing by default.
    virtual void OnConfirmKey() {}
    // The Escape of a window that closes on it as on its close button:
    // shown, it takes the key, and closes once no move, zoom or fade runs.
    bool CloseOnEscape();
    // A modal dialog without a rule of its own closes on Escape as on its
    // close button (a window that asks something is cancelled); others let
    // the key go on.
    bool OnEscape() override { return IsModal() && CloseOnEscape(); }

    std::string dialogMapFile;
    std::wstring headerText;
    // Owned by the toolkit; null until Init built it.
    KTGUI::GUIText* header = nullptr;
};
