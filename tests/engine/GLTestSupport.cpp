/*
 * Gives GL tests a shared renderer and window, a known starting picture, pixel readback and small
 * textured surfaces. The first suite creates the static renderer and later suites reuse it; before
 * each test its context is made current, the default state set and the view reset. Readback takes
 * the back buffer, so it has to happen before a buffer swap. The surface builders make GL calls
 * too, so they need that context as well.
 */
#include "tests/engine/GLTestSupport.h"

#include "engine/render/GLState.h"
#include "engine/render/Textures.h"

#include <FreeImage.h>
#include <GL/gl.h>

namespace gltest {

OpenGLRender* RenderFixture::render = nullptr;

void RenderFixture::SetUpTestSuite()
{
    if (render)
        return;
    render = new OpenGLRender();
    WindowParams params;
    params.title = L"test";
    params.width = kWidth;
    params.height = kHeight;
    ENG_Window* window = render->Create(params, nullptr);
    ASSERT_NE(window, nullptr) << "no offscreen window (SDL_VIDEODRIVER=offscreen?)";
}

void RenderFixture::TearDownTestSuite()
{
    // The window stays for the next suite: the GL driver keeps a little
    // memory from every window made after the first, which the leak check
    // would report.
}

void RenderFixture::SetUp()
{
    // A fatal failure here makes gtest skip the test body, so tests can use the renderer
    // unchecked.
    ASSERT_NE(render, nullptr);
    ASSERT_TRUE(render->ready);
    render->window->MakeMainContextCurrent();
    render->SetDefaultState();
    ResetView();
}

void RenderFixture::ResetView(float r, float g, float b, float a)
{
    render->SetViewport(0, 0, render->windowWidth, render->windowHeight);
    render->ApplyCamera(ENG_Camera2d(render->windowWidth / 2, render->windowHeight / 2));
    // As a frame of the main loop begins.
    GLState::Get().BeginFrame();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

Pixel RenderFixture::ReadPixel(int x, int y)
{
    glFinish();
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts rows from the bottom: in a window 240 high, y = 0 reads row 239.
    glReadPixels(x, render->windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return { p[0], p[1], p[2], p[3] };
}

bool RenderFixture::SavePng(const std::string& path)
{
    int w = render->windowWidth, h = render->windowHeight;
    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rgba.data());
    // Rows come bottom-up, as FreeImage keeps them.
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(rgba.data(), w, h, w * 4, 32, FI_RGBA_RED_MASK,
        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    if (!bitmap)
        return false;
    // The result is held so that the bitmap is unloaded whether or not the save worked.
    bool ok = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    return ok;
}

std::unique_ptr<ENG_Surface> MakeSurface(int width, int height, const std::vector<uint32_t>& rgba, int type)
{
    auto surface = std::make_unique<ENG_Surface>();
    int bw = 1, bh = 1;
    // Doubles up to the first power of two that fits: 3 gives 4, while 64 stays 64.
    while (bw < width)
        bw *= 2;
    while (bh < height)
        bh *= 2;
    // Texels outside the image stay zero, that is, fully transparent.
    std::vector<uint32_t> buffer(size_t(bw) * bh, 0);
    for (int k = 0; k < height; ++k) // buffer row k = image row from the bottom
        for (int x = 0; x < width; ++x)
            buffer[size_t(k) * bw + x] = rgba[size_t(height - 1 - k) * width + x];
    ENG_TextureBlocks& b = surface->blocks;
    b.type = type;
    b.imageWidth = width;
    b.imageHeight = height;
    b.blockWidth = bw;
    b.blockHeight = bh;
    b.blocksAcross = b.blocksDown = b.blockCount = b.textureCount = 1;
    b.textures.assign(1, 0);
    if (!ENG_Textures::Generate(1, b.textures.data()))
        return nullptr;
    b.hasTextures = 1;
    // The share of the texture the image covers: a width of 3 in a block of 4 gives u = 0.75.
    float u = float(width) / bw, v = float(height) / bh;
    float w = float(width), h = float(height);
    // Four corners of x, y, z, u, v. The corners at y = h take v = 0, because the image's bottom
    // row is the texture's first.
    b.vertices = { 0, h, 0, 0, 0, w, h, 0, u, 0, 0, 0, 0, 0, v, w, 0, 0, u, v };
    if (!ENG_Textures::Upload(b.textures[0], bw, bh, ENG_Textures::Format::RGBA,
            ENG_Textures::PixelType::UnsignedByte, buffer.data()))
        return nullptr;
    surface->uploaded = 1;
    return surface;
}

std::unique_ptr<ENG_Surface> MakeSolidSurface(int width, int height, uint32_t rgba, int type)
{
    return MakeSurface(width, height, std::vector<uint32_t>(size_t(width) * height, rgba), type);
}

} // namespace gltest
