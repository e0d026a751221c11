#pragma once

#include "engine/render/Textures.h"

#include <cstdint>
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
    std::vector<float> vertices;   // 20 floats per block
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

// A drawable image held in texture memory.
class ENG_Surface {
public:
    ENG_Surface() = default;
    ~ENG_Surface() { DeleteTextures(); }
    ENG_Surface(const ENG_Surface&) = delete;
    ENG_Surface& operator=(const ENG_Surface&) = delete;

    // Releases the textures (queued when this thread has no GL context).
    void DeleteTextures()
    {
        if (blocks.hasTextures && !blocks.textures.empty())
            ENG_Textures::Delete(int(blocks.textures.size()), blocks.textures.data());
        blocks.textures.clear();
        blocks.hasTextures = 0;
        blocks.blocksAcross = blocks.blocksDown = blocks.textureCount = 0;
        hitMask.clear();
        uploaded = 0;
    }

    int Width() const { return blocks.imageWidth; }
    int Height() const { return blocks.imageHeight; }
    int Type() const { return blocks.type; }

    ENG_TextureBlocks blocks;
    ENG_Textures::Format glFormat = ENG_Textures::Format::BGRA;
    ENG_Textures::PixelType glType = ENG_Textures::PixelType::UnsignedByte;
    std::vector<uint8_t> hitMask; // width x height alpha bytes, top row first; empty when none
    uint8_t uploaded = 0;
    uint8_t buildHitMask = 1;
};
