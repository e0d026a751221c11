#pragma once

#include "engine/MP_Atlas.h"

#include <cstdint>

class ENG_ImageManager;

// A particle atlas in one OpenGL texture (RGBA, linear filtering, modulated
// by the vertex colours). Frames are decoded with the image loader and put in
// with their bytes as decoded and their rows bottom-up, the layout the
// runtime's texture coordinates expect. Made and used on the main thread;
// without a current context it holds no texture and draws nothing.
class MP_Atlas_WRAP : public MP_Atlas {
public:
    MP_Atlas_WRAP(int atlasWidth, int atlasHeight, ENG_ImageManager* images);

    void DeleteTexture() override;
    void LoadFrame(const particles::AtlasChange& change) override;
    void ClearArea(const particles::AtlasChange& change) override;
    void BindTexture() override;
    void FlushQuads() override;
    void AddQuad(const particles::ParticleQuad& quad) override;
    void SetAdditive(bool on) override;

    int width = 0;
    int height = 0;
    uint32_t texture = 0;

private:
    bool Inside(const particles::AtlasChange& change) const;

    ENG_ImageManager* images_ = nullptr;
};
