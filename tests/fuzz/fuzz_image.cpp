// Feeds arbitrary bytes to the image loader as a picture file, then runs the
// pixel operations and lays the picture out in texture blocks (without a GL
// context the upload is only queued, and dropped here).

#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/Surface.h"
#include "engine/TextureBuilder.h"
#include "engine/render/Textures.h"

#include <cstddef>
#include <cstdint>

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ENG_ImageManager* images = [] {
        auto* manager = new ENG_ImageManager();
        manager->Init();
        return manager;
    }();
    static const char* const names[] = { "a.png", "a.bmp", "a.tga", "a.jpg", "a.pcx", "a.jpeg" };
    const char* name = names[size ? data[0] % 6 : 0];

    ENG_Image image;
    if (!images->LoadFromMemory(name, data, size, &image))
        return 0;
    // Huge pictures only cost time in the pixel work below, whose code
    // does not depend on the size: keep the fuzzer fast on them.
    if (uint64_t(image.width) * uint64_t(image.height) > 1024u * 1024u) {
        images->Free(&image);
        return 0;
    }
    uint8_t r, g, b, a;
    image.GetPixel(0, 0, r, g, b, a);
    image.GetPixel(image.width - 1, image.height - 1, r, g, b, a);
    image.SetPixel(image.width / 2, image.height / 2, 1, 2, 3, 4);

    ENG_Image copy;
    if (images->Clone(&image, &copy)) {
        copy.ConvertBpp(8);
        copy.FillColor(9, 8, 7, 6);
        images->Free(&copy);
    }

    image.ConvertTo32();
    image.PremultiplyAlpha();
    OpenGLTextureBuilder builder(images, nullptr);
    builder.SetMaxTextureSize(64);
    for (int type : { ENG_ALPHA, ENG_OPAQUE }) {
        ENG_Surface surface;
        builder.BuildTextures(&surface, &image, 0, 0, type, ENG_32);
        surface.IsTransparentAt(0, 0);
    }
    ENG_Textures::DiscardPending();
    images->Free(&image);
    return 0;
}
