#include "engine/render/ParticleAtlas.h"

#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/render/GLState.h"
#include "engine/render/Render.h"
#include "engine/render/Textures.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr GLsizei kStride = sizeof(particles::QuadVertex);
static_assert(kStride == 20);

// Atlas texels are cleared a band of rows at a time from one block of zeros
// of this size at most, kept for the next clear: a block as large as the
// atlas would hold its size in memory (a page read for the first time is
// resident as one written).
constexpr size_t kZeroBytes = size_t(256) << 10;

// At least bytes of zeros (null when no memory is left), on the thread that
// draws.
const uint8_t* Zeros(size_t bytes)
{
    static void* block = nullptr;
    static size_t size = 0;
    if (bytes > size) {
        std::free(block);
        block = std::calloc(bytes, 1);
        size = block ? bytes : 0;
    }
    return static_cast<const uint8_t*>(block);
}

// Clears width x height texels at (x, y) of the texture; false when no
// memory for the zeros is left or the driver refused.
bool ClearTexels(uint32_t texture, int x, int y, int width, int height)
{
    const size_t rowBytes = size_t(width) * 4;
    const int bandRows = int(std::clamp(kZeroBytes / rowBytes, size_t(1), size_t(height)));
    const uint8_t* zeros = Zeros(size_t(bandRows) * rowBytes);
    if (!zeros)
        return false;
    for (int row = 0; row < height; row += bandRows)
        if (!ENG_Textures::UpdateRegion(texture, x, y + row, width, std::min(bandRows, height - row),
                ENG_Textures::Format::RGBA, ENG_Textures::PixelType::UnsignedByte, zeros))
            return false;
    return true;
}

} // namespace

MP_Atlas_WRAP::MP_Atlas_WRAP(int atlasWidth, int atlasHeight, ENG_ImageManager* images)
    : width(atlasWidth), height(atlasHeight), images_(images)
{
    if (width <= 0 || height <= 0)
        return;
    // Every level loads its particles afresh and so makes its atlas again:
    // the last level's atlas of the same size, freed a moment ago, is used
    // again (CreateToFill), cleared.
    texture = ENG_Textures::CreateToFill(width, height, ENG_Textures::Format::RGBA,
        ENG_Textures::PixelType::UnsignedByte);
    if (texture == 0)
        return;
    if (!ClearTexels(texture, 0, 0, width, height)) {
        DeleteTexture();
        return;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void MP_Atlas_WRAP::DeleteTexture()
{
    if (texture == 0)
        return;
    ENG_Textures::Delete(1, &texture);
    texture = 0;
}

bool MP_Atlas_WRAP::Inside(const particles::AtlasChange& change) const
{
    return change.width > 0 && change.height > 0 && change.x >= 0 && change.y >= 0
        && change.x <= width - change.width && change.y <= height - change.height;
}

void MP_Atlas_WRAP::LoadFrame(const particles::AtlasChange& change)
{
    if (!change.data || change.size == 0 || texture == 0 || !images_ || !Inside(change))
        return;
    ENG_Image image;
    if (!images_->LoadFromMemory("particle.png", change.data, change.size, &image))
        return;
    image.ConvertTo32();
    if (image.pixels && image.bitsPerPixel == 32 && image.width > 0 && image.height > 0) {
        // Rows stay bottom-up and the bytes in the decoder's blue-first
        // order, which is what the upload declares.
        const uint8_t* pixels = image.pixels;
        std::vector<uint8_t> packed;
        if (image.width != change.width || image.height != change.height
            || image.pitch != uint32_t(image.width) * 4) {
            packed.resize(size_t(change.width) * size_t(change.height) * 4);
            ScaleFrameBox(image.pixels, image.width, image.height, image.pitch, packed.data(), change.width,
                change.height);
            pixels = packed.data();
        }
        ENG_Textures::UpdateRegion(texture, change.x, change.y, change.width, change.height,
            ENG_Textures::Format::BGRA, ENG_Textures::PixelType::UnsignedByte, pixels);
    }
    images_->Free(&image);
}

void MP_Atlas_WRAP::ClearArea(const particles::AtlasChange& change)
{
    if (texture == 0 || !Inside(change))
        return;
    ClearTexels(texture, change.x, change.y, change.width, change.height);
}

void MP_Atlas_WRAP::BindTexture()
{
    if (texture != 0)
        GLState::Get().BindTexture(texture);
}

void MP_Atlas_WRAP::SetAdditive(bool on)
{
    if (texture == 0)
        return;
    GLState& gl = GLState::Get();
    gl.Enable(GLState::Blend, true);
    gl.BlendFunc(GL_SRC_ALPHA, on ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void MP_Atlas_WRAP::AddQuad(const particles::ParticleQuad& quad)
{
    if (particles::QuadVertex* vertices = OpenGLBuffer::Global().NextQuad())
        particles::ToQuadVertices(quad, vertices);
}

void MP_Atlas_WRAP::FlushQuads()
{
    OpenGLBuffer& buffer = OpenGLBuffer::Global();
    if (buffer.Count() == 0)
        return;
    if (texture != 0) {
        const auto* base = reinterpret_cast<const uint8_t*>(buffer.Vertices());
        GLState& gl = GLState::Get();
        // The quads are placed by the emitter's entity matrix, which the
        // renderer keeps.
        ENG_Render* render = ENG_Render::Current();
        if (render && render->backEnd)
            gl.PrepareDirectDraw(render->backEnd->ModelView());
        else
            gl.PrepareDirectDraw();
        gl.ClientArrays(true, true, true);
        gl.VertexPointer(2, GL_FLOAT, kStride, base);
        gl.TexCoordPointer(2, GL_FLOAT, kStride, base + 8);
        gl.ColorPointer(4, GL_UNSIGNED_BYTE, kStride, base + 16);
        gl.DrawArrays(GL_QUADS, 0, buffer.Count() * 4);
    }
    buffer.Clear();
}
