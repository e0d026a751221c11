/*
 * Checks the 2D entity in two stages. The plain state tests read fields and matrices straight
 * after the setters, without the rendering fixture. The EntityTest ones draw through Render and
 * read pixels back, mostly choosing one point per colour and one that has to stay black. Around
 * many of the draws the modelview stack depth is compared, so that a draw path which skips its pop
 * is noticed. Surfaces, animations and particles are handed to entities as raw pointers, so each
 * test keeps them alive for as long as the entity uses them.
 */
#include "engine/Animation.h"
#include "engine/CollisionArea.h"
#include "engine/Entity2d.h"
#include "engine/Particle.h"
#include "engine/Rendering.h"
#include "engine/Video.h"
#include "tests/engine/EngineTestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using enginetest::EngineFixture;
using gltest::Rgba;

TEST(EntityStateTest, NewEntityDefaults)
{
    // The collision parser the engine's owner makes, which each entity takes.
    Owned<CollisionParser> parser;
    parser.Make();
    ENG_Entity2d e;
    EXPECT_EQ(e.show, 1);
    EXPECT_EQ(e.zOrder, 0);
    EXPECT_EQ(e.type, 200);
    // One sum covers four channels: 1020 is reached with 255 in each, provided none goes above
    // 255.
    EXPECT_EQ(e.tintR + e.tintG + e.tintB + e.transparency, 4 * 255);
    EXPECT_EQ(e.fadeA, 255);
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.scaleX, 1.0f);
    EXPECT_TRUE(e.worldMatrix.IsZero());
    EXPECT_EQ(e.alignment, 301);
    EXPECT_EQ(e.lineSpacing, 20);
    EXPECT_EQ(e.layer, -1);
    EXPECT_EQ(e.manager, nullptr);
    EXPECT_NE(e.collisionParser, nullptr);
}

TEST(EntityStateTest, SettersMarkTheTransformOnlyWhenAValueChanges)
{
    ENG_Entity2d e;
    // Cleared by hand so that the checks below see only what the setters do. Passing the values
    // the entity already has must leave the flag at 0, and the new depth of 5 is stored without
    // marking the transform, because depth is not part of the matrix.
    e.transformDirty = 0;
    e.SetPosition(0, 0, 5);
    EXPECT_EQ(e.transformDirty, 0);
    EXPECT_EQ(e.zOrder, 5);
    e.SetScale(1, 1);
    e.SetAngleXYZ(0, 0, 0);
    e.SetHotSpot(0, 0);
    EXPECT_EQ(e.transformDirty, 0);
    e.SetAngleXYZ(0, 0, 1);
    EXPECT_EQ(e.transformDirty, 1);
    e.transformDirty = 0;
    e.SetPosition(3, 0, 5);
    EXPECT_EQ(e.transformDirty, 1);
}

TEST(EntityStateTest, HotSpotOffsetsFromTheGraphicSize)
{
    ENG_Surface surface;
    surface.blocks.imageWidth = 101;
    surface.blocks.imageHeight = 51;
    ENG_Entity2d e;
    e.surface = &surface;
    EXPECT_TRUE(e.SetHotSpot(0.5f, 0.5f));
    // The offset is the negated share of the size with its fraction dropped: 101 * 0.5 is 50.5 and
    // gives -50, 51 * 0.5 is 25.5 and gives -25.
    EXPECT_EQ(e.hotSpotOffsetX, -50.0f);
    EXPECT_EQ(e.hotSpotOffsetY, -25.0f);

    ENG_Particle particle;
    ENG_Entity2d p;
    p.particle = &particle;
    p.SetHotSpot(0.5f, 0.5f);
    // A particle entity has no surface to measure, yet it still gets an offset: -15 at 0.5 matches
    // a side of about 30 pixels.
    EXPECT_EQ(p.hotSpotOffsetX, -15.0f);
    EXPECT_EQ(p.hotSpotOffsetY, -15.0f);
}

TEST(EntityStateTest, SetAnimationStartsFromAFreshEntity)
{
    ENG_Animation animation;
    animation.frames.resize(1);
    animation.frames[0].surface = std::make_unique<ENG_Surface>();
    animation.frames[0].surface->blocks.type = ENG_ALPHA;
    animation.sequences.resize(1);
    animation.sequences[0].stepCount = 3;
    animation.sequences[0].steps.resize(3);

    ENG_Entity2d e;
    e.SetPosition(10, 20, 3);
    e.SetScale(2, 2);
    e.tintR = 7;
    // The same area name is set once without a surface and once with one. Whatever these calls
    // leave behind, SetAnimation has to empty the list along with the position, scale, tint and
    // surface.
    e.SetBoundingRectangle("x", 0, 0, 1, 1);
    ENG_Surface s;
    e.surface = &s;
    e.SetBoundingRectangle("x", 0, 0, 1, 1);
    e.SetAnimation(&animation);
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.scaleX, 1.0f);
    EXPECT_EQ(e.tintR, 255);
    EXPECT_EQ(e.surface, nullptr);
    EXPECT_TRUE(e.boundingAreas.empty());
    EXPECT_EQ(e.type, ENG_ALPHA);
    EXPECT_EQ(animation.rangeStart, 0);
    // The range end is inclusive: three steps give 0 to 2. The step count is a field of its own,
    // so the test sets it as well as resizing the steps.
    EXPECT_EQ(animation.rangeEnd, 2);
    EXPECT_EQ(animation.owner, &e);
}

// A particle system is scaled, turned and mirrored about its emitter: the
// emitter's own place stays where it is whatever the transform.
TEST(EntityStateTest, ParticleEntityTurnsAboutItsEmitter)
{
    struct Case {
        float angle, scale;
        bool mirrorX, mirrorY;
    };
    // The cases mix turning, scaling and mirroring, because an error in the order of the matrix
    // steps can stay hidden when just one of them is in use.
    for (Case c : { Case { 0, 1, false, false }, Case { 90, 1, false, false }, Case { 37, 2, false, false },
             Case { 0, 1, true, false }, Case { 0, 0.5f, false, true }, Case { 200, 3, true, true } }) {
        SCOPED_TRACE(c.angle);
        ENG_Particle particle;
        ENG_Entity2d e;
        e.particle = &particle;
        e.SetPosition(300, 200, 0);
        e.SetAngleXYZ(0, 0, c.angle);
        e.SetScale(c.scale, c.scale);
        e.SetMirror(c.mirrorX, c.mirrorY);
        Matrix4 m = e.ComputeWorldMatrix();
        float x = 0, y = 0;
        m.TransformPoint(300, 200, x, y);
        EXPECT_NEAR(x, 300, 1e-3);
        EXPECT_NEAR(y, 200, 1e-3);
        // A particle 10 pixels right of the emitter turns about it.
        m.TransformPoint(310, 200, x, y);
        // Mirroring in x sends the point to the other side, so the expected direction becomes 180
        // minus the angle: at angle 0 it lands at x 290 instead of 310. With angle 90 and no
        // mirror it lands at (300, 210), as y grows downwards.
        float radians = float((c.mirrorX ? 180 - c.angle : c.angle) * M_PI / 180.0);
        // Turning and mirroring keep lengths, so the distance depends on the scale alone: 10
        // pixels at scale 2 become 20. For the cases mirrored in y this is the one check made on
        // the second point.
        EXPECT_NEAR(std::hypot(x - 300, y - 200), 10 * c.scale, 1e-3);
        if (!c.mirrorY) {
            EXPECT_NEAR(x, 300 + 10 * c.scale * std::cos(radians), 1e-3);
            EXPECT_NEAR(y, 200 + 10 * c.scale * std::sin(radians), 1e-3);
        }
    }
}

TEST(EntityStateTest, ComputeEntityMatrixKeepsTheDirtyFlag)
{
    ENG_Surface surface;
    ENG_Entity2d e;
    e.surface = &surface;
    e.SetPosition(5, 6, 0);
    ENG_Render::ComputeEntityMatrix(e);
    // The matrix is filled in but the flag stays set, unlike after Render, which clears it. A
    // later Render therefore still sees the move. Elements 12 and 13 hold the x and y translation.
    EXPECT_EQ(e.transformDirty, 1);
    EXPECT_EQ(e.worldMatrix[12], 5.0f);
    EXPECT_EQ(e.worldMatrix[13], 6.0f);

    // A particle entity is taken at its emitter's position.
    ENG_Particle particle;
    particle.SetPosition(40, 50);
    ENG_Entity2d p;
    p.particle = &particle;
    // The entity's own x is made different from the emitter's 40, so a matrix built from the wrong
    // position would move the point checked below.
    p.x = 1;
    ENG_Render::ComputeEntityMatrix(p);
    float x = 0, y = 0;
    p.worldMatrix.TransformPoint(40, 50, x, y);
    EXPECT_NEAR(x, 40, 1e-4);
    EXPECT_NEAR(y, 50, 1e-4);
}

struct EntityTest : EngineFixture {
    // 20 x 10: left half red, right half green.
    std::unique_ptr<ENG_Surface> TwoColours()
    {
        std::vector<uint32_t> pixels(200);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                pixels[size_t(y) * 20 + x] = x < 10 ? Rgba(255, 0, 0, 255) : Rgba(0, 255, 0, 255);
        return gltest::MakeSurface(20, 10, pixels);
    }

    // Reads how many modelview matrices are stacked. Tests compare the value before and after
    // Render: a push without its pop would raise it, and the leftover matrix would also reach
    // later draws.
    static int StackDepth()
    {
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }
};

TEST_F(EntityTest, ManagerAddsOnceAndDeletesFromItsLayer)
{
    ENG_Surface surface;
    ENG_Entity2d e;
    e.surface = &surface;
    // Layers 128 and -1 are outside the accepted range. A refused Add must leave the entity's
    // layer at -1, the value it has while it is in no layer.
    EXPECT_FALSE(entities.Add(&e, 128));
    EXPECT_FALSE(entities.Add(&e, -1));
    EXPECT_EQ(e.layer, -1);

    ASSERT_TRUE(entities.Add(&e, 3));
    EXPECT_EQ(e.layer, 3);
    EXPECT_EQ(e.manager, &entities);
    EXPECT_FALSE(entities.Add(&e, 7)); // listed once only
    EXPECT_EQ(entities.GetLayer(3).size(), 1u);
    EXPECT_TRUE(entities.GetLayer(7).empty());
    // The manager's layer list and the snapshot of Rendering are looked at separately, because Add
    // and Delete have to keep both in step.
    EXPECT_EQ(Rendering::Instance()->Snapshot(3).size(), 1u);

    EXPECT_TRUE(entities.Delete(&e));
    EXPECT_EQ(e.layer, -1);
    EXPECT_TRUE(Rendering::Instance()->Snapshot(3).empty());
    // The capture starts after the first Delete has succeeded, so the message found in it comes
    // from the second one.
    enginetest::EngineLogCapture log;
    EXPECT_FALSE(entities.Delete(&e));
    EXPECT_NE(log.Text().find("Entity not found"), std::string::npos);

    // An entity destroyed while listed leaves the manager and the layer.
    {
        ENG_Entity2d scoped;
        ASSERT_TRUE(entities.Add(&scoped, 5));
    }
    EXPECT_TRUE(entities.GetLayer(5).empty());
    EXPECT_TRUE(Rendering::Instance()->Snapshot(5).empty());

    // This manager was never given Init. The entity is in no layer by now, so the refusal cannot
    // come from an earlier listing.
    ENG_Entity2dManager idle;
    EXPECT_FALSE(idle.Add(&e, 1));
    EXPECT_FALSE(idle.Delete(&e));
}

// Where the two halves of the picture land for each transform (entity at
// (100, 100); the picture is 20 x 10, red left, green right).
TEST_F(EntityTest, TransformsPlaceThePicture)
{
    auto surface = TwoColours();
    ASSERT_TRUE(surface);
    struct Case {
        const char* name;
        float hotSpot, scale, angle;
        bool mirrorX, mirrorY;
        int redX, redY, greenX, greenY, emptyX, emptyY;
    };
    // The probe points follow from the covered area. At scale 2 the picture spans x 100 to 140,
    // red up to 120 and green after it, so 141 is just outside. At 90 degrees its width runs
    // downwards and its height to the left, covering x 90 to 100 and y 100 to 120. Mirrored in x
    // with hot spot 0, it flips over the entity's position to x 80 to 100.
    const Case cases[] = {
        { "hot spot 0", 0, 1, 0, false, false, 105, 105, 115, 105, 95, 105 },
        { "hot spot 0.5", 0.5f, 1, 0, false, false, 95, 100, 105, 100, 115, 100 },
        { "scale 2", 0, 2, 0, false, false, 110, 110, 130, 110, 141, 110 },
        { "90 degrees", 0, 1, 90, false, false, 95, 105, 95, 115, 105, 105 },
        { "mirror x", 0, 1, 0, true, false, 95, 105, 85, 105, 105, 105 },
        { "mirror x about the centre", 0.5f, 1, 0, true, false, 105, 100, 95, 100, 115, 103 },
        { "mirror y", 0, 1, 0, false, true, 105, 95, 115, 95, 105, 105 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one target, and a point that is empty in one can be covered in another:
        // (95, 105) is black for the first case and red for the turned one.
        ResetView();
        ENG_Entity2d e;
        e.surface = surface.get();
        e.type = ENG_ALPHA;
        e.SetPosition(100, 100, 0);
        e.SetHotSpot(c.hotSpot, c.hotSpot);
        e.SetScale(c.scale, c.scale);
        e.SetAngleXYZ(0, 0, c.angle);
        e.SetMirror(c.mirrorX, c.mirrorY);
        int depth = StackDepth();
        e.Render();
        EXPECT_EQ(StackDepth(), depth);
        // Render has to store the new matrix and clear the flag in the same call.
        EXPECT_EQ(e.transformDirty, 0);
        EXPECT_FALSE(e.worldMatrix.IsZero());
        EXPECT_PIXEL_NEAR(ReadPixel(c.redX, c.redY), 255, 0, 0, 2);
        EXPECT_PIXEL_NEAR(ReadPixel(c.greenX, c.greenY), 0, 255, 0, 2);
        EXPECT_PIXEL_NEAR(ReadPixel(c.emptyX, c.emptyY), 0, 0, 0, 0);
    }
}

TEST_F(EntityTest, RegionDrawsOnlyThatPartAndWrapDrawsNothing)
{
    auto surface = gltest::MakeSolidSurface(40, 40, Rgba(0, 0, 255, 255));
    ENG_Entity2d e;
    e.surface = surface.get();
    e.SetPosition(50, 50, 0);
    // The region cuts a 40 x 40 picture down to 10 x 10, so pixels 50 to 59 are drawn on each
    // axis. The points at 62 would be blue if the whole picture were drawn.
    e.regionWidth = 10;
    e.regionHeight = 10;
    e.Render();
    EXPECT_PIXEL_NEAR(ReadPixel(50, 50), 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(59, 59), 0, 0, 255, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(62, 55), 0, 0, 0, 0);
    EXPECT_PIXEL_NEAR(ReadPixel(55, 62), 0, 0, 0, 0);

    ResetView();
    // The region stays set, so wrap alone makes the difference. The stack must come back level
    // even though nothing is drawn.
    e.wrap = 1;
    int depth = StackDepth();
    e.Render();
    EXPECT_EQ(StackDepth(), depth);
    EXPECT_PIXEL_NEAR(ReadPixel(52, 52), 0, 0, 0, 0);
}

TEST_F(EntityTest, ShadowShowsOnFramesWithoutMovement)
{
    auto surface = gltest::MakeSolidSurface(10, 10, Rgba(255, 255, 255, 255), ENG_ALPHA);
    ENG_Entity2d e;
    e.surface = surface.get();
    e.type = ENG_ALPHA;
    e.shadow.enabled = 1;
    // The picture covers x 30 to 40 and its shadow x 50 to 60, so x 52 shows the shadow alone and
    // x 35 the picture alone.
    e.shadow.offsetX = 20;
    e.shadow.alpha = 255;
    e.shadow.r = 255;
    e.SetPosition(30, 30, 0);
    e.Render(); // moved: no shadow this frame
    EXPECT_PIXEL_NEAR(ReadPixel(52, 35), 0, 0, 0, 0);
    // Two still frames are drawn, to show that the shadow stays and does not appear just once
    // after the move.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ResetView();
        e.Render();
        EXPECT_PIXEL_NEAR(ReadPixel(52, 35), 255, 0, 0, 2);
        EXPECT_PIXEL_NEAR(ReadPixel(35, 35), 255, 255, 255, 2);
    }
}

TEST_F(EntityTest, AnimationDrawsItsCurrentFrame)
{
    ENG_Animation animation;
    animation.frames.resize(2);
    animation.frames[0].surface = gltest::MakeSolidSurface(16, 16, Rgba(255, 0, 0, 255));
    animation.frames[1].surface = gltest::MakeSolidSurface(16, 16, Rgba(0, 255, 0, 255));
    animation.sequences.resize(1);
    animation.sequences[0].steps.resize(2);
    animation.sequences[0].steps[1].frameIndex = 1;
    animation.sequences[0].stepCount = 2;
    ENG_Entity2d e;
    e.SetAnimation(&animation);
    e.SetPosition(10, 10, 0);
    // The position picks a step, and the step names the frame: position 1 leads to step 1, whose
    // frameIndex 1 is the green surface. Step 0 keeps its default index and shows the red one.
    animation.sequences[0].position = 1;
    EXPECT_EQ(e.GetGraphicWidth(), 16);
    int depth = StackDepth();
    e.Render();
    EXPECT_EQ(StackDepth(), depth);
    EXPECT_PIXEL_NEAR(ReadPixel(15, 15), 0, 255, 0, 2);

    ResetView();
    animation.sequences[0].position = 0;
    // With a 4 x 4 region, pixels 10 to 13 are drawn. The point at 20 lies inside the full
    // 16-pixel frame, so it is black only if the region is respected.
    e.regionWidth = 4;
    e.regionHeight = 4;
    e.Render();
    EXPECT_EQ(StackDepth(), depth);
    EXPECT_PIXEL_NEAR(ReadPixel(12, 12), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(20, 20), 0, 0, 0, 0);
}

TEST_F(EntityTest, AStoppedVideoHidesItsEntity)
{
    ENG_Video video; // stopped, no picture yet
    ENG_Entity2d e;
    e.video = &video;
    EXPECT_EQ(e.GetGraphicWidth(), 0);
    int depth = StackDepth();
    e.Render();
    EXPECT_EQ(StackDepth(), depth);
    // Rendering itself switches show from its default of 1 to 0, so the entity stays hidden until
    // something sets it again.
    EXPECT_EQ(e.show, 0);
}

TEST_F(EntityTest, PrimitivesUseTheTint)
{
    ENG_Entity2d e;
    // There is no picture to colour here, so the tint is the fill colour itself. The point read
    // back is the middle of the rectangle.
    e.primitive = ENG_PRIMITIVE_FILLED_RECTANGLE;
    e.x1 = 10;
    e.y1 = 10;
    e.x2 = 30;
    e.y2 = 20;
    e.tintR = 0;
    e.tintG = 128;
    e.tintB = 255;
    int depth = StackDepth();
    e.Render();
    EXPECT_EQ(StackDepth(), depth);
    EXPECT_PIXEL_NEAR(ReadPixel(20, 15), 0, 128, 255, 2);
}

// A frame with real pictures, saved for a look.
TEST_F(EntityTest, SavedFrameOfPicturesAndEntities)
{
    auto picture = LoadSurface("picture.png");
    ASSERT_TRUE(picture);
    auto split = TwoColours();
    // This array hides the fixture's manager of the same name. These entities are in no layer and
    // are drawn by direct Render calls, in array order.
    ENG_Entity2d entities[4];
    const float xs[4] = { 40, 120, 200, 260 };
    for (int i = 0; i < 4; ++i) {
        entities[i].surface = i < 3 ? picture.get() : split.get();
        entities[i].type = ENG_ALPHA;
        entities[i].SetHotSpot(0.5f, 0.5f);
        entities[i].SetPosition(xs[i], 100, i);
    }
    entities[1].SetScale(2, 2);
    entities[2].SetAngleXYZ(0, 0, 45);
    entities[3].SetMirror(true, false);
    entities[3].SetScale(3, 3);
    for (auto& e : entities)
        e.Render();
    // A picture with transparency over the scaled one: its clear half shows
    // what is beneath.
    auto alpha = LoadSurface("alpha.png");
    ASSERT_TRUE(alpha);
    ENG_Entity2d over;
    over.surface = alpha.get();
    over.type = ENG_ALPHA;
    over.SetPosition(110, 110, 9);
    over.Render();
    // The point is 2 pixels inside the corner of the upper picture, in its opaque part. The next
    // one, at x 130, falls in its clear half and shows the white of the scaled picture.
    EXPECT_PIXEL_NEAR(ReadPixel(112, 112), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(130, 112), 255, 255, 255, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(120 - 20, 100 - 20), 255, 0, 0, 2);
    EXPECT_PIXEL_NEAR(ReadPixel(120 + 20, 100 + 20), 255, 255, 255, 2);
    // At scale 3 the 20-pixel picture is 60 wide and spans x 230 to 290 around its centre, so 275
    // is in the middle of the right half.
    EXPECT_PIXEL_NEAR(ReadPixel(260 + 15, 100), 255, 0, 0, 2); // mirrored: red on the right
    std::string path = std::string(TV_BINARY_DIR) + "/test-output/entities.png";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(SavePng(path));
}

} // namespace
