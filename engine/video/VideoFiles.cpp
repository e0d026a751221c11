/*
 * Opens a video as a byte source the Ogg layer can read and rewind, and serves the files beside
 * it. A missing resource ends as a null source, so callers test the pointer before they read.
 */
#include "engine/video/VideoFiles.h"

#include "app/PakFile.h"
#include "app/ResourceStream.h"
#include "engine/video/OggTheoraStream.h"

#include <cstdio>

namespace {

// The Ogg layer's bytes from a resource stream.
class ResourceVideoSource : public VideoByteSource {
public:
    explicit ResourceVideoSource(std::unique_ptr<ResourceStream> stream) : stream_(std::move(stream)) {}
    size_t Read(uint8_t* buffer, size_t size) override { return stream_->Read(buffer, size); }
    bool Rewind() override { return stream_->Seek(0, SEEK_SET); }

private:
    std::unique_ptr<ResourceStream> stream_;
};

} // namespace

std::unique_ptr<VideoByteSource> OpenVideoFileSource(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::unique_ptr<ResourceStream> stream = OpenResource(path);
    if (!stream)
        return nullptr;
    return std::make_unique<ResourceVideoSource>(std::move(stream));
}

bool VideoFileOpens(const std::string& path) { return ResourceExists(path); }

bool ReadVideoCompanionFile(const std::string& path, std::string& content)
{
    // Cleared before the path is tested, so an empty path leaves no text from an earlier call.
    content.clear();
    return !path.empty() && ReadWholeFile(path, content, kMaxXmlFileBytes);
}

std::string VideoCompanionBase(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "clips.v2/intro" gives an empty base, while
    // "clips/intro.ogv" gives "clips/intro".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(0, dot);
}
