#include "engine/render/Textures.h"

#include "engine/render/GLState.h"

#include <SDL.h>
#include <GL/gl.h>

#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<GLuint> g_deleted;
std::vector<std::function<void()>> g_jobs;

GLenum GLFormat(ENG_Textures::Format format)
{
    switch (format) {
    case ENG_Textures::Format::Luminance: return GL_LUMINANCE;
    case ENG_Textures::Format::RGB: return GL_RGB;
    case ENG_Textures::Format::RGBA: return GL_RGBA;
    case ENG_Textures::Format::BGR: return GL_BGR;
    case ENG_Textures::Format::BGRA: return GL_BGRA;
    }
    return GL_RGBA;
}

GLenum GLInternalFormat(ENG_Textures::Format format)
{
    switch (format) {
    case ENG_Textures::Format::Luminance: return GL_LUMINANCE;
    case ENG_Textures::Format::RGB:
    case ENG_Textures::Format::BGR: return GL_RGB;
    default: return GL_RGBA;
    }
}

GLenum GLType(ENG_Textures::PixelType type)
{
    switch (type) {
    case ENG_Textures::PixelType::UnsignedByte: return GL_UNSIGNED_BYTE;
    case ENG_Textures::PixelType::UnsignedShort4444: return GL_UNSIGNED_SHORT_4_4_4_4;
    case ENG_Textures::PixelType::UnsignedShort565: return GL_UNSIGNED_SHORT_5_6_5;
    }
    return GL_UNSIGNED_BYTE;
}

// Clears errors left by earlier calls so the check after an upload sees its
// own.
void DrainErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

} // namespace

namespace ENG_Textures {

// Without the video subsystem there is no context (and asking would leave an
// error text in the calling thread's storage).
bool HasContext() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr; }

int MaxTextureSize()
{
    if (!HasContext())
        return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

bool Generate(int count, uint32_t* names)
{
    if (count <= 0 || !names)
        return false;
    if (!HasContext()) {
        for (int i = 0; i < count; ++i)
            names[i] = 0;
        return false;
    }
    FlushDeleted();
    glGenTextures(count, names);
    return true;
}

bool Upload(uint32_t name, int width, int height, Format format, PixelType type, const void* pixels)
{
    if (!HasContext() || name == 0 || width <= 0 || height <= 0)
        return false;
    DrainErrors();
    GLState& gl = GLState::Get();
    gl.Flush();
    gl.BindTexture(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(GLInternalFormat(format)), width, height, 0, GLFormat(format), GLType(type),
        pixels);
    return glGetError() == GL_NO_ERROR;
}

bool UpdateRegion(uint32_t name, int x, int y, int width, int height, Format format, PixelType type,
    const void* pixels)
{
    if (!HasContext() || name == 0 || width <= 0 || height <= 0 || !pixels)
        return false;
    DrainErrors();
    // Quads waiting in the batch show the pixels as they were.
    GLState& gl = GLState::Get();
    gl.Flush();
    gl.BindTexture(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GLFormat(format), GLType(type), pixels);
    return glGetError() == GL_NO_ERROR;
}

void Delete(int count, const uint32_t* names)
{
    if (count <= 0 || !names)
        return;
    if (HasContext()) {
        FlushDeleted();
        GLState::Get().Flush();
        glDeleteTextures(count, names);
        GLState::NoteTexturesDeleted();
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int i = 0; i < count; ++i)
        if (names[i] != 0)
            g_deleted.push_back(names[i]);
}

void FlushDeleted()
{
    if (!HasContext())
        return;
    std::vector<GLuint> names;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        names.swap(g_deleted);
    }
    if (!names.empty()) {
        GLState::Get().Flush();
        glDeleteTextures(GLsizei(names.size()), names.data());
        GLState::NoteTexturesDeleted();
    }
}

void Finish()
{
    if (HasContext())
        glFinish();
}

void Post(std::function<void()> job)
{
    if (!job)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_jobs.push_back(std::move(job));
}

void RunPosted()
{
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        jobs.swap(g_jobs);
    }
    for (auto& job : jobs)
        job();
}

void DiscardPending()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deleted.clear();
    g_jobs.clear();
}

} // namespace ENG_Textures
