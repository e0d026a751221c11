/*
 * Turns image paths into shared surfaces and keeps the records needed to free them. A request is
 * normalised by FullPath, looked up under its lower-case key, and on a miss built by the surface
 * manager and stored. UnLoadSurface is the counterpart that drops a use and evicts the entry when
 * only the cache still holds it. Surfaces owned by callers take a separate route: their paths are
 * kept by address in paths_, and those handed over wait in owned_ for ReleaseAllSurfaces. Since
 * mutex_ is not recursive, helpers that lock it must be called with it released.
 */
#include "scene/SurfaceCache.h"

#include "app/ParseUtils.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "engine/SurfaceManager.h"

#include <algorithm>
#include <tuple>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAbsolute(const std::string& path) { return !path.empty() && IsSeparator(path[0]); }

// The path to open: as written, with its extension in lower case (the image
// loader accepts lower-case extensions only; the file layer finds the file
// whatever the letter case of its extension on disk).
std::string OpenPath(const std::string& fullPath)
{
    size_t dot = fullPath.rfind('.');
    size_t slash = fullPath.find_last_of("/\\");
    // A dot before the last separator belongs to a folder name, so "a.b/pic" stays as it is, while
    // "Maps/Door.PNG" becomes "Maps/Door.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fullPath;
    return fullPath.substr(0, dot) + ToLowerCopy(fullPath.substr(dot));
}

// A count rather than a flag, so nested scopes keep deferring until the outermost one ends. Being
// per thread, it does not defer what other threads request.
thread_local int t_deferring = 0;

} // namespace

DeferredPictures::DeferredPictures() { ++t_deferring; }

DeferredPictures::~DeferredPictures() { --t_deferring; }

bool DeferredPictures::Active() { return t_deferring > 0; }

bool SurfaceCache::Key::operator<(const Key& other) const
{
    return std::tie(path, type, quality, premultiplied)
        < std::tie(other.path, other.type, other.quality, other.premultiplied);
}

SurfaceCache::SurfaceCache() = default;

SurfaceCache::~SurfaceCache() { ClearSurfaceCache(); }

ENG_SurfaceManager* SurfaceCache::Manager() const
{
    if (manager_)
        return manager_;
    // Looked up on each call, since the engine may not exist yet or any more; callers must handle
    // a null manager.
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->surfaceManager.get() : nullptr;
}

std::string SurfaceCache::RelativeForm(const std::string& path, bool lowerCase)
{
    std::string folder = GetResourcesFolder();
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.pop_back();
    std::string result = path;
    if (!folder.empty() && path.size() > folder.size() && IsSeparator(path[folder.size()])
        && ToLowerCopy(path.substr(0, folder.size())) == ToLowerCopy(folder))
        result = path.substr(folder.size() + 1);
    return lowerCase ? ToLowerCopy(result) : result;
}

std::string SurfaceCache::FullPath(const std::string& path, bool lowerCase)
{
    std::string relative = RelativeForm(path, false);
    // An unchanged relative form means that no resources folder was removed, so an absolute path
    // here lies outside it and must not be joined to it.
    std::string full = relative == path && IsAbsolute(path) ? path : JoinPath(GetResourcesFolder(), relative);
    full = ResolveDots(full);
    return lowerCase ? ToLowerCopy(full) : full;
}

SurfaceCache::SurfacePtr SurfaceCache::GetSurface(const std::string& path, bool buildHitMask, bool premultiply)
{
    return LoadSurface(ResolveResourcePath(path), ENG_ALPHA, ENG_32, buildHitMask, premultiply);
}

SurfaceCache::SurfacePtr SurfaceCache::LoadSurface(const std::string& path, int type, int quality,
    bool buildHitMask, bool premultiply)
{
    const std::string full = FullPath(path, false);
    Key key { ToLowerCopy(full), type, quality, premultiply };
    std::lock_guard lock(mutex_);
    auto found = cache_.find(key);
    if (found != cache_.end()) {
        ENG_Surface& cached = *found->second;
        // A deferred picture that is wanted now (by a scene) is made now.
        if (!DeferredPictures::Active() && cached.IsDeferred()) {
            // The flag is only raised, never cleared, so a request without a mask does not cancel
            // an earlier one that wanted it. It is set before the picture is built.
            cached.buildHitMask = cached.buildHitMask || buildHitMask;
            cached.BuildDeferred();
        } else if (buildHitMask && cached.IsDeferred()) {
            // Still inside a deferring scope, so the wish for a mask is only noted and the picture
            // stays unbuilt.
            cached.buildHitMask = 1;
        } else if (buildHitMask) {
            cached.EnsureHitMask();
        }
        return found->second;
    }

    auto surface = std::make_shared<ENG_Surface>();
    // The hit mask is made for those who ask for one (and kept for the
    // others); a later request for one makes it then.
    surface->buildHitMask = buildHitMask ? 1 : 0;
    ENG_SurfaceManager* manager = Manager();
    const std::string openPath = OpenPath(full);
    bool made = false;
    if (manager && DeferredPictures::Active())
        made = manager->CreateDeferredFromFile(surface.get(), openPath, type, quality, premultiply);
    // Also reached when the deferred creation failed, so such a picture gets a second try as a
    // full load.
    if (manager && !made) {
        made = manager->CreateFromFile(surface.get(), openPath, type, quality, premultiply);
        if (made) {
            auto source = std::make_shared<ENG_PictureSource>();
            // The function holds the raw manager pointer and its own copy of the path, so the
            // manager must outlive any use of it.
            source->buildMask = [manager, openPath](ENG_Surface& target) {
                return manager->BuildHitMaskFromFile(&target, openPath);
            };
            surface->source = source;
        }
    }
    if (!made) {
        WarnLoadFailure(key.path);
        return nullptr;
    }
    cache_.emplace(key, surface);
    return surface;
}

bool SurfaceCache::LoadSurfaceInto(ENG_Surface* surface, const std::string& path, int type, int quality)
{
    std::string full = FullPath(path, false);
    ENG_SurfaceManager* manager = Manager();
    if (!surface || !manager || !manager->CreateFromFile(surface, OpenPath(full), type, quality, false)) {
        WarnLoadFailure(full);
        return false;
    }
    std::lock_guard lock(mutex_);
    // The entry is keyed by the surface's address. Releasing through FreeSurface removes it;
    // otherwise a later surface at the same address would report this path.
    paths_[surface] = full;
    return true;
}

void SurfaceCache::WarnLoadFailure(const std::string& path)
{
    const std::string asker = CurrentDataFile();
    {
        // LoadSurface calls this while holding mutex_, so the seen texts need a lock of their own;
        // taking mutex_ again would deadlock.
        std::lock_guard lock(warnedMutex_);
        if (!warned_.FirstTime(path + '\n' + asker))
            return;
    }
    LogWarning("LoadSurface: Error loading Resources:" + path + (asker.empty() ? std::string() : " (asked by " + asker + ")"));
}

void SurfaceCache::UnLoadSurface(SurfacePtr& surface)
{
    if (!surface)
        return;
    std::lock_guard lock(mutex_);
    auto entry = std::find_if(cache_.begin(), cache_.end(), [&](const auto& e) { return e.second == surface; });
    if (entry == cache_.end()) {
        LogWarning("UnLoadSurface: Unloading underfined surface!");
        return;
    }
    // The caller's pointer is dropped before counting, so a count of 1 means that only the cache
    // is left. With two users the count goes from 3 to 2 at the first unload, which keeps the
    // entry, and to 1 at the second, which frees it.
    surface.reset();
    if (entry->second.use_count() == 1) {
        // A deferred picture never drawn has nothing the manager knows of.
        ENG_SurfaceManager* manager = Manager();
        if (manager && manager->IsListed(entry->second.get()))
            manager->Free(entry->second.get());
        else
            entry->second->DeleteTextures();
        cache_.erase(entry);
    }
}

void SurfaceCache::FreeSurface(ENG_Surface* surface)
{
    if (!surface)
        return;
    {
        std::lock_guard lock(mutex_);
        paths_.erase(surface);
    }
    if (ENG_SurfaceManager* manager = Manager())
        manager->Free(surface);
    else
        surface->DeleteTextures();
}

SurfaceCache::SurfacePtr SurfaceCache::FindSharedSurface(const ENG_Surface* surface)
{
    if (!surface)
        return nullptr;
    std::lock_guard lock(mutex_);
    for (const auto& [key, cached] : cache_)
        if (cached.get() == surface)
            return cached;
    return nullptr;
}

void SurfaceCache::ClearSurfaceCache()
{
    // Declared outside the locked block so that the surfaces are destroyed after mutex_ is
    // released.
    std::map<Key, SurfacePtr> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(cache_);
    }
    // Surfaces whose last reference was the cache's go here (their
    // destructors delete their textures and leave the manager's list).
}

void SurfaceCache::AddOwnedSurface(ENG_Surface* surface)
{
    if (!surface)
        return;
    std::lock_guard lock(mutex_);
    // A surface handed over twice is listed once, because ReleaseAllSurfaces deletes each entry.
    if (std::find(owned_.begin(), owned_.end(), surface) == owned_.end())
        owned_.push_back(surface);
}

void SurfaceCache::ReleaseAllSurfaces()
{
    std::vector<ENG_Surface*> owned;
    {
        // The list is taken out first because FreeSurface locks mutex_ itself. The swap also
        // leaves owned_ empty, so a second call finds nothing to delete again.
        std::lock_guard lock(mutex_);
        owned.swap(owned_);
    }
    for (ENG_Surface* surface : owned) {
        FreeSurface(surface);
        delete surface;
    }
}

size_t SurfaceCache::GetCachedCount()
{
    std::lock_guard lock(mutex_);
    return cache_.size();
}

std::string SurfaceCache::GetSurfacePath(const ENG_Surface* surface)
{
    std::lock_guard lock(mutex_);
    auto found = paths_.find(surface);
    return found == paths_.end() ? std::string() : found->second;
}
