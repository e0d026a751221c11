#pragma once

// The particle runtime: reads effect files (see FORMAT.md in this folder),
// simulates their emitters, plans the texture atlases their images go into
// and lists live particles as textured, coloured quads.
//
// It knows nothing of OpenGL, images or the game: the atlas work is handed
// out as a sequence of changes for the caller to apply to its textures, and
// frame images are handed out still encoded (the caller decodes them).
//
// One runtime object is one independent world (handles, atlases, random
// stream). It is not synchronised: its owner serialises the calls.
// Update and drawing never allocate memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace particles {

// Handles are positive; 0 means "none" or failure. Handles are not reused.
using FileHandle = int;
using EmitterHandle = int;

struct EmitterDef;
struct FileData;
struct FolderDef;
struct EmitterState;
struct AtlasPlacement;

struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Bits of the filter given to FindFirst.
enum ListFilter : unsigned {
    kListEmitters = 1,
    kListFolders = 2,
    kListAll = 3,
};

// One entry of a folder.
struct FolderEntry {
    bool isEmitter = false; // false: a folder
    std::string name;
};

enum class AtlasChangeKind : int {
    Create = 0,    // append an atlas of width x height to the list
    Delete = 1,    // remove the atlas at `atlas`; later atlases move down one index
    LoadFrame = 2, // decode `data` and put it at (x, y), scaled to width x height
    ClearArea = 3, // set the area (x, y, width, height) to transparent black
};

// One change to the caller's list of atlas textures. `atlas` is the index in
// that list as it stands when this change is applied (changes are applied in
// the order they are handed out). Areas are in texels from texture row 0, the
// row the first uploaded row of pixel data goes to; a frame is uploaded with
// its rows bottom-up (the bottom row of the picture at row y), and the
// texture coordinates of the quads match that.
struct AtlasChange {
    AtlasChangeKind kind = AtlasChangeKind::Create;
    int atlas = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // LoadFrame only: the encoded image as stored in the effect file. Valid
    // until the next NextAtlasChange or PlanAtlases call.
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// One rendered list: the live particles of one layer of an emitter. All lists
// of an emitter use the same atlas.
struct ParticleList {
    int count = 0;     // particles in this list; 0: nothing (more) to draw
    int atlas = -1;    // index in the caller's atlas list
    bool additive = false;

private:
    friend class ParticleRuntime;
    const EmitterState* emitter_ = nullptr;
    const AtlasPlacement* placement_ = nullptr;
    int layer_ = -1;
    int next_ = 0;
};

// One particle as a quad: sixteen floats and a colour 0xAARRGGBB.
//
// The floats are read in groups: drawn as a quad, the four corners are
//   corner 0: position (f[12], f[13]), texture (f[2], f[3])
//   corner 1: position (f[8], f[9]),   texture (f[6], f[7])
//   corner 2: position (f[4], f[5]),   texture (f[10], f[11])
//   corner 3: position (f[0], f[1]),   texture (f[14], f[15])
// in that order (see ToQuadVertices). That order runs counter-clockwise on
// screen in the y-down scene projection, so it survives back-face culling
// with GL_CCW front faces, and each corner keeps its own texture coordinate.
// Positions are in the same scene coordinates as the emitter's position.
struct ParticleQuad {
    float f[16] = {};
    uint32_t colour = 0;
};

// The 20-byte vertex of the quad buffer: position, texture coordinate and
// colour bytes in memory order red, green, blue, alpha.
struct QuadVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};
static_assert(sizeof(QuadVertex) == 20);

inline void ToQuadVertices(const ParticleQuad& q, QuadVertex out[4])
{
    static constexpr int kPos[4] = {12, 8, 4, 0};
    static constexpr int kTex[4] = {2, 6, 10, 14};
    for (int i = 0; i < 4; ++i) {
        out[i].x = q.f[kPos[i]];
        out[i].y = q.f[kPos[i] + 1];
        out[i].u = q.f[kTex[i]];
        out[i].v = q.f[kTex[i] + 1];
        out[i].r = uint8_t(q.colour >> 16);
        out[i].g = uint8_t(q.colour >> 8);
        out[i].b = uint8_t(q.colour);
        out[i].a = uint8_t(q.colour >> 24);
    }
}

// Small, fast and seedable; the same seed gives the same effects.
class ParticleRandom {
public:
    explicit ParticleRandom(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t Next();
    // Uniform in [0, 1).
    float Unit() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
    // Uniform in [-1, 1).
    float Signed() { return Unit() * 2.0f - 1.0f; }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

class ParticleRuntime {
public:
    explicit ParticleRuntime(uint32_t seed = 1);
    ~ParticleRuntime();
    ParticleRuntime(const ParticleRuntime&) = delete;
    ParticleRuntime& operator=(const ParticleRuntime&) = delete;

    // Seeds the stream new emitters draw their own random streams from, and
    // the streams SeedEmitter makes.
    void Seed(uint32_t seed);

    // Why the last failed call failed (empty when none has failed).
    const std::string& LastError() const { return error_; }

    // ---- Atlas planning options ----

    // On: when the last emitter using some images is unloaded, their atlas
    // space is given back (ClearArea changes) and an atlas left empty is
    // deleted (Delete change). Off (the default): atlas space is kept.
    void SetAtlasReclaim(bool on) { reclaim_ = on; }
    // Scale the images are first tried at (default 1).
    void SetAtlasStartScale(float scale);

    // ---- Files ----

    // Reads a whole effect file. The bytes are not kept: the caller may free
    // them once this returns. 0 when the data is not an effect file.
    FileHandle OpenFile(const void* data, size_t size);
    void CloseFile(FileHandle file);
    // Chooses the folder to list and load from: "" (or "/") the top, ".."
    // the parent, otherwise a name or a '/'-separated path below the current
    // folder (from the top when it starts with '/'). False, unchanged, when
    // there is no such folder.
    bool SetFolder(FileHandle file, std::string_view path);
    // Lists the current folder in file order; false when there is no (more)
    // entry of the kinds the filter asks for.
    bool FindFirst(FileHandle file, FolderEntry& entry, unsigned filter = kListAll);
    bool FindNext(FileHandle file, FolderEntry& entry);
    // Creates an emitter from the named emitter of the current folder. 0 when
    // there is none or its description is invalid (LastError says why).
    EmitterHandle LoadEmitter(FileHandle file, std::string_view name);
    // Our files never carry ready-made atlases: always 0.
    int StaticAtlasCount(FileHandle file) const;

    // ---- Emitters ----

    // A copy of the emitter: its settings, position, time and live particles,
    // with a random stream of its own. 0 for an unknown handle.
    EmitterHandle Duplicate(EmitterHandle emitter);
    // Gives the emitter a random stream made from the runtime's seed and the
    // key alone: the same key gives the same stream whatever other emitters
    // were made or drew before. By default an emitter's stream is drawn
    // from the runtime's stream when it is loaded or copied, so it depends
    // on how many emitters were made before it.
    void SeedEmitter(EmitterHandle emitter, uint64_t key);
    void Unload(EmitterHandle emitter);
    bool Exists(EmitterHandle emitter) const;
    size_t EmitterCount() const { return emitters_.size(); }

    // Interpolation on: Update advances by exactly the time given.
    // Off: it advances in whole steps of UpdateStep, carrying the rest over.
    void SetInterpolation(EmitterHandle emitter, bool on);
    bool IsInterpolation(EmitterHandle emitter) const;
    // Milliseconds of one step of the emitter (from its file).
    double UpdateStep(EmitterHandle emitter) const;

    // Loop on: emission starts over each time the emitter's duration has
    // passed. Off: emission ends after one duration.
    void SetLoop(EmitterHandle emitter, bool on);
    bool IsLoop(EmitterHandle emitter) const;

    // Position mode on: moving the emitter moves its live particles with it.
    // Off: live particles stay where they are; only new ones start at the new
    // place. Direction mode likewise for turning.
    void SetPositionMode(EmitterHandle emitter, bool on);
    void SetDirectionMode(EmitterHandle emitter, bool on);

    // Scene coordinates (y grows downwards).
    void SetPosition(EmitterHandle emitter, float x, float y);
    bool GetPosition(EmitterHandle emitter, float& x, float& y) const;
    // Degrees, clockwise on screen; added to the emission angle of the file.
    void SetDirection(EmitterHandle emitter, float degrees);
    float GetDirection(EmitterHandle emitter) const;

    // Interrupted: the emitter emits no more; its live particles finish
    // their lives, then Update answers false. Releasing it resumes emission
    // where it was, without rewinding.
    void SetInterrupt(EmitterHandle emitter, bool on);
    bool IsInterrupted(EmitterHandle emitter) const;

    // Both remove every live particle and rewind the emitter to its start,
    // not interrupted, ready to run again.
    void Stop(EmitterHandle emitter);
    void Restart(EmitterHandle emitter);

    // Advances the emitter. False once it has finished: not emitting (its
    // duration is over without loop, or it is interrupted) and no particle
    // left; also for an unknown handle.
    bool Update(EmitterHandle emitter, double milliseconds);

    // Live particles of every layer.
    int ParticleCount(EmitterHandle emitter) const;

    // ---- Atlases ----

    // Places the images of the given emitters into atlases of width x height:
    // all images of one emitter go into one atlas, reusing an atlas with
    // room, else a new one. Images that do not fit are shrunk in steps of
    // scaleStep. frameStep n keeps every n-th frame of animated images.
    // The work is queued as changes; emitters whose images are placed
    // already cost nothing.
    void PlanAtlases(int width, int height, std::span<const EmitterHandle> emitters, int frameStep,
                     float scaleStep);
    // Hands out the next queued change; false when there is none.
    bool NextAtlasChange(AtlasChange& change);

    // ---- Drawing ----

    // The first list of the emitter that has particles, or count 0 when there
    // is nothing to draw (no particles, or its atlas is not handed out yet).
    bool FirstList(EmitterHandle emitter, ParticleList& list);
    // The next list of the same emitter with particles; count 0 when none.
    bool NextList(ParticleList& list);
    // The next particle of the list; false after the last. The list is valid
    // until the emitter is updated, changed or unloaded.
    bool NextQuad(ParticleList& list, ParticleQuad& quad);

private:
    using Rect = AtlasRect;
    struct Atlas {
        int id = 0;
        int width = 0, height = 0;
        std::vector<Rect> free;
        int used = 0;
    };
    struct DefUse {
        std::shared_ptr<const EmitterDef> def;
        int emitters = 0;
        std::unique_ptr<AtlasPlacement> placement; // null until the images are placed
    };
    struct PendingChange {
        AtlasChangeKind kind;
        int atlasId;
        Rect rect;
        std::shared_ptr<const EmitterDef> def; // keeps the frame bytes alive
        int layer = 0, frame = 0;
    };
    struct OpenFileState;

    EmitterState* Find(EmitterHandle emitter);
    const EmitterState* Find(EmitterHandle emitter) const;
    EmitterHandle Register(std::unique_ptr<EmitterState> state);
    void Release(const EmitterDef* def);
    bool Place(DefUse& use, int width, int height, int frameStep, float scaleStep);
    static bool TryPack(std::vector<Rect>& free, std::vector<Rect>& sizes);
    static void FreeRect(std::vector<Rect>& free, Rect r);
    int DeliveredIndex(int atlasId) const;
    bool Fail(std::string message);

    ParticleRandom seeds_;
    uint32_t seed_ = 1;
    std::string error_;
    bool reclaim_ = false;
    float startScale_ = 1.0f;

    int nextFile_ = 1;
    int nextEmitter_ = 1;
    int nextAtlas_ = 1;
    std::map<FileHandle, std::unique_ptr<OpenFileState>> files_;
    std::map<EmitterHandle, std::unique_ptr<EmitterState>> emitters_;
    std::unordered_map<const EmitterDef*, DefUse> uses_;

    std::vector<Atlas> atlases_;   // as planned
    std::vector<int> delivered_;   // atlas ids as the caller holds them
    std::deque<PendingChange> pending_;
    std::shared_ptr<const EmitterDef> handedOut_;
};

} // namespace particles
