#pragma once

#include "engine/Camera2d.h"
#include "quest/GamePort.h"
#include "widgets/WidgetDialog.h"

#include <memory>
#include <string>
#include <vector>

class LMap;
struct InventoryEntry;

// The picture of a found item in the found-items popup: "_find" goes before
// the extension (from the last "." of the file name), or at the end of a
// name without one.
std::string FoundPictureName(const std::string& file);

// One picture of a page: a node's name, position and picture size.
struct PageBox {
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    int width = 0;
    int height = 0;
};

// Where the information map goes for a page: the window's size, its move
// from the layout position (centred on the 1024 x 768 screen), the camera's
// position and the close button's centre.
struct InformationMapPlacement {
    bool resized = false;
    int width = 0;
    int height = 0;
    int moveX = 0;
    int moveY = 0;
    int cameraX = 0;
    int cameraY = 0;
    int closeCentreX = 0;
    int closeCentreY = 0;
};

// The content box of the pictures ("MainFrame" counts from (0, 0) wherever
// it stands; any other picture around its position) widened by the close
// button.
InformationMapPlacement PlaceInformationMap(const std::vector<PageBox>& pictures, int closeWidth, int closeHeight);

// "WindowInformationMap": the diary's active page in a window sized to its
// content and centred on the screen. Any left press or Escape closes it
// (the notepad raises "DiaryViewed"); on hiding the GUI says the page's
// "<page>_text" unless the letters window is up.
class WidgetInformationMap : public WidgetDialog {
public:
    WidgetInformationMap() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    bool OnEscape() override;
    void OnShow() override;
    void OnHide() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    // A reload of the window reads every page of the diary's current chapter
    // that was read before again, with its layer-1 nodes disabled.
    void Refresh() override;
    // The window, then the page map over it.
    void Render() override;
    void Close();
    // Sizes, centres and fills the window for the page map.
    void PlaceFor(LMap* page);

    // The page shown (owned by the diary); null before the first.
    LMap* pageMap = nullptr;
    KTGUI::GUIButtonEx* closeButton = nullptr;
    int closeWidth = 0;
    int closeHeight = 0;
    InformationMapPlacement placement;
};

// "Minigame": the frame around a minigame, collapsed and expanded by its
// "ButtonInfo", showing the level's info page "MGinfo/<level>.xml" from the
// folder of the frame's map.
class WidgetMiniGame : public WidgetBaseMap {
public:
    WidgetMiniGame();
    ~WidgetMiniGame() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void LoadContent(const std::string& file) override;
    void OnHide() override;
    void OnFadeStep() override;
    // At the end of every level entry.
    void LoadInfoMap();
    // The path the info page is read from.
    std::string InfoMapPath() const;

    KTGUI::GUIButtonEx* infoButton = nullptr;
    std::unique_ptr<LMap> infoMap;
    std::string folder;
};

// "WindowHOFindedItem": the popup that presents the item found at the end
// of a hidden-object scene; closing it runs the level's "allFindExit".
class WidgetHOFindedItem : public WidgetDialog {
public:
    WidgetHOFindedItem() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // Escape closes it.
    bool OnEscape() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void OnHide() override;
    // The first found item's title and "_find" picture.
    void ShowFoundItem(const std::vector<InventoryEntry>& found);
};

// "WindowMiniGameDialog": the yes/no question before a minigame is
// skipped. The answer is yes only through "ButtonYes"; "ButtonClose",
// "ButtonNo" and Escape answer no.
class WidgetMiniGameDialog : public WidgetDialog, public MiniGameSkipDialog {
public:
    WidgetMiniGameDialog() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // Escape answers no.
    bool OnEscape() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void OnNo();
    void OnYes();

    // MiniGameSkipDialog.
    void Prepare() override;
    void RequestShowDialog() override { RequestShow(false); }
    bool Answer() const override { return answer; }
    void ClearAnswer() override { answer = false; }
    bool IsDialogShown() const override { return shown || shownRequest; }
    bool IsDialogVisible() const override { return isVisible; }

    bool answer = false;
};

// "Story": the full-screen skip button of story levels, which goes back to
// the level's back level, and the standard menu button above it. A level
// without a back level shows the menu button alone.
class WidgetButtonBackStory : public WidgetBaseMap {
public:
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void OnShow() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

private:
    void ShowSkipByLevel();
};
