/*
 * Loads a set of page maps from an XML list and shows one at a time by registering its scene nodes
 * on the window's layer and taking the other pages' nodes out. LoadPages fills the sorted page
 * map; from then on the iterator current alone decides what ShowCurrentPage draws and which
 * buttons UpdateButtons enables. Pages may be loaded before or after Init. ownAlpha_ is keyed by
 * node pointers, so it has to change together with pages.
 */
#include "menus/WidgetHelp.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "menus/SideMenuRules.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <tinyxml2.h>

namespace {

// Keeps the trailing separator so that a file name can be appended: "maps/help.xml" gives "maps/",
// a bare "help.xml" gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

WidgetHelp::WidgetHelp() : WidgetDialog(std::string())
{
    // Works while the game is paused or a menu is shown.
    menuFlag = true;
}

WidgetHelp::~WidgetHelp() { ReleasePages(); }

void WidgetHelp::LoadContent(const std::string& mapFile)
{
    LoadPages(JoinPath(FolderOf(mapFile), GetPagesFileName()));
}

bool WidgetHelp::LoadPages(const std::string& path)
{
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, ResolveResourcePath(path))) {
        // A game may have no pages; a broken file is worth a warning.
        WarnXmlLoadFailure(document, path, true);
        return false;
    }
    pagesPath = path;
    // LoadPage moves the shared search folder to each page's own folder, so the list's folder is
    // set again before every entry and the caller's is put back after the loop.
    const std::string savedFolder = GetResourceSearchFolder();
    for (const PageEntry& entry : ReadPageList(document)) {
        SetResourceSearchFolder(FolderOf(path));
        LoadPage(ResolveResourcePath(entry.mapFile), entry.id);
    }
    SetResourceSearchFolder(savedFolder);
    current = pages.begin();
    ShowCurrentPage();
    return true;
}

void WidgetHelp::LoadPage(const std::string& path, const std::string& id)
{
    auto page = std::make_unique<LMap>();
    SetResourceSearchFolder(FolderOf(path));
    if (!page->Load(path))
        return;
    // The hook runs before the loop below, so the transparencies recorded there include its
    // changes to the nodes.
    PreparePage(*page);
    page->DisableLayerOneNodes();
    for (Node* node : page->AllNodes()) {
        node->Unregister();
        node->layer = layer;
        ownAlpha_[node] = node->entity.transparency;
    }
    auto stored = pages.find(id);
    if (stored != pages.end()) {
        // The old page goes with the assignment below, so its node addresses must leave ownAlpha_
        // first. Replacing the value in place keeps the iterator current valid.
        for (Node* node : stored->second->AllNodes())
            ownAlpha_.erase(node);
        stored->second = std::move(page);
    } else {
        pages.emplace(id, std::move(page));
    }
    OnPageAdded(id, path);
}

void WidgetHelp::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    nextButton = CreateButton("ButtonNext");
    prevButton = CreateButton("ButtonPrev");
    CreateButton("ButtonClose");
    // Pages read before the layer was known move to it.
    for (auto& page : pages)
        for (Node* node : page.second->AllNodes()) {
            // Nodes are taken out before their layer changes; ShowCurrentPage registers the
            // current page's nodes again.
            node->Unregister();
            node->layer = layer;
        }
    ShowCurrentPage();
    UpdateButtons();
}

void WidgetHelp::OnShow()
{
    WidgetDialog::OnShow();
    UpdateButtons();
}

void WidgetHelp::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
}

bool WidgetHelp::OnEscape()
{
    if (!shown)
        return false;
    RequestHide(false);
    return true;
}

void WidgetHelp::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonNext")
        NextPage();
    else if (control == "ButtonPrev")
        PrevPage();
    else if (control == "ButtonClose")
        OnCloseButton(element, x, y, button);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetHelp::NextPage()
{
    if (pages.size() < 2)
        return;
    if (current != pages.end() && std::next(current) != pages.end()) {
        ++current;
        ShowCurrentPage();
        OnPageChanged(current->first);
    }
    UpdateButtons();
}

void WidgetHelp::PrevPage()
{
    if (pages.size() < 2)
        return;
    if (current != pages.begin() && current != pages.end()) {
        --current;
        ShowCurrentPage();
        OnPageChanged(current->first);
    }
    UpdateButtons();
}

void WidgetHelp::UpdateButtons()
{
    // Guards std::next, which must not be called on end(). Of the pages a, b and c, both buttons
    // work on b and only Prev on c.
    const bool any = !pages.empty() && current != pages.end();
    if (nextButton)
        nextButton->enabled = any && std::next(current) != pages.end();
    if (prevButton)
        prevButton->enabled = any && current != pages.begin();
}

std::string WidgetHelp::CurrentPageId() const { return current != pages.end() ? current->first : std::string(); }

LMap* WidgetHelp::CurrentPage() const { return current != pages.end() ? current->second.get() : nullptr; }

void WidgetHelp::ShowCurrentPage()
{
    for (auto it = pages.begin(); it != pages.end(); ++it)
        for (Node* node : it->second->AllNodes()) {
            if (it != current) {
                node->Unregister();
                continue;
            }
            node->layer = layer;
            // An own transparency of 200 at window alpha 128 gives 200 * 128 / 255 = 100; dividing
            // first would give 0.
            node->SetTransparency(ownAlpha_[node] * alpha_ / 255);
            node->Register();
        }
}

void WidgetHelp::OnAlphaChanged(int alpha)
{
    // Kept for ShowCurrentPage, so that a page turned to later gets the window's present alpha.
    alpha_ = alpha;
    if (LMap* page = CurrentPage())
        for (Node* node : page->AllNodes())
            node->SetTransparency(ownAlpha_[node] * alpha / 255);
}

// Nodes are unregistered before clear() destroys their maps, and current is reset because clear()
// invalidates it. pagesPath stays, so Refresh can read the list again.
void WidgetHelp::ReleasePages()
{
    for (auto& page : pages)
        for (Node* node : page.second->AllNodes())
            node->Unregister();
    pages.clear();
    ownAlpha_.clear();
    current = pages.end();
}

void WidgetHelp::ReleaseControls()
{
    ReleasePages();
    nextButton = prevButton = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetHelp::Refresh()
{
    if (!pagesPath.empty())
        LoadPages(pagesPath);
    UpdateButtons();
}
