#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// A planar curve through integer control points: one cubic in x and one in
// y per segment, natural at the ends when open, periodic when closed (the
// last segment runs back to the first point). It is sampled `granularity`
// times per segment so that it can be walked by distance; within a segment
// distance is taken as proportional to the cubic's parameter.
//
// Every change rebuilds the whole curve. Fewer than three control points
// give no segments and a length of 0.
class NaturalCubicSpline {
public:
    // a + b·t + c·t² + d·t³ for t in [0, 1].
    struct Cubic {
        float a = 0, b = 0, c = 0, d = 0;
        float At(float t) const { return ((d * t + c) * t + b) * t + a; }
        float SlopeAt(float t) const { return b + t * (2 * c + 3 * d * t); }
    };
    using Point = std::pair<int32_t, int32_t>;

    // Granularity from data beyond this asks for more samples than any
    // curve on a 1024×768 screen needs.
    static constexpr uint32_t kMaxGranularity = 1000;
    // Picking reaches this far (strictly less).
    static constexpr float kPickRadius = 20.0f;

    NaturalCubicSpline() = default;
    virtual ~NaturalCubicSpline() = default;

    // The segments through the values: natural ends (open) or periodic
    // (closed). Fewer than three values give none.
    virtual void ComputeOpenCoefficients(const std::vector<float>& values, std::vector<Cubic>& out) const;
    virtual void ComputeClosedCoefficients(const std::vector<float>& values, std::vector<Cubic>& out) const;
    // The parameter of P's projection on the line through A and B (not
    // clamped); 0 when A and B coincide.
    virtual float ProjectOntoLine(double x1, double y1, double x2, double y2, int32_t px, int32_t py) const;
    virtual float DistanceToLine(double x1, double y1, double x2, double y2, int32_t px, int32_t py) const;

    virtual void AddPoint(int32_t x, int32_t y);
    virtual void Rebuild();
    // The point at that distance along the curve: the first control point
    // before the start, the last one past the end (and for a curve with
    // fewer than three points), (0, 0) without points.
    virtual Point GetPoint(float distance) const;
    // The unit tangent there; (0, 0) off the curve.
    virtual std::pair<double, double> GetTangent(float distance) const;
    virtual int GetPointCount() const { return int(points_.size()); }
    virtual int GetSegmentCount() const { return int(xCoefficients_.size()); }
    virtual float GetLength() const { return length_; }
    virtual void SetClosed(bool closed);
    virtual bool IsClosed() const { return closed_; }
    virtual uint32_t GetGranularity() const { return granularity_; }
    // Above kMaxGranularity: that bound, with a warning.
    virtual void SetGranularity(uint32_t granularity);
    // Adds the segment's midpoint as a control point between its ends.
    virtual void InsertPointInSegment(int segment);
    virtual void RemovePoint(int index);
    virtual void Clear();
    // The distance along the curve of the curve point nearest to (x, y)
    // when one lies within the pick radius, else 0.
    virtual float DistanceAlongAt(int32_t x, int32_t y) const;
    // The control point, or the segment, within the pick radius; -1 when
    // none.
    virtual int FindPointAt(int32_t x, int32_t y) const;
    virtual int FindSegmentAt(int32_t x, int32_t y) const;
    virtual Point GetControlPoint(int index) const;
    virtual void SetControlPoint(int index, int32_t x, int32_t y);
    // "isClosed", "granularity" (absent: 0) and the "Point" children with
    // "x" and "y".
    virtual void LoadXml(const tinyxml2::XMLElement& element);
    virtual void SaveXml(tinyxml2::XMLElement& element) const;

    const std::vector<Cubic>& XCoefficients() const { return xCoefficients_; }
    const std::vector<Cubic>& YCoefficients() const { return yCoefficients_; }
    const std::vector<std::pair<double, double>>& Samples() const { return samples_; }
    const std::vector<float>& SegmentLengths() const { return segmentLengths_; }

private:
    // The segment holding that distance and the parameter within it; false
    // when the distance is off the curve.
    bool Locate(float distance, size_t& segment, float& t) const;
    static uint32_t Bounded(uint32_t granularity);

    std::vector<Cubic> yCoefficients_;
    std::vector<Cubic> xCoefficients_;
    std::vector<float> xValues_;
    std::vector<float> yValues_;
    std::vector<Point> points_;
    std::vector<std::pair<double, double>> samples_;
    std::vector<float> segmentLengths_;
    float length_ = 0;
    uint32_t granularity_ = 24;
    bool closed_ = false;
};
