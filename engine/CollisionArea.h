#pragma once

#include "app/SingletonTemplate.h"
#include "engine/render/Matrix.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

// One named collision area in the pixel space of a graphic before its
// transform (origin at the top-left corner, y downwards). A rectangle is
// kept as two triangles with the rectangle's id.
struct ENG_BoundingArea {
    enum Kind { Triangle = 0, Circle = 1 };

    int kind = Triangle;
    std::string id; // group name; several areas may share one
    int x = 0, y = 0, radius = 0; // circles
    int ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0; // triangles
};

using ENG_BoundingAreaList = std::vector<ENG_BoundingArea>;

// A point after a transform.
struct ENG_Point3 {
    float x = 0, y = 0, z = 0;
};

// Reads collision-area files and holds the geometry tests.
//
// Collision file: root `bounding_areas` with `triangle` (id, ax, ay, bx,
// by, cx, cy), `circle` (id, x, y, radius) and `rectangle` (id, x, y, width,
// height) elements; numbers are decimal integers (leading digits taken, 0
// for text that is not a number).
class CollisionParser : public PublishedInstance<CollisionParser> {
public:
    // Appends the file's areas: every triangle, then every circle, then every
    // rectangle, each group in document order. False when the file cannot
    // be read or parsed (silently), has another root, or an element lacks an
    // attribute (the areas added before it stay).
    bool ParseFile(ENG_BoundingAreaList& list, const std::string& path);
    bool ParseMemory(ENG_BoundingAreaList& list, const char* text, size_t size);
    bool ParseDocument(ENG_BoundingAreaList& list, const tinyxml2::XMLDocument& document);

    static void AddTriangle(ENG_BoundingAreaList& list, const std::string& id, int ax, int ay, int bx, int by, int cx,
        int cy);
    static void AddCircle(ENG_BoundingAreaList& list, const std::string& id, int x, int y, int radius);
    static void AddRectangle(ENG_BoundingAreaList& list, const std::string& id, int x, int y, int width, int height);
    // Deletes the areas with this id, or every area for "*".
    static void DeleteAreas(ENG_BoundingAreaList& list, const std::string& id);

    static bool IsMatrixZero(const Matrix4& matrix) { return matrix.IsZero(); }
    // M * (x, y, z, 1) with the column-major matrix.
    static ENG_Point3 TransformPoint(const Matrix4& matrix, const ENG_Point3& point);
    // Triangle b under matrix B against triangle a under matrix A.
    static bool TriangleCollision(const Matrix4& matrixA, const Matrix4& matrixB, const ENG_BoundingArea& triangleB,
        const ENG_BoundingArea& triangleA);
    // Any corner of one strictly inside the other, or any two edges crossing.
    static bool TrianglesOverlap(const ENG_Point3 t[3], const ENG_Point3 u[3]);
    // Strictly inside: points on an edge are outside.
    static bool PointInTriangle(const ENG_Point3& p, const ENG_Point3& k, const ENG_Point3& l, const ENG_Point3& m);
    // The segments (x and y only) share a point, end points included;
    // parallel segments never do.
    static bool SegmentsIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);

    // Whether two area lists, each under its own matrix, touch: the areas of
    // group A ("*" any) against those of group B; only triangle pairs are
    // tested (circles are kept but never collide).
    static bool ListsCollide(const ENG_BoundingAreaList& listA, const Matrix4& matrixA, const std::string& groupA,
        const ENG_BoundingAreaList& listB, const Matrix4& matrixB, const std::string& groupB);
};
