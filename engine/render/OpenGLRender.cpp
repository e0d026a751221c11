/*
 * Draws surfaces, bitmap text and simple primitives with fixed-function OpenGL, and manages the
 * window and context they need. Create or Reset brings up a context through InitContext, which
 * also sets the viewport and a first camera. From then on GL state goes mostly through the shared
 * GLState, while the model-view stack is kept here and its top is handed over with a draw. A
 * transform pushes one level, and the draw that uses it pops that level again, so pushes and draws
 * have to pair up. Between BeginPicture and EndPicture the same drawing lands in an offscreen
 * framebuffer.
 */
#include "engine/render/OpenGLRender.h"

#include "engine/ImageManager.h"

#include "engine/DebugLog.h"
#include "engine/Entity2d.h"
#include "engine/Surface.h"
#include "engine/render/GLState.h"
#include "engine/render/Textures.h"
#include "engine/window/SDLWindow.h"

// Has to be defined before the GL headers are included, because glext.h declares prototypes such
// as glGenFramebuffers only when it sees this macro.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Three position floats, then red, green, blue and alpha: the layout PutVertex writes and
// DrawScratch describes to GL.
constexpr int kFloatsPerVertex = 7;
// Three position floats and two texture coordinates per vertex, in bytes. Four such vertices make
// the 20 floats that DrawSurface steps over for each block.
constexpr int kSurfaceStride = 5 * sizeof(float);
// The depth of OpenGL's model-view stack, which the renderer's own stack
// keeps: a push beyond it is ignored, as the driver would ignore it.
constexpr size_t kModelViewDepth = 32;

std::string GLText(GLenum name)
{
    // glGetString gives null when it fails, and a std::string must not be built from a null
    // pointer.
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string("NO DATA");
}

// The letter of a bitmap font that draws this byte; null when it has none.
const ENG_FontChar* FindFontChar(const ENG_BitmapFontView& font, unsigned char byte)
{
    // A linear search in table order, so if two entries share a byte the first one is drawn.
    for (size_t c = 0; c < font.count; ++c)
        if (font.chars[c].character == byte)
            return &font.chars[c];
    return nullptr;
}

} // namespace

OpenGLRender::OpenGLRender() : scratch_(std::make_unique<float[]>(kScratchVertices * kFloatsPerVertex))
{
    // The stack can't outgrow this reserve, because PushModelView stops at the same depth. The one
    // identity matrix added next is the bottom level, which makes modelView_.back() valid from the
    // start.
    modelView_.reserve(kModelViewDepth);
    modelView_.emplace_back();
}

OpenGLRender::~OpenGLRender()
{
    // End returns at once when the renderer isn't ready, so the window is reset separately for
    // that case.
    End();
    window.reset();
}

ENG_Window* OpenGLRender::Create(const WindowParams& params, WindowEventsListener* listener)
{
    // The old renderer is shut down first, while its context still exists to delete GL objects
    // from. The new window then has to report itself created before a context is tried. Either
    // failure leaves no window, ready at 0 and a null result.
    End();
    blocksDrawn = 0;
    secondCounter = 0;
    window.reset();
    math.Init();

    window = std::make_unique<ENG_Window_SDL>();
    window->Init(params, listener);
    if (!window->created) {
        window.reset();
        ready = 0;
        return nullptr;
    }
    EngineLog("Creating OpenGL Render", DebugLog::BEGIN);
    // Passing true puts the back-buffer test off to the first frames shown, through BeforeSwap and
    // AfterSwap, instead of swapping test shades during start-up.
    ready = InitContext(true) ? 1 : 0;
    if (ready) {
        LogHardwareInfo();
        EngineLog("OpenGL Render Created", DebugLog::END);
        return window.get();
    }
    EngineLog("Finalizing OpenGL", DebugLog::BEGIN);
    window.reset();
    ready = 0;
    EngineLog("OpenGL finalized", DebugLog::END);
    return nullptr;
}

bool OpenGLRender::Reset(const WindowParams& params)
{
    if (!window)
        return false;
    if (!window->SetMode(params) || !window->created) {
        EngineLog("Error recreating window", DebugLog::ERROR);
        return false;
    }
    // SetDefaultState makes GL calls, and these need a current context to act on.
    window->MakeMainContextCurrent();
    SetDefaultState();
    if (!InitContext()) {
        EngineLog("Error Resetting OpenGL context", DebugLog::ERROR);
        return false;
    }
    return true;
}

void OpenGLRender::Resize(int width, int height)
{
    // A size without area is ignored, so the last usable window and viewport sizes stay in force.
    if (!ready || width <= 0 || height <= 0)
        return;
    windowWidth = width;
    windowHeight = height;
    viewportX = 0;
    viewportY = 0;
    viewportWidth = width;
    viewportHeight = height;
    glViewport(0, 0, width, height);
}

void OpenGLRender::End()
{
    // ready is the guard against shutting down twice: Create and the destructor both call End,
    // whatever the state.
    if (!ready)
        return;
    EngineLog("Finalizing OpenGL", DebugLog::BEGIN);
    // Textures queued for deletion go with the contexts.
    ENG_Textures::DiscardPending();
    // Must come before the window goes and before ready is cleared: FreePicture deletes its GL
    // objects only while ready is set.
    FreePicture();
    window.reset();
    ready = 0;
    EngineLog("OpenGL finalized ", DebugLog::END);
}

bool OpenGLRender::InitContext(bool probeOverFrames)
{
    if (!window || !window->created) {
        EngineLog("This operation can not be done:", DebugLog::INFO);
        if (DebugLog* log = DebugLog::Peek())
            log->Text("", true);
        EngineLog("Invalid Id or ENG_Window not correctly initialized.", DebugLog::ERROR);
        return false;
    }
    // Everything below either queries or changes the current context, so a failure here has to end
    // the set-up.
    if (!window->CreateContexts() || !window->MakeMainContextCurrent())
        return false;
    GLState& gl = GLState::Get();
    gl.NewContext();
    // Starts at 0 so that a query that fails leaves a defined value for the two limits set from
    // it.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = unsigned(size);
    // No picture larger than a texture can hold is decoded.
    SetPictureSideLimit(size);
    ENG_Textures::ReadLimits();
    windowWidth = window->width;
    windowHeight = window->height;
    // The viewport fields are filled in before ApplyCamera below, which builds its projection from
    // their width and height. That projection then replaces the identity loaded here.
    viewportX = 0;
    viewportY = 0;
    viewportWidth = windowWidth;
    viewportHeight = windowHeight;
    projection_ = Matrix4::Identity();
    gl.LoadProjection(projection_);
    gl.Viewport(0, 0, windowWidth, windowHeight);
    ApplyCamera(ENG_Camera2d(windowWidth / 2, windowHeight / 2));
    gl.Clear(GL_COLOR_BUFFER_BIT);
    probe_ = BackBufferProbe {};
    probing_ = probeOverFrames;
    // Just one of the two probes runs. When probing over frames, keepsBackBuffer starts out false
    // and stays so until AfterSwap gets an answer. Otherwise ProbeKeptBackBuffer answers at once,
    // at the cost of a few swaps.
    keepsBackBuffer = !probeOverFrames && ProbeKeptBackBuffer();
    return true;
}

// Reduces a patch of up to 64 by 64 pixels from the middle of the back buffer to one number, so
// two moments can be compared without keeping pixels. In an 800 by 600 window the patch starts at
// (368, 268). The result 0 is reserved for a patch that is black or has no area.
uint64_t OpenGLRender::ReadPatch()
{
    constexpr int kSide = 64;
    const int w = std::min(kSide, windowWidth), h = std::min(kSide, windowHeight);
    if (w <= 0 || h <= 0)
        return 0;
    GLState::Get().Flush();
    glReadBuffer(GL_BACK);
    // Rows have to follow one another without padding, since the loop below reads w * h * 4 bytes
    // in one run.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLubyte pixels[kSide * kSide * 4];
    glReadPixels((windowWidth - w) / 2, (windowHeight - h) / 2, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Red, green and blue: the window's buffers have no alpha of their own.
    uint64_t hash = 0xCBF29CE484222325ull;
    bool lit = false;
    for (int i = 0; i < w * h * 4; ++i) {
        if (i % 4 == 3)
            continue;
        lit = lit || pixels[i] != 0;
        hash = (hash ^ pixels[i]) * 0x100000001B3ull;
    }
    // Setting the lowest bit keeps the hash of a lit patch from coming out as 0, which would read
    // as black.
    return lit ? (hash | 1) : 0;
}

// A frame whose draws the driver left out tells the probe nothing (its
// pixels are the frame before's): it is neither read nor counted.
void OpenGLRender::BeforeSwap()
{
    // Keeps the patch of the finished frame. It has to be taken before the swap, as AfterSwap sets
    // it against what the back buffer holds afterwards.
    if (probing_ && ready && !GLState::Get().drawsDiscarded)
        drawnPatch_ = ReadPatch();
}

void OpenGLRender::AfterSwap()
{
    // A frame shown in a strip left the back buffer as it was.
    if (!probing_ || !ready || (window && window->swappedInStrip) || GLState::Get().drawsDiscarded)
        return;
    // While the answer is Unknown, probing_ stays set and the next frame is tried. Another answer
    // ends the probing, and keepsBackBuffer becomes true for Kept alone.
    const BackBufferProbe::Answer answer = probe_.Saw(drawnPatch_, ReadPatch());
    keepsBackBuffer = answer == BackBufferProbe::Answer::Kept;
    probing_ = answer == BackBufferProbe::Answer::Unknown;
}

// Finds out whether a swap leaves the back buffer's pixels in place: it clears one pixel to a
// known red, swaps and reads that pixel back. The red value differs each round (1, 2, 3), so a
// buffer that comes round again with an older shade doesn't match. The first mismatch ends the
// loop with false.
bool OpenGLRender::ProbeKeptBackBuffer()
{
    if (!window || windowWidth <= 0 || windowHeight <= 0)
        return false;
    GLState::Get().Flush();
    // glClear obeys the scissor box, so the test touches a single corner pixel and leaves the
    // others as they are.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bool kept = true;
    for (int shade = 1; shade <= 3 && kept; ++shade) {
        glClearColor(float(shade) / 255.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        window->SwapBuffers();
        GLubyte pixel[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        kept = pixel[0] == shade;
    }
    // The test pixel is wiped while the scissor is still on. Turning the scissor off first would
    // clear the whole buffer.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    return kept;
}

void OpenGLRender::LogHardwareInfo()
{
    // Needs the context that InitContext has just made current. The texts stay in the members
    // after they are logged.
    versionText = GLText(GL_VERSION);
    vendorText = GLText(GL_VENDOR);
    rendererText = GLText(GL_RENDERER);
    EngineLog("Hardware information", DebugLog::BEGIN);
    EngineInfo("OpenGL version:", versionText);
    EngineInfo("Mark:", vendorText);
    EngineInfo("Chip:", rendererText);
    EngineInfo("Primitive antialising:", antialiasing ? "Yes" : "No");
    EngineInfo("Maximum texture size:", std::to_string(maxTextureSize) + "x" + std::to_string(maxTextureSize));
    EngineLog("Hardware Ok", DebugLog::END);
}

void OpenGLRender::SetDefaultState()
{
    // Whatever the context held before, it is known again from here on.
    GLState& gl = GLState::Get();
    // Draws still queued go out before the state they were queued under is changed.
    gl.Flush();
    gl.Forget();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    gl.Enable(GLState::Texture2D, true);
    // Nothing here ever turns the alpha test on, and whoever turns culling
    // on sets the front face with it; both are made known all the same, as
    // a draw's signature holds them: otherwise the draws after the first
    // one that sets them (an opaque picture, a filled rectangle such as an
    // edit's caret) would sign unlike the same draws in a frame without it,
    // and a caret's blink would redraw everything drawn after the caret.
    gl.Enable(GLState::AlphaTest, false);
    gl.FrontFace(GL_CCW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Texture parameters belong to the texture object bound at this moment, not to the context, so
    // other textures keep their own.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    ENG_Textures::FlushDeleted();
}

bool OpenGLRender::SetViewport(int x, int y, int width, int height)
{
    // A rectangle that reaches outside the window is refused before a field changes, so the former
    // viewport stays valid.
    if (x < 0 || x + width > windowWidth || y < 0 || y + height > windowHeight)
        return false;
    viewportX = x;
    // Callers count y from the top, OpenGL from the bottom. In a window 600 high, y = 50 with
    // height 100 gives 600 - 50 - 100 = 450.
    viewportY = windowHeight - y - height;
    viewportWidth = width;
    viewportHeight = height;
    GLState& gl = GLState::Get();
    // The identity takes the place of the camera's projection. One that fits the new size comes
    // with the next ApplyCamera.
    projection_ = Matrix4::Identity();
    gl.LoadProjection(projection_);
    // The picture offsets are 0 while the window is drawn to, so the same sum serves both targets.
    gl.Viewport(viewportX + picture_.offsetX, viewportY + picture_.offsetY, viewportWidth, viewportHeight);
    return true;
}

// Sends the drawing that follows into an offscreen picture holding the window area that starts at
// (left, top). Pictures don't nest: a second call before EndPicture returns false. The framebuffer
// is kept between pictures and made anew only when the size changes.
bool OpenGLRender::BeginPicture(int width, int height, int left, int top)
{
    if (!ready || picture_.active || width <= 0 || height <= 0)
        return false;
    GLState& gl = GLState::Get();
    // Quads still queued belong to the window and have to be drawn before another framebuffer is
    // bound.
    gl.Flush();
    // Clears owed to the window are made before another buffer is drawn.
    gl.MakeWaitingClears();
    if (picture_.framebuffer == 0 || picture_.width != width || picture_.height != height) {
        FreePicture();
        GLuint framebuffer = 0, storage = 0;
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &storage);
        if (framebuffer == 0 || storage == 0) {
            // Fetching the error takes it off the context, so it isn't blamed on a later call.
            glGetError();
            return false;
        }
        glBindRenderbuffer(GL_RENDERBUFFER, storage);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The names are stored before completeness is acted on, because FreePicture finds what to
        // delete through picture_.
        picture_.framebuffer = framebuffer;
        picture_.storage = storage;
        picture_.width = width;
        picture_.height = height;
        if (!complete) {
            FreePicture();
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, picture_.framebuffer);
    // The window pixel (left, top) is the picture's top-left: in OpenGL's
    // rows from the bottom, the window row windowHeight - top - height is
    // the picture's row 0.
    picture_.offsetX = -left;
    // With a window 600 high, top = 50 and height = 100 this is -450, so a viewport that starts at
    // window row 450 starts at row 0 of the picture.
    picture_.offsetY = -(windowHeight - top - height);
    picture_.active = true;
    gl.Forget();
    // EndPicture reads alpha back along with the colours, while the window has no alpha of its
    // own. That is why this is on just for the length of a picture.
    gl.KeepAlpha(true);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The viewport keeps its size and only its origin moves, so the projection and the model-view
    // matrices hold without a change.
    gl.Viewport(viewportX + picture_.offsetX, viewportY + picture_.offsetY, viewportWidth, viewportHeight);
    return true;
}

void OpenGLRender::EndPicture(std::vector<uint32_t>* pixels)
{
    if (!picture_.active)
        return;
    GLState& gl = GLState::Get();
    // Queued quads must reach the picture before it is read and before its framebuffer is unbound.
    gl.Flush();
    // A null pointer skips the copy, yet the return to the window below still takes place.
    if (pixels) {
        const int w = picture_.width, h = picture_.height;
        std::vector<uint32_t> rows(size_t(w) * size_t(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Blue, green, red, alpha bytes: 0xAARRGGBB words.
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        pixels->resize(rows.size());
        // OpenGL delivers the bottom row first and the caller gets the top row first. With h = 3,
        // output row 0 is copied from row 2, row 1 from row 1 and row 2 from row 0.
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels->data() + size_t(y) * size_t(w), rows.data() + size_t(h - 1 - y) * size_t(w),
                size_t(w) * sizeof(uint32_t));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The read buffer is chosen per framebuffer, and GL_BACK is valid for the window's own, so
    // this comes after the unbinding.
    glReadBuffer(GL_BACK);
    gl.KeepAlpha(false);
    gl.Forget();
    picture_.offsetX = picture_.offsetY = 0;
    picture_.active = false;
    gl.Viewport(viewportX, viewportY, viewportWidth, viewportHeight);
}

// Gives the back buffer as RGBA bytes with the bottom row first, unlike EndPicture, which turns
// the rows over. When there is nothing to read, the vector comes back empty.
void OpenGLRender::ReadFrame(std::vector<uint8_t>& pixels)
{
    if (!ready || windowWidth <= 0 || windowHeight <= 0) {
        pixels.clear();
        return;
    }
    GLState::Get().Flush();
    // Clears that are still owed are made now, or the pixels read could be those from before them.
    GLState::Get().MakeWaitingClears();
    pixels.resize(size_t(windowWidth) * size_t(windowHeight) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, windowWidth, windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void OpenGLRender::FreePicture()
{
    // The names mean something only to a live context, so without ready they are just forgotten.
    // Resetting picture_ afterwards keeps them from being deleted twice and makes BeginPicture
    // build a new framebuffer.
    if (picture_.framebuffer != 0 && ready)
        glDeleteFramebuffers(1, &picture_.framebuffer);
    if (picture_.storage != 0 && ready)
        glDeleteRenderbuffers(1, &picture_.storage);
    picture_ = Picture {};
}

void OpenGLRender::ApplyCamera(const ENG_Camera2d& camera)
{
    GLState& gl = GLState::Get();
    projection_ = ENG_Camera2d::Projection(viewportWidth, viewportHeight);
    gl.LoadProjection(projection_);
    // Replaces the top level rather than multiplying into it. Levels pushed later start from the
    // camera's matrix, and levels underneath are left alone.
    modelView_.back() = camera.ModelView();
    gl.LoadModelView(modelView_.back());
}

// Has two uses. With out, the matrix is merely computed and the stack stays as it is. Without it,
// the matrix is pushed, and the draw that follows takes the level off again.
void OpenGLRender::ApplyTransform(const TransformParams& params, Matrix4* out)
{
    if (out) {
        *out = ComputeTransform(params);
        return;
    }
    PushMatrix(ComputeTransform(params));
}

void OpenGLRender::PushModelView()
{
    if (modelView_.size() < kModelViewDepth)
        modelView_.push_back(modelView_.back());
}

void OpenGLRender::PopModelView()
{
    // The bottom level is never popped, so a surplus pop can't leave modelView_.back() without an
    // element.
    if (modelView_.size() > 1)
        modelView_.pop_back();
}

void OpenGLRender::PushMatrix(const Matrix4& matrix)
{
    // The new level starts as a copy of the old top, which comes back unchanged when the level is
    // popped.
    PushModelView();
    modelView_.back() = modelView_.back() * matrix;
}

// Moves the top level in place, so a caller that wants the old matrix back pushes first. The
// offset is in local units: under a scale of 2, x = 5 shifts the drawing by 10.
void OpenGLRender::Translate(float x, float y)
{
    Matrix4& top = modelView_.back();
    top = top * Matrix4::Translation(x, y, 0.0f);
}

// Draws the textured blocks of a surface under the top matrix, then pops that matrix even when the
// surface is null or has no textures. A call therefore needs a push of its own. Blocks are queued
// while batching and drawn directly otherwise.
void OpenGLRender::DrawSurface(const ENG_Surface* surface)
{
    // A deferred picture is made when it is first drawn.
    if (surface && surface->IsDeferred())
        const_cast<ENG_Surface*>(surface)->BuildDeferred();
    if (surface && surface->blocks.hasTextures) {
        const ENG_TextureBlocks& blocks = surface->blocks;
        // Takes the smallest of the stated count, the textures present and the complete quads
        // present. With 3 textures and 45 floats, 45 / 20 = 2 blocks are drawn, and no read runs
        // past either vector.
        int count = std::min<int>(blocks.textureCount, int(blocks.textures.size()));
        count = std::min<int>(count, int(blocks.vertices.size() / 20));
        GLState& gl = GLState::Get();
        // Blending that would leave every pixel of the picture as it is
        // goes off for the draw.
        const bool unblended = count > 0 && gl.BlendingKeepsSource(surface->opaque != 0);
        if (unblended)
            gl.Enable(GLState::Blend, false);
        // A picture that replaces every pixel of the window hides whatever
        // the frame drew before it.
        if (unblended && count == 1 && clipped_ == 0 && gl.Signing() && CoversTheViewport(blocks.vertices.data()))
            gl.CoverViewport();
        // Clip planes are in force just while BlitRegion has them set. A clipped quad can't wait
        // in the batch until they are gone, so it takes the direct path.
        if (gl.Batching() && clipped_ == 0) {
            // An unblended, untinted block that lands texel for pixel is
            // copied: drawn without the colour and sampled at the nearest
            // texel, which the driver does faster and which gives the same
            // pixels there.
            const bool copyable = unblended && gl.ColorIsWhite() && gl.CanCopy();
            for (int i = 0; i < count; ++i) {
                const float* quad = blocks.vertices.data() + i * 20;
                const bool copy = copyable && MapsTexelsOntoPixels(quad, blocks.blockWidth, blocks.blockHeight);
                gl.AddQuad(blocks.textures[i], modelView_.back(), quad, copy);
                ++blocksDrawn;
            }
        } else if (count > 0) {
            gl.PrepareDirectDraw(modelView_.back());
            gl.ClientArrays(true, true, false);
            for (int i = 0; i < count; ++i) {
                const float* quad = blocks.vertices.data() + i * 20;
                gl.BindTexture(blocks.textures[i]);
                gl.VertexPointer(3, GL_FLOAT, kSurfaceStride, quad);
                gl.TexCoordPointer(2, GL_FLOAT, kSurfaceStride, quad + 3);
                gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                ++blocksDrawn;
            }
        }
        if (unblended)
            gl.Enable(GLState::Blend, true);
    }
    // Runs on every path through the method, which is what lets callers push a level without
    // checking the surface first.
    PopModelView();
}

// Projects the first corners of a quad, five floats apiece, to pixels measured from the viewport's
// lower left. Clip coordinates of -1 to 1 map onto the viewport's size, so a clip x of 0 in a
// viewport 800 wide gives 400. After a false result, position may be partly filled.
bool OpenGLRender::CornersInViewport(const float* quad, int corners, double (*position)[2]) const
{
    const Matrix4 toClip = projection_ * modelView_.back();
    const float* m = toClip.data();
    for (int v = 0; v < corners; ++v) {
        const double x = quad[v * 5], y = quad[v * 5 + 1], z = quad[v * 5 + 2];
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
        // The mapping below doesn't divide by w, so it holds only where w is 1.
        if (std::abs(clip[3] - 1.0) > 1e-6)
            return false;
        position[v][0] = (clip[0] + 1.0) * 0.5 * viewportWidth;
        position[v][1] = (clip[1] + 1.0) * 0.5 * viewportHeight;
    }
    return true;
}

// Tells whether each texel of a block lands on exactly one pixel. An edge has to fit both grids,
// in position and in length.
bool OpenGLRender::MapsTexelsOntoPixels(const float* quad, int texWidth, int texHeight) const
{
    if (texWidth <= 0 || texHeight <= 0 || viewportWidth <= 0 || viewportHeight <= 0)
        return false;
    // Window position of the strip's first three corners: bottom-left,
    // bottom-right (u changes) and top-left (v changes).
    double window[3][2];
    if (!CornersInViewport(quad, 3, window))
        return false;
    for (auto& corner : window) {
        corner[0] += viewportX;
        corner[1] += viewportY;
    }
    constexpr double kTolerance = 1e-3; // of a pixel
    auto near = [](double a, double b) { return std::abs(a - b) <= kTolerance; };
    auto whole = [&](double a) { return near(a, std::round(a)); };
    const double acrossX = window[1][0] - window[0][0], acrossY = window[1][1] - window[0][1];
    const double downX = window[2][0] - window[0][0], downY = window[2][1] - window[0][1];
    // If u runs from 0 to 0.5 on a block 256 wide, the edge spans 128 texels and has to be 128
    // pixels long. Lengths are compared without sign, so a mirrored block can pass too.
    const double texelsAcross = double(quad[5 + 3] - quad[3]) * texWidth;
    const double texelsDown = double(quad[10 + 4] - quad[4]) * texHeight;
    // Corners on the block's texel edges, then on pixel corners, with the
    // edges along the axes and as long in pixels as in texels.
    return whole(double(quad[3]) * texWidth) && whole(double(quad[4]) * texHeight) && whole(window[0][0])
        && whole(window[0][1]) && near(acrossY, 0.0) && near(downX, 0.0)
        && near(std::abs(acrossX), std::abs(texelsAcross)) && near(std::abs(downY), std::abs(texelsDown));
}

// Tells whether one quad hides the whole viewport. A turned quad is refused, because the box
// around its corners would be larger than what it fills.
bool OpenGLRender::CoversTheViewport(const float* quad) const
{
    if (viewportWidth <= 0 || viewportHeight <= 0)
        return false;
    // Positions of the strip's corners in the viewport: bottom-left,
    // bottom-right, top-left, top-right.
    double window[4][2];
    if (!CornersInViewport(quad, 4, window))
        return false;
    constexpr double kTolerance = 1e-3;
    // Along the axes: the bottom and top edges level, the sides upright.
    if (std::abs(window[0][1] - window[1][1]) > kTolerance || std::abs(window[2][1] - window[3][1]) > kTolerance
        || std::abs(window[0][0] - window[2][0]) > kTolerance || std::abs(window[1][0] - window[3][0]) > kTolerance)
        return false;
    // Mirroring can swap the sides, so left and right are sorted out first. In a viewport 800
    // wide, a left edge at 0.0005 and a right edge at 799.9995 still count as covering.
    const double left = std::min(window[0][0], window[1][0]), right = std::max(window[0][0], window[1][0]);
    const double low = std::min(window[0][1], window[2][1]), high = std::max(window[0][1], window[2][1]);
    return left <= kTolerance && low <= kTolerance && right >= viewportWidth - kTolerance
        && high >= viewportHeight - kTolerance;
}

// Draws one rectangle of a surface with its corner (rx, ry) at the current origin. The shift goes
// into the top matrix, and DrawSurface pops that level, so the caller has to push one beforehand.
bool OpenGLRender::BlitRegion(const ENG_Surface* surface, int rx, int ry, int rw, int rh)
{
    Translate(float(-rx), float(-ry));
    // The planes are taken through the model-view matrix GL holds when they
    // are given.
    GLState::Get().PrepareDirectDraw(modelView_.back());
    // A plane keeps the points where a*x + b*y + c*z + d is at least 0. With rx = 10 and rw = 5,
    // the first asks for x - 10 >= 0 and the third for 15 - x >= 0, leaving x from 10 to 15.
    const GLdouble planes[4][4] = {
        { 1, 0, 0, double(-rx) },
        { 0, 1, 0, double(-ry) },
        { -1, 0, 0, double(rx + rw) },
        { 0, -1, 0, double(ry + rh) },
    };
    GLState::Get().ClipPlanes(planes);
    // While this is above zero, DrawSurface doesn't report the viewport as covered, since the
    // planes may hide part of the quad.
    ++clipped_;
    DrawSurface(surface);
    --clipped_;
    GLState::Get().NoClipPlanes();
    return true;
}

// Adds up the letters from a position to the next line break or the end of the text. Spacing is
// counted after the last letter too: widths 8 and 6 with spacing 1 give 16. Bytes without a letter
// add nothing.
int OpenGLRender::GetLineWidth(const ENG_BitmapFontView& font, const std::string& text, size_t from, int charSpacing)
{
    int width = 0;
    for (size_t i = from; i < text.size() && text[i] != '\n'; ++i)
        if (const ENG_FontChar* found = FindFontChar(font, static_cast<unsigned char>(text[i])))
            width += found->width + charSpacing;
    return width;
}

// Draws text line by line from one pushed level that holds the text's origin. Each letter gets a
// further level on top of it, which the draw removes, and the origin's level is popped at the end.
void OpenGLRender::BlitText(const ENG_BitmapFontView& font, const std::string& text, float x, float y,
    int charSpacing, int lineSpacing, const ENG_BlendState& blend, int alignment)
{
    TransformParams origin;
    origin.x = x;
    origin.y = y;
    ApplyTransform(origin);
    ENG_BlendState state = blend;
    // The font's surface decides between opaque and alpha drawing. The caller's type counts only
    // when there is no surface.
    state.type = font.surface ? font.surface->Type() : blend.type;
    state.culling = true;
    // Equal mirror flags make SetBlending take counter-clockwise as the front face.
    state.mirrorX = state.mirrorY = false;
    SetBlending(state);

    auto lineStart = [&](size_t from) {
        float width = float(GetLineWidth(font, text, from, charSpacing));
        if (alignment == ENG_TEXT_CENTER)
            return -0.5f * width;
        if (alignment == ENG_TEXT_RIGHT)
            return -width;
        return 0.0f;
    };
    float penX = lineStart(0);
    float penY = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            // Each line is aligned by its own width, measured from the byte after the break.
            penX = lineStart(i + 1);
            penY += float(lineSpacing);
            continue;
        }
        const ENG_FontChar* found = FindFontChar(font, byte);
        if (!found)
            continue;
        // This level is popped inside BlitRegion, by DrawSurface, so the pen is measured from the
        // text's origin for every letter and no shift piles up.
        PushModelView();
        Translate(penX, penY);
        // Leaves out the first column and row of the letter's cell. A cell at x = 20 with width 8
        // is drawn from 21 to 28, while the pen still advances by the full 8 plus the spacing.
        BlitRegion(font.surface, found->x + 1, found->y + 1, found->width - 1, found->height - 1);
        penX += float(found->width + charSpacing);
    }
    PopModelView();
}

// Writes one vertex to the shared scratch buffer, with colours scaled from 0..255 to 0..1. The
// index isn't checked here, so callers keep it below kScratchVertices.
void OpenGLRender::PutVertex(int index, float x, float y, int r, int g, int b, int alpha)
{
    float* v = scratch_.get() + index * kFloatsPerVertex;
    v[0] = x;
    v[1] = y;
    v[2] = 0.0f;
    v[3] = float(r) / 255.0f;
    v[4] = float(g) / 255.0f;
    v[5] = float(b) / 255.0f;
    v[6] = float(alpha) / 255.0f;
}

// Draws the first count vertices of the scratch buffer, which have to be written beforehand.
// SetPrimitiveState pushes a level and the pop at the end removes it, so primitives leave the
// stack as they found it.
void OpenGLRender::DrawScratch(unsigned mode, int count, int alpha)
{
    SetPrimitiveState(alpha);
    GLState& gl = GLState::Get();
    // Texturing stays off for every primitive: the colour would otherwise be
    // modulated by whatever texture is bound.
    gl.Enable(GLState::Texture2D, false);
    gl.PrepareDirectDraw(modelView_.back());
    gl.ClientArrays(true, false, true);
    gl.VertexPointer(3, GL_FLOAT, kFloatsPerVertex * sizeof(float), scratch_.get());
    // Colour starts after the three position floats of the same vertex, hence the shared stride
    // and the offset of 3.
    gl.ColorPointer(4, GL_FLOAT, kFloatsPerVertex * sizeof(float), scratch_.get() + 3);
    gl.DrawArrays(mode, 0, count);
    // SetDefaultState leaves texturing on and DrawSurface has no step that enables it, so it is
    // put back here.
    gl.Enable(GLState::Texture2D, true);
    PopModelView();
}

void OpenGLRender::DrawPoint(int r, int g, int b, int x, int y, int alpha)
{
    PutVertex(0, float(x), float(y), r, g, b, alpha);
    DrawScratch(GL_POINTS, 1, alpha);
}

void OpenGLRender::DrawLine(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha)
{
    PutVertex(0, float(x1), float(y1), r, g, b, alpha);
    PutVertex(1, float(x2), float(y2), r, g, b, alpha);
    DrawScratch(GL_LINES, 2, alpha);
}

void OpenGLRender::DrawRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha)
{
    PutVertex(0, float(x1), float(y1), r, g, b, alpha);
    PutVertex(1, float(x2), float(y1), r, g, b, alpha);
    PutVertex(2, float(x2), float(y2), r, g, b, alpha);
    PutVertex(3, float(x1), float(y2), r, g, b, alpha);
    // The first corner comes again as a fifth vertex, because a line strip doesn't close itself.
    PutVertex(4, float(x1), float(y1), r, g, b, alpha);
    DrawScratch(GL_LINE_STRIP, 5, alpha);
}

void OpenGLRender::FillRectangle(int r, int g, int b, int x1, int y1, int x2, int y2, int alpha)
{
    // The corners zigzag so that the two triangles share the diagonal from (x1, y2) to (x2, y1).
    // Their order also sets the winding, which matters because SetPrimitiveState turns culling on.
    PutVertex(0, float(x1), float(y1), r, g, b, alpha);
    PutVertex(1, float(x1), float(y2), r, g, b, alpha);
    PutVertex(2, float(x2), float(y1), r, g, b, alpha);
    PutVertex(3, float(x2), float(y2), r, g, b, alpha);
    DrawScratch(GL_TRIANGLE_STRIP, 4, alpha);
}

// Draws a line strip of whatever length through the fixed scratch buffer, in pieces. pointAt
// supplies the point for an index, so callers needn't build a list. Fewer than two points draw
// nothing.
template <class PointAt>
void OpenGLRender::DrawLongStrip(int count, int r, int g, int b, int alpha, PointAt pointAt)
{
    int first = 0;
    while (first < count - 1) {
        int n = std::min(kScratchVertices, count - first);
        for (int i = 0; i < n; ++i) {
            float x = 0, y = 0;
            pointAt(first + i, x, y);
            PutVertex(i, x, y, r, g, b, alpha);
        }
        DrawScratch(GL_LINE_STRIP, n, alpha);
        // The last point of a piece is used again as the first of the next, or a gap would show.
        // If the buffer held 4 vertices, 6 points would go out as 0 to 3 and 3 to 5.
        first += n - 1;
    }
}

bool OpenGLRender::DrawPolyline(int r, int g, int b, const int* points, int segments, int alpha)
{
    if (!points || segments < 1)
        return false;
    // A strip has one point more than it has segments, so 3 segments read 4 pairs, or 8 ints, from
    // points.
    DrawLongStrip(segments + 1, r, g, b, alpha, [points](int i, float& x, float& y) {
        x = float(points[2 * i]);
        y = float(points[2 * i + 1]);
    });
    return true;
}

bool OpenGLRender::DrawRegularPolygon(int r, int g, int b, int centerX, int centerY, int radius, int sides,
    float angle, int alpha)
{
    if (sides < 1)
        return false;
    double start = double(angle) * M_PI / 180.0;
    // One point more than there are sides closes the outline. The last index takes the start angle
    // itself, so rounding in a full turn can't move it.
    DrawLongStrip(sides + 1, r, g, b, alpha, [=](int i, float& x, float& y) {
        if (i == sides) {
            x = float(centerX + radius * std::cos(start));
            y = float(centerY + radius * std::sin(start));
            return;
        }
        // With 4 sides and angle 0, index 1 is a quarter turn, which gives the point (centerX,
        // centerY + radius).
        double a = start + 2.0 * M_PI * i / sides;
        x = float(int(centerX + radius * std::cos(a)));
        y = float(int(centerY + radius * std::sin(a)));
    });
    return true;
}

void OpenGLRender::SetPrimitiveState(int alpha)
{
    // Default parameters give the identity, so the new level repeats the current matrix. It is
    // there for DrawScratch to pop.
    ApplyTransform(TransformParams());
    GLState& gl = GLState::Get();
    gl.Enable(GLState::CullFace, true);
    gl.FrontFace(GL_CCW);
    // For full alpha, the factors ONE and ZERO replace the pixel although blending is on.
    // Otherwise the two are mixed: alpha 51 weighs the primitive's colour by 0.2 and the pixel by
    // 0.8.
    if (alpha == 255) {
        gl.Enable(GLState::AlphaTest, false);
        gl.Enable(GLState::Blend, true);
        gl.BlendFunc(GL_ONE, GL_ZERO);
    } else {
        gl.Enable(GLState::Blend, true);
        gl.Color(1.0f, 1.0f, 1.0f, float(alpha) / 255.0f);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void OpenGLRender::SetBlending(const ENG_BlendState& s)
{
    float R = s.tintR / 255.0f, G = s.tintG / 255.0f, B = s.tintB / 255.0f, A = s.transparency / 255.0f;
    // A fadeA of 255 means no fade, and fadeR, fadeG and fadeB are then ignored. Otherwise tint
    // and fade multiply: a full tint with fadeR = 51 gives R = 0.2.
    if (s.fadeA != 255) {
        R *= s.fadeR / 255.0f;
        G *= s.fadeG / 255.0f;
        B *= s.fadeB / 255.0f;
        A *= s.fadeA / 255.0f;
    }
    GLState& gl = GLState::Get();
    // One mirror reverses the winding of a quad and two cancel out, so equal flags keep
    // counter-clockwise as the front.
    SetCulling(s.culling, s.mirrorX == s.mirrorY);
    // GL_ZERO is 0, so a pair with GL_ZERO in it counts as not set, and the type and blend mode
    // choose the factors instead.
    bool factorsSet = s.blendSource != 0 && s.blendDestination != 0;
    // An opaque picture takes the fade colour in place of its tint, where an alpha picture
    // multiplies the two. A type that is neither leaves blending and colour as they were.
    if (s.type == ENG_OPAQUE) {
        gl.Enable(GLState::AlphaTest, false);
        gl.Enable(GLState::Blend, true);
        // The colour is set for white too: left alone, an opaque picture
        // would be modulated by the colour of whatever was drawn before it.
        if (s.fadeA != 255)
            gl.Color(s.fadeR / 255.0f, s.fadeG / 255.0f, s.fadeB / 255.0f, s.fadeA / 255.0f);
        else
            gl.Color(s.tintR / 255.0f, s.tintG / 255.0f, s.tintB / 255.0f, s.transparency / 255.0f);
        if (factorsSet)
            gl.BlendFunc(GLenum(s.blendSource), GLenum(s.blendDestination));
        else
            gl.BlendFunc(GL_ONE, GL_ZERO);
    } else if (s.type == ENG_ALPHA) {
        gl.Enable(GLState::Blend, true);
        // Outside the Alpha mode the colour is scaled by A as well, because the factors DST_COLOR
        // and ONE ignore the source's alpha and a fade wouldn't show. R = 1 with A = 0.5 is sent
        // as 0.5.
        if (s.blendMode != EntityBlend::Alpha)
            gl.Color(R * A, G * A, B * A, A);
        else
            gl.Color(R, G, B, A);
        if (factorsSet)
            gl.BlendFunc(GLenum(s.blendSource), GLenum(s.blendDestination));
        else if (s.blendMode == EntityBlend::Additive)
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
        else if (s.blendMode == EntityBlend::DestinationColour || s.blendMode == EntityBlend::DestinationColourToo)
            gl.BlendFunc(GL_DST_COLOR, GL_ONE);
        else
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void OpenGLRender::SetCulling(bool enabled, bool frontCounterClockwise)
{
    GLState& gl = GLState::Get();
    gl.Enable(GLState::CullFace, enabled);
    // The winding has no effect on what is drawn while culling is off, so it is left as it was.
    if (enabled)
        gl.FrontFace(frontCounterClockwise ? GL_CCW : GL_CW);
}

// Sets the factors directly, and here 0 is accepted as GL_ZERO. They last until something sets
// others, as SetBlending does for opaque and alpha pictures.
void OpenGLRender::SetBlendFunction(int source, int destination)
{
    GLState& gl = GLState::Get();
    gl.Enable(GLState::Blend, true);
    gl.BlendFunc(GLenum(source), GLenum(destination));
}

// Takes channels from 0 to 1, unlike the drawing calls above, which take 0 to 255.
void OpenGLRender::SetColor(float r, float g, float b, float a) { GLState::Get().Color(r, g, b, a); }

// While GLState reports batching, unclipped surfaces are queued by DrawSurface instead of being
// drawn at once.
void OpenGLRender::BeginBatch() { GLState::Get().BeginBatch(); }

void OpenGLRender::EndBatch() { GLState::Get().EndBatch(); }

void OpenGLRender::Flush() { GLState::Get().Flush(); }
