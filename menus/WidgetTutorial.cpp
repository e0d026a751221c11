/*
 * Leads the player through a tutorial chapter with three windows: an overlay whose mask has a hole
 * over the target, a panel with the page's content, and a question about whether the tutorial is
 * wanted. ShowPages starts a chapter, and for each page PointAt finds the target, builds the mask
 * and places arrow and panel; pages without a target are skipped. Clicks and the panel's buttons
 * lead to NextPage or EndChapter, and the overlay reports to Tutorial when it hides. The question
 * keeps its chapter until it is invisible and starts it only after an answer.
 */
#include "menus/WidgetTutorial.h"

#include "quest/BaseResources.h"
#include "app/DesignSize.h"
#include "app/ParseUtils.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "quest/Score.h"
#include "quest/Tutorial.h"
#include "scene/GameBoard.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItemManager.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

const ENG_Input* Input()
{
    // Null without an engine; the two helpers below then answer false.
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->input.get() : nullptr;
}

bool LeftPressed()
{
    const ENG_Input* input = Input();
    return input && input->mouse[EngineMouse::Left].pressed;
}

bool KeyPressed(int key)
{
    const ENG_Input* input = Input();
    return input && input->IsKeyPressed(key);
}

// The interface text of the key; fallback when there is none.
std::wstring InterfaceText(const std::string& key, const std::wstring& fallback)
{
    if (UTFTextMap* texts = UTFTextMap::Peek()) {
        const std::wstring& text = texts->GetText(UTFTextMap::UI, key).wide;
        if (!text.empty())
            return text;
    }
    return fallback;
}

// Lets Init skip a button that the window already has under that name.
bool HasElement(const std::vector<KTGUI::GUIElement*>& elements, const std::string& name)
{
    return std::any_of(
        elements.begin(), elements.end(), [&](const KTGUI::GUIElement* e) { return e->name == name; });
}

std::string FolderOfPath(const std::string& path)
{
    // Both kinds of slash count: "maps/tut/a.xml" gives "maps/tut", and a bare file name gives an
    // empty folder.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void ResetActiveItem()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->ResetActiveItem(true);
}

} // namespace

// ---------------------------------------------------------------- overlay

WidgetTutorialMain::WidgetTutorialMain() = default;

WidgetTutorialMain::~WidgetTutorialMain() { mask.FreeSurfaces(); }

// The size passed in is ignored: the overlay takes the whole design size, since a target may lie
// anywhere on it.
void WidgetTutorialMain::Init(int left, int top, int /*w*/, int /*h*/, int windowLayer, const std::string& windowName)
{
    SetLayer(windowLayer);
    WidgetBaseMap::Init(left, top, kDesignWidth, kDesignHeight, windowLayer, windowName);
    gradientWidth = 20;
    // With the hot spot in the middle, the position and the angle set in PlaceArrowAndPanel refer
    // to the arrow's centre.
    if (Node* arrow = Arrow())
        arrow->SetHotSpot(0.5f, 0.5f);
    heldContainer.clear();
}

// Reads nothing from the file itself; only its folder is used, as the place to search for
// resources.
void WidgetTutorialMain::LoadContent(const std::string& file) { SetResourceSearchFolder(FolderOfPath(file)); }

Node* WidgetTutorialMain::Arrow() const { return nodeMap ? nodeMap->GetNode("Arrow") : nullptr; }

WidgetTutorialInfo* WidgetTutorialMain::PanelWindow() const
{
    WidgetManager* windows = WidgetManager::Peek();
    return windows ? dynamic_cast<WidgetTutorialInfo*>(windows->FindWidget(panelName)) : nullptr;
}

void WidgetTutorialMain::ReadMaskColour(const std::string& text, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a)
{
    // A text that cannot be parsed gives opaque black. All four values are overwritten, so nothing
    // half parsed remains.
    if (!ParseHexColorBytes(text, r, g, b, a)) {
        r = g = b = 0;
        a = 255;
    }
}

void WidgetTutorialMain::ShowPages(std::shared_ptr<const TutorialPages> chapterPages)
{
    pages = std::move(chapterPages);
    page = 0;
    // The first page is tried on its own, and only if it fails does AdvanceToShownPage look
    // further. The order of the tests keeps both from running without pages.
    if (!pages || pages->empty() || !(ShowCurrentPage() || AdvanceToShownPage())) {
        // Nothing of the chapter can be pointed at: it is not shown and not
        // counted, and the tutorial may show the next one.
        pages.reset();
        EndChapter();
        if (Tutorial* tutorial = Tutorial::Peek())
            tutorial->OnOverlayHidden();
        return;
    }
    // By now the current page may be a later one than the first, as pages without a target have
    // been skipped.
    RequestShow(false);
    if (CurrentPage()->resetActiveItem)
        ResetActiveItem();
}

bool WidgetTutorialMain::ShowCurrentPage()
{
    const TutorialPage* current = CurrentPage();
    if (!current)
        return false;
    // A page counts as shown only when PointAt finds its target. The panel may thus briefly hold
    // the content of a page that is skipped; the next page's load replaces it.
    if (WidgetTutorialInfo* panel = PanelWindow())
        panel->LoadPage(current->mapFile);
    return PointAt(*current);
}

bool WidgetTutorialMain::AdvanceToShownPage()
{
    // Each round lets go of the old target and container before the index moves on, so a container
    // held by a page that failed is released too. If page 0 was shown, page 1 has no target and
    // page 2 has one, the loop ends at page 2. An index past the end makes ShowCurrentPage answer
    // false, and the loop then stops.
    while (HasPage()) {
        target = TutorialRect {};
        ReleaseHeldContainer();
        ++page;
        if (ShowCurrentPage())
            return true;
    }
    ReleaseHeldContainer();
    return false;
}

bool WidgetTutorialMain::PointAt(const TutorialPage& current)
{
    int centreX = 0;
    int centreY = 0;
    GameBoard* board = GameBoard::Peek();
    Inventory* container = Inventory::Instance();
    // A page that names a container points at an item inside that inventory window; otherwise the
    // object is a node of the game map.
    if (!current.container.empty()) {
        WidgetBaseMap* window = container ? container->GetWidget(current.container) : nullptr;
        if (!window || !window->isVisible)
            return false;
        // The name is stored before the item is looked up. If the lookup fails, the container is
        // already held expanded, and ReleaseHeldContainer needs the name to undo that.
        heldContainer = current.container;
        window->HoldExpanded();
        WidgetRect rect;
        if (!window->GetItemRect(current.object, rect))
            return false;
        target = TutorialRect { rect.left, rect.top, rect.right, rect.bottom };
        // Integer halves drop the odd pixel: left 100 and right 141 give 100 + 41 / 2 = 120.
        centreX = target.left + (target.right - target.left) / 2;
        centreY = target.top + (target.bottom - target.top) / 2;
    } else {
        Node* node = board && board->gameMap ? board->gameMap->GetNode(current.object) : nullptr;
        if (!node)
            return false;
        centreX = TruncateToInt(node->GetPosX());
        centreY = TruncateToInt(node->GetPosY());
        // The node's position is taken as the centre of the target. A width of 51 gives halves of
        // 25, so the target is 50 wide.
        const int halfW = node->GetWidth() / 2;
        const int halfH = node->GetHeight() / 2;
        target = TutorialRect { centreX - halfW, centreY - halfH, centreX + halfW, centreY + halfH };
    }
    // The mask comes first, because the placement reads the hole's rectangle that SetupMask
    // computes.
    SetupMask();
    PlaceArrowAndPanel(centreX, centreY);
    return true;
}

void WidgetTutorialMain::SetupMask()
{
    ReadMaskColour(
        VarDB::Instance()->GetString("TutorialBackgroundColor", "549beacc"), mask.r, mask.g, mask.b, mask.maskAlpha);
    hole = HoleOverTarget(target, gradientWidth);
    mask.sprite.show = 1;
    // The image is built again for each page, as its radii come from the hole computed for that
    // target.
    mask.BuildImage(hole.gradientRadius, hole.clearRadius, 1.0f, true);
    mask.SetCenter(hole.centreX, hole.centreY);
}

void WidgetTutorialMain::PlaceArrowAndPanel(int targetX, int targetY)
{
    Node* arrow = Arrow();
    WidgetTutorialInfo* panel = PanelWindow();
    // A missing arrow or panel leaves its sizes at their defaults, and the placement is still
    // computed for the other.
    TutorialPlacementSizes sizes;
    if (arrow) {
        sizes.hasArrow = true;
        sizes.arrowWidth = arrow->GetWidth();
        sizes.arrowHeight = arrow->GetHeight();
    }
    if (panel) {
        sizes.panelWidth = panel->width;
        sizes.panelHeight = panel->height;
    }
    // The leading "::" calls the free function. The plain name would find this method, whose
    // parameters do not fit.
    placement = ::PlaceArrowAndPanel(targetX, targetY, hole.rect, sizes);
    if (panel) {
        panel->MoveTo(placement.panelX, placement.panelY, 0, false);
        // A panel still fading out from the last chapter is shown again too.
        if (!panel->shown || !panel->isVisible)
            panel->RequestShow(false);
    }
    if (arrow) {
        arrow->SetPosition(placement.arrowX, placement.arrowY);
        arrow->SetAngleZ(placement.arrowAngle);
    }
}

void WidgetTutorialMain::ReleaseHeldContainer()
{
    // The name doubles as the flag that a container is held. It is cleared even when the window
    // can no longer be found, so each hold is released at most once.
    if (heldContainer.empty())
        return;
    Inventory* container = Inventory::Instance();
    if (WidgetBaseMap* window = container ? container->GetWidget(heldContainer) : nullptr)
        window->ReleaseExpanded();
    heldContainer.clear();
}

void WidgetTutorialMain::NextPage()
{
    // After the last page (while the overlay fades out) there is nothing to
    // go on from.
    if (!HasPage())
        return;
    if (AdvanceToShownPage())
        return;
    // With the pages gone HasPage is false, so further clicks during the fade-out return at the
    // top and cannot count the chapter twice.
    pages.reset();
    page = 0;
    if (WidgetTutorialInfo* panel = PanelWindow())
        panel->RequestHide(false);
    // Only a chapter followed to its end is counted; EndChapter leaves the score alone. The test
    // of shown has to come before RequestHide, which may change it.
    if (Score* score = Score::Peek(); score && shown)
        score->ChangeIndexValue("TutorialChapters", 1, true, false);
    RequestHide(false);
}

// Breaks the chapter off at any page. It releases the held container itself, because
// AdvanceToShownPage, which does so on the normal way out, is not run here.
void WidgetTutorialMain::EndChapter()
{
    pages.reset();
    page = 0;
    RequestHide(false);
    if (WidgetTutorialInfo* panel = PanelWindow())
        panel->RequestHide(false);
    ReleaseHeldContainer();
}

void WidgetTutorialMain::OnHide()
{
    // The base class finishes hiding first, so a chapter started in answer to the call below would
    // not be hidden again by it.
    WidgetBaseMap::OnHide();
    if (Tutorial* tutorial = Tutorial::Peek())
        tutorial->OnOverlayHidden();
}

void WidgetTutorialMain::Update(int mouseX, int mouseY, bool mouseFree)
{
    // A click in the hole always goes on; a click elsewhere does so only when the page is not
    // strict. The mouse position is converted first, because the hole is kept in window
    // coordinates. HasPage guards the second test, as there is no current page once the chapter
    // has ended.
    if (LeftPressed()) {
        int wx = 0, wy = 0;
        ToWindow(mouseX, mouseY, wx, wy);
        if (InsideRect(hole.rect, wx, wy))
            NextPage();
        else if (HasPage() && !CurrentPage()->strict)
            NextPage();
    }
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
}

bool WidgetTutorialMain::HitTest(int mouseX, int mouseY)
{
    if (!WidgetBase::HitTest(mouseX, mouseY))
        return false;
    int wx = 0, wy = 0;
    ToWindow(mouseX, mouseY, wx, wy);
    // The hole does not count as part of the overlay, so a click there can reach what lies
    // beneath. Update still notices it, since it reads the button from the input directly.
    return !InsideRect(hole.rect, wx, wy);
}

void WidgetTutorialMain::Render()
{
    // The arrow is a node of the window's map, so the base class would draw it under the mask. It
    // is hidden for that call, restored before the early return can be taken, and drawn last, on
    // top of the mask.
    Node* arrow = Arrow();
    const uint8_t arrowShown = arrow ? arrow->entity.show : 0;
    if (arrow)
        arrow->entity.show = 0;
    WidgetBaseMap::Render();
    if (arrow)
        arrow->entity.show = arrowShown;
    if (!onScreen || !ApplyViewport())
        return;
    mask.Draw(std::clamp(TruncateToInt(fadeValue.current), 0, 255));
    if (arrow && arrowShown)
        arrow->entity.Render();
}

// ---------------------------------------------------------------- panel

WidgetTutorialInfo::WidgetTutorialInfo() : pageMap(std::make_unique<LMap>()) {}

WidgetTutorialInfo::~WidgetTutorialInfo() = default;

// The size passed in is ignored; the panel keeps its own width and height, which the overlay also
// uses to place it.
void WidgetTutorialInfo::Init(int left, int top, int /*w*/, int /*h*/, int windowLayer, const std::string& windowName)
{
    SetLayer(windowLayer);
    WidgetBaseMap::Init(left, top, width, height, windowLayer, windowName);
    for (const char* control : { "ButtonSkipPage", "ButtonSkipChapter" })
        if (!HasElement(elements, control))
            CreateButton(control);
    // Kept when it exists already, so a repeated Init adds no second header. Without an interface
    // text the window's name is shown.
    if (!header)
        header = CreateTextButton("TextHeader", InterfaceText(windowName, Platform::WideFromUtf8(windowName)));
}

void WidgetTutorialInfo::ReleaseControls()
{
    header = nullptr;
    WidgetBaseMap::ReleaseControls();
}

void WidgetTutorialInfo::LoadPage(const std::string& file)
{
    pageMap->Load(file);
    // Repeated after each load, because the page's nodes are newly loaded and have to take the
    // panel's layer.
    for (Node* node : pageMap->AllNodes())
        node->layer = layer;
}

void WidgetTutorialInfo::Refresh()
{
    // An empty file name means that no page is loaded, which is the state after the panel has
    // become invisible.
    if (!pageMap->GetFileName().empty())
        LoadPage(pageMap->GetFileName());
}

void WidgetTutorialInfo::Render()
{
    WidgetBaseMap::Render();
    if (!onScreen || !ApplyViewport())
        return;
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    for (Node* node : pageMap->AllNodes()) {
        if (!node->entity.show)
            continue;
        // The node's own transparency is scaled by the fade: 200 at alpha 128 gives 128 * 200 /
        // 255 = 100. It is put back after drawing, or the value would shrink with every frame.
        const int own = node->transparency;
        node->SetTransparency(alpha * own / 255);
        node->entity.Render();
        node->SetTransparency(own);
    }
}

void WidgetTutorialInfo::OnVisibilityChanged(bool visible)
{
    WidgetBase::OnVisibilityChanged(visible);
    // The page is dropped only once the panel is invisible, so its content remains to be drawn
    // during the fade-out.
    if (!visible) {
        pageMap->Clear();
        // Nothing to load again after a reload of the windows.
        pageMap->SetFileName(std::string());
    }
}

void WidgetTutorialInfo::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    Tutorial* tutorial = Tutorial::Peek();
    WidgetManager* windows = WidgetManager::Peek();
    // The overlay is looked up anew on each click. When the tutorial has no windows it is null,
    // and the two skip buttons do nothing.
    WidgetTutorialMain* overlay = tutorial && tutorial->HasWindows() && windows
        ? dynamic_cast<WidgetTutorialMain*>(windows->FindWidget("WindowTutorialMain"))
        : nullptr;
    if (control == "ButtonSkipPage") {
        if (overlay)
            overlay->NextPage();
    } else if (control == "ButtonSkipChapter") {
        if (overlay)
            overlay->EndChapter();
    } else {
        WidgetBaseMap::OnControlClick(element, x, y, button);
    }
}

// ---------------------------------------------------------------- question

WidgetTutorialAsk::WidgetTutorialAsk() : WidgetDialog(std::string()) {}

WidgetTutorialAsk::~WidgetTutorialAsk() = default;

void WidgetTutorialAsk::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    pendingChapter.clear();
    for (const char* control : { "ButtonYes", "ButtonNo" })
        if (!HasElement(elements, control))
            CreateButton(control);
    message = CreateText(InterfaceText(windowName + "Message", L"None"), "TextMessage");
    // The text starts transparent and is then brought up by OnFadeStep along with the window.
    if (message) {
        message->alpha = 0;
        message->OnAlphaChanged();
    }
}

void WidgetTutorialAsk::ReleaseControls()
{
    // The toolkit deletes the text with the window's other registrations.
    message = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetTutorialAsk::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    if (message && message->alpha != alpha) {
        message->alpha = uint8_t(alpha);
        message->OnAlphaChanged();
    }
}

void WidgetTutorialAsk::Ask(const std::string& chapterId)
{
    // The chapter is only remembered here; OnVisibilityChanged starts it when the window is gone.
    pendingChapter = chapterId;
    RequestShow(false);
    Update(0, 0, false);
}

void WidgetTutorialAsk::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    // Enter is looked at only while the window stands still, so a key pressed during the fade
    // gives no answer.
    if (!shown || IsAnimating())
        return;
    if (KeyPressed(EngineKey::Enter))
        Answer(true);
}

bool WidgetTutorialAsk::OnEscape()
{
    if (!shown)
        return false;
    // Escape means no. During the fade it is reported as handled without giving an answer.
    if (!IsAnimating())
        Answer(false);
    return true;
}

void WidgetTutorialAsk::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonYes")
        Answer(true);
    else if (control == "ButtonNo")
        Answer(false);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetTutorialAsk::Answer(bool yes)
{
    // Without a current profile the answer is not stored. OnVisibilityChanged then has no answered
    // profile to go by and starts no chapter.
    if (UserPlayersManager::PlayerPtr player = UserPlayersManager::Instance()->GetCurrentPlayer()) {
        player->mTutorialEnableAsked = true;
        player->mTutorialEnable = yes;
        // The answer is kept at once: the question is never asked twice.
        if (BaseResources* resources = BaseResources::Instance())
            resources->SavePlayers(false);
    }
    // A no forgets the chapter before the window hides, so OnVisibilityChanged has nothing to
    // start; a yes leaves it pending.
    if (!yes)
        pendingChapter.clear();
    RequestHide(false);
}

void WidgetTutorialAsk::OnVisibilityChanged(bool visible)
{
    WidgetBase::OnVisibilityChanged(visible);
    if (visible || pendingChapter.empty())
        return;
    // Copied and cleared before ShowChapter runs: should that call lead to a new question, its
    // chapter is not wiped afterwards.
    const std::string chapter = pendingChapter;
    pendingChapter.clear();
    // Hidden without an answer (the level was left): asking again here
    // would only show the question again.
    UserPlayersManager* players = UserPlayersManager::Peek();
    UserPlayersManager::PlayerPtr player = players ? players->PeekCurrentPlayer() : nullptr;
    if (!player || !player->mTutorialEnableAsked)
        return;
    if (Tutorial* tutorial = Tutorial::Peek())
        tutorial->ShowChapter(chapter, true);
}
