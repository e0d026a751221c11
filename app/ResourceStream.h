#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class PakInterface;
struct PakEntry;

// One open resource, read the same way wherever its bytes are: a file inside
// the resource pack (unscrambled from the pack's mapping), a file on disk, or
// bytes the caller already holds in memory. Every loader and every library
// adapter (images, video, sound, fonts, XML) reads through it.
//
// Owned by whoever opened it; closing is destroying it. One thread at a time
// uses a stream; many streams may be open on many threads at once. A pack
// stream refers to the pack reader it came from, which outlives it (the
// program's reader lives until the process exits).
class ResourceStream {
public:
    ~ResourceStream();
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;

    // A stream over bytes that stay the caller's and must outlive it.
    static std::unique_ptr<ResourceStream> FromMemory(const void* data, size_t size);

    // Copies up to `bytes` bytes from the read position; the number copied
    // (0 at the end, or on a read error).
    size_t Read(void* buffer, size_t bytes);
    // Moves the read position (origin SEEK_SET, SEEK_CUR or SEEK_END, as the
    // standard seek counts). A pack stream clamps the position to 0 ... size
    // and always succeeds; a disk stream answers the standard seek; a memory
    // stream refuses a position before the start.
    bool Seek(int64_t offset, int origin = SEEK_SET);
    int64_t Tell() const;
    // The length in bytes; -1 when it cannot be told.
    int64_t Size() const;
    // Whether the read position is at (or past) the end.
    bool AtEnd() const;

    // The pack entry served; null for a disk or memory stream.
    const PakEntry* Entry() const { return entry_; }
    // The standard file of a disk stream; null otherwise.
    std::FILE* DiskFile() const { return disk_; }

private:
    friend class PakInterface;
    friend std::unique_ptr<ResourceStream> OpenDiskStream(const std::string& name, const std::string& mode);

    ResourceStream() = default;

    const PakInterface* reader_ = nullptr;
    const PakEntry* entry_ = nullptr;
    std::FILE* disk_ = nullptr;
    const uint8_t* memory_ = nullptr;
    int64_t memorySize_ = 0;
    int64_t position_ = 0; // pack and memory streams
};

// Opens a resource for reading: from the active pack reader
// (PakInterface::Instance) when the pack holds the name, else from disk,
// where "\" counts as a separator and a name not found with its exact letter
// case is looked up ignoring case. Null when it cannot be opened.
std::unique_ptr<ResourceStream> OpenResource(const std::string& name);

// Whether OpenResource would find a file of that name: asks the pack's
// directory and the file system, and opens nothing. A folder is not a file.
bool ResourceExists(const std::string& name);

// A file on disk opened with a standard mode ("rb", "w", ...), found like
// OpenResource finds disk files; null when it cannot be opened. The
// pack-aware open uses it for the modes that never read from the pack.
std::unique_ptr<ResourceStream> OpenDiskStream(const std::string& name, const std::string& mode);

// Reads whole items of itemSize bytes: the number of whole items read (a
// trailing part item is copied and consumed but not counted). Nothing is read
// for a null buffer or an item size or count of 0.
size_t ReadItems(ResourceStream& stream, void* buffer, size_t itemSize, size_t itemCount);
