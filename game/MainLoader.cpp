/*
 * Runs the loading screen from the first logo to the full progress picture and draws the row of
 * moving stripes over it. Init loads both maps and hands the progress picture's surfaces to a
 * worker thread. After that, each RunLoaderFrame passes the elapsed time to Update, which fades
 * the logos and then raises the front picture as far as the reported stage allows. The state
 * changes under a mutex, so another thread can wait for it in WaitWhileState, while the stage
 * comes in through an atomic. Drawing is separate from updating, except that the stripes move when
 * they are drawn.
 */
#include "game/MainLoader.h"

#include "app/DesignSize.h"
#include "app/ResourcePaths.h"
#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Video.h"
#include "engine/render/Textures.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "quest/Promo.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "scene/SurfaceCache.h"
#include "widgets/Inventory.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Not owned here: the destructor does not clear it, so whoever publishes the loader must also set
// it back to null.
MainLoader* g_loader = nullptr;

// How often a waiting thread looks at its stop condition.
constexpr std::chrono::milliseconds kWaitPoll { 5 };

// How fast the progress picture's front rises (alpha per second), and the
// cap each loader stage puts on it.
constexpr double kFrontSpeed = 85.0;
// UpdateProgress indexes this with the clamped stage, so it needs an entry for each stage from 0
// to kLastStage. At stage 3 the front stops at 90 however long the stage lasts; rising there from
// 27 takes about 0.74 s at 85 a second.
constexpr float kFrontCaps[] = { 255.0f, 7.0f, 27.0f, 90.0f, 235.0f, 238.0f, 255.0f, 255.0f };

constexpr const char* kStripeName = "t_Loader_Stripe";

// Keeps the closing slash and takes either kind: "resources/logo/logo.xml" gives
// "resources/logo/", and a bare file name gives an empty string.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Loads one of the loading screen's maps, looking for its files next to it
// first.
void LoadScreenMap(LMap& map, const char* setting, const char* defaultPath)
{
    const std::string path = ResolveResourcePath(VarDB::Instance()->GetString(setting, defaultPath));
    SetResourceSearchFolder(FolderOf(path));
    map.Load(path, nullptr, true);
}

// The longest a logo may stay fully shown: the game waits behind it, and a
// click cuts only its fade-in short.
constexpr int kLongestLogoMs = 5000;

} // namespace

MainLoader::MainLoader(CEngineLib* engineObject) : BaseLoader(engineObject)
{
    fadeSpeed_ = VarDB::Instance()->GetSpeed("AdsFadeSpeed", 255, kSlowestLogoFade, kFastestFade);
    // The setting is in milliseconds, but UpdateLogos counts in seconds: 1000 becomes 1.0.
    showTime_ = VarDB::Instance()->GetDuration("AdsShowTime", 1000, kLongestLogoMs) / 1000.0;
    // The indicator lives as long as the loading screen that uses it.
    indicator_.Make();
}

// Members end in reverse order of declaration, so progressPictures_ stops its thread before the
// maps that hold its pictures go, even if Finish was not called.
MainLoader::~MainLoader() = default;

MainLoader* MainLoader::Instance() { return g_loader; }

void MainLoader::SetInstance(MainLoader* loader) { g_loader = loader; }

int MainLoader::Init()
{
    LoadScreenMap(logoMap_, "LogoListFile", "resources/logo/logo.xml");
    {
        // Lives for this block alone, so it covers the loader map and not the logo map, whose
        // pictures are needed first.
        DeferredPictures deferred;
        LoadScreenMap(loaderMap_, "LoaderFile", "resources/logo/loader.xml");
    }
    loaderNodes_ = loaderMap_.AllNodes();
    std::vector<ENG_Surface*> pictures;
    for (Node* node : loaderNodes_)
        pictures.push_back(node->GetSurface());
    // The worker gets bare pointers to surfaces of loaderMap_'s nodes, so the map must stay loaded
    // until the worker is stopped.
    progressPictures_.Start(std::move(pictures));
    for (Node* node : loaderNodes_) {
        // Matches the text anywhere in the name. If several nodes match, the last becomes the
        // front and the others are shown in full with the rest of the picture.
        if (node->name.find("Front") != std::string::npos) {
            node->SetTransparency(0);
            frontNode_ = node;
        }
        if (node->entity.video)
            node->entity.video->SetKeepPlaying(true);
    }
    logos_ = logoMap_.AllNodes();
    currentLogo_ = 0;
    logoCount_ = 0;
    if (!logos_.empty()) {
        logos_.front()->SetTransparency(0);
        logoCount_ = 1;
    }
    // Must exist before FitToWindow, which writes the zoom into it.
    camera = std::make_shared<ENG_Camera2d>(kDesignWidth / 2, kDesignHeight / 2);
    TimerManager::Instance()->ResumeAll();
    FitToWindow();
    // loaderNodes_ was listed before the indicator makes its copies, so RenderState's node loop
    // does not draw them; the indicator does. Without a stripe node it has no segments.
    if (Node* stripe = loaderMap_.GetNode(kStripeName))
        indicator_->Init(stripe);
    return 0;
}

Node* MainLoader::CurrentLogo() const { return currentLogo_ < logos_.size() ? logos_[currentLogo_] : nullptr; }

bool MainLoader::MouseClicked() const
{
    if (!engine || !engine->input)
        return false;
    return engine->input->mouse[EngineMouse::Left].pressed || engine->input->mouse[EngineMouse::Right].pressed;
}

// UpdateLogos and UpdateProgress call this with mutex_ held. The mutex is not recursive, so
// nothing here may call GetState or WaitWhileState.
void MainLoader::OnStateChanged(int newState)
{
    if (newState != kProgress)
        return;
    indicator_->SetRunning(true);
    for (Node* node : loaderNodes_)
        if (node != frontNode_)
            node->SetTransparency(255);
}

void MainLoader::Render() { RenderState(state); }

void MainLoader::RenderProgressPicture() { RenderState(kProgress); }

void MainLoader::RenderState(int shownState)
{
    ENG_Render* render = engine ? engine->render.get() : nullptr;
    if (!render || !render->IsReady())
        return;
    OpenGLRender& gl = *render->backEnd;
    gl.SetViewport(offsetX, offsetY, TruncateToInt(scaleX * kDesignWidth), TruncateToInt(scaleY * kDesignHeight));
    if (camera)
        gl.ApplyCamera(*camera);
    if (shownState == kLogos) {
        if (Node* logo = CurrentLogo())
            logo->entity.Render();
    } else {
        // Any state but kLogos comes here, so the picture stays on screen after kComplete.
        for (Node* node : loaderNodes_)
            if (node->visible && node->registered && node->entity.show)
                node->entity.Render();
    }
    if (Promo* promo = Promo::Peek(); promo && promo->IsEnabled())
        promo->Render();
    // Called during the logos too, but the indicator draws nothing until OnStateChanged sets it
    // running.
    if (LoadIndicator* indicator = LoadIndicator::Peek())
        indicator->Draw();
}

void MainLoader::Finish()
{
    OnFinish();
    // The worker must end before loaderMap_ is cleared, since it works on that map's surfaces. The
    // node lists and frontNode_ are emptied first as well, because they point into the maps.
    progressPictures_.Stop();
    logos_.clear();
    loaderNodes_.clear();
    currentLogo_ = 0;
    frontNode_ = nullptr;
    logoMap_.Clear();
    loaderMap_.Clear();
    if (LoadIndicator* indicator = LoadIndicator::Peek())
        indicator->Finish();
}

void MainLoader::ReleaseLogos()
{
    // The logos are not drawn again: their pictures go now rather than with
    // the progress picture at the end of the loading, while the first level
    // and the start's windows are making theirs. Freed textures would wait
    // in the pool for pictures of their size; none comes, and what the pool
    // holds at this point of the start is only theirs.
    logos_.clear();
    currentLogo_ = 0;
    logoMap_.Clear();
    ENG_Textures::ReleasePool();
}

bool MainLoader::LoadNextWidget()
{
    Inventory* inventory = Inventory::Instance();
    // Without an inventory the answer is true, so a caller that repeats until true comes to an
    // end.
    return !inventory || inventory->LoadNextWidget();
}

void MainLoader::FitToWindow()
{
    int width = kDesignWidth, height = kDesignHeight;
    bool stretch = false;
    if (engine && engine->window) {
        width = engine->window->width;
        height = engine->window->height;
        stretch = engine->stretch != 0;
    }
    scaleX = float(width) / float(kDesignWidth);
    scaleY = float(height) / float(kDesignHeight);
    // Without stretching, the smaller scale serves both axes and the rest becomes equal margins. A
    // 1920x1080 window gives 1.875 and 1.40625, so both become 1.40625: the picture is 1440 wide
    // and offsetX is 240. With stretching both offsets are 0.
    if (!stretch)
        scaleX = scaleY = std::min(scaleX, scaleY);
    offsetX = int((float(width) - scaleX * float(kDesignWidth)) * 0.5f);
    offsetY = int((float(height) - scaleY * float(kDesignHeight)) * 0.5f);
    if (camera) {
        camera->zoomX = scaleX;
        camera->zoomY = scaleY;
    }
}

void MainLoader::Update(double seconds)
{
    // A negative time is raised to 0 first, since it has no valid unsigned value.
    TimerManager::Instance()->Update(uint32_t(std::max(0.0, seconds * 1000.0)));
    if (Promo* promo = Promo::Instance())
        promo->Update();
    if (startDelay_ > 0) {
        --startDelay_;
        return;
    }
    // Held for the whole step, so a thread in WaitWhileState sees the new state only after the
    // work that goes with the change, such as releasing the logos, is done.
    std::lock_guard<std::mutex> lock(mutex_);
    if (state == kLogos)
        UpdateLogos(seconds);
    else if (state == kProgress)
        UpdateProgress(seconds);
}

// Each logo goes through fade-in, hold and fade-out, with fadingIn_ staying true through the hold.
// With the default settings each part takes about a second. An empty logo list goes on to the
// progress picture in the first call.
void MainLoader::UpdateLogos(double seconds)
{
    if (fadingIn_) {
        if (MouseClicked()) {
            alpha_ = 255.0;
            // Counting the hold as used up starts the fade-out in this same update. A click during
            // the hold ends it too; one during the fade-out is not looked at.
            shown_ = showTime_;
        }
        if (alpha_ >= 255.0) {
            alpha_ = 255.0;
            shown_ += seconds;
            if (shown_ >= showTime_)
                fadingIn_ = false;
        } else {
            alpha_ = std::min(255.0, alpha_ + seconds * fadeSpeed_);
        }
    }
    // Tested again rather than as an else, so that the update that ends the hold also begins the
    // fade-out. The change to the next logo waits for the update after alpha_ has reached 0.
    if (!fadingIn_) {
        if (alpha_ <= 0.0) {
            if (Node* logo = CurrentLogo())
                logo->SetVisible(false);
            alpha_ = 0.0;
            shown_ = 0.0;
            fadingIn_ = true;
            ++currentLogo_;
            ++logoCount_;
            if (Node* next = CurrentLogo()) {
                next->SetVisible(true);
                next->SetTransparency(0);
            }
        } else {
            alpha_ = std::max(0.0, alpha_ - seconds * fadeSpeed_);
        }
    }
    if (!CurrentLogo()) {
        SetStateLocked(kProgress);
        OnStateChanged(kProgress);
        ReleaseLogos();
    } else {
        CurrentLogo()->SetTransparency(TruncateToInt(alpha_));
    }
}

void MainLoader::UpdateProgress(double seconds)
{
    // The level never passes 255, whatever the stage.
    frontLevel_ = float(std::min(255.0, frontLevel_ + seconds * kFrontSpeed));
    const int stage = std::clamp(GetStage(), 0, kLastStage);
    frontLevel_ = std::min(frontLevel_, kFrontCaps[stage]);
    // Completion depends on the stage alone, so the front may still be below 255 here. Update does
    // not call this method in kComplete, so the window is told once.
    if (stage >= kLastStage) {
        SetStateLocked(kComplete);
        OnStateChanged(kComplete);
        if (engine && engine->window)
            engine->window->OnLoadingStep();
    }
    if (frontNode_)
        frontNode_->SetTransparency(TruncateToInt(frontLevel_));
}

int MainLoader::GetState()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state;
}

// The caller must hold mutex_; locking it here would deadlock, as the update already has it.
void MainLoader::SetStateLocked(int value)
{
    state = value;
    changed_.notify_all();
}

bool MainLoader::WaitWhileState(int waitState, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Asked before the state, so a stop wins when both hold. It runs under mutex_ and must not
        // call GetState.
        if (stop && stop())
            return false;
        if (state != waitState)
            return true;
        // The time limit is needed because nothing notifies changed_ when the stop condition turns
        // true.
        changed_.wait_for(lock, kWaitPoll);
    }
}

void RunLoaderFrame(MainLoader& loader)
{
    uint32_t elapsed = loader.frameTimer.Elapsed();
    loader.Update(double(elapsed) / 1000.0);
    // Restarted after the update, so the time the update itself took is not counted in the next
    // step.
    loader.frameTimer.Start();
}

// ---------------------------------------------------------------------------
// LoadIndicator

LoadIndicator::LoadIndicator()
{
    VarDB* settings = VarDB::Instance();
    segmentTime = settings->GetDuration("LoadIndicator_SegmentTime", 500, kLongestSettingMs);
    distance = settings->GetInt("LoadIndicator_Distance", 40);
    activeTransparency = settings->GetInt("LoadIndicator_ActiveTransparency", 255);
    inactiveTransparency = settings->GetInt("LoadIndicator_InactiveTransparency", 150);
    activeScale = float(settings->GetInt("LoadIndicator_ActiveScale", 110)) / 100.0f;
    // Each segment is a copy of the stripe node.
    count = settings->GetIntInRange("LoadIndicator_SegmentsNumber", 5, 0, 64);
}

LoadIndicator::~LoadIndicator() { Finish(); }

void LoadIndicator::Init(Node* stripe)
{
    segments_.clear();
    elapsed_ = 0;
    active_ = 0;
    forward_ = true;
    if (!stripe)
        return;
    baseScale_ = stripe->GetScaleX();
    stripe->SetVisible(false);
    const float x0 = stripe->GetPosX();
    for (int i = 0; i < count; ++i) {
        Node* copy = stripe->Clone(kStripeName + std::to_string(i));
        // The segments are deleted by this object, so the map's own stripe must never get among
        // them.
        if (!copy || copy == stripe)
            continue;
        // With the stripe at x 100 and a distance of 40, the copies stand at 100, 140, 180 and so
        // on.
        copy->SetPosition(x0 + float(distance) * float(i), copy->GetPosY());
        copy->SetVisible(true);
        copy->SetTransparency(inactiveTransparency);
        segments_.emplace_back(copy);
    }
}

void LoadIndicator::Advance(int elapsedMs)
{
    if (!running_)
        return;
    elapsed_ += std::max(0, elapsedMs);
    const int segmentCount = int(segments_.size());
    if (elapsed_ >= segmentTime) {
        // The surplus is dropped and a call moves one step at most: 1200 ms with a segment time of
        // 500 still moves the highlight once.
        elapsed_ = 0;
        // With one segment (or none) there is nowhere to move.
        if (segmentCount > 1) {
            if (forward_) {
                if (active_ < segmentCount - 1) {
                    ++active_;
                } else {
                    // Turning steps straight to the neighbour, so an end is not shown twice in a
                    // row: with five segments 3, 4, 3, and at the other end 1, 0, 1.
                    active_ = segmentCount - 2;
                    forward_ = false;
                }
            } else {
                if (active_ > 0) {
                    --active_;
                } else {
                    active_ = 1;
                    forward_ = true;
                }
            }
        }
    }
    // Done on every call, not just after a step, because Init leaves all segments inactive and the
    // first highlight comes from here.
    for (int i = 0; i < segmentCount; ++i) {
        Node* segment = segments_[size_t(i)].get();
        if (i == active_) {
            segment->SetTransparency(activeTransparency);
            segment->SetScale(baseScale_ * activeScale, baseScale_ * activeScale);
        } else {
            segment->SetTransparency(inactiveTransparency);
            segment->SetScale(baseScale_, baseScale_);
        }
    }
}

void LoadIndicator::Draw()
{
    if (!running_)
        return;
    CEngineLib* engine = CEngineLib::Peek();
    const ENG_Render* render = engine ? engine->render.get() : nullptr;
    Advance(render ? TruncateToInt(render->frameDelta) : 0);
    for (const auto& segment : segments_)
        if (segment->entity.show)
            segment->entity.Render();
}

// Also run by the destructor; a second call finds no segments and changes nothing.
void LoadIndicator::Finish()
{
    segments_.clear();
    running_ = false;
    elapsed_ = 0;
    active_ = 0;
    forward_ = true;
}
