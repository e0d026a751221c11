#pragma once

#include "app/SeenTexts.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class ENG_Surface;
class ENG_SurfaceManager;

// Pictures requested on this thread while one lives are deferred (see
// SurfaceCache).
class DeferredPictures {
public:
    DeferredPictures();
    ~DeferredPictures();
    DeferredPictures(const DeferredPictures&) = delete;
    DeferredPictures& operator=(const DeferredPictures&) = delete;
    static bool Active();
};

// One texture-backed surface per image file, shared by every node, control
// and window that shows the file: the first request loads it, later ones
// share it, and its textures are freed when the last user unloads it. It
// also loads files into surfaces owned by the caller.
//
// Keys are the full normalised paths in lower case, so two spellings of one
// file share one surface; the file itself is opened by the path as written
// (the file layer finds it whatever its letter case).
//
// A cached surface has the hit mask of its picture once any caller asked
// for one (it is made for that request, from the file when the surface was
// loaded without one); a caller that wants no per-pixel hits does not
// consult it (ENG_Surface::IsTransparentAt with useHitMask false). A
// picture that is opaque everywhere keeps none. A premultiplied copy of a
// file is cached apart from the plain one.
//
// While a DeferredPictures scope lives on the calling thread, a picture
// that is not cached yet is loaded deferred: the surface has the size from
// the file's header, and its textures are made when it is first drawn
// (interface windows load their maps so while the game loads, and make
// their pictures when they first open). A request outside such a scope
// makes a deferred picture at once.
//
// One lock guards every operation, including the load of a missing entry,
// so two threads asking for one path load it once. It is taken before the
// surface manager's own lock, never while holding it.
class SurfaceCache {
public:
    using SurfacePtr = std::shared_ptr<ENG_Surface>;

    SurfaceCache();
    ~SurfaceCache();
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;

    // The manager that builds and frees the surfaces; the engine's when none
    // is set.
    void SetSurfaceManager(ENG_SurfaceManager* manager) { manager_ = manager; }

    // The usual entry for images named in data: the path goes through
    // ResolveResourcePath, the surface is alpha-blended at 32-bit quality.
    SurfacePtr GetSurface(const std::string& path, bool buildHitMask, bool premultiply);
    // Empty (with one warning) when the file cannot be loaded; failures are
    // not cached.
    SurfacePtr LoadSurface(const std::string& path, int type, int quality, bool buildHitMask, bool premultiply);
    // Loads into the caller's surface (released with FreeSurface).
    bool LoadSurfaceInto(ENG_Surface* surface, const std::string& path, int type, int quality);
    // Gives one use back: empties the pointer and frees the textures when the
    // cache held the last other reference. A surface that is not cached is
    // left alone with a warning (its textures may be in use elsewhere).
    void UnLoadSurface(SurfacePtr& surface);
    void FreeSurface(ENG_Surface* surface);
    // The cache's pointer to this surface; empty when it is not cached.
    SurfacePtr FindSharedSurface(const ENG_Surface* surface);
    // Empties the cache; surfaces nobody else holds are deleted.
    void ClearSurfaceCache();
    // Hands a caller-created surface over, to be freed and deleted by
    // ReleaseAllSurfaces.
    void AddOwnedSurface(ENG_Surface* surface);
    void ReleaseAllSurfaces();

    size_t GetCachedCount();
    // The path a loaded caller-owned surface came from; empty when unknown.
    std::string GetSurfacePath(const ENG_Surface* surface);

    // The path relative to the resources folder: a leading resources folder
    // (letter case ignored) and its separator are removed. With lowerCase the
    // result is lower-cased as well.
    static std::string RelativeForm(const std::string& path, bool lowerCase);
    // The full normalised path of a file: the resources folder joined with
    // the relative form, "." and ".." resolved (an absolute path outside the
    // resources folder stays as it is).
    static std::string FullPath(const std::string& path, bool lowerCase);

private:
    // "LoadSurface: Error loading Resources:" + path, with the data file that
    // asked when one is known; once per path and asker.
    void WarnLoadFailure(const std::string& path);
    std::mutex warnedMutex_;
    SeenTexts warned_;

    struct Key {
        std::string path; // FullPath in lower case
        int type;
        int quality;
        bool premultiplied;
        bool operator<(const Key& other) const;
    };

    ENG_SurfaceManager* Manager() const;

    std::mutex mutex_;
    std::map<Key, SurfacePtr> cache_;
    std::vector<ENG_Surface*> owned_;
    std::map<const ENG_Surface*, std::string> paths_;
    ENG_SurfaceManager* manager_ = nullptr;
};
