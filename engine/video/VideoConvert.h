#pragma once

#include <cstdint>

// One plane of a decoded frame: `data` points at its top row; `stride` is
// the distance in bytes from one row to the next (negative when the rows
// are stored bottom-up).
struct VideoPlane {
    const uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// A decoded Y'CbCr frame and the visible picture inside it.
struct VideoPicture {
    VideoPlane planes[3]; // luma, blue difference, red difference
    int picX = 0;         // picture offset in the luma plane, from the top left
    int picY = 0;
    int width = 0;        // picture size
    int height = 0;
    int chromaShiftX = 1; // chroma sample of luma (x, y) is (x >> shiftX, y >> shiftY)
    int chromaShiftY = 1;
};

// Green-screen keying of a video without an alpha companion.
struct VideoColourKey {
    bool on = false;
    int first = 0;  // least |G - R| of a spill pixel
    int second = 0; // pixels greener than this become transparent
    int third = 0;  // least |G - B| of a spill pixel
};

// Integer BT.601 (studio range) conversion of the picture into
// width x height 32-bit pixels alpha << 24 | R << 16 | G << 8 | B, written
// bottom row first (as images keep their rows). The alpha comes from the
// red of `alpha` (a picture of the same size) when given, else from the
// colour key when it is on, else it is 255.
void ConvertVideoPicture(const VideoPicture& colour, const VideoPicture* alpha, const VideoColourKey& key,
    uint32_t* out);
