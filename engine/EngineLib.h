#pragma once

#include "app/SingletonTemplate.h"
#include "engine/window/Window.h"

#include <cstdint>
#include <memory>
#include <string>

class EnginePort;
class ENG_AnimationManager;
class ENG_Entity2dManager;
class ENG_FontManager;
class ENG_ImageManager;
class ENG_Input;
class ENG_Math;
class ENG_Render;
class ENG_SurfaceManager;
class ENG_VideoManager;
class ENG_Window;
class Rendering;

// The root of the engine: owns the input state, the window (through the
// renderer), the renderer and the engine managers; starts them in a fixed
// order with a log line per step, finalises them in reverse, changes the
// screen mode at run time and receives the window's events (the player's
// input goes from the window to the input state). The program's owner
// makes it and publishes it while it stands.
class CEngineLib : public WindowEventsListener, public PublishedInstance<CEngineLib> {
public:
    CEngineLib();
    ~CEngineLib() override;

    // The game's side of the window events (engine/EnginePort.h); null: the
    // engine runs alone. The caller keeps it alive while it is installed.
    static void SetPort(EnginePort* port);
    static EnginePort* Port();

    // Ends the process (fatal game-log line) on every failure, so it answers
    // true when it returns.
    bool Init(const std::wstring& logFolder, const std::wstring& windowTitle, bool vsync, bool fullScreen,
        bool stretch, int logLevel);
    void End();
    // False, mode unchanged, when the screen cannot hold the windowed mode or
    // the window refused the change ("Options: Reset screen error!").
    bool ResetScreen(int width, int height, bool fullScreen);
    void UpdateAppActive();

    void OnActivate(bool active) override;
    bool IsWindowActive() override { return windowActive != 0; }
    void OnMinimize(bool minimised) override;
    void OnClose() override;
    void OnDragStart() override;
    void OnDragEnd() override;
    void OnToggleFullscreen() override;
    void OnResize(int width, int height) override;
    void PauseRequestA() override;
    void PauseRequestB() override;

    // Owned parts, made by Init and deleted by End in the logged order.
    std::unique_ptr<ENG_Input> input;
    // The renderer's window (the back end owns it); null outside Init..End.
    ENG_Window* window = nullptr;
    std::unique_ptr<ENG_Render> render;
    std::unique_ptr<ENG_ImageManager> imageManager;
    std::unique_ptr<ENG_VideoManager> videoManager;
    std::unique_ptr<ENG_SurfaceManager> surfaceManager;
    std::unique_ptr<ENG_AnimationManager> animationManager;
    std::unique_ptr<ENG_FontManager> fontManager;
    std::unique_ptr<ENG_Entity2dManager> entityManager;
    std::unique_ptr<ENG_Math> math;
    std::wstring windowTitle;
    uint8_t appActive = 1;
    uint8_t windowActive = 1;
    uint8_t minimised = 0;
    uint8_t stretch = 0;
    uint8_t vsync = 0;
    int iconId = 0;

private:
    bool UsesSystemCursor() const;

    // The render layers' lists: made with the engine object, before any
    // entity joins them, and ended by End.
    Owned<Rendering> renderLayers_;
};
