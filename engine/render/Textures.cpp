#include "engine/render/Textures.h"

#include "app/Clock.h"
#include "engine/render/GLState.h"

#include <SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// The storage a texture was given by a whole-image upload.
struct Storage {
    int width = 0;
    int height = 0;
    ENG_Textures::Format format = ENG_Textures::Format::RGBA;
    ENG_Textures::PixelType type = ENG_Textures::PixelType::UnsignedByte;
    bool operator==(const Storage&) const = default;
};

// A freed texture kept for a new one of the same storage. The driver clears
// the storage of every new texture before the upload fills it (fresh pages,
// then a memset of the whole texture): a kept one costs the copy alone.
struct Pooled {
    GLuint name = 0;
    Storage storage;
    size_t bytes = 0;
    uint64_t frame = 0; // the frame it was freed in
    uint64_t levelChange = 0; // the level change it was freed in, or 0
    std::thread::id thread; // whose context freed it
    bool settled = false; // that context has finished every draw since
};

std::mutex g_mutex;
std::vector<GLuint> g_deleted;
struct Job {
    std::function<void()> run;
    size_t bytes = 0;
};
std::deque<Job> g_jobs;
std::unordered_map<GLuint, Storage> g_storage; // live textures with a known storage
std::vector<Pooled> g_pool; // oldest first
size_t g_poolBytes = 0;
size_t g_poolLimit = ENG_Textures::kDefaultPoolBytes;
uint64_t g_frame = 0;
uint64_t g_levelChanges = 0;
bool g_levelChanging = false;
std::atomic<size_t> g_live { 0 }; // names made and not deleted
std::atomic<bool> g_anySize { false };
std::atomic<uint64_t> g_contentGeneration { 0 };
// The content generation at each texture's last change of pixels.
std::unordered_map<GLuint, uint64_t> g_generations;

void NoteContentChanged(GLuint name)
{
    const uint64_t generation = g_contentGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_generations[name] = generation;
}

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

size_t StorageBytes(const Storage& storage)
{
    size_t pixel = 4;
    if (storage.format == ENG_Textures::Format::Luminance)
        pixel = 1;
    else if (storage.type != ENG_Textures::PixelType::UnsignedByte)
        pixel = 2;
    return size_t(storage.width) * size_t(storage.height) * pixel;
}

// Deletes names for good (the caller holds the mutex and a context).
void DeleteNow(std::vector<GLuint>& names)
{
    if (names.empty())
        return;
    GLState::Get().Flush();
    glDeleteTextures(GLsizei(names.size()), names.data());
    for (GLuint name : names)
        g_generations.erase(name);
    g_live.fetch_sub(names.size(), std::memory_order_relaxed);
    GLState::NoteTexturesDeleted();
    names.clear();
}

// Drops the oldest kept textures until the pool is within its limit; their
// names go to doomed.
void ShrinkPool(size_t limit, std::vector<GLuint>& doomed)
{
    size_t drop = 0;
    while (drop < g_pool.size() && g_poolBytes > limit) {
        g_poolBytes -= g_pool[drop].bytes;
        doomed.push_back(g_pool[drop].name);
        ++drop;
    }
    g_pool.erase(g_pool.begin(), g_pool.begin() + std::ptrdiff_t(drop));
}

// Takes the kept textures `drop` picks among those before `end` out of the
// pool (the caller holds the mutex), the others keeping their order.
template <typename Pick>
void DropKept(std::vector<Pooled>::iterator end, Pick drop, std::vector<GLuint>& doomed)
{
    const size_t before = doomed.size();
    for (auto it = g_pool.begin(); it != end; ++it)
        if (drop(*it)) {
            g_poolBytes -= it->bytes;
            doomed.push_back(it->name);
        }
    if (doomed.size() != before)
        g_pool.erase(std::remove_if(g_pool.begin(), end, drop), end);
}

// Freed names (the caller holds the mutex and a context): those with a known
// storage are kept while the pool has room, the others go to doomed.
void Release(const GLuint* names, size_t count, std::vector<GLuint>& doomed)
{
    const std::thread::id self = std::this_thread::get_id();
    for (size_t i = 0; i < count; ++i) {
        const GLuint name = names[i];
        if (name == 0)
            continue;
        auto known = g_storage.find(name);
        if (known == g_storage.end()) {
            // Freed twice, or never given storage: never kept twice.
            if (std::none_of(g_pool.begin(), g_pool.end(), [&](const Pooled& p) { return p.name == name; }))
                doomed.push_back(name);
            continue;
        }
        Pooled kept { name, known->second, StorageBytes(known->second), g_frame,
            g_levelChanging ? g_levelChanges : 0, self, false };
        g_storage.erase(known);
        if (kept.bytes > g_poolLimit) {
            doomed.push_back(name);
            continue;
        }
        g_poolBytes += kept.bytes;
        g_pool.push_back(kept);
    }
    ShrinkPool(g_poolLimit, doomed);
}

// A kept texture of this storage that the calling thread may overwrite, or
// 0. The driver orders a context's own draws before its later uploads; the
// draws of another context are only safe once that context has finished
// them.
GLuint TakePooled(const Storage& storage)
{
    const std::thread::id self = std::this_thread::get_id();
    for (size_t i = g_pool.size(); i-- > 0;) {
        const Pooled& p = g_pool[i];
        if (p.storage == storage && (p.thread == self || p.settled)) {
            const GLuint name = p.name;
            g_poolBytes -= p.bytes;
            g_storage[name] = storage;
            g_pool.erase(g_pool.begin() + std::ptrdiff_t(i));
            return name;
        }
    }
    return 0;
}

} // namespace

// Every call that reaches GL makes its calls for real even while the frame
// is signed dry (GLState::RealCalls): textures made while a frame is drawn
// exist whether or not the frame is.
namespace ENG_Textures {

// Without the video subsystem there is no context (and asking would leave an
// error text in the calling thread's storage).
bool HasContext() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr; }

int MaxTextureSize()
{
    GLState::RealCalls real;
    if (!HasContext())
        return 0;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

bool AnyTextureSize() { return g_anySize.load(std::memory_order_relaxed); }

void SetAnyTextureSize(bool any) { g_anySize.store(any, std::memory_order_relaxed); }

void ReadLimits()
{
    GLState::RealCalls real;
    if (!HasContext())
        return;
    // "major.minor..." first, whatever the driver adds after it.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const bool two = version && version[0] >= '2' && version[0] <= '9';
    const bool extension = extensions && std::strstr(extensions, "GL_ARB_texture_non_power_of_two") != nullptr;
    g_anySize.store(two || extension, std::memory_order_relaxed);
}

uint64_t ContentGeneration() { return g_contentGeneration.load(std::memory_order_relaxed); }

uint64_t Generation(uint32_t name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_generations.find(name);
    return found == g_generations.end() ? 0 : found->second;
}

bool Generate(int count, uint32_t* names)
{
    GLState::RealCalls real;
    if (count <= 0 || !names)
        return false;
    if (!HasContext()) {
        for (int i = 0; i < count; ++i)
            names[i] = 0;
        return false;
    }
    FlushDeleted();
    glGenTextures(count, names);
    g_live.fetch_add(size_t(count), std::memory_order_relaxed);
    return true;
}

bool Upload(uint32_t name, int width, int height, Format format, PixelType type, const void* pixels)
{
    GLState::RealCalls real;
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
    const bool uploaded = glGetError() == GL_NO_ERROR;
    NoteContentChanged(name);
    // A texture given its storage here is deleted when freed, not kept.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_storage.erase(name);
    return uploaded;
}

// Create and CreateToFill: a kept texture is used again for new pixels, or
// as it is for a caller that fills it.
static uint32_t MakeTexture(int width, int height, Format format, PixelType type, const void* pixels, bool toFill)
{
    GLState::RealCalls real;
    if (!HasContext() || width <= 0 || height <= 0)
        return 0;
    GLuint name = 0;
    if (pixels || toFill) {
        std::lock_guard<std::mutex> lock(g_mutex);
        name = TakePooled(Storage { width, height, format, type });
    }
    if (name != 0 && !pixels)
        return name;
    if (name != 0) {
        DrainErrors();
        GLState& gl = GLState::Get();
        gl.Flush();
        gl.BindTexture(name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GLFormat(format), GLType(type), pixels);
        NoteContentChanged(name);
        if (glGetError() == GL_NO_ERROR) {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_storage[name] = Storage { width, height, format, type };
            return name;
        }
        // Not what it was thought to be: given its storage afresh below.
    } else if (!Generate(1, &name)) {
        return 0;
    }
    if (!Upload(name, width, height, format, type, pixels)) {
        Delete(1, &name);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_storage[name] = Storage { width, height, format, type };
    return name;
}

uint32_t Create(int width, int height, Format format, PixelType type, const void* pixels)
{
    return MakeTexture(width, height, format, type, pixels, false);
}

uint32_t CreateToFill(int width, int height, Format format, PixelType type)
{
    return MakeTexture(width, height, format, type, nullptr, true);
}

bool UpdateRegion(uint32_t name, int x, int y, int width, int height, Format format, PixelType type,
    const void* pixels)
{
    GLState::RealCalls real;
    if (!HasContext() || name == 0 || width <= 0 || height <= 0 || !pixels)
        return false;
    DrainErrors();
    // Quads waiting in the batch show the pixels as they were.
    GLState& gl = GLState::Get();
    gl.Flush();
    gl.BindTexture(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GLFormat(format), GLType(type), pixels);
    NoteContentChanged(name);
    return glGetError() == GL_NO_ERROR;
}

void Delete(int count, const uint32_t* names)
{
    GLState::RealCalls real;
    if (count <= 0 || !names)
        return;
    if (HasContext()) {
        FlushDeleted();
        std::lock_guard<std::mutex> lock(g_mutex);
        std::vector<GLuint> doomed;
        Release(names, size_t(count), doomed);
        DeleteNow(doomed);
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    for (int i = 0; i < count; ++i)
        if (names[i] != 0)
            g_deleted.push_back(names[i]);
}

void FlushDeleted()
{
    GLState::RealCalls real;
    if (!HasContext())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_deleted.empty())
        return;
    std::vector<GLuint> names;
    names.swap(g_deleted);
    std::vector<GLuint> doomed;
    Release(names.data(), names.size(), doomed);
    DeleteNow(doomed);
}

void Finish()
{
    GLState::RealCalls real;
    if (!HasContext())
        return;
    glFinish();
    // Whatever this context drew with a kept texture is on screen now.
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Pooled& p : g_pool)
        if (p.thread == self)
            p.settled = true;
}

void NextFrame()
{
    GLState::RealCalls real;
    if (!HasContext())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_frame;
    std::vector<GLuint> doomed;
    // The textures that age by frames lie in the order they were freed:
    // none after the first young one is due.
    const auto young = std::find_if(g_pool.begin(), g_pool.end(),
        [](const Pooled& p) { return p.levelChange == 0 && g_frame - p.frame <= kPoolFrames; });
    DropKept(young, [](const Pooled& p) { return p.levelChange == 0; }, doomed);
    DeleteNow(doomed);
}

void BeginLevelChange()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_levelChanges;
    g_levelChanging = true;
}

void LevelEntered()
{
    GLState::RealCalls real;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_levelChanging = false;
    if (!HasContext())
        return;
    std::vector<GLuint> doomed;
    DropKept(g_pool.end(), [](const Pooled& p) { return p.levelChange != 0 && p.levelChange < g_levelChanges; }, doomed);
    DeleteNow(doomed);
}

void SetPoolLimit(size_t bytes)
{
    GLState::RealCalls real;
    if (!HasContext())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_poolLimit = bytes;
    std::vector<GLuint> doomed;
    ShrinkPool(bytes, doomed);
    DeleteNow(doomed);
}

void ReleasePool()
{
    GLState::RealCalls real;
    if (!HasContext())
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<GLuint> doomed;
    ShrinkPool(0, doomed);
    DeleteNow(doomed);
}

PoolStats GetPoolStats()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return PoolStats { g_pool.size(), g_poolBytes };
}

void Post(std::function<void()> job, size_t bytes)
{
    if (!job)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_jobs.push_back(Job { std::move(job), bytes });
}

void RunPosted(size_t budgetBytes, uint32_t budgetMs)
{
    Clock& clock = CurrentClock();
    const uint32_t start = clock.Ticks();
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        waiting = g_jobs.size();
    }
    // A job may post again (one that found no context): it waits its turn,
    // behind those that were waiting when the call began.
    size_t bytes = 0;
    for (size_t run = 0; run < waiting; ++run) {
        if (run > 0 && budgetBytes > 0 && bytes >= budgetBytes)
            break;
        if (run > 0 && budgetMs > 0 && clock.Ticks() - start >= budgetMs)
            break;
        Job job;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (g_jobs.empty())
                break;
            job = std::move(g_jobs.front());
            g_jobs.pop_front();
        }
        bytes += job.bytes;
        job.run();
    }
}

size_t PostedCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_jobs.size();
}

void DiscardPending()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deleted.clear();
    g_jobs.clear();
    // The kept textures go with the context.
    g_pool.clear();
    g_poolBytes = 0;
    g_storage.clear();
    g_generations.clear();
    g_live = 0;
}

size_t LiveCount() { return g_live.load(std::memory_order_relaxed); }

} // namespace ENG_Textures
