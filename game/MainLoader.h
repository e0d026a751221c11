#pragma once

#include "app/DesignSize.h"
#include "app/SingletonTemplate.h"
#include "engine/Camera2d.h"
#include "engine/TickTimer.h"
#include "game/Loader.h"
#include "scene/LMap.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CEngineLib;
class LoadIndicator;
class Node;

// The loading screen as the entry point holds it.
class BaseLoader {
public:
    // Loading states: logos, progress picture, progress complete.
    static constexpr int kLogos = 8;
    static constexpr int kProgress = 9;
    static constexpr int kComplete = 10;

    explicit BaseLoader(CEngineLib* engineObject) : engine(engineObject) {}
    virtual ~BaseLoader() = default;

    virtual void AdvanceState() { ++state; }
    // 0 on success.
    virtual int Init() = 0;
    virtual void Update(double seconds) = 0;
    // Draws into the current frame; the caller clears and presents it.
    virtual void Render() = 0;
    // Loading has ended: OnFinish, then the screen's maps are released.
    virtual void Finish() = 0;
    virtual void OnStateChanged(int newState) = 0;
    virtual void OnFinish() = 0;

protected:
    CEngineLib* engine = nullptr;
    int state = kLogos;
};

// The game's loading screen: first the logos of the logo map, each fading
// in, staying and fading out (a click cuts the fade-in short), then the
// progress picture of the loader map, whose last node named "...Front..."
// grows more opaque as the loader thread reports its stages, with the load
// indicator running over it. It holds the loading state that the loader
// thread waits on (guarded by its mutex) and the stage the loader thread
// reports, and reaches the complete state in the update that sees the last
// stage.
//
// Maps: settings "LogoListFile" (default "resources/logo/logo.xml") and
// "LoaderFile" (default "resources/logo/loader.xml"); a node
// "t_Loader_Stripe" of the loader map is the indicator's stripe. Timing:
// "AdsFadeSpeed" (alpha per second, default 255) and "AdsShowTime" (ms,
// default 1000).
class MainLoader : public BaseLoader {
public:
    // The stage that completes the progress picture.
    static constexpr int kLastStage = 7;

    explicit MainLoader(CEngineLib* engineObject);
    ~MainLoader() override;

    // The published loading screen, or null (set while it exists).
    static MainLoader* Instance();
    static void SetInstance(MainLoader* loader);

    // Loads both maps, prepares the first logo and the indicator; always 0.
    // The progress picture shows only once the logos are over: its pictures
    // are made meanwhile, on a thread of their own.
    int Init() override;
    // Whether the progress picture's pictures are made and in the driver.
    bool ProgressPictureBuilt() { return progressPictures_.Built(); }
    void Update(double seconds) override;
    void Render() override;
    // Draws the progress picture (as Render does once the logos are over),
    // whatever the state; the caller clears the frame before it is shown.
    void RenderProgressPicture();
    // OnFinish, then both maps and the indicator's segments are released.
    void Finish() override;
    void OnStateChanged(int newState) override;
    void OnFinish() override {}

    // Scale and offsets of the 1024x768 design in the window.
    void FitToWindow();
    // Applies the next entry of the GUI layout map to its window; true once
    // every entry has been applied. The first call has the window factory
    // (the in-game container) create its windows. The layout map comes with
    // the in-game windows: there are no entries yet.
    bool LoadNextWidget();

    // The state, read under the mutex (any thread).
    int GetState();
    // Written by the loader thread.
    void SetStage(int value) { stage_.store(value); }
    int GetStage() const { return stage_.load(); }
    // Blocks while the state equals `waitState`. Every few milliseconds, and
    // whenever the state changes, it asks `stop` first (under the mutex):
    // true there ends the wait with false.
    bool WaitWhileState(int waitState, const std::function<bool()>& stop);

    // The logo shown now (null once the logos are over, when the logo map
    // is emptied), and how many logos have been started.
    Node* CurrentLogo() const;
    int LogoCount() const { return logoCount_; }
    Node* FrontNode() const { return frontNode_; }
    float FrontLevel() const { return frontLevel_; }
    const LMap& LogoMap() const { return logoMap_; }
    const LMap& LoaderMap() const { return loaderMap_; }

    // Started by the entry point before Init; measures the loading frames.
    TickTimer frameTimer;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int offsetX = 0;
    int offsetY = 0;
    std::shared_ptr<ENG_Camera2d> camera;

private:
    void SetStateLocked(int value);
    bool MouseClicked() const;
    void UpdateLogos(double seconds);
    // Once the logos are over: their nodes and pictures are let go.
    void ReleaseLogos();
    void UpdateProgress(double seconds);
    void RenderState(int shownState);

    // Published while the loading screen stands.
    Owned<LoadIndicator> indicator_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<int> stage_ { 0 };
    int startDelay_ = 3; // updates that only advance the timers
    float frontLevel_ = 0.0f;
    LMap logoMap_;
    LMap loaderMap_;
    std::vector<Node*> logos_;
    // The loader map's nodes, listed once by Init for every frame's drawing.
    std::vector<Node*> loaderNodes_;
    size_t currentLogo_ = 0;
    int logoCount_ = 0;
    Node* frontNode_ = nullptr;
    PicturesAhead progressPictures_;
    bool fadingIn_ = true;
    double alpha_ = 0.0;
    double fadeSpeed_ = 255.0;
    double showTime_ = 1.0;
    double shown_ = 0.0;
};

// The row of stripes over the progress picture whose highlight runs back
// and forth: 0, 1, ..., count - 1, count - 2, ..., 0, 1, ... one step per
// segment time. The segments are copies of the loader map's stripe, owned
// here until Finish. Settings (read when the object is made):
// "LoadIndicator_SegmentTime" (500 ms), "LoadIndicator_Distance" (40
// pixels), "LoadIndicator_ActiveTransparency" (255),
// "LoadIndicator_InactiveTransparency" (150), "LoadIndicator_ActiveScale"
// (110, percent), "LoadIndicator_SegmentsNumber" (5).
class LoadIndicator : public PublishedInstance<LoadIndicator> {
public:
    LoadIndicator();
    ~LoadIndicator();
    LoadIndicator(const LoadIndicator&) = delete;
    LoadIndicator& operator=(const LoadIndicator&) = delete;

    // Hides the stripe and makes the segments: copies named
    // "t_Loader_Stripe" + i, distance pixels apart from the stripe's x.
    void Init(Node* stripe);
    void SetRunning(bool on) { running_ = on; }
    bool IsRunning() const { return running_; }
    // Moves the highlight by the elapsed time and gives every segment its
    // look; nothing while not running.
    void Advance(int elapsedMs);
    // Advance by the renderer's last frame time, then draws the segments.
    void Draw();
    // Deletes the segments and stops.
    void Finish();

    int Active() const { return active_; }
    const std::vector<std::unique_ptr<Node>>& Segments() const { return segments_; }

    int segmentTime = 500;
    int distance = 40;
    int activeTransparency = 255;
    int inactiveTransparency = 150;
    float activeScale = 1.1f;
    int count = 5;

private:
    std::vector<std::unique_ptr<Node>> segments_;
    bool running_ = false;
    int elapsed_ = 0;
    int active_ = 0;
    bool forward_ = true;
    float baseScale_ = 1.0f;
};

// One loading-screen step with the time since the previous one; restarts
// the loader's frame timer.
void RunLoaderFrame(MainLoader& loader);
