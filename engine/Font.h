#pragma once

#include "engine/Surface.h"
#include "engine/render/OpenGLRender.h"

#include <memory>
#include <string>
#include <vector>

// A bitmap font: one image holding every character and the rectangle of
// each. (Loading comes with the bitmap-font code.)
class ENG_Font {
public:
    ENG_BitmapFontView View() const { return { surface.get(), letters.data(), letters.size() }; }

    std::vector<ENG_FontChar> letters;
    int letterCount = 0;
    std::string name;
    std::unique_ptr<ENG_Surface> surface;
};
