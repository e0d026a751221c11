#include "app/ResourceStream.h"

#include "app/PakInterface.h"
#include "app/ResourcePaths.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

namespace fs = std::filesystem;

ResourceStream::~ResourceStream()
{
    if (disk_)
        std::fclose(disk_);
}

std::unique_ptr<ResourceStream> ResourceStream::FromMemory(const void* data, size_t size)
{
    std::unique_ptr<ResourceStream> stream(new ResourceStream);
    stream->memory_ = static_cast<const uint8_t*>(data);
    stream->memorySize_ = int64_t(std::min<uint64_t>(size, uint64_t(std::numeric_limits<int64_t>::max())));
    return stream;
}

size_t ResourceStream::Read(void* buffer, size_t bytes)
{
    if (!buffer || bytes == 0)
        return 0;
    if (disk_)
        return std::fread(buffer, 1, bytes, disk_);
    const int64_t size = Size();
    if (position_ >= size)
        return 0;
    const size_t count = size_t(std::min<uint64_t>(bytes, uint64_t(size - position_)));
    if (entry_)
        reader_->ReadEntry(*entry_, position_, static_cast<uint8_t*>(buffer), count);
    else
        std::memcpy(buffer, memory_ + position_, count);
    position_ += int64_t(count);
    return count;
}

bool ResourceStream::Seek(int64_t offset, int origin)
{
    if (disk_)
        return fseeko(disk_, off_t(offset), origin) == 0;
    const int64_t size = Size();
    int64_t base = position_;
    bool move = true;
    if (origin == SEEK_SET)
        base = 0;
    else if (origin == SEEK_END)
        base = size;
    else if (origin != SEEK_CUR)
        move = false;
    int64_t target = base;
    const bool overflow = move && __builtin_add_overflow(base, offset, &target);
    if (!entry_) {
        // Memory: any position from the start on, as a file allows.
        if (!move || overflow || target < 0)
            return false;
        position_ = target;
        return true;
    }
    if (overflow)
        target = offset < 0 ? 0 : size;
    position_ = std::clamp<int64_t>(target, 0, size);
    return true;
}

int64_t ResourceStream::Tell() const
{
    if (disk_)
        return int64_t(ftello(disk_));
    return position_;
}

int64_t ResourceStream::Size() const
{
    if (entry_)
        return entry_->size;
    if (disk_) {
        struct stat info {};
        if (fstat(fileno(disk_), &info) != 0)
            return -1;
        return int64_t(info.st_size);
    }
    return memorySize_;
}

bool ResourceStream::AtEnd() const
{
    if (disk_)
        return std::feof(disk_) != 0;
    return position_ >= Size();
}

std::unique_ptr<ResourceStream> OpenDiskStream(const std::string& name, const std::string& mode)
{
    std::FILE* disk = OpenDiskFile(name, mode);
    if (!disk)
        return nullptr;
    std::unique_ptr<ResourceStream> stream(new ResourceStream);
    stream->disk_ = disk;
    return stream;
}

std::unique_ptr<ResourceStream> OpenResource(const std::string& name)
{
    if (const PakInterface* reader = PakInterface::Instance())
        return reader->OpenStream(name, "rb");
    return OpenDiskStream(name, "rb");
}

bool ResourceExists(const std::string& name)
{
    // Outside the game's folders nothing exists for it (asked silently: an
    // existence check is a probe, the open that follows says why).
    if (name.empty() || !ReadAllowed(name, false))
        return false;
    if (const PakInterface* reader = PakInterface::Instance())
        if (reader->FindEntry(name))
            return true;
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return true;
    std::string found = FindPathIgnoreCase(path);
    return !found.empty() && found != path && fs::is_regular_file(found, ec);
}

size_t ReadItems(ResourceStream& stream, void* buffer, size_t itemSize, size_t itemCount)
{
    if (!buffer || itemSize == 0 || itemCount == 0)
        return 0;
    const size_t wanted
        = itemCount > std::numeric_limits<size_t>::max() / itemSize ? std::numeric_limits<size_t>::max() : itemSize * itemCount;
    return stream.Read(buffer, wanted) / itemSize;
}
