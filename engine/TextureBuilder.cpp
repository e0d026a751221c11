#include "engine/TextureBuilder.h"

#include "app/Platform.h"
#include "engine/DebugLog.h"
#include "engine/Image.h"
#include "engine/render/Render.h"

#include <algorithm>
#include <cstring>

namespace {

using ENG_Textures::Format;
using ENG_Textures::PixelType;

// Used when neither the render nor the calling thread can tell the maximum.
constexpr int kFallbackMaxTextureSize = 2048;

void ChannelPositions(bool redFirst, int& r, int& g, int& b)
{
    // Blue first unless the image says otherwise (the decoder's order).
    r = redFirst ? 0 : 2;
    g = 1;
    b = redFirst ? 2 : 0;
}

void Pack4444(const uint8_t* source, uint8_t* destination, int pixels, bool redFirst)
{
    int r, g, b;
    ChannelPositions(redFirst, r, g, b);
    for (int i = 0; i < pixels; ++i, source += 4, destination += 2) {
        uint16_t value = uint16_t((source[r] >> 4) << 12 | (source[g] >> 4) << 8 | (source[b] >> 4) << 4 | source[3] >> 4);
        std::memcpy(destination, &value, 2);
    }
}

void Pack565(const uint8_t* source, uint8_t* destination, int pixels, bool redFirst)
{
    int r, g, b;
    ChannelPositions(redFirst, r, g, b);
    for (int i = 0; i < pixels; ++i, source += 3, destination += 2) {
        uint16_t value = uint16_t((source[r] >> 3) << 11 | (source[g] >> 2) << 5 | source[b] >> 3);
        std::memcpy(destination, &value, 2);
    }
}

// Opaque 24-bit pixels as 32-bit ones (alpha 255), channel order kept.
void Expand24To32(const uint8_t* source, uint8_t* destination, int pixels, bool)
{
    for (int i = 0; i < pixels; ++i, source += 3, destination += 4) {
        destination[0] = source[0];
        destination[1] = source[1];
        destination[2] = source[2];
        destination[3] = 255;
    }
}

// The staging buffer of the calling thread, reused from one build to the
// next: fresh memory for every picture costs more than the copy itself. It
// holds a band of rows, or a small picture whole; one grown beyond that (a
// picture in several blocks, or with a border) is let go after use, so that
// no thread keeps a picture's worth of memory between builds.
// Every byte of it is written before the upload, so it is not cleared when
// it grows.
struct Scratch {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

uint8_t* ScratchBuffer(size_t size)
{
    Scratch& scratch = ThreadScratch();
    if (scratch.size < size) {
        scratch.bytes.reset(new uint8_t[size]);
        scratch.size = size;
    }
    return scratch.bytes.get();
}

void TrimScratchBuffer()
{
    constexpr size_t kKeptBytes = size_t(1) << 20;
    Scratch& scratch = ThreadScratch();
    if (scratch.size > kKeptBytes) {
        scratch.bytes.reset();
        scratch.size = 0;
    }
}

// Screen rectangle and texture coordinates of block (column, row), as a
// triangle strip: bottom-left, bottom-right, top-left, top-right (y grows
// downwards on screen; v = 0 is the block's first row in memory).
void PutBlockQuad(float* quad, const ENG_BlockLayout& layout, int imageHeight, int column, int row, bool flip)
{
    int columnWidth = column == layout.blocksAcross - 1 ? layout.lastColumnWidth : layout.blockWidth;
    int rowHeight = row == layout.blocksDown - 1 ? layout.lastRowHeight : layout.blockHeight;
    float x0 = float(column * layout.blockWidth);
    float x1 = x0 + float(columnWidth);
    float uMax = float(columnWidth) / float(layout.blockWidth);
    float vMax = float(rowHeight) / float(layout.blockHeight);
    float bottom, top, vBottom, vTop;
    if (!flip) { // memory rows run bottom-up
        bottom = float(imageHeight - row * layout.blockHeight);
        top = bottom - float(rowHeight);
        vBottom = 0.0f;
        vTop = vMax;
    } else {
        top = float(row * layout.blockHeight);
        bottom = top + float(rowHeight);
        vBottom = vMax;
        vTop = 0.0f;
    }
    const float values[20] = {
        x0, bottom, 0, 0, vBottom, //
        x1, bottom, 0, uMax, vBottom, //
        x0, top, 0, 0, vTop, //
        x1, top, 0, uMax, vTop, //
    };
    std::memcpy(quad, values, sizeof values);
}

} // namespace

void FillBlockPixels(const ENG_Image& image, const ENG_BlockLayout& layout, int column, int row,
    int uploadBytesPerPixel, ENG_RowPacker pack, uint8_t* out)
{
    const int bw = layout.blockWidth, bh = layout.blockHeight;
    const int ub = uploadBytesPerPixel;
    const int sourceBytes = image.BytesPerPixel();
    const int columnWidth = column == layout.blocksAcross - 1 ? layout.lastColumnWidth : bw;
    const int rowHeight = row == layout.blocksDown - 1 ? layout.lastRowHeight : bh;
    const size_t stride = size_t(bw) * size_t(ub);
    const int filledWidth = std::min(columnWidth + 1, bw); // with the repeated column
    const size_t filledBytes = size_t(filledWidth) * ub;
    for (int k = 0; k < rowHeight; ++k) {
        const uint8_t* source = image.pixels + size_t(row * bh + k) * image.pitch + size_t(column) * bw * sourceBytes;
        uint8_t* destination = out + size_t(k) * stride;
        if (pack)
            pack(source, destination, columnWidth, image.redFirst != 0);
        else
            std::memcpy(destination, source, size_t(columnWidth) * ub);
        if (columnWidth < bw)
            std::memcpy(destination + size_t(columnWidth) * ub, destination + size_t(columnWidth - 1) * ub, size_t(ub));
        std::memset(destination + filledBytes, 0, stride - filledBytes);
    }
    int filledRows = rowHeight;
    if (rowHeight < bh) {
        std::memcpy(out + size_t(rowHeight) * stride, out + size_t(rowHeight - 1) * stride, stride);
        ++filledRows;
    }
    std::memset(out + size_t(filledRows) * stride, 0, size_t(bh - filledRows) * stride);
}

bool FillHitMask(ENG_Surface& surface, const ENG_Image& image)
{
    const int w = image.width, h = image.height;
    surface.hitMask.clear();
    if (image.bitsPerPixel != 32 || w <= 0 || h <= 0 || !image.pixels) {
        surface.hitMask.shrink_to_fit();
        return true;
    }
    const size_t rowBytes = ENG_Surface::HitMaskRowBytes(w);
    surface.hitMask.assign(rowBytes * size_t(h), 0);
    uint8_t least = 255;
    for (int y = 0; y < h; ++y) {
        const uint8_t* source = image.RowFromTop(y) + 3;
        uint8_t* mask = surface.hitMask.data() + size_t(y) * rowBytes;
        // Eight pixels a mask byte, each byte written once.
        for (int x = 0; x < w; x += 8) {
            const int count = std::min(8, w - x);
            unsigned bits = 0;
            for (int k = 0; k < count; ++k) {
                const uint8_t alpha = source[size_t(x + k) * 4];
                bits |= (alpha != 0 ? 1u : 0u) << k;
                least = std::min(least, alpha);
            }
            mask[x / 8] = uint8_t(bits);
        }
    }
    if (least == 255) {
        surface.hitMask.clear();
        surface.hitMask.shrink_to_fit();
        return true;
    }
    return false;
}

std::vector<uint8_t> BuildBlockPixels(const ENG_Image& image, const ENG_BlockLayout& layout, int column, int row,
    int uploadBytesPerPixel, ENG_RowPacker pack)
{
    std::vector<uint8_t> buffer(size_t(layout.blockWidth) * size_t(layout.blockHeight) * size_t(uploadBytesPerPixel));
    FillBlockPixels(image, layout, column, row, uploadBytesPerPixel, pack, buffer.data());
    return buffer;
}

size_t ENG_PendingUpload::Bytes() const
{
    size_t bytes = imagePixels ? imagePitch * size_t(blockHeight) : 0;
    for (const std::vector<uint8_t>& block : blockPixels)
        bytes += block.size();
    return bytes;
}

bool ENG_PendingUpload::Run()
{
    std::lock_guard lock(mutex);
    if (!surface)
        return false;
    if (!ENG_Textures::HasContext()) {
        // Not yet: try again at the next frame.
        ENG_Textures::Post([self = shared_from_this()] { self->Run(); }, Bytes());
        return false;
    }
    if (blockPixels.empty() && !imagePixels)
        return false;
    std::vector<uint32_t> names;
    if (imagePixels) {
        names.push_back(UploadImagePixels());
    } else {
        names.assign(blockPixels.size(), 0);
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = ENG_Textures::Create(blockWidth, blockHeight, format, type, blockPixels[i].data());
    }
    surface->blocks.textures = std::move(names);
    surface->blocks.hasTextures = 1;
    surface->uploaded = 1;
    // The pixels are in the driver's hands now.
    imagePixels.reset();
    for (std::vector<uint8_t>& block : blockPixels)
        Platform::ReleasePagesBeforeFree(block.data(), block.size());
    blockPixels.clear();
    blockPixels.shrink_to_fit();
    return true;
}

namespace {

// A texture of width x height pixels from rows of pixels (the first row in
// memory first, pitch bytes apart): straight from them when they are the
// texture's rows already, else packed a band of rows at a time into the
// staging buffer, so that the pixels are not held twice whole.
uint32_t UploadRows(const uint8_t* pixels, size_t pitch, int width, int height, int bytesPerPixel,
    ENG_RowPacker pack, bool redFirst, Format format, PixelType type)
{
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    if (!pack && pitch == rowBytes)
        return ENG_Textures::Create(width, height, format, type, pixels);
    constexpr size_t kBandBytes = size_t(256) << 10;
    const int bandRows = int(std::clamp(kBandBytes / rowBytes, size_t(1), size_t(height)));
    const uint32_t name = ENG_Textures::CreateToFill(width, height, format, type);
    if (name == 0)
        return 0;
    uint8_t* band = ScratchBuffer(size_t(bandRows) * rowBytes);
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        for (int k = 0; k < rows; ++k) {
            const uint8_t* source = pixels + size_t(y + k) * pitch;
            uint8_t* destination = band + size_t(k) * rowBytes;
            if (pack)
                pack(source, destination, width, redFirst);
            else
                std::memcpy(destination, source, rowBytes);
        }
        if (!ENG_Textures::UpdateRegion(name, 0, y, width, rows, format, type, band)) {
            ENG_Textures::Delete(1, &name);
            return 0;
        }
    }
    return name;
}

} // namespace

uint32_t ENG_PendingUpload::UploadImagePixels()
{
    return UploadRows(imagePixels.get(), imagePitch, blockWidth, blockHeight, uploadBytesPerPixel, pack, redFirst,
        format, type);
}

OpenGLTextureBuilder::OpenGLTextureBuilder(ENG_ImageManager* images, ENG_Render* newRender)
    : render(newRender), mainThread_(std::this_thread::get_id())
{
    settings.imageManager = images;
    if (newRender && newRender->backEnd)
        settings.maxTextureSize = int(newRender->backEnd->maxTextureSize);
    settings.initialised = 1;
}

bool OpenGLTextureBuilder::BuildTextures(ENG_Surface* surface, ENG_Image* image, int blockWidth, int blockHeight,
    int type, int quality)
{
    if (!surface || !image || !image->pixels || image->width <= 0 || image->height <= 0)
        return false;
    // A surface built again lets go of its old textures.
    surface->DeleteTextures();
    surface->blocks = ENG_TextureBlocks();

    Format format = Format::BGRA;
    PixelType pixelType = PixelType::UnsignedByte;
    ENG_RowPacker pack = nullptr;
    int blockType = type;
    int uploadBytes = 4;
    int sourceBits = 32;
    bool supported = true;
    const bool redFirst = image->redFirst != 0;
    switch (quality) {
    case ENG_GREY_16:
        EngineLog("Not supported GreyScale images with 16 bpp. Converted to 8 bpp", DebugLog::WARNING);
        [[fallthrough]];
    case ENG_GREY_8:
        blockType = ENG_OPAQUE;
        if (image->format != ENG_LUMINANCE)
            image->ConvertBpp(8);
        format = Format::Luminance;
        uploadBytes = 1;
        sourceBits = 8;
        supported = image->format == ENG_LUMINANCE;
        break;
    case ENG_16:
        if (type == ENG_ALPHA) {
            image->ConvertTo32();
            format = Format::RGBA;
            pixelType = PixelType::UnsignedShort4444;
            pack = Pack4444;
            sourceBits = 32;
        } else {
            if (image->format != ENG_RGB)
                image->ConvertBpp(24);
            format = Format::RGB;
            pixelType = PixelType::UnsignedShort565;
            pack = Pack565;
            sourceBits = 24;
        }
        uploadBytes = 2;
        break;
    case ENG_32:
        if (type == ENG_ALPHA) {
            format = redFirst ? Format::RGBA : Format::BGRA;
            uploadBytes = 4;
            if (image->bitsPerPixel == 24 && (image->format == ENG_RGB || image->format == ENG_BGR)) {
                // A picture without alpha is widened while it is copied.
                pack = Expand24To32;
                sourceBits = 24;
            } else {
                image->ConvertTo32();
                sourceBits = 32;
            }
        } else {
            if (image->format != ENG_RGB)
                image->ConvertBpp(24);
            format = redFirst ? Format::RGB : Format::BGR;
            sourceBits = 24;
            uploadBytes = 3;
        }
        break;
    default: supported = false; break;
    }
    // An image without a decoder bitmap cannot be converted: it must already
    // have the depth the quality asks for.
    if (supported && int(image->bitsPerPixel) != sourceBits)
        supported = false;
    if (!supported) {
        EngineLog("Not supported format of image! texture not loaded", DebugLog::WARNING);
        return false;
    }

    int maxSize = settings.maxTextureSize;
    if (maxSize <= 0)
        maxSize = ENG_Textures::MaxTextureSize();
    if (maxSize <= 0)
        maxSize = kFallbackMaxTextureSize;
    ENG_BlockLayout layout = ComputeBlockLayout(image->width, image->height, maxSize, blockWidth, blockHeight,
        ENG_Textures::AnyTextureSize());

    ENG_TextureBlocks& blocks = surface->blocks;
    blocks.type = blockType;
    blocks.quality = quality;
    blocks.imageWidth = image->width;
    blocks.imageHeight = image->height;
    blocks.blocksAcross = layout.blocksAcross;
    blocks.blocksDown = layout.blocksDown;
    blocks.spareRight = layout.spareRight;
    blocks.spareDown = layout.spareDown;
    blocks.blockCount = layout.blocksAcross * layout.blocksDown;
    blocks.textureCount = blocks.blockCount;
    blocks.blockWidth = layout.blockWidth;
    blocks.blockHeight = layout.blockHeight;
    blocks.bytesPerPixel = uploadBytes;
    blocks.vertices.assign(size_t(blocks.blockCount) * 20, 0.0f);
    surface->glFormat = format;
    surface->glType = pixelType;

    for (int row = 0; row < layout.blocksDown; ++row)
        for (int column = 0; column < layout.blocksAcross; ++column)
            PutBlockQuad(blocks.vertices.data() + size_t(row * layout.blocksAcross + column) * 20, layout,
                image->height, column, row, image->flipVertical != 0);

    // The hit mask: whether each pixel's alpha is 0, top row first. A picture
    // without alpha needs none: it is opaque everywhere (and so is one whose
    // alpha is full everywhere).
    // Whether every pixel has full alpha (textures without an alpha channel
    // always have).
    bool opaque = true;
    if (sourceBits == 32 && surface->buildHitMask) {
        opaque = FillHitMask(*surface, *image);
    } else if (sourceBits == 32) {
        surface->hitMask.clear();
        for (int y = 0; y < image->height && opaque; ++y) {
            const uint8_t* source = image->RowFromTop(y) + 3;
            for (int x = 0; x < image->width && opaque; ++x)
                opaque = source[size_t(x) * 4] == 255;
        }
    }
    surface->opaque = opaque;

    if (!ENG_Textures::HasContext()) {
        auto pending = std::make_shared<ENG_PendingUpload>();
        // A picture of one block with nothing spare waits as its image
        // holds it when the image's owner frees it after the build: the
        // image hands its pixels over instead of having them copied, so
        // that they exist once until the upload (a large picture would
        // otherwise be held twice for a moment, and its copy until the
        // upload), and the upload packs them a band at a time where its
        // rows differ from the texture's (a 24-bit picture is widened
        // there). Pixels packed to 16 bits are smaller copied.
        const bool asHeld = image->disposable && layout.blocksAcross == 1 && layout.blocksDown == 1
            && layout.spareRight == 0 && layout.spareDown == 0 && (!pack || pack == Expand24To32);
        if (asHeld) {
            pending->imagePitch = image->pitch;
            pending->imagePixels = image->TakePixels();
            pending->pack = pack;
            pending->redFirst = redFirst;
            pending->uploadBytesPerPixel = uploadBytes;
        }
        if (!pending->imagePixels) {
            pending->blockPixels.reserve(size_t(blocks.blockCount));
            for (int row = 0; row < layout.blocksDown; ++row)
                for (int column = 0; column < layout.blocksAcross; ++column)
                    pending->blockPixels.push_back(BuildBlockPixels(*image, layout, column, row, uploadBytes, pack));
        }
        pending->surface = surface;
        pending->blockWidth = layout.blockWidth;
        pending->blockHeight = layout.blockHeight;
        pending->format = format;
        pending->type = pixelType;
        surface->pending = pending;
        ENG_Textures::Post([pending] { pending->Run(); }, pending->Bytes());
        return true;
    }

    std::vector<uint32_t> names(size_t(blocks.blockCount), 0);
    bool uploadedAll = true;
    if (layout.blocksAcross == 1 && layout.blocksDown == 1 && layout.spareRight == 0 && layout.spareDown == 0) {
        // The picture is the texture: its rows go up as they are (or packed
        // a band at a time), without a whole copy of them on the way.
        names[0] = UploadRows(image->pixels, image->pitch, layout.blockWidth, layout.blockHeight, uploadBytes, pack,
            redFirst, format, pixelType);
        uploadedAll = names[0] != 0;
    } else {
        uint8_t* scratch = ScratchBuffer(size_t(layout.blockWidth) * size_t(layout.blockHeight) * size_t(uploadBytes));
        for (int row = 0; row < layout.blocksDown; ++row)
            for (int column = 0; column < layout.blocksAcross; ++column) {
                FillBlockPixels(*image, layout, column, row, uploadBytes, pack, scratch);
                uint32_t& name = names[size_t(row * layout.blocksAcross + column)];
                name = ENG_Textures::Create(layout.blockWidth, layout.blockHeight, format, pixelType, scratch);
                uploadedAll = name != 0 && uploadedAll;
            }
    }
    TrimScratchBuffer();
    blocks.textures = std::move(names);
    blocks.hasTextures = 1;
    surface->uploaded = 1;
    if (std::this_thread::get_id() != mainThread_)
        ENG_Textures::Finish();
    if (!uploadedAll) {
        EngineLog("Texture could not be uploaded", DebugLog::WARNING);
        surface->DeleteTextures();
        return false;
    }
    return true;
}

bool OpenGLTextureBuilder::UpdateFirstTexture(ENG_Surface* surface, int width, int height, const void* pixels)
{
    if (!surface || !surface->HasTextures() || surface->blocks.textures.empty())
        return false;
    width = std::min(width, surface->blocks.blockWidth);
    height = std::min(height, surface->blocks.blockHeight);
    // New pixels may have any alpha, where the texture keeps one.
    if (surface->glFormat == Format::RGBA || surface->glFormat == Format::BGRA)
        surface->opaque = 0;
    return ENG_Textures::UpdateRegion(surface->blocks.textures[0], 0, 0, width, height, surface->glFormat,
        surface->glType, pixels);
}
