#include "engine/render/GLState.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<uint64_t> g_deletions { 0 };

constexpr GLenum kCaps[GLState::kCapCount] = { GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST, GL_TEXTURE_2D };
constexpr GLenum kArrays[3] = { GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY };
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

// The program copies are drawn with: the texel alone.
const char* const kCopyFragmentShader = "uniform sampler2D picture;\n"
                                        "void main() { gl_FragColor = texture2D(picture, gl_TexCoord[0].st); }\n";

// The linked program, or 0 when the context cannot build it.
GLuint BuildBatchProgram(const char* fragmentShader)
{
    GLuint program = glCreateProgram();
    if (program == 0)
        return 0;
    const char* const sources[2] = { kBatchVertexShader, fragmentShader };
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
    glBindTexture(GL_TEXTURE_2D, name);
    texture_ = name;
    ++counters.binds;
}

void GLState::Enable(Cap cap, bool on)
{
    if (caps_[cap] == int8_t(on))
        return;
    Flush();
    if (on)
        glEnable(kCaps[cap]);
    else
        glDisable(kCaps[cap]);
    caps_[cap] = int8_t(on);
}

void GLState::BlendFunc(unsigned source, unsigned destination)
{
    if (blendSource_ == source && blendDestination_ == destination)
        return;
    Flush();
    glBlendFunc(source, destination);
    blendSource_ = source;
    blendDestination_ = destination;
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
        if (wanted[i])
            glEnableClientState(kArrays[i]);
        else
            glDisableClientState(kArrays[i]);
        arrays_[i] = int8_t(wanted[i]);
    }
}

void GLState::LoadModelView(const Matrix4& matrix)
{
    SelectModelView();
    if (modelViewKnown_ && modelView_.m == matrix.m)
        return;
    glLoadMatrixf(matrix.data());
    modelView_ = matrix;
    modelViewKnown_ = true;
}

void GLState::SelectModelView()
{
    if (matrixMode_ != 0) {
        glMatrixMode(GL_MODELVIEW);
        matrixMode_ = 0;
    }
}

void GLState::SelectProjection()
{
    Flush();
    if (matrixMode_ != 1) {
        glMatrixMode(GL_PROJECTION);
        matrixMode_ = 1;
    }
}

void GLState::Viewport(int x, int y, int width, int height)
{
    if (viewport_[0] == x && viewport_[1] == y && viewport_[2] == width && viewport_[3] == height)
        return;
    Flush();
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
    glDrawArrays(mode, first, count);
    ++counters.draws;
    if (arrays_[2] != 0)
        glColorKnown_ = false;
}

void GLState::NewContext()
{
    Forget();
    // The programs and the sampler belonged to the context that is gone.
    batchProgram_ = copyProgram_ = nearestSampler_ = 0;
    batchProgramTried_ = false;
}

void GLState::BuildPrograms()
{
    if (batchProgramTried_)
        return;
    batchProgramTried_ = true;
    batchProgram_ = BuildBatchProgram(kBatchFragmentShader);
    if (batchProgram_ != 0)
        copyProgram_ = BuildBatchProgram(kCopyFragmentShader);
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
    LoadModelView(Matrix4::Identity());
    ClientArrays(true, true, true);
    glVertexPointer(3, GL_FLOAT, kBatchStride, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, kBatchStride, vertices.data() + 3);
    glColorPointer(4, GL_FLOAT, kBatchStride, vertices.data() + 5);
    // With texturing off the quads are drawn by the fixed pipeline, as
    // they would have been.
    const bool programmed = caps_[Texture2D] == 1 && BatchProgram() != 0;
    const bool copy = programmed && batchCopy_ && CanCopy();
    if (copy) {
        glUseProgram(copyProgram_);
        glBindSampler(0, nearestSampler_);
        ++counters.copies;
    } else if (programmed) {
        glUseProgram(batchProgram_);
    }
    // The current colour is left undefined by a draw with a colour array.
    DrawArrays(GL_TRIANGLES, 0, int(vertices.size() / kBatchFloats));
    if (copy)
        glBindSampler(0, 0);
    if (programmed)
        glUseProgram(0);
    vertices.clear();
    vertices.swap(batch_); // keeps the capacity for the next batch
    frameArea_ += batchArea_;
    batchArea_ = 0;
    const double next = NextDriverFlush();
    if (next > 0 && frameArea_ >= next) {
        glFlush();
        ++counters.driverFlushes;
        // Past as many doublings as this batch covered.
        while (frameArea_ >= NextDriverFlush() && driverFlushesThisFrame_ < 64)
            ++driverFlushesThisFrame_;
    }
}

double GLState::NextDriverFlush() const
{
    if (viewport_[2] <= 0 || viewport_[3] <= 0)
        return 0;
    return 0.5 * double(viewport_[2]) * double(viewport_[3]) * std::ldexp(1.0, driverFlushesThisFrame_);
}

void GLState::BeginFrame()
{
    frameArea_ = 0;
    driverFlushesThisFrame_ = 0;
}
