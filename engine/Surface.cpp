/*
 * Cuts a picture into texture blocks and keeps the surface parts that may come late: the textures
 * of a deferred picture and the hit mask. Pixel queries that need the mask first build a deferred
 * picture through its source, then read the bits. Building runs under the source's mutex, and
 * releasing the textures cancels a waiting upload under that upload's own mutex.
 */
#include "engine/Surface.h"

#include "engine/SurfaceManager.h"
#include "engine/TextureBuilder.h"

#include <algorithm>
#include <mutex>

namespace {

int PowerOfTwoAtLeast(int n)
{
    int p = 1;
    // The bound keeps the doubling from overflowing int; a larger n gets 1 << 30.
    while (p < n && p < (1 << 30))
        p *= 2;
    return p;
}

} // namespace

// With a maximum of 256 and no request, 300 x 200 first gives 512 x 256, lowered to 256 x 256: two
// blocks across and one down, 212 spare on the right, 56 below, 44 image pixels in the last column
// and 200 in the last row.
ENG_BlockLayout ComputeBlockLayout(int width, int height, int maxTextureSize, int requestedWidth, int requestedHeight,
    bool anySize)
{
    ENG_BlockLayout layout;
    if (width <= 0 || height <= 0)
        return layout;
    int bw = anySize ? width : PowerOfTwoAtLeast(width);
    int bh = anySize ? height : PowerOfTwoAtLeast(height);
    if (maxTextureSize > 0) {
        // The maximum is a power of two on every GL implementation; a value
        // that is not (an injected one) is lowered to one.
        int max = 1;
        while (max * 2 <= maxTextureSize)
            max *= 2;
        bw = std::min(bw, max);
        bh = std::min(bh, max);
    }
    // Applied after the maximum, so a requested size is not lowered; one side alone is ignored.
    if (requestedWidth > 0 && requestedHeight > 0) {
        bw = requestedWidth;
        bh = requestedHeight;
    }
    layout.blockWidth = bw;
    layout.blockHeight = bh;
    layout.blocksAcross = (width + bw - 1) / bw;
    layout.blocksDown = (height + bh - 1) / bh;
    layout.spareRight = bw * layout.blocksAcross - width;
    layout.spareDown = bh * layout.blocksDown - height;
    layout.lastColumnWidth = width - bw * (layout.blocksAcross - 1);
    layout.lastRowHeight = height - bh * (layout.blocksDown - 1);
    return layout;
}

ENG_Surface::~ENG_Surface()
{
    if (ENG_SurfaceManager* manager = listedBy.load())
        manager->Unlist(this);
    DeleteTextures();
}

void ENG_Surface::DeleteTextures()
{
    if (std::shared_ptr<ENG_PendingUpload> waiting = std::move(pending)) {
        // After this the upload job leaves the surface alone (or it has
        // already put its textures into the blocks, deleted below).
        std::lock_guard lock(waiting->mutex);
        waiting->surface = nullptr;
    }
    if (blocks.hasTextures && !blocks.textures.empty())
        ENG_Textures::Delete(int(blocks.textures.size()), blocks.textures.data());
    blocks.textures.clear();
    blocks.hasTextures = 0;
    // Image size, type and quality stay, so IsBuilt still answers true.
    blocks.blocksAcross = blocks.blocksDown = blocks.textureCount = 0;
    hitMask.clear();
    hitMask.shrink_to_fit();
    uploaded = 0;
    opaque = 0;
}

bool ENG_Surface::BuildDeferred()
{
    std::shared_ptr<ENG_PictureSource> from = source;
    if (!from || !from->deferred.load(std::memory_order_acquire))
        return false;
    // Held through the whole build, so a second thread waits for the result. The mutex is not
    // recursive: the build function must not come back here for the same source.
    std::lock_guard lock(from->mutex);
    if (!from->deferred.load(std::memory_order_relaxed))
        return HasTextures() || pending != nullptr;
    // A picture that fails to build stays without textures: it is not
    // tried again on every frame.
    const bool built = from->build && from->build(*this);
    // Cleared only after the build: a thread that reads false with acquire also sees what the
    // build wrote.
    from->deferred.store(false, std::memory_order_release);
    return built;
}

bool ENG_Surface::EnsureHitMask()
{
    if (IsDeferred()) {
        buildHitMask = 1;
        BuildDeferred();
        return HasHitMask() || opaque;
    }
    if (HasHitMask() || opaque || !IsBuilt())
        return HasHitMask() || opaque;
    std::shared_ptr<ENG_PictureSource> from = source;
    if (!from || !from->buildMask)
        return false;
    std::lock_guard lock(from->mutex);
    // Another thread may have made the mask while this one waited for the lock.
    if (!HasHitMask() && !opaque)
        from->buildMask(*this);
    return HasHitMask() || opaque;
}

bool ENG_Surface::IsTransparentAt(int x, int y, bool useHitMask) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return true;
    if (useHitMask && IsDeferred())
        const_cast<ENG_Surface*>(this)->BuildDeferred();
    if (!useHitMask || hitMask.empty())
        return false;
    return !HitBit(x, y);
}

bool ENG_Surface::HitBit(int x, int y) const
{
    // In a surface 10 wide a row takes 2 bytes, so (9, 3) is byte 3 * 2 + 1 = 7, bit 1.
    return (hitMask[size_t(y) * HitMaskRowBytes(Width()) + size_t(x) / 8] >> (x % 8)) & 1u;
}

void ENG_Surface::ClearHitMask()
{
    hitMask.assign(HitMaskRowBytes(Width()) * size_t(std::max(Height(), 0)), 0);
}

uint8_t ENG_Surface::HitMaskAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    if (IsDeferred())
        const_cast<ENG_Surface*>(this)->BuildDeferred();
    if (hitMask.empty())
        return 255;
    return HitBit(x, y) ? 255 : 0;
}

const char* ENG_Surface::GetTypeName(int type)
{
    switch (type) {
    case ENG_OPAQUE: return "ENG_OPAQUE";
    case ENG_ALPHA: return "ENG_ALPHA";
    default: return "TYPE_NOT_IDENTIFIED";
    }
}

const char* ENG_Surface::GetQualityName(int quality)
{
    switch (quality) {
    case ENG_GREY_8: return "ENG_GREY_8";
    case ENG_GREY_16: return "ENG_GREY_16";
    case ENG_16: return "ENG_16";
    case ENG_32: return "ENG_32";
    default: return "QUALITY_NOT_IDENTIFIED";
    }
}
