#pragma once

#include "widgets/WidgetDialog.h"

#include <map>
#include <string>

// The difficulty choice "WindowDifficulties": one button per file of the
// difficulties folder (setting "DifficultiesRootPath"), the control
// "Level_" + the file's stem in upper case ("Level_EASY" for easy.xml).
// Choosing one stores it in the current profile and applies it; the window
// then hides.
class WidgetDifficulties : public WidgetDialog {
public:
    WidgetDifficulties() : WidgetDialog(std::string()) {}

    // The base's Init, the folder scanned, the buttons made.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    // Key -> the file, in key order. The folder is listed by name (files
    // only, no hidden or dot names); a later file of the same key replaces
    // an earlier one.
    static std::map<std::string, std::string> ScanFolder(const std::string& folder);
    // Key -> file name.
    std::map<std::string, std::string> difficulties;
};
