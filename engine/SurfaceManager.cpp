/*
 * Turns image files and loaded images into textured surfaces and lists the ones built, so that
 * their textures can be released together. A file is loaded, its pixels are prepared, the texture
 * builder makes the blocks and the surface joins the list. A deferred picture takes only its size
 * at first and stores callbacks that follow the same path later. Init has to succeed before
 * anything is built, and End releases the textures of the surfaces still listed.
 */
#include "engine/SurfaceManager.h"

#include "engine/DebugLog.h"
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/TextureBuilder.h"
#include "engine/render/Render.h"

namespace {

void CannotBeDone() { EngineCannotBeDone("Invalid Id or SurfaceManager not correctly initialized"); }

std::string Pair(int a, int b) { return std::to_string(a) + "x" + std::to_string(b); }

} // namespace

std::recursive_mutex& SurfaceBuildMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

ENG_SurfaceManager::ENG_SurfaceManager() = default;

ENG_SurfaceManager::~ENG_SurfaceManager() { End(); }

std::string ENG_SurfaceManager::Identity(const ENG_Surface* surface) { return EngineObjectName(surface); }

bool ENG_SurfaceManager::Init(ENG_ImageManager* images, ENG_Render* newRender)
{
    // Releases what an earlier Init set up and clears the flag, so each failed return below leaves
    // the manager uninitialised.
    End();
    EngineLog("Initializing SurfaceManager", DebugLog::BEGIN);
    if (!newRender || !newRender->IsReady()) {
        EngineLog("ENG_Render is not correctly initialized", DebugLog::ERROR);
        initialised = 0;
        return false;
    }
    EngineLog("Checking ENG_Render", DebugLog::OK);
    render = newRender;
    if (!images || !images->IsInitialised()) {
        EngineLog("ImageManager is not correctly initialized", DebugLog::ERROR);
        return false;
    }
    EngineLog("Checking ENG_ImageManager", DebugLog::OK);
    imageManager = images;
    builder_ = std::make_unique<OpenGLTextureBuilder>(images, newRender);
    initialised = 1;
    EngineLog("SurfaceManager OK", DebugLog::END);
    return true;
}

void ENG_SurfaceManager::End()
{
    std::lock_guard lock(listMutex_);
    if (!initialised)
        return;
    EngineLog("Finalizing SurfaceManager", DebugLog::BEGIN);
    EngineLog("Freeing surfaces", DebugLog::BEGIN);
    for (ENG_Surface* surface : surfaces_) {
        EngineInfo("Freeing surface:", Identity(surface));
        // Cleared so that the surface's destructor, which may run after this manager is gone, does
        // not call Unlist on it.
        surface->listedBy = nullptr;
        surface->DeleteTextures();
    }
    surfaces_.clear();
    index_.clear();
    builder_.reset();
    EngineLog("Surfaces freed", DebugLog::END);
    EngineLog("ENG_SurfaceManager finalized", DebugLog::END);
    initialised = 0;
}

bool ENG_SurfaceManager::CreateFromFile(ENG_Surface* surface, const std::string& path, int type, int quality,
    bool premultiply)
{
    if (!imageManager)
        return false;
    auto image = std::make_unique<ENG_Image>();
    if (!imageManager->Load(path, image.get()))
        return false;
    // Freed below: a build that waits for the main loop may take its pixels.
    image->disposable = 1;
    bool built = CreateFromImage(surface, image.get(), type, quality, premultiply);
    imageManager->Free(image.get());
    return built;
}

bool ENG_SurfaceManager::CreateDeferredFromFile(ENG_Surface* surface, const std::string& path, int type,
    int quality, bool premultiply)
{
    if (!initialised || !surface || !imageManager)
        return false;
    int width = 0, height = 0;
    if (!imageManager->ReadSize(path, width, height))
        return false;
    // Must come before the blocks are reset, which would lose the texture names still to be
    // deleted.
    surface->DeleteTextures();
    surface->blocks = ENG_TextureBlocks();
    surface->blocks.type = type;
    surface->blocks.quality = quality;
    surface->blocks.imageWidth = width;
    surface->blocks.imageHeight = height;
    // An existing source is kept with its buildMask; only build is replaced.
    auto source = surface->source ? surface->source : std::make_shared<ENG_PictureSource>();
    // The callbacks hold this manager's address, so it must outlive every surface that can still
    // build through them. Listing the surface is left to CreateFromImage.
    source->build = [this, path, type, quality, premultiply](ENG_Surface& target) {
        return CreateFromFile(&target, path, type, quality, premultiply);
    };
    if (!source->buildMask)
        source->buildMask = [this, path](ENG_Surface& target) { return BuildHitMaskFromFile(&target, path); };
    // Set after both callbacks: a thread that sees the flag with acquire also finds them in place.
    source->deferred.store(true, std::memory_order_release);
    surface->source = source;
    return true;
}

bool ENG_SurfaceManager::BuildHitMaskFromFile(ENG_Surface* surface, const std::string& path)
{
    if (!initialised || !surface || !imageManager)
        return false;
    auto image = std::make_unique<ENG_Image>();
    if (!imageManager->Load(path, image.get()))
        return false;
    if (image->bitmap)
        image->ConvertTo32();
    // The mask is indexed by the surface's width, so a file whose size differs from the surface's
    // is refused.
    const bool matches = image->width == surface->Width() && image->height == surface->Height();
    if (matches)
        surface->opaque = FillHitMask(*surface, *image) ? 1 : 0;
    imageManager->Free(image.get());
    return matches;
}

bool ENG_SurfaceManager::CreateFromImage(ENG_Surface* surface, ENG_Image* image, int type, int quality,
    bool premultiply)
{
    EngineLog("Creating surface", DebugLog::BEGIN);
    if (!initialised || !surface || !image || !builder_) {
        CannotBeDone();
        return false;
    }
    // Pictures without alpha stay at 24 bits: the builder widens them while
    // it copies (they have no transparent pixels to clear or premultiply).
    const bool opaque24 = image->bitsPerPixel == 24 && image->format == ENG_RGB;
    if (image->bitmap && !opaque24) {
        image->ConvertTo32();
        // Premultiplying already turns the colour of pixels with alpha 0 to 0, so clearing is
        // needed only without it.
        if (premultiply)
            image->PremultiplyAlpha();
        else if (!image->transparentIsZero)
            image->ClearTransparent();
    }
    image->transparentIsZero = 0;
    EngineInfo("From image:", image->name);
    EngineInfo("File name:", Identity(surface));
    // Runs without the list lock, so other threads can list or free surfaces meanwhile. A failure
    // adds nothing to the list.
    if (!builder_->BuildTextures(surface, image, 0, 0, type, quality)) {
        EngineLog("Surface could not be built", DebugLog::ERROR);
        return false;
    }
    {
        // A deferred build gets here holding its source's mutex, so code that holds this lock must
        // not wait for a source's mutex.
        std::lock_guard lock(listMutex_);
        // Rebuilding a listed surface keeps its one entry; a second would be left behind by the
        // erase in Free or Unlist.
        if (!index_.count(surface)) {
            surfaces_.push_back(surface);
            // List iterators stay valid while other entries come and go, so the index lets removal
            // skip the search.
            index_[surface] = std::prev(surfaces_.end());
            surface->listedBy = this;
        }
    }
    const ENG_TextureBlocks& b = surface->blocks;
    EngineInfo("Type:", ENG_Surface::GetTypeName(b.type));
    EngineInfo("Quality:", ENG_Surface::GetQualityName(b.quality));
    EngineInfo("Image size:", Pair(b.imageWidth, b.imageHeight));
    EngineInfo("Block size:", Pair(b.blockWidth, b.blockHeight));
    EngineInfo("Number of blocks:", Pair(b.blocksAcross, b.blocksDown));
    EngineInfo("Spare (Right | Down):", Pair(b.spareRight, b.spareDown));
    EngineLog("Surface created", DebugLog::END);
    return true;
}

bool ENG_SurfaceManager::CreateAlphaFromImage(ENG_Surface* surface, ENG_Image* image)
{
    return CreateFromImage(surface, image, 202, 103, false);
}

bool ENG_SurfaceManager::Free(ENG_Surface* surface)
{
    EngineLog("Freeing surface", DebugLog::BEGIN);
    {
        std::lock_guard lock(listMutex_);
        auto found = surface ? index_.find(surface) : index_.end();
        if (initialised && found != index_.end()) {
            surfaces_.erase(found->second);
            index_.erase(found);
            surface->listedBy = nullptr;
        } else {
            // Null marks the refusal for the check after the lock: a null, unlisted or already
            // freed surface ends there.
            surface = nullptr;
        }
    }
    if (!surface) {
        CannotBeDone();
        return false;
    }
    EngineInfo("Name:", Identity(surface));
    surface->DeleteTextures();
    EngineLog("Ok", DebugLog::END);
    return true;
}

bool ENG_SurfaceManager::IsListed(const ENG_Surface* surface)
{
    std::lock_guard lock(listMutex_);
    return index_.count(surface) != 0;
}

void ENG_SurfaceManager::Unlist(ENG_Surface* surface)
{
    std::lock_guard lock(listMutex_);
    auto found = index_.find(surface);
    // Free or End may have removed the entry between the destructor's read of listedBy and this
    // lock.
    if (found == index_.end())
        return;
    surfaces_.erase(found->second);
    index_.erase(found);
    surface->listedBy = nullptr;
}

size_t ENG_SurfaceManager::GetSurfaceCount()
{
    std::lock_guard lock(listMutex_);
    // A surface counts from its first successful build, not from CreateDeferredFromFile.
    return surfaces_.size();
}
