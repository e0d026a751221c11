/*
 * Builds and combines 4x4 transforms on the CPU. The factories start from the identity a default
 * Matrix4 holds and overwrite the entries they need. Products post-multiply, so the step appended
 * last acts first on a point, and ComputeTransform relies on this when it chains the steps of one
 * entity.
 */
#include "engine/render/Matrix.h"

#include <cmath>

Matrix4 Matrix4::Zero()
{
    Matrix4 r;
    r.m.fill(0.0f);
    return r;
}

Matrix4 Matrix4::Translation(float x, float y, float z)
{
    Matrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 Matrix4::Scaling(float x, float y, float z)
{
    Matrix4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Matrix4 Matrix4::Rotation(float angle, float x, float y, float z)
{
    Matrix4 r;
    float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction to normalise, so the result stays the identity instead of
    // dividing by zero.
    if (length == 0.0f)
        return r;
    x /= length;
    y /= length;
    z /= length;
    float radians = angle * float(M_PI / 180.0);
    float s = std::sin(radians);
    float c = std::cos(radians);
    float t = 1.0f - c;
    // Column-major: m[col * 4 + row].
    r.m[0] = x * x * t + c;
    r.m[1] = y * x * t + z * s;
    r.m[2] = x * z * t - y * s;
    r.m[4] = x * y * t - z * s;
    r.m[5] = y * y * t + c;
    r.m[6] = y * z * t + x * s;
    r.m[8] = x * z * t + y * s;
    r.m[9] = y * z * t - x * s;
    r.m[10] = z * z * t + c;
    return r;
}

Matrix4 Matrix4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4 r;
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[10] = -2.0f / (zFar - zNear);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const
{
    // The product is built apart from both operands, since m is still being read while the sums
    // are made.
    Matrix4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[k * 4 + row] * o.m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    return r;
}

void Matrix4::TransformPoint(float x, float y, float& outX, float& outY) const
{
    outX = m[0] * x + m[4] * y + m[12];
    outY = m[1] * x + m[5] * y + m[13];
}

bool Matrix4::IsZero() const
{
    for (float v : m)
        if (v != 0.0f)
            return false;
    return true;
}

Matrix4 ComputeTransform(const TransformParams& p)
{
    Matrix4 r;
    if (p.x != 0.0f || p.y != 0.0f)
        r.Translate(p.x, p.y, 0.0f);
    if (p.scaleX != 1.0f || p.scaleY != 1.0f)
        r.Scale(p.scaleX, p.scaleY, 1.0f);
    // mirrorY turns the entity about x: with angleX 0 the angle becomes 180, which negates y.
    float angleX = p.angleX + (p.mirrorY ? 180.0f : 0.0f);
    float angleY = p.angleY + (p.mirrorX ? 180.0f : 0.0f);
    if (angleX != 0.0f)
        r.Rotate(angleX, 1.0f, 0.0f, 0.0f);
    if (angleY != 0.0f)
        r.Rotate(angleY, 0.0f, 1.0f, 0.0f);
    if (p.angleZ != 0.0f)
        r.Rotate(p.angleZ, 0.0f, 0.0f, 1.0f);
    // Appended last, so it acts first: with x = 100, scaleX = 2 and hotSpotX = -8 the local origin
    // lands at 100 + 2 * -8 = 84.
    if (p.hotSpotX != 0.0f || p.hotSpotY != 0.0f)
        r.Translate(p.hotSpotX, p.hotSpotY, 0.0f);
    return r;
}
