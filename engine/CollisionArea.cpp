/*
 * Reads collision areas from XML into the caller's list and tests two such lists for contact.
 * ParseFile and ParseMemory both end in ParseDocument, which appends through the Add functions;
 * rectangles are split into triangles there, so the tests need no case for them. ListsCollide
 * picks the pairs by kind and id, TriangleCollision brings both triangles into one space with
 * their matrices, and TrianglesOverlap decides from corners and edges.
 */
#include "engine/CollisionArea.h"

#include "app/PakFile.h"
#include "engine/DebugLog.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

using tinyxml2::XMLElement;

// The leading decimal integer of the text; 0 when there is none.
int LeadingInt(const char* text)
{
    if (!text)
        return 0;
    long value = std::strtol(text, nullptr, 10);
    // long is wider than int on some platforms, so the value is limited before it is narrowed.
    return int(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Checked before anything is read, because Int would turn a missing number into 0 and the id must
// not be a null pointer when a std::string is made from it. An incomplete element thus adds no
// area.
bool HasAll(const XMLElement* element, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!element->Attribute(name))
            return false;
    return true;
}

int Int(const XMLElement* element, const char* name) { return LeadingInt(element->Attribute(name)); }

// Twice the signed area of triangle a, b, c: the sign tells on which side of the line a-b point c
// lies, and 0 means on it. For (0, 0), (4, 0), (1, 3) it is 4 * 3 - 0 * 1 = 12.
float Cross(float ax, float ay, float bx, float by, float cx, float cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

} // namespace

bool CollisionParser::ParseFile(ENG_BoundingAreaList& list, const std::string& path)
{
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, path)) {
        WarnXmlLoadFailure(document, path, true);
        return false;
    }
    return ParseDocument(list, document);
}

bool CollisionParser::ParseMemory(ENG_BoundingAreaList& list, const char* text, size_t size)
{
    tinyxml2::XMLDocument document;
    if (!text || document.Parse(text, size) != tinyxml2::XML_SUCCESS)
        return false;
    return ParseDocument(list, document);
}

bool CollisionParser::ParseDocument(ENG_BoundingAreaList& list, const tinyxml2::XMLDocument& document)
{
    const XMLElement* root = document.RootElement();
    if (!root || std::string(root->Name()) != "bounding_areas") {
        EngineLog("Invalid name for document root, should be <bounding_areas>", DebugLog::ERROR);
        return false;
    }
    for (const XMLElement* e = root->FirstChildElement("triangle"); e; e = e->NextSiblingElement("triangle")) {
        if (!HasAll(e, { "id", "ax", "ay", "bx", "by", "cx", "cy" })) {
            EngineLog("The triangle doesn't have all the attributes", DebugLog::ERROR);
            return false;
        }
        AddTriangle(list, e->Attribute("id"), Int(e, "ax"), Int(e, "ay"), Int(e, "bx"), Int(e, "by"), Int(e, "cx"),
            Int(e, "cy"));
    }
    for (const XMLElement* e = root->FirstChildElement("circle"); e; e = e->NextSiblingElement("circle")) {
        if (!HasAll(e, { "id", "x", "y", "radius" })) {
            EngineLog("The circle doesn't have all the attributes", DebugLog::ERROR);
            return false;
        }
        AddCircle(list, e->Attribute("id"), Int(e, "x"), Int(e, "y"), Int(e, "radius"));
    }
    for (const XMLElement* e = root->FirstChildElement("rectangle"); e; e = e->NextSiblingElement("rectangle")) {
        if (!HasAll(e, { "id", "x", "y", "width", "height" })) {
            EngineLog("The rectangle doesn't have all the attributes", DebugLog::ERROR);
            return false;
        }
        AddRectangle(list, e->Attribute("id"), Int(e, "x"), Int(e, "y"), Int(e, "width"), Int(e, "height"));
    }
    return true;
}

void CollisionParser::AddTriangle(ENG_BoundingAreaList& list, const std::string& id, int ax, int ay, int bx, int by,
    int cx, int cy)
{
    ENG_BoundingArea area;
    area.kind = ENG_BoundingArea::Triangle;
    area.id = id;
    area.ax = ax;
    area.ay = ay;
    area.bx = bx;
    area.by = by;
    area.cx = cx;
    area.cy = cy;
    list.push_back(std::move(area));
}

void CollisionParser::AddCircle(ENG_BoundingAreaList& list, const std::string& id, int x, int y, int radius)
{
    ENG_BoundingArea area;
    area.kind = ENG_BoundingArea::Circle;
    area.id = id;
    area.x = x;
    area.y = y;
    area.radius = radius;
    list.push_back(std::move(area));
}

void CollisionParser::AddRectangle(ENG_BoundingAreaList& list, const std::string& id, int x, int y, int width,
    int height)
{
    // Wide arithmetic: corners of huge numbers from a file must not overflow.
    auto clampInt = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    int right = clampInt((long long)x + width);
    int bottom = clampInt((long long)y + height);
    // The halves share the diagonal from top right to bottom left. With x 10, y 20, width 30 and
    // height 40 they are (10, 20), (40, 20), (10, 60) and (40, 20), (40, 60), (10, 60).
    AddTriangle(list, id, x, y, right, y, x, bottom);
    AddTriangle(list, id, right, y, right, bottom, x, bottom);
}

void CollisionParser::DeleteAreas(ENG_BoundingAreaList& list, const std::string& id)
{
    // "*" is a wildcard here as in ListsCollide, so an area whose id is literally "*" cannot be
    // deleted alone.
    if (id == "*") {
        list.clear();
        return;
    }
    // The id must not be a reference to a string inside the list: remove_if moves elements while
    // it is still comparing with it.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const ENG_BoundingArea& a) { return a.id == id; }),
        list.end());
}

ENG_Point3 CollisionParser::TransformPoint(const Matrix4& m, const ENG_Point3& p)
{
    ENG_Point3 r;
    // Elements 12 to 14 are the translation. The fourth row is not used and nothing is divided by
    // w, so the result holds for affine matrices, not for a perspective projection.
    r.x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    r.y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    r.z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    return r;
}

// Mind the order: matrices come as A, B but triangles as B, A. Both triangles have the same type,
// so a swapped call still compiles and pairs each with the wrong matrix.
bool CollisionParser::TriangleCollision(const Matrix4& matrixA, const Matrix4& matrixB,
    const ENG_BoundingArea& triangleB, const ENG_BoundingArea& triangleA)
{
    auto corners = [](const Matrix4& m, const ENG_BoundingArea& t, ENG_Point3 out[3]) {
        out[0] = TransformPoint(m, { float(t.ax), float(t.ay), 0 });
        out[1] = TransformPoint(m, { float(t.bx), float(t.by), 0 });
        out[2] = TransformPoint(m, { float(t.cx), float(t.cy), 0 });
    };
    ENG_Point3 a[3], b[3];
    corners(matrixA, triangleA, a);
    corners(matrixB, triangleB, b);
    return TrianglesOverlap(a, b);
}

// The corner tests find a triangle lying wholly inside the other, where no edges cross; the edge
// tests find triangles that cross with no corner inside. Two equal triangles have no corner
// strictly inside either, but their edges meet at the corners, so they count as overlapping.
bool CollisionParser::TrianglesOverlap(const ENG_Point3 t[3], const ENG_Point3 u[3])
{
    for (int i = 0; i < 3; ++i)
        if (PointInTriangle(t[i], u[0], u[1], u[2]))
            return true;
    for (int i = 0; i < 3; ++i)
        if (PointInTriangle(u[i], t[0], t[1], t[2]))
            return true;
    for (int i = 0; i < 3; ++i) {
        const ENG_Point3& p = t[i];
        // The remainder closes the outline: the third edge runs from corner 2 back to corner 0.
        const ENG_Point3& q = t[(i + 1) % 3];
        for (int j = 0; j < 3; ++j) {
            const ENG_Point3& r = u[j];
            const ENG_Point3& s = u[(j + 1) % 3];
            if (SegmentsIntersect(p.x, p.y, q.x, q.y, r.x, r.y, s.x, s.y))
                return true;
        }
    }
    return false;
}

// Writes p as k + u * (m - k) + w * (l - k) and solves for u and w. With k (0, 0), l (4, 0), m (0,
// 4), point (1, 1) gives u = w = 0.25 and is inside; (2, 2) gives 0.5 each, a sum of 1, so it is
// on the edge and outside. A point off the triangle's plane is judged by its projection onto it.
bool CollisionParser::PointInTriangle(const ENG_Point3& p, const ENG_Point3& k, const ENG_Point3& l,
    const ENG_Point3& m)
{
    auto dot = [](float ax, float ay, float az, float bx, float by, float bz) { return ax * bx + ay * by + az * bz; };
    float ex = m.x - k.x, ey = m.y - k.y, ez = m.z - k.z;
    float fx = l.x - k.x, fy = l.y - k.y, fz = l.z - k.z;
    float gx = p.x - k.x, gy = p.y - k.y, gz = p.z - k.z;
    float dee = dot(ex, ey, ez, ex, ey, ez);
    float def = dot(ex, ey, ez, fx, fy, fz);
    float deg = dot(ex, ey, ez, gx, gy, gz);
    float dff = dot(fx, fy, fz, fx, fy, fz);
    float dfg = dot(fx, fy, fz, gx, gy, gz);
    float denominator = dee * dff - def * def;
    if (denominator == 0.0f) // a degenerate triangle holds no point
        return false;
    float inv = 1.0f / denominator;
    float u = (dff * deg - def * dfg) * inv;
    float w = (dee * dfg - def * deg) * inv;
    return u > 0.0f && w > 0.0f && u + w < 1.0f;
}

bool CollisionParser::SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
    float y4)
{
    // Orientation of each segment's ends against the other segment: they
    // share a point when each segment's ends are not strictly on one side of
    // the other. Exact for vertical and horizontal edges at any coordinate.
    float d1 = Cross(x3, y3, x4, y4, x1, y1);
    float d2 = Cross(x3, y3, x4, y4, x2, y2);
    float d3 = Cross(x1, y1, x2, y2, x3, y3);
    float d4 = Cross(x1, y1, x2, y2, x4, y4);
    float dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
    // Without this check, separate segments on one line would pass: for (0, 0)-(1, 0) and (5,
    // 0)-(6, 0) all four orientations are 0, which satisfies both tests below. A segment of zero
    // length also ends here.
    if (dx1 * dy2 - dy1 * dx2 == 0.0f) // parallel
        return false;
    // Zero counts for either side, so touching is enough: (0, 0)-(4, 0) and (2, 0)-(2, 3) give d1
    // = 6, d2 = -6, d3 = 0, d4 = 12 and intersect.
    bool straddle12 = (d1 <= 0.0f && d2 >= 0.0f) || (d1 >= 0.0f && d2 <= 0.0f);
    bool straddle34 = (d3 <= 0.0f && d4 >= 0.0f) || (d3 >= 0.0f && d4 <= 0.0f);
    return straddle12 && straddle34;
}

// The first touching pair ends the search; an empty list, or a group no triangle belongs to, gives
// false.
bool CollisionParser::ListsCollide(const ENG_BoundingAreaList& listA, const Matrix4& matrixA,
    const std::string& groupA, const ENG_BoundingAreaList& listB, const Matrix4& matrixB, const std::string& groupB)
{
    const bool anyA = groupA == "*", anyB = groupB == "*";
    for (const ENG_BoundingArea& a : listA) {
        if (a.kind != ENG_BoundingArea::Triangle || (!anyA && a.id != groupA))
            continue;
        for (const ENG_BoundingArea& b : listB) {
            if (b.kind != ENG_BoundingArea::Triangle || (!anyB && b.id != groupB))
                continue;
            if (TriangleCollision(matrixA, matrixB, b, a))
                return true;
        }
    }
    return false;
}
