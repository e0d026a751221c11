// Makes a bitmap font (an image with power-of-two sides and its letter
// table) from a TrueType font:
//
//   mkbitmapfont <font.ttf> <pixel size> <out.png> <out.xml> [first last]
//
// Every character from first to last (default 32 to 126) gets a cell as wide
// as its advance and as high as the font's line; the letters are white with
// their coverage as alpha. The renderer draws the pixels x + 1 .. x + width of
// a letter record, so each record starts one pixel left of and above its
// cell.
#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Cell {
    int code = 0;
    int x = 0, y = 0, width = 0;
};

int NextPowerOfTwo(int value)
{
    int p = 1;
    while (p < value)
        p *= 2;
    return p;
}

int Fail(const std::string& text)
{
    std::fprintf(stderr, "mkbitmapfont: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 7)
        return Fail("usage: mkbitmapfont <font.ttf> <pixel size> <out.png> <out.xml> [first last]");
    const int size = std::atoi(argv[2]);
    const int first = argc == 7 ? std::atoi(argv[5]) : 32;
    const int last = argc == 7 ? std::atoi(argv[6]) : 126;
    if (size < 4 || size > 256 || first < 0 || last > 255 || first > last)
        return Fail("bad size or character range");

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face))
        return Fail(std::string("cannot open ") + argv[1]);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);

    // Rows of cells 256 pixels wide, one pixel apart.
    const int imageWidth = 256;
    std::vector<Cell> cells;
    int x = 1, y = 1;
    for (int code = first; code <= last; ++code) {
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_DEFAULT))
            continue;
        Cell cell;
        cell.code = code;
        cell.width = int(face->glyph->advance.x >> 6);
        if (cell.width <= 0)
            continue;
        if (x + cell.width + 1 > imageWidth) {
            x = 1;
            y += lineHeight + 1;
        }
        cell.x = x;
        cell.y = y;
        cells.push_back(cell);
        x += cell.width + 1;
    }
    const int imageHeight = NextPowerOfTwo(y + lineHeight + 1);

    FIBITMAP* image = FreeImage_Allocate(imageWidth, imageHeight, 32);
    if (!image)
        return Fail("cannot allocate the image");
    for (int row = 0; row < imageHeight; ++row) {
        BYTE* p = FreeImage_GetScanLine(image, row);
        for (int col = 0; col < imageWidth; ++col, p += 4) {
            p[FI_RGBA_RED] = p[FI_RGBA_GREEN] = p[FI_RGBA_BLUE] = 255;
            p[FI_RGBA_ALPHA] = 0;
        }
    }
    for (const Cell& cell : cells) {
        if (FT_Load_Char(face, FT_ULong(cell.code), FT_LOAD_RENDER))
            continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int left = cell.x + face->glyph->bitmap_left;
        const int top = cell.y + ascent - face->glyph->bitmap_top;
        for (unsigned r = 0; r < bitmap.rows; ++r)
            for (unsigned c = 0; c < bitmap.width; ++c) {
                const int px = left + int(c), py = top + int(r);
                // Keep each letter inside its own cell.
                if (px < cell.x || px >= cell.x + cell.width || py < cell.y || py >= cell.y + lineHeight)
                    continue;
                BYTE* p = FreeImage_GetScanLine(image, imageHeight - 1 - py) + px * 4;
                p[FI_RGBA_ALPHA] = bitmap.buffer[r * unsigned(bitmap.pitch) + c];
            }
    }
    const bool saved = FreeImage_Save(FIF_PNG, image, argv[3], 0);
    FreeImage_Unload(image);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!saved)
        return Fail(std::string("cannot write ") + argv[3]);

    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement("font");
    root->SetAttribute("num_characters", int(cells.size()));
    document.InsertEndChild(root);
    for (const Cell& cell : cells) {
        tinyxml2::XMLElement* element = document.NewElement("char");
        element->SetAttribute("id", cell.code);
        element->SetAttribute("x", cell.x - 1);
        element->SetAttribute("y", cell.y - 1);
        element->SetAttribute("width", cell.width);
        element->SetAttribute("height", lineHeight);
        root->InsertEndChild(element);
    }
    if (document.SaveFile(argv[4]) != tinyxml2::XML_SUCCESS)
        return Fail(std::string("cannot write ") + argv[4]);
    std::printf("%zu letters, %dx%d\n", cells.size(), imageWidth, imageHeight);
    return 0;
}
