// The frame check: every window of the layout map is opened over the valley
// and every puzzle is entered, and each is looked at as laid out on the
// screen: no two of a window's controls overlap (but a button drawn, and so
// hit, above a click-anywhere area), every control lies inside its window
// and the screen, a drawn button stands on its window's pictures, no text of a reading window lies under its page's pictures, no
// piece of a puzzle touches the frame's rim, nothing a player clicks lies
// under the interface buttons (the hint, notepad and menu buttons, or the
// puzzle frame's own), and no text is cut at its box, descenders included (the
// text nodes' and the GUI texts' warning). In every scene level each thing a
// player clicks lies wholly on the screen. Over a modal window nothing is
// drawn but the window (a picture the game puts over its interface stays
// under it), and nothing under it reacts to the mouse: neither a thing of
// the scene nor a button of the windows below. A frame of each is kept to
// be looked at.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "engine/GUIManager.h"
#include "engine/Rendering.h"
#include "engine/Surface.h"
#include "engine/TTFFont.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIElement.h"
#include "engine/gui/GUIListBox.h"
#include "menus/WidgetDocumentViewer.h"
#include "menus/WidgetFileCopy.h"
#include "menus/WidgetHelp.h"
#include "minigames/MiniGame.h"
#include "minigames/MiniGameManager.h"
#include "quest/Document.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "tests/support/TestSupport.h"
#include "widgets/BaseGUI.h"
#include "widgets/InGamePopups.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetDialog.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
// Frames for a window to fade in, and for a puzzle to be entered.
constexpr int kWindowSettle = 25;
constexpr int kPuzzleSettle = 70;

struct Box {
    std::string what;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Overlaps(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool OnScreen() const { return left >= 0 && top >= 0 && right <= 1024 && bottom <= 768; }
    std::string Describe() const
    {
        return what + " (" + std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(right) + ","
            + std::to_string(bottom) + ")";
    }
};

// The visible controls of a shown window, on the screen. Empty texts draw
// nothing and are left out.
std::vector<Box> Controls(const std::string& window)
{
    std::vector<Box> boxes;
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* found = windows ? windows->FindWidget(window) : nullptr;
    if (!found || !found->shown)
        return boxes;
    GUIManager* toolkit = GUIManager::Instance();
    for (const std::string& name : toolkit->GetNames(found->layer)) {
        KTGUI::GUIElement* element = toolkit->Find(name, found->layer);
        if (!element || !element->show || element->IsBoxEmpty())
            continue;
        if (dynamic_cast<KTGUI::GUIText*>(element) && element->GetText().find_first_not_of(L' ') == std::wstring::npos)
            continue;
        boxes.push_back(Box { window + "/" + name, found->x + element->left, found->y + element->top,
            found->x + element->right, found->y + element->bottom });
    }
    return boxes;
}

bool IsButton(const std::string& window, const std::string& what)
{
    WidgetBase* found = WidgetManager::Instance()->FindWidget(window);
    if (!found)
        return false;
    KTGUI::GUIElement* element = GUIManager::Instance()->Find(what.substr(window.size() + 1), found->layer);
    return element && !dynamic_cast<KTGUI::GUIText*>(element);
}

void Fault(const std::string& text) { LogLine("frame check: " + text); }

KTGUI::GUIElement* ElementOf(const std::string& window, const Box& box)
{
    WidgetBase* found = WidgetManager::Instance()->FindWidget(window);
    return found ? GUIManager::Instance()->Find(box.what.substr(window.size() + 1), found->layer) : nullptr;
}

// A button without a picture as large as its window: a click anywhere on
// the window (a story page's way on).
bool ClickAnywhere(const std::string& window, const Box& box, const Box& frame)
{
    KTGUI::GUIElement* element = ElementOf(window, box);
    return element && !element->skin && IsButton(window, box.what) && box.left <= frame.left && box.top <= frame.top
        && box.right >= frame.right && box.bottom >= frame.bottom;
}

// Whether the first control is drawn above the second in its window's layer.
bool DrawnAbove(const std::string& window, const Box& upper, const Box& lower)
{
    WidgetBase* found = WidgetManager::Instance()->FindWidget(window);
    KTGUI::GUIElement* up = ElementOf(window, upper);
    KTGUI::GUIElement* down = ElementOf(window, lower);
    if (!found || !up || !down)
        return false;
    const std::vector<ENG_RenderingObject*> order = Rendering::Instance()->DrawingOrder(found->layer);
    const auto at = [&](const KTGUI::GUIElement* e) { return std::find(order.begin(), order.end(), e) - order.begin(); };
    return at(up) > at(down);
}

// The elements of a document of that name, in document order.
std::vector<const tinyxml2::XMLElement*> ElementsInOrder(const tinyxml2::XMLDocument& document, const std::string& name)
{
    std::vector<const tinyxml2::XMLElement*> found;
    std::vector<const tinyxml2::XMLElement*> todo { document.RootElement() };
    while (!todo.empty()) {
        const tinyxml2::XMLElement* e = todo.back();
        todo.pop_back();
        for (const tinyxml2::XMLElement* c = e ? e->LastChildElement() : nullptr; c; c = c->PreviousSiblingElement())
            todo.push_back(c);
        if (e && name == e->Name())
            found.push_back(e);
    }
    return found;
}

// The window elements of the layout map, in its order.
std::vector<const tinyxml2::XMLElement*> LayoutWidgetElements(const tinyxml2::XMLDocument& layout)
{
    std::vector<const tinyxml2::XMLElement*> widgets;
    for (const tinyxml2::XMLElement* e : ElementsInOrder(layout, "widget"))
        if (e->Attribute("id"))
            widgets.push_back(e);
    return widgets;
}

// The game modes the layout map shows a window in (none for a window shown
// when asked for, over whatever mode is on).
std::vector<std::string> ShowModes(const std::string& window)
{
    tinyxml2::XMLDocument layout;
    layout.LoadFile(test::ResourcesPath("maps/GUI/Inventory.xml").c_str());
    std::vector<std::string> modes;
    for (const tinyxml2::XMLElement* e : LayoutWidgetElements(layout)) {
        if (window != e->Attribute("id"))
            continue;
        for (const tinyxml2::XMLElement* show = e->FirstChildElement("show"); show;
             show = show->NextSiblingElement("show"))
            if (const char* mode = show->Attribute("mode"))
                modes.push_back(mode);
    }
    return modes;
}

// Whether the two windows can be up together: not when each shows in game
// modes of its own and they share none (the frame of the puzzles and the
// notepad's column, say, each with the menu button in one place).
bool ShownTogether(const std::string& a, const std::string& b)
{
    const std::vector<std::string> modesA = ShowModes(a), modesB = ShowModes(b);
    if (modesA.empty() || modesB.empty())
        return true;
    return std::any_of(modesA.begin(), modesA.end(),
        [&](const std::string& mode) { return std::find(modesB.begin(), modesB.end(), mode) != modesB.end(); });
}

// The checks of one window's controls: inside the screen and the window,
// apart from each other, and (when it is not one of them) apart from the
// interface buttons.
void CheckWindow(const std::string& window, const std::vector<std::string>& interfaceWindows)
{
    const std::vector<Box> boxes = Controls(window);
    WidgetBase* shown = WidgetManager::Instance()->FindWidget(window);
    const Box frame { window, shown ? shown->x : 0, shown ? shown->y : 0, shown ? shown->x + shown->width : 0,
        shown ? shown->y + shown->height : 0 };
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i].OnScreen())
            Fault(boxes[i].Describe() + " lies outside the screen");
        if (boxes[i].left < frame.left || boxes[i].top < frame.top || boxes[i].right > frame.right
            || boxes[i].bottom > frame.bottom)
            Fault(boxes[i].Describe() + " lies outside its window " + frame.Describe());
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (!boxes[i].Overlaps(boxes[j]))
                continue;
            // A button over a click-anywhere area is seen and clicked when it
            // is drawn above it (a click reaches the top one first).
            const bool iAll = ClickAnywhere(window, boxes[i], frame), jAll = ClickAnywhere(window, boxes[j], frame);
            if (iAll != jAll) {
                const Box& area = iAll ? boxes[i] : boxes[j];
                const Box& button = iAll ? boxes[j] : boxes[i];
                if (!DrawnAbove(window, button, area))
                    Fault(button.Describe() + " lies under the click-anywhere " + area.Describe());
                continue;
            }
            Fault(boxes[i].Describe() + " overlaps " + boxes[j].Describe());
        }
    }
    if (std::find(interfaceWindows.begin(), interfaceWindows.end(), window) != interfaceWindows.end())
        return;
    WidgetBase* self = WidgetManager::Instance()->FindWidget(window);
    if (self && self->IsModal())
        return;
    for (const std::string& other : interfaceWindows) {
        if (!ShownTogether(window, other))
            continue;
        for (const Box& button : Controls(other))
            for (const Box& box : boxes)
                if (IsButton(window, box.what) && box.Overlaps(button))
                    Fault(box.Describe() + " lies under " + button.Describe());
    }
}

// The generated panels carry a lighter band at their top, from 6 pixels to
// 6 + a quarter of their height (tools/mkguipictures): what a dialog shows
// lies either in the band or below it, never across its lower edge.
void CheckBand(const std::string& window)
{
    // Dialogs (the in-game bars put their slots on the band on purpose).
    auto* shown = dynamic_cast<WidgetDialog*>(WidgetManager::Instance()->FindWidget(window));
    if (!shown || !shown->shown || !shown->nodeMap)
        return;
    Node* panel = shown->nodeMap->GetNode("Panel");
    if (!panel || !panel->visible || panel->file.find("images/gui/panel_") == std::string::npos)
        return;
    const int panelTop = int(panel->GetPosY() - panel->GetHotSpotY() * float(panel->GetHeight()));
    const int edge = shown->y + panelTop + 6 + panel->GetHeight() / 4;
    std::vector<Box> things = Controls(window);
    std::vector<Node*> nodes = shown->nodeMap->AllNodes();
    if (auto* help = dynamic_cast<WidgetHelp*>(shown); help && help->CurrentPage())
        for (Node* node : help->CurrentPage()->AllNodes())
            nodes.push_back(node);
    for (Node* node : nodes) {
        auto* text = dynamic_cast<TextNode*>(node);
        if (!text || !text->visible || !text->GetSurface() || text->GetHeight() <= 0)
            continue;
        const int top = int(node->GetPosY() - node->GetHotSpotY() * float(node->GetHeight()));
        things.push_back(Box { window + "/" + node->name, 0, shown->y + top, 0, shown->y + top + node->GetHeight() });
    }
    for (const Box& thing : things)
        if (thing.top < edge && thing.bottom > edge)
            Fault(thing.Describe() + " lies across the lower edge of its window's band at y " + std::to_string(edge));
}

// The boxes, on the screen, of the shown pictures of a map drawn with its
// (0, 0) at (x, y), cut to the rectangle `clip` of the screen when it has
// one.
std::vector<Box> PictureBoxes(LMap* map, int x, int y, const Box& clip)
{
    std::vector<Box> boxes;
    if (!map)
        return boxes;
    for (Node* node : map->AllNodes()) {
        if (!node->visible || !node->enabled || dynamic_cast<TextNode*>(node) || !node->GetSurface()
            || node->GetWidth() <= 0 || node->GetHeight() <= 0)
            continue;
        const int left = x + int(node->GetPosX() - node->GetHotSpotX() * float(node->GetWidth()));
        const int top = y + int(node->GetPosY() - node->GetHotSpotY() * float(node->GetHeight()));
        Box box { node->name, left, top, left + node->GetWidth(), top + node->GetHeight() };
        if (clip.right > clip.left) {
            box = Box { box.what, std::max(box.left, clip.left), std::max(box.top, clip.top),
                std::min(box.right, clip.right), std::min(box.bottom, clip.bottom) };
            if (box.right <= box.left || box.bottom <= box.top)
                continue;
        }
        boxes.push_back(box);
    }
    return boxes;
}

bool Inside(const std::vector<Box>& pictures, int x, int y)
{
    return std::any_of(pictures.begin(), pictures.end(),
        [&](const Box& b) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; });
}

// A drawn button of a window drawn on pictures (a panel, a book, a
// notepad) stands on them: one that hangs below a book or beside a panel
// is lost in the game behind. Windows without pictures of their own (the
// interface's round buttons, the information map) are left out.
void CheckOnPictures(const std::string& window)
{
    auto* shown = dynamic_cast<WidgetBaseMap*>(WidgetManager::Instance()->FindWidget(window));
    if (!shown || !shown->shown || !shown->nodeMap)
        return;
    const std::vector<Box> pictures = PictureBoxes(shown->nodeMap.get(), shown->x, shown->y, Box {});
    if (pictures.empty())
        return;
    for (const Box& control : Controls(window)) {
        KTGUI::GUIElement* element
            = GUIManager::Instance()->Find(control.what.substr(window.size() + 1), shown->layer);
        // Buttons with a picture of their own (a bare click area, as the
        // task list's tab, draws nothing).
        auto* button = dynamic_cast<KTGUI::GUIButtonEx*>(element);
        if (!button || !button->CurrentSkin())
            continue;
        const int right = control.right - 1, bottom = control.bottom - 1;
        if (!Inside(pictures, control.left, control.top) || !Inside(pictures, right, control.top)
            || !Inside(pictures, control.left, bottom) || !Inside(pictures, right, bottom))
            Fault(control.Describe() + " does not stand on its window's pictures");
    }
}

// A reading window draws its page over everything of its own: a text of
// the window under a picture of the page cannot be read.
void CheckTextsOverPages(const std::string& window)
{
    WidgetBase* shown = WidgetManager::Instance()->FindWidget(window);
    if (!shown || !shown->shown)
        return;
    std::vector<Box> pictures;
    const Box whole { "", shown->x, shown->y, shown->x + shown->width, shown->y + shown->height };
    if (auto* information = dynamic_cast<WidgetInformationMap*>(shown))
        pictures = PictureBoxes(information->pageMap, shown->x, shown->y, whole);
    else if (auto* viewer = dynamic_cast<WidgetDocumentViewer*>(shown);
             viewer && viewer->chaptersTab && viewer->chaptersTab->IsActive()) {
        if (!viewer->spread)
            pictures = PictureBoxes(viewer->currentPage, shown->x, shown->y, whole);
        else
            for (const auto& [page, rect] :
                { std::pair { viewer->leftPage, viewer->leftRect }, std::pair { viewer->rightPage, viewer->rightRect } }) {
                const Box clip { "", shown->x + rect.left, shown->y + rect.top, shown->x + rect.right,
                    shown->y + rect.bottom };
                for (const Box& box : PictureBoxes(page, clip.left, clip.top, clip))
                    pictures.push_back(box);
            }
    }
    for (const Box& control : Controls(window)) {
        KTGUI::GUIElement* element
            = GUIManager::Instance()->Find(control.what.substr(window.size() + 1), shown->layer);
        if (!dynamic_cast<KTGUI::GUIText*>(element))
            continue;
        for (const Box& picture : pictures)
            if (control.Overlaps(picture))
                Fault(control.Describe() + " lies under the page's picture " + picture.Describe());
    }
}

// The texts a window draws, on the screen, each with whether it is a
// control of its own (a text control, whose box the control check keeps
// apart from the others): the text nodes of its map and each row of its
// lists, as drawn: a wrapped row reaches as far down as its lines, a text
// of one line no further aside than that line.
struct DrawnText {
    Box box;
    bool control = false;
};

// The part of a text's box its one line takes, placed as its alignment
// places it; the whole box for a text of several lines.
Box Inked(const Box& box, const std::string& fontName, const std::wstring& text, int flags)
{
    TTF_Font* font = TTF_FontManager::Instance()->GetFont(fontName);
    const int width = box.right - box.left;
    if (!font || text.empty() || width <= 0)
        return box;
    font->LoadGlyphs(text);
    int lines = 0, height = 0;
    font->MeasureText(text, width, (flags & TTF_WRAP) != 0, 0.0f, false, lines, height);
    if (lines != 1)
        return box;
    const int inked = std::min(font->GetTextWidth(text, 0.0f, false), width);
    Box line = box;
    if (flags & TTF_ALIGN_HCENTER)
        line.left = box.left + (width - inked) / 2;
    else if (flags & TTF_ALIGN_RIGHT)
        line.left = box.right - inked;
    line.right = line.left + inked;
    return line;
}

std::vector<DrawnText> DrawnTexts(const std::string& window)
{
    std::vector<DrawnText> texts;
    WidgetBase* shown = WidgetManager::Instance()->FindWidget(window);
    if (!shown || !shown->shown)
        return texts;
    GUIManager* toolkit = GUIManager::Instance();
    for (const std::string& name : toolkit->GetNames(shown->layer)) {
        KTGUI::GUIElement* element = toolkit->Find(name, shown->layer);
        if (!element || !element->show)
            continue;
        if (auto* list = dynamic_cast<KTGUI::GUIListBox*>(element)) {
            const int rows = list->RowsShown();
            for (int r = 0; r < rows; ++r) {
                const KTGUI::GUIListBox::Item* item = list->GetItem(list->firstVisible + r);
                if (!item || !item->image)
                    continue;
                const int left = shown->x + list->left + list->marginLeft + list->paddingLeft;
                const int top = shown->y + list->RowTop(r) + list->paddingTop + item->imageOffset;
                texts.push_back({ Box { window + "/" + name + " row " + std::to_string(r), left, top,
                                      left + item->image->Width(), top + item->image->Height() },
                    false });
            }
        } else if (dynamic_cast<KTGUI::GUIText*>(element)
            && element->GetText().find_first_not_of(L' ') != std::wstring::npos) {
            texts.push_back({ Inked(Box { window + "/" + name, shown->x + element->left, shown->y + element->top,
                                        shown->x + element->right, shown->y + element->bottom },
                                  element->fontName, element->GetText(), element->formatFlags),
                true });
        }
    }
    if (auto* map = dynamic_cast<WidgetBaseMap*>(shown); map && map->nodeMap)
        for (Node* node : map->nodeMap->AllNodes()) {
            auto* text = dynamic_cast<TextNode*>(node);
            if (!text || !text->visible || !text->GetSurface() || text->GetWidth() <= 0 || text->GetHeight() <= 0)
                continue;
            const int left = shown->x + int(node->GetPosX() - node->GetHotSpotX() * float(node->GetWidth()));
            const int top = shown->y + int(node->GetPosY() - node->GetHotSpotY() * float(node->GetHeight()));
            texts.push_back({ Inked(Box { window + "/" + node->name, left, top, left + node->GetWidth(),
                                        top + node->GetHeight() },
                                  text->font, text->text, text->layoutFlags),
                false });
        }
    return texts;
}

// No text of a window is drawn over another: two rows of a list, a text
// of its map and a row or a control.
void CheckTextOverText(const std::string& window)
{
    const std::vector<DrawnText> texts = DrawnTexts(window);
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (!(texts[i].control && texts[j].control) && texts[i].box.Overlaps(texts[j].box))
                Fault("text " + texts[i].box.Describe() + " is drawn over text " + texts[j].box.Describe());
}

// The window ids of the layout map, in its order.
std::vector<std::string> LayoutWindows()
{
    tinyxml2::XMLDocument layout;
    layout.LoadFile(test::ResourcesPath("maps/GUI/Inventory.xml").c_str());
    std::vector<std::string> ids;
    for (const tinyxml2::XMLElement* e : LayoutWidgetElements(layout))
        ids.push_back(e->Attribute("id"));
    return ids;
}

// The puzzle levels of the level list.
std::vector<std::string> PuzzleLevels()
{
    tinyxml2::XMLDocument list;
    list.LoadFile(test::ResourcesPath("quitem/LevelList.xml").c_str());
    std::vector<std::string> ids;
    for (const tinyxml2::XMLElement* level = list.RootElement()->FirstChildElement("Level"); level;
         level = level->NextSiblingElement("Level"))
        if (const char* id = level->Attribute("id"); id && std::string(id).compare(0, 2, "MG") == 0)
            ids.push_back(id);
    return ids;
}

// The minigame frame's rim (12 pixels round the screen) and the gap a
// piece keeps from it.
constexpr int kRimClear = 12 + 4;

// The puzzle's clickable pieces: on the screen, clear of the frame's rim
// and not under the frame's buttons.
void CheckPuzzle(const std::string& level)
{
    MiniGameManager* manager = MiniGameManager::Peek();
    if (!manager || !manager->Running()) {
        Fault(level + " does not run");
        return;
    }
    const std::vector<Box> frame = Controls("Minigame");
    for (const NodeHandle& handle : manager->nodes) {
        Node* node = handle.Get();
        if (!node || !node->visible || !node->registered || !node->hitMask)
            continue;
        const int w = node->GetWidth(), h = node->GetHeight();
        const int left = int(node->GetPosX() - node->GetHotSpotX() * float(w));
        const int top = int(node->GetPosY() - node->GetHotSpotY() * float(h));
        // Backdrops that fill the screen are not pieces.
        if (w >= 1024 && h >= 768)
            continue;
        const Box piece { level + "/" + node->name, left, top, left + w, top + h };
        // Templates parked wholly off the screen are copied, not clicked.
        if (!piece.Overlaps(Box { "", 0, 0, 1024, 768 }))
            continue;
        // Strips that show a part of themselves at a time (code wheels,
        // number rolls) reach past the screen by design, by how far depends
        // on what they show: a piece is clicked where it shows, which must
        // be more than a sliver.
        const int shownWidth = std::min(piece.right, 1024) - std::max(piece.left, 0);
        const int shownHeight = std::min(piece.bottom, 768) - std::max(piece.top, 0);
        if (shownWidth < std::min(w, 24) || shownHeight < std::min(h, 24))
            Fault(piece.Describe() + " shows too little of itself on the screen");
        // A piece wholly on the screen keeps clear of the frame's gold rim:
        // one that touches it looks stuck in the frame.
        if (piece.OnScreen()
            && (piece.left < kRimClear || piece.top < kRimClear || piece.right > 1024 - kRimClear
                || piece.bottom > 768 - kRimClear))
            Fault(piece.Describe() + " touches the frame's rim");
        const Box shown { piece.what, std::max(piece.left, 0), std::max(piece.top, 0), std::min(piece.right, 1024),
            std::min(piece.bottom, 768) };
        for (const Box& button : frame)
            if (shown.Overlaps(button))
                Fault(piece.Describe() + " lies under " + button.Describe());
    }
}

// The levels played in a scene of their own (quest, hidden-object and
// find-the-pieces levels), each with the game mode it is played in.
std::vector<std::pair<std::string, std::string>> SceneLevels()
{
    tinyxml2::XMLDocument list;
    list.LoadFile(test::ResourcesPath("quitem/LevelList.xml").c_str());
    std::vector<std::pair<std::string, std::string>> levels;
    for (const tinyxml2::XMLElement* level = list.RootElement()->FirstChildElement("Level"); level;
         level = level->NextSiblingElement("Level")) {
        const char* id = level->Attribute("id");
        const char* mode = level->Attribute("GameModeT");
        if (id && mode && level->Attribute("nodeMapFile")
            && (std::string(mode) == "quest" || std::string(mode) == "hog" || std::string(mode) == "frog"))
            levels.emplace_back(id, mode);
    }
    return levels;
}

// Where a thing's picture can reach on the screen: its box, or, turned,
// every point within its diagonal of its position.
Box Reach(Node* node)
{
    const float w = float(node->GetWidth()) * std::abs(node->GetScaleX());
    const float h = float(node->GetHeight()) * std::abs(node->GetScaleY());
    if (node->GetAngleZ() == 0.0f) {
        const int left = int(std::floor(node->GetPosX() - node->GetHotSpotX() * w));
        const int top = int(std::floor(node->GetPosY() - node->GetHotSpotY() * h));
        return Box { node->name, left, top, left + int(std::ceil(w)) + 1, top + int(std::ceil(h)) + 1 };
    }
    const int r = int(std::ceil(std::hypot(w, h))) + 1;
    const int x = int(node->GetPosX()), y = int(node->GetPosY());
    return Box { node->name, x - r, y - r, x + r, y + r };
}

// The first point of the area where a click finds the thing, if any.
bool HitIn(Node* node, const Box& area, int& hitX, int& hitY)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (node->ContainsPoint(float(x), float(y))) {
                hitX = x;
                hitY = y;
                return true;
            }
    return false;
}

// A sliver of a thing at the very edge of a button's box is not counted:
// the round buttons leave their box's edges clear.
constexpr int kButtonEdge = 4;

// The things a player clicks in a scene level lie wholly on the screen,
// and no button of the interface shown in the level's mode (hint, guide,
// notepad, menu, back, the task list's tab) lies over a point of them: a
// player would not reach it there. The item bars are left out: risen, they
// cover the feet of the things at the bottom on purpose, and fold away
// (what they may hide is the inventory windows' test's).
void CheckLevel(const std::string& level, const std::string& mode)
{
    QUItemManager* quest = QUItemManager::Instance();
    if (!quest->gameMap) {
        Fault(level + " has no map");
        return;
    }
    std::vector<Box> buttons;
    for (const std::string& window : LayoutWindows()) {
        const std::vector<std::string> modes = ShowModes(window);
        if (window == "Inventory" || window == "HOG" || window == "FROG"
            || std::find(modes.begin(), modes.end(), mode) == modes.end())
            continue;
        for (const Box& box : Controls(window))
            if (IsButton(window, box.what))
                buttons.push_back(box);
    }
    const Box screen { "the screen", 0, 0, 1024, 768 };
    for (Node* node : quest->gameMap->AllNodes()) {
        if (!node->hitMask || !node->visible || !node->enabled || dynamic_cast<TextNode*>(node) || !node->GetSurface()
            || node->GetWidth() <= 0 || node->GetHeight() <= 0)
            continue;
        const Box reach = Reach(node);
        // Templates parked wholly off the screen are copied, not clicked.
        if (!reach.Overlaps(screen))
            continue;
        const std::string what = level + "/" + node->name;
        int x = 0, y = 0;
        const Box outside[] = { { "", reach.left, reach.top, std::min(reach.right, 0), reach.bottom },
            { "", std::max(reach.left, 1024), reach.top, reach.right, reach.bottom },
            { "", reach.left, reach.top, reach.right, std::min(reach.bottom, 0) },
            { "", reach.left, std::max(reach.top, 768), reach.right, reach.bottom } };
        for (const Box& part : outside)
            if (HitIn(node, part, x, y)) {
                Fault(what + " reaches off the screen at " + std::to_string(x) + "," + std::to_string(y));
                break;
            }
        for (const Box& button : buttons) {
            const Box under { "", std::max(reach.left, button.left + kButtonEdge),
                std::max(reach.top, button.top + kButtonEdge), std::min(reach.right, button.right - kButtonEdge),
                std::min(reach.bottom, button.bottom - kButtonEdge) };
            if (HitIn(node, under, x, y))
                Fault(what + " lies under " + button.Describe() + " at " + std::to_string(x) + "," + std::to_string(y));
        }
    }
}

// A bright picture the game puts over its interface (the render layer of
// the found-object bursts), left of the hint button where no window
// reaches: under a modal window it is dimmed or hidden like the rest of
// the game.
constexpr int kOverlayX = 60, kOverlayY = 600;

void PutPictureOverTheInterface()
{
    QUItemManager* quest = QUItemManager::Instance();
    if (ImageNode* node = quest->gameMap ? quest->gameMap->AddImageNode(
            test::ResourcesPath("images/scene1/moon.png"), kOverlayX, kOverlayY, 1, 17)
                                         : nullptr) {
        node->name = "t_FrameCheckOverlay";
        node->hitMask = false;
        node->SetVisible(true);
    }
}

// Where the mouse goes under a modal window, when the window leaves the
// point free: a thing of the scene with a tooltip, and an interface button.
struct Probe {
    const char* what;
    int x, y;
};
const Probe kProbes[] = { { "the valley's door", 180, 560 }, { "the hint button", 48, 712 } };

// A window that takes the game over while it is up: a menu, a dialog, a
// question, a reading window (the windows built as dialogs), but not the
// notices that come up by themselves beside the play (the rank, the found
// objects) nor the tutorial's pointers. Nothing under it may react.
bool TakesOver(WidgetBase* window)
{
    return dynamic_cast<WidgetDialog*>(window) && window->name != "WindowScore"
        && window->name != "WindowHOFindedItem";
}

bool Covers(const WidgetBase& window, int x, int y)
{
    return x >= window.x && x < window.x + window.width && y >= window.y && y < window.y + window.height;
}

// What reacted to the mouse below the modal window, or nothing. (The idle
// hint may light a thing of the scene up meanwhile: it answers no mouse.)
std::string ReactionUnder(const std::string& modal)
{
    WidgetManager* windows = WidgetManager::Instance();
    WidgetBase* top = windows->FindWidget(modal);
    GameBoard* board = GameBoard::Instance();
    BaseGUI* gui = BaseGUI::Current();
    if (WidgetBase* tooltip = windows->FindWidget("Tooltip"); tooltip && tooltip->isVisible)
        return "a tooltip shows";
    if (gui && gui->cursorKind > 0)
        return "the pointer changes to kind " + std::to_string(gui->cursorKind);
    if (board->view.hoveredNode)
        return "the scene finds " + board->view.hoveredNode->name + " under the mouse";
    const int number = windows->NumberOf(top);
    for (WidgetBase* window : windows->Widgets()) {
        if (windows->NumberOf(window) >= number || !window->isVisible)
            continue;
        GUIManager* toolkit = GUIManager::Instance();
        for (const std::string& name : toolkit->GetNames(window->layer))
            if (KTGUI::GUIElement* element = toolkit->Find(name, window->layer); element && element->hovered)
                return "the button " + window->name + "/" + name + " lights up";
    }
    return std::string();
}

std::vector<std::string> Faults(const std::vector<std::string>& log)
{
    std::vector<std::string> faults;
    for (const std::string& line : log)
        if ((line.find("frame check: ") != std::string::npos && line.find("frame check: modal ") == std::string::npos
                && line.find("frame check: piece ") == std::string::npos)
            || line.find("does not fit its box") != std::string::npos)
            faults.push_back(line);
    return faults;
}

// Windows left out: the fade, the tooltip and the flying items draw over
// everything and take no clicks.
bool Skipped(const std::string& id) { return id == "Fade" || id == "Tooltip" || id == "WidgetFly"; }

// The message box the layout lays out: its owners make one when they ask
// (the players window's question whether to delete a player).
std::shared_ptr<WidgetDialogBox> g_messageBox;

// A story level: its full-screen way on ("Story") shows only there.
constexpr const char* kStoryLevel = "letter";

// Shows the window as the game does: the skip dialog prepared for its
// question, the copy question asked, the diary's window with the page just
// found, a message box asked, a window that collapses to a screen edge
// expanded and held so.
void Open(const std::string& id)
{
    if (id == "WidgetDialogBox") {
        g_messageBox = WidgetDialogBox::Create(
            "WindowDeletePlayerHeader", WidgetDialogBox::kYesNo, WidgetDialogBox::SharedLayout());
        g_messageBox->name = id;
        g_messageBox->ShowDialog("WindowDeletePlayerMessage", L"Anna", nullptr);
        return;
    }
    WidgetBase* window = WidgetManager::Instance()->FindWidget(id);
    // The diary's first page found, as the first note picked up in the
    // valley unlocks it: the window is placed and sized for that page.
    if (id == "WindowInformationMap") {
        Document* diary = Document::DiaryInstance();
        if (!diary->GetAllPages().empty())
            diary->AddPage(diary->GetAllPages().front());
    }
    if (auto* dialog = dynamic_cast<MiniGameSkipDialog*>(window)) {
        dialog->Prepare();
        dialog->RequestShowDialog();
        return;
    }
    // The copy question with its folder, as the soundtrack's Save asks it.
    if (auto* copy = dynamic_cast<WidgetFileCopy*>(window)) {
        copy->AskCopy("Tindervale_Track_1", "music", "music", "Tindervale_Track_1*");
        return;
    }
    WidgetManager::Instance()->ShowWidget(id, false);
    if (auto* map = dynamic_cast<WidgetBaseMap*>(window); map && map->collapsedSize > 0) {
        map->SetCollapsed(false, true);
        // Kept open while it is looked at (the mouse is elsewhere).
        map->HoldExpanded();
    }
}

TEST(FrameCheck, EveryWindowOfTheLayoutIsLaidOutCleanly)
{
    const std::vector<std::string> interfaceWindows = { "Hint", "Notes" };
    std::vector<std::string> ids = LayoutWindows();
    ASSERT_GT(ids.size(), 20u);
    // The story level's window is seen on that level, after the windows
    // of the valley; the main menu puts the game's own windows away: it
    // comes last.
    auto late = [](const std::string& id) { return id == "Story" ? 1 : id == "MainMenu" ? 2 : 0; };
    std::stable_sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) { return late(a) < late(b); });
    // A player who has chosen a difficulty and answered the tutorial's
    // question: nothing comes up by itself, and the tutorial's question is
    // the game's own when it is opened.
    auto box = std::make_shared<e2e::Sandbox>();
    std::filesystem::create_directories(box->SaveFolder());
    std::ofstream(box->SaveFolder() + "users.xml")
        << "<?xml version=\"1.0\"?>\n<cPManager><mPlayers><Player mName=\"Anna\" mId=\"Anna\" "
           "mActivePlayer=\"1\" mFullScreen=\"0\" mDifficultyLevel=\"resources/difficulties/easy.xml\" "
           "mTutorialEnable=\"0\" mTutorialEnableAsked=\"1\"/></mPlayers></cPManager>\n";
    e2e::Game game(box);
    game.tutorial = true;
    // The mouse rests on a part of the sky where nothing reacts.
    const Probe rest { "the sky", 560, 170 };
    game.At(e2e::GameFrame(kSceneShown - 4), e2e::MoveDesign(rest.x, rest.y));
    game.At(e2e::GameFrame(kSceneShown - 2), [](e2e::Pass&) { PutPictureOverTheInterface(); });
    game.At(e2e::GameFrame(kSceneShown - 1), e2e::Capture("bare"));
    int frame = kSceneShown;
    for (const std::string& id : ids) {
        if (Skipped(id))
            continue;
        // The windows of the game that were up before (the hint and notepad
        // buttons) stay up afterwards.
        auto wasShown = std::make_shared<bool>(false);
        int settle = kWindowSettle;
        if (id == "Story") {
            game.At(e2e::GameFrame(frame), e2e::EnterLevel(kStoryLevel));
            settle = kPuzzleSettle;
        } else
            game.At(e2e::GameFrame(frame), [id, wasShown](e2e::Pass&) {
                WidgetBase* window = WidgetManager::Instance()->FindWidget(id);
                *wasShown = window && window->shown;
                Open(id);
            });
        game.At(e2e::GameFrame(frame + settle), [id, interfaceWindows](e2e::Pass& pass) {
            LogLine("frame check of " + id);
            // A window that did not come up would pass every check unseen.
            if (WidgetBase* window = WidgetManager::Instance()->FindWidget(id); !window || !window->shown)
                Fault(id + " is not shown");
            CheckWindow(id, interfaceWindows);
            CheckBand(id);
            CheckOnPictures(id);
            CheckTextsOverPages(id);
            CheckTextOverText(id);
            WidgetBase* window = WidgetManager::Instance()->FindWidget(id);
            if (window && window->shown && window->IsModal())
                LogLine("frame check: modal " + id + " |");
            pass.Capture(id);
        });
        int at = frame + settle + 1;
        // Under a window that takes the game over the mouse goes to a thing
        // of the scene and to a button below, where the window leaves them
        // free: nothing reacts.
        for (const Probe& probe : kProbes) {
            game.At(e2e::GameFrame(at), [id, probe](e2e::Pass& pass) {
                WidgetBase* window = WidgetManager::Instance()->FindWidget(id);
                if (window && window->shown && TakesOver(window) && !Covers(*window, probe.x, probe.y))
                    e2e::MoveDesign(probe.x, probe.y)(pass);
            });
            game.At(e2e::GameFrame(at + 3), [id, probe](e2e::Pass&) {
                WidgetBase* window = WidgetManager::Instance()->FindWidget(id);
                if (!window || !window->shown || !TakesOver(window) || Covers(*window, probe.x, probe.y))
                    return;
                const std::string reaction = ReactionUnder(id);
                if (!reaction.empty())
                    Fault(id + ": with the mouse on " + probe.what + " under it, " + reaction);
            });
            at += 4;
        }
        game.At(e2e::GameFrame(at), e2e::MoveDesign(rest.x, rest.y));
        // Closed again, with any message box it opened (the players window
        // asks for a name), so that the next window is seen alone.
        game.At(e2e::GameFrame(at + 1), [id, wasShown](e2e::Pass&) {
            for (const std::string& name : { id, std::string("WidgetDialogBox"), std::string("WindowAddPlayerName") })
                if (WidgetBase* window = WidgetManager::Instance()->FindWidget(name);
                    window && window->shown && !(name == id && *wasShown))
                    window->HideNow();
            if (auto* map = dynamic_cast<WidgetBaseMap*>(WidgetManager::Instance()->FindWidget(id));
                map && map->collapsedSize > 0)
                map->ReleaseExpanded();
            // The box leaves the window manager as with the window that
            // made it.
            if (id == "WidgetDialogBox" && g_messageBox) {
                WidgetManager::Instance()->RemoveWidget(g_messageBox.get());
                g_messageBox.reset();
            }
        });
        frame = at + 5;
    }
    game.maxGameFrames = frame + 100;
    // A long run: every window (or puzzle) in turn.
    game.timeoutSeconds = 600;
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const e2e::Image bare = run.Frame("bare");
    ASSERT_FALSE(bare.Empty());
    const int overlay = e2e::Brightness(bare.AtDesign(kOverlayX, kOverlayY));
    EXPECT_GT(overlay, 600) << "the moon put over the interface";
    const std::vector<std::string> log = run.GameLog();
    auto modal = [&](const std::string& id) { return e2e::FindLine(log, "frame check: modal " + id + " |") >= 0; };
    for (const std::string& id : ids) {
        if (Skipped(id))
            continue;
        const e2e::Image image = run.Frame(id);
        image.KeepAsPng("frame_check_window_" + id);
        if (modal(id) && !image.Empty())
            EXPECT_LT(e2e::Brightness(image.AtDesign(kOverlayX, kOverlayY)), overlay * 6 / 10)
                << id << ": the picture over the game's interface shows above this modal window";
    }
    for (const std::string& fault : Faults(log))
        ADD_FAILURE() << fault;
}

// The tasks the quest data gives a player (not the hints), in the order
// they come in its files: those added together stand side by side.
std::vector<std::string> DemoTasks()
{
    std::vector<std::string> ids;
    for (const char* file : { "quitem/scene1_item.xml", "quitem/LevelList.xml" }) {
        tinyxml2::XMLDocument data;
        data.LoadFile(test::ResourcesPath(file).c_str());
        for (const tinyxml2::XMLElement* e : ElementsInOrder(data, "task"))
            if (e->Attribute("taskID", "addTask") && e->Attribute("text") && !e->Attribute("val1", "1"))
                ids.push_back(e->Attribute("text"));
    }
    return ids;
}

// Every task list a player can meet: the task list open in the valley,
// holding in turn each run of three of the demo's tasks (every task above
// and below others, every batch the data adds at once).
TEST(FrameCheck, EveryTaskListIsLaidOutCleanly)
{
    const std::vector<std::string> tasks = DemoTasks();
    ASSERT_GE(tasks.size(), 8u);
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown - 4), e2e::MoveDesign(560, 170));
    game.At(e2e::GameFrame(kSceneShown), [](e2e::Pass&) { Open("TasksList"); });
    int frame = kSceneShown + kWindowSettle;
    for (size_t first = 0; first + 1 < tasks.size(); ++first) {
        const std::vector<std::string> shown(tasks.begin() + long(first), tasks.begin() + long(std::min(first + 3, tasks.size())));
        game.At(e2e::GameFrame(frame), [shown](e2e::Pass&) {
            auto* list = dynamic_cast<WidgetTasks*>(WidgetManager::Instance()->FindWidget("TasksList"));
            if (!list) {
                Fault("no task list");
                return;
            }
            list->ClearAll();
            for (const std::string& id : shown)
                list->AddTask(id, 0, false);
        });
        const std::string name = "tasks_" + std::to_string(first);
        game.At(e2e::GameFrame(frame + 3), [name](e2e::Pass& pass) {
            LogLine("frame check of " + name);
            CheckTextOverText("TasksList");
            pass.Capture(name);
        });
        frame += 5;
    }
    game.maxGameFrames = frame + 100;
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    for (size_t first = 0; first + 1 < tasks.size(); ++first) {
        const std::string name = "tasks_" + std::to_string(first);
        EXPECT_GE(e2e::FindLine(log, "frame check of " + name), 0) << name;
        run.Frame(name).KeepAsPng("frame_check_" + name);
    }
    for (const std::string& fault : Faults(log))
        ADD_FAILURE() << fault;
}

TEST(FrameCheck, EveryPuzzleIsLaidOutCleanly)
{
    const std::vector<std::string> levels = PuzzleLevels();
    ASSERT_GE(levels.size(), 19u);
    e2e::Game game;
    int frame = kSceneShown;
    for (const std::string& level : levels) {
        game.At(e2e::GameFrame(frame), e2e::EnterLevel(level));
        game.At(e2e::GameFrame(frame + kPuzzleSettle), [level](e2e::Pass& pass) {
            LogLine("frame check of " + level);
            CheckPuzzle(level);
            CheckWindow("Minigame", {});
            pass.Capture(level);
        });
        // The skip question over the puzzle: the mouse on a piece the
        // question leaves free, and nothing of the puzzle reacts.
        const int asked = frame + kPuzzleSettle + 1;
        game.At(e2e::GameFrame(asked), [](e2e::Pass&) { Open("WindowMiniGameDialog"); });
        auto probed = std::make_shared<std::string>();
        game.At(e2e::GameFrame(asked + kWindowSettle), [level, probed](e2e::Pass& pass) {
            WidgetBase* question = WidgetManager::Instance()->FindWidget("WindowMiniGameDialog");
            MiniGameManager* manager = MiniGameManager::Peek();
            if (!question || !question->shown || !manager)
                return;
            for (const NodeHandle& handle : manager->nodes) {
                Node* node = handle.Get();
                if (!node || !node->visible || !node->registered || !node->hitMask || node->GetWidth() >= 1024)
                    continue;
                // The piece's middle, else a point of it nearer its edge.
                const int cx = int(node->GetPosX()), cy = int(node->GetPosY());
                const int dx = node->GetWidth() * 2 / 5, dy = node->GetHeight() * 2 / 5;
                for (const auto& [x, y] : { std::pair { cx, cy }, std::pair { cx - dx, cy }, std::pair { cx + dx, cy },
                         std::pair { cx, cy - dy }, std::pair { cx, cy + dy } })
                    if (x > 0 && y > 0 && x < 1024 && y < 768 && !Covers(*question, x, y)
                        && node->ContainsPoint(float(x), float(y))) {
                        LogLine("frame check: piece " + node->name + " under the question |");
                        *probed = node->name;
                        e2e::MoveDesign(x, y)(pass);
                        return;
                    }
            }
        });
        game.At(e2e::GameFrame(asked + kWindowSettle + 3), [level, probed](e2e::Pass&) {
            WidgetBase* question = WidgetManager::Instance()->FindWidget("WindowMiniGameDialog");
            if (!question || !question->shown)
                return;
            std::string reaction = ReactionUnder("WindowMiniGameDialog");
            BaseGUI* gui = BaseGUI::Current();
            if (reaction.empty() && gui && gui->overlay.alpha > 0 && gui->overlay.node.Get()
                && gui->overlay.node.Get()->name == *probed)
                reaction = "the piece lights up";
            if (!reaction.empty())
                Fault(level + ": with the mouse on a piece under the skip question, " + reaction);
        });
        game.At(e2e::GameFrame(asked + kWindowSettle + 4), [](e2e::Pass& pass) {
            if (WidgetBase* question = WidgetManager::Instance()->FindWidget("WindowMiniGameDialog"))
                question->HideNow();
            e2e::MoveDesign(512, 10)(pass);
        });
        frame = asked + kWindowSettle + 9;
    }
    game.maxGameFrames = frame + 100;
    // A long run: every window (or puzzle) in turn.
    game.timeoutSeconds = 600;
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    for (const std::string& level : levels)
        run.Frame(level).KeepAsPng("frame_check_puzzle_" + level);
    const std::vector<std::string> log = run.GameLog();
    for (const std::string& level : levels) {
        const int checked = e2e::FindLine(log, "frame check of " + level);
        const int next = checked < 0 ? -1 : e2e::FindLine(log, "frame check of ", checked + 1);
        const int piece = checked < 0 ? -1 : e2e::FindLine(log, "frame check: piece ", checked);
        EXPECT_TRUE(piece >= 0 && (next < 0 || piece < next)) << level << ": no piece under the skip question";
    }
    for (const std::string& fault : Faults(log))
        ADD_FAILURE() << fault;
}

TEST(FrameCheck, EverySceneLevelKeepsItsThingsOnTheScreenAndClearOfTheInterfaceButtons)
{
    const std::vector<std::pair<std::string, std::string>> levels = SceneLevels();
    ASSERT_GE(levels.size(), 5u);
    e2e::Game game;
    int frame = kSceneShown;
    for (const auto& [level, mode] : levels) {
        game.At(e2e::GameFrame(frame), e2e::EnterLevel(level));
        // The mouse on the title, where no bar rises and nothing is held
        // open.
        game.At(e2e::GameFrame(frame + kPuzzleSettle - 5), e2e::MoveDesign(512, 10));
        game.At(e2e::GameFrame(frame + kPuzzleSettle), [level = level, mode = mode](e2e::Pass& pass) {
            LogLine("frame check of " + level);
            CheckLevel(level, mode);
            pass.Capture(level);
        });
        frame += kPuzzleSettle + 5;
    }
    game.maxGameFrames = frame + 100;
    game.CloseAtGameFrame(frame + 2);
    e2e::Result run = game.Run();
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    for (const auto& [level, mode] : levels) {
        EXPECT_GE(e2e::FindLine(log, "frame check of " + level), 0) << level;
        run.Frame(level).KeepAsPng("frame_check_level_" + level);
    }
    for (const std::string& fault : Faults(log))
        ADD_FAILURE() << fault;
}

} // namespace
