/*
 * Holds the in-game pop-up windows and the story skip button. Each window makes sure its buttons
 * exist when it is initialised, catches clicks on them by control name or pointer, and leaves the
 * other clicks to its base class. Most closing paths end in a hide request, and the follow-up
 * work, such as running quest tasks, speaking a page's text or dropping a loaded map, sits in the
 * hide handlers. The information map also measures the diary page it shows, so the page has to be
 * loaded before the window is placed.
 */
#include "widgets/InGamePopups.h"

#include "app/DesignSize.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/gui/GUIButton.h"
#include "quest/Document.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"
#include "widgets/WindowPort.h"

#include <algorithm>
#include <filesystem>

namespace {

// Null while no engine exists, so callers treat a missing engine as no input.
const ENG_Input* Input()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->input.get() : nullptr;
}

bool LeftPressed()
{
    const ENG_Input* input = Input();
    return input && input->mouse[EngineMouse::Left].pressed;
}

bool HasElement(const WidgetBaseMap& window, const std::string& name)
{
    for (const KTGUI::GUIElement* element : window.elements)
        if (element->name == name)
            return true;
    return false;
}

// Null has two meanings here: no element has the name, or the first one that has it is not a
// button. EnsureButton tells the two apart.
KTGUI::GUIButtonEx* FindButton(const WidgetBaseMap& window, const std::string& name)
{
    for (KTGUI::GUIElement* element : window.elements)
        if (element->name == name)
            return dynamic_cast<KTGUI::GUIButtonEx*>(element);
    return nullptr;
}

// The button of the control, built unless the window has it already.
KTGUI::GUIButtonEx* EnsureButton(WidgetBaseMap& window, const std::string& name)
{
    if (KTGUI::GUIButtonEx* button = FindButton(window, name))
        return button;
    // A name already taken by another kind of element gives null instead of a second element with
    // the same name.
    return HasElement(window, name) ? nullptr : window.CreateButton(name);
}

bool HasCurrentPlayer()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    return players && players->GetCurrentPlayer() != nullptr;
}

// The diary's active page and its page map in the current chapter.
std::string ActiveDiaryPage()
{
    Document* diary = Document::DiaryInstance();
    return diary ? diary->GetActivePage() : std::string();
}
LMap* DiaryPageMap(const std::string& pageId)
{
    Document* diary = Document::DiaryInstance();
    if (!diary)
        return nullptr;
    // The chapter is held by reference and the map pointer stays the diary's property, so callers
    // must not delete it.
    const Document::Chapter& chapter = diary->GetCurrentChapter();
    auto found = chapter.find(pageId);
    return found == chapter.end() ? nullptr : found->second.get();
}

} // namespace

std::string FoundPictureName(const std::string& file)
{
    const size_t slash = file.find_last_of("/\\");
    const size_t dot = file.rfind('.');
    // A dot in front of the last slash belongs to a folder: "a.b/key" becomes "a.b/key_find",
    // while "a/key.png" becomes "a/key_find.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file + "_find";
    return file.substr(0, dot) + "_find" + file.substr(dot);
}

// With a single "MainFrame" of 600 x 400 and a close button of 40 x 30, the window becomes 640 x
// 400. It moves to (192, 184), the camera goes to (320, 200) and the button's centre to (620, 15),
// which is the top right corner beside the frame.
InformationMapPlacement PlaceInformationMap(const std::vector<PageBox>& pictures, int closeWidth, int closeHeight)
{
    // The bounds start at the origin, so the box contains (0, 0) whatever the pictures are. A 200
    // x 100 picture centred at (500, 300) covers x from 400 to 600, yet the box is 600 wide.
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (const PageBox& box : pictures) {
        float left = box.x - box.width / 2.0f, top = box.y - box.height / 2.0f;
        float right = box.x + box.width / 2.0f, bottom = box.y + box.height / 2.0f;
        if (box.name == "MainFrame") {
            left = top = 0.0f;
            right = float(box.width);
            bottom = float(box.height);
        }
        minX = std::min(minX, left);
        minY = std::min(minY, top);
        maxX = std::max(maxX, right);
        maxY = std::max(maxY, bottom);
    }
    InformationMapPlacement place;
    const int a = closeWidth + int(maxX - minX);
    const int d = int(maxY - minY);
    // Without pictures the height is 0, so the result is not marked as resized. The move is still
    // filled in, with moveY at 384.
    place.resized = a > 0 && d > 0;
    place.width = a;
    place.height = d;
    place.moveX = 512 - a / 2;
    place.moveY = 384 - d / 2;
    place.cameraX = a / 2;
    place.cameraY = d / 2;
    place.closeCentreX = a - closeWidth / 2;
    place.closeCentreY = closeHeight / 2;
    return place;
}

// ---------------------------------------------------------------------------
// Information map

void WidgetInformationMap::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    // Looked up after the base has initialised, so a button the window has by then is reused
    // instead of built twice.
    closeButton = EnsureButton(*this, "NotepadButtonClose");
    // Without a button both sizes are 0 and PlaceInformationMap adds no strip for it.
    closeWidth = closeButton ? closeButton->Width() : 0;
    closeHeight = closeButton ? closeButton->Height() : 0;
    closeOnMissClick = true;
}

void WidgetInformationMap::Update(int mouseX, int mouseY, bool mouseFree)
{
    // Read before the base's update: a click outside hides the window there
    // (miss-click rule), and that click too is the player's "viewed".
    const bool close = shown && LeftPressed();
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    if (close)
        Close();
}

// Returns true only when the key closed the window; while hidden it leaves Escape unused.
bool WidgetInformationMap::OnEscape()
{
    if (!shown)
        return false;
    Close();
    return true;
}

void WidgetInformationMap::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && element == closeButton) {
        Close();
        return;
    }
    WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetInformationMap::Close()
{
    // The container passes this on to the notepad button. Without a container nobody is told, but
    // the window still hides.
    if (Inventory* container = Inventory::Instance())
        container->OnDiaryViewed();
    RequestHide(false);
}

void WidgetInformationMap::OnShow()
{
    WidgetBaseMap::OnShow();
    if (HasCurrentPlayer()) {
        LMap* page = DiaryPageMap(ActiveDiaryPage());
        // Opening the same page again keeps its loaded nodes. Without a player or an active page
        // the previous map stays and is placed once more.
        if (page && page != pageMap) {
            // The page left behind gives up its nodes, so one page at a time is kept loaded by
            // this window.
            if (pageMap)
                pageMap->Clear();
            pageMap = page;
            if (!page->GetFileName().empty())
                page->Load(page->GetFileName());
            // Has to follow the load, because it works on the nodes that the load has just made.
            page->DisableLayerOneNodes();
        }
    }
    PlaceFor(pageMap);
}

// Nodes without a surface are left out of the measurement. A null page counts as a page without
// pictures.
void WidgetInformationMap::PlaceFor(LMap* page)
{
    std::vector<PageBox> pictures;
    if (page)
        for (Node* node : page->AllNodes())
            if (ENG_Surface* surface = node->GetSurface())
                pictures.push_back(PageBox { node->name, node->x, node->y, surface->Width(), surface->Height() });
    placement = PlaceInformationMap(pictures, closeWidth, closeHeight);
    // An empty content box keeps the window's former size; only its position and the close button
    // are set.
    if (placement.resized) {
        width = screenWidth = placement.width;
        height = screenHeight = placement.height;
        UpdateGeometry();
        ApplyAnchor(placement.width, placement.height);
    }
    MoveTo(placement.moveX, placement.moveY, 0, false);
    if (closeButton) {
        // Turns the centre back into edges. In a window 640 wide, a button 40 wide with its centre
        // at 620 spans 600 to 640.
        closeButton->left = placement.closeCentreX - closeWidth / 2;
        closeButton->top = placement.closeCentreY - closeHeight / 2;
        closeButton->right = closeButton->left + closeWidth;
        closeButton->bottom = closeButton->top + closeHeight;
    }
}

void WidgetInformationMap::Refresh()
{
    Document* diary = Document::DiaryInstance();
    if (!diary)
        return;
    // Pages without a file name are passed over. The others lose their node states in the reload,
    // so layer one is disabled again as in OnShow.
    for (const auto& [id, page] : diary->GetCurrentChapter())
        if (page && !page->GetFileName().empty()) {
            const std::string file = page->GetFileName();
            page->Load(file);
            page->DisableLayerOneNodes();
        }
}

void WidgetInformationMap::Render()
{
    WidgetDialog::Render();
    // The page map is no level map: its nodes are drawn here, in the
    // window's viewport and camera, at the window's fade alpha.
    if (!pageMap || !onScreen || !isVisible || !ApplyViewport())
        return;
    const int alpha = std::clamp(int(fadeValue.current), 0, 255);
    std::vector<Node*> nodes = pageMap->AllNodes();
    // The sort runs on a local list, and being stable it keeps nodes of equal depth in the same
    // order in every frame.
    std::stable_sort(nodes.begin(), nodes.end(), LMap::NodeZLess);
    for (Node* node : nodes) {
        if (!node->visible || !node->enabled)
            continue;
        // The window's alpha replaces the node's own for this one draw and is then put back. A
        // node at 120 is drawn at 255 in a fully faded-in window and holds 120 again afterwards.
        const int own = node->entity.transparency;
        node->SetTransparency(alpha);
        node->entity.Render();
        node->SetTransparency(own);
    }
}

void WidgetInformationMap::OnHide()
{
    WidgetBaseMap::OnHide();
    WidgetManager* manager = WidgetManager::Peek();
    WidgetBase* letters = manager ? manager->FindWidget("WindowLetters") : nullptr;
    // The letters window keeps the page silent, and without a current player there is no page to
    // speak for.
    if ((letters && letters->shown) || !HasCurrentPlayer())
        return;
    // A page "p1" looks up "p1_text" in table 1. A page whose text is empty says nothing.
    const std::string key = ActiveDiaryPage() + "_text";
    UTFTextMap* texts = UTFTextMap::Peek();
    WindowPort* port = WindowPort::Peek();
    BaseGUI* gui = port ? port->gui : nullptr;
    if (texts && gui && !texts->GetText(1, key).wide.empty())
        gui->ShowSay(key, "none", "none", 1);
}

// ---------------------------------------------------------------------------
// Minigame frame

WidgetMiniGame::WidgetMiniGame() : infoMap(std::make_unique<LMap>()) {}

// Defined here because the header only declares LMap, and the unique_ptr needs the full type to
// delete it.
WidgetMiniGame::~WidgetMiniGame() = default;

void WidgetMiniGame::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    infoButton = EnsureButton(*this, "ButtonInfo");
}

void WidgetMiniGame::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // The info button toggles the frame between collapsed and expanded, and the click goes no
    // further.
    if (element && element->name == "ButtonInfo") {
        SetCollapsed(!collapsed, false);
        return;
    }
    WidgetBaseMap::OnControlClick(element, x, y, button);
}

// Keeps just the folder of the map, so "a/b/frame.xml" leaves "a/b". InfoMapPath builds on it.
void WidgetMiniGame::LoadContent(const std::string& file)
{
    folder = std::filesystem::path(file).parent_path().generic_string();
}

std::string WidgetMiniGame::InfoMapPath() const
{
    QULevelManager* levels = QULevelManager::Peek();
    const std::string level = levels ? levels->currentLevelId : std::string();
    // Folder "a/b" and level "lv" give "a/b/MGinfo/lv.xml", with forward slashes on every
    // platform.
    return (std::filesystem::path(folder) / "MGinfo" / (level + ".xml")).generic_string();
}

void WidgetMiniGame::LoadInfoMap()
{
    // Makes up for a folder not set yet by taking it from the frame's own map file.
    if (folder.empty() && !mapFile.empty())
        LoadContent(mapFile);
    // Only a minigame level has an info page; any other level would warn
    // of a missing file at every entry.
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest || quest->gameMode != GameMode::Mini) {
        // Drops the page of an earlier minigame level, which would otherwise stay in the frame.
        infoMap->Clear();
        return;
    }
    infoMap->Load(InfoMapPath(), nullptr, true);
    // The frame draws the page on its own layer, inside its viewport.
    for (Node* node : infoMap->AllNodes()) {
        // The layer number is set first, since reattaching files the node under the layer it
        // names.
        node->layer = layer;
        node->ReattachToLayer();
        // A page loaded in the middle of a fade starts at the frame's present alpha; OnFadeStep
        // carries it on from there.
        node->SetTransparency(std::clamp(int(fadeValue.current), 0, 255));
    }
}

void WidgetMiniGame::OnFadeStep()
{
    WidgetBaseMap::OnFadeStep();
    for (Node* node : infoMap->AllNodes())
        node->SetTransparency(std::clamp(int(fadeValue.current), 0, 255));
}

void WidgetMiniGame::OnHide()
{
    WidgetBaseMap::OnHide();
    // The page is gone after hiding, so LoadInfoMap has to run again before the frame can show
    // one.
    infoMap->Clear();
}

// ---------------------------------------------------------------------------
// Found-item popup

void WidgetHOFindedItem::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    EnsureButton(*this, "HOFindedItemButtonClose");
}

bool WidgetHOFindedItem::OnEscape()
{
    if (!shown)
        return false;
    RequestHide(false);
    return true;
}

void WidgetHOFindedItem::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && element->name == "HOFindedItemButtonClose") {
        OnCloseButton(element, x, y, button);
        return;
    }
    WidgetDialog::OnControlClick(element, x, y, button);
}

// Only the first entry is presented. An empty list leaves the previous title and picture in place.
void WidgetHOFindedItem::ShowFoundItem(const std::vector<InventoryEntry>& found)
{
    if (found.empty())
        return;
    const InventoryEntry& first = found.front();
    // The casts let a layout without these nodes, or with nodes of another kind, pass without
    // effect.
    if (auto* title = dynamic_cast<TextNode*>(nodeMap->GetNode("TitleHOItemFind")))
        title->SetTextById(1, first.itemID);
    if (auto* plane = dynamic_cast<ImageNode*>(nodeMap->GetNode("QUItemPlane")))
        plane->SetImage(FoundPictureName(first.fileSurface));
}

// The tasks hang on the hiding itself, not on the button, so closing by Escape runs them as well.
void WidgetHOFindedItem::OnHide()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->RunAllFindExitTasks();
    WidgetBaseMap::OnHide();
}

// ---------------------------------------------------------------------------
// Minigame skip dialog

void WidgetMiniGameDialog::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    answer = false;
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    for (const char* button : { "ButtonClose", "ButtonNo", "ButtonYes" })
        EnsureButton(*this, button);
}

void WidgetMiniGameDialog::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // A click without an element becomes an empty name, matches no button and goes to the base.
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonClose" || control == "ButtonNo") {
        OnNo();
        return;
    }
    if (control == "ButtonYes") {
        OnYes();
        return;
    }
    WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetMiniGameDialog::OnNo()
{
    // The answer is stored before the hide request, so code that waits for the dialog to disappear
    // finds it settled.
    answer = false;
    RequestHide(false);
}

void WidgetMiniGameDialog::OnYes()
{
    answer = true;
    RequestHide(false);
}

bool WidgetMiniGameDialog::OnEscape()
{
    if (!shown)
        return false;
    OnNo();
    return true;
}

// Forgets the previous answer, so an earlier yes cannot count for the new question. The player is
// left with Yes and No, as the close button is taken away.
void WidgetMiniGameDialog::Prepare()
{
    answer = false;
    if (auto* text = dynamic_cast<TextNode*>(nodeMap->GetNode("MiniGameText")))
        text->SetTextById(1, "WindowSkipMessage");
    if (KTGUI::GUIButtonEx* close = FindButton(*this, "ButtonClose"))
        close->show = 0;
    for (const char* name : { "ButtonYes", "ButtonNo" })
        if (KTGUI::GUIButtonEx* button = FindButton(*this, name))
            button->show = 1;
}

// ---------------------------------------------------------------------------
// Story skip button

void WidgetButtonBackStory::Init(int left, int top, int /*w*/, int /*h*/, int windowLayer, const std::string& windowName)
{
    // The size passed in is ignored; the window spans the whole design area.
    WidgetBaseMap::Init(left, top, kDesignWidth, kDesignHeight, windowLayer, windowName);
    EnsureButton(*this, "ButtonSkipStory");
    // Stays off until the first OnShow has finished, which switches it on for later shows.
    fadeEnabled = false;
}

void WidgetButtonBackStory::ShowSkipByLevel()
{
    // Without a back level there is nowhere to skip to: the page shows only
    // its menu button, which is then the way on. Followed every frame, as a
    // story page may follow another without the window being shown anew.
    QULevelManager* levels = QULevelManager::Peek();
    const bool back = levels && !levels->GetLevelBackID("").empty();
    if (KTGUI::GUIButtonEx* skip = FindButton(*this, "ButtonSkipStory"))
        skip->show = back ? 1 : 0;
}

void WidgetButtonBackStory::Update(int mouseX, int mouseY, bool mouseFree)
{
    // Runs before the base's update, so the base already works with this frame's button state.
    ShowSkipByLevel();
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
}

void WidgetButtonBackStory::OnShow()
{
    // The button is set before the base shows the window, so it does not wait for the first
    // update.
    ShowSkipByLevel();
    WidgetBaseMap::OnShow();
    // Only the first show goes without a fade-in.
    fadeEnabled = true;
}

void WidgetButtonBackStory::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (!element || element->name != "ButtonSkipStory") {
        WidgetBaseMap::OnControlClick(element, x, y, button);
        return;
    }
    // The hide request follows even when there is no quest manager to go back with.
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->GoBackLevel();
    RequestHide(false);
}
