/*
 * Shows a document as a book of one page or two facing pages, with a contents view, titles, turn
 * arrows and an enlarged picture on top. The document holds the active page: a turn or chapter
 * click changes it there, ShowPage brings its maps into the page slots, and UpdatePageControls
 * derives arrows and titles from it. Two tabs, contents and pages, fade against each other; a
 * third holds the preview and takes over the input while active. Init creates tabs and buttons,
 * ReleaseControls drops them. The notepad and the guide at the end supply their own documents and
 * hooks.
 */
#include "menus/WidgetDocumentViewer.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Render.h"
#include "quest/Document.h"
#include "widgets/WidgetManager.h"
#include "quest/UserPlayersManager.h"
#include "scene/ControlNode.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "scene/TextNode.h"
#include "widgets/BaseGUI.h"
#include "widgets/CursorKinds.h"
#include "widgets/Inventory.h"

#include <algorithm>
#include <cstdlib>

namespace {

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

float FrameSeconds()
{
    // The frame delta is taken as milliseconds: 16 becomes 0.016 s. Without an engine or renderer
    // no time passes and the fades stand still.
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f;
}

BaseGUI* Gui()
{
    return BaseGUI::Current();
}

// The window's button of that control, built unless it exists already.
KTGUI::GUIButtonEx* EnsureButton(WidgetBaseMap& window, const std::string& name)
{
    // An element of that name that is not a GUIButtonEx gives null; no second element is created
    // beside it.
    for (KTGUI::GUIElement* element : window.elements)
        if (element->name == name)
            return dynamic_cast<KTGUI::GUIButtonEx*>(element);
    return window.CreateButton(name);
}

// The chapter buttons of the viewer join this tab when it is built.
class ContentsTab : public Tab {
public:
    ContentsTab(WidgetDocumentViewer& viewer) : Tab(&viewer, viewer.nodeMap.get(), "Contents"), viewer_(viewer) {}

    void Build() override
    {
        // Chapters count from 1. A chapter whose button is missing from the window's control map
        // is skipped, so a window may offer fewer buttons than the document has chapters.
        // EnsureButton lets Build run again without doubling them.
        for (int n = 1; n <= viewer_.document.GetChapterCount(); ++n) {
            const std::string control = viewer_.GetNamePrefix() + "ButtonChapter_" + std::to_string(n);
            if (viewer_.controlMap && viewer_.controlMap->GetControl(control))
                AddControl(EnsureButton(viewer_, control));
        }
    }

private:
    // The viewer owns this tab, so the reference stays valid for the tab's whole life.
    WidgetDocumentViewer& viewer_;
};

} // namespace

PageControls ComputePageControls(bool spread, int index, int count, bool hasLeftPage, bool hasRightPage)
{
    PageControls controls;
    // The right page of a spread counts as seen. With 5 pages and index 2, a spread tests 1 + 2 +
    // 1 = 4 < 5 and may go on; with 4 pages it tests 4 < 4 and may not, as positions 2 and 3 are
    // both in view.
    controls.nextAllowed = (spread ? 1 : 0) + index + 1 < count;
    // Only from a page after the first: with no page unlocked (index -1)
    // there is nothing to go back to.
    controls.prevAllowed = index > 0;
    // Titles count from 1: index 2 gives pages 3 and 4. Index -1 gives 0 on the left, but with no
    // page unlocked both titles are hidden anyway.
    controls.leftNumber = index + 1;
    controls.rightNumber = index + 2;
    controls.leftTitleShown = hasLeftPage && count > 0;
    controls.rightTitleShown = hasRightPage && count > 0;
    controls.dropPages = count == 0;
    return controls;
}

std::wstring PageTitle(const std::wstring& pattern, int number, int count)
{
    // With the fallback pattern, page 3 of 12 becomes "3/12".
    std::wstring title = pattern.empty() ? std::wstring(L"{pagenum}/{pagescount}") : pattern;
    ReplaceAll(title, L"{pagenum}", std::to_wstring(number));
    ReplaceAll(title, L"{pagescount}", std::to_wstring(count));
    return title;
}

bool OpensOnContents(bool hasChapters, int pageIndex, int unlockedCount)
{
    return hasChapters && pageIndex == unlockedCount;
}

std::string SpreadStart(Document& document, bool spread)
{
    if (spread) {
        // Positions 0 and 1 form the first spread, 2 and 3 the next, so an active page at 3 moves
        // back to 2. The negative index needs its own test because -1 % 2 is -1 in C++, not 1.
        const int index = document.GetPageIndex(document.GetActivePage());
        if (index < 0 || index % 2 == 1)
            document.SetActivePage(document.GetPrevPage(false));
    }
    // Read again from the document, as the step back may have changed it.
    return document.GetActivePage();
}

WidgetRect PageRect(int x, int y, int width, int height)
{
    WidgetRect rect;
    // Right and bottom are built from left and top, so an odd size keeps its full extent: x 400
    // and width 301 give left 250 and right 551.
    rect.left = x - width / 2;
    rect.top = y - height / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

// ---------------------------------------------------------------------------

WidgetDocumentViewer::WidgetDocumentViewer(Document& document) : WidgetDialog(std::string()), document(document) {}

WidgetDocumentViewer::~WidgetDocumentViewer() = default;

// The tabs are built after the base's Init because they take nodeMap as it stands at that moment.
// GetNamePrefix is pure virtual in this class, so the buttons are looked up here and not in the
// constructor.
void WidgetDocumentViewer::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    contentsTab = std::make_unique<ContentsTab>(*this);
    chaptersTab = std::make_unique<Tab>(this, nodeMap.get(), "Chapters");
    previewTab = std::make_unique<SlideShowTab>(this, nodeMap.get(), "Preview");

    const std::string prefix = GetNamePrefix();
    // A control missing from the map gives a null button, which the code that uses these pointers
    // has to allow for.
    auto button = [&](const std::string& control) -> KTGUI::GUIButtonEx* {
        return controlMap && controlMap->GetControl(prefix + control) ? EnsureButton(*this, prefix + control)
                                                                         : nullptr;
    };
    nextButton = button("ButtonNext");
    prevButton = button("ButtonPrev");
    closeButton = button("ButtonClose");
    // HasChapters is asked once, here: a document without chapters at this point leaves the window
    // without a contents button until the next Init.
    contentsButton = document.HasChapters() ? button("ButtonContents") : nullptr;
    // The close button is kept out of the tab, so it does not fade with the pages.
    chaptersTab->AddControl(nextButton);
    chaptersTab->AddControl(prevButton);
    chaptersTab->AddControl(contentsButton);

    leftTitle.Reset(nodeMap ? nodeMap->GetNode("PageTitle") : nullptr);
    rightTitle.Reset(nodeMap ? nodeMap->GetNode("PageTitle2") : nullptr);
    const ControlNode* pageLeft = controlMap ? controlMap->GetControl("Page_Left") : nullptr;
    const ControlNode* pageRight = controlMap ? controlMap->GetControl("Page_Right") : nullptr;
    // One of the two controls alone is not enough; the window then shows single pages.
    spread = pageLeft && pageRight;
    if (spread) {
        auto rect = [](const ControlNode& control) {
            auto number = [&](const char* attribute) {
                // A missing attribute reads as 0, so a control without a size yields an empty
                // rectangle, which RenderPage does not draw.
                return control.HasAttribute(attribute) ? control.GetInt(attribute) : 0;
            };
            return PageRect(number("x"), number("y"), number("width"), number("height"));
        };
        leftRect = rect(*pageLeft);
        rightRect = rect(*pageRight);
        // Each camera gets half the size of its own page: 400 by 600 passes 200 and 300. The zoom
        // follows at draw time.
        leftCamera = ENG_Camera2d((leftRect.right - leftRect.left) / 2, (leftRect.bottom - leftRect.top) / 2);
        rightCamera = ENG_Camera2d((rightRect.right - rightRect.left) / 2, (rightRect.bottom - rightRect.top) / 2);
    }

    contentsTab->Reset();
    chaptersTab->Reset();
    previewTab->Reset();
    // New tabs have missed the window's earlier alpha changes, so they are given the present fade
    // value here.
    contentsTab->SetOwnerAlpha(TruncateToInt(fadeValue.current));
    chaptersTab->SetOwnerAlpha(TruncateToInt(fadeValue.current));
    previewTab->SetOwnerAlpha(TruncateToInt(fadeValue.current));
    hoveredPicture.Reset();
}

void WidgetDocumentViewer::LoadContent(const std::string& mapFile)
{
    // Either kind of slash ends the folder part; a map file without one leaves the folder empty.
    const size_t slash = mapFile.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : mapFile.substr(0, slash);
    const std::string pagesFile = GetPagesFile();
    const std::string path = ResolveResourcePath(JoinPath(folder, pagesFile));
    LogLine("Loading document: " + pagesFile + (document.Load(path) ? " Ok" : " failed!"));
}

// The tabs hold pointers to the window's buttons, so they go first, then the pointers kept here,
// and the base's release comes last. The page slots are not touched; their maps come from the
// document.
void WidgetDocumentViewer::ReleaseControls()
{
    contentsTab.reset();
    chaptersTab.reset();
    previewTab.reset();
    nextButton = prevButton = closeButton = contentsButton = nullptr;
    hoveredButton = nullptr;
    leftTitle.Reset();
    rightTitle.Reset();
    hoveredPicture.Reset();
    WidgetDialog::ReleaseControls();
}

void WidgetDocumentViewer::Refresh()
{
    // The pages in view are read again; the others load when they come
    // into view.
    for (LMap* page : { leftPage, rightPage })
        if (page && !page->GetFileName().empty()) {
            // A copy, so the name does not depend on what Load does to the map it came from.
            const std::string file = page->GetFileName();
            page->Load(file);
            page->DisableLayerOneNodes();
        }
    // Repeats the show, so that slots, titles and arrows match the pages just read.
    if (shown)
        OnShow();
}

// The tabs are null before Init and after ReleaseControls, so each one is checked.
void WidgetDocumentViewer::OnAlphaChanged(int alpha)
{
    for (Tab* tab : { contentsTab.get(), chaptersTab.get(), static_cast<Tab*>(previewTab.get()) })
        if (tab)
            tab->SetOwnerAlpha(alpha);
}

void WidgetDocumentViewer::OnShow()
{
    WidgetDialog::OnShow();
    // SetPageMap leaves a map alone that already sits in its slot. Without dropping the maps
    // first, a changed document would keep its old pages on view.
    if (document.IsChanged()) {
        document.ClearChanged();
        DropPageMaps();
    }
    ShowPage(SpreadStart(document, spread));
    UpdatePageControls();
    if (!contentsTab || !chaptersTab)
        return;
    const bool contents = OpensOnContents(document.HasChapters(), document.GetPageIndex(document.GetActivePage()),
        int(document.GetUnlockedPages().size()));
    contentsTab->FadeTo(contents ? 255 : 0);
    chaptersTab->FadeTo(contents ? 0 : 255);
}

// Puts the page, and in spread mode the one after it, into the slots. False means the slots are
// unchanged, because the id is empty or the document has no map for it.
bool WidgetDocumentViewer::ShowPage(const std::string& id)
{
    if (id.empty())
        return false;
    LMap* map = document.GetPageMap(id);
    // A slide refers to a node of a page map that may be cleared below, so the slides go first.
    if (previewTab)
        previewTab->ClearSlides();
    if (!map)
        return false;
    currentPage = map;
    SetPageMap(map, leftPage);
    if (spread) {
        // The last page may stand alone on the left; the right slot is then emptied.
        const std::string after = document.GetPageAfter(id);
        LMap* right = after.empty() ? nullptr : document.GetPageMap(after);
        if (right) {
            SetPageMap(right, rightPage);
        } else if (rightPage) {
            // The map is cleared unless it has just moved to the left slot, where it is in view.
            if (rightPage != leftPage)
                rightPage->Clear();
            rightPage = nullptr;
        }
    }
    return true;
}

// Loads a map when it enters a slot and clears the one it displaces. Going from A and B to B and
// C, the left slot clears A and takes B without loading it again, since B is still on the right;
// the right slot then leaves B alone and loads C.
void WidgetDocumentViewer::SetPageMap(LMap* map, LMap*& slot)
{
    if (slot == map)
        return;
    // A map that moves to the other slot stays loaded.
    LMap* other = &slot == &leftPage ? rightPage : leftPage;
    if (slot && slot != other)
        slot->Clear();
    slot = map;
    if (map && !map->GetFileName().empty() && map != other) {
        const std::string file = map->GetFileName();
        map->Load(file);
        map->DisableLayerOneNodes();
    }
}

void WidgetDocumentViewer::DropPageMaps()
{
    for (LMap* page : { leftPage, rightPage })
        if (page)
            page->Clear();
    // With empty slots the next ShowPage loads its maps afresh.
    leftPage = rightPage = currentPage = nullptr;
    hoveredPicture.Reset();
}

// Brings arrows and titles in line with the document's active page. It has to follow the change of
// page and slots, since the title flags depend on which slots are filled.
void WidgetDocumentViewer::UpdatePageControls()
{
    const int index = document.GetPageIndex(document.GetActivePage());
    const int count = int(document.GetUnlockedPages().size());
    const PageControls controls = ComputePageControls(spread, index, count, leftPage != nullptr, rightPage != nullptr);
    nextAllowed = controls.nextAllowed;
    prevAllowed = controls.prevAllowed;
    // Update sets the cursor from hoveredButton. An arrow about to vanish under the mouse is
    // forgotten here, without waiting for its leave call.
    if (!nextAllowed && hoveredButton && hoveredButton == nextButton)
        hoveredButton = nullptr;
    if (!prevAllowed && hoveredButton && hoveredButton == prevButton)
        hoveredButton = nullptr;
    ShowTurnArrows();
    SetPageTitle(leftTitle.Get(), controls.leftNumber, count);
    SetPageTitle(rightTitle.Get(), controls.rightNumber, count);
    if (Node* title = leftTitle.Get())
        title->SetVisible(controls.leftTitleShown);
    if (Node* title = rightTitle.Get())
        title->SetVisible(controls.rightTitleShown);
    if (controls.dropPages)
        DropPageMaps();
}

// Update calls this after the chapters tab has moved on, so an arrow turned on by the tab's fade
// is turned off again where its turn is not allowed.
void WidgetDocumentViewer::ShowTurnArrows()
{
    // A page reached by turning (not through the contents, whose tab fade
    // shows every arrow of the pages) shows the arrow back as well.
    const bool pagesShown = !chaptersTab || chaptersTab->IsActive();
    if (nextButton)
        nextButton->show = nextAllowed && pagesShown ? 1 : 0;
    if (prevButton)
        prevButton->show = prevAllowed && pagesShown ? 1 : 0;
}

void WidgetDocumentViewer::SetPageTitle(Node* node, int number, int count)
{
    // Casting a null node gives null too, so a window without this title node is passed over.
    auto* text = dynamic_cast<TextNode*>(node);
    if (!text)
        return;
    UTFTextMap* texts = UTFTextMap::Peek();
    // Without loaded texts the pattern stays empty and PageTitle uses its fallback.
    const std::wstring pattern = texts ? texts->GetText(UTFTextMap::UI, "NotepadPageTitle").wide : std::wstring();
    text->SetText(PageTitle(pattern, number, count));
}

void WidgetDocumentViewer::OnNextClick()
{
    const std::string candidate = document.GetNextPage(spread);
    // An answer equal to the active page means there is nothing to turn to.
    if (candidate == document.GetActivePage())
        return;
    // Set before UpdatePageControls, which reads the active page back from the document.
    document.SetActivePage(candidate);
    if (ShowPage(candidate))
        UpdatePageControls();
}

void WidgetDocumentViewer::OnPrevClick()
{
    // The document picks the target for a single page or a spread; the click does no arithmetic on
    // positions itself.
    const std::string candidate = document.GetPrevPage(spread);
    if (candidate == document.GetActivePage())
        return;
    document.SetActivePage(candidate);
    if (ShowPage(candidate))
        UpdatePageControls();
}

void WidgetDocumentViewer::OnContentsClick()
{
    if (contentsTab && chaptersTab) {
        // The page slots stay filled while the pages fade out; a chapter button fades them in
        // again.
        contentsTab->FadeTo(255);
        chaptersTab->FadeTo(0);
    }
}

void WidgetDocumentViewer::OnChapterClick(const std::string& buttonName)
{
    const size_t underscore = buttonName.rfind('_');
    // "NotepadButtonChapter_3" gives 3. Without an underscore, or without digits after it, the
    // number is 0 and goes to SelectChapter all the same.
    const int chapter = underscore == std::string::npos ? 0 : std::atoi(buttonName.c_str() + underscore + 1);
    document.SelectChapter(chapter);
    // A chapter with no page unlocked shows none (not the page of the
    // chapter before).
    if (!ShowPage(SpreadStart(document, spread)))
        DropPageMaps();
    UpdatePageControls();
    if (contentsTab && chaptersTab) {
        contentsTab->FadeTo(0);
        chaptersTab->FadeTo(255);
    }
}

void WidgetDocumentViewer::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // Needed before the comparisons: a button the window lacks is a null pointer, and a null
    // element would match it.
    if (!element)
        return;
    const std::string chapterPrefix = GetNamePrefix() + "ButtonChapter_";
    if (element == nextButton)
        OnNextClick();
    else if (element == prevButton)
        OnPrevClick();
    else if (element == closeButton)
        Close();
    else if (element == contentsButton)
        OnContentsClick();
    else if (element->name.compare(0, chapterPrefix.size(), chapterPrefix) == 0)
        OnChapterClick(element->name);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetDocumentViewer::OnControlOver(KTGUI::GUIElement* element, int x, int y, int over)
{
    WidgetDialog::OnControlOver(element, x, y, over);
    if (!element || (element != nextButton && element != prevButton))
        return;
    // If the leave of one arrow arrives after the enter of the other, it must not wipe the newly
    // hovered one; hence the comparison before clearing.
    if (over)
        hoveredButton = element;
    else if (hoveredButton == element)
        hoveredButton = nullptr;
}

void WidgetDocumentViewer::Close()
{
    // The derived window's hook runs before the hide is requested.
    OnClose();
    RequestHide(false);
}

Node* WidgetDocumentViewer::FindFullPicture(LMap* page, int x, int y) const
{
    if (!page)
        return nullptr;
    // A node "Photo" under the point leads to "Photo_Full", which may lie on either page. A hit
    // without such a twin does not end the search, so a background under the mouse does not hide
    // the picture.
    for (Node* node : page->AllNodes()) {
        if (!node->HitTest(float(x), float(y)))
            continue;
        for (LMap* map : { leftPage, rightPage })
            if (map)
                if (Node* full = map->GetNode(node->name + "_Full"))
                    return full;
    }
    return nullptr;
}

void WidgetDocumentViewer::OpenPreview(Node* picture)
{
    if (!previewTab || !picture)
        return;
    previewTab->Build();
    // The fade is reset by hand, so the preview comes up from 0 whatever state the last one left.
    previewTab->fade.current = 0.0f;
    previewTab->fade.target = 0.0f;
    previewTab->SetAlpha(0);
    previewTab->ClearSlides();
    previewTab->AddSlide(picture);
    previewTab->SelectSlide(0);
    previewTab->DisableRenderList();
    previewTab->FadeTo(255);
}

void WidgetDocumentViewer::Update(int mouseX, int mouseY, bool mouseFree)
{
    const float seconds = FrameSeconds();
    const bool click = LeftPressed();
    if (previewTab) {
        // Runs ahead of the activity check, so the preview's fade keeps moving while the rest of
        // the window stands still. The opening click is handled further down and cannot close the
        // preview in the same frame.
        previewTab->Update(seconds);
        // The preview takes every click: one anywhere fades it out.
        if (previewTab->IsActive()) {
            if (click)
                previewTab->FadeTo(0);
            return;
        }
    }
    WidgetDialog::Update(mouseX, mouseY, mouseFree);

    hoveredPicture.Reset();
    if (!(contentsTab && contentsTab->IsActive())) {
        int wx = 0, wy = 0;
        ToWindow(mouseX, mouseY, wx, wy);
        // Page maps have their own origin: with the right page's left edge at 500, window x 620 is
        // page x 120. A single page counts from the window's own origin.
        const int leftX = spread ? leftRect.left : 0, leftY = spread ? leftRect.top : 0;
        Node* picture = FindFullPicture(leftPage, wx - leftX, wy - leftY);
        if (!picture && spread)
            picture = FindFullPicture(rightPage, wx - rightRect.left, wy - rightRect.top);
        hoveredPicture.Reset(picture);
    }
    if (click && shown && mouseFree && hoveredPicture.Get())
        OpenPreview(hoveredPicture.Get());

    if (contentsTab)
        contentsTab->Update(seconds);
    if (chaptersTab)
        chaptersTab->Update(seconds);
    ShowTurnArrows();
    // The titles take the alpha the tab has just reached, so they fade together with the pages.
    const int titleAlpha = chaptersTab ? chaptersTab->appliedAlpha : 0;
    for (const NodeHandle* title : { &leftTitle, &rightTitle })
        if (Node* node = title->Get())
            node->SetTransparency(titleAlpha);

    if (BaseGUI* gui = Gui(); gui && mouseFree) {
        if (hoveredPicture.Get() && !click)
            gui->ApplyCursorKind(CursorKind::Watch);
        else if (hoveredButton)
            gui->ApplyCursorKind(CursorKind::Take);
    }
}

bool WidgetDocumentViewer::OnEscape()
{
    if (!shown)
        return false;
    // Over a picture's preview the key closes the preview, as a click does.
    if (previewTab && previewTab->IsActive())
        previewTab->FadeTo(0);
    else
        Close();
    return true;
}

void WidgetDocumentViewer::RenderPageMap(LMap* map)
{
    if (!map)
        return;
    const int alpha = chaptersTab ? chaptersTab->appliedAlpha : 0;
    const Node* hovered = hoveredPicture.Get();
    std::vector<Node*> nodes = map->AllNodes();
    // Stable, so nodes of equal depth keep the order AllNodes gave them.
    std::stable_sort(nodes.begin(), nodes.end(), LMap::NodeZLess);
    for (Node* node : nodes) {
        // The hovered node is the "_Full" twin, which belongs in the preview and not on the page.
        if (node == hovered || !node->visible || !node->enabled)
            continue;
        // The tab's alpha replaces the node's own for this one draw. The own value is put back at
        // once, or a fade would overwrite it for good.
        const int own = node->entity.transparency;
        node->SetTransparency(alpha);
        node->entity.Render();
        node->SetTransparency(own);
    }
}

void WidgetDocumentViewer::RenderPage(LMap* map, const WidgetRect& rect, ENG_Camera2d& camera)
{
    ENG_Render* render = ENG_Render::Current();
    OpenGLRender* gl = render ? render->backEnd.get() : nullptr;
    if (!gl || !map)
        return;
    GameBoard* board = GameBoard::Peek();
    const int originX = board ? board->boardOriginX : 0;
    const int originY = board ? board->boardOriginY : 0;
    // Board origin, window position and scaled page offset add up: an offset of 100 at scale 1.5
    // adds 150.
    const int viewX = originX + screenX + TruncateToInt(rect.left * double(effectiveScaleX));
    const int viewY = originY + screenY + TruncateToInt(rect.top * double(effectiveScaleY));
    const int viewWidth = TruncateToInt((rect.right - rect.left) * double(effectiveScaleX));
    const int viewHeight = TruncateToInt((rect.bottom - rect.top) * double(effectiveScaleY));
    // An empty viewport, or one the renderer refuses, ends the draw before the camera is applied.
    if (viewWidth <= 0 || viewHeight <= 0 || !gl->SetViewport(viewX, viewY, viewWidth, viewHeight))
        return;
    // Set at each draw, so the page follows the window's present scale.
    camera.zoomX = effectiveScaleX;
    camera.zoomY = effectiveScaleY;
    gl->ApplyCamera(camera);
    RenderPageMap(map);
}

void WidgetDocumentViewer::Render()
{
    // The order of drawing is the depth: the window, then the pages, then the preview on top.
    WidgetDialog::Render();
    if (!onScreen || !isVisible)
        return;
    if (chaptersTab && chaptersTab->IsActive()) {
        // A spread sets one viewport per page through RenderPage; a single page uses the window's.
        if (spread) {
            RenderPage(leftPage, leftRect, leftCamera);
            RenderPage(rightPage, rightRect, rightCamera);
        } else if (currentPage && ApplyViewport()) {
            RenderPageMap(currentPage);
        }
    }
    if (previewTab && previewTab->IsActive())
        previewTab->Render();
}

// ---------------------------------------------------------------------------

WidgetNotepad::WidgetNotepad() : WidgetDocumentViewer(*Document::DiaryInstance()) {}

void WidgetNotepad::OnClose()
{
    if (Inventory* container = Inventory::Instance())
        container->OnDiaryViewed();
}

void WidgetNotepad::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDocumentViewer::Init(left, top, w, h, windowLayer, windowName);
    playedTime.Reset(nodeMap ? nodeMap->GetNode("PlayedTime") : nullptr);
    if (Node* node = playedTime.Get(); node && VarDB::Instance()->GetInt("ShowPlayedTime", 0) == 0) {
        node->SetVisible(false);
        // The handle is emptied as well, so Update finds no text node and leaves the time alone.
        playedTime.Reset();
    }
    if (controlMap && controlMap->GetControl("NotepadButtonLetters"))
        EnsureButton(*this, "NotepadButtonLetters");
}

void WidgetNotepad::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (!element || element->name != "NotepadButtonLetters") {
        WidgetDocumentViewer::OnControlClick(element, x, y, button);
        return;
    }
    // Close comes first, so the diary is reported as viewed and the hide is requested before the
    // letters open.
    Close();
    if (WidgetManager* manager = WidgetManager::Peek())
        manager->ShowWidget("WindowLetters", false);
}

void WidgetNotepad::Update(int mouseX, int mouseY, bool mouseFree)
{
    // The base may return early for a preview; the played time below is still refreshed.
    WidgetDocumentViewer::Update(mouseX, mouseY, mouseFree);
    auto* text = dynamic_cast<TextNode*>(playedTime.Get());
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (!text || !isVisible || !players)
        return;
    if (auto player = players->GetCurrentPlayer())
        text->SetText(player->GetPlayedTimeText());
}

// ---------------------------------------------------------------------------

WidgetGuide::WidgetGuide() : WidgetDocumentViewer(*Document::GuideInstance()) {}

void WidgetGuide::OnShow()
{
    // One unit, however often the show is repeated (a refresh shows again).
    if (!suspended)
        if (BaseGUI* gui = Gui()) {
            // The flag is set where a unit was really taken. Without a BaseGUI it stays false, and
            // OnHide gives nothing back.
            gui->Suspend();
            suspended = true;
        }
    WidgetDocumentViewer::OnShow();
}

void WidgetGuide::OnHide()
{
    if (suspended) {
        // Cleared together with the one Unsuspend, so a second hide does not release a unit this
        // window no longer holds.
        suspended = false;
        if (BaseGUI* gui = Gui())
            gui->Unsuspend();
    }
    WidgetDialog::OnHide();
}
