/*
 * Hands out room for particle quads and shrinks or enlarges 32-bit pictures by averaging. NextQuad
 * counts each quad as it gives it out and moves the block when it grows, so a pointer from an
 * earlier call holds only until the next one.
 */
#include "engine/MP_Atlas.h"

#include <algorithm>
#include <cstring>
#include <new>

OpenGLBuffer::OpenGLBuffer()
    : quads_(new (std::nothrow) particles::QuadVertex[size_t(kInitialCapacity) * 4])
    , capacity_(quads_ ? kInitialCapacity : 0)
{
}

OpenGLBuffer& OpenGLBuffer::Global()
{
    static OpenGLBuffer buffer;
    return buffer;
}

particles::QuadVertex* OpenGLBuffer::NextQuad()
{
    if (count_ == capacity_) {
        // The capacity goes 10, 12, 15; the max lets a block of 0, left by a failed first
        // allocation, still grow by one.
        int grown = capacity_ + std::max(1, capacity_ / 4);
        std::unique_ptr<particles::QuadVertex[]> block(new (std::nothrow) particles::QuadVertex[size_t(grown) * 4]);
        if (!block)
            return nullptr;
        if (count_ > 0)
            std::memcpy(block.get(), quads_.get(), size_t(count_) * 4 * sizeof(particles::QuadVertex));
        quads_ = std::move(block);
        capacity_ = grown;
    }
    return quads_.get() + size_t(count_++) * 4;
}

void ScaleFrameBox(const uint8_t* src, int sw, int sh, size_t srcPitch, uint8_t* dst, int dw, int dh)
{
    if (!src || !dst || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    auto span = [](int i, int from, int to, int& first, int& last) {
        // Bounds round outwards: 5 pixels into 2 give 0 to 3 and 2 to 5 (end excluded), so the
        // middle one counts in both. Enlarging 2 into 4 gives each target one source pixel.
        first = int(int64_t(i) * from / to);
        last = int((int64_t(i + 1) * from + to - 1) / to);
        last = std::clamp(last, first + 1, from);
        first = std::min(first, from - 1);
    };
    for (int y = 0; y < dh; ++y) {
        int y0 = 0, y1 = 0;
        span(y, sh, dh, y0, y1);
        for (int x = 0; x < dw; ++x) {
            int x0 = 0, x1 = 0;
            span(x, sw, dw, x0, x1);
            unsigned sum[4] = {};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* p = src + size_t(sy) * srcPitch + size_t(x0) * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
            }
            unsigned n = unsigned((y1 - y0) * (x1 - x0));
            uint8_t* out = dst + (size_t(y) * size_t(dw) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((sum[c] + n / 2) / n);
        }
    }
}
