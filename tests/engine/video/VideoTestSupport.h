#pragma once

#include "engine/video/Video.h"

#include <functional>
#include <string>

namespace vt {

// The bytes of a fixture under tests/data/video/.
std::string Fixture(const std::string& name);

// Re-muxes the first logical stream of an Ogg file after `edit` has seen (and
// may have changed) each of its packets, numbered from 0. The three headers
// get pages of their own, as encoders write them.
std::string RewritePackets(const std::string& ogg, const std::function<void(int, std::string&)>& edit);

// Writes a big-endian field into the identification header of a Theora
// stream (byte offsets: picture width 14, height 17 (3 bytes each), x 20,
// y from the bottom 21 (1 byte), frame rate numerator 22, denominator 26 (4
// bytes)).
std::string PatchIdentHeader(const std::string& ogg, int offset, int bytes, uint32_t value);

// Copies a fixture to a folder under another name.
std::string CopyFixture(const std::string& name, const std::string& folder, const std::string& as);

struct CompleteCounter : VideoEventsListener {
    int calls = 0;
    std::function<void()> then;
    void OnVideoComplete() override
    {
        ++calls;
        if (then)
            then();
    }
};

// The grey level (0..255) of a picture pixel, from its red.
inline int Red(uint32_t pixel) { return int(pixel >> 16) & 0xff; }
inline int Green(uint32_t pixel) { return int(pixel >> 8) & 0xff; }
inline int Blue(uint32_t pixel) { return int(pixel) & 0xff; }
inline int Alpha(uint32_t pixel) { return int(pixel >> 24) & 0xff; }

} // namespace vt
