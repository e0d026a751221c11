#pragma once

#include "widgets/WidgetDialog.h"

#include <string>

class Node;

// "WindowPublishAchievement": one reached achievement (its title, its
// description and its picture) with "ButtonPost" to hand it to the social
// publisher and "ButtonOk" to close. The score overview fills and opens it.
// Hiding it re-applies the overview's tints and runs the level's
// "allFindExit" tasks.
class WidgetPublishAchievement : public WidgetDialog {
public:
    WidgetPublishAchievement() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnHide() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;
    void OnFadeStep() override;

    // A rank picture of the overview: the achievement is its name without a
    // final "_score"; the title is the text of the achievement, the
    // description the text of the node's name, the picture the node's.
    void SetAchievement(Node* rankNode);
    void OnPost();

    std::string achievementId;
    // Owned by the toolkit; null when the map lacks them.
    KTGUI::GUIText* scoreHeader = nullptr;
    KTGUI::GUIText* scoreInfo = nullptr;
    KTGUI::GUIText* scorePicture = nullptr;
};
