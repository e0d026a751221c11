#include "engine/ImageManager.h"

#include "app/SystemDebug.h"
#include "app/ResourcePaths.h"
#include "app/ResourceStream.h"
#include "engine/DebugLog.h"
#include "engine/Image.h"
#include "engine/PictureDecoders.h"

#include <atomic>

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The picture formats of the game: the extension a file name must carry
// (matched exactly), the format the library recognises in the content, and
// our own decoder where the library's reader is not trusted with game data
// (PCX and TGA: the library's readers trust their headers, and read past the
// data of a broken file or hand back a bitmap that is not one). A format is
// added with one row here.
using OwnDecoder = bool (*)(const uint8_t* data, size_t size, uint64_t maxPixels, DecodedPicture& picture);
// The picture's size from the first headerBytes of its file (our own
// decoders' formats): the budget is asked before anything is decoded.
using OwnHeaderSize = bool (*)(const uint8_t* data, size_t size, int& width, int& height);

struct ImageFormat {
    const char* extension;
    FREE_IMAGE_FORMAT libraryFormat;
    OwnDecoder ownDecoder; // null: the library decodes it
    OwnHeaderSize ownHeaderSize;
    size_t headerBytes;
};

const ImageFormat kImageFormats[] = {
    { "bmp", FIF_BMP, nullptr, nullptr, 0 },
    { "png", FIF_PNG, nullptr, nullptr, 0 },
    { "tga", FIF_TARGA, DecodeTga, TgaSize, kTgaHeaderBytes },
    { "jpg", FIF_JPEG, nullptr, nullptr, 0 },
    { "jpeg", FIF_JPEG, nullptr, nullptr, 0 },
    { "pcx", FIF_PCX, DecodePcx, PcxSize, kPcxHeaderBytes },
};

// The row of a format the library recognised in the content, or null for a
// format that is not the game's (the library knows many more, whose code has
// no business reading game data).
const ImageFormat* FindLibraryFormat(FREE_IMAGE_FORMAT type)
{
    if (type == FIF_UNKNOWN)
        return nullptr;
    for (const ImageFormat& format : kImageFormats)
        if (format.libraryFormat == type)
            return &format;
    return nullptr;
}

void CannotBeDone() { EngineCannotBeDone("Invalid Id or ENG_ImageManager not correctly initialized"); }

// The decoder's I/O table over a resource stream: the handle it passes back
// is the stream.
const FreeImageIO& StreamIO()
{
    static const FreeImageIO io = [] {
        FreeImageIO table {};
        table.read_proc = [](void* buffer, unsigned size, unsigned count, fi_handle handle) -> unsigned {
            return unsigned(ReadItems(*static_cast<ResourceStream*>(handle), buffer, size, count));
        };
        table.write_proc = [](void*, unsigned, unsigned, fi_handle) -> unsigned { return 0; };
        table.seek_proc = [](fi_handle handle, long offset, int origin) -> int {
            return static_cast<ResourceStream*>(handle)->Seek(offset, origin) ? 0 : -1;
        };
        table.tell_proc = [](fi_handle handle) -> long { return long(static_cast<ResourceStream*>(handle)->Tell()); };
        return table;
    }();
    return io;
}

FREE_IMAGE_FORMAT FileType(ResourceStream& stream)
{
    return FreeImage_GetFileTypeFromHandle(const_cast<FreeImageIO*>(&StreamIO()), &stream, 0);
}

FIBITMAP* LoadBitmap(ResourceStream& stream, FREE_IMAGE_FORMAT type, int flags)
{
    return FreeImage_LoadFromHandle(type, const_cast<FreeImageIO*>(&StreamIO()), &stream, flags);
}

// The largest picture decoded: far beyond any screen of the game, small
// enough that a hostile header cannot make the decoder ask for gigabytes.
constexpr uint64_t kMaxImagePixels = 8192ull * 8192ull;

std::atomic<int> g_pictureSideLimit { 0 };

// The open budget of this thread's data file.
struct OpenBudget {
    bool open = false;
    uint64_t bytes = 0;
    uint64_t spent = 0;
    std::string owner;
};
thread_local OpenBudget t_budget;

// Whether a picture of that size may be decoded: within the pixel cap, the
// renderer's largest texture and the open budget (which it is then charged
// to). A refusal gives its reason.
bool MayDecode(uint64_t width, uint64_t height, std::string& refusal)
{
    if (width == 0 || height == 0 || width * height > kMaxImagePixels) {
        refusal.clear();
        return false;
    }
    const int side = g_pictureSideLimit.load();
    if (side > 0 && (width > uint64_t(side) || height > uint64_t(side))) {
        refusal = "larger (" + std::to_string(width) + "x" + std::to_string(height)
            + ") than the renderer's largest texture (" + std::to_string(side) + "x" + std::to_string(side) + ")";
        return false;
    }
    if (t_budget.open) {
        // Weighed with what its load takes on the way, so that the memory
        // stays within the budget while it loads, not only once it has.
        const uint64_t bytes = width * height * 4;
        if (t_budget.spent + bytes * (1 + PictureBudget::kWorkingCopies) > t_budget.bytes) {
            refusal = "the pictures of " + t_budget.owner + " would take more than its budget of "
                + std::to_string((t_budget.bytes + (1u << 20) - 1) >> 20) + " MB; not loaded";
            return false;
        }
        t_budget.spent += bytes;
    }
    return true;
}

// Reads only the header when the decoder can: false when the picture is
// larger than the game ever needs or may have (see MayDecode).
bool SizeIsReasonable(ResourceStream& stream, FREE_IMAGE_FORMAT type, std::string& refusal)
{
    if (!FreeImage_FIFSupportsNoPixels(type))
        return true;
    FIBITMAP* header = LoadBitmap(stream, type, FIF_LOAD_NOPIXELS);
    if (!header)
        return false;
    const uint64_t width = FreeImage_GetWidth(header);
    const uint64_t height = FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    stream.Seek(0, SEEK_SET);
    return MayDecode(width, height, refusal);
}

// The size in the header of a file of our own decoders' formats, read from
// the stream's first bytes (the stream is left at its start).
bool OwnFormatSize(ResourceStream& stream, const ImageFormat& format, int& width, int& height)
{
    std::vector<uint8_t> header(format.headerBytes);
    const size_t got = stream.Read(header.data(), header.size());
    stream.Seek(0, SEEK_SET);
    return format.ownHeaderSize(header.data(), got, width, height);
}

// A picture read by our own decoder, handed over as the library's bitmap.
// Its size is read from its header and weighed against the limits and the
// budget before the file is read whole and decoded.
FIBITMAP* DecodeOwnFormat(ResourceStream& stream, const ImageFormat& format, std::string& refusal)
{
    int width = 0, height = 0;
    if (!OwnFormatSize(stream, format, width, height)
        || !MayDecode(uint64_t(width), uint64_t(height), refusal))
        return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = stream.Read(chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    DecodedPicture picture;
    if (!format.ownDecoder(bytes.data(), bytes.size(), kMaxImagePixels, picture))
        return nullptr;
    if (picture.width != width || picture.height != height)
        return nullptr;
    FIBITMAP* bitmap = FreeImage_Allocate(picture.width, picture.height, picture.channels * 8,
        FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap)
        return nullptr;
    const size_t rowBytes = size_t(picture.width) * size_t(picture.channels);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.pixels.data() + size_t(y) * rowBytes;
        uint8_t* out = FreeImage_GetScanLine(bitmap, picture.height - 1 - y); // bottom-up rows
        for (int x = 0; x < picture.width; ++x, in += picture.channels, out += picture.channels) {
            out[FI_RGBA_RED] = in[0];
            out[FI_RGBA_GREEN] = in[1];
            out[FI_RGBA_BLUE] = in[2];
            if (picture.channels == 4)
                out[FI_RGBA_ALPHA] = in[3];
        }
    }
    return bitmap;
}

// The game log's reason for an engine log's load error.
std::string WarningReason(const char* error)
{
    const std::string text = error ? error : "";
    if (text == "Image not found")
        return "the content is not a known picture format";
    return "damaged, or too large to decode";
}

// Decodes a bitmap from the stream: the decoder recognises the format from
// the content. Null with the error text on failure.
FIBITMAP* Decode(ResourceStream& stream, const char*& error, std::string& refusal)
{
    const FREE_IMAGE_FORMAT type = FileType(stream);
    const ImageFormat* format = FindLibraryFormat(type);
    if (!format) {
        error = "Image not found";
        return nullptr;
    }
    stream.Seek(0, SEEK_SET);
    if (format->ownDecoder) {
        FIBITMAP* bitmap = DecodeOwnFormat(stream, *format, refusal);
        if (!bitmap)
            error = "Image could not be loaded";
        return bitmap;
    }
    if (!SizeIsReasonable(stream, type, refusal)) {
        error = "Image could not be loaded";
        return nullptr;
    }
    FIBITMAP* bitmap = LoadBitmap(stream, type, 0);
    if (!bitmap || !FreeImage_HasPixels(bitmap) || FreeImage_GetWidth(bitmap) == 0
        || FreeImage_GetHeight(bitmap) == 0) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        error = "Image could not be loaded";
        return nullptr;
    }
    return bitmap;
}

} // namespace

void SetPictureSideLimit(int pixels) { g_pictureSideLimit.store(std::max(0, pixels)); }

int PictureSideLimit() { return g_pictureSideLimit.load(); }

PictureBudget::PictureBudget(uint64_t bytes, std::string owner)
{
    if (t_budget.open)
        return;
    outermost_ = true;
    t_budget.open = true;
    t_budget.bytes = bytes;
    t_budget.spent = 0;
    t_budget.owner = std::move(owner);
}

PictureBudget::~PictureBudget()
{
    if (outermost_)
        t_budget = OpenBudget {};
}

uint64_t PictureBudget::Spent() { return t_budget.open ? t_budget.spent : 0; }

std::mutex& ImageManagerMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool ENG_ImageManager::IsKnownExtension(const std::string& extension)
{
    for (const ImageFormat& format : kImageFormats)
        if (extension == format.extension)
            return true;
    return false;
}

bool ENG_ImageManager::Init()
{
    End();
    std::lock_guard lock(ImageManagerMutex());
    images_.clear();
    EngineLog("Initializing ImageManager", DebugLog::BEGIN);
    EngineLog("Preparing ImageManager", DebugLog::OK);
    initialised = 1;
    EngineLog("ImageManager OK", DebugLog::END);
    return true;
}

void ENG_ImageManager::End()
{
    std::lock_guard lock(ImageManagerMutex());
    if (!initialised)
        return;
    EngineLog("Finalizing ImageManager", DebugLog::BEGIN);
    EngineLog("Freeing images", DebugLog::BEGIN);
    for (ENG_Image* image : images_) {
        if (image->bitmap)
            EngineInfo("Freeing image:", image->name);
        image->ReleasePixels();
    }
    images_.clear();
    images_.shrink_to_fit();
    EngineLog("Images freed", DebugLog::END);
    EngineLog("ImageManager finalized", DebugLog::END);
    initialised = 0;
}

void ENG_ImageManager::Register(ENG_Image* image) { images_.push_back(image); }

size_t ENG_ImageManager::GetImageCount()
{
    std::lock_guard lock(ImageManagerMutex());
    return images_.size();
}

template <class Open>
bool ENG_ImageManager::LoadWith(const std::string& fileName, ENG_Image* image, Open open)
{
    size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    // The picture is decoded outside the mutex, so that a decode on one
    // thread holds up no load on another (a frame of the main thread waits
    // for none of the workers' pictures); the engine log's lines of a load
    // are written together once it is decoded.
    bool decode;
    {
        std::lock_guard lock(ImageManagerMutex());
        decode = initialised && image && !image->pixels && IsKnownExtension(extension);
    }
    const char* error = nullptr;
    std::string refusal;
    FIBITMAP* bitmap = decode ? open(error, refusal) : nullptr;

    std::lock_guard lock(ImageManagerMutex());
    EngineLog("Loading Image", DebugLog::BEGIN);
    EngineInfo("File name:", fileName);
    // Checked again: the manager may have ended, or the record been loaded
    // by another thread, during the decode.
    if (!initialised || !image || image->pixels) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        CannotBeDone();
        return false;
    }
    if (!IsKnownExtension(extension)) {
        EngineLog("Unknown extension", DebugLog::ERROR);
        LogWarning("Image " + fileName + ": not a known picture format");
        return false;
    }
    image->extension = extension;
    EngineInfo("Extension:", extension);

    if (!bitmap) {
        EngineLog(error, DebugLog::ERROR);
        // A missing picture is reported by whoever asked for it.
        if (!refusal.empty())
            LogWarning("Image " + fileName + ": " + refusal);
        else if (std::string(error ? error : "") != "Image File not found")
            LogWarning("Image " + fileName + ": " + WarningReason(error));
        return false;
    }
    image->AdoptBitmap(bitmap);
    image->name = fileName;
    image->redFirst = 0;
    image->flipVertical = 0;
    Register(image);
    EngineInfo("UInt:", std::to_string(image->width) + "x" + std::to_string(image->height));
    EngineInfo("Bpp:", std::to_string(image->bitsPerPixel));
    EngineInfo("Fomart:", ENG_Image::GetFormatName(image->format));
    EngineLog("Image loaded", DebugLog::END);
    return true;
}

bool ENG_ImageManager::Load(const std::string& fileName, ENG_Image* image)
{
    return LoadWith(fileName, image, [&](const char*& error, std::string& refusal) -> FIBITMAP* {
        std::unique_ptr<ResourceStream> stream = OpenResource(fileName);
        if (!stream) {
            error = "Image File not found";
            return nullptr;
        }
        return Decode(*stream, error, refusal);
    });
}

bool ENG_ImageManager::ReadSize(const std::string& fileName, int& width, int& height)
{
    {
        std::lock_guard lock(ImageManagerMutex());
        if (!initialised)
            return false;
    }
    // The header is read outside the mutex, as a load's decode is.
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || !IsKnownExtension(fileName.substr(dot + 1)))
        return false;
    // A probe: a file outside the game's folders is refused silently here,
    // the load that follows says why (once).
    if (!ReadAllowed(fileName, false))
        return false;
    std::unique_ptr<ResourceStream> stream = OpenResource(fileName);
    if (!stream)
        return false;
    const FREE_IMAGE_FORMAT type = FileType(*stream);
    const ImageFormat* format = FindLibraryFormat(type);
    if (format && format->ownHeaderSize) {
        stream->Seek(0, SEEK_SET);
        int w = 0, h = 0;
        if (!OwnFormatSize(*stream, *format, w, h) || uint64_t(w) * uint64_t(h) > kMaxImagePixels)
            return false;
        width = w;
        height = h;
        return true;
    }
    if (!format || format->ownDecoder || !FreeImage_FIFSupportsNoPixels(type))
        return false;
    stream->Seek(0, SEEK_SET);
    FIBITMAP* header = LoadBitmap(*stream, type, FIF_LOAD_NOPIXELS);
    if (!header)
        return false;
    const uint64_t w = FreeImage_GetWidth(header), h = FreeImage_GetHeight(header);
    FreeImage_Unload(header);
    if (w == 0 || h == 0 || w * h > kMaxImagePixels)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

bool ENG_ImageManager::LoadFromMemory(const std::string& fileName, const void* data, size_t size, ENG_Image* image)
{
    return LoadWith(fileName, image, [&](const char*& error, std::string& refusal) -> FIBITMAP* {
        if (!data && size > 0) {
            error = "Image File not found";
            return nullptr;
        }
        return Decode(*ResourceStream::FromMemory(data, size), error, refusal);
    });
}

bool ENG_ImageManager::Create(ENG_Image* image, int width, int height)
{
    // The pixels are allocated outside the mutex, as a load's are decoded.
    bool usable;
    {
        std::lock_guard lock(ImageManagerMutex());
        usable = initialised && image && !image->pixels;
    }
    FIBITMAP* bitmap = usable && width > 0 && height > 0 ? FreeImage_Allocate(width, height, 32) : nullptr;
    std::lock_guard lock(ImageManagerMutex());
    EngineLog("Creating Image", DebugLog::BEGIN);
    if (!initialised || !image || image->pixels) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        CannotBeDone();
        return false;
    }
    if (!bitmap) {
        EngineLog("Image could not be created", DebugLog::ERROR);
        return false;
    }
    image->AdoptBitmap(bitmap);
    image->name = "Image Procedural";
    image->extension.clear();
    Register(image);
    EngineInfo("File name:", image->name);
    EngineInfo("UInt:", std::to_string(image->width) + "x" + std::to_string(image->height));
    EngineInfo("Bpp:", std::to_string(image->bitsPerPixel));
    EngineInfo("Format:", ENG_Image::GetFormatName(image->format));
    EngineLog("Image created", DebugLog::END);
    return true;
}

bool ENG_ImageManager::Free(ENG_Image* image)
{
    std::lock_guard lock(ImageManagerMutex());
    EngineLog("Freeing image", DebugLog::BEGIN);
    auto found = image ? std::find(images_.begin(), images_.end(), image) : images_.end();
    if (!initialised || found == images_.end()) {
        CannotBeDone();
        return false;
    }
    EngineInfo("File name:", image->name);
    images_.erase(found);
    image->ReleasePixels();
    EngineLog("Ok", DebugLog::END);
    return true;
}

bool ENG_ImageManager::Clone(const ENG_Image* source, ENG_Image* destination)
{
    std::lock_guard lock(ImageManagerMutex());
    EngineLog("Duplicating Image", DebugLog::BEGIN);
    if (!initialised || !source || !destination || !source->bitmap || destination->pixels) {
        CannotBeDone();
        return false;
    }
    FIBITMAP* copy = FreeImage_Clone(source->bitmap);
    if (!copy) {
        EngineLog("Image could not be cloned", DebugLog::ERROR);
        return false;
    }
    destination->AdoptBitmap(copy);
    destination->format = source->format;
    destination->extension = source->extension;
    destination->redFirst = source->redFirst;
    destination->flipVertical = source->flipVertical;
    destination->name = "Image cloned";
    Register(destination);
    EngineInfo("File name:", source->name);
    EngineLog("Image duplicated", DebugLog::END);
    return true;
}
