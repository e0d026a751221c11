/*
 * Places and switches the cursor entities, the debug text and the hover highlight, and keeps the
 * state behind the tooltip, the speech line and the suspension count. Init has to put the entities
 * into their layers before the cursor can be drawn as a picture, and Release takes them out again.
 * Each Update steps the highlight, runs the game's own OnUpdate and then decides whether the
 * window or the frame shows the animated cursor. That choice rests on the recorded draw calls of
 * the cursor: equal records mean an equal picture, so a picture already made can be reused.
 */
#include "widgets/BaseGUI.h"

#include "quest/BaseResources.h"
#include "app/DesignSize.h"
#include "app/NextChange.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/AnimationManager.h"
#include "engine/EngineLib.h"
#include "engine/Entity2dManager.h"
#include "engine/Particle.h"
#include "engine/Surface.h"
#include "engine/TTFFontManager.h"
#include "engine/render/GLState.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTooltip.h"

#include <algorithm>
#include <cmath>

namespace {

// Null until the engine exists and its entity manager is initialised, so each caller checks the
// result before it adds or removes an entity.
ENG_Entity2dManager* Entities()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->entityManager && engine->entityManager->IsInitialised() ? engine->entityManager.get()
                                                                                     : nullptr;
}

// 1 / zoom, or 1 for a zoom that cannot be inverted.
float Inverse(float zoom) { return zoom > 0.0001f ? 1.0f / zoom : 1.0f; }

// Whether the text has anything but spaces and line breaks to show.
bool HasVisibleText(const std::string& text)
{
    return text.find_first_not_of(" \n\r\t") != std::string::npos;
}

} // namespace

BaseGUI::~BaseGUI() = default;

void DebugTextEntity::Render()
{
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    if (text.empty() || !fonts)
        return;
    std::wstring wide = Platform::WideFromUtf8(text);
    // One request serves both passes: the second call changes the corner, colour and alpha, while
    // flags, right and bottom stay as set for the shadow.
    TTF_DrawRequest request;
    request.flags = TTF_ALIGN_LEFT | TTF_ALIGN_TOP;
    // A dark copy one pixel down and right keeps the text readable on any
    // scene.
    request.left = x + 1.0f;
    request.top = y + 1.0f;
    request.right = float(kDesignWidth);
    request.bottom = float(kDesignHeight);
    request.textColor = 0x000000;
    request.alpha = 200;
    fonts->DrawText(wide, fontName, request);
    request.left = x;
    request.top = y;
    request.textColor = 0x80ffff;
    request.alpha = 255;
    fonts->DrawText(wide, fontName, request);
}

// Adds the entities once. When the entity manager is not ready, entitiesAdded_ stays false, so a
// later call can still do the work.
void BaseGUI::Init()
{
    ENG_Entity2dManager* entities = Entities();
    if (!entities || entitiesAdded_)
        return;
    entitiesAdded_ = true;
    struct Placement {
        ENG_Entity2d* entity;
        int layer;
        int z;
        bool shown;
    };
    const Placement placements[] = {
        { &mainCursor, 13, 2, true },
        { &secondCursor, 13, 1, false },
        { &editCursor, 13, 2, false },
        { &heldItemCursor, 13, 1, false },
        { &playCursor, 13, 2, false },
        { &debugTextEntity, 13, 0, false },
        { &overlayEntity, 0, 0, false },
    };
    for (const Placement& p : placements) {
        p.entity->show = p.shown ? 1 : 0;
        // The z is set before Add because a layer's list is ordered as entities are inserted.
        p.entity->zOrder = p.z;
        entities->Add(p.entity, p.layer);
    }
    debugTextEntity.SetPosition(10.0f, 10.0f, 0);
}

// Ends the window's picture first, then takes out the entities, and unloads the plain picture
// last, after the cursor entities have been reset. The checks on manager, IsListed and
// plainCursor_ let a GUI that loaded nothing pass through.
void BaseGUI::Release()
{
    EndCursorPicture();
    keptCursorPictures_.clear();
    if (ENG_Entity2dManager* entities = Entities()) {
        // The cast gives the braced list one element type; a DebugTextEntity pointer beside
        // ENG_Entity2d pointers would not compile.
        for (ENG_Entity2d* entity : { &mainCursor, &secondCursor, &editCursor, &heldItemCursor, &playCursor,
                 static_cast<ENG_Entity2d*>(&debugTextEntity), &overlayEntity })
            if (entity->manager)
                entities->Delete(entity);
    }
    entitiesAdded_ = false;
    collisionCursor = nullptr;
    cursorAnimation = nullptr;
    for (ENG_Entity2d* entity : { &mainCursor, &secondCursor, &editCursor, &heldItemCursor, &playCursor })
        entity->Init();
    // Forgetting the surface matters for the next game: SetMiniCursor returns early for the
    // surface it already knows and would leave the reset entity without a picture.
    miniCursor = nullptr;

    CEngineLib* engine = CEngineLib::Peek();
    ENG_AnimationManager* animations = engine ? engine->animationManager.get() : nullptr;
    if (animations && animations->IsListed(&animationData_))
        animations->Delete(&animationData_);
    if (plainCursor_) {
        if (BaseResources* resources = BaseResources::Instance())
            resources->UnLoadSurface(plainCursor_);
        // Emptied after the cache has been told, so that a second Release does not unload the same
        // picture twice.
        plainCursor_.reset();
    }
}

// The order counts: PresentCursorPicture comes last so that it sees the cursor as OnUpdate left
// it, and the hiding for the system cursor comes first.
void BaseGUI::Update()
{
    if (useSystemCursor) {
        mainCursor.show = 0;
        editCursor.show = 0;
    }
    debugTextEntity.text = debugText;
    debugTextEntity.show = HasVisibleText(debugText) ? 1 : 0;
    StepAdditiveOverlay();
    OnUpdate();
    PresentCursorPicture();
}

namespace {

// The cursor picture's size; its hot spot is the middle.
constexpr int kCursorPicture = 128;
// While the cursor is the window's picture its cross-fades move in steps of
// about this many ms (the demo's fades of 72 ms in three): each step's
// picture is made once and shown again from the window's keeping, and
// between steps the game sleeps.
constexpr int kCursorFadeStepMs = 24;

} // namespace

// The dry and the real pass run the same drawing code, so the records of a dry pass describe the
// picture that a real pass would give. The cursor's position and show flag are borrowed for the
// drawing and put back; its scale is the one SetCursorPosition set last.
bool BaseGUI::DrawCursorPicture(bool dry, std::vector<DrawRecord>* draws, std::vector<uint32_t>* pixels)
{
    ENG_Render* render = ENG_Render::Current();
    GameBoard* board = GameBoard::Peek();
    ENG_Camera2d* camera = board ? board->view.GetLayerCamera(14) : nullptr;
    // Checked before anything is changed, so these early returns have nothing to restore. The
    // zooms must be positive because the offsets are divided by them below.
    if (!entitiesAdded_ || !render || !render->IsReady() || !camera || camera->zoomX <= 0.0f || camera->zoomY <= 0.0f)
        return false;
    OpenGLRender& gl = *render->backEnd;
    // Drawn with the pointer at the design's centre, the picture shows the
    // cursor alone, wherever the pointer is: it is drawn again only when
    // the cursor itself changes. Its hot spot is the pointer's pixel.
    constexpr float kCentreX = kDesignWidth / 2.0f, kCentreY = kDesignHeight / 2.0f;
    // Design units become window pixels here. With a board origin of 40 and a zoom of 1.5, a
    // centre at 400 would give 40 + 600 = 640, and the 128 pixel picture would start at 640 - 64 =
    // 576.
    const int hotX = board->boardOriginX + int(std::lround(kCentreX * camera->zoomX));
    const int hotY = board->boardOriginY + int(std::lround(kCentreY * camera->zoomY));
    if (!dry && !gl.BeginPicture(kCursorPicture, kCursorPicture, hotX - kCursorPicture / 2, hotY - kCursorPicture / 2))
        return false;
    const float x = mainCursor.x, y = mainCursor.y;
    const uint8_t show = mainCursor.show;
    // The same conversion of the offsets as in SetCursorPosition, so the picture holds the cursor
    // at its usual distance from the pointer's pixel.
    mainCursor.SetPosition(kCentreX + cursorOffsetX / camera->zoomX, kCentreY + cursorOffsetY / camera->zoomY);
    mainCursor.show = 1;
    GLState& state = GLState::Get();
    if (dry)
        state.BeginSignature(true);
    gl.SetDefaultState();
    board->SetBoardViewport();
    gl.BeginBatch();
    mainCursor.Render();
    gl.EndBatch();
    if (dry) {
        state.EndSignature();
        if (draws)
            *draws = state.TakeRecords();
    } else {
        gl.EndPicture(pixels);
    }
    // The real place goes back in, since the frames draw the cursor there whenever the window does
    // not show it.
    mainCursor.SetPosition(x, y);
    mainCursor.show = show;
    return true;
}

// Tries the cheapest way first. Draws equal to those of the picture on show need nothing; draws of
// a kept picture let the window show that one again; otherwise the cursor is drawn and handed
// over. When all of that fails, EndCursorPicture returns the cursor to the frames.
void BaseGUI::PresentCursorPicture()
{
    CEngineLib* engine = CEngineLib::Peek();
    // playCursor is not asked, as Init adds it hidden for hit testing.
    const bool alone = !secondCursor.show && !editCursor.show && !heldItemCursor.show;
    std::vector<DrawRecord> draws;
    if (useSystemCursor || cursorPictureRefused_ || !alone || !mainCursor.show || !engine || !engine->window) {
        EndCursorPicture();
        return;
    }
    if (cursorAnimation)
        cursorAnimation->fadeStepMs = kCursorFadeStepMs;
    if (!DrawCursorPicture(true, &draws, nullptr)) {
        EndCursorPicture();
        return;
    }
    // The flag is needed beside the comparison: EndCursorPicture empties the stored draws, and an
    // empty record would otherwise count as already shown.
    bool shown = cursorPicture_ && draws == cursorPictureDraws_;
    if (!shown) {
        auto kept = FindKeptCursorPicture(draws);
        if (kept != keptCursorPictures_.end()) {
            shown = engine->window->ShowKeptPictureCursor(kept->kept);
            // The last used go last: a cross-fade's one-off pictures do
            // not push out those the animation comes back to.
            KeptCursorPicture used = std::move(*kept);
            // The entry goes whether or not the window could show it. If the window no longer has
            // the picture, shown stays false and the cursor is drawn anew below, which adds a new
            // entry. Its contents were moved out first because erasing invalidates the iterator.
            keptCursorPictures_.erase(kept);
            if (shown) {
                KeepCursorPicture(std::move(used.draws), used.kept);
                ++cursorPicturesShownAgain_;
            }
        }
    }
    if (!shown) {
        std::vector<uint32_t> pixels;
        uint64_t kept = 0;
        // A failed draw counts as a refusal too, and nothing in this class clears
        // cursorPictureRefused_ afterwards.
        if (DrawCursorPicture(false, nullptr, &pixels)) {
            ++cursorPicturesDrawn_;
            // The hot spot is 64, 64 in the picture, the pixel on which DrawCursorPicture put the
            // pointer.
            shown = engine->window->ShowPictureCursor(pixels.data(), kCursorPicture, kCursorPicture,
                kCursorPicture / 2, kCursorPicture / 2, &kept);
        }
        // A window (or driver) that cannot is not asked again.
        cursorPictureRefused_ = !shown;
        // Passed as a copy, because the same draws are moved into cursorPictureDraws_ below.
        if (shown)
            KeepCursorPicture(draws, kept);
    }
    if (!shown) {
        EndCursorPicture();
        return;
    }
    cursorPicture_ = true;
    cursorPictureDraws_ = std::move(draws);
    // Set once the window has the picture, so the cursor does not leave the frames before
    // something else shows it.
    mainCursor.drawnApart = 1;
}

// Fills the kept pictures without touching cursorPicture_ or what the window shows.
// PresentCursorPicture later finds the entry if its own dry pass records equal draws.
void BaseGUI::MakeCursorPictureAhead()
{
    CEngineLib* engine = CEngineLib::Peek();
    if (useSystemCursor || cursorPictureRefused_ || !engine || !engine->window)
        return;
    // As a level's entry shows it first: the animation restarted on the
    // default kind.
    cursorKind = -1;
    // The -1 set before this call keeps ApplyCursorKind from returning early when kind 0 is
    // already the current one, so the sequence really restarts.
    ApplyCursorKind(0);
    const bool alone = !secondCursor.show && !editCursor.show && !heldItemCursor.show;
    std::vector<DrawRecord> draws;
    if (!alone || !mainCursor.show)
        return;
    if (cursorAnimation)
        cursorAnimation->fadeStepMs = kCursorFadeStepMs;
    if (!DrawCursorPicture(true, &draws, nullptr))
        return;
    if (FindKeptCursorPicture(draws) != keptCursorPictures_.end())
        return;
    std::vector<uint32_t> pixels;
    uint64_t kept = 0;
    // A failure here does not mark the window as refusing; PresentCursorPicture still makes its
    // own attempt.
    if (!DrawCursorPicture(false, nullptr, &pixels)
        || !engine->window->KeepPictureCursor(pixels.data(), kCursorPicture, kCursorPicture, kCursorPicture / 2,
            kCursorPicture / 2, &kept))
        return;
    ++cursorPicturesDrawn_;
    KeepCursorPicture(std::move(draws), kept);
}

// Compares whole draw lists one after the other, over 64 entries at most. The iterator holds only
// until the deque is next changed.
std::deque<BaseGUI::KeptCursorPicture>::iterator BaseGUI::FindKeptCursorPicture(const std::vector<DrawRecord>& draws)
{
    return std::find_if(keptCursorPictures_.begin(), keptCursorPictures_.end(),
        [&](const KeptCursorPicture& picture) { return picture.draws == draws; });
}

// Callers either looked the draws up in vain or erased the old entry first, so no two entries hold
// the same draws. Dropping the oldest removes the record here; the window is not told.
void BaseGUI::KeepCursorPicture(std::vector<DrawRecord> draws, uint64_t kept)
{
    keptCursorPictures_.push_back(KeptCursorPicture { std::move(draws), kept });
    constexpr size_t kKeptPictures = 64;
    if (keptCursorPictures_.size() > kKeptPictures)
        keptCursorPictures_.pop_front();
}

// The first two values are reset even when no picture is shown, because a dry pass that failed or
// MakeCursorPictureAhead may have left the coarse fade step set. The kept pictures stay, so the
// cursor can return to the window without being drawn again.
void BaseGUI::EndCursorPicture()
{
    mainCursor.drawnApart = 0;
    // Drawn in the frames, the cursor fades smoothly again.
    if (cursorAnimation)
        cursorAnimation->fadeStepMs = 0;
    if (!cursorPicture_)
        return;
    cursorPicture_ = false;
    cursorPictureDraws_.clear();
    if (CEngineLib* engine = CEngineLib::Peek(); engine && engine->window)
        engine->window->EndPictureCursor();
}

int BaseGUI::SystemCursorShape(int kind)
{
    static const int kShapes[] = { 1, 3, 4, 5, 6, 7, 8, 9, 10, 6, 6, 6, 6, 6, 6, 2 };
    // The bound has to match the table's 16 entries: 15 reads the last one, while -1 and 16 give
    // 0, which SetCursorKind takes as no shape.
    if (kind < 0 || kind > 15)
        return 0;
    return kShapes[kind];
}

// A kind without a shape leaves the window's cursor as it is.
void BaseGUI::SetCursorKind(int kind)
{
    if (!useSystemCursor)
        return;
    int shape = SystemCursorShape(kind);
    if (shape == 0)
        return;
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->window)
        engine->window->SetSystemCursor(shape);
}

// A kind the animation has no sequence for changes nothing, and the sequence already playing goes
// on.
void BaseGUI::SetCursorAnimation(int kind)
{
    ENG_Animation* animation = cursorAnimation;
    if (!animation || !animation->HasSequence(kind))
        return;
    animation->SetSequence(kind);
    animation->loopsLeft = -1;
    animation->playing = true;
    // Kind 0 alone has its position and timer set here; the other kinds start as SetSequence
    // leaves them.
    if (kind == 0) {
        animation->SetPosition(0, 0);
        animation->RestartTimer(0);
    }
}

// With the system cursor the window is asked on each call and the wait flags are not looked at.
// With the animated cursor a sequence starts only when the kind changes, so calling this every
// frame does not restart it.
void BaseGUI::ApplyCursorKind(int kind)
{
    if (useSystemCursor) {
        SetCursorKind(kind);
        animatedCursor = false;
        cursorKind = kind;
        return;
    }
    animatedCursor = true;
    // Replaced before the comparison: during a wait a request for kind 2 becomes 15, starts the
    // wait sequence once and then returns early. When the wait ends, 2 differs from 15 and its
    // sequence starts.
    if (waitFlag && waitAllowed)
        kind = 15;
    if (kind == cursorKind)
        return;
    // Recorded even if the animation has no such sequence, so the same kind is not tried again
    // until another one was applied.
    cursorKind = kind;
    SetCursorAnimation(kind);
}

// Offsets and sizes are meant in screen pixels and divided by the zoom: at zoom 2 an offset of 10
// becomes 5 design units, which the camera enlarges to 10 pixels again.
void BaseGUI::SetCursorPosition(float x, float y, float zoomX, float zoomY)
{
    const float sx = Inverse(zoomX);
    const float sy = Inverse(zoomY);
    mainCursor.SetPosition(x + cursorOffsetX * sx, y + cursorOffsetY * sy);
    mainCursor.SetScale(sx, sy);
    // The held item is left out of this loop because it has its own offset and scale and is kept
    // inside the design area below.
    for (ENG_Entity2d* cursor : { &secondCursor, &editCursor, &playCursor }) {
        cursor->SetPosition(x, y);
        cursor->SetScale(sx, sy);
    }
    // The hit test asks for the collision cursor's place before the next
    // draw.
    if (collisionCursor)
        ENG_Render::ComputeEntityMatrix(*collisionCursor);

    // The held item hangs under the cursor and stays on the screen.
    float hx = x + miniCursorOffsetX * sx;
    float hy = y + miniCursorOffsetY * sy;
    heldItemCursor.SetScale(miniCursorScale * sx, miniCursorScale * sy);
    // The limits rely on the hot spot SetMiniCursor sets, the middle of the top edge. A picture of
    // 200 by 100 at scale 0.5 and zoom 1 is 100 by 50, so hx stays at least 50 from either side
    // and hy at least 50 above the bottom.
    if (heldItem && heldItemCursor.surface) {
        float w = float(heldItemCursor.GetGraphicWidth()) * miniCursorScale * sx;
        float h = float(heldItemCursor.GetGraphicHeight()) * miniCursorScale * sy;
        hy = std::min(hy, float(kDesignHeight) - h);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow; a picture wider than the design is held at half its width.
        hx = std::clamp(hx, w / 2.0f, std::max(w / 2.0f, float(kDesignWidth) - w / 2.0f));
    }
    heldItemCursor.SetPosition(hx, hy);
}

// Null just drops the heldItem flag; the surface stays set up on the entity. Surfaces are compared
// by address, and miniCursor does not own what it points to.
void BaseGUI::SetMiniCursor(ENG_Surface* surface)
{
    if (!surface) {
        heldItem = false;
        return;
    }
    if (surface == miniCursor)
        return;
    miniCursor = surface;
    heldItemCursor.Init();
    heldItemCursor.surface = surface;
    heldItemCursor.type = surface->Type();
    // The setting is a percentage, so 50 gives 0.5. It is read again for each new surface.
    miniCursorScale = float(VarDB::Instance()->GetInt("MiniCursorScale", 50)) / 100.0f;
    heldItemCursor.SetHotSpot(0.5f, 0.0f);
    miniCursorOffsetX = 0.0f;
    // A plain cursor 42 pixels high gives an offset of 32, so the item starts ten pixels above the
    // cursor's lower edge. Without a plain cursor the previous offset stays.
    if (plainCursor_)
        miniCursorOffsetY = float(plainCursor_->Height() - 10);
}

void BaseGUI::LoadCursorOffsets()
{
    VarDB* settings = VarDB::Instance();
    cursorOffsetX = float(settings->GetInt("AnimCursorAllDX", 0));
    cursorOffsetY = float(settings->GetInt("AnimCursorAllDY", 0));
}

// The line is stored before the sounds are tried, so it is there even without a sound manager.
// Without a text table the text is empty and "Any" is kept as the id, but the sounds still play.
void BaseGUI::ShowSay(const std::string& textId, const std::string& sound, const std::string& voice, int table)
{
    UTFTextMap* texts = UTFTextMap::Peek();
    // The random id is picked once and stored, so sayTextId names the very line that sayText
    // holds.
    sayTextId = textId == "Any" && texts ? texts->GetRandomId(table) : textId;
    sayText = texts ? texts->GetText(table, sayTextId).wide : std::wstring();
    SoundManager* sounds = SoundManager::Peek();
    if (!sounds)
        return;
    if (!sound.empty() && sound != "none")
        sounds->PlaySound("Sound", sound);
    if (!voice.empty() && voice != "none")
        sounds->PlaySound("Voice", voice);
}

// The id and the point are stored even when no text is found; tooltipShown then tells that there
// is nothing to show, and the tooltip window is not called.
void BaseGUI::SetTooltip(const std::string& textId, int x, int y, const TooltipBounds& bounds, int table)
{
    tooltipId = textId;
    tooltipX = x;
    tooltipY = y;
    tooltipText.clear();
    if (!textId.empty())
        if (UTFTextMap* texts = UTFTextMap::Peek())
            tooltipText = texts->GetText(table, textId).wide;
    tooltipShown = !tooltipText.empty();
    if (!tooltipShown)
        return;
    WidgetManager* windows = WidgetManager::Peek();
    // A cast of null gives null, so a missing manager, a missing window and a window of another
    // type all end in this one test. tooltipShown stays true in these cases.
    if (auto* tooltip = dynamic_cast<WidgetTooltip*>(windows ? windows->FindWidget("Tooltip") : nullptr)) {
        tooltip->ShowText(textId, x, y, bounds, table);
        tooltip->RequestShow(false);
    }
}

// The current alpha is not compared, so a fade that has reached its end still matches. That lets a
// highlight be asked for every frame without fading in again each time.
bool AdditiveFade::Runs(int from, int to, int time, const Node* target) const
{
    if (start != from || end != to || duration != time)
        return false;
    return !target || node.Refers(target);
}

void AdditiveFade::Step(float frameMs)
{
    // Covers a finished fade and a cleared record alike, since a cleared one has alpha and end
    // both 0.
    if (alpha == end)
        return;
    if (Node* followed = node.Get()) {
        if (followed->layer != layer || !followed->visible || !followed->enabled) {
            Clear();
            return;
        }
    } else if (alpha > 0 || end > 0) {
        // The node was deleted meanwhile (or never given): nothing to follow.
        Clear();
        return;
    }
    // From 1 to 130 over 200 ms, 100 ms give 1 + int(64.5) = 65; from 130 to 0, 50 ms give 130 -
    // 32 = 98. A duration of 0 takes the first branch at once, so the division is not reached with
    // it.
    elapsed += frameMs;
    if (elapsed >= float(duration))
        alpha = end;
    else
        alpha = start + int(elapsed * float(end - start) / float(duration));
    // A slow fade may show the same alpha for a few frames.
    if (alpha != end)
        PassChanges().Unknown();
}

// Sets the entity up anew on each call, but restarts the fade only for another node or other fade
// values. There is one overlay entity, so a new node takes the highlight from the old one at once.
void BaseGUI::StartAdditiveOverlay(Node* node)
{
    if (!node)
        return;
    ENG_Surface* picture = nullptr;
    bool hasOver = false;
    if (auto* image = dynamic_cast<ImageNode*>(node); image && image->hoverPicture) {
        picture = image->hoverPicture.get();
        hasOver = true;
    } else {
        picture = node->GetSurface();
    }
    // A node without a picture leaves a highlight that is already running untouched.
    if (!picture)
        return;

    // Init keeps the layer but not the z the layer's list was sorted by.
    const int keptZ = overlayEntity.zOrder;
    overlayEntity.Init();
    overlayEntity.zOrder = keptZ;
    PlaceOverlay(node->layer, node->GetZ() + 1);
    overlayEntity.surface = picture;
    // Blended whatever the picture's own kind: an opaque picture is added
    // (or laid over) at the highlight's alpha all the same.
    overlayEntity.type = 202;
    overlayEntity.SetPosition(node->GetPosX(), node->GetPosY(), node->GetZ() + 1);
    overlayEntity.SetAngleXYZ(0.0f, 0.0f, node->GetAngleZ());
    overlayEntity.SetMirror(node->mirrorX, node->mirrorY);
    overlayEntity.SetHotSpot(node->GetHotSpotX(), node->GetHotSpotY());
    overlayEntity.show = 1;
    // A placeholder until StepAdditiveOverlay writes the fade's alpha, so a repeated call must be
    // followed by that step before drawing.
    overlayEntity.transparency = 1;

    VarDB* settings = VarDB::Instance();
    overlayAdditive = !hasOver;
    overlayEntity.blendMode = overlayAdditive ? EntityBlend::Additive : EntityBlend::Alpha;
    // The hover picture ignores the setting. For the node's own picture a setting of 300 is cut to
    // 255, the largest alpha.
    overlayFullAlpha = hasOver ? 255 : std::clamp(settings->GetInt("AdditiveTransparency", 130), 0, 255);
    const int appear = settings->GetDuration("AdditiveAppearTime", 0, kLongestSettingMs);
    if (overlay.Runs(1, overlayFullAlpha, appear, node))
        return;
    // The fade starts at 1, not 0, because StepAdditiveOverlay lets the node go at alpha 0 and
    // would end the highlight before it became visible.
    overlay.start = 1;
    overlay.end = overlayFullAlpha;
    overlay.elapsed = 0.0f;
    overlay.duration = appear;
    overlay.alpha = 1;
    overlay.node.Reset(node);
    overlay.layer = node->layer;
    // Without a fade time the full alpha holds at once, and Step then finds alpha equal to end and
    // leaves it.
    if (appear <= 0 || overlayFullAlpha == 1)
        overlay.alpha = overlayFullAlpha;
}

// The node stays in the record, so the highlight follows it while fading. If no node is held, the
// next Step clears the record and nothing shows.
void BaseGUI::FadeOutAdditiveOverlay(int /*alpha*/, bool reset)
{
    if (reset) {
        ResetAdditiveOverlay();
        return;
    }
    const int fadeTime = VarDB::Instance()->GetDuration("AdditiveFadeTime", 0, kLongestSettingMs);
    // Without a node to compare, repeated calls let the running fade-out go on instead of starting
    // it from full alpha again.
    if (overlay.Runs(overlayFullAlpha, 0, fadeTime, nullptr))
        return;
    overlay.start = overlayFullAlpha;
    overlay.end = 0;
    overlay.elapsed = 0.0f;
    overlay.duration = fadeTime;
    overlay.alpha = overlayFullAlpha;
    if (fadeTime <= 0 || overlayFullAlpha == 0)
        overlay.alpha = 0;
}

// Called each frame for a shown highlight, so it returns early unless the layer or z changed.
// Without an entity manager it just records both values on the entity.
void BaseGUI::PlaceOverlay(int layer, int z)
{
    if (overlayEntity.layer == layer && overlayEntity.zOrder == z)
        return;
    // The render layer keeps its list in z order from the insertion on: the
    // entity joins it with its z already set.
    ENG_Entity2dManager* entities = Entities();
    if (entities && overlayEntity.manager)
        entities->Delete(&overlayEntity);
    overlayEntity.zOrder = z;
    if (entities)
        entities->Add(&overlayEntity, layer);
    else
        overlayEntity.layer = layer;
}

void BaseGUI::ResetAdditiveOverlay()
{
    overlay.Clear();
    overlayEntity.show = 0;
}

// Copies the node's place, hot spot, angle and scale each frame, so the highlight stays on a
// moving node. A frameTimeOverride of 0 or more replaces the renderer's frame time.
void BaseGUI::StepAdditiveOverlay()
{
    float frameMs = frameTimeOverride;
    if (frameMs < 0.0f) {
        CEngineLib* engine = CEngineLib::Peek();
        frameMs = engine && engine->render ? float(engine->render->GetFrameDelta()) : 0.0f;
    }
    overlay.Step(frameMs);
    Node* node = overlay.node.Get();
    if (overlay.alpha > 0 && node) {
        PlaceOverlay(node->layer, node->GetZ() + 1);
        overlayEntity.SetPosition(node->GetPosX(), node->GetPosY(), node->GetZ() + 1);
        overlayEntity.SetHotSpot(node->GetHotSpotX(), node->GetHotSpotY());
        overlayEntity.SetAngleXYZ(0.0f, 0.0f, node->GetAngleZ());
        overlayEntity.SetScale(node->GetScaleX(), node->GetScaleY());
        overlayEntity.transparency = uint8_t(std::clamp(overlay.alpha, 0, 255));
        overlayEntity.show = 1;
    } else {
        // Letting the node go makes Runs fail for it, so hovering the same node later starts a new
        // fade-in.
        overlay.node.Reset();
        overlayEntity.show = 0;
    }
}

// Nested calls are counted: after two of them, one Unsuspend leaves depth 1 and the state
// suspended. A cancelled state is changed neither here nor in Unsuspend, though the depth still
// counts.
void BaseGUI::Suspend()
{
    ++suspendDepth;
    if (suspendState == kRunning)
        suspendState = kSuspended;
}

void BaseGUI::Unsuspend()
{
    // CancelSuspension sets the depth to 0, so an Unsuspend that belongs to an earlier Suspend
    // must not push it below.
    if (suspendDepth > 0)
        --suspendDepth;
    if (suspendState == kSuspended && suspendDepth == 0)
        suspendState = kRunning;
}

void BaseGUI::CancelSuspension()
{
    // With neither the wait flag nor a penalty active, state and depth stay as they are.
    if (waitFlag || IsClickPenaltyActive()) {
        suspendState = kCancelled;
        suspendDepth = 0;
    }
}

// The depth counts but the global flag is simply on or off, so this has to be paired with one
// OnUnPauseGame.
void BaseGUI::OnPauseGame()
{
    LogLine("Pause/UnPause OnPauseGame BaseGUI");
    Suspend();
    SetGlobalPauseFlag(true);
}

void BaseGUI::OnUnPauseGame()
{
    LogLine("Pause/UnPause OnUnPauseGame BaseGUI");
    Unsuspend();
    SetGlobalPauseFlag(false);
}
