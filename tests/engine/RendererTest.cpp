/*
 * Draws through the renderer into a window and reads single pixels back, comparing them with
 * colours worked out by hand from positions, zooms and blend factors. The fixture supplies the
 * renderer, the cleared view and the pixel reads. Textured cases build a surface and then go
 * through transform, blending and draw in that order, since a draw uses the state set before it.
 * Coordinates start at the top left with y growing downwards. One test hands a texture from a
 * second context on another thread to the main one, and the last also writes its frame to a PNG.
 */
#include "engine/Camera2d.h"
#include "engine/Surface.h"
#include "engine/render/OpenGLRender.h"
#include "engine/render/Textures.h"
#include "tests/engine/GLTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using gltest::Rgba;

struct RendererTest : gltest::RenderFixture {
    // A line on a pixel boundary may land on either side: true when a pixel
    // of the 3x3 block around (x, y) is close to the colour.
    static bool LitNear(int x, int y, int r, int g, int b)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                gltest::Pixel p = ReadPixel(x + dx, y + dy);
                if (std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2)
                    return true;
            }
        return false;
    }

    // Draws a surface through an entity-like path: transform, blending,
    // textured quad.
    void Draw(const ENG_Surface* surface, float x, float y, const ENG_BlendState& blend, TransformParams t = {})
    {
        // The position replaces whatever t held in x and y, so a caller's t counts only for its
        // angles, scale, hot spot and mirroring.
        t.x = x;
        t.y = y;
        render->ApplyTransform(t);
        // blend is const, so the type is set on a copy. It comes from the surface every time; a
        // type given by the caller has no effect here.
        ENG_BlendState state = blend;
        state.type = surface->Type();
        render->SetBlending(state);
        render->DrawSurface(surface);
    }
};

TEST_F(RendererTest, ClearColourAndFilledRectangles)
{
    ResetView(0, 0, 1, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(5, 5), 0, 0, 255, 1);
    // The second pair of coordinates is the right and bottom edge and is itself not filled: 10 to
    // 50 lights columns 10 to 49, so (49, 39) is red and (50, 40) still shows the blue background.
    render->FillRectangle(255, 0, 0, 10, 10, 50, 40, 255);
    // Alpha 128 over blue: green becomes 255 * 128 / 255 = 128 and blue keeps 255 * 127 / 255 =
    // 127.
    render->FillRectangle(0, 255, 0, 60, 10, 100, 40, 128);
    EXPECT_PIXEL_NEAR(ReadPixel(10, 10), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(49, 39), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(50, 40), 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(9, 9), 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(80, 20), 0, 128, 127, 2);
}

TEST_F(RendererTest, ViewportRefusesRectanglesOutsideTheWindow)
{
    struct Case {
        int x, y, w, h;
        bool ok;
    } cases[] = {
        { 0, 0, kWidth, kHeight, true },
        { 0, 0, kWidth + 1, kHeight, false },
        { 0, 10, kWidth, kHeight, false },
        { -1, 0, 10, 10, false },
        { 0, -1, 10, 10, false },
        { 300, 200, 20, 40, true },
    };
    // The order of the rows matters: the checks after the loop read the state left by the last
    // row, so that row has to be an accepted rectangle.
    for (const Case& c : cases)
        EXPECT_EQ(render->SetViewport(c.x, c.y, c.w, c.h), c.ok) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // A refused viewport leaves the last accepted one.
    EXPECT_EQ(render->viewportX, 300);
    // The caller counts y from the top, GL from the bottom. Row 200 plus height 40 ends at the
    // window's lower edge, so the stored y is 0.
    EXPECT_EQ(render->viewportY, 0);
    EXPECT_EQ(render->viewportWidth, 20);
}

TEST_F(RendererTest, BoardViewportAndCameraMapLogicalTopLeftToTheViewportCorner)
{
    // The 1024x768 board scaled by 0.15625 into a 160x120 viewport at (40, 30).
    ASSERT_TRUE(render->SetViewport(40, 30, 160, 120));
    // With the board's centre as camera position, half the board times the zoom is half the
    // viewport (512 * 0.15625 = 80 = 160 / 2), which puts logical (0, 0) exactly on the viewport's
    // corner.
    ENG_Camera2d camera(512, 384);
    camera.zoomX = camera.zoomY = 0.15625f;
    render->ApplyCamera(camera);
    render->FillRectangle(255, 0, 0, 0, 0, 1024, 768, 255);
    // The board's centre lands on pixel 40 + 512 * 0.15625 = 120 across and 30 + 384 * 0.15625 =
    // 90 down, so (119, 89) is the last red pixel on the diagonal and (120, 90) the first green
    // one.
    render->FillRectangle(0, 255, 0, 512, 384, 1024, 768, 255);
    EXPECT_PIXEL_NEAR(ReadPixel(40, 30), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(39, 30), 0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(40, 29), 0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(119, 89), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(120, 90), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(199, 149), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(200, 150), 0, 0, 0, 1);
}

TEST_F(RendererTest, CameraPositionShiftsTheView)
{
    // A camera 50 pixels left of the centre shows logical x 50 at the left edge.
    ENG_Camera2d camera(kWidth / 2 - 50, kHeight / 2 + 20);
    render->ApplyCamera(camera);
    // Logical x 50 moves to column 0, and the camera's extra 20 in y moves logical y 0 down to row
    // 20. The 10x10 square therefore covers columns 0 to 9 and rows 20 to 29.
    render->FillRectangle(255, 255, 255, 50, 0, 60, 10, 255);
    EXPECT_PIXEL_NEAR(ReadPixel(0, 20), 255, 255, 255, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(9, 29), 255, 255, 255, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(10, 20), 0, 0, 0, 1);
}

TEST_F(RendererTest, CpuMatricesMatchTheGlMatrixStack)
{
    struct Case {
        TransformParams t;
    } cases[] = {
        { { 10, 20, 0, 0, 0, 1, 1, 0, 0, false, false } },
        { { 10, 20, 0, 0, 30, 2, 0.5f, -8, -4, false, false } },
        { { -5, 7, 15, 25, 90, 1, 1, 0, 0, true, false } },
        { { 0, 0, 0, 0, 0, 1, 1, -50, -25, true, true } },
    };
    for (const Case& c : cases) {
        const TransformParams& p = c.t;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // GL multiplies each call on the right, so a vertex meets them in reverse: hot spot, then
        // the z, y and x rotations, then scale, then position. Scaling therefore follows the
        // screen's axes and not those of a rotated picture; another order fails the rows that
        // combine these.
        glTranslatef(p.x, p.y, 0);
        glScalef(p.scaleX, p.scaleY, 1);
        // Mirroring is a half turn: mirrorY turns about the x axis and mirrorX about the y axis,
        // each added to the angle already given.
        glRotatef(p.angleX + (p.mirrorY ? 180 : 0), 1, 0, 0);
        glRotatef(p.angleY + (p.mirrorX ? 180 : 0), 0, 1, 0);
        glRotatef(p.angleZ, 0, 0, 1);
        glTranslatef(p.hotSpotX, p.hotSpotY, 0);
        float gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        // The reference is built on a pushed matrix, so popping it gives the renderer back the
        // model-view matrix it had before the comparison.
        glPopMatrix();
        Matrix4 cpu;
        render->ApplyTransform(p, &cpu);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(cpu[i], gl[i], 1e-4) << "element " << i;
    }
    ENG_Camera2d camera(300, 200);
    camera.zoomX = 1.5f;
    camera.zoomY = 0.75f;
    camera.angle = 10;
    ASSERT_TRUE(render->SetViewport(10, 10, 200, 100));
    render->ApplyCamera(camera);
    float projection[16], modelView[16];
    // Both matrices must be read before the reference is built, because glLoadIdentity and glOrtho
    // below overwrite the projection.
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The bounds are half and one and a half times the viewport's size: 100 to 300 for width 200,
    // 50 to 150 for height 100. Bottom is larger than top, which makes y grow downwards. The
    // camera's own position is not in these numbers; it is checked through the model-view matrix.
    glOrtho(100, 300, 150, 50, -2048, 2048);
    float glOrthoMatrix[16];
    glGetFloatv(GL_PROJECTION_MATRIX, glOrthoMatrix);
    for (int i = 0; i < 16; ++i) {
        // Projection elements are small (2 / 200 = 0.01 for x, 2 / 4096 or about 0.0005 for z), so
        // the looser 1e-4 used for the model-view matrix could hide a wrong one.
        EXPECT_NEAR(projection[i], glOrthoMatrix[i], 1e-6) << i;
        EXPECT_NEAR(modelView[i], camera.ModelView()[i], 1e-4) << i;
    }
}

TEST_F(RendererTest, BlendTypesAndModes)
{
    struct Case {
        const char* name;
        int type;
        uint32_t texel;
        ENG_BlendState blend;
        // Background channels run from 0 to 1 as the clear colour takes them, while expected holds
        // bytes; hence values such as 200 / 255.0f in the rows.
        float bg[3];
        // Worked by hand for each row. Alpha 64 of green over red gives 255 * 64 / 255 = 64 green
        // and leaves 191 red. Blend mode 2 adds the background times the texel to the background:
        // 100 + 100 * 128 / 255 = 150, while 200 + 100 stops at 255.
        int expected[3];
    } cases[] = {
        { "opaque", ENG_OPAQUE, Rgba(200, 100, 50, 255), {}, { 0, 0, 1 }, { 200, 100, 50 } },
        { "opaque tinted", ENG_OPAQUE, Rgba(255, 255, 255, 255), { .tintR = 255, .tintG = 0, .tintB = 0 },
            { 0, 0, 1 }, { 255, 0, 0 } },
        { "opaque faded", ENG_OPAQUE, Rgba(255, 255, 255, 255), { .fadeR = 0, .fadeG = 255, .fadeB = 0, .fadeA = 254 },
            { 0, 0, 1 }, { 0, 255, 0 } },
        { "alpha half", ENG_ALPHA, Rgba(255, 0, 0, 255), { .transparency = 128 }, { 0, 0, 1 }, { 128, 0, 127 } },
        { "alpha texel", ENG_ALPHA, Rgba(0, 255, 0, 64), {}, { 1, 0, 0 }, { 191, 64, 0 } },
        { "additive", ENG_ALPHA, Rgba(100, 0, 0, 255), { .blendMode = 1 }, { 0, 0, 200 / 255.0f }, { 100, 0, 200 } },
        { "destination colour", ENG_ALPHA, Rgba(128, 128, 128, 255), { .blendMode = 2 },
            { 100 / 255.0f, 200 / 255.0f, 50 / 255.0f }, { 150, 255, 75 } },
        { "explicit factors", ENG_ALPHA, Rgba(50, 50, 50, 255),
            { .blendSource = BlendFactor::One, .blendDestination = BlendFactor::One },
            { 100 / 255.0f, 100 / 255.0f, 100 / 255.0f }, { 150, 150, 150 } },
    };
    for (const Case& c : cases) {
        // The cases all draw at the same place, so the view is cleared to the row's background
        // first; otherwise a blend would mix with the picture of the row before.
        ResetView(c.bg[0], c.bg[1], c.bg[2]);
        auto surface = gltest::MakeSolidSurface(16, 16, c.texel, c.type);
        ASSERT_TRUE(surface);
        Draw(surface.get(), 20, 20, c.blend);
        // The 16x16 picture covers pixels 20 to 35, so (28, 28) lies well inside and no edge
        // affects the result.
        gltest::Pixel p = ReadPixel(28, 28);
        EXPECT_NEAR(p[0], c.expected[0], 3) << c.name;
        EXPECT_NEAR(p[1], c.expected[1], 3) << c.name;
        EXPECT_NEAR(p[2], c.expected[2], 3) << c.name;
    }
}

TEST_F(RendererTest, OpaqueWhitePictureIsNotTintedByTheColourOfTheDrawBefore)
{
    auto surface = gltest::MakeSolidSurface(16, 16, Rgba(255, 255, 255, 255), ENG_OPAQUE);
    // The red tint is set first on purpose: if the second draw did not reset the colour, its white
    // picture would come out red at (48, 8).
    Draw(surface.get(), 0, 0, { .tintR = 255, .tintG = 0, .tintB = 0 });
    Draw(surface.get(), 40, 0, {});
    EXPECT_PIXEL_NEAR(ReadPixel(8, 8), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(48, 8), 255, 255, 255, 1);
}

TEST_F(RendererTest, MirroringFlipsThePictureAndKeepsItFacingTheViewer)
{
    // Left half red, right half green.
    std::vector<uint32_t> pixels(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[y * 16 + x] = x < 8 ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255);
    auto surface = gltest::MakeSurface(16, 8, pixels, ENG_OPAQUE);
    TransformParams plain;
    Draw(surface.get(), 100, 10, {}, plain);
    // Unmirrored, red covers columns 100 to 107 and green 108 to 115.
    EXPECT_PIXEL_NEAR(ReadPixel(103, 13), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(112, 13), 0, 255, 0, 1);

    TransformParams mirrored;
    mirrored.mirrorX = true;
    // The flag goes in twice: the transform turns the quad, which reverses its winding on screen,
    // and the blend state is told about it as well.
    Draw(surface.get(), 100, 40, { .mirrorX = true }, mirrored);
    // Rotated 180 degrees about the y axis: the picture lies left of x = 100,
    // its red half nearest to it.
    EXPECT_PIXEL_NEAR(ReadPixel(97, 43), 255, 0, 0, 1);
    // Mirrored columns count down from 100: red covers 92 to 99 and green 84 to 91.
    EXPECT_PIXEL_NEAR(ReadPixel(88, 43), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(103, 43), 0, 0, 0, 1);
}

TEST_F(RendererTest, BlitRegionDrawsOnlyTheRegionAtTheOrigin)
{
    // Quadrants: red, green / blue, white.
    std::vector<uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[y * 32 + x] = y < 16 ? (x < 16 ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255))
                                        : (x < 16 ? Rgba(0, 0, 255, 255) : Rgba(255, 255, 255, 255));
    auto surface = gltest::MakeSurface(32, 32, pixels, ENG_OPAQUE);
    TransformParams t;
    t.x = 50;
    t.y = 50;
    render->ApplyTransform(t);
    render->SetBlending({});
    // The region starts at column 16 of the picture but is drawn from the transform's origin. Were
    // its offset kept, green would begin at 50 + 16 = 66 and (50, 50) would stay black.
    EXPECT_TRUE(render->BlitRegion(surface.get(), 16, 0, 15, 15));
    EXPECT_PIXEL_NEAR(ReadPixel(55, 55), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(50, 50), 0, 255, 0, 1);
    // The checks at 68 keep a few pixels clear of the region's end near 65, so they prove that the
    // rest of the picture is absent, not where the last column falls.
    EXPECT_PIXEL_NEAR(ReadPixel(68, 55), 0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(55, 68), 0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(49, 55), 0, 0, 0, 1);
}

TEST_F(RendererTest, LinesRectanglesAndPolygons)
{
    // A black texture left bound must not darken the primitives.
    auto black = gltest::MakeSolidSurface(4, 4, Rgba(0, 0, 0, 255), ENG_OPAQUE);
    Draw(black.get(), 300, 220, {});

    render->DrawLine(255, 255, 0, 10, 100, 100, 100, 255);
    EXPECT_PIXEL_NEAR(ReadPixel(50, 100), 255, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(50, 102), 0, 0, 0, 1);

    render->DrawRectangle(0, 255, 255, 150, 10, 200, 50, 255);
    EXPECT_TRUE(LitNear(175, 10, 0, 255, 255));
    EXPECT_TRUE(LitNear(150, 30, 0, 255, 255));
    // The inside stays black: only the outline is drawn, unlike FillRectangle.
    EXPECT_PIXEL_NEAR(ReadPixel(175, 30), 0, 0, 0, 1);

    // A diamond through (110, 150), (100, 160), (90, 150), (100, 140).
    EXPECT_TRUE(render->DrawRegularPolygon(255, 0, 255, 100, 150, 10, 4, 0, 255));
    // These are the middles of the four sides, for example (105, 155) between (110, 150) and (100,
    // 160), so a missing side shows up.
    for (auto [x, y] : { std::pair { 105, 155 }, { 95, 155 }, { 95, 145 }, { 105, 145 } })
        EXPECT_TRUE(LitNear(x, y, 255, 0, 255)) << x << "," << y;
    EXPECT_PIXEL_NEAR(ReadPixel(100, 150), 0, 0, 0, 1);
    EXPECT_FALSE(render->DrawRegularPolygon(255, 0, 255, 100, 150, 10, 0, 0, 255));
}

TEST_F(RendererTest, PolylinesLargerThanTheScratchBufferAreDrawnInPieces)
{
    // This counts segments, and a polyline has one point more than segments; the loop below
    // therefore includes i == segments.
    const int segments = OpenGLRender::kScratchVertices * 2;
    std::vector<int> points;
    for (int i = 0; i <= segments; ++i) {
        // The product is taken in 64 bits so that it cannot overflow for a large buffer size. x
        // runs from 10 at i = 0 to 300 at the last point.
        points.push_back(10 + int(int64_t(i) * 290 / segments));
        points.push_back(200);
    }
    EXPECT_TRUE(render->DrawPolyline(0, 255, 0, points.data(), segments, 255));
    // Start, middle and end are sampled because a piece that was dropped would leave its stretch
    // of the line dark.
    EXPECT_PIXEL_NEAR(ReadPixel(12, 200), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(150, 200), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(298, 200), 0, 255, 0, 1);

    EXPECT_FALSE(render->DrawPolyline(0, 255, 0, nullptr, 3, 255));
    EXPECT_FALSE(render->DrawPolyline(0, 255, 0, points.data(), 0, 255));
    EXPECT_FALSE(render->DrawPolyline(0, 255, 0, points.data(), -5, 255));
}

TEST_F(RendererTest, BitmapTextPlacement)
{
    // Glyph 'A' red and 'B' green, each 8x8 in a 16x8 font image.
    std::vector<uint32_t> pixels(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[y * 16 + x] = x < 8 ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255);
    auto surface = gltest::MakeSurface(16, 8, pixels, ENG_ALPHA);
    std::vector<ENG_FontChar> chars = { { 'A', 0, 0, 8, 8 }, { 'B', 8, 0, 8, 8 } };
    // The view is given raw pointers, so surface and chars must outlive it and chars must not grow
    // while it is in use.
    ENG_BitmapFontView font { surface.get(), chars.data(), chars.size() };
    // Each known glyph adds its width plus the spacing, the last one too: 8 + 2 + 8 + 2 = 20. '?'
    // adds nothing and the newline ends the line. From index 4 only the final A counts, giving 10.
    EXPECT_EQ(OpenGLRender::GetLineWidth(font, "AB?\nA", 0, 2), 20);
    EXPECT_EQ(OpenGLRender::GetLineWidth(font, "AB?\nA", 4, 2), 10);

    // Left-aligned, spacing 2: A at 100..106, B from 110; unknown bytes are
    // skipped without advancing.
    render->BlitText(font, "A?B", 100, 50, 2, 20, {}, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(103, 53), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(108, 53), 0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(113, 53), 0, 255, 0, 1);

    // Centred, two lines: each line starts half its own width left of the
    // origin, the second one line spacing lower.
    render->BlitText(font, "AB\nB", 200, 100, 2, 20, {}, ENG_TEXT_CENTER);
    // "AB" is 20 wide and starts at 190, with A on 190 to 197 and B on 200 to 207. The lone "B" is
    // 10 wide and starts at 195, so column 193 is empty on the second line.
    EXPECT_PIXEL_NEAR(ReadPixel(192, 103), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(202, 103), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(197, 123), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(ReadPixel(193, 123), 0, 0, 0, 1);

    // Right-aligned: the line ends at the origin.
    render->BlitText(font, "A", 300, 150, 2, 20, {}, ENG_TEXT_RIGHT);
    EXPECT_PIXEL_NEAR(ReadPixel(293, 153), 255, 0, 0, 1);
    // The width of 10 includes the trailing spacing: the glyph covers 290 to 297, and the two
    // columns before the origin stay empty.
    EXPECT_PIXEL_NEAR(ReadPixel(299, 153), 0, 0, 0, 1);
}

TEST_F(RendererTest, TextureBuiltOnTheSecondContextInAnotherThreadDrawsOnTheMainContext)
{
    std::unique_ptr<ENG_Surface> surface;
    bool noContextRefused = false;
    std::thread loader([&] {
        // A non-zero start value shows that a refused Generate sets the name to 0 and does not
        // just leave it alone.
        uint32_t name = 7;
        noContextRefused = !ENG_Textures::Generate(1, &name) && name == 0;
        // A failed ASSERT returns from this lambda only and the test goes on, which is why surface
        // is checked again after the join.
        ASSERT_TRUE(render->window->MakeSecondContextCurrent());
        render->SetDefaultState();
        surface = gltest::MakeSolidSurface(20, 20, Rgba(0, 200, 100, 255), ENG_OPAQUE);
        // Another context can count on a shared texture only once the commands that filled it have
        // completed, so this comes before the context is released.
        ENG_Textures::Finish();
        render->window->ReleaseCurrentContext();
    });
    loader.join();
    EXPECT_TRUE(noContextRefused);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(render->window->MakeMainContextCurrent());
    Draw(surface.get(), 30, 30, {});
    EXPECT_PIXEL_NEAR(ReadPixel(40, 40), 0, 200, 100, 1);

    // Destroyed on a thread without a context: the name is queued and
    // deleted by the next frame on the main thread.
    uint32_t name = surface->blocks.textures[0];
    std::thread([&] { surface.reset(); }).join();
    EXPECT_TRUE(glIsTexture(name));
    // Stands in for the start of the next frame; the queued name is deleted during this call, so
    // the texture exists before it and is gone after.
    render->SetDefaultState();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(RendererTest, SavedFrameShowsTheBoardLayout)
{
    ResetView(0.1f, 0.1f, 0.1f);
    ASSERT_TRUE(render->SetViewport(0, 0, kWidth, kHeight));
    ENG_Camera2d board(512, 384);
    // 1024 * 0.3125 = 320 and 768 * 0.3125 = 240, the size of the whole board in pixels.
    board.zoomX = board.zoomY = 0.3125f;
    render->ApplyCamera(board);
    render->FillRectangle(30, 60, 120, 0, 0, 1024, 768, 255);
    render->FillRectangle(220, 180, 40, 100, 100, 400, 300, 255);
    render->FillRectangle(255, 255, 255, 600, 400, 900, 700, 128);
    // The border ends at 1023 and 767 so that its right and bottom lines stay inside the board.
    render->DrawRectangle(255, 0, 0, 0, 0, 1023, 767, 255);
    render->DrawRegularPolygon(0, 255, 0, 512, 384, 200, 6, 30, 255);
    auto surface = gltest::MakeSolidSurface(64, 64, Rgba(255, 60, 60, 200), ENG_ALPHA);
    TransformParams t;
    t.angleZ = 30;
    Draw(surface.get(), 700, 150, {}, t);
    std::string path = std::string(TV_BINARY_DIR) + "/renderer-frame.png";
    EXPECT_TRUE(SavePng(path)) << path;
    // Apart from the file being written, this border corner is all the test checks; the rest of
    // the picture is there to be looked at.
    EXPECT_TRUE(LitNear(1, 1, 255, 0, 0));
}

} // namespace
