// A TrueType font file of any content: the font loader opens it at a pixel
// size, then the glyphs of a text are rasterised, measured, wrapped and
// rendered into an image.
#include "engine/Image.h"
#include "engine/ImageManager.h"
#include "engine/TTFFont.h"
#include "engine/TTFFontManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Opens the input as a font file and runs a fixed text through glyph loading, measuring, wrapping
// and rendering. The managers are created on the first call and kept, while the font itself is
// dropped after each input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path
        = (std::filesystem::temp_directory_path() / ("fuzz_ttf_font_" + std::to_string(getpid()) + ".ttf")).string();
    static ENG_ImageManager* images = [] {
        auto* made = new ENG_ImageManager();
        made->Init();
        static Owned<TTF_FontManager> fonts;
        fonts.Make().Start(nullptr, made, nullptr);
        std::atexit([] { std::remove(path.c_str()); });
        return made;
    }();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    TTF_FontManager* fonts = TTF_FontManager::Instance();
    // The input's length sets the size, from 5 to 44 pixels, and both flags below: 83 bytes give 8
    // pixels with both flags false.
    const int pixelSize = 5 + int(size % 40);
    if (fonts->AddFont(pixelSize, "fuzz", path, size % 2 == 0, size % 3 == 0)) {
        TTF_Font* font = fonts->GetFont("fuzz");
        // Mixes accented, Chinese and Hebrew letters, a combining accent, a line break and a tab,
        // so one text covers several layout cases.
        const std::wstring text = L"Ag \u00e9\u4e00\u05d0\nW\u0301x\tyz";
        font->LoadGlyphs(text);
        font->GetTextWidth(text, 0.0f, true);
        font->GetTextWidth(text, 90.0f, false);
        font->WrapText(text, 40, true, 0.0f, true);
        TTF_RenderRequest request;
        request.imageWidth = 64;
        request.imageHeight = 48;
        request.flags |= TTF_WRAP;
        if (ENG_Image* image = font->RenderTextImage(text, request)) {
            images->Free(image);
            delete image;
        }
    }
    // Runs even when the font was refused, so the next input can add its own under the same name.
    fonts->Clear();
    return 0;
}
