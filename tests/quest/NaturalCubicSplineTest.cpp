/*
 * Checks the spline class against an independent reference and then against its edge cases.
 * Derivatives sets up the linear system for the slopes at the points, Solve works it out in
 * doubles, and the first test compares the resulting cubics with the spline's own, for x and y
 * apart. The later tests build small curves with Curve and cover too few points, coincident
 * points, granularity 0, control point editing, picking near the curve and the XML form. The
 * sample count ties them together: segments times granularity, plus one.
 */
#include "quest/NaturalCubicSpline.h"

#include "tests/quest/QuestFixture.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Points are added in list order, so an index used in a test is the position in the list. With
// fewer than three points the result holds the points but has no segment.
NaturalCubicSpline Curve(const Points& points, bool closed = false)
{
    NaturalCubicSpline spline;
    spline.SetClosed(closed);
    for (auto [x, y] : points)
        spline.AddPoint(x, y);
    return spline;
}

// Solves A·x = b by Gaussian elimination with partial pivoting (doubles).
std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b)
{
    // Both arguments are copies and serve as the work space; the caller's system stays as it was.
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < n; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        // The right side is swapped along with its row, or each equation would get another one's
        // value. When the pivot is already in place both swaps do nothing.
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t row = col + 1; row < n; ++row) {
            // The factor is taken before the inner loop, which overwrites a[row][col] with 0 in
            // its first step. Columns left of col are already 0 in both rows, so the loop can
            // start at col.
            const double factor = a[row][col] / a[col][col];
            for (size_t k = col; k < n; ++k)
                a[row][k] -= factor * a[col][k];
            b[row] -= factor * b[col];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up. The test comes before the decrement, so the body
    // sees n-1 down to 0, and the unsigned counter never enters the body wrapped around.
    for (size_t row = n; row-- > 0;) {
        double sum = b[row];
        for (size_t k = row + 1; k < n; ++k)
            sum -= a[row][k] * x[k];
        // There is no check for a zero pivot. The systems built by Derivatives have a diagonal
        // larger than the rest of the row (4 against 1 + 1, 2 against 1), so none arises.
        x[row] = sum / a[row][row];
    }
    return x;
}

// The derivatives at the points: natural ends (rows 2 1 / 1 4 1 / 1 2) or
// periodic (rows 4 1 ... 1, cyclic).
std::vector<double> Derivatives(const std::vector<double>& v, bool closed)
{
    // Needs at least two values when open and three when closed; with two closed values both
    // neighbours would fall into the same matrix cell.
    const size_t count = v.size();
    const size_t n = count - 1;
    std::vector<std::vector<double>> a(count, std::vector<double>(count, 0.0));
    std::vector<double> b(count);
    for (size_t i = 0; i < count; ++i) {
        a[i][i] = 4;
        if (closed) {
            a[i][(i + 1) % count] = 1;
            // i + n is i - 1 around the ring. With five points n is 4: row 0 takes column 4, row 3
            // takes column 7 % 5 = 2. For the x values of kFive, b[0] is 3 * (100 - 420) = -960.
            a[i][(i + n) % count] = 1;
            b[i] = 3 * (v[(i + 1) % count] - v[(i + n) % count]);
        } else if (i == 0) {
            // Replaces the 4 set above. The row follows from c = 0 at the start: 3 * (v1 - v0) - 2
            // * D0 - D1 = 0, so 2 * D0 + D1 = 3 * (v1 - v0), which is 300 for the x values of
            // kFive.
            a[0][0] = 2;
            a[0][1] = 1;
            b[0] = 3 * (v[1] - v[0]);
        } else if (i == n) {
            a[n][n] = 2;
            a[n][n - 1] = 1;
            b[n] = 3 * (v[n] - v[n - 1]);
        } else {
            // An inner row makes the second derivative agree on both sides of the point. For x and
            // i = 1 the right side is 3 * (200 - 0) = 600.
            a[i][i - 1] = a[i][i + 1] = 1;
            b[i] = 3 * (v[i + 1] - v[i - 1]);
        }
    }
    return Solve(a, b);
}

// The last x step is 120 instead of 100 and y goes up and down, so neither coordinate is a
// straight line with trivial c and d.
const Points kFive = { { 0, 0 }, { 100, 50 }, { 200, -30 }, { 300, 80 }, { 420, 10 } };

} // namespace

TEST(NaturalCubicSpline, CoefficientsSolveTheFivePointSystemOpenAndClosed)
{
    for (bool closed : { false, true }) {
        SCOPED_TRACE(closed ? "closed" : "open");
        NaturalCubicSpline spline = Curve(kFive, closed);
        // Closing adds the segment from the last point back to the first.
        ASSERT_EQ(spline.GetSegmentCount(), closed ? 5 : 4);
        for (bool isX : { true, false }) {
            std::vector<double> values;
            for (auto [x, y] : kFive)
                values.push_back(isX ? x : y);
            // x and y are two separate systems with the same matrix; just the right side differs.
            const std::vector<double> slopes = Derivatives(values, closed);
            const auto& cubics = isX ? spline.XCoefficients() : spline.YCoefficients();
            for (size_t i = 0; i < cubics.size(); ++i) {
                // Wraps for the closing segment alone: segment 4 runs from point 4 to point 0. In
                // the open curve i stops at 3.
                const size_t next = (i + 1) % values.size();
                EXPECT_NEAR(cubics[i].a, values[i], 1e-3);
                EXPECT_NEAR(cubics[i].b, slopes[i], 1e-2) << "segment " << i;
                // c and d follow from the far end of the segment: a + b + c + d must be the next
                // value and b + 2c + 3d the next slope. An error in slopes[i] enters c twice, and
                // the tolerance is wider than for b.
                EXPECT_NEAR(cubics[i].c, 3 * (values[next] - values[i]) - 2 * slopes[i] - slopes[next], 2e-2);
                EXPECT_NEAR(cubics[i].d, 2 * (values[i] - values[next]) + slopes[i] + slopes[next], 2e-2);
                // Each segment ends where the next begins.
                EXPECT_NEAR(cubics[i].At(1.0f), values[next], 1e-2);
            }
        }
        // Natural ends: no curvature at the first and last point.
        if (!closed) {
            const auto& x = spline.XCoefficients();
            // The second derivative is 2c + 6dt. At t = 0 of the first segment that leaves 2c, at
            // t = 1 of the last one 2c + 6d.
            EXPECT_NEAR(x.front().c, 0.0, 1e-2);
            EXPECT_NEAR(2 * x.back().c + 6 * x.back().d, 0.0, 2e-2);
        }
    }
}

TEST(NaturalCubicSpline, FewerThanThreePointsMakeNoCurve)
{
    NaturalCubicSpline empty;
    // Without any point the answer is the origin, whatever the distance.
    EXPECT_EQ(empty.GetPoint(5), NaturalCubicSpline::Point(0, 0));
    NaturalCubicSpline two = Curve({ { 10, 20 }, { 30, 40 } });
    // Two points are stored but make no segment, no samples and no length.
    EXPECT_EQ(two.GetSegmentCount(), 0);
    EXPECT_EQ(two.GetLength(), 0.0f);
    EXPECT_TRUE(two.Samples().empty());
    // Every distance, even a negative one, gives the last point here. With a real curve a negative
    // distance gives the first.
    for (float distance : { -1.0f, 0.0f, 7.0f, 1000.0f })
        EXPECT_EQ(two.GetPoint(distance), NaturalCubicSpline::Point(30, 40));
    EXPECT_EQ(two.GetTangent(0), std::make_pair(0.0, 0.0));
}

TEST(NaturalCubicSpline, ThreeCollinearPointsOpenAndClosed)
{
    NaturalCubicSpline open = Curve({ { 0, 0 }, { 100, 0 }, { 200, 0 } });
    EXPECT_EQ(open.GetSegmentCount(), 2);
    // Two segments of 24 samples each, plus the end point: 2 * 24 + 1 = 49. The closed curve below
    // has 3 * 24 + 1 = 73.
    EXPECT_EQ(open.Samples().size(), 49u);
    EXPECT_NEAR(open.GetLength(), 200.0f, 0.01f);
    EXPECT_EQ(open.GetPoint(0), NaturalCubicSpline::Point(0, 0));
    EXPECT_EQ(open.GetPoint(100.0f).second, 0);
    // y is exactly 0 on this line, while x may be one unit off because points are whole numbers.
    EXPECT_NEAR(open.GetPoint(100.0f).first, 100, 1);
    EXPECT_EQ(open.GetPoint(-1), NaturalCubicSpline::Point(0, 0));
    EXPECT_EQ(open.GetPoint(201), NaturalCubicSpline::Point(200, 0));
    auto [tx, ty] = open.GetTangent(50);
    // The tangent has length 1, not the speed of the cubic. Before the start it is (0, 0).
    EXPECT_NEAR(tx, 1.0, 1e-6);
    EXPECT_NEAR(ty, 0.0, 1e-6);
    EXPECT_EQ(open.GetTangent(-1), std::make_pair(0.0, 0.0));

    NaturalCubicSpline closed = Curve({ { 0, 0 }, { 100, 0 }, { 200, 0 } }, true);
    EXPECT_EQ(closed.GetSegmentCount(), 3);
    EXPECT_EQ(closed.Samples().size(), 73u);
    EXPECT_NEAR(closed.Samples().back().first, 0.0, 1e-3);
    EXPECT_NEAR(closed.Samples().back().second, 0.0, 1e-3);
    // The samples of a closed curve end at the first point, yet a distance past the end gives the
    // last control point.
    EXPECT_EQ(closed.GetPoint(closed.GetLength() + 1), NaturalCubicSpline::Point(200, 0));
    // The segment lengths add up to the total.
    float sum = 0;
    for (float length : closed.SegmentLengths())
        sum += length;
    EXPECT_NEAR(sum, closed.GetLength(), 0.01f);
}

TEST(NaturalCubicSpline, CoincidentPointsAndNoGranularityDivideByNothing)
{
    // Two consecutive points at one place: a segment of length 0.
    NaturalCubicSpline spline = Curve({ { 0, 0 }, { 50, 50 }, { 50, 50 }, { 100, 0 } });
    // Half-unit steps cross the whole curve, including the distance where the empty segment lies;
    // a division by its length would show up as a tangent that is not finite.
    for (float distance = 0; distance <= spline.GetLength(); distance += 0.5f) {
        auto [x, y] = spline.GetTangent(distance);
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << distance;
        spline.GetPoint(distance);
    }
    // Both ends of the line are (5, 5). The projected fraction is then 0 and the distance is that
    // to the end itself: from (8, 9) it is sqrt(9 + 16) = 5.
    EXPECT_EQ(spline.ProjectOntoLine(5, 5, 5, 5, 9, 9), 0.0f);
    EXPECT_NEAR(spline.DistanceToLine(5, 5, 5, 5, 8, 9), 5.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(spline.DistanceAlongAt(50, 50)));

    // Three segments times 0 plus one leaves a single sample, so there is no length and distance 0
    // gives the last point.
    spline.SetGranularity(0);
    EXPECT_EQ(spline.Samples().size(), 1u);
    EXPECT_EQ(spline.GetLength(), 0.0f);
    EXPECT_EQ(spline.GetPoint(0), NaturalCubicSpline::Point(100, 0));
    EXPECT_EQ(spline.FindSegmentAt(0, 0), 0);
    EXPECT_EQ(spline.DistanceAlongAt(0, 0), 0.0f);
}

TEST(NaturalCubicSpline, ControlPointEditing)
{
    NaturalCubicSpline spline = Curve({ { 0, 0 }, { 100, 100 }, { 200, 0 } });
    // Index 3 is one past the end: setting it changes nothing, and reading it or -1 gives (0, 0).
    spline.SetControlPoint(3, 9, 9);
    EXPECT_EQ(spline.GetPointCount(), 3);
    EXPECT_EQ(spline.GetControlPoint(3), NaturalCubicSpline::Point(0, 0));
    EXPECT_EQ(spline.GetControlPoint(-1), NaturalCubicSpline::Point(0, 0));
    spline.SetControlPoint(2, 300, 0);
    // Moving a point reshapes the curve without a further call; a distance past the end now gives
    // the moved point.
    EXPECT_EQ(spline.GetPoint(spline.GetLength() + 5), NaturalCubicSpline::Point(300, 0));

    const auto& x = spline.XCoefficients()[0];
    const auto& y = spline.YCoefficients()[0];
    // Must be worked out before the insertion, since x and y refer to the spline's own
    // coefficients. The casts cut off the fraction, as the inserted point does.
    const NaturalCubicSpline::Point middle(int(x.At(0.5f)), int(y.At(0.5f)));
    spline.InsertPointInSegment(0);
    ASSERT_EQ(spline.GetPointCount(), 4);
    EXPECT_EQ(spline.GetControlPoint(0), NaturalCubicSpline::Point(0, 0));
    EXPECT_EQ(spline.GetControlPoint(1), middle);
    EXPECT_EQ(spline.GetControlPoint(2), NaturalCubicSpline::Point(100, 100));
    EXPECT_EQ(spline.GetControlPoint(3), NaturalCubicSpline::Point(300, 0));
    spline.InsertPointInSegment(3); // an open curve of 4 points has 3 segments
    EXPECT_EQ(spline.GetPointCount(), 4);

    spline.RemovePoint(1);
    EXPECT_EQ(spline.GetPointCount(), 3);
    EXPECT_EQ(spline.GetControlPoint(1), NaturalCubicSpline::Point(100, 100));
    spline.RemovePoint(7);
    EXPECT_EQ(spline.GetPointCount(), 3);

    // The closing segment of a closed curve: the midpoint goes last.
    spline.SetClosed(true);
    // Segment 2 runs from point 2 back to point 0, so the new point gets index 3 and point 2 keeps
    // its place.
    spline.InsertPointInSegment(2);
    ASSERT_EQ(spline.GetPointCount(), 4);
    EXPECT_EQ(spline.GetControlPoint(2), NaturalCubicSpline::Point(300, 0));

    spline.Clear();
    EXPECT_EQ(spline.GetPointCount(), 0);
    EXPECT_EQ(spline.GetLength(), 0.0f);
}

TEST(NaturalCubicSpline, PickingReachesStrictlyLessThanTwenty)
{
    NaturalCubicSpline spline = Curve({ { 0, 0 }, { 100, 0 }, { 200, 0 } });
    EXPECT_EQ(spline.FindPointAt(100, 20), -1);
    EXPECT_EQ(spline.FindPointAt(100, 19), 1);
    // 12² + 16² = 400 = 20², measured from point 0. The limit itself no longer counts as a hit.
    EXPECT_EQ(spline.FindPointAt(12, 16), -1); // exactly 20 away
    EXPECT_EQ(spline.FindSegmentAt(150, 5), 1);
    EXPECT_EQ(spline.FindSegmentAt(150, 30), -1);
    // Too far from the curve gives distance 0, the same value as a hit at the start; FindSegmentAt
    // tells the two apart.
    EXPECT_EQ(spline.DistanceAlongAt(150, 40), 0.0f);

    // On the last sample of segment 0 (sample 24): the segment's start
    // distance, all its chords but the last, and the last one's projected
    // fraction (the whole chord here).
    const auto& samples = spline.Samples();
    const auto [sx, sy] = samples[24];
    // The position is passed in whole units, so the sample is rounded. On this straight curve from
    // x = 0 the distance along equals x.
    const float along = spline.DistanceAlongAt(int(std::lround(sx)), int(std::lround(sy)));
    EXPECT_NEAR(along, float(sx), 0.01f);
    EXPECT_NEAR(spline.DistanceAlongAt(150, 3), 150.0f, 0.5f);
}

TEST(NaturalCubicSpline, XmlFormRoundTrips)
{
    tinyxml2::XMLDocument document;
    // The entries try lenient reading: " 30abc" counts as 30, a missing y as 0, and an element
    // other than Point is passed over.
    document.Parse("<NCSpline isClosed=\"1\" granularity=\"12\">"
                   "<Point x=\"10\" y=\"20\"/><Point x=\" 30abc\" y=\"-40\"/><Point x=\"50\"/><Other/></NCSpline>");
    NaturalCubicSpline spline;
    spline.LoadXml(*document.RootElement());
    EXPECT_TRUE(spline.IsClosed());
    EXPECT_EQ(spline.GetGranularity(), 12u);
    ASSERT_EQ(spline.GetPointCount(), 3);
    EXPECT_EQ(spline.GetControlPoint(1), NaturalCubicSpline::Point(30, -40));
    EXPECT_EQ(spline.GetControlPoint(2), NaturalCubicSpline::Point(50, 0));
    EXPECT_EQ(spline.Samples().size(), 3u * 12u + 1u);

    tinyxml2::XMLDocument out;
    tinyxml2::XMLElement* element = out.NewElement("NCSpline");
    out.InsertEndChild(element);
    spline.SaveXml(*element);
    NaturalCubicSpline again;
    again.LoadXml(*element);
    // Exact equality holds because points, granularity and the closed flag all come back the same,
    // so the same arithmetic runs again.
    EXPECT_EQ(again.GetLength(), spline.GetLength());
    EXPECT_EQ(again.GetPoint(33), spline.GetPoint(33));

    // Without "granularity": one sample and the last point at distance 0.
    document.Parse("<s><Point x=\"1\" y=\"1\"/><Point x=\"9\" y=\"1\"/><Point x=\"9\" y=\"9\"/></s>");
    // Loading into a used spline replaces its state: the granularity of 12 and the closed flag do
    // not carry over.
    spline.LoadXml(*document.RootElement());
    EXPECT_EQ(spline.GetGranularity(), 0u);
    EXPECT_FALSE(spline.IsClosed());
    EXPECT_EQ(spline.Samples().size(), 1u);
    EXPECT_EQ(spline.GetPoint(0), NaturalCubicSpline::Point(9, 9));
}

// The fixture is needed for Logged, which looks up the warnings.
class NaturalCubicSplineData : public questtest::QuestFixture {};

TEST_F(NaturalCubicSplineData, GranularityFromDataIsBounded)
{
    // "-1" is read as an unsigned number and becomes 4294967295, as the warning below shows, so it
    // meets the same upper bound as 5000.
    for (const char* text : { "-1", "5000" }) {
        tinyxml2::XMLDocument document;
        document.Parse((std::string("<s granularity=\"") + text
            + "\"><Point x=\"0\" y=\"0\"/><Point x=\"9\" y=\"0\"/><Point x=\"9\" y=\"9\"/></s>")
                           .c_str());
        NaturalCubicSpline spline;
        spline.LoadXml(*document.RootElement());
        EXPECT_EQ(spline.GetGranularity(), 1000u) << text;
        // Two segments at the bound of 1000, plus the end point.
        EXPECT_EQ(spline.Samples().size(), 2001u);
    }
    EXPECT_TRUE(Logged("!Warning: Game: spline granularity 4294967295 too large, 1000 used"));
    EXPECT_TRUE(Logged("!Warning: Game: spline granularity 5000 too large, 1000 used"));
}
