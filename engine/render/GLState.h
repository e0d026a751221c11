#pragma once

#include "engine/render/FrameDamage.h"
#include "engine/render/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What the OpenGL context current on the calling thread is known to hold,
// so that calls setting a state to the value it already has are skipped
// (each such call costs a driver revalidation, more so while a second,
// sharing context exists). Every thread that draws or builds textures has
// its own record, since it has its own context.
//
// The record is forgotten, so that the next call of each kind goes to the
// driver again, wherever the context may have changed behind it: a context
// switch, the default state being applied, the context being made anew.
// Deleting a texture on any thread makes every thread forget its bound
// texture, since a deleted name can come back for a new texture.
//
// The record also gathers runs of textured quads (a batch) while a run is
// open: quads that share texture and state are kept with their vertices
// transformed on the CPU and their colour per vertex, and go out as one
// draw as soon as anything they depend on changes (a state, the projection
// or viewport, a texture's pixels), before any other draw, and when the run
// is closed. The drawing order is therefore the order of the requests.
//
// A software driver starts drawing only when it is flushed, and until then
// everything it is given waits. So the record flushes the driver whenever
// the quads drawn since the frame began cover half the viewport (the
// largest the frame has set so far), then the whole, then twice, four times
// as much and so on: the driver draws what it has (the background first)
// while the rest of the frame is given to it, and the number of flushes,
// each with a cost of its own (every drawing thread of the driver wakes),
// grows only with the logarithm of the frame's work. A pass drawn into
// boxes counts of each quad only the share of its reach that lies in them,
// which is all the driver fills.
//
// Frame signatures. Between BeginSignature and EndSignature every draw adds
// what decides its pixels to a hash: its vertices, texture coordinates and
// colours, the bound texture, the states, the matrices, the viewport, the
// clip planes and the program; so does every clear. Two frames with the
// same signature, between which no texture changed its pixels
// (ENG_Textures::ContentGeneration, part of the signature), look the same.
// A dry pass makes no GL call at all: states are only noted and draws only
// hashed, so the main loop can find out whether a frame would differ from
// the one on screen without drawing it.
//
// A signed pass also lists its draws (Records): each draw's own hash, with
// the pixels of its texture (ENG_Textures::Generation of the texture) in
// place of the count of every texture change, and the box of window pixels
// it may reach. Two such lists tell where two frames differ (FrameDamage).
// A pass may be drawn into a few boxes of the window only (the rest of the
// buffer keeps what it holds): each draw and clear is then made once per
// box it reaches, clipped to the box by the scissor, so the driver fills
// nothing outside them. A clear of such a pass waits, box by box, for the
// first draw that reaches the box: where that draw fills the whole box with
// pixels of its own (an opaque picture over it, unblended), the clear could
// not show and is not made.
class GLState {
public:
    enum Cap { Blend, CullFace, AlphaTest, Texture2D, kCapCount };

    // The calling thread's record.
    static GLState& Get();
    // Deleted texture names: every thread's bound texture is forgotten.
    static void NoteTexturesDeleted();

    // Forgets everything known (the batch must be empty or drawn first).
    void Forget();
    // The calling thread's context was made anew: everything known goes,
    // and so does the batch's program, which the old context held.
    void NewContext();

    void BindTexture(uint32_t name);
    void Enable(Cap cap, bool on);
    void BlendFunc(unsigned source, unsigned destination);
    // Drawing into a transparent picture: the alpha written is the cover of
    // what is drawn over what was there (source alpha plus what the source
    // leaves of the alpha below), whatever the colour's blend factors.
    void KeepAlpha(bool on);
    void FrontFace(unsigned mode);
    // The current colour: given to direct draws, and to the quads of a
    // batch per vertex.
    void Color(float r, float g, float b, float a);
    void ClientArrays(bool vertex, bool texCoord, bool color);
    // Loads the model-view matrix (selecting it) unless it holds it already.
    void LoadModelView(const Matrix4& matrix);
    void SelectModelView();
    // Selects the projection matrix (drawing the batch first, since the
    // projection is about to change).
    void SelectProjection();
    void Viewport(int x, int y, int width, int height);

    // Whether blending, as set, leaves a source of full alpha unchanged
    // (source x 1 + destination x 0): the current colour has full alpha and
    // the factors are source alpha and one minus source alpha, one and one
    // minus source alpha, or one and zero (for which any source is kept).
    // opaqueSource: the texture has full alpha everywhere. A draw for which
    // this holds looks the same with blending off, which the driver draws
    // faster (it does not read what is under it).
    bool BlendingKeepsSource(bool opaqueSource) const;

    // Before a draw made directly with GL: the batch goes out first, the
    // model-view matrix and the current colour are brought up to date.
    void PrepareDirectDraw(const Matrix4& modelView);
    // The same for code that draws with whatever model-view matrix GL holds.
    void PrepareDirectDraw();
    // glDrawArrays, remembering that a colour array leaves the current
    // colour undefined.
    void DrawArrays(unsigned mode, int first, int count);
    // Before the pixels of a texture change, a texture goes, the buffer is
    // cleared, shown or read: the batch goes out.
    void Flush();
    // A frame begins: the area that flushes the driver starts again from
    // half the viewport.
    void BeginFrame();

    // Opens or closes a run in which textured quads are batched; runs nest
    // and closing the outermost draws what is pending.
    void BeginBatch();
    void EndBatch();
    bool Batching() const { return batchDepth_ > 0; }
    // One quad of a surface block (four vertices of x, y, z, u, v in the
    // order of a triangle strip) through the matrix, with the current colour
    // and state, into the batch. copy: the quad is drawn as a copy of its
    // texels (see CanCopy); quads drawn so and quads drawn the usual way go
    // out in separate draws.
    void AddQuad(uint32_t texture, const Matrix4& matrix, const float* strip, bool copy = false);

    // Client arrays, as glVertexPointer, glTexCoordPointer and
    // glColorPointer take them (the draws' signatures read them).
    void VertexPointer(int size, unsigned type, int stride, const void* pointer);
    void TexCoordPointer(int size, unsigned type, int stride, const void* pointer);
    void ColorPointer(int size, unsigned type, int stride, const void* pointer);
    // Loads the projection matrix (selecting it).
    void LoadProjection(const Matrix4& matrix);
    // Clips the following draws by four planes, taken through the model-view
    // matrix GL holds now (as glClipPlane takes them); NoClipPlanes ends it.
    void ClipPlanes(const double (*planes)[4]);
    void NoClipPlanes();
    // Clears the buffers of the mask to zero (the colour buffer to
    // transparent black); the batch goes out first. In a pass drawn into
    // boxes the clear of each box may wait (see the class comment).
    void Clear(unsigned mask);
    // Makes the clears still waiting (before the buffer is read, shown or
    // another one is drawn into; the end of the pass makes them too).
    void MakeWaitingClears();

    // A signed pass over a frame (see the class comment): dry, no GL call
    // is made. Starts from nothing known, as SetDefaultState does; the
    // caller sets the default state right after.
    // boxes: the pixels the pass draws into (null or empty: all of them);
    // they must not overlap. A dry pass draws nothing anyway.
    void BeginSignature(bool dry, const std::vector<PixelBox>* boxes = nullptr);
    // The signature of the pass; after a dry pass nothing is known any
    // more (GL holds what it held before the pass).
    uint64_t EndSignature();
    bool Signing() const { return signing_; }
    // The draws of the last signed pass, in order (taken: the list is left
    // empty).
    std::vector<DrawRecord> TakeRecords() { return std::move(records_); }
    // The next draw replaces every pixel of the viewport (no blending, no
    // clipping): when everything the pass drew so far lies within the
    // viewport, none of it can show, and the signature starts again from
    // here.
    void CoverViewport();
    bool Dry() const { return dry_; }
    // While one lives, the calling thread's GL calls reach the driver even
    // in a dry pass (textures made or changed while a frame is drawn): the
    // dry batch is signed first and the state noted so far is set aside
    // (the calls go to the driver as if nothing were known); at the end the
    // pass goes on with what it had noted, so that its signature does not
    // depend on the calls made in between.
    class RealCalls {
    public:
        RealCalls();
        ~RealCalls();
        RealCalls(const RealCalls&) = delete;
        RealCalls& operator=(const RealCalls&) = delete;

    private:
        std::unique_ptr<GLState> noted_;
    };

    // Whether the context can draw copies: the texture's texels as they
    // are, each read at the nearest texel and not multiplied by the colour.
    // That gives the pixels the usual drawing gives wherever each texel
    // lands on exactly one pixel under a white colour, and the driver draws
    // it faster (the caller decides where that holds).
    bool CanCopy();
    // The current colour is opaque white.
    bool ColorIsWhite() const { return color_[0] == 1.0f && color_[1] == 1.0f && color_[2] == 1.0f && color_[3] == 1.0f; }

    // Calls that reached the driver (counted for tests and benchmarks).
    struct Counters {
        uint64_t binds = 0;
        uint64_t draws = 0;
        uint64_t copies = 0; // draws made as copies
        uint64_t driverFlushes = 0; // glFlush calls made to start the driver drawing
        uint64_t clears = 0; // glClear calls
        uint64_t programs = 0; // glUseProgram calls
    };
    Counters counters;

    // Nobody looks at the frames drawn now: draws are counted but not handed
    // to the driver (whose work on them is most of a frame's cost on a
    // software renderer); everything else goes to it as usual.
    bool drawsDiscarded = false;

private:
    GLState();
    void ApplyColor();
    // The signature's share of a draw: its mode, the enabled arrays' data
    // and every state that decides its pixels.
    // Its record: the hash of all that and the box it may reach.
    void SignDraw(unsigned mode, int first, int count);
    // The window pixels a draw of these vertices may reach (its vertices
    // through the matrices, a pixel more on every side, within the
    // viewport); the whole viewport when that cannot be known.
    PixelBox DrawBox(int first, int count) const;
    // Scissor set for the box (when drawing into boxes).
    void Scissor(const PixelBox& box);
    // The colour buffer cleared in the box.
    void ClearBox(const PixelBox& box);
    // The vertex of the vertex array at that address in window pixels,
    // through the matrix (projection times model-view); false when it
    // cannot be read or is not mapped flat.
    bool VertexInWindow(const uint8_t* at, const float* toClip, double& x, double& y) const;
    // Whether the draw about to be made fills every pixel of the box with
    // pixels of its own: a quad of it covers the box, nothing is blended
    // with what is below, nothing is left out.
    bool DrawFillsBox(unsigned mode, int first, int count, const PixelBox& box) const;
    void Mix(const void* data, size_t bytes);
    void MixWord(uint64_t word);

    struct ArrayPointer {
        int size = 0;
        unsigned type = 0;
        int stride = 0;
        const void* pointer = nullptr;
    };
    // The program batches are drawn with, built on first use in the
    // current context; 0 when the context cannot build it (the fixed
    // pipeline draws them then).
    uint32_t BatchProgram();
    // Builds the batch's programs and the copies' sampler on first use.
    void BuildPrograms();

    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    uint32_t texture_ = kUnknown;
    uint64_t deletionsSeen_ = 0;
    int8_t caps_[kCapCount];
    unsigned blendSource_ = kUnknown, blendDestination_ = kUnknown;
    bool keepAlpha_ = false;
    unsigned frontFace_ = kUnknown;
    int8_t arrays_[3];
    float color_[4] = { 1, 1, 1, 1 };
    float glColor_[4] = {};
    bool glColorKnown_ = false;
    Matrix4 modelView_;
    bool modelViewKnown_ = false;
    int matrixMode_ = -1; // 0 model-view, 1 projection
    int viewport_[4] = { -1, -1, -1, -1 };

    uint32_t batchProgram_ = 0;
    uint32_t copyProgram_ = 0;
    // Blended batches under a flat mapping (0: the batch program draws
    // them). Unblended ones keep the batch program: with varyings of its
    // own, the driver takes its faster path for unblended, unrotated
    // pictures, which drew them wrong.
    uint32_t blendedProgram_ = 0;
    uint32_t nearestSampler_ = 0;
    bool batchProgramTried_ = false;

    int batchDepth_ = 0;
    uint32_t batchTexture_ = 0;
    bool batchCopy_ = false; // the batch's quads are copies
    // Area of the batch's quads and of those drawn since the frame began,
    // in model-view units (pixels, where the game is shown at its size).
    double batchArea_ = 0;
    double frameArea_ = 0;
    // Times the area that flushes the driver has doubled this frame.
    int driverFlushesThisFrame_ = 0;
    // The largest viewport set since the frame began: the flushes follow
    // the frame's work, which a small viewport (a button's, a widget's)
    // does not make smaller.
    double flushViewportArea_ = 0;
    // The area at which the driver is flushed next; 0 while the viewport is
    // not known.
    double NextDriverFlush() const;
    std::vector<float> batch_; // x, y, z, u, v, r, g, b, a per vertex
    bool batchDry_ = false; // the batch's quads came in a dry pass

    bool signing_ = false;
    bool dry_ = false;
    uint64_t signature_ = 0;
    ArrayPointer pointers_[3]; // vertex, texture coordinate, colour
    Matrix4 projection_;
    bool clipping_ = false;
    double clipPlanes_[4][4] = {};
    Matrix4 clipModelView_;
    uint32_t program_ = 0; // the program the next draw uses (0: the fixed pipeline)
    // The program GL has bound. A batch's program stays bound after its
    // draw, so that the next batch's draw with the same program does not
    // make the driver take its shaders, textures and constants up again;
    // each draw binds the program it needs just before it is made.
    uint32_t glProgram_ = kUnknown;
    void UseProgram();
    // The box of the viewports the pass has drawn in (x0, y0, x1, y1); empty
    // while x0 > x1.
    int drawnBox_[4] = { 1, 1, 0, 0 };
    std::vector<DrawRecord> records_;
    // The boxes the pass draws into (empty: everywhere), and the scissor GL
    // holds while it does.
    std::vector<PixelBox> drawBoxes_;
    PixelBox scissor_;
    bool scissorKnown_ = false;
    // Per draw box: its clear waits for the first draw that reaches it.
    std::vector<uint8_t> clearsWaiting_;
};
