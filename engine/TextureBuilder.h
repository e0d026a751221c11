#pragma once

#include "engine/Surface.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ENG_Image;
class ENG_ImageManager;
class ENG_Render;

// Converts a row of image pixels into the upload format.
using ENG_RowPacker = void (*)(const uint8_t* source, uint8_t* destination, int pixels, bool redFirst);

// The block pixels of a surface built on a thread without a GL context,
// waiting for the main loop to upload them (ENG_Textures::Post).
struct ENG_PendingUpload : std::enable_shared_from_this<ENG_PendingUpload> {
    std::mutex mutex;
    ENG_Surface* surface = nullptr; // null once the surface dropped it
    std::vector<std::vector<uint8_t>> blockPixels;
    // Or, for a picture of one block with nothing spare: the image's own
    // pixels, taken from it rather than copied, rows imagePitch bytes apart.
    // The upload packs them (pack; null copies) a band of rows at a time
    // where their rows are not already as the texture takes them.
    std::shared_ptr<uint8_t> imagePixels;
    size_t imagePitch = 0;
    ENG_RowPacker pack = nullptr;
    bool redFirst = false;
    int uploadBytesPerPixel = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    ENG_Textures::Format format = ENG_Textures::Format::BGRA;
    ENG_Textures::PixelType type = ENG_Textures::PixelType::UnsignedByte;

    // Uploads into the surface when it still wants the pixels; needs a
    // context. Answers whether textures were made.
    bool Run();
    // The pixels waiting.
    size_t Bytes() const;

private:
    // The texture of the image's pixels; 0 when it could not be made.
    uint32_t UploadImagePixels();
};

// Turns images into texture blocks.
class TextureBuilder {
public:
    virtual ~TextureBuilder() = default;
    // Block width and height 0 ask for automatic blocks.
    virtual bool BuildTextures(ENG_Surface* surface, ENG_Image* image, int blockWidth, int blockHeight, int type,
        int quality) = 0;
    // Replaces the region (0, 0, width, height) of the first texture.
    virtual bool UpdateFirstTexture(ENG_Surface* surface, int width, int height, const void* pixels) = 0;
};

// The OpenGL texture builder. Builds on whichever thread calls it:
// - with a current context, the textures are made at once (on a context
//   other than the main one the commands are finished before the call
//   returns, so the main context never draws a half-made texture);
// - without one, the pixels are prepared here and the upload is posted to
//   the main loop; the surface's size, layout and hit mask are ready at once
//   and it draws from the frame after the upload.
// A surface that already has textures has them deleted first.
class OpenGLTextureBuilder : public TextureBuilder {
public:
    struct Settings {
        uint8_t initialised = 0;
        int maxTextureSize = 0;
        ENG_ImageManager* imageManager = nullptr;
    };

    OpenGLTextureBuilder(ENG_ImageManager* images, ENG_Render* render);

    bool BuildTextures(ENG_Surface* surface, ENG_Image* image, int blockWidth, int blockHeight, int type,
        int quality) override;
    bool UpdateFirstTexture(ENG_Surface* surface, int width, int height, const void* pixels) override;

    // The largest block side (GL_MAX_TEXTURE_SIZE of the render by default).
    void SetMaxTextureSize(int size) { settings.maxTextureSize = size; }
    int GetMaxTextureSize() const { return settings.maxTextureSize; }
    // The thread whose context draws (the one that created the builder):
    // textures made on any other thread are finished before use.
    void SetMainThread(std::thread::id id) { mainThread_ = id; }

    Settings settings;
    ENG_Render* render = nullptr;

private:
    std::thread::id mainThread_;
};

// The pixels of one block: the image part of block (column, row) (rows
// counted from the image's first row in memory) copied into a buffer of
// blockWidth x blockHeight, with the last image column and row repeated once
// into the spare area (when there is one) so that linear filtering does not
// blend the picture's edge with the empty texture; the rest of the spare
// area is zero. pack
// converts a row of image pixels into the upload format (null copies).
void FillBlockPixels(const ENG_Image& image, const ENG_BlockLayout& layout, int column, int row,
    int uploadBytesPerPixel, ENG_RowPacker pack, uint8_t* out);
// Which pixels of a 32-bit image have an alpha other than 0, top row first,
// becomes the surface's hit mask; none is kept when every pixel has full
// alpha (nor for an image of another depth). Answers whether every pixel is
// opaque.
bool FillHitMask(ENG_Surface& surface, const ENG_Image& image);
std::vector<uint8_t> BuildBlockPixels(const ENG_Image& image, const ENG_BlockLayout& layout, int column, int row,
    int uploadBytesPerPixel, ENG_RowPacker pack);
