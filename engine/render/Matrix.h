#pragma once

#include <array>

// A 4x4 matrix in OpenGL's column-major layout, computed on the CPU with the
// same steps the fixed-function matrix stack takes, so transforms can be known
// (and tested) without a context and without reading GL state back.
struct Matrix4 {
    std::array<float, 16> m { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    static Matrix4 Identity() { return {}; }
    static Matrix4 Zero();
    static Matrix4 Translation(float x, float y, float z);
    static Matrix4 Scaling(float x, float y, float z);
    // Rotation by angle degrees about the axis (x, y, z), as glRotatef.
    static Matrix4 Rotation(float angle, float x, float y, float z);
    static Matrix4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    // this * other, the way glMultMatrix post-multiplies the current matrix.
    Matrix4 operator*(const Matrix4& other) const;
    Matrix4& Translate(float x, float y, float z) { return *this = *this * Translation(x, y, z); }
    Matrix4& Scale(float x, float y, float z) { return *this = *this * Scaling(x, y, z); }
    Matrix4& Rotate(float angle, float x, float y, float z) { return *this = *this * Rotation(angle, x, y, z); }

    // The point (x, y, 0, 1) through the matrix (w is 1 for every affine matrix
    // built here).
    void TransformPoint(float x, float y, float& outX, float& outY) const;
    bool IsZero() const;

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    const float* data() const { return m.data(); }
};

// The parameters of one entity transform (OpenGLRender::ApplyTransform).
struct TransformParams {
    float x = 0, y = 0;
    float angleX = 0, angleY = 0, angleZ = 0;
    float scaleX = 1, scaleY = 1;
    float hotSpotX = 0, hotSpotY = 0; // pixel offsets
    bool mirrorX = false, mirrorY = false;
};

// The model matrix of an entity: translate, scale, rotate about x, y, z (a
// mirror adds 180 degrees about the other axis), then the hot-spot offset.
// Identity steps are skipped, as the draw path skips them.
Matrix4 ComputeTransform(const TransformParams& p);
