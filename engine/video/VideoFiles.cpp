#include "engine/video/VideoFiles.h"

#include "app/PakFile.h"
#include "engine/video/OggTheoraStream.h"

#include <cstdio>

namespace {

class PakVideoSource : public VideoByteSource {
public:
    explicit PakVideoSource(PakFile* file) : file_(file) {}
    ~PakVideoSource() override { PakClose(file_); }
    size_t Read(uint8_t* buffer, size_t size) override { return PakRead(buffer, 1, size, file_); }
    bool Rewind() override { return PakSeek(file_, 0, SEEK_SET) == 0; }

private:
    PakFile* file_;
};

} // namespace

std::unique_ptr<VideoByteSource> OpenVideoFileSource(const std::string& path)
{
    if (path.empty())
        return nullptr;
    PakFile* file = PakOpen(path, "rb");
    if (!file)
        return nullptr;
    return std::make_unique<PakVideoSource>(file);
}

bool VideoFileOpens(const std::string& path)
{
    return OpenVideoFileSource(path) != nullptr;
}

bool ReadVideoCompanionFile(const std::string& path, std::string& content)
{
    content.clear();
    return !path.empty() && ReadWholeFile(path, content);
}

std::string VideoCompanionBase(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(0, dot);
}
