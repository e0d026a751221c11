#include "engine/video/VideoFiles.h"

#include "engine/video/OggTheoraStream.h"

#include <cstdio>

namespace {

class StdioVideoSource : public VideoByteSource {
public:
    explicit StdioVideoSource(std::FILE* file) : file_(file) {}
    ~StdioVideoSource() override { std::fclose(file_); }
    size_t Read(uint8_t* buffer, size_t size) override { return std::fread(buffer, 1, size, file_); }
    bool Rewind() override { return std::fseek(file_, 0, SEEK_SET) == 0; }

private:
    std::FILE* file_;
};

} // namespace

std::unique_ptr<VideoByteSource> OpenVideoFileSource(const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::make_unique<StdioVideoSource>(file);
}

bool VideoFileOpens(const std::string& path)
{
    return OpenVideoFileSource(path) != nullptr;
}

bool ReadVideoCompanionFile(const std::string& path, std::string& content)
{
    content.clear();
    auto source = OpenVideoFileSource(path);
    if (!source)
        return false;
    uint8_t block[8192];
    size_t n;
    while ((n = source->Read(block, sizeof block)) > 0)
        content.append(reinterpret_cast<const char*>(block), n);
    return true;
}

std::string VideoCompanionBase(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(0, dot);
}
