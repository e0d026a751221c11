#include "engine/render/GLState.h"

#include "engine/render/Textures.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<uint64_t> g_deletions { 0 };

// The box of a draw whose reach is not known: everything.
constexpr PixelBox kEverywhere { -(1 << 28), -(1 << 28), 1 << 28, 1 << 28 };

constexpr GLenum kCaps[GLState::kCapCount] = { GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST, GL_TEXTURE_2D };
constexpr GLenum kArrays[3] = { GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY };
// Bytes of one element of an array of that type.
size_t TypeBytes(unsigned type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
    }
}

constexpr int kBatchFloats = 9;
constexpr GLsizei kBatchStride = kBatchFloats * sizeof(float);

// The batch's program: what the fixed pipeline does for a textured quad
// with a colour per vertex and the texture modulated by it (the only
// texture function the renderer sets), without the fixed pipeline's
// projective texture lookup. The software driver draws it faster; the
// pixels are the same.
// (The built-in varyings matter: with varyings of its own, this driver took
// a faster path for frames of unblended, unrotated pictures only, and drew
// them wrong.)
const char* const kBatchVertexShader = "void main() {\n"
                                       "    gl_Position = ftransform();\n"
                                       "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                       "    gl_FrontColor = gl_Color;\n"
                                       "}\n";
const char* const kBatchFragmentShader = "uniform sampler2D picture;\n"
                                         "void main() { gl_FragColor = texture2D(picture, gl_TexCoord[0].st) * gl_Color; }\n";

// The program copies are drawn with: the texel alone, its coordinates
// handed over in a varying of its own. A copy lands texel for pixel, is
// sampled at the nearest texel and not blended, and the software driver
// recognises such a program: where a flush gives it nothing else for a
// part of the window (a frame's background, flushed before what is drawn
// over it), it copies rows of texels there instead of shading each pixel.
// The pixels are the same either way, each texel read at its centre.
const char* const kCopyVertexShader = "varying vec2 texel;\n"
                                      "void main() {\n"
                                      "    gl_Position = ftransform();\n"
                                      "    texel = gl_MultiTexCoord0.st;\n"
                                      "}\n";
const char* const kCopyFragmentShader = "uniform sampler2D picture;\n"
                                        "varying vec2 texel;\n"
                                        "void main() { gl_FragColor = texture2D(picture, texel); }\n";

// The program blended batches are drawn with: the same, for a flat
// mapping (w = 1 at every corner, as every projection the renderer makes
// gives), where the texture coordinates interpolated straight across the
// screen are the ones interpolated with the perspective divide, and for
// shapes of one colour, whose colour needs no interpolating at all. The
// pixels are the same; the driver's work for each is less.
const char* const kBlendedVertexShader = "#version 130\n"
                                         "noperspective out vec2 texel;\n"
                                         "flat out vec4 colour;\n"
                                         "void main() {\n"
                                         "    gl_Position = ftransform();\n"
                                         "    texel = gl_MultiTexCoord0.st;\n"
                                         "    colour = gl_Color;\n"
                                         "}\n";
const char* const kBlendedFragmentShader = "#version 130\n"
                                           "uniform sampler2D picture;\n"
                                           "noperspective in vec2 texel;\n"
                                           "flat in vec4 colour;\n"
                                           "void main() { gl_FragColor = texture2D(picture, texel) * colour; }\n";

// The linked program, or 0 when the context cannot build it.
GLuint BuildBatchProgram(const char* fragmentShader, const char* vertexShader = kBatchVertexShader)
{
    GLuint program = glCreateProgram();
    if (program == 0)
        return 0;
    const char* const sources[2] = { vertexShader, fragmentShader };
    const GLenum kinds[2] = { GL_VERTEX_SHADER, GL_FRAGMENT_SHADER };
    bool built = true;
    for (int i = 0; i < 2 && built; ++i) {
        GLuint shader = glCreateShader(kinds[i]);
        if (shader == 0) {
            built = false;
            break;
        }
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled == GL_TRUE)
            glAttachShader(program, shader);
        else
            built = false;
        // Deleted once the program goes (or at once when not attached).
        glDeleteShader(shader);
    }
    GLint linked = GL_FALSE;
    if (built) {
        glLinkProgram(program);
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return 0;
    }
    // The picture is on texture unit 0.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glUseProgram(0);
    return program;
}

} // namespace

GLState::GLState() { Forget(); }

GLState& GLState::Get()
{
    thread_local GLState state;
    return state;
}

void GLState::NoteTexturesDeleted() { g_deletions.fetch_add(1, std::memory_order_acq_rel); }

void GLState::Forget()
{
    texture_ = kUnknown;
    deletionsSeen_ = g_deletions.load(std::memory_order_acquire);
    for (int8_t& cap : caps_)
        cap = -1;
    blendSource_ = blendDestination_ = kUnknown;
    frontFace_ = kUnknown;
    for (int8_t& array : arrays_)
        array = -1;
    glColorKnown_ = false;
    glProgram_ = kUnknown;
    modelViewKnown_ = false;
    matrixMode_ = -1;
    for (int& v : viewport_)
        v = -1;
    batch_.clear();
    batchArea_ = 0;
}

void GLState::BindTexture(uint32_t name)
{
    uint64_t deletions = g_deletions.load(std::memory_order_acquire);
    if (deletions != deletionsSeen_) {
        deletionsSeen_ = deletions;
        texture_ = kUnknown;
    }
    if (texture_ == name)
        return;
    Flush();
    if (!dry_) {
        glBindTexture(GL_TEXTURE_2D, name);
        ++counters.binds;
    }
    texture_ = name;
}

void GLState::Enable(Cap cap, bool on)
{
    if (caps_[cap] == int8_t(on))
        return;
    Flush();
    if (dry_) {
    } else if (on) {
        glEnable(kCaps[cap]);
    } else {
        glDisable(kCaps[cap]);
    }
    caps_[cap] = int8_t(on);
}

void GLState::BlendFunc(unsigned source, unsigned destination)
{
    if (blendSource_ == source && blendDestination_ == destination)
        return;
    Flush();
    if (dry_) {
    } else if (keepAlpha_) {
        glBlendFuncSeparate(source, destination, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(source, destination);
    }
    blendSource_ = source;
    blendDestination_ = destination;
}

void GLState::KeepAlpha(bool on)
{
    if (keepAlpha_ == on)
        return;
    Flush();
    keepAlpha_ = on;
    // The factors go to the driver again in the new form.
    blendSource_ = blendDestination_ = kUnknown;
}

bool GLState::BlendingKeepsSource(bool opaqueSource) const
{
    if (caps_[Blend] != 1)
        return false;
    if (blendSource_ == GL_ONE && blendDestination_ == GL_ZERO)
        return true;
    if (!opaqueSource || color_[3] != 1.0f)
        return false;
    return blendDestination_ == GL_ONE_MINUS_SRC_ALPHA && (blendSource_ == GL_SRC_ALPHA || blendSource_ == GL_ONE);
}

void GLState::FrontFace(unsigned mode)
{
    if (frontFace_ == mode)
        return;
    Flush();
    if (!dry_)
        glFrontFace(mode);
    frontFace_ = mode;
}

void GLState::Color(float r, float g, float b, float a)
{
    color_[0] = r;
    color_[1] = g;
    color_[2] = b;
    color_[3] = a;
}

void GLState::ApplyColor()
{
    if (glColorKnown_ && std::memcmp(glColor_, color_, sizeof(color_)) == 0)
        return;
    if (!dry_)
        glColor4f(color_[0], color_[1], color_[2], color_[3]);
    std::memcpy(glColor_, color_, sizeof(color_));
    glColorKnown_ = true;
}

void GLState::ClientArrays(bool vertex, bool texCoord, bool color)
{
    const bool wanted[3] = { vertex, texCoord, color };
    for (int i = 0; i < 3; ++i) {
        if (arrays_[i] == int8_t(wanted[i]))
            continue;
        Flush();
        if (dry_) {
        } else if (wanted[i]) {
            glEnableClientState(kArrays[i]);
        } else {
            glDisableClientState(kArrays[i]);
        }
        arrays_[i] = int8_t(wanted[i]);
    }
}

void GLState::LoadModelView(const Matrix4& matrix)
{
    SelectModelView();
    if (modelViewKnown_ && modelView_.m == matrix.m)
        return;
    if (!dry_)
        glLoadMatrixf(matrix.data());
    modelView_ = matrix;
    modelViewKnown_ = true;
}

void GLState::SelectModelView()
{
    if (matrixMode_ != 0) {
        if (!dry_)
            glMatrixMode(GL_MODELVIEW);
        matrixMode_ = 0;
    }
}

void GLState::SelectProjection()
{
    Flush();
    if (matrixMode_ != 1) {
        if (!dry_)
            glMatrixMode(GL_PROJECTION);
        matrixMode_ = 1;
    }
}

void GLState::Viewport(int x, int y, int width, int height)
{
    flushViewportArea_ = std::max(flushViewportArea_, double(width) * double(height));
    if (viewport_[0] == x && viewport_[1] == y && viewport_[2] == width && viewport_[3] == height)
        return;
    Flush();
    if (!dry_)
        glViewport(x, y, width, height);
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
}

void GLState::PrepareDirectDraw(const Matrix4& modelView)
{
    Flush();
    LoadModelView(modelView);
    ApplyColor();
}

void GLState::PrepareDirectDraw()
{
    Flush();
    ApplyColor();
}

void GLState::DrawArrays(unsigned mode, int first, int count)
{
    if (signing_)
        SignDraw(mode, first, count);
    if (!dry_) {
        if (drawBoxes_.empty()) {
            if (!drawsDiscarded) {
                UseProgram();
                glDrawArrays(mode, first, count);
            }
            ++counters.draws;
        } else {
            // Once in every box the draw reaches (signing is on while
            // drawing into boxes: the record holds its box).
            const PixelBox reach = records_.empty() ? PixelBox {} : records_.back().box;
            for (size_t i = 0; i < drawBoxes_.size(); ++i) {
                const PixelBox& box = drawBoxes_[i];
                if (!box.Intersects(reach))
                    continue;
                if (i < clearsWaiting_.size() && clearsWaiting_[i]) {
                    clearsWaiting_[i] = 0;
                    if (drawsDiscarded || !DrawFillsBox(mode, first, count, box))
                        ClearBox(box);
                }
                Scissor(box);
                if (!drawsDiscarded) {
                    UseProgram();
                    glDrawArrays(mode, first, count);
                }
                ++counters.draws;
            }
        }
    }
    if (arrays_[2] != 0)
        glColorKnown_ = false;
}

void GLState::UseProgram()
{
    if (glProgram_ == program_)
        return;
    glUseProgram(program_);
    glProgram_ = program_;
    ++counters.programs;
}

void GLState::ClearBox(const PixelBox& box)
{
    Scissor(box);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ++counters.clears;
}

void GLState::MakeWaitingClears()
{
    for (size_t i = 0; i < clearsWaiting_.size() && i < drawBoxes_.size(); ++i)
        if (clearsWaiting_[i])
            ClearBox(drawBoxes_[i]);
    clearsWaiting_.clear();
}

bool GLState::DrawFillsBox(unsigned mode, int first, int count, const PixelBox& box) const
{
    // Nothing of what is below may show: no blending with it, no fragment
    // left out by the alpha test, the clip planes or culling.
    const bool replaces = caps_[Blend] == 0
        || (caps_[Blend] == 1 && !keepAlpha_ && blendSource_ == GL_ONE && blendDestination_ == GL_ZERO);
    if (!replaces || caps_[AlphaTest] != 0 || clipping_ || caps_[CullFace] == -1)
        return false;
    const PixelBox viewport { viewport_[0], viewport_[1], viewport_[0] + viewport_[2], viewport_[1] + viewport_[3] };
    if (!viewport.Contains(box) || !modelViewKnown_ || arrays_[0] != 1 || !pointers_[0].pointer)
        return false;
    // The quads of the draw: a strip of four corners, or triangles laid
    // out as a batch lays out its quads (see AddQuad).
    int quads = 0, step = 0;
    if (mode == GL_TRIANGLE_STRIP && count == 4) {
        quads = 1;
        step = 4;
    } else if (mode == GL_TRIANGLES && count > 0 && count % 6 == 0) {
        quads = count / 6;
        step = 6;
    } else {
        return false;
    }
    const ArrayPointer& array = pointers_[0];
    const size_t element = size_t(array.size) * TypeBytes(array.type);
    const size_t stride = array.stride > 0 ? size_t(array.stride) : element;
    const Matrix4 toClip = projection_ * modelView_;
    const auto* base = static_cast<const uint8_t*>(array.pointer) + size_t(first) * stride;
    for (int q = 0; q < quads; ++q) {
        const uint8_t* quad = base + size_t(q) * size_t(step) * stride;
        // Corners 0, 1, 2 and 3: a strip's four vertices; a batch's first,
        // second, third and sixth, its fourth and fifth repeating the third
        // and the second.
        double corners[4][2];
        const int last = step == 4 ? 3 : 5;
        bool read = VertexInWindow(quad, toClip.data(), corners[0][0], corners[0][1])
            && VertexInWindow(quad + stride, toClip.data(), corners[1][0], corners[1][1])
            && VertexInWindow(quad + 2 * stride, toClip.data(), corners[2][0], corners[2][1])
            && VertexInWindow(quad + size_t(last) * stride, toClip.data(), corners[3][0], corners[3][1]);
        if (step == 6 && read) {
            double again[2][2];
            read = VertexInWindow(quad + 3 * stride, toClip.data(), again[0][0], again[0][1])
                && VertexInWindow(quad + 4 * stride, toClip.data(), again[1][0], again[1][1])
                && again[0][0] == corners[2][0] && again[0][1] == corners[2][1] && again[1][0] == corners[1][0]
                && again[1][1] == corners[1][1];
        }
        if (!read || !QuadFillsBox(corners, box))
            continue;
        if (caps_[CullFace] == 1) {
            // A culled quad draws nothing: its first triangle must face
            // the way drawn (counter-clockwise with rows from the bottom).
            const double turn = (corners[1][0] - corners[0][0]) * (corners[2][1] - corners[0][1])
                - (corners[1][1] - corners[0][1]) * (corners[2][0] - corners[0][0]);
            if ((turn > 0) != (frontFace_ == GL_CCW))
                continue;
        }
        return true;
    }
    return false;
}

void GLState::Scissor(const PixelBox& box)
{
    if (scissorKnown_ && scissor_ == box)
        return;
    glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    scissor_ = box;
    scissorKnown_ = true;
}

void GLState::NewContext()
{
    Forget();
    // The programs and the sampler belonged to the context that is gone.
    batchProgram_ = copyProgram_ = blendedProgram_ = nearestSampler_ = 0;
    batchProgramTried_ = false;
}

void GLState::BuildPrograms()
{
    if (batchProgramTried_)
        return;
    batchProgramTried_ = true;
    batchProgram_ = BuildBatchProgram(kBatchFragmentShader);
    if (batchProgram_ != 0) {
        copyProgram_ = BuildBatchProgram(kCopyFragmentShader, kCopyVertexShader);
        blendedProgram_ = BuildBatchProgram(kBlendedFragmentShader, kBlendedVertexShader);
    }
    // Sampler objects come with OpenGL 3.3; without them there are no copies.
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (copyProgram_ != 0 && (major > 3 || (major == 3 && minor >= 3))) {
        GLuint sampler = 0;
        glGenSamplers(1, &sampler);
        if (sampler != 0) {
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            nearestSampler_ = sampler;
        }
    }
    // Building them bound each in turn.
    glProgram_ = kUnknown;
    // Whatever a failed build left behind is not the next call's error.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

uint32_t GLState::BatchProgram()
{
    BuildPrograms();
    return batchProgram_;
}

bool GLState::CanCopy()
{
    BuildPrograms();
    return copyProgram_ != 0 && nearestSampler_ != 0;
}

void GLState::BeginBatch() { ++batchDepth_; }

void GLState::EndBatch()
{
    if (batchDepth_ > 0)
        --batchDepth_;
    if (batchDepth_ == 0)
        Flush();
}

void GLState::AddQuad(uint32_t texture, const Matrix4& matrix, const float* strip, bool copy)
{
    if (!batch_.empty()) {
        const double next = NextDriverFlush();
        if (texture != batchTexture_ || copy != batchCopy_ || (next > 0 && frameArea_ + batchArea_ >= next))
            Flush();
    }
    BindTexture(texture);
    batchTexture_ = texture;
    batchCopy_ = copy;
    batchDry_ = dry_;
    // The strip's two triangles as the driver splits them: (0, 1, 2) and
    // (2, 1, 3), so each keeps its winding and its vertex order.
    static constexpr int kOrder[6] = { 0, 1, 2, 2, 1, 3 };
    const float* m = matrix.data();
    float transformed[4][3];
    for (int v = 0; v < 4; ++v) {
        const float x = strip[v * 5], y = strip[v * 5 + 1], z = strip[v * 5 + 2];
        for (int r = 0; r < 3; ++r)
            transformed[v][r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
    }
    auto twiceTriangle = [&](int a, int b, int c) {
        return std::fabs((transformed[b][0] - transformed[a][0]) * (transformed[c][1] - transformed[a][1])
            - (transformed[b][1] - transformed[a][1]) * (transformed[c][0] - transformed[a][0]));
    };
    batchArea_ += 0.5 * (double(twiceTriangle(0, 1, 2)) + double(twiceTriangle(2, 1, 3)));
    size_t at = batch_.size();
    batch_.resize(at + 6 * kBatchFloats);
    float* out = batch_.data() + at;
    for (int i : kOrder) {
        std::memcpy(out, transformed[i], sizeof(transformed[i]));
        out[3] = strip[i * 5 + 3];
        out[4] = strip[i * 5 + 4];
        std::memcpy(out + 5, color_, sizeof(color_));
        out += kBatchFloats;
    }
}

void GLState::Flush()
{
    if (batch_.empty())
        return;
    // Cleared before drawing: the calls below come back here.
    std::vector<float> vertices;
    vertices.swap(batch_);
    // Quads gathered in a dry pass are only signed, also when real calls
    // have begun since (a texture being made during the pass).
    const bool wasDry = dry_;
    dry_ = dry_ || batchDry_;
    LoadModelView(Matrix4::Identity());
    ClientArrays(true, true, true);
    VertexPointer(3, GL_FLOAT, kBatchStride, vertices.data());
    TexCoordPointer(2, GL_FLOAT, kBatchStride, vertices.data() + 3);
    ColorPointer(4, GL_FLOAT, kBatchStride, vertices.data() + 5);
    // With texturing off the quads are drawn by the fixed pipeline, as
    // they would have been.
    const bool programmed = caps_[Texture2D] == 1 && BatchProgram() != 0;
    const bool copy = programmed && batchCopy_ && CanCopy();
    if (copy) {
        if (!dry_) {
            glBindSampler(0, nearestSampler_);
            ++counters.copies;
        }
        program_ = copyProgram_;
    } else if (programmed) {
        // Every shape of a batch has one colour at all its corners (see
        // AddQuad); the projection decides whether the mapping is flat
        // (the batch's model-view is the identity).
        const float* p = projection_.data();
        const bool flat = p[3] == 0.0f && p[7] == 0.0f && p[11] == 0.0f && p[15] == 1.0f;
        program_ = caps_[Blend] == 1 && flat && blendedProgram_ != 0 ? blendedProgram_ : batchProgram_;
    }
    // The current colour is left undefined by a draw with a colour array.
    DrawArrays(GL_TRIANGLES, 0, int(vertices.size() / kBatchFloats));
    if (copy && !dry_)
        glBindSampler(0, 0);
    // The program stays bound until a draw needs another (see UseProgram).
    program_ = 0;
    vertices.clear();
    vertices.swap(batch_); // keeps the capacity for the next batch
    if (!drawBoxes_.empty()) {
        // Drawn into boxes: the driver fills only the part of the batch's
        // reach that lies in them, and only that counts towards a flush.
        const PixelBox reach = records_.empty() ? PixelBox {} : records_.back().box;
        int64_t inBoxes = 0;
        for (const PixelBox& box : drawBoxes_)
            inBoxes += box.Intersection(reach).Area();
        batchArea_ = reach.Empty() ? 0.0 : batchArea_ * std::min(1.0, double(inBoxes) / double(reach.Area()));
    }
    frameArea_ += batchArea_;
    batchArea_ = 0;
    const double next = NextDriverFlush();
    if (next > 0 && frameArea_ >= next) {
        if (!dry_) {
            glFlush();
            ++counters.driverFlushes;
        }
        // Past as many doublings as this batch covered.
        while (frameArea_ >= NextDriverFlush() && driverFlushesThisFrame_ < 64)
            ++driverFlushesThisFrame_;
    }
    // The pointers pointed into the batch.
    if (dry_ && !wasDry)
        Forget();
    dry_ = wasDry;
    batchDry_ = false;
}

void GLState::VertexPointer(int size, unsigned type, int stride, const void* pointer)
{
    pointers_[0] = ArrayPointer { size, type, stride, pointer };
    if (!dry_)
        glVertexPointer(size, type, stride, pointer);
}

void GLState::TexCoordPointer(int size, unsigned type, int stride, const void* pointer)
{
    pointers_[1] = ArrayPointer { size, type, stride, pointer };
    if (!dry_)
        glTexCoordPointer(size, type, stride, pointer);
}

void GLState::ColorPointer(int size, unsigned type, int stride, const void* pointer)
{
    pointers_[2] = ArrayPointer { size, type, stride, pointer };
    if (!dry_)
        glColorPointer(size, type, stride, pointer);
}

void GLState::LoadProjection(const Matrix4& matrix)
{
    SelectProjection();
    if (!dry_)
        glLoadMatrixf(matrix.data());
    projection_ = matrix;
}

void GLState::ClipPlanes(const double (*planes)[4])
{
    Flush();
    for (int i = 0; i < 4; ++i) {
        if (!dry_) {
            glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
            glEnable(GL_CLIP_PLANE0 + i);
        }
        std::memcpy(clipPlanes_[i], planes[i], sizeof clipPlanes_[i]);
    }
    clipModelView_ = modelView_;
    clipping_ = true;
}

void GLState::NoClipPlanes()
{
    Flush();
    if (!dry_)
        for (int i = 0; i < 4; ++i)
            glDisable(GL_CLIP_PLANE0 + i);
    clipping_ = false;
}

void GLState::Clear(unsigned mask)
{
    Flush();
    if (signing_) {
        MixWord(0xC1EA5u);
        MixWord(mask);
        // A clear reaches the whole window, whatever the viewport.
        if ((mask & GL_COLOR_BUFFER_BIT) != 0)
            records_.push_back(DrawRecord { 0xC1EA5u ^ (uint64_t(mask) << 20), kEverywhere });
    }
    // No draw reads or writes the depth or stencil buffer (neither test is
    // among the capabilities drawing turns on): clearing them, a pass over
    // the whole window each frame, changes nothing, and only the colour
    // buffer is cleared.
    mask &= GL_COLOR_BUFFER_BIT;
    if (!dry_ && mask != 0) {
        if (drawBoxes_.empty()) {
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(mask);
            ++counters.clears;
        } else {
            // Each box's clear waits for the first draw that reaches it.
            clearsWaiting_.assign(drawBoxes_.size(), 1);
        }
    }
}

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kDrawSeed = 0xD4A3u;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

} // namespace

void GLState::MixWord(uint64_t word)
{
    uint64_t h = signature_ ^ (word * kPrime2);
    h = (h << 31) | (h >> 33);
    signature_ = h * kPrime1;
}

void GLState::Mix(const void* data, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t word = 0;
    for (; bytes >= 8; bytes -= 8, p += 8) {
        std::memcpy(&word, p, 8);
        MixWord(word);
    }
    if (bytes > 0) {
        word = 0;
        std::memcpy(&word, p, bytes);
        MixWord(word ^ (uint64_t(bytes) << 56));
    }
}

void GLState::SignDraw(unsigned mode, int first, int count)
{
    // The draw's own hash is made first, then mixed into the pass's.
    const uint64_t pass = signature_;
    signature_ = kDrawSeed;
    MixWord(uint64_t(mode) << 32 | uint32_t(count));
    // The enabled arrays: interleaved records are hashed as one stretch of
    // memory, anything else element by element.
    const uint8_t* low = nullptr;
    const uint8_t* high = nullptr;
    int stride = -1;
    bool interleaved = true;
    for (int a = 0; a < 3; ++a) {
        if (arrays_[a] != 1 || !pointers_[a].pointer || count <= 0)
            continue;
        const ArrayPointer& array = pointers_[a];
        const size_t element = size_t(array.size) * TypeBytes(array.type);
        const size_t step = array.stride > 0 ? size_t(array.stride) : element;
        const auto* begin = static_cast<const uint8_t*>(array.pointer) + size_t(first) * step;
        const uint8_t* end = begin + size_t(count - 1) * step + element;
        MixWord(uint64_t(a) << 48 | uint64_t(array.size) << 32 | array.type);
        if (stride == -1)
            stride = int(step);
        interleaved = interleaved && int(step) == stride;
        low = !low || begin < low ? begin : low;
        high = !high || end > high ? end : high;
    }
    if (low && interleaved && size_t(high - low) <= size_t(count) * size_t(stride)) {
        Mix(low, size_t(high - low));
    } else {
        for (int a = 0; a < 3; ++a) {
            if (arrays_[a] != 1 || !pointers_[a].pointer)
                continue;
            const ArrayPointer& array = pointers_[a];
            const size_t element = size_t(array.size) * TypeBytes(array.type);
            const size_t step = array.stride > 0 ? size_t(array.stride) : element;
            const auto* at = static_cast<const uint8_t*>(array.pointer) + size_t(first) * step;
            for (int i = 0; i < count; ++i, at += step)
                Mix(at, element);
        }
    }
    // The states the draw's pixels depend on.
    if (drawnBox_[0] > drawnBox_[2]) {
        drawnBox_[0] = viewport_[0];
        drawnBox_[1] = viewport_[1];
        drawnBox_[2] = viewport_[0] + viewport_[2];
        drawnBox_[3] = viewport_[1] + viewport_[3];
    } else {
        drawnBox_[0] = std::min(drawnBox_[0], viewport_[0]);
        drawnBox_[1] = std::min(drawnBox_[1], viewport_[1]);
        drawnBox_[2] = std::max(drawnBox_[2], viewport_[0] + viewport_[2]);
        drawnBox_[3] = std::max(drawnBox_[3], viewport_[1] + viewport_[3]);
    }
    Mix(caps_, sizeof caps_);
    MixWord(uint64_t(blendSource_) << 32 | blendDestination_);
    MixWord(uint64_t(frontFace_) << 32 | program_);
    if (caps_[Texture2D] != 0) {
        MixWord(texture_);
        MixWord(ENG_Textures::Generation(texture_));
    }
    if (arrays_[2] != 1)
        Mix(color_, sizeof color_);
    Mix(modelView_.data(), 16 * sizeof(float));
    Mix(projection_.data(), 16 * sizeof(float));
    Mix(viewport_, sizeof viewport_);
    if (clipping_) {
        Mix(clipPlanes_, sizeof clipPlanes_);
        Mix(clipModelView_.data(), 16 * sizeof(float));
    }
    const uint64_t draw = signature_;
    signature_ = pass;
    MixWord(draw);
    records_.push_back(DrawRecord { draw, DrawBox(first, count) });
}

bool GLState::VertexInWindow(const uint8_t* at, const float* m, double& x, double& y) const
{
    const ArrayPointer& array = pointers_[0];
    if (array.size < 2 || array.size > 4)
        return false;
    double v[4] = { 0, 0, 0, 1 };
    if (array.type == GL_FLOAT) {
        // Every draw the renderer makes: no choice of type per coordinate.
        const auto* f = reinterpret_cast<const float*>(at);
        for (int c = 0; c < array.size; ++c)
            v[c] = double(f[c]);
    } else {
        for (int c = 0; c < array.size; ++c) {
            switch (array.type) {
            case GL_DOUBLE: v[c] = reinterpret_cast<const double*>(at)[c]; break;
            case GL_INT: v[c] = double(reinterpret_cast<const int32_t*>(at)[c]); break;
            case GL_SHORT: v[c] = double(reinterpret_cast<const int16_t*>(at)[c]); break;
            default: return false;
            }
        }
    }
    // The depth is not needed for a window position.
    const double clipX = m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12] * v[3];
    const double clipY = m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13] * v[3];
    const double clipW = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15] * v[3];
    // Only flat mappings are followed (the renderer makes no other).
    if (std::abs(clipW - 1.0) > 1e-6 || !std::isfinite(clipX) || !std::isfinite(clipY))
        return false;
    x = viewport_[0] + (clipX + 1.0) * 0.5 * viewport_[2];
    y = viewport_[1] + (clipY + 1.0) * 0.5 * viewport_[3];
    return true;
}

PixelBox GLState::DrawBox(int first, int count) const
{
    const PixelBox viewport { viewport_[0], viewport_[1], viewport_[0] + viewport_[2], viewport_[1] + viewport_[3] };
    if (viewport_[2] < 0 || viewport_[3] < 0)
        return kEverywhere;
    const ArrayPointer& array = pointers_[0];
    if (arrays_[0] != 1 || !array.pointer || count <= 0 || array.size < 2 || array.size > 4 || !modelViewKnown_)
        return viewport;
    const Matrix4 toClip = projection_ * modelView_;
    const size_t element = size_t(array.size) * TypeBytes(array.type);
    const size_t step = array.stride > 0 ? size_t(array.stride) : element;
    const auto* at = static_cast<const uint8_t*>(array.pointer) + size_t(first) * step;
    double low[2] = { 1e30, 1e30 }, high[2] = { -1e30, -1e30 };
    for (int i = 0; i < count; ++i, at += step) {
        double x = 0, y = 0;
        if (!VertexInWindow(at, toClip.data(), x, y))
            return viewport;
        low[0] = std::min(low[0], x);
        low[1] = std::min(low[1], y);
        high[0] = std::max(high[0], x);
        high[1] = std::max(high[1], y);
    }
    // A pixel more on every side: lines and points reach past their
    // vertices, and a triangle's edge through a pixel's centre fills it.
    auto clamp = [](double value) { return int(std::clamp(value, -1e8, 1e8)); };
    const PixelBox reach { clamp(std::floor(low[0])) - 1, clamp(std::floor(low[1])) - 1,
        clamp(std::ceil(high[0])) + 1, clamp(std::ceil(high[1])) + 1 };
    return reach.Intersection(viewport);
}

void GLState::BeginSignature(bool dry, const std::vector<PixelBox>* boxes)
{
    Flush();
    Forget();
    drawnBox_[0] = drawnBox_[1] = 1;
    drawnBox_[2] = drawnBox_[3] = 0;
    signing_ = true;
    dry_ = dry;
    signature_ = 0x5163u;
    MixWord(ENG_Textures::ContentGeneration());
    records_.clear();
    drawBoxes_.clear();
    clearsWaiting_.clear();
    if (!dry && boxes && !boxes->empty()) {
        drawBoxes_ = *boxes;
        glEnable(GL_SCISSOR_TEST);
        scissorKnown_ = false;
    }
}

void GLState::CoverViewport()
{
    if (!signing_ || clipping_ || caps_[AlphaTest] == 1)
        return;
    // What is waiting is drawn (or signed) first: it lies under the cover.
    Flush();
    const bool inside = drawnBox_[0] > drawnBox_[2]
        || (drawnBox_[0] >= viewport_[0] && drawnBox_[1] >= viewport_[1]
            && drawnBox_[2] <= viewport_[0] + viewport_[2] && drawnBox_[3] <= viewport_[1] + viewport_[3]);
    if (!inside)
        return;
    signature_ = 0x5163u;
    MixWord(ENG_Textures::ContentGeneration());
    // So are the draws, but a clear reaches the window outside the viewport.
    const PixelBox viewport { viewport_[0], viewport_[1], viewport_[0] + viewport_[2], viewport_[1] + viewport_[3] };
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                       [&](const DrawRecord& record) { return viewport.Contains(record.box); }),
        records_.end());
}

uint64_t GLState::EndSignature()
{
    Flush();
    MakeWaitingClears();
    if (!drawBoxes_.empty()) {
        glDisable(GL_SCISSOR_TEST);
        drawBoxes_.clear();
    }
    MixWord(ENG_Textures::ContentGeneration());
    const uint64_t signature = signature_;
    if (dry_) {
        // Nothing of the pass reached GL: what GL holds is unknown here.
        Forget();
        clipping_ = false;
        frameArea_ = 0;
        driverFlushesThisFrame_ = 0;
        flushViewportArea_ = 0;
    }
    signing_ = false;
    dry_ = false;
    return signature;
}

GLState::RealCalls::RealCalls()
{
    GLState& gl = GLState::Get();
    if (!gl.dry_)
        return;
    gl.Flush();
    noted_.reset(new GLState(gl));
    gl.Forget();
    gl.dry_ = false;
}

GLState::RealCalls::~RealCalls()
{
    if (!noted_)
        return;
    GLState& gl = GLState::Get();
    gl.Flush();
    // Back to the pass as it stood; what reached the driver since stays
    // counted.
    const Counters counters = gl.counters;
    gl = *noted_;
    gl.counters = counters;
    // The calls made since may have bound another program.
    gl.glProgram_ = kUnknown;
    gl.dry_ = true;
}

double GLState::NextDriverFlush() const
{
    if (viewport_[2] <= 0 || viewport_[3] <= 0)
        return 0;
    const double area = std::max(flushViewportArea_, double(viewport_[2]) * double(viewport_[3]));
    return 0.5 * area * std::ldexp(1.0, driverFlushesThisFrame_);
}

void GLState::BeginFrame()
{
    frameArea_ = 0;
    driverFlushesThisFrame_ = 0;
    flushViewportArea_ = viewport_[2] > 0 && viewport_[3] > 0 ? double(viewport_[2]) * double(viewport_[3]) : 0.0;
}
