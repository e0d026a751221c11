#pragma once

#include "platform/particles/ParticleRuntime.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MP_Emitter;

// The one growable block of particle quads every emitter draws through. A
// quad is four 20-byte vertices (x, y, u, v, colour bytes red, green, blue,
// alpha). Flushing empties it without freeing it, so drawing allocates only
// when a list is larger than any before. Main thread only.
class OpenGLBuffer {
public:
    static constexpr int kInitialCapacity = 10;

    OpenGLBuffer();

    // The process-wide buffer.
    static OpenGLBuffer& Global();

    // The next free quad (four vertices), growing the block by a quarter of
    // its capacity when it is full. Null, nothing counted, when the block
    // cannot grow.
    particles::QuadVertex* NextQuad();
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    const particles::QuadVertex* Vertices() const { return quads_.get(); }
    // Forgets the quads held (the capacity stays).
    void Clear() { count_ = 0; }

private:
    std::unique_ptr<particles::QuadVertex[]> quads_;
    int count_ = 0;
    int capacity_ = 0;
};

// One texture atlas the particle runtime packs emitter images into, and the
// drawing of the quads that show them. The runtime decides when atlases are
// made, filled, cleared and deleted (MP_Manager::RefreshAtlases).
class MP_Atlas {
public:
    virtual ~MP_Atlas() = default;
    virtual void DeleteTexture() = 0;
    // Decodes the change's image bytes and puts them at its area.
    virtual void LoadFrame(const particles::AtlasChange& change) = 0;
    virtual void ClearArea(const particles::AtlasChange& change) {}
    virtual void BeginEmitter(MP_Emitter& emitter) {}
    virtual void EndEmitter(MP_Emitter& emitter) {}
    virtual void BindTexture() {}
    // Draws the quads of the buffer and empties it.
    virtual void FlushQuads() {}
    virtual void AddQuad(const particles::ParticleQuad& quad) = 0;
    virtual void SetAdditive(bool on) = 0;
};

// Box-filters a 32-bit picture of sw x sh pixels (rows srcPitch bytes apart)
// into dw x dh pixels, rows packed. Each target pixel averages the source
// pixels under it (at least the nearest one when enlarging). Rows keep the
// order they have.
void ScaleFrameBox(const uint8_t* src, int sw, int sh, size_t srcPitch, uint8_t* dst, int dw, int dh);
