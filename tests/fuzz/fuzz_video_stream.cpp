// Feeds arbitrary bytes to the Ogg/Theora reader as a video file: reads the
// headers, decodes a few pictures (their frame numbers must go forward), converts them (plain, keyed and with
// themselves as alpha), rewinds and decodes again.

#include "engine/video/OggTheoraStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OggTheoraStream stream;
    if (!stream.Open(std::make_unique<MemoryVideoSource>(std::string(reinterpret_cast<const char*>(data), size))))
        return 0;
    // Big pictures are valid but slow to convert under the sanitizers.
    const bool convert = int64_t(stream.Width()) * stream.Height() <= 512 * 512;
    std::vector<uint32_t> pixels(convert ? size_t(stream.Width()) * size_t(stream.Height()) : 0);
    const VideoColourKey key { true, 30, 120, 30 };
    for (int pass = 0; pass < 2; ++pass) {
        int64_t last = -1;
        for (int i = 0; i < 6 && stream.NextFrameNumber() >= 0 && stream.DecodeFrame() == OggTheoraStream::Result::Frame; ++i) {
            // Frame numbers only go forward, whatever the granule positions say.
            if (stream.FrameNumber() <= last)
                __builtin_trap();
            last = stream.FrameNumber();
            if (!convert)
                continue;
            ConvertVideoPicture(stream.Picture(), nullptr, {}, pixels.data());
            ConvertVideoPicture(stream.Picture(), nullptr, key, pixels.data());
            ConvertVideoPicture(stream.Picture(), &stream.Picture(), {}, pixels.data());
        }
        if (!stream.Rewind())
            break;
    }
    return 0;
}
