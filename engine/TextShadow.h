#pragma once

#include <cstdint>

// The drop shadow of a text: drawn by rendering (or drawing) the same text a
// second time, moved by the offset, in the shadow colour and alpha.
struct TextShadow {
    bool enabled = false;
    int dx = 0;
    int dy = 0;
    int alpha = 0;      // 0..255
    uint32_t color = 0; // 0x00BBGGRR
};
