#pragma once

#include "engine/Camera2d.h"
#include "engine/EngineMath.h"
#include "engine/render/BackBufferProbe.h"
#include "engine/render/Matrix.h"
#include "engine/window/Window.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ENG_Entity2d;
class ENG_Surface;

// OpenGL blend factors, as stored in an entity's blend source and destination
// (0 means "not set").
namespace BlendFactor {
constexpr int Zero = 0;
constexpr int One = 1;
constexpr int SrcColor = 0x0300;
constexpr int OneMinusSrcColor = 0x0301;
constexpr int SrcAlpha = 0x0302;
constexpr int OneMinusSrcAlpha = 0x0303;
constexpr int DstAlpha = 0x0304;
constexpr int OneMinusDstAlpha = 0x0305;
constexpr int DstColor = 0x0306;
constexpr int OneMinusDstColor = 0x0307;
} // namespace BlendFactor

// The drawing state an entity hands to OpenGLRender::SetBlending.
struct ENG_BlendState {
    int type = 200; // 200 opaque, 202 alpha
    bool culling = true;
    bool mirrorX = false;
    bool mirrorY = false;
    uint8_t tintR = 255, tintG = 255, tintB = 255;
    uint8_t transparency = 255;
    uint8_t fadeR = 0, fadeG = 0, fadeB = 0, fadeA = 255; // used only while fadeA != 255
    int blendSource = 0;
    int blendDestination = 0;
    int blendMode = 0; // 0 alpha, 1 additive, 2 and 3 destination colour
};

// One character of a bitmap font: its rectangle in the font's image.
struct ENG_FontChar {
    unsigned char character = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// What the renderer needs of a bitmap font.
struct ENG_BitmapFontView {
    const ENG_Surface* surface = nullptr;
    const ENG_FontChar* chars = nullptr;
    size_t count = 0;
};

// Bitmap text alignment: any other value is left-aligned.
constexpr int ENG_TEXT_CENTER = 300;
constexpr int ENG_TEXT_RIGHT = 301;

// The OpenGL back end: the window it created, the GL state, viewport and
// camera set-up, textured quads, clipped regions, bitmap text and coloured
// primitives. Main thread only (the loader thread only calls
// SetDefaultState on its own context).
class OpenGLRender {
public:
    // The scratch buffer of primitives: 98,304 bytes of 7-float vertices.
    static constexpr int kScratchVertices = 98304 / 28;

    OpenGLRender();
    ~OpenGLRender();
    OpenGLRender(const OpenGLRender&) = delete;
    OpenGLRender& operator=(const OpenGLRender&) = delete;

    ENG_Window* Create(const WindowParams& params, WindowEventsListener* listener);
    // Changes the window mode; false when the window refused the mode or the
    // context could not be set up again.
    bool Reset(const WindowParams& params);
    // The window's drawable now has this size: the whole of it is the
    // viewport until the next SetViewport.
    void Resize(int width, int height);
    void End();
    // Sets the context up for the window. Whether the back buffer keeps the
    // last frame is found out at once by swaps of its own, or, with
    // probeOverFrames, over the first frames the caller shows (see
    // BeforeSwap): the window, shown by its first swap, then first appears
    // with a frame of the game's.
    bool InitContext(bool probeOverFrames = false);
    void LogHardwareInfo();
    void SetDefaultState();

    // x and y from the window's top-left corner; false, nothing changed,
    // when the rectangle does not fit the window.
    bool SetViewport(int x, int y, int width, int height);
    void ApplyCamera(const ENG_Camera2d& camera);
    // Pushes the model-view matrix and applies the transform for the next
    // draw (which pops). With out, only computes the matrix into it.
    void ApplyTransform(const TransformParams& params, Matrix4* out = nullptr);
    void PushModelView();
    void PopModelView();
    // Pushes the model-view matrix and multiplies it by the matrix.
    void PushMatrix(const Matrix4& matrix);
    // The model-view matrix the next draw uses (kept by the renderer and
    // given to GL when a draw needs it).
    const Matrix4& ModelView() const { return modelView_.back(); }

    // Drawing into a picture instead of the window: from BeginPicture to
    // EndPicture every draw lands in a picture of width x height whose
    // top-left pixel stands for the window pixel (left, top) (viewports and
    // cameras are given in the window's pixels as always), over transparent
    // black, the alpha of what is drawn kept. EndPicture hands the picture
    // over as premultiplied ARGB words (0xAARRGGBB, colours multiplied by
    // their alpha), rows from the top, and draws go to the window again.
    // False, nothing changed, when the context has no framebuffer objects
    // or a picture is being drawn already.
    bool BeginPicture(int width, int height, int left, int top);
    void EndPicture(std::vector<uint32_t>* pixels);
    bool DrawingPicture() const { return picture_.active; }
    // The window's pixels as drawn so far (RGBA bytes, rows from the
    // bottom), into the vector (its storage kept when it is big enough);
    // empty without a window.
    void ReadFrame(std::vector<uint8_t>& pixels);

    // Between these, consecutive textured quads of the same texture and
    // state go out as one draw (see GLState); EndBatch draws what is left.
    void BeginBatch();
    void EndBatch();
    // Draws what is batched now (before the frame is shown or read).
    void Flush();

    // Draws every texture block of the surface with the current transform,
    // then pops the model-view matrix (every textured draw follows a push).
    void DrawSurface(const ENG_Surface* surface);
    // Draws only the surface pixels rx <= x <= rx + rw, ry <= y <= ry + rh,
    // with the region's top-left corner at the current origin.
    bool BlitRegion(const ENG_Surface* surface, int rx, int ry, int rw, int rh);
    // Draws the animation an entity shows (its current frame, cross-faded
    // with its neighbours by the animation's fade rule, or the current
    // frame's region), then pops the entity's matrix.
    void DrawAnimation(ENG_Entity2d& entity);
    void BlitText(const ENG_BitmapFontView& font, const std::string& text, float x, float y, int charSpacing,
        int lineSpacing, const ENG_BlendState& blend, int alignment);
    static int GetLineWidth(const ENG_BitmapFontView& font, const std::string& text, size_t from, int charSpacing);

    // Coloured primitives in the current camera's coordinates (the entity
    // transform is not applied). Colours and alpha are 0..255.
    void DrawPoint(int r, int g, int b, int x, int y, int alpha);
    void DrawLine(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha);
    void DrawRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha);
    void FillRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha);
    // points: segments + 1 (x, y) pairs. False for no points or segments < 1.
    bool DrawPolyline(int r, int g, int b, const int* points, int segments, int alpha);
    bool DrawRegularPolygon(int r, int g, int b, int centerX, int centerY, int radius, int sides, float angle,
        int alpha);
    void SetPrimitiveState(int alpha);
    void SetBlending(const ENG_BlendState& state);

    // Raw state for code that draws a picture with its own blending.
    void SetCulling(bool enabled, bool frontCounterClockwise);
    void SetBlendFunction(int source, int destination);
    void SetColor(float r, float g, float b, float a);

    ENG_Math math;
    // The window this renderer created and draws into.
    std::unique_ptr<ENG_Window> window;
    uint8_t ready = 0;
    int blocksDrawn = 0;
    int secondCounter = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int viewportX = 0;
    int viewportY = 0; // OpenGL's bottom-left convention
    int viewportWidth = 0;
    int viewportHeight = 0;
    uint8_t antialiasing = 0;
    std::string versionText = "NO DATA";
    std::string vendorText = "NO DATA";
    std::string rendererText = "NO DATA";
    unsigned maxTextureSize = 0;
    // Whether the window's back buffer still holds the last frame after a
    // swap (the swap copies it out, as the software drivers do), so a frame
    // may be drawn only where it differs from the last one. Found out when
    // the context is set up, or over the window's first frames (false until
    // then).
    bool keepsBackBuffer = false;

    // While the back buffer is probed over frames (BackBufferProbe),
    // BeforeSwap and AfterSwap read a patch of the frame around its swap
    // (the loading screen's changing pictures tell); keepsBackBuffer stays
    // false until the probe has found the buffer kept.
    void BeforeSwap();
    void AfterSwap();

private:
    // Swaps a few frames that differ in one corner pixel, each read back
    // after its swap: whether the back buffer then holds the frame just
    // shown. The pixel is black again afterwards.
    bool ProbeKeptBackBuffer();
    // Set while the back buffer is probed over frames.
    bool probing_ = false;
    BackBufferProbe probe_;
    uint64_t drawnPatch_ = 0;
    // A hash of the window's middle patch (0 when all black).
    uint64_t ReadPatch();
    // Draws count scratch vertices in the given mode with the primitive
    // state; texturing off around the draw.
    void DrawScratch(unsigned mode, int count, int alpha);
    void PutVertex(int index, float x, float y, int r, int g, int b, int alpha);
    // A line strip through count points given by a function, split into
    // pieces that fit the scratch buffer (each piece starts at the last
    // point of the previous one).
    template <class PointAt>
    void DrawLongStrip(int count, int r, int g, int b, int alpha, PointAt pointAt);
    // Positions in the viewport of the first corners of a strip (x, y, z,
    // u, v per corner) under the current matrices; false when a corner is
    // not mapped flat (w other than 1).
    bool CornersInViewport(const float* quad, int corners, double (*position)[2]) const;

    void Translate(float x, float y);
    // Whether a block quad (a surface's four strip vertices) lands through
    // the current model-view, projection and viewport with each texel of a
    // texture of texWidth x texHeight on exactly one pixel: edges along the
    // window's axes, one texel per pixel, corners on pixel corners. Sampling
    // then reads every texel at its centre, where filtering changes nothing.
    bool MapsTexelsOntoPixels(const float* quad, int texWidth, int texHeight) const;
    // Whether a block quad covers the whole viewport: its edges lie along
    // the window's axes, on or beyond the viewport's.
    bool CoversTheViewport(const float* quad) const;

    std::unique_ptr<float[]> scratch_;
    // The projection GL holds (loaded only by this class).
    Matrix4 projection_;
    // The model-view stack; the bottom entry is the camera's matrix.
    std::vector<Matrix4> modelView_;
    // Inside a clipped region: quads are drawn at once, under the planes.
    int clipped_ = 0;
    // The picture drawn into (framebuffer object and its colour storage,
    // made on first use and kept), and where the window's viewports land
    // in it.
    struct Picture {
        uint32_t framebuffer = 0;
        uint32_t storage = 0;
        int width = 0;
        int height = 0;
        int offsetX = 0;
        int offsetY = 0;
        bool active = false;
    };
    Picture picture_;
    void FreePicture();
};
