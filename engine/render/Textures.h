#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Texture services for the code that builds and updates textures (surfaces,
// fonts, particles, video) without including OpenGL headers.
//
// Every call that needs OpenGL first checks that the calling thread holds a
// context (the main context, or the loader's shared one): without one it
// makes no GL call and answers false. Deleting is the exception: names freed
// on a thread without a context are queued and deleted by the next thread
// that has one (SetDefaultState and each frame drain the queue), so a
// surface may be destroyed on any thread.
namespace ENG_Textures {

// Pixel layouts of uploaded data. The BGR forms are how decoded images keep
// their bytes; they upload into RGB/RGBA textures.
enum class Format { Luminance, RGB, RGBA, BGR, BGRA };
enum class PixelType { UnsignedByte, UnsignedShort4444, UnsignedShort565 };

// True when the calling thread has a current OpenGL context.
bool HasContext();
// GL_MAX_TEXTURE_SIZE of the current context; 0 without a context.
int MaxTextureSize();
// Whether the driver takes textures of any size, not only powers of two
// (OpenGL 2.0, or its extension for it), as the context last asked said
// (ReadLimits); false until a context has been asked. Any thread may ask.
bool AnyTextureSize();
// Asks the current context what it allows (the renderer calls it once its
// context exists); nothing without a context.
void ReadLimits();
// Tests: overrides what AnyTextureSize answers.
void SetAnyTextureSize(bool any);
// Counts every change of texture pixels (a texture made, filled again or
// updated in part), so that a frame can tell whether what it draws may
// look different from the last one although it draws the same.
uint64_t ContentGeneration();
// The content generation at the texture's last change of pixels (0 for a
// name never given pixels): a frame that draws it again looks the same
// where it is drawn only while this stays.
uint64_t Generation(uint32_t name);

// Generates count texture names into names; false (names zeroed) without a
// context.
bool Generate(int count, uint32_t* names);
// Binds the texture, applies the default parameters (clamp to edge, linear
// filters) and uploads width x height pixels as the whole level 0 image
// (internal format RGB or RGBA, luminance for Luminance).
bool Upload(uint32_t name, int width, int height, Format format, PixelType type, const void* pixels);
// A new texture holding width x height pixels, as Generate and Upload make
// it; 0 when none could be made. A freed texture of the same size and layout
// is used again when the pool below has one (only its pixels are replaced).
uint32_t Create(int width, int height, Format format, PixelType type, const void* pixels);
// A texture for width x height pixels that the caller then gives in full
// (UpdateRegion, a band of rows at a time): a freed texture of the same size
// and layout is taken from the pool as it is, else one is made without
// pixels. 0 when none could be made.
uint32_t CreateToFill(int width, int height, Format format, PixelType type);
// Replaces a region of level 0 in place.
bool UpdateRegion(uint32_t name, int x, int y, int width, int height, Format format, PixelType type,
    const void* pixels);
// Frees textures: with a context at once, else the names are queued. A
// freed texture made by Create (and not given new storage by Upload since)
// is kept in a bounded pool for the next Create of the same size and layout
// instead of being deleted: the driver clears the storage of every new
// texture, so a level that frees and loads pictures of the same sizes would
// pay twice. A context reuses what it freed itself at once (the driver
// orders its own draws before the new pixels); a texture freed by another
// context waits until that one has been finished (Finish). The oldest kept
// textures are deleted when the pool is over its limit or kPoolFrames old
// (but see BeginLevelChange).
void Delete(int count, const uint32_t* names);
// Frees the queued names; no-op without a context.
void FlushDeleted();
// Waits until the commands of this thread's context are complete, so
// textures built on the loader context are whole before the main context
// draws them (and textures this context freed may go to any context).
void Finish();

// The pool of freed textures.
constexpr size_t kDefaultPoolBytes = size_t(48) << 20;
constexpr uint64_t kPoolFrames = 600;
// Counts a frame of the main loop; kept textures older than kPoolFrames
// frames are deleted.
void NextFrame();
// Sets the limit of the pool's bytes (deleting the oldest over it).
void SetPoolLimit(size_t bytes);
// Deletes every kept texture.
void ReleasePool();
// A level change: the textures freed from BeginLevelChange to the next
// LevelEntered (the pictures of the level left) are kept whatever their age
// until a second level has been entered, when LevelEntered deletes those
// still kept (the pool's limit still applies). A player who goes back finds
// them, and the memory they hold is not split meanwhile by what the stay in
// the next level allocates and frees, which the next level of theirs could
// then not take whole.
void BeginLevelChange();
void LevelEntered();
struct PoolStats {
    size_t textures = 0;
    size_t bytes = 0;
};
PoolStats GetPoolStats();
// The textures that exist in the driver (made and not yet deleted), kept
// ones of the pool included.
size_t LiveCount();

// Work that must run on the main thread with the main context current (an
// upload asked for by a thread without a context): queued here and run by
// the main loop's frames, in order. bytes: how much the job uploads.
void Post(std::function<void()> job, size_t bytes = 0);
// Runs posted jobs, in order, until the bytes of those run reach
// budgetBytes or the time they took (by the current clock) reaches budgetMs
// (at least one job runs); the rest wait for the next call, and so do jobs
// posted meanwhile. So a level loaded in the background reaches the driver
// over a few frames, none of them long, however slow the machine. A budget
// of 0 does not limit.
void RunPosted(size_t budgetBytes = 0, uint32_t budgetMs = 0);
// What a frame gives the posted jobs (ENG_Render::BeginFrame): the bytes it
// uploads, and the time. An upload costs more than its copy (the driver
// clears each new texture's storage, on pages new to the process): on a
// busy machine, where the main thread gets half a core, a frame that
// uploads a level's pictures stays short only with a few megabytes.
constexpr size_t kFrameUploadBytes = size_t(4) << 20;
constexpr uint32_t kFrameUploadMs = 12;
// Jobs waiting.
size_t PostedCount();
// Drops queued jobs, names and the pool without any GL call (the context
// is gone).
void DiscardPending();

} // namespace ENG_Textures
