#pragma once

#include "engine/render/Textures.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Surface types and qualities.
constexpr int ENG_OPAQUE = 200;
constexpr int ENG_ALPHA = 202;
constexpr int ENG_GREY_8 = 100;
constexpr int ENG_GREY_16 = 101;
constexpr int ENG_16 = 102;
constexpr int ENG_32 = 103;

// The texture blocks of a surface: per block one texture and one quad of
// four vertices (x, y, z, u, v), drawn as a triangle strip.
struct ENG_TextureBlocks {
    std::vector<float> vertices;    // 20 floats per block
    std::vector<uint32_t> textures; // one name per block
    int type = ENG_ALPHA;
    int quality = ENG_32;
    int textureCount = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    int blocksAcross = 0;
    int blocksDown = 0;
    int spareRight = 0;
    int spareDown = 0;
    int blockCount = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    uint8_t hasTextures = 0;
    int bytesPerPixel = 0;
};

// How an image of width x height is cut into power-of-two blocks no larger
// than the maximum texture size.
struct ENG_BlockLayout {
    int blockWidth = 0;
    int blockHeight = 0;
    int blocksAcross = 0;
    int blocksDown = 0;
    int spareRight = 0;
    int spareDown = 0;
    int lastColumnWidth = 0; // image pixels in the last column of blocks
    int lastRowHeight = 0;   // image pixels in the last row of blocks
};

// Blocks of the smallest power of two that holds each side, lowered to
// maxTextureSize when larger (the image then takes several blocks). With
// anySize (a driver that takes textures of any size) each block side is the
// image's own, lowered to maxTextureSize in the same way, and nothing is
// spare. A non-zero requested block size replaces both sides.
ENG_BlockLayout ComputeBlockLayout(int width, int height, int maxTextureSize, int requestedWidth = 0,
    int requestedHeight = 0, bool anySize = false);

// Texture pixels waiting for a thread with a GL context: built by a thread
// without one, uploaded by the main loop. The surface cancels it when its
// textures are deleted first.
struct ENG_PendingUpload;
class ENG_SurfaceManager;
class ENG_Surface;

// Where a surface's picture comes from, so that parts of it can be made
// after the surface: its textures when it is first drawn (a deferred
// picture: until then the surface knows only its size), its hit mask when
// one is first wanted. Set by whoever loads the surface from a file.
struct ENG_PictureSource {
    // Builds the textures (and the hit mask when the surface's flag asks
    // for one).
    std::function<bool(ENG_Surface&)> build;
    // Builds the hit mask alone.
    std::function<bool(ENG_Surface&)> buildMask;
    // The textures have not been built yet.
    std::atomic<bool> deferred { false };
    std::mutex mutex;
};

// A drawable image held in texture memory: one or more texture blocks with
// the image in their lower-left corners (power-of-two blocks, or blocks of
// the image's own size where the driver takes any size), one quad per
// block, and an optional hit mask of the image's alpha. A picture that is
// opaque everywhere keeps no hit mask: without one the surface counts as
// opaque everywhere.
class ENG_Surface {
public:
    ENG_Surface() = default;
    // Deletes the textures and leaves the surface manager's list.
    ~ENG_Surface();
    ENG_Surface(const ENG_Surface&) = delete;
    ENG_Surface& operator=(const ENG_Surface&) = delete;

    // Deletes a heap surface and its textures.
    void DestroyAndFree() { delete this; }

    // Releases the textures (queued when this thread has no GL context) and
    // the hit mask, and drops an upload that has not happened yet.
    void DeleteTextures();

    int Width() const { return blocks.imageWidth; }
    int Height() const { return blocks.imageHeight; }
    int Type() const { return blocks.type; }
    // Textures exist and hold the picture (false while an upload waits).
    bool HasTextures() const { return blocks.hasTextures != 0; }
    bool HasHitMask() const { return !hitMask.empty(); }
    // True once built, whether or not the upload has happened yet (a
    // deferred picture counts as built: it is made when drawn).
    bool IsBuilt() const { return blocks.imageWidth > 0 && blocks.imageHeight > 0; }

    // A deferred picture whose textures have not been made yet.
    bool IsDeferred() const { return source && source->deferred.load(std::memory_order_acquire); }
    // Makes the textures of a deferred picture (once, on the calling
    // thread); false when there was nothing to make or it failed.
    bool BuildDeferred();
    // Makes the hit mask when the surface has none and its picture is not
    // opaque (which needs none), from its source; answers whether the
    // surface now has a mask or needs none. A deferred picture is built
    // with its mask.
    bool EnsureHitMask();

    // Outside the image: true. Inside: true exactly where the hit mask is 0;
    // a surface without a mask is opaque everywhere. A deferred picture is
    // built first when the mask counts.
    bool IsTransparentAt(int x, int y) const { return IsTransparentAt(x, y, true); }
    // The same, with the caller deciding whether the mask counts (a surface
    // shared by several users keeps its mask for those that want it).
    bool IsTransparentAt(int x, int y, bool useHitMask) const;
    // 255 where the pixel at (x, y) from the top is hit (its alpha is not
    // 0), else 0; 255 without a mask, 0 outside.
    uint8_t HitMaskAt(int x, int y) const;
    // The hit mask keeps one bit a pixel, set where the pixel's alpha is not
    // 0 (all a click or a placement asks of it): rows top first, each
    // HitMaskRowBytes long, the leftmost pixel in the lowest bit of a byte.
    static size_t HitMaskRowBytes(int width) { return width > 0 ? (size_t(width) + 7) / 8 : 0; }
    // A mask of the surface's size with no pixel hit, replacing any other.
    void ClearHitMask();
    // Marks (x, y) from the top as hit; inside the surface, with a mask.
    void SetHitAt(int x, int y) { hitMask[size_t(y) * HitMaskRowBytes(Width()) + size_t(x) / 8] |= uint8_t(1u << (x % 8)); }

    static const char* GetTypeName(int type);
    static const char* GetQualityName(int quality);

    ENG_TextureBlocks blocks;
    ENG_Textures::Format glFormat = ENG_Textures::Format::BGRA;
    ENG_Textures::PixelType glType = ENG_Textures::PixelType::UnsignedByte;
    std::vector<uint8_t> hitMask; // a bit a pixel (see HitMaskRowBytes); empty when none
    uint8_t uploaded = 0;
    uint8_t buildHitMask = 1;
    // Every pixel of the textures has full alpha: drawn with full alpha
    // over anything, the picture replaces what is under it.
    uint8_t opaque = 0;
    std::shared_ptr<ENG_PendingUpload> pending;
    std::shared_ptr<ENG_PictureSource> source;
    // The manager whose list holds the surface (kept by that manager).
    std::atomic<ENG_SurfaceManager*> listedBy { nullptr };

private:
    // The mask's bit at (x, y) from the top, inside the surface.
    bool HitBit(int x, int y) const;
};
