// The board's listener, the game's side: the frame that routes the mouse on
// the scene to quest logic and the windows. The cameras, the board mapping
// and the timers are the scene's (scene/GameBoardListener.cpp).
#include "game/GameBoardListener.h"

#include "app/DesignSize.h"
#include "game/DebugKeys.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/Animation.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Particle.h"
#include "engine/Rendering.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "quest/Score.h"
#include "scene/GameModes.h"
#include "quest/QUItemManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/CursorKinds.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// Whether a layer camera shows the board as the main camera does.
bool SameView(const ENG_Camera2d& camera, const ENG_Camera2d& main)
{
    // The positions must match exactly while the zooms may differ by up to 0.001, so rounding in a
    // zoom does not send a layer down the slower path of HitTestLayerView. The angle is not
    // compared.
    return camera.x == main.x && camera.y == main.y && std::fabs(camera.zoomX - main.zoomX) <= 0.001f
        && std::fabs(camera.zoomY - main.zoomY) <= 0.001f;
}

// Takes null, so callers can pass a node they looked up or a view member without testing it first.
ENG_Particle* ParticleOf(Node* node) { return node ? node->entity.particle : nullptr; }

// Places a particle node's emitters randomly over the node's picture and
// shows it.
void Decorate(Node& particles, Node& over, int interval)
{
    int width = over.GetWidth();
    int height = over.GetHeight();
    // The hot spot is a fraction of the picture's size: a node at x 400, 100 wide, with a hot spot
    // of 0.5 covers 350 to 450.
    int x1 = int(over.x - over.hotSpotX * float(width));
    int y1 = int(over.y - over.hotSpotY * float(height));
    // A node without a particle system is still made visible; only the placement is skipped.
    if (ENG_Particle* system = ParticleOf(&particles))
        system->SetRandomPlacement(over.GetSurface(), x1, y1, x1 + width, y1 + height, interval);
    particles.SetVisible(true);
}

} // namespace

GameBoardListener::GameBoardListener(BoardView& boardView) : view(boardView), engine(boardView.engine) {}

GameBoardListener::~GameBoardListener() = default;

// Any manager picked up here may be null, which is why the other methods test each one before use.
// The GUI, the map and the container come from the caller and may be null too.
void GameBoardListener::Init(BaseGUI* newGui, LMap* map, Inventory* newInventory)
{
    // What the board's step made; the listener runs without any of them.
    quest = QUItemManager::Peek();
    sound = SoundManager::Peek();
    widgets = WidgetManager::Peek();
    timers = TimerManager::Peek();
    gui = newGui;
    gameMap = map;
    inventory = newInventory;
    highlightedLayer = 0;
    editMode = false;
    statusText = "Editing mode  |  ";
    layerText = "Layer 1 (Tiled surfaces)";

    // The engine may not have existed when the listener was constructed. The view gets the same
    // pointer before its own Init runs.
    if (!engine)
        engine = CEngineLib::Peek();
    view.engine = engine;
    view.Init();

    if (timers) {
        // Timers that already exist are kept, so a second Init adds none twice. Only the
        // listener's timer starts here; Update starts the idle one, the hint the show one, and a
        // click the penalty one.
        for (const char* name : { kListenerTimer, kIdleClickTimer, kShowTimer, kPenaltyTimer })
            if (!timers->HasTimer(name))
                timers->AddTimer(name, false);
        timers->StartTimer(kListenerTimer);
    }

    VarDB* settings = VarDB::Instance();
    hintIdleTime = settings->GetDuration("HintIdleTime", 10000, kLongestWaitMs);
    hintShowTime = settings->GetDuration("HintIdleShowTime", 3000, kLongestWaitMs);
    LimitTimers();

    clickCount = 0;
    // Starting values only: CountClick reads the settings again at each click it counts.
    penaltyClickCount = 3;
    penaltyEnabled = true;
}

// Once quest is null, Update skips quest logic and ItemOverState answers with an empty string, so
// no node has a hover state.
void GameBoardListener::Release()
{
    view.Release();
    quest = nullptr;
    sound = nullptr;
}

void GameBoardListener::StartTimer(const char* name)
{
    if (timers)
        timers->StartTimer(name);
}

void GameBoardListener::StopTimer(const char* name)
{
    if (timers)
        timers->StopTimer(name);
}

// Must be called again whenever one of the three durations changes, as the limits are copied into
// the timers. The extra 1 fits the strict comparison in Update: with an idle time of 10000 the
// hint is due from 10001 on. The show and penalty times are tested with < and >=, so their plain
// length is enough.
void GameBoardListener::LimitTimers()
{
    if (!timers)
        return;
    // The idle hint comes once its timer has passed the idle time.
    const std::pair<const char*, int64_t> limits[] = { { kListenerTimer, Timer::kNoLimit },
        { kIdleClickTimer, int64_t(hintIdleTime) + 1 }, { kShowTimer, int64_t(hintShowTime) },
        { kPenaltyTimer, int64_t(penaltyClickTime) } };
    for (const auto& [name, limit] : limits)
        if (Timer* timer = timers->GetTimer(name))
            timer->limit = limit;
}

// Without a timer manager no timer runs and each elapsed time is 0, so Update never sees the idle
// time exceeded by it.
bool GameBoardListener::TimerRunning(const char* name) const { return timers && timers->IsRunning(name); }

int64_t GameBoardListener::TimerElapsed(const char* name) const { return timers ? timers->GetTime(name) : 0; }

// Only the hint's node is cleared here. Its particles are left to the next Update, which stops
// them when it finds particles without a hint node.
void GameBoardListener::ResetHintAndPenalty()
{
    view.hintNode = nullptr;
    StopTimer(kIdleClickTimer);
    StopTimer(kShowTimer);
    StopTimer(kPenaltyTimer);
}

void GameBoardListener::StopHintParticles()
{
    // The node is not hidden, so the particles already in flight can finish; only the view's
    // reference to it is dropped.
    if (ENG_Particle* system = ParticleOf(view.hintParticles))
        system->StopSmoothly();
    view.hintParticles = nullptr;
}

// The order matters: the mouse position is refreshed before the hit tests use it, and quest logic
// is updated after the mouse, so it sees this frame's click. Blocked input stops hovering and
// clicking but neither the hint's timing nor quest logic.
void GameBoardListener::Update(bool blocked)
{
    // Scaled down by 1000: a delta of 20 becomes 0.02. Without a renderer the last value stays.
    if (engine && engine->render)
        frameTime = engine->render->GetFrameDelta() / 1000.0f;
    view.UpdateMousePosition();
    if (engine && engine->window)
        engine->window->HandleHotkeys(false);
    DebugKeys::RunInstalled(*this);

    if (gui) {
        // heldItem was last set at the end of HandleMouse, in the previous frame, so a change of
        // the held item reaches this picture one Update later.
        gui->heldItemCursor.show = gui->heldItem ? 1 : 0;
        if (blocked)
            gui->FadeOutAdditiveOverlay(0, false);
        if (!gui->useSystemCursor) {
            gui->mainCursor.show = editMode ? 0 : 1;
            gui->editCursor.show = editMode ? 1 : 0;
        } else {
            gui->editCursor.show = 0;
        }
        gui->secondCursor.show = 0;
    }

    if (editMode) {
        if (gui)
            gui->heldItem = false;
    } else {
        // The idle timer is stopped whenever the mouse is over an interactive node, so a new
        // countdown begins here afterwards. The settings are read again at that point, and the
        // limits must follow them before the timer starts.
        if (!TimerRunning(kIdleClickTimer)) {
            VarDB* settings = VarDB::Instance();
            hintIdleTime = settings->GetDuration("HintIdleTime", 10000, kLongestWaitMs);
            hintShowTime = settings->GetDuration("HintIdleShowTime", 3000, kLongestWaitMs);
            LimitTimers();
            StartTimer(kIdleClickTimer);
        }
        // Called even when input is blocked: the hovered node must still be cleared, the click
        // penalty settled and the held item's picture kept up to date.
        HandleMouse(!blocked);

        // Idle hint.
        if (TimerElapsed(kIdleClickTimer) > hintIdleTime) {
            // Restarted before a node is picked, so when quest logic offers none, the next attempt
            // waits for another full idle time instead of coming every frame.
            StartTimer(kIdleClickTimer);
            if (!TimerRunning(kShowTimer) && quest) {
                view.hintNode = quest->PickRandomInteractiveNode();
                if (view.hintNode) {
                    StartTimer(kShowTimer);
                    // The sparkle is optional; without that node in the map the hint is still
                    // shown by the overlay below.
                    if (Node* sparkle = gameMap ? gameMap->GetNode("partOver") : nullptr) {
                        Decorate(*sparkle, *view.hintNode, 2);
                        view.hintParticles = sparkle;
                    }
                }
            }
        }
    }

    if (view.hintNode) {
        // The overlay is asked for again in each frame of the hint. With a show time of 3000 it is
        // last requested at 2999, and at 3000 the hint ends.
        if (TimerElapsed(kShowTimer) < hintShowTime) {
            if (gui)
                gui->StartAdditiveOverlay(view.hintNode);
        } else {
            StopHintParticles();
            StopTimer(kShowTimer);
            view.hintNode = nullptr;
        }
    } else {
        // Also reached when OverNode dropped the hint earlier in this frame; it clears the node
        // but leaves the particles to be stopped here.
        StopTimer(kShowTimer);
        if (view.hintParticles)
            StopHintParticles();
    }

    if (quest)
        quest->Update();

    if (gui)
        gui->OnCursorFrame();
    // Set again at the end because HitTestLayerView can leave the cursor with a layer's zoom and a
    // position cut to whole numbers.
    if (gui && view.mainCamera)
        gui->SetCursorPosition(view.mouseBoardX, view.mouseBoardY, view.mainCamera->zoomX, view.mainCamera->zoomY);

    // Taken after the mouse and quest logic have run, so the text can reflect this frame's state.
    overlayText = DebugKeys::InstalledOverlay(*this);
    if (gui)
        gui->debugText = overlayText;
}

std::string GameBoardListener::ItemOverState(const std::string& itemName) const
{
    return quest ? quest->GetItemOverState(itemName) : std::string();
}

int GameBoardListener::GetCursorKind(const std::string& itemName) const { return CursorKindOf(ItemOverState(itemName)); }

// Turns a hover state into a cursor kind. States not in the table, such as an empty one, "menu" or
// "invent", give Default.
int GameBoardListener::CursorKindOf(const std::string& state) const
{
    using namespace CursorKind;
    static const std::pair<const char*, int> kKinds[] = {
        { "watch", Watch }, { "take", Take }, { "use", Use }, { "exit", Exit }, { "left", Left }, { "right", Right },
        { "top", Top }, { "bottom", Bottom }, { "top_left", TopLeft }, { "top_right", TopRight },
        { "bottom_left", BottomLeft }, { "bottom_right", BottomRight }, { "ahead", Ahead }, { "back", Back },
    };
    // Outside the mini mode "none" gives NoChange, for which ShowHover sets no cursor and only
    // fades the overlay.
    if (state == "none")
        return quest && quest->gameMode == GameMode::Mini ? Default : NoChange;
    for (const auto& [name, kind] : kKinds)
        if (state == name)
            return kind;
    return Default;
}

// Returns the topmost node of the layer under the point, or null. The caller must have placed the
// collision cursor for the same point first, since with the game's own cursor a node has to pass
// both the collision and the point test.
Node* GameBoardListener::HitTestLayer(int layer, float x, float y)
{
    if (!gameMap)
        return nullptr;
    const std::vector<Node*>& nodes = gameMap->GetLayer(layer);
    if (nodes.empty())
        return nullptr;
    // The order the layer is drawn in decides which of two overlapping
    // nodes is hit: the one drawn on top. (The map keeps its own order,
    // which differs from the render layer's for nodes of equal z.)
    std::unordered_map<const ENG_RenderingObject*, Node*> byEntity;
    byEntity.reserve(nodes.size());
    for (Node* node : nodes)
        byEntity.emplace(&node->entity, node);
    std::vector<ENG_RenderingObject*> drawn = Rendering::Instance()->DrawingOrder(layer);
    // With the system cursor there is no collision shape to compare, and the point alone decides.
    ENG_Entity2d* cursor = gui && !gui->useSystemCursor ? gui->collisionCursor : nullptr;
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto found = byEntity.find(*it);
        // The render layer may hold objects that are not nodes of the map; they neither get hit
        // nor hide anything.
        if (found == byEntity.end())
            continue;
        Node* node = found->second;
        if (!node->visible || !node->hitMask || !node->registered)
            continue;
        if (cursor && !node->CollidesWith("cursorPlay", cursor))
            continue;
        if (node->ContainsPoint(x, y))
            return node;
    }
    return nullptr;
}

void GameBoardListener::RestoreDefaultCursor()
{
    if (!gui)
        return;
    if (!gui->useSystemCursor)
        gui->mainCursor.show = 1;
    gui->secondCursor.show = 0;
}

// Runs in each frame the mouse is over a named node, so whatever should happen once per visit
// needs its own mark. keepHoverParticles is only ever set to true here; the caller passes it in as
// false.
void GameBoardListener::OverNode(Node& node, const std::string& state, int kind, bool leftPressed,
    bool& keepHoverParticles)
{
    const std::string& name = node.name;
    view.hoveredNode = &node;

    // A sound is marked as played only when it was handed to the sound manager. Without one,
    // nothing is marked.
    if (quest && sound) {
        std::string overSound = quest->GetItemOverSound(name);
        if (!overSound.empty() && !quest->IsItemOverSoundPlayed(name)) {
            sound->PlaySoundNoRestart("Sound", overSound);
            quest->MarkItemOverSoundPlayed(name);
        }
        std::string overVoice = quest->GetItemOverVoice(name);
        if (!overVoice.empty() && !quest->IsItemOverVoicePlayed(name)) {
            sound->PlaySoundNoRestart("Voice", overVoice);
            quest->MarkItemOverVoicePlayed(name);
        }
    }

    int boardX = int(view.mouseBoardX);
    int boardY = int(view.mouseBoardY);
    if (state != "invent" && gui) {
        int width = 0;
        if (gui->cursorAnimation)
            width = gui->cursorAnimation->GetSequenceWidth(kind < 0 ? 0 : kind);
        // The tooltip sits 30 above the mouse, or 60 below it near the top edge: a mouse at 50
        // gives 20, which is kept, while 45 would give 15 and so becomes 105.
        int tooltipY = boardY - 30;
        if (tooltipY < 20)
            tooltipY = boardY + 60;
        gui->ShowTooltip(quest ? quest->GetItemOverText(name) : std::string(), boardX + width / 2, tooltipY,
            TooltipBounds {});
    }

    // A "menu" node gets the overlay but no particles; as the flag stays false, ShowHover then
    // stops those left from another node.
    if (!state.empty() && state != "none" && state != "invent") {
        highlightedLayer = node.layer;
        if (gui)
            gui->StartAdditiveOverlay(&node);
        if (state != "menu") {
            keepHoverParticles = true;
            VarDB* settings = VarDB::Instance();
            // decoratedNode limits the placement to the first frame over a node; otherwise the
            // emitters would be placed anew every frame.
            if (settings->GetInt("UsePartOverNode", 1) != 0 && view.decoratedNode != &node) {
                view.decoratedNode = &node;
                if (Node* particles = gameMap ? gameMap->GetNode("partOverNode") : nullptr) {
                    Decorate(*particles, node, settings->GetSpeed("particlesOverNodeSpeed", 10, 1, kFastestMove));
                    view.hoverParticles = particles;
                }
            }
        }
        // An interactive node under the mouse cancels a hint on show and holds the idle countdown
        // back until the mouse has left it.
        view.hintNode = nullptr;
        StopTimer(kIdleClickTimer);
        StopTimer(kShowTimer);
    } else if (gui) {
        gui->FadeOutAdditiveOverlay(0, false);
    }

    if (leftPressed) {
        if (inventory)
            inventory->CancelHintMode();
        // A click on a node is never a random click.
        clickCount = 0;
        if (quest)
            quest->ClickItem(name);
    }
}

void GameBoardListener::CountClick()
{
    VarDB* settings = VarDB::Instance();
    penaltyClickCount = settings->GetInt("PenaltyClickCount", 3);
    penaltyClickTime = uint32_t(settings->GetDuration("PenaltyClickTime", 1000, kLongestSettingMs));
    penaltyEnabled = settings->GetInt("PenaltyEnable", 1) != 0;
    LimitTimers();
    if (!penaltyEnabled)
        return;
    // A count whose time ran out since the last frame starts afresh.
    if (TimerRunning(kPenaltyTimer) && TimerElapsed(kPenaltyTimer) >= int64_t(penaltyClickTime)) {
        StopTimer(kPenaltyTimer);
        clickCount = 0;
    }
    // Only the first click starts the timer, so the time runs from that click. With 3 clicks and
    // 1000 ms, clicks at 0, 400 and 900 reach the penalty; if the third comes at 1000 or later, it
    // counts as the first of a new series.
    ++clickCount;
    if (!TimerRunning(kPenaltyTimer))
        StartTimer(kPenaltyTimer);
}

// The camera's zooms must have passed UsableZoom, which HitTestScene checks.
Node* GameBoardListener::HitTestLayerView(int layer, const ENG_Camera2d& camera)
{
    // The layer's own view: the mouse through its camera.
    int layerX = camera.x + int(BoardView::FromCentre(view.mouseWindowX, view.windowWidth, camera.zoomX));
    int layerY = camera.y + int(BoardView::FromCentre(view.mouseWindowY, view.windowHeight, camera.zoomY));
    // The collision test works on the cursor entity, so it has to move into the layer's
    // coordinates, and its matrix must be recomputed before the test.
    if (gui) {
        gui->SetCursorPosition(float(layerX), float(layerY), camera.zoomX, camera.zoomY);
        if (gui->collisionCursor)
            ENG_Render::ComputeEntityMatrix(*gui->collisionCursor);
    }
    Node* node = HitTestLayer(layer, float(layerX), float(layerY));
    // Back to the board position, since the layers still to be searched may be tested in board
    // coordinates.
    if (gui) {
        gui->SetCursorPosition(float(int(view.mouseBoardX)), float(int(view.mouseBoardY)), camera.zoomX, camera.zoomY);
        if (gui->collisionCursor)
            ENG_Render::ComputeEntityMatrix(*gui->collisionCursor);
    }
    return node;
}

// GameBoardFrame::Update calls this before the toolkit, puzzles and scripts run, so they find the
// cursor at this frame's mouse position rather than the last one's.
void GameBoardListener::PlaceCursorAtMouse()
{
    view.UpdateMousePosition();
    if (gui && view.mainCamera)
        gui->SetCursorPosition(view.mouseBoardX, view.mouseBoardY, view.mainCamera->zoomX, view.mainCamera->zoomY);
}

// Searches from the top layer down and returns the first named node hit. It needs a main camera,
// which HandleMouse checks. It also has a side effect: a press outside an open zone closes that
// zone.
Node* GameBoardListener::HitTestScene(bool leftPressed)
{
    int boardX = int(view.mouseBoardX);
    int boardY = int(view.mouseBoardY);
    // The collision cursor goes where the mouse is now: a click in the
    // frame the mouse arrived hits what lies under it.
    if (gui)
        gui->SetCursorPosition(view.mouseBoardX, view.mouseBoardY, view.mainCamera->zoomX, view.mainCamera->zoomY);
    // Nothing on the scene is hit while a zone flies open or shut.
    if (view.zones && view.zones->IsAnyZoneMoving())
        return nullptr;
    for (int layer = kSceneLayers - 1; layer >= 0; --layer) {
        // Asked before the zone may be closed below, since the answer decides whether the search
        // ends there. The closing press then hits nothing, and HandleMouse treats it as a miss.
        bool openZone = view.zones && view.zones->IsOpenZoneOnLayer(layer);
        if (leftPressed && view.zones && view.zones->IsOutsideOpenZone(layer, boardX, boardY)) {
            view.zones->CloseOpenZoneOnLayer(layer);
            if (openZone)
                break;
            continue;
        }
        Node* node = nullptr;
        ENG_Camera2d* camera = view.GetLayerCamera(layer);
        // An open zone is tested in board coordinates whatever its layer's camera shows. The layer
        // of a zone that is not open is passed over, and a layer whose zoom is unusable counts as
        // not hit.
        if (openZone)
            node = HitTestLayer(layer, float(boardX), float(boardY));
        else if (view.zones && view.zones->IsZoneLayer(layer, false))
            continue;
        else if (camera && SameView(*camera, *view.mainCamera))
            node = HitTestLayer(layer, float(boardX), float(boardY));
        else if (camera && BoardView::UsableZoom(camera->zoomX) && BoardView::UsableZoom(camera->zoomY))
            node = HitTestLayerView(layer, *camera);
        if (!node) {
            // Reaching the highlighted layer without a hit means the mouse has left the
            // highlighted node, so its overlay fades. An open zone also ends the search here,
            // hiding the layers below it.
            if (layer == highlightedLayer && gui)
                gui->FadeOutAdditiveOverlay(0, false);
            if (openZone)
                break;
            continue;
        }
        // A node without a name hides what lies under it, and is nothing.
        return node->name.empty() ? nullptr : node;
    }
    return nullptr;
}

void GameBoardListener::ShowHover(int kind, bool keepHoverParticles)
{
    if (gui) {
        if (kind == CursorKind::NoChange)
            gui->FadeOutAdditiveOverlay(0, false);
        else if (kind == CursorKind::Default)
            RestoreDefaultCursor();
        else
            gui->ApplyCursorKind(kind);
    }
    // Particles go in the first frame in which OverNode did not ask to keep them. Clearing
    // decoratedNode with them lets a return to the same node decorate it again.
    if (!keepHoverParticles && view.hoverParticles) {
        if (ENG_Particle* system = ParticleOf(view.hoverParticles)) {
            if (VarDB::Instance()->GetInt("particlesOverNodeStopSmoothly", 1) != 0)
                system->StopSmoothly();
            else
                system->Stop();
        }
        view.hoverParticles = nullptr;
        view.decoratedNode = nullptr;
    }
}

void GameBoardListener::SettleClickPenalty()
{
    // The penalty starts once when the count is reached; counting then
    // begins afresh.
    if (clickCount > 0 && clickCount >= penaltyClickCount) {
        if (gui)
            gui->StartClickPenalty();
        clickCount = 0;
        StopTimer(kPenaltyTimer);
    }
    // Drops a series whose time ran out before enough clicks came. This follows the test above, so
    // a count reached in this frame still brings its penalty.
    if (!TimerRunning(kPenaltyTimer) || TimerElapsed(kPenaltyTimer) >= int64_t(penaltyClickTime)) {
        StopTimer(kPenaltyTimer);
        clickCount = 0;
    }
}

void GameBoardListener::ScoreMiss()
{
    Score* score = Score::Peek();
    if (!quest || !score)
        return;
    if (quest->gameMode == GameMode::Hog)
        score->ChangeIndexValue("HOMissClick", 1, true, false);
    else if (quest->gameMode == GameMode::Frog)
        score->ChangeIndexValue("FROMissClick", 1, true, false);
}

// A frame of the mouse on the scene: count the click, find the node under
// the cursor, show its hover, score a miss.
void GameBoardListener::HandleMouse(bool allowed)
{
    // Nothing is changed in this case, so the hovered node and the held item stay as the last
    // handled frame left them.
    if (!engine || !engine->input || !view.mainCamera)
        return;
    const ENG_Input& input = *engine->input;
    bool leftPressed = input.mouse[EngineMouse::Left].pressed != 0;
    bool rightHeld = input.mouse[EngineMouse::Right].state != 0;
    bool waiting = gui && gui->waitFlag;
    bool penaltyShowing = gui && gui->IsClickPenaltyActive();

    int kind = CursorKind::Default;
    if (allowed) {
        if (gui)
            gui->ApplyCursorKind(CursorKind::Default);
        // The empty name asks quest logic for the state when no node is under the mouse; ShowHover
        // uses that kind if the search finds none.
        kind = GetCursorKind("");
    }

    // The click is counted before the search. OverNode sets the count back to 0 when a named node
    // is hit, so only clicks that miss add up.
    if (allowed && leftPressed && !waiting && !penaltyShowing)
        CountClick();

    nodeFound = false;
    view.hoveredNode = nullptr;
    bool keepHoverParticles = false;
    if (allowed && !waiting && !penaltyShowing && !rightHeld) {
        if (Node* node = HitTestScene(leftPressed)) {
            const std::string state = ItemOverState(node->name);
            kind = CursorKindOf(state);
            nodeFound = true;
            OverNode(*node, state, kind, leftPressed, keepHoverParticles);
        }
    }

    if (allowed)
        ShowHover(kind, keepHoverParticles);
    SettleClickPenalty();

    if (!nodeFound) {
        RestoreDefaultCursor();
        if (allowed && leftPressed)
            ScoreMiss();
    }

    if (rightHeld && quest)
        quest->ResetActiveItem(false);

    if (gui) {
        // Read after the click and the right button were handled, so the picture follows a change
        // made in this frame. An active item without a surface is not shown as held.
        if (quest && !quest->activeItem.empty() && quest->activeItemSurface) {
            gui->SetMiniCursor(quest->activeItemSurface.get());
            gui->heldItem = true;
        } else {
            gui->heldItem = false;
        }
    }
}
