#pragma once

#include "engine/Entity2d.h"
#include "engine/Video.h"
#include "scene/Node.h"

#include <cstdint>
#include <functional>
#include <string>

// What video nodes need of quest logic: running the current level's task
// list of a name (the level's tasks of that name, run with both flags 0).
// Installed by the game board; without it a finished video runs nothing.
struct VideoNodePort {
    std::function<void(const std::string& taskListName)> runLevelTasks;
};

// A node playing an Ogg/Theora video with its companions (alpha video,
// subtitles, sound track on the "Video" channel): the "video" element of a
// map. Built stopped; Start plays it from its beginning, or resumes it when
// paused; Stop stops and rewinds it. When the video ends the node runs the
// current level's task list named after it: name + "_Complete".
//
// Own attributes: "ColorKey" (exactly eight hex digits; the first three
// bytes are the colour-key values, the fourth is not used; anything else
// leaves the key off), "SubX", "SubY" (subtitle position), "width",
// "height" (subtitle box, 0: the picture's size), "font" (default
// "ShowSayFont"), "text_color" (six hex digits, default white),
// "line_spacing", "align", "valign" (as text nodes: default "left",
// "center"). The node has no hit mask whatever its name.
//
// Videos belong to the main thread. A node built while a DeferSetupScope
// lives on its thread (maps the preloader loads) only prepares its video
// there (streams open, first picture decoded, its surface made: no sound,
// no listing with the video manager); it sets the video up when it first
// starts, keeping what was prepared, and gives it up again when it stops,
// so that the map may be deleted on any thread.
class VideoNode : public Node, public VideoEventsListener {
public:
    class DeferSetupScope {
    public:
        DeferSetupScope();
        ~DeferSetupScope();
        DeferSetupScope(const DeferSetupScope&) = delete;
        DeferSetupScope& operator=(const DeferSetupScope&) = delete;
    };
    static bool SetupDeferredOnThisThread();

    static VideoNodePort& Port();

    VideoNode(const tinyxml2::XMLElement& element, NodeZone* zone);
    ~VideoNode() override;

    // A new node with its own video of the same file, one z step up,
    // stopped.
    Node* Clone(const std::string& newName) override;
    // The rectangle of the video's picture size (not scaled), no mask.
    bool HitTest(float px, float py) override;
    void Start() override;
    void Stop() override;

    // Pauses a playing video and its sound; nothing when it is stopped or
    // paused already.
    void Pause();
    void OnVideoComplete() override;

    // Whether the video is set up (with the engine's video manager).
    bool HasVideo() const { return videoSetUp_; }

    ENG_Video video;
    VideoColourKey colourKey;
    VideoSubtitleLayout subtitleLayout;

protected:
    VideoNode(const VideoNode& source);

private:
    // Draws the current subtitle text of the video, rendered anew whenever
    // the video's subtitle serial changes. The video's entity draws it.
    class SubtitleEntity : public ENG_Entity2d {
    public:
        ~SubtitleEntity() override;
        void Render() override;
        void FreeText();

        ENG_Video* source = nullptr;
        ENG_Surface* textSurface = nullptr;
        uint32_t shownSerial = 0;
        bool rendered = false;
    };

    void Build();
    void SetUpVideo();
    void FreeVideo();

    SubtitleEntity subtitles_;
    bool deferred_ = false;
    bool videoSetUp_ = false;
};
