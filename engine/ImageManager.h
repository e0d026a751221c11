#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ENG_Image;

// Guards the list of live images and the records handed to the manager: the
// loader thread and the map preloader load images while the main thread
// does. A load's decode and a creation's allocation run outside it, so that
// the threads' decodes do not wait for one another.
std::mutex& ImageManagerMutex();

// Turns image files into in-memory images through the image decoder, creates
// blank images, clones and frees them. Files are read through the pack-aware
// file access, so images inside the resource pack load like loose files.
// The image records belong to their creators; the manager keeps the list of
// those whose pixels are live.
// What a picture may cost before it is decoded (its size is read from its
// header first):
// - no side beyond the renderer's largest texture (the renderer sets it when
//   it starts; 0: not known yet, only the fixed pixel cap applies);
// - within the budget of the data file being loaded on this thread (a level's
//   map and its zoom zones' maps): a picture that would take the decoded
//   pictures of that file past it while it loads (its working copies
//   counted) is refused, with a warning naming the picture and the file, and
//   the load goes on without it.
void SetPictureSideLimit(int pixels);
int PictureSideLimit();
class PictureBudget {
public:
    // A picture takes this many copies of its decoded size besides its own
    // storage while it loads (the decoded picture, its converted pixels and
    // their way into the driver).
    static constexpr uint64_t kWorkingCopies = 3;
    // Opens the budget of a data file for this thread; inside one already
    // open (a zone's map inside its level's) the outer one counts.
    PictureBudget(uint64_t bytes, std::string owner);
    ~PictureBudget();
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;
    // Bytes of decoded pictures counted so far by the open budget.
    static uint64_t Spent();

private:
    bool outermost_ = false;
};

class ENG_ImageManager {
public:
    ~ENG_ImageManager() { End(); }
    bool Init();
    // Unloads the pixels of every image still registered (their records stay
    // with their owners, emptied).
    void End();
    bool IsInitialised() const { return initialised != 0; }

    // Loads a picture file of one of the game's formats ("bmp", "png",
    // "tga", "jpg", "jpeg", "pcx": the format table of ImageManager.cpp).
    // The extension is checked exactly, the format is recognised from the
    // content.
    bool Load(const std::string& fileName, ENG_Image* image);
    // The same from bytes already in memory; fileName gives the extension and
    // the image's name.
    bool LoadFromMemory(const std::string& fileName, const void* data, size_t size, ENG_Image* image);
    // The size of a picture file from its header alone, for the formats
    // whose decoder can read just that; false for the others, for a file
    // that does not open, and for one the decoder would refuse as too large
    // (a load tells why; nothing is logged here, not even a refused path).
    bool ReadSize(const std::string& fileName, int& width, int& height);
    // A blank 32-bit image (pixels not cleared).
    bool Create(ENG_Image* image, int width, int height);
    bool Free(ENG_Image* image);
    bool Clone(const ENG_Image* source, ENG_Image* destination);

    // Images whose pixels are live.
    size_t GetImageCount();

    // Whether a row of the format table carries the extension.
    static bool IsKnownExtension(const std::string& extension);

    uint8_t initialised = 0;

private:
    // Shared steps of both loads, the decode outside the mutex and the rest
    // under it. open reads the bitmap from wherever the caller has it and
    // answers the decoder's error text when it fails ("Image File not
    // found", "Image not found", "Image could not be loaded").
    template <class Open>
    bool LoadWith(const std::string& fileName, ENG_Image* image, Open open);
    void Register(ENG_Image* image);

    std::vector<ENG_Image*> images_;
};
