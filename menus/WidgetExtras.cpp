/*
 * Runs the extras window: a lock tab, two picture galleries with copying, an extra game, a music
 * player and a preview that enlarges pictures over it. OnControlClick hands a button to the tab
 * object at a fixed index, and the tabs call back into the window for previews, copies and the
 * game's start. The window keeps the button pointers, which the tabs fill in when built. OnShow
 * chooses the open tab; Update serves either the window with its tabs or, while it is up, the
 * preview alone. One slide time, read at construction, drives both the preview's phases and the
 * extra game's slides.
 */
#include "menus/WidgetExtras.h"

#include "quest/BaseResources.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIListBox.h"
#include "app/UTFTextMap.h"
#include "app/Platform.h"
#include "menus/ExtrasMusicPlayer.h"
#include "engine/render/Render.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetFileCopy.h"
#include "menus/WidgetMainMenu.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

bool LeftPressed()
{
    CEngineLib* engine = CEngineLib::Peek();
    const ENG_Input* input = engine ? engine->input.get() : nullptr;
    return input && input->mouse[EngineMouse::Left].pressed;
}

float FrameSeconds()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->render ? engine->render->GetFrameDelta() / 1000.0f : 0.0f;
}

const char* const kTabNames[] = { "Lock", "ConceptArt", "Wallpapers", "ExtraPlay", "Music" };
// Runs parallel to kTabButtonTabs: the button at position i opens the tab at position i there. The
// lock tab has no button.
const char* const kTabButtons[] = { "ButtonConceptArtTab", "ButtonWallpapersTab", "ButtonExtraPlayTab",
    "ButtonMusicTab" };
const int kTabButtonTabs[] = { WidgetExtras::kConceptArt, WidgetExtras::kWallpapers, WidgetExtras::kExtraPlay,
    WidgetExtras::kMusic };

Node* MapNode(WidgetExtras& window, const std::string& name)
{
    return window.nodeMap ? window.nodeMap->GetNode(name) : nullptr;
}

bool Inside(const SlideShowTab& tab, int x, int y)
{
    // The edges belong to the box.
    return x >= tab.slideLeft && x <= tab.slideRight && y >= tab.slideTop && y <= tab.slideBottom;
}

} // namespace

float WidgetExtras::ReadFrameTime()
{
    // The setting is in milliseconds, the result in seconds: 2000 gives 2.0.
    const float seconds = float(VarDB::Instance()->GetSpeed("ExtrasWidgetSlideshowFrameTime", 2000, 1, kLongestSettingMs)) / 1000.0f;
    // 0 or less would switch slides every frame and divide the inset step
    // by nothing.
    return seconds > 0.0f ? seconds : 2.0f;
}

// How far the inset has come: 0.5 s of 2 s gives 0.25. The clamp holds it at 1 when a long frame
// overshoots, and a frame time of 0 or less counts as finished.
float WidgetExtras::InsetFraction(float timer, float frameTime)
{
    if (frameTime <= 0.0f)
        return 1.0f;
    return std::clamp(timer / frameTime, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// The preview

WidgetExtras::PreviewTab::PreviewTab(WidgetExtras& window)
    : SlideShowTab(&window, window.nodeMap.get(), "Preview"), window(window)
{
    VarDB* vars = VarDB::Instance();
    insetX = float(vars->GetInt("ExtrasWidgetPreviewConceptX", 200));
    insetY = float(vars->GetInt("ExtrasWidgetPreviewConceptY", 150));
    // Percent to factor: 30 gives 0.3.
    insetScale = float(vars->GetInt("ExtrasWidgetPreviewConceptScalePercent", 30)) / 100.0f;
    // The mask keeps the alpha within 0 to 255 by dropping the higher bits, so 300 becomes 44 and
    // not 255.
    insetAlpha = vars->GetInt("ExtrasWidgetPreviewConceptAlpha", 200) & 0xFF;
}

// A single slide has no phases: with fewer than two slides OnUpdate, NextPhase and Close skip
// their work on the concept, and the picture just fades with the tab.
void WidgetExtras::PreviewTab::ShowOne(Node* node)
{
    Build();
    fade.current = 0.0f;
    fade.target = 0.0f;
    SetAlpha(0);
    timer = 0.0f;
    phase = 0;
    startRecorded = false;
    ClearSlides();
    AddSlide(node);
    SelectSlide(0);
}

// The order of the slides matters. The result is slide 0 and serves as the backdrop; the concept
// is slide 1, and NextPhase, AnimateInset and Close reach for slides[1].
void WidgetExtras::PreviewTab::ShowPair(Node* conceptNode, Node* result)
{
    Build();
    fade.current = 0.0f;
    fade.target = 0.0f;
    SetAlpha(0);
    timer = 0.0f;
    phase = 0;
    // No start position is known yet. NextPhase records it when phase 3 ends, and until then Close
    // has no position to restore.
    startRecorded = false;
    ClearSlides();
    AddSlide(result);
    AddSlide(conceptNode);
    SelectSlide(0);
}

// Steps through the phases, one per frame time. With 2 s the concept fades in at once, out at 2 s,
// in again at 4 s, shrinks towards its inset from 6 s and rests from 8 s on.
void WidgetExtras::PreviewTab::OnUpdate(float seconds)
{
    SlideShowTab::OnUpdate(seconds);
    if (slides.size() < 2)
        return;
    timer += seconds;
    // Phase 0 takes no time: the first update goes straight to the fade-in.
    if (phase == 0) {
        timer = 0.0f;
        NextPhase();
    }
    // Comes before the timer test, which sets the timer back to 0. In the last frame of phase 4
    // the timer has reached the frame time, so the fraction is 1 and the inset lands exactly on
    // its target.
    if (phase == 4)
        AnimateInset();
    if (timer >= window.frameTime) {
        timer = 0.0f;
        NextPhase();
    }
}

void WidgetExtras::PreviewTab::NextPhase()
{
    if (slides.size() < 2)
        return;
    Slide& conceptNode = *slides[1];
    switch (phase) {
    case 0:
        conceptNode.fade.target = 255.0f;
        phase = 1;
        break;
    case 1:
        conceptNode.fade.target = 0.0f;
        phase = 2;
        break;
    case 2:
        conceptNode.fade.target = 255.0f;
        phase = 3;
        break;
    case 3:
        // Recorded just before the inset starts to move. The node belongs to the window's map, and
        // Close has to put it back.
        if (Node* node = conceptNode.node.Get()) {
            startX = node->GetPosX();
            startY = node->GetPosY();
            startScale = node->GetScaleX();
            startRecorded = true;
        }
        conceptNode.fade.target = float(insetAlpha);
        phase = 4;
        break;
    default:
        // The resting phase: further calls leave it at 5.
        phase = 5;
        break;
    }
}

void WidgetExtras::PreviewTab::AnimateInset()
{
    if (slides.size() < 2 || !startRecorded)
        return;
    Node* node = slides[1]->node.Get();
    if (!node)
        return;
    const float t = InsetFraction(timer, window.frameTime);
    // A straight line from start to inset: x 600 towards 200 at a quarter of the time is 600 +
    // 0.25 * (200 - 600) = 500.
    node->SetPosition(startX + t * (insetX - startX), startY + t * (insetY - startY));
    const float scale = startScale + t * (insetScale - startScale);
    node->SetScale(scale, scale);
}

// Undoes the changes to the concept's node, so the next preview finds it in its old place and
// size. A click and Escape both call this right after FadeTo(0); the result picture stays to fade
// out with the tab.
void WidgetExtras::PreviewTab::Close()
{
    if (slides.size() < 2)
        return;
    Slide& conceptNode = *slides[1];
    if (Node* node = conceptNode.node.Get()) {
        if (startRecorded) {
            node->SetPosition(startX, startY);
            node->SetScale(startScale, startScale);
        }
        node->SetTransparency(0);
    }
    startRecorded = false;
    conceptNode.slideAlpha = 0;
    conceptNode.fade.current = 0.0f;
    conceptNode.fade.target = 0.0f;
    // Keeps NextPhase from fading the concept in again while the tab is still fading out.
    phase = 5;
}

// ---------------------------------------------------------------------------
// The tabs

WidgetExtras::ConceptArtTab::ConceptArtTab(WidgetExtras& window)
    : SlideShowTab(&window, window.nodeMap.get(), "ConceptArt"), window(window)
{
}

// The button pointers live in the window because its OnControlClick compares against them. A
// button that is not in the map stays null.
void WidgetExtras::ConceptArtTab::Build()
{
    SlideShowTab::Build();
    window.conceptLeft = window.MapButton("ButtonConceptArtLeft");
    window.conceptRight = window.MapButton("ButtonConceptArtRight");
    window.conceptLoad = window.MapButton("ButtonConceptArtLoad");
    AddControl(window.conceptLeft);
    AddControl(window.conceptRight);
    AddControl(window.conceptLoad);
}

// Slides count from 0, node names and files from 1: slide 0 opens "t_ConceptArt_Concept1".
void WidgetExtras::ConceptArtTab::OnClick(int x, int y)
{
    // Without slides there is no slide box to click.
    if (!slides.empty() && Inside(*this, x, y))
        window.ShowConceptPreview(currentSlide + 1);
}

void WidgetExtras::ConceptArtTab::OnLoadClick()
{
    if (slides.empty())
        return;
    // With currentSlide at 2 the pattern is filesPrefix + "Concept_3*". The empty last argument
    // sets no name for the copy.
    window.AskCopy(window.filesPrefix + "Concept_" + std::to_string(currentSlide + 1) + "*", "concepts", "concepts",
        std::string());
}

WidgetExtras::WallpapersTab::WallpapersTab(WidgetExtras& window)
    : SlideShowTab(&window, window.nodeMap.get(), "Wallpapers"), window(window)
{
}

void WidgetExtras::WallpapersTab::Build()
{
    SlideShowTab::Build();
    window.wallpapersLeft = window.MapButton("ButtonWallpapersLeft");
    window.wallpapersRight = window.MapButton("ButtonWallpapersRight");
    window.wallpapersNormal = window.MapButton("ButtonWallpapersSetNormal");
    window.wallpapersWide = window.MapButton("ButtonWallpapersSetWide");
    for (KTGUI::GUIButtonEx* button :
        { window.wallpapersLeft, window.wallpapersRight, window.wallpapersNormal, window.wallpapersWide })
        AddControl(button);
}

void WidgetExtras::WallpapersTab::OnClick(int x, int y)
{
    if (!slides.empty() && Inside(*this, x, y))
        window.ShowWallpaperPreview(currentSlide + 1);
}

// The kind is part of the file name: "Wide" on the first slide asks for filesPrefix + "Wide_1*".
void WidgetExtras::WallpapersTab::SetWallpaper(const std::string& kind)
{
    if (slides.empty())
        return;
    window.AskWallpaper(window.filesPrefix + kind + "_" + std::to_string(currentSlide + 1) + "*", "wallpapers",
        "wallpapers");
}

WidgetExtras::ExtraPlayTab::ExtraPlayTab(WidgetExtras& window)
    : SlideShowTab(&window, window.nodeMap.get(), "ExtraPlay"), window(window)
{
}

void WidgetExtras::ExtraPlayTab::Build()
{
    SlideShowTab::Build();
    window.extraPlay = window.MapButton("ButtonExtraPlay");
    AddControl(window.extraPlay);
}

void WidgetExtras::ExtraPlayTab::OnUpdate(float seconds)
{
    SlideShowTab::OnUpdate(seconds);
    timer += seconds;
    // One slide per step however long the frame was.
    if (timer >= window.frameTime) {
        // Time beyond the step is dropped, not carried over: 2.3 s at a step of 2 s starts again
        // from 0.
        timer = 0.0f;
        SelectNext();
    }
}

// An extra game already running is returned to as it is. Otherwise StartExtraGame saves the
// players and starts one before leaving.
void WidgetExtras::ExtraPlayTab::OnPlayClick()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    if (players && players->IsExtraGameActive())
        window.LeaveToGame();
    else
        window.StartExtraGame();
}

WidgetExtras::MusicTab::MusicTab(WidgetExtras& window) : Tab(&window, window.nodeMap.get(), "Music"), window(window) {}

void WidgetExtras::MusicTab::Build()
{
    window.musicPlay = window.MapButton("ButtonMusicPlay");
    window.musicPause = window.MapButton("ButtonMusicPause");
    window.musicPrev = window.MapButton("ButtonMusicPrev");
    window.musicNext = window.MapButton("ButtonMusicNext");
    window.musicLoad = window.MapButton("ButtonMusicLoad");
    for (KTGUI::GUIButtonEx* button :
        { window.musicPlay, window.musicPause, window.musicPrev, window.musicNext, window.musicLoad })
        AddControl(button);
    // The list is created once, even if Build runs again. It is the window's control, so the tab
    // keeps a plain pointer and does not free it.
    if (!list && window.controlMap && window.controlMap->GetControl("PlayList")) {
        list = window.CreateListBox("PlayList");
        if (list)
            list->singleSelection = true;
    }
    AddControl(list);
    FillPlaylist();
}

void WidgetExtras::MusicTab::FillPlaylist()
{
    if (filled)
        return;
    // Marked before the work, so a second Build does not add the tracks twice. The tracks are
    // searched for even without a list, since the buttons use the same player.
    filled = true;
    ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance();
    const int count = player ? player->FindTracks() : 0;
    if (!list)
        return;
    UTFTextMap* texts = UTFTextMap::Peek();
    // Item n - 1 stands for track n, an offset SyncList relies on. Without texts an item is blank
    // but keeps its place.
    for (int n = 1; n <= count; ++n)
        list->AddItem(texts ? texts->GetText(UTFTextMap::UI, ExtrasMusicPlayer::TrackName(n)).wide : std::wstring());
}

// Items count from 0. A missing list or an empty selection gives -1, which the callers pass on to
// the player as it is.
int WidgetExtras::MusicTab::SelectedIndex() const
{
    int index = -1;
    if (!list || !list->GetSelectedIndex(index))
        return -1;
    return index;
}

// Marks the current track in the list: track 3 selects item 2. A current track of 0 gives -1 and
// leaves the selection alone. syncedIndex remembers what was marked here, so OnUpdate can tell the
// user's own choice from it.
void WidgetExtras::MusicTab::SyncList()
{
    ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance();
    syncedIndex = player ? player->currentTrack - 1 : -1;
    if (list && syncedIndex >= 0)
        list->Select(syncedIndex);
}

void WidgetExtras::MusicTab::OnUpdate(float /*seconds*/)
{
    // The player starts the next track when one ended; the list follows
    // the playing track unless the player picked another item.
    ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance();
    // The order matters: the player has to be updated whatever is selected, and the selection is
    // compared before SyncList moves it. If track 2 ends while item 5 is marked, 5 differs from
    // the synced 1 and the mark stays.
    if (player && player->Update() && SelectedIndex() == syncedIndex)
        SyncList();
}

void WidgetExtras::MusicTab::OnPlayClick()
{
    if (ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance())
        player->PlaySelected(SelectedIndex());
    // Synced afterwards, because the player settles which track is current, for example when
    // nothing was selected.
    SyncList();
}

void WidgetExtras::MusicTab::OnPauseClick()
{
    if (ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance())
        player->Pause();
}

void WidgetExtras::MusicTab::OnNextClick()
{
    // The player works out the neighbouring track itself; the list is then set from its answer.
    if (ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance())
        player->PlayNext();
    SyncList();
}

void WidgetExtras::MusicTab::OnPrevClick()
{
    if (ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance())
        player->PlayPrevious();
    SyncList();
}

void WidgetExtras::MusicTab::OnLoadClick()
{
    ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance();
    // The player turns the selection into a track number; 0 or less means there is nothing to
    // copy.
    const int n = player ? player->TrackToCopy(SelectedIndex()) : 0;
    if (n <= 0)
        return;
    UTFTextMap* texts = UTFTextMap::Peek();
    // The text key is the track's name with "_file" added, and its text becomes the name of the
    // copy.
    const std::string file
        = texts ? Platform::Utf8FromWide(texts->GetText(UTFTextMap::UI, ExtrasMusicPlayer::TrackName(n) + "_file").wide)
                : std::string();
    // Without a name in the texts each file keeps its own.
    window.AskCopy(window.filesPrefix + "Track_" + std::to_string(n) + "*", "music", "music",
        file.empty() ? std::string() : window.filesPrefix + file);
}

// ---------------------------------------------------------------------------
// The window

WidgetExtras::WidgetExtras() : WidgetDialog(std::string())
{
    // Its routines run on while the game is paused or in the menus.
    menuFlag = true;
    frameTime = ReadFrameTime();
    filesPrefix = VarDB::Instance()->GetString("ExtrasWidgetFilesPrefix", "Tindervale") + "_";
}

WidgetExtras::~WidgetExtras() = default;

// Returns the existing button of that name or makes it, so a tab built again gets the same one.
// Null means the control is not in the map or the element found is of another class.
KTGUI::GUIButtonEx* WidgetExtras::MapButton(const std::string& control)
{
    if (!controlMap || !controlMap->GetControl(control))
        return nullptr;
    for (KTGUI::GUIElement* element : elements)
        if (element->name == control)
            return dynamic_cast<KTGUI::GUIButtonEx*>(element);
    return CreateButton(control);
}

void WidgetExtras::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    closeButton = MapButton("ButtonClose");
    for (int i = 0; i < 4; ++i)
        tabButtons[i] = MapButton(kTabButtons[i]);

    tabs.clear();
    // The order must match the tab constants: SelectTab and CurrentTab index this list, and
    // OnControlClick casts its entries to concrete classes by position.
    tabs.push_back(std::make_unique<Tab>(this, nodeMap.get(), kTabNames[kLock]));
    tabs.push_back(std::make_unique<ConceptArtTab>(*this));
    tabs.push_back(std::make_unique<WallpapersTab>(*this));
    tabs.push_back(std::make_unique<ExtraPlayTab>(*this));
    tabs.push_back(std::make_unique<MusicTab>(*this));
    for (auto& tab : tabs) {
        tab->Reset();
        // Tabs made now take the window's present fade; OnAlphaChanged passes on the later
        // changes.
        tab->SetOwnerAlpha(TruncateToInt(fadeValue.current));
    }
    preview = std::make_unique<PreviewTab>(*this);
    preview->Reset();
    preview->timer = 0.0f;
    preview->phase = 0;
    preview->SetOwnerAlpha(TruncateToInt(fadeValue.current));
    // A starting state; OnShow picks the tab that is really opened.
    SelectTab(kLock);
    mirrorFrame.Reset(MapNode(*this, "t_Mirror_Frame"));
}

// Tabs and preview go first, as they work on the window's controls and nodes. The button pointers
// are cleared next, before the base releases what they point to.
void WidgetExtras::ReleaseControls()
{
    tabs.clear();
    preview.reset();
    mirrorFrame.Reset();
    closeButton = nullptr;
    std::fill(std::begin(tabButtons), std::end(tabButtons), nullptr);
    conceptLeft = conceptRight = conceptLoad = nullptr;
    wallpapersLeft = wallpapersRight = wallpapersNormal = wallpapersWide = nullptr;
    extraPlay = nullptr;
    musicPlay = musicPause = musicPrev = musicNext = musicLoad = nullptr;
    // The play list goes with the window's other registrations.
    WidgetDialog::ReleaseControls();
}

void WidgetExtras::OnAlphaChanged(int alpha)
{
    for (auto& tab : tabs)
        tab->SetOwnerAlpha(alpha);
    if (preview)
        preview->SetOwnerAlpha(alpha);
}

// Fades the chosen tab in and the others out. An index outside the list would fade out every tab
// and make CurrentTab null.
void WidgetExtras::SelectTab(int index)
{
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->FadeTo(int(i) == index ? 255 : 0);
    currentTab = index;
}

Tab* WidgetExtras::CurrentTab() const
{
    return currentTab >= 0 && size_t(currentTab) < tabs.size() ? tabs[size_t(currentTab)].get() : nullptr;
}

void WidgetExtras::OnShow()
{
    Score* score = Score::Peek();
    UserPlayersManager* players = UserPlayersManager::Peek();
    // The score counters travel with each game, and the extra game starts
    // with none: while it is played the extras stay open (only they lead
    // into it).
    const bool earned
        = (score && score->GetIndexValue("EnableExtra") > 0) || (players && players->IsExtraGameActive());
    // A flag left over from an earlier start of the game would keep the menu music off at the next
    // hide.
    leavingToPlay = false;
    for (KTGUI::GUIButtonEx* button : tabButtons)
        if (button)
            button->enabled = earned;
    // Extras not yet earned show the lock, and with the tab buttons disabled none of them leads
    // away from it.
    SelectTab(earned ? kExtraPlay : kLock);
    WidgetDialog::OnShow();
}

void WidgetExtras::OnHide()
{
    WidgetDialog::OnHide();
    // Going into the extra game leaves the menu music off.
    if (ExtrasMusicPlayer* player = ExtrasMusicPlayer::Instance()) {
        // Set before Stop, so the choice about the menu music is in place when the player stops.
        player->restoreMenu = !leavingToPlay;
        player->Stop(true);
    }
}

bool WidgetExtras::OnEscape()
{
    if (!shown)
        return false;
    // During the window's animation the key is used up without effect.
    if (IsAnimating())
        return true;
    if (!PreviewActive()) {
        OnCloseButton(closeButton, 0, 0, 0);
    } else {
        // The preview closes as on a click.
        preview->FadeTo(0);
        preview->Close();
    }
    return true;
}

void WidgetExtras::Update(int mouseX, int mouseY, bool mouseFree)
{
    const float seconds = FrameSeconds();
    const bool click = LeftPressed();
    // While the preview is up, the window, its tabs and their slide shows stand still, and a left
    // click closes it. The branches exclude each other, so the click that opens a preview cannot
    // close it in the same frame.
    if (!PreviewActive()) {
        WidgetDialog::Update(mouseX, mouseY, mouseFree);
        if (click && shown) {
            int x = 0, y = 0;
            ToWindow(mouseX, mouseY, x, y);
            Node* frame = mirrorFrame.Get();
            // A click on the mirror frame is not passed to the tab, even where a slide lies under
            // the same point.
            if (!(frame && frame->HitTest(float(x), float(y))))
                if (Tab* tab = CurrentTab())
                    tab->OnClick(x, y);
        }
        for (auto& tab : tabs)
            tab->Update(seconds);
    } else if (click) {
        preview->FadeTo(0);
        preview->Close();
    }
    // Runs in both cases, so a closing preview can finish its fade.
    if (preview)
        preview->Update(seconds);
}

void WidgetExtras::Render()
{
    // The window is drawn first, so the preview lies on top of it.
    WidgetDialog::Render();
    if (onScreen && isVisible && PreviewActive())
        preview->Render();
}

void WidgetExtras::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // A button missing from the window is null and would equal a null element, so that case is
    // ruled out first.
    if (!element)
        return;
    // The static casts rest on the order in which Init fills the tabs. Before Init and after
    // ReleaseControls the list is empty, so these pointers are null and the tests below pass over
    // them.
    auto* concepts = tabs.size() > kConceptArt ? static_cast<ConceptArtTab*>(tabs[kConceptArt].get()) : nullptr;
    auto* wallpapers = tabs.size() > kWallpapers ? static_cast<WallpapersTab*>(tabs[kWallpapers].get()) : nullptr;
    auto* extra = tabs.size() > kExtraPlay ? static_cast<ExtraPlayTab*>(tabs[kExtraPlay].get()) : nullptr;
    auto* music = tabs.size() > kMusic ? static_cast<MusicTab*>(tabs[kMusic].get()) : nullptr;
    for (int i = 0; i < 4; ++i)
        if (element == tabButtons[i]) {
            SelectTab(kTabButtonTabs[i]);
            return;
        }
    if (element == closeButton)
        OnCloseButton(element, x, y, button);
    else if (concepts && element == conceptLeft)
        concepts->SelectNext();
    else if (concepts && element == conceptRight)
        concepts->SelectPrevious();
    else if (concepts && element == conceptLoad)
        concepts->OnLoadClick();
    else if (wallpapers && element == wallpapersLeft)
        wallpapers->SelectNext();
    else if (wallpapers && element == wallpapersRight)
        wallpapers->SelectPrevious();
    else if (wallpapers && element == wallpapersNormal)
        wallpapers->SetWallpaper("Normal");
    else if (wallpapers && element == wallpapersWide)
        wallpapers->SetWallpaper("Wide");
    else if (extra && element == extraPlay)
        extra->OnPlayClick();
    else if (music && element == musicPlay)
        music->OnPlayClick();
    else if (music && element == musicPause)
        music->OnPauseClick();
    else if (music && element == musicNext)
        music->OnNextClick();
    else if (music && element == musicPrev)
        music->OnPrevClick();
    else if (music && element == musicLoad)
        music->OnLoadClick();
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetExtras::ShowConceptPreview(int n)
{
    if (!preview)
        return;
    Node* conceptNode = MapNode(*this, "t_ConceptArt_Concept" + std::to_string(n));
    Node* result = MapNode(*this, "t_ConceptArt_Result" + std::to_string(n));
    // Nothing to enlarge: no empty darkened screen.
    if (!conceptNode && !result)
        return;
    for (Node* node : { conceptNode, result })
        if (node)
            node->SetEnabled(false);
    preview->ShowPair(conceptNode, result);
    // ShowPair sets the fade back to 0, so FadeTo has to come after it; the same holds for ShowOne
    // with the wallpapers.
    preview->FadeTo(255);
}

void WidgetExtras::ShowWallpaperPreview(int n)
{
    Node* picture = MapNode(*this, "t_Wallpapers_Preview" + std::to_string(n));
    if (!preview || !picture)
        return;
    preview->ShowOne(picture);
    preview->DisableRenderList();
    preview->FadeTo(255);
}

void WidgetExtras::AskCopy(const std::string& pattern, const std::string& targetFolder,
    const std::string& sourceFolder, const std::string& targetName)
{
    if (!fileCopy) {
        LogWarning("WindowFileCopy not found");
        return;
    }
    // The dialog takes the target name first and the pattern last, the reverse of this method's
    // parameters. They are all strings, so a mix-up would still compile.
    fileCopy->AskCopy(targetName, sourceFolder, targetFolder, pattern);
}

void WidgetExtras::AskWallpaper(const std::string& pattern, const std::string& targetFolder,
    const std::string& sourceFolder)
{
    if (!fileCopy) {
        LogWarning("WindowFileCopy not found");
        return;
    }
    // Reversed in the same way, here without a target name.
    fileCopy->AskWallpaper(sourceFolder, targetFolder, pattern);
}

void WidgetExtras::StartExtraGame()
{
    // The players are saved before the extra game is started.
    if (BaseResources* resources = BaseResources::Instance())
        resources->SavePlayers(true);
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->PlayCurrentPlayerGame(true);
    LeaveToGame();
}

void WidgetExtras::LeaveToGame()
{
    WidgetManager* manager = WidgetManager::Peek();
    if (auto* menu = manager ? dynamic_cast<WidgetMainMenu*>(manager->FindWidget("MainMenu")) : nullptr) {
        menu->RequestHide(false);
        menu->RefreshGreeting();
        // Set before the hide is requested, because OnHide reads it to leave the menu music off.
        // Without a main menu it stays false and the music is to be restored.
        leavingToPlay = true;
    }
    RequestHide(false);
}
