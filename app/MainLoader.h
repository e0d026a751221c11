#pragma once

#include "engine/Camera2d.h"
#include "engine/TickTimer.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class CEngineLib;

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

// The game's loading screen: holds the loading state that the loader
// thread waits on (guarded by its mutex) and the stage the loader thread
// reports; it reaches the complete state once it has seen the last stage.
// Its logos, progress picture and load indicator come with the scene maps;
// until then it goes from the logos straight to the progress state and
// draws nothing over the cleared screen.
class MainLoader : public BaseLoader {
public:
    // The stage that completes the progress picture.
    static constexpr int kLastStage = 7;

    explicit MainLoader(CEngineLib* engineObject);

    // The published loading screen, or null (set while it exists).
    static MainLoader* Instance();
    static void SetInstance(MainLoader* loader);

    int Init() override;
    void Update(double seconds) override;
    void Render() override {}
    void Finish() override { OnFinish(); }
    void OnStateChanged(int /*newState*/) override {}
    void OnFinish() override {}

    // Scale and offsets of the 1024x768 design in the window.
    void FitToWindow();
    // Applies the next entry of the GUI layout map to its window; true once
    // every entry has been applied. The layout map comes with the in-game
    // windows: there are no entries yet.
    bool LoadNextWidget() { return true; }

    // The state, read under the mutex (any thread).
    int GetState();
    // Written by the loader thread.
    void SetStage(int value) { stage_.store(value); }
    int GetStage() const { return stage_.load(); }
    // Blocks while the state equals `waitState`. Every few milliseconds, and
    // whenever the state changes, it asks `stop` first (under the mutex):
    // true there ends the wait with false.
    bool WaitWhileState(int waitState, const std::function<bool()>& stop);

    // Started by the entry point before Init; measures the loading frames.
    TickTimer frameTimer;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    int offsetX = 0;
    int offsetY = 0;
    std::shared_ptr<ENG_Camera2d> camera;

private:
    void SetStateLocked(int value);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<int> stage_ { 0 };
    int startDelay_ = 3; // updates that only advance the timers
};

// One loading-screen step with the time since the previous one; restarts
// the loader's frame timer.
void RunLoaderFrame(MainLoader& loader);
