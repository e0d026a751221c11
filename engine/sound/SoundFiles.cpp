#include "engine/sound/SoundFiles.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"

#include <cstdio>

namespace {

// The audio library's file callbacks over an open pack-aware file.
void PakCloseCallback(void* user) { PakClose(static_cast<PakFile*>(user)); }

uint64_t PakLengthCallback(void* user)
{
    auto* file = static_cast<PakFile*>(user);
    if (PakSeek(file, 0, SEEK_END) != 0)
        return 0;
    int64_t length = PakTell(file);
    return length < 0 ? 0 : uint64_t(length);
}

uint32_t PakReadCallback(void* buffer, uint32_t length, void* user)
{
    return uint32_t(PakRead(buffer, 1, length, static_cast<PakFile*>(user)));
}

bool PakSeekCallback(uint64_t offset, void* user)
{
    return PakSeek(static_cast<PakFile*>(user), int64_t(offset), SEEK_SET) == 0;
}

const audio::FileCallbacks kPakCallbacks {PakCloseCallback, PakLengthCallback, PakReadCallback, PakSeekCallback};

} // namespace

std::string SoundFilePath(const std::string& file) { return ExpandResourcesPrefix(file); }

audio::Handle OpenSoundStream(const std::string& path, bool* opened)
{
    PakFile* file = PakOpen(path, "rb");
    *opened = file != nullptr;
    if (!file)
        return 0;
    PakSeek(file, 0, SEEK_SET);
    return audio::OpenStream(kPakCallbacks, file);
}

bool LoadSoundListDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    return LoadXmlFile(document, path);
}
