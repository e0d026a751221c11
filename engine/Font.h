#pragma once

#include "engine/Surface.h"
#include "engine/render/OpenGLRender.h"

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

// A bitmap font: one image holding every character and the rectangle of
// each (its letter table). Loaded by ENG_FontManager::Add, drawn by the
// renderer's BlitText through View().
class ENG_Font {
public:
    ENG_BitmapFontView View() const { return { surface.get(), letters.data(), letters.size() }; }

    std::vector<ENG_FontChar> letters; // exactly letterCount records
    int letterCount = 0;
    std::string name; // the letter table's file name
    std::unique_ptr<ENG_Surface> surface;
};

// The largest letter table accepted.
constexpr int kMaxBitmapFontLetters = 65536;

// Reads a letter table: <font num_characters="n"><char id x y width
// height/>...</font>. Fills exactly n records (ids stored as their low byte,
// records without a char element stay zero, char elements past the n-th are
// not read). False with the error text on the first problem.
bool ParseBitmapFont(const tinyxml2::XMLDocument& document, std::vector<ENG_FontChar>& letters,
    std::string& error);
