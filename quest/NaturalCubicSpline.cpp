/*
 * Turns a list of integer control points into a curve that can be walked by distance and picked
 * with a pointer. The control points are the source; coefficients, samples and lengths are derived
 * from them by Rebuild, which every editing method ends in. Rebuild solves x and y separately for
 * the slopes at the points, then samples each segment at even parameter steps and sums the chords.
 * Walking goes from a distance through Locate to a segment and parameter, and evaluates the cubics
 * there. Picking works on the stored samples or on the control points, so it depends on the last
 * rebuild too.
 */
#include "quest/NaturalCubicSpline.h"

#include "app/SystemDebug.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <cmath>

namespace {

int32_t Truncate(float value) { return TruncateToInt(value); }

double Chord(const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    return std::sqrt(dx * dx + dy * dy);
}

// The subtraction is done in double, so far-apart coordinates cannot overflow an integer. Callers
// compare the result with the squared pick radius, 20 * 20 = 400, which spares a square root per
// sample.
double DistanceSquared(const std::pair<double, double>& sample, int32_t x, int32_t y)
{
    const double dx = sample.first - x;
    const double dy = sample.second - y;
    return dx * dx + dy * dy;
}

} // namespace

// Finds the slope at each value so that neighbouring cubics share first and second derivatives,
// with a zero second derivative at both ends. The slopes solve a tridiagonal system, eliminated
// forwards and then substituted backwards. The values 0, 10, 0 give slopes 15, 0, -15, and the
// first cubic becomes 15t - 5t³, which is 0 at t = 0 and 10 at t = 1.
void NaturalCubicSpline::ComputeOpenCoefficients(const std::vector<float>& v, std::vector<Cubic>& out) const
{
    out.clear();
    const size_t count = v.size();
    if (count < 3)
        return;
    const size_t n = count - 1;
    std::vector<float> gamma(count), delta(count), slope(count);
    // The end rows have 2 on the diagonal and the inner rows 4. Each gamma stays between 0 and
    // 0.5, so no divisor here comes near zero.
    gamma[0] = 0.5f;
    for (size_t i = 1; i < n; ++i)
        gamma[i] = 1.0f / (4.0f - gamma[i - 1]);
    gamma[n] = 1.0f / (2.0f - gamma[n - 1]);

    delta[0] = 3.0f * (v[1] - v[0]) * gamma[0];
    for (size_t i = 1; i < n; ++i)
        delta[i] = (3.0f * (v[i + 1] - v[i - 1]) - delta[i - 1]) * gamma[i];
    delta[n] = (3.0f * (v[n] - v[n - 1]) - delta[n - 1]) * gamma[n];

    slope[n] = delta[n];
    // Runs from n - 1 down to 0, as each slope needs the one after it. The decrement inside the
    // condition lets the unsigned index stop after 0 without wrapping.
    for (size_t i = n; i-- > 0;)
        slope[i] = delta[i] - gamma[i] * slope[i + 1];

    // The four coefficients make the cubic meet v[i] and v[i + 1] with the slopes just found at
    // both ends. Slopes thus match across a joint because both neighbours use the same slope
    // entry.
    for (size_t i = 0; i < n; ++i)
        out.push_back({ v[i], slope[i], 3.0f * (v[i + 1] - v[i]) - 2.0f * slope[i] - slope[i + 1],
            2.0f * (v[i] - v[i + 1]) + slope[i] + slope[i + 1] });
}

// The same slope conditions with the list taken as a ring, so the first and last rows also refer
// to each other. Those corner entries break the plain tridiagonal form: w carries the coefficients
// of the last slope through the elimination, while h, f and g reduce the last row. The values 0,
// 10, 20 give slopes -10, 20, -10.
void NaturalCubicSpline::ComputeClosedCoefficients(const std::vector<float>& v, std::vector<Cubic>& out) const
{
    out.clear();
    const size_t count = v.size();
    if (count < 3)
        return;
    const size_t n = count - 1;
    std::vector<float> p(count + 1), w(count + 1), y(count), slope(count);
    p[1] = 0.25f;
    w[1] = 0.25f;
    y[0] = 0.75f * (v[1] - v[n]);
    float h = 4.0f;
    float f = 3.0f * (v[0] - v[n - 1]);
    float g = 1.0f;
    for (size_t k = 1; k < n; ++k) {
        const float z = 1.0f / (4.0f - p[k]);
        p[k + 1] = z;
        w[k + 1] = -z * w[k];
        y[k] = z * (3.0f * (v[k + 1] - v[k - 1]) - y[k - 1]);
        h -= g * w[k];
        f -= g * y[k - 1];
        g = -p[k] * g;
    }
    // Folds the remaining coefficient of slope n - 1 into the last row, leaving h * slope[n] =
    // y[n]. For 0, 10, 20 that is 3.6 * slope = -36, so the last slope is -10.
    h -= (g + 1.0f) * (p[n] + w[n]);
    y[n] = f - (g + 1.0f) * y[n - 1];

    slope[n] = y[n] / h;
    slope[n - 1] = y[n - 1] - (p[n] + w[n]) * slope[n];
    // The last slope must be known first, since each earlier row still refers to it through w as
    // well as to its direct successor through p.
    for (size_t k = n - 1; k-- > 0;)
        slope[k] = y[k] - p[k + 1] * slope[k + 1] - w[k + 1] * slope[n];

    for (size_t i = 0; i < n; ++i)
        out.push_back({ v[i], slope[i], 3.0f * (v[i + 1] - v[i]) - 2.0f * slope[i] - slope[i + 1],
            2.0f * (v[i] - v[i + 1]) + slope[i] + slope[i + 1] });
    // The extra segment from the last value back to the first. A closed curve therefore has as
    // many segments as points, an open one has one fewer.
    out.push_back({ v[n], slope[n], 3.0f * (v[0] - v[n]) - 2.0f * slope[n] - slope[0],
        2.0f * (v[n] - v[0]) + slope[n] + slope[0] });
}

// Dot product of AP and AB over the squared length of AB. With A (0, 0), B (10, 0) and P (15, 5)
// it is 150 / 100 = 1.5, past B.
float NaturalCubicSpline::ProjectOntoLine(double x1, double y1, double x2, double y2, int32_t px, int32_t py) const
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = dx * dx + dy * dy;
    // Two samples at one place span no line: P projects onto A.
    if (length == 0.0)
        return 0.0f;
    return float((dy * (py - y1) + dx * (px - x1)) / length);
}

// Measures to the endless line, not to the stretch between A and B: for A (0, 0), B (10, 0), P
// (15, 5) the foot is (15, 0) and the distance 5. When A and B coincide the parameter is 0 and the
// result is the distance to A.
float NaturalCubicSpline::DistanceToLine(double x1, double y1, double x2, double y2, int32_t px, int32_t py) const
{
    const double t = ProjectOntoLine(x1, y1, x2, y2, px, py);
    const double dx = px - (x1 + t * (x2 - x1));
    const double dy = py - (y1 + t * (y2 - y1));
    return float(std::sqrt(dx * dx + dy * dy));
}

// points_, xValues_ and yValues_ run in parallel, one entry per control point. Code that changes
// one must change all three before rebuilding.
void NaturalCubicSpline::AddPoint(int32_t x, int32_t y)
{
    points_.emplace_back(x, y);
    xValues_.push_back(float(x));
    yValues_.push_back(float(y));
    Rebuild();
}

void NaturalCubicSpline::Rebuild()
{
    if (closed_) {
        ComputeClosedCoefficients(xValues_, xCoefficients_);
        ComputeClosedCoefficients(yValues_, yCoefficients_);
    } else {
        ComputeOpenCoefficients(xValues_, xCoefficients_);
        ComputeOpenCoefficients(yValues_, yCoefficients_);
    }
    samples_.clear();
    segmentLengths_.clear();
    // Leaves before length_ is recomputed, so a caller that shrinks the list below three points
    // has to zero it itself, as Clear does.
    if (xCoefficients_.empty())
        return;
    samples_.reserve(xCoefficients_.size() * granularity_ + 1);
    // Neighbouring segments share their end sample, so only the first start is added here and k
    // begins at 1 below. Sample i * granularity_ is then the start of segment i, which the picking
    // code relies on; two segments at granularity 24 give 49 samples.
    samples_.emplace_back(xCoefficients_[0].a, yCoefficients_[0].a);
    for (size_t i = 0; i < xCoefficients_.size(); ++i) {
        float segment = 0;
        for (uint32_t k = 1; k <= granularity_; ++k) {
            const float t = float(k) / float(granularity_);
            const float y = yCoefficients_[i].At(t);
            const float x = xCoefficients_[i].At(t);
            std::pair<double, double> sample(x, y);
            segment += float(Chord(samples_.back(), sample));
            samples_.push_back(sample);
        }
        segmentLengths_.push_back(segment);
    }
    length_ = 0;
    for (size_t i = 1; i < samples_.size(); ++i)
        length_ += float(Chord(samples_[i - 1], samples_[i]));
}

bool NaturalCubicSpline::Locate(float distance, size_t& segment, float& t) const
{
    if (samples_.empty() || xCoefficients_.empty() || distance < 0 || distance > length_)
        return false;
    float remainder = distance;
    for (size_t i = 0; i < segmentLengths_.size(); ++i) {
        // Takes off whole segments until the remainder turns negative. With lengths 10 and 20,
        // distance 15 leaves 5 and then -15; adding 20 back gives segment 1 and t = 5 / 20 = 0.25.
        // Distance 10 leaves exactly 0, so a joint belongs to the segment that starts there.
        remainder -= segmentLengths_[i];
        if (remainder < 0) {
            // The remainder only turns negative on a segment of some
            // length, so the division is safe.
            remainder += segmentLengths_[i];
            segment = i;
            t = remainder / segmentLengths_[i];
            return true;
        }
    }
    return false;
}

NaturalCubicSpline::Point NaturalCubicSpline::GetPoint(float distance) const
{
    if (points_.empty())
        return { 0, 0 };
    // Must come before the test for a negative distance: without segments the last point answers
    // for any distance.
    if (samples_.empty())
        return points_.back();
    if (distance < 0)
        return points_.front();
    size_t segment = 0;
    float t = 0;
    if (!Locate(distance, segment, t))
        return points_.back();
    return { Truncate(xCoefficients_[segment].At(t)), Truncate(yCoefficients_[segment].At(t)) };
}

std::pair<double, double> NaturalCubicSpline::GetTangent(float distance) const
{
    size_t segment = 0;
    float t = 0;
    if (!Locate(distance, segment, t))
        return { 0.0, 0.0 };
    const double dx = xCoefficients_[segment].SlopeAt(t);
    const double dy = yCoefficients_[segment].SlopeAt(t);
    // The derivatives are per unit of t, not of distance; dividing by their length leaves only the
    // direction. Where both are zero there is no direction, and the zero vector is returned
    // instead of dividing.
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return { dx, dy };
    return { dx / length, dy / length };
}

void NaturalCubicSpline::SetClosed(bool closed)
{
    closed_ = closed;
    Rebuild();
}

uint32_t NaturalCubicSpline::Bounded(uint32_t granularity)
{
    if (granularity <= kMaxGranularity)
        return granularity;
    LogWarning("Game: spline granularity " + std::to_string(granularity) + " too large, "
        + std::to_string(kMaxGranularity) + " used");
    return kMaxGranularity;
}

void NaturalCubicSpline::SetGranularity(uint32_t granularity)
{
    granularity_ = Bounded(granularity);
    Rebuild();
}

void NaturalCubicSpline::InsertPointInSegment(int segment)
{
    if (segment < 0 || segment >= GetSegmentCount())
        return;
    const size_t i = size_t(segment);
    // Computed before the list is cut, because each AddPoint below rebuilds and replaces the
    // coefficients.
    const Point middle(Truncate(xCoefficients_[i].At(0.5f)), Truncate(yCoefficients_[i].At(0.5f)));
    std::vector<Point> after;
    if (i + 1 < points_.size()) {
        // Splits the list after the segment's start so that the midpoint lands at index segment +
        // 1. For points A, B, C, D and segment 1 the list becomes A, B, the midpoint, C, D. On the
        // closing segment of a closed curve nothing follows, and the midpoint is simply appended.
        after.assign(points_.begin() + long(i) + 1, points_.end());
        points_.resize(i + 1);
        xValues_.resize(i + 1);
        yValues_.resize(i + 1);
    }
    AddPoint(middle.first, middle.second);
    for (const Point& point : after)
        AddPoint(point.first, point.second);
    Rebuild();
}

void NaturalCubicSpline::RemovePoint(int index)
{
    if (index < 0 || index >= GetPointCount())
        return;
    // A copy is needed because Clear empties points_. The closed flag and the granularity survive
    // Clear, so the rebuilt curve keeps them.
    std::vector<Point> kept = points_;
    kept.erase(kept.begin() + index);
    Clear();
    for (const Point& point : kept)
        AddPoint(point.first, point.second);
    Rebuild();
}

void NaturalCubicSpline::Clear()
{
    points_.clear();
    xValues_.clear();
    yValues_.clear();
    // Rebuild returns early on an empty list and would leave the old length standing.
    length_ = 0;
    Rebuild();
}

float NaturalCubicSpline::DistanceAlongAt(int32_t x, int32_t y) const
{
    if (samples_.size() < 2 || granularity_ == 0)
        return 0;
    const double radius = double(kPickRadius) * kPickRadius;
    size_t nearest = 0;
    double best = 0;
    // Starts at sample 1 so that the chord ending at the nearest sample exists; this also frees 0
    // to mean that nothing has been picked yet.
    for (size_t i = 1; i < samples_.size(); ++i) {
        const double distance = DistanceSquared(samples_[i], x, y);
        if (nearest == 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    if (!(best < radius))
        return 0;
    // Samples 1 to granularity_ end chords of segment 0, hence the minus one: at granularity 24,
    // sample 24 gives segment 0 and sample 25 gives segment 1.
    const size_t segment = (nearest - 1) / granularity_;
    const auto& from = samples_[nearest - 1];
    const auto& to = samples_[nearest];
    const float t = ProjectOntoLine(from.first, from.second, to.first, to.second, x, y);
    float result = 0;
    for (size_t i = 0; i < segment; ++i)
        result += segmentLengths_[i];
    // Adds the whole chords between the segment's start and the chord being projected on. For
    // nearest sample 30 at granularity 24 the sum is segment 0, the chords from sample 24 to 29,
    // and then the part t of the chord from 29 to 30.
    for (size_t i = segment * granularity_; i + 1 < nearest; ++i)
        result += float(Chord(samples_[i], samples_[i + 1]));
    result += t * float(Chord(from, to));
    return result;
}

int NaturalCubicSpline::FindPointAt(int32_t x, int32_t y) const
{
    const double radius = double(kPickRadius) * kPickRadius;
    int found = -1;
    // Starting at the squared radius makes the reach strict: an offset of (12, 16) gives 400 and
    // misses, (12, 15) gives 369 and hits. Of two points equally near, the lower index wins.
    double best = radius;
    for (size_t i = 0; i < points_.size(); ++i) {
        const double dx = double(points_[i].first) - x;
        const double dy = double(points_[i].second) - y;
        const double distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            found = int(i);
        }
    }
    return found;
}

int NaturalCubicSpline::FindSegmentAt(int32_t x, int32_t y) const
{
    if (samples_.empty())
        return -1;
    // Distances are taken to the samples, not to the chords between them, so a coarse granularity
    // makes the curve harder to hit midway between two samples.
    size_t nearest = 0;
    double best = DistanceSquared(samples_[0], x, y);
    for (size_t i = 1; i < samples_.size(); ++i) {
        const double distance = DistanceSquared(samples_[i], x, y);
        if (distance < best) {
            nearest = i;
            best = distance;
        }
    }
    if (!(best < double(kPickRadius) * kPickRadius))
        return -1;
    // Without samples between the ends (granularity 0) the only sample is
    // the start of the first segment.
    if (granularity_ == 0)
        return 0;
    return int(nearest / granularity_);
}

NaturalCubicSpline::Point NaturalCubicSpline::GetControlPoint(int index) const
{
    if (index < 0 || index >= GetPointCount())
        return { 0, 0 };
    return points_[size_t(index)];
}

void NaturalCubicSpline::SetControlPoint(int index, int32_t x, int32_t y)
{
    if (index < 0 || index >= GetPointCount())
        return;
    // Moving one point shifts the slopes of the others as well, since they are solved together, so
    // the whole curve is rebuilt.
    points_[size_t(index)] = { x, y };
    xValues_[size_t(index)] = float(x);
    yValues_[size_t(index)] = float(y);
    Rebuild();
}

void NaturalCubicSpline::LoadXml(const tinyxml2::XMLElement& element)
{
    // Drops the former points, as those read below are appended. The flag and the granularity are
    // then overwritten from the attributes, before the single rebuild that uses them.
    Clear();
    closed_ = ParseLeadingInt(element.Attribute("isClosed")) != 0;
    // "-1" would be four billion samples per segment.
    granularity_ = Bounded(uint32_t(ParseLeadingInt(element.Attribute("granularity"))));
    for (const tinyxml2::XMLElement* point = element.FirstChildElement("Point"); point;
         point = point->NextSiblingElement("Point")) {
        // One rebuild at the end gives the curve that a rebuild per point
        // would, without its quadratic cost on long lists.
        const int32_t x = ParseLeadingInt(point->Attribute("x"));
        const int32_t y = ParseLeadingInt(point->Attribute("y"));
        points_.emplace_back(x, y);
        xValues_.push_back(float(x));
        yValues_.push_back(float(y));
    }
    Rebuild();
}

void NaturalCubicSpline::SaveXml(tinyxml2::XMLElement& element) const
{
    element.SetAttribute("isClosed", closed_ ? 1 : 0);
    element.SetAttribute("granularity", granularity_);
    // The order of the children is the order of the curve, and LoadXml reads it back the same way.
    // Children are added to those the element already has.
    for (const Point& point : points_) {
        tinyxml2::XMLElement* child = element.InsertNewChildElement("Point");
        child->SetAttribute("x", point.first);
        child->SetAttribute("y", point.second);
    }
}
