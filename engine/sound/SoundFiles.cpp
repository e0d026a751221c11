/*
 * Lets the audio library read sounds through the resource layer. Four callbacks treat the user
 * pointer as a ResourceStream, and opening a sound hands the library both the callbacks and the
 * stream. The XML sound list is loaded here too, with a warning when that fails.
 */
#include "engine/sound/SoundFiles.h"

#include "app/PakFile.h"
#include "app/ResourceStream.h"
#include "app/ResourcePaths.h"

#include <cstdio>

namespace {

// The audio library's file callbacks over a resource stream it owns.
ResourceStream& Stream(void* user) { return *static_cast<ResourceStream*>(user); }

void CloseCallback(void* user) { delete static_cast<ResourceStream*>(user); }

// Leaves the read position at the end, as the library allows.
uint64_t LengthCallback(void* user)
{
    if (!Stream(user).Seek(0, SEEK_END))
        return 0;
    int64_t length = Stream(user).Tell();
    // A negative Tell would turn into a huge unsigned length, so it is answered as 0.
    return length < 0 ? 0 : uint64_t(length);
}

uint32_t ReadCallback(void* buffer, uint32_t length, void* user) { return uint32_t(Stream(user).Read(buffer, length)); }

bool SeekCallback(uint64_t offset, void* user) { return Stream(user).Seek(int64_t(offset), SEEK_SET); }

const audio::FileCallbacks kStreamCallbacks {CloseCallback, LengthCallback, ReadCallback, SeekCallback};

} // namespace

std::string SoundFilePath(const std::string& file) { return ExpandResourcesPrefix(file); }

audio::Handle OpenSoundStream(const std::string& path, bool* opened)
{
    std::unique_ptr<ResourceStream> stream = OpenResource(path);
    *opened = stream != nullptr;
    if (!stream)
        return 0;
    // release() leaves CloseCallback as the one place that deletes the stream; a unique_ptr still
    // holding it would delete it a second time.
    return audio::OpenStream(kStreamCallbacks, stream.release());
}

bool LoadSoundListDocument(tinyxml2::XMLDocument& document, const std::string& path)
{
    if (LoadXmlFile(document, path))
        return true;
    WarnXmlLoadFailure(document, path, true);
    return false;
}
