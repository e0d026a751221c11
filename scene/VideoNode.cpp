/*
 * Plays a video as a scene node by joining the video object, the entity that draws it and a second
 * entity that turns the current subtitle into a text surface. Both constructors end in Build,
 * which either sets the video up with the engine's manager or, inside a deferral scope, only
 * prepares it. Start completes a pending set-up before playing, and Stop gives the video of a
 * deferred node up again. Pausing, stopping and freeing all depend on videoSetUp_, and the end of
 * playback returns through the listener call.
 */
#include "scene/VideoNode.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"
#include "engine/TTFFontManager.h"
#include "engine/VideoManager.h"
#include "scene/MapAttributes.h"
#include "scene/TextNode.h"

#include <tinyxml2.h>

namespace {

// A count rather than a flag, so scopes can nest: with two open, closing the inner one leaves 1
// and set-up stays deferred. Being per thread, it does not affect nodes built on another thread
// meanwhile.
thread_local int t_deferDepth = 0;

} // namespace

VideoNode::DeferSetupScope::DeferSetupScope() { ++t_deferDepth; }

VideoNode::DeferSetupScope::~DeferSetupScope() { --t_deferDepth; }

bool VideoNode::SetupDeferredOnThisThread() { return t_deferDepth > 0; }

VideoNodePort& VideoNode::Port()
{
    static VideoNodePort port;
    return port;
}

VideoNode::VideoNode(const tinyxml2::XMLElement& element, NodeZone* zone) : Node(element, zone)
{
    NodeAttributeReader reader(element);
    reader.SetNodeName(name);

    std::string keyText;
    uint8_t first = 0, second = 0, third = 0, unused = 0;
    if (reader.ReadText("ColorKey", keyText) && ParseHexColorBytes(keyText, first, second, third, unused)) {
        colourKey.on = true;
        colourKey.first = first;
        colourKey.second = second;
        colourKey.third = third;
    }

    reader.ReadInt("SubX", subtitleLayout.x);
    reader.ReadInt("SubY", subtitleLayout.y);
    reader.ReadInt("width", subtitleLayout.width);
    reader.ReadInt("height", subtitleLayout.height);
    reader.ReadText("font", subtitleLayout.font);
    std::string colour;
    if (reader.ReadText("text_color", colour))
        subtitleLayout.colour = ParseHexColor(colour);
    reader.ReadInt("line_spacing", subtitleLayout.lineSpacing);
    std::string align = "left", valign = "center";
    reader.ReadText("align", align);
    reader.ReadText("valign", valign);
    subtitleLayout.flags = TextNode::LayoutFlags(align, valign);

    hitMask = false;
    Build();
}

VideoNode::VideoNode(const VideoNode& source)
    : Node(source), colourKey(source.colourKey), subtitleLayout(source.subtitleLayout)
{
    file = source.file;
    hitMask = false;
    Build();
}

VideoNode::~VideoNode()
{
    Unregister();
    // The entity loses its pointer before the video is freed, so it cannot draw from a released
    // one.
    entity.video = nullptr;
    FreeVideo();
}

void VideoNode::Build()
{
    subtitles_.source = &video;
    video.SetListener(this);
    deferred_ = SetupDeferredOnThisThread();
    entity.Init();
    entity.video = &video;
    if (!deferred_)
        SetUpVideo();
    else if (engine)
        // The costly part of the first show (reading the streams, decoding
        // and converting the first picture, making its surface) is done here,
        // off the main thread; the set-up at the first start keeps it.
        video.Prepare(file, engine->surfaceManager.get(), engine->imageManager.get(), colourKey);
    entity.type = (colourKey.on || video.HasAlpha()) ? ENG_ALPHA : ENG_OPAQUE;
    ApplyAttributes();
}

void VideoNode::SetUpVideo()
{
    ENG_VideoManager* manager = engine ? engine->videoManager.get() : nullptr;
    if (!manager) {
        LogWarning("Video: cannot create " + file + ": the video manager is not ready");
        return;
    }
    manager->Create(&video, file, TTF_FontManager::Peek(), engine->surfaceManager.get(), engine->imageManager.get(), colourKey,
        subtitleLayout);
    // A corrupt stream is listed all the same (it ends at once when played).
    videoSetUp_ = manager->Contains(&video);
    video.SetListener(this);
    video.SetSubtitleEntity(video.HasSubtitles() ? &subtitles_ : nullptr);
    // The new set-up may report the same serial that was last drawn, so this flag, not the serial,
    // forces the subtitle to be rendered anew.
    subtitles_.rendered = false;
    entity.type = (colourKey.on || video.HasAlpha()) ? ENG_ALPHA : ENG_OPAQUE;
    // The hot spot's pixel offset follows the picture's size, which a node
    // whose set-up was deferred learns only now.
    const float hx = entity.hotSpotX, hy = entity.hotSpotY;
    // The old values are zeroed before the saved fractions go back in, so nothing of an offset
    // computed for the earlier size carries over.
    entity.hotSpotX = entity.hotSpotY = 0.0f;
    entity.hotSpotOffsetX = entity.hotSpotOffsetY = 0.0f;
    entity.SetHotSpot(hx, hy);
}

void VideoNode::FreeVideo()
{
    // Letting go of the subtitle entity comes first and also happens when no video was set up. The
    // flag below keeps the release from running twice, as when Stop is followed by the destructor.
    video.SetSubtitleEntity(nullptr);
    subtitles_.FreeText();
    if (!videoSetUp_)
        return;
    videoSetUp_ = false;
    if (video.manager)
        video.manager->Free(&video);
    else
        video.Release();
}

Node* VideoNode::Clone(const std::string& newName)
{
    VideoNode* copy = new VideoNode(*this);
    copy->name = newName;
    return copy;
}

bool VideoNode::HitTest(float px, float py)
{
    return HitTestPicture(video.GetFrameWidth(), video.GetFrameHeight(), nullptr, false, px, py);
}

void VideoNode::Start()
{
    // Besides the deferred case, this retries a set-up that failed earlier, for example because
    // the manager was not ready.
    if (!videoSetUp_)
        SetUpVideo();
    // The entity hides itself once its video has stopped; playing again
    // shows it as the node's flags say.
    entity.show = (visible && enabled) ? 1 : 0;
    video.Play();
}

void VideoNode::Stop()
{
    if (!videoSetUp_)
        return;
    video.Stop();
    if (deferred_)
        FreeVideo();
}

void VideoNode::Pause()
{
    if (videoSetUp_)
        video.Pause();
}

// The task list name is a temporary string and the function belongs to the static port, so neither
// goes away with the node if a task deletes it.
void VideoNode::OnVideoComplete()
{
    // Last: the tasks may change the level and delete this node.
    if (const auto& run = Port().runLevelTasks)
        run(name + "_Complete");
}

// ---- subtitles --------------------------------------------------------------

VideoNode::SubtitleEntity::~SubtitleEntity() { FreeText(); }

void VideoNode::SubtitleEntity::FreeText()
{
    surface = nullptr;
    if (!textSurface)
        return;
    CEngineLib* engine = CEngineLib::Peek();
    if (engine && engine->surfaceManager)
        engine->surfaceManager->Free(textSurface);
    delete textSurface;
    textSurface = nullptr;
}

void VideoNode::SubtitleEntity::Render()
{
    if (!source || !source->HasSubtitles())
        return;
    // The serial alone cannot mark a first draw, since shownSerial starts at 0; rendered covers
    // that. Both are updated before rendering, so a text that is empty or fails is not tried again
    // on every frame, only after a new serial or set-up.
    if (!rendered || shownSerial != source->SubtitleSerial()) {
        rendered = true;
        shownSerial = source->SubtitleSerial();
        FreeText();
        const std::wstring& text = source->SubtitleText();
        const VideoSubtitleLayout& layout = source->SubtitleLayout();
        TTF_FontManager* fonts = TTF_FontManager::Peek();
        if (!text.empty() && fonts) {
            if (TTF_Font* face = fonts->GetFont(layout.font))
                face->LoadGlyphs(text);
            TTF_RenderRequest request;
            request.imageWidth = layout.width;
            request.imageHeight = layout.height;
            request.flags = layout.flags;
            request.lineSpacing = layout.lineSpacing;
            request.textColor = layout.colour;
            TTF_RenderResult result = fonts->RenderTextSurface(layout.font, text, request);
            if (result.image) {
                CEngineLib* engine = CEngineLib::Peek();
                if (engine && engine->imageManager)
                    engine->imageManager->Free(result.image);
                delete result.image;
            }
            textSurface = result.surface;
        }
        // Surface, type and position are assigned after Init, so it cannot undo them. The hot spot
        // comes last because its offset depends on the surface's size. At 0.5 the layout position
        // marks the middle of the text: a 200 by 40 surface at (400, 500) spans 300 to 500 across.
        Init();
        surface = textSurface;
        if (surface) {
            type = surface->Type();
            SetPosition(float(layout.x), float(layout.y), 0);
            SetHotSpot(0.5f, 0.5f);
        }
    }
    if (surface)
        ENG_Entity2d::Render();
}
