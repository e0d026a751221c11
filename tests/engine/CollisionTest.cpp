/*
 * Checks the collision code at three depths: area files read from XML into a flat list, the
 * geometry on segments, points and triangles, and the test between two entities. The file tests
 * write a temporary file, parse it inside an engine log block and look at the resulting list. The
 * geometry tests call static parser functions on tables of coordinates. The entity tests give two
 * entities bounding areas, move them and ask the manager. There the result depends on matrix state
 * kept in the entity, so a move shows only after its matrix is computed again.
 */
#include "engine/CollisionArea.h"
#include "engine/DebugLog.h"
#include "engine/Entity2d.h"
#include "engine/Entity2dManager.h"
#include "engine/Surface.h"
#include "engine/render/Render.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct CollisionFileTest : ::testing::Test {
    test::TempDir dir;
    Owned<CollisionParser> parserMade;
    // Points into the object that parserMade owns, so parserMade has to be declared first: members
    // are initialised in declaration order.
    CollisionParser* parser = &parserMade.Make();
    ENG_BoundingAreaList list;

    // Inside a block of the engine log, as the animation loader calls it.
    bool Parse(const std::string& xml)
    {
        EngineLog("Parsing collision file", DebugLog::BEGIN);
        bool ok = parser->ParseFile(list, dir.Write("areas.xml", xml));
        // The block is closed whether or not the parse succeeded, so a test can call Parse several
        // times without leaving log blocks open.
        EngineLog("Collision file loaded", DebugLog::END);
        return ok;
    }
};

TEST_F(CollisionFileTest, TrianglesThenCirclesThenRectanglesAsTwoTriangles)
{
    // The file lists the shapes in the reverse of the order expected in the list: the parser goes
    // by kind, not by place in the document.
    ASSERT_TRUE(Parse(R"(<bounding_areas>
        <rectangle id="r" x="0" y="0" width="10" height="10"/>
        <circle id="c" x="5" y="6" radius="7"/>
        <triangle id="t" ax="1" ay="2" bx="3" by="4" cx="5" cy="6"/>
    </bounding_areas>)"));
    // One triangle, one circle and two halves of the rectangle make 4 entries.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].id, "t");
    EXPECT_EQ(list[0].kind, ENG_BoundingArea::Triangle);
    EXPECT_EQ(list[0].cy, 6);
    EXPECT_EQ(list[1].kind, ENG_BoundingArea::Circle);
    EXPECT_EQ(list[1].radius, 7);
    // Both halves carry the rectangle's id, so choosing or deleting a group by id treats them
    // together.
    for (int i : { 2, 3 }) {
        EXPECT_EQ(list[size_t(i)].id, "r");
        EXPECT_EQ(list[size_t(i)].kind, ENG_BoundingArea::Triangle);
    }
    // (0,0) (10,0) (0,10) and (10,0) (10,10) (0,10).
    EXPECT_EQ(list[2].bx, 10);
    // The halves share the diagonal from (10,0) to (0,10); these four values pin down which
    // diagonal is used and the order of the corners.
    EXPECT_EQ(list[2].cy, 10);
    EXPECT_EQ(list[3].ax, 10);
    EXPECT_EQ(list[3].by, 10);
    EXPECT_EQ(list[3].cx, 0);
}

TEST_F(CollisionFileTest, BadFilesStopTheParse)
{
    enginetest::EngineLogCapture log;
    // The triangle itself is complete, but under a wrong root element it must not reach the list.
    EXPECT_FALSE(Parse(R"(<areas><triangle id="t" ax="1" ay="2" bx="3" by="4" cx="5" cy="6"/></areas>)"));
    EXPECT_TRUE(list.empty());
    // Triangle b lacks cy. The parse stops there, so the complete triangle c after it is not added
    // either.
    EXPECT_FALSE(Parse(R"(<bounding_areas>
        <triangle id="a" ax="1" ay="2" bx="3" by="4" cx="5" cy="6"/>
        <triangle id="b" ax="1" ay="2" bx="3" by="4" cx="5"/>
        <triangle id="c" ax="1" ay="2" bx="3" by="4" cx="5" cy="6"/>
    </bounding_areas>)"));
    ASSERT_EQ(list.size(), 1u); // the triangle before the broken one stays
    EXPECT_EQ(list[0].id, "a");
    // A failed parse leaves its earlier areas in the list, so the caller clears it.
    list.clear();
    // Four more ways to fail: a circle without radius, a rectangle without height, a root element
    // that is never closed, and a file that does not exist.
    EXPECT_FALSE(Parse(R"(<bounding_areas><circle id="c" x="1" y="2"/></bounding_areas>)"));
    EXPECT_FALSE(Parse(R"(<bounding_areas><rectangle id="r" x="1" y="2" width="3"/></bounding_areas>)"));
    EXPECT_FALSE(Parse("<bounding_areas>"));
    EXPECT_FALSE(parser->ParseFile(list, dir.str() + "/missing.xml"));
    std::string text = log.Text();
    EXPECT_NE(text.find("Invalid name for document root, should be <bounding_areas>"), std::string::npos);
    EXPECT_NE(text.find("The triangle doesn't have all the attributes"), std::string::npos);
    EXPECT_NE(text.find("The circle doesn't have all the attributes"), std::string::npos);
    EXPECT_NE(text.find("The rectangle doesn't have all the attributes"), std::string::npos);
}

TEST_F(CollisionFileTest, NumbersTakeTheirLeadingDigits)
{
    // Attribute text is read like a C integer: 12px gives 12, abc has no leading digits and gives
    // 0, and -3.9 is cut at the point to -3. Neither the empty id nor the negative radius makes
    // the parse fail.
    ASSERT_TRUE(Parse(R"(<bounding_areas><circle id="" x="12px" y="abc" radius="-3.9"/></bounding_areas>)"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].x, 12);
    EXPECT_EQ(list[0].y, 0);
    EXPECT_EQ(list[0].radius, -3);
}

TEST(CollisionAreasTest, DeleteByGroupOrAll)
{
    ENG_BoundingAreaList list;
    // Group a lies on both sides of the circle b in the list, so the deletion has to pass over b
    // and go on to the end.
    CollisionParser::AddRectangle(list, "a", 0, 0, 1, 1);
    CollisionParser::AddCircle(list, "b", 0, 0, 1);
    CollisionParser::AddTriangle(list, "a", 0, 0, 1, 0, 0, 1);
    CollisionParser::DeleteAreas(list, "a");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "b");
    // The star stands for every group, here the remaining circle.
    CollisionParser::DeleteAreas(list, "*");
    EXPECT_TRUE(list.empty());
}

TEST(CollisionGeometryTest, SegmentCrossings)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2, x3, y3, x4, y4;
        bool crosses;
    };
    // Touching counts as crossing, both end to end and in a T. Parallel segments do not cross, and
    // neither do two on one line, even where they overlap, as from x = 5 to 10 here. The vertical
    // pair meets at (3000, 5), where a slope cannot be used; the last pair stops 0.1 short of x =
    // 5.
    const Case cases[] = {
        { "cross", 0, 0, 10, 10, 0, 10, 10, 0, true },
        { "apart", 0, 0, 1, 1, 5, 0, 6, 1, false },
        { "touching ends", 0, 0, 10, 0, 10, 0, 10, 10, true },
        { "T junction", 0, 5, 10, 5, 5, 5, 5, 9, true },
        { "parallel", 0, 0, 10, 0, 0, 1, 10, 1, false },
        { "on one line", 0, 0, 10, 0, 5, 0, 15, 0, false },
        { "vertical far right", 3000, 0, 3000, 10, 2990, 5, 3010, 5, true },
        { "vertical far right, apart", 3000, 0, 3000, 10, 3001, 5, 3010, 5, false },
        { "short of the line", 0, 0, 4.9f, 0, 5, -1, 5, 1, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionParser::SegmentsIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.crosses)
            << c.name;
}

TEST(CollisionGeometryTest, PointsOnAnEdgeAreOutside)
{
    // A right triangle whose long side is the line x + y = 10: (2,2) sums to 4 and is inside,
    // (6,6) sums to 12 and is beyond it. With k given twice the triangle has no area, and no point
    // may count as inside.
    ENG_Point3 k { 0, 0, 0 }, l { 10, 0, 0 }, m { 0, 10, 0 };
    EXPECT_TRUE(CollisionParser::PointInTriangle({ 2, 2, 0 }, k, l, m));
    EXPECT_FALSE(CollisionParser::PointInTriangle({ 5, 0, 0 }, k, l, m));
    EXPECT_FALSE(CollisionParser::PointInTriangle({ 0, 0, 0 }, k, l, m));
    EXPECT_FALSE(CollisionParser::PointInTriangle({ 6, 6, 0 }, k, l, m));
    EXPECT_FALSE(CollisionParser::PointInTriangle({ 1, 1, 0 }, k, k, m)); // degenerate
}

TEST(CollisionGeometryTest, TriangleOverlaps)
{
    struct Case {
        const char* name;
        ENG_Point3 t[3];
        ENG_Point3 u[3];
        bool overlap;
    };
    // When one triangle lies wholly inside the other no edges cross, so corners must be tested
    // too, and in both directions. Sharing just the point (10,0) is an overlap, although
    // PointInTriangle puts edge points outside. In the last case the surrounding boxes overlap
    // from 6 to 10, but (6,6) lies past the line x + y = 10, so a box test alone would be wrong.
    const Case cases[] = {
        { "one inside the other", { { 0, 0 }, { 100, 0 }, { 0, 100 } }, { { 10, 10 }, { 20, 10 }, { 10, 20 } }, true },
        { "the other way round", { { 10, 10 }, { 20, 10 }, { 10, 20 } }, { { 0, 0 }, { 100, 0 }, { 0, 100 } }, true },
        { "edges crossing", { { 0, 0 }, { 10, 0 }, { 5, 10 } }, { { 0, 5 }, { 10, 5 }, { 5, -5 } }, true },
        { "sharing an edge point", { { 0, 0 }, { 10, 0 }, { 0, 10 } }, { { 10, 0 }, { 20, 0 }, { 10, 10 } }, true },
        { "apart", { { 0, 0 }, { 10, 0 }, { 0, 10 } }, { { 20, 20 }, { 30, 20 }, { 20, 30 } }, false },
        { "near but apart", { { 0, 0 }, { 10, 0 }, { 0, 10 } }, { { 6, 6 }, { 16, 6 }, { 6, 16 } }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionParser::TrianglesOverlap(c.t, c.u), c.overlap) << c.name;
}

struct EntityCollisionTest : ::testing::Test {
    ENG_Surface surface; // a surface record is enough: no drawing here
    ENG_Entity2d a, b;
    ENG_Entity2dManager manager;

    void SetUp() override
    {
        // An entity refuses a bounding rectangle while it has no graphic, so the surface must be
        // set before a test adds areas.
        a.surface = &surface;
        b.surface = &surface;
    }
};

TEST_F(EntityCollisionTest, EditorRectanglesOverlappingByOnePixel)
{
    a.SetBoundingRectangle("editor", 0, 0, 10, 10);
    b.SetBoundingRectangle("editor", 0, 0, 10, 10);
    struct Case {
        float bx;
        bool collide;
    };
    // Both rectangles span 10 units. At 9 they share the strip from 9 to 10; at 10 they just touch
    // at x = 10, which still collides; at 20 a gap of 10 lies between them.
    for (Case c : { Case { 9, true }, Case { 20, false }, Case { 10, true }, Case { -9, true }, Case { -20, false } }) {
        b.SetPosition(c.bx, 0, 0);
        // The collision test works from the last computed matrix, so without these two calls b
        // would stay where the first case put it.
        ENG_Render::ComputeEntityMatrix(a);
        ENG_Render::ComputeEntityMatrix(b);
        EXPECT_EQ(manager.IsCollision(&a, "editor", &b, "editor"), c.collide) << c.bx;
    }
}

TEST_F(EntityCollisionTest, GroupsCirclesAndMissingGraphics)
{
    a.SetBoundingRectangle("cursorPlay", 0, 0, 2, 2);
    b.SetBoundingRectangle("editor", 0, 0, 10, 10);
    b.SetBoundingRectangle("x", 100, 100, 10, 10);
    // The small rectangle lies within b's editor area but far from its group x at 100, so the
    // answer depends on the group named. A name that the entity does not have matches nothing.
    EXPECT_TRUE(manager.IsCollision(&a, "*", &b, "editor"));
    EXPECT_TRUE(manager.IsCollision(&a, "cursorPlay", &b, "*"));
    EXPECT_FALSE(manager.IsCollision(&a, "*", &b, "x"));
    EXPECT_FALSE(manager.IsCollision(&a, "other", &b, "*"));

    ENG_Entity2d round;
    round.surface = &surface;
    // The circle of radius 50 would cover b's whole editor rectangle, whose far corner is about 14
    // away, yet circle areas do not collide in this test.
    CollisionParser::AddCircle(round.boundingAreas, "editor", 0, 0, 50);
    EXPECT_FALSE(manager.IsCollision(&round, "*", &b, "*"));

    ENG_Entity2d bare;
    bare.SetBoundingRectangle("editor", 0, 0, 10, 10); // refused without a graphic
    EXPECT_TRUE(bare.boundingAreas.empty());
    EXPECT_FALSE(manager.IsCollision(&bare, "*", &b, "*"));
}

// An entity drawn (or placed) before is tested where it was then; one never
// placed has its matrix computed for the test.
TEST_F(EntityCollisionTest, LastMatrixIsUsedUntilTheNextDrawOrComputation)
{
    a.SetBoundingRectangle("editor", 0, 0, 10, 10);
    b.SetBoundingRectangle("editor", 0, 0, 10, 10);
    b.SetPosition(100, 0, 0);
    EXPECT_FALSE(manager.IsCollision(&a, "*", &b, "*")); // both computed now
    // At 5 the rectangles would share x from 5 to 10, but b's matrix still places it at 100.
    b.SetPosition(5, 0, 0);
    EXPECT_FALSE(manager.IsCollision(&a, "*", &b, "*")); // b still at its last place
    ENG_Render::ComputeEntityMatrix(b);
    EXPECT_TRUE(manager.IsCollision(&a, "*", &b, "*"));

    // Rotation and scale move the areas with the entity.
    b.SetPosition(30, 10, 0);
    // The width becomes 40, and the half turn about (30, 10) swings it to the left. Without the
    // turn b would start at x = 30, and without the scale at x = 20, so a hit on a's 0 to 10 needs
    // both.
    b.SetScale(4, 1);
    b.SetAngleXYZ(0, 0, 180); // now covers x from -10 to 30, y from 0 to 10
    ENG_Render::ComputeEntityMatrix(b);
    EXPECT_TRUE(manager.IsCollision(&a, "*", &b, "*"));
}

} // namespace
