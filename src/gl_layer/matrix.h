#pragma once

#include <array>

// A column-major 4x4 matrix in floats, as the GL keeps its stacks.
struct Matrix4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 FromDoubles(const double *d);
    Matrix4 operator*(const Matrix4 &right) const;
    std::array<float, 4> Transform(const std::array<float, 4> &v) const;
    // The inverse transpose of the upper 3x3 (normals to eye space), column-major.
    std::array<float, 9> NormalMatrix() const;
};

Matrix4 Translation(float x, float y, float z);
Matrix4 Rotation(float degrees, float x, float y, float z);
Matrix4 Scaling(float x, float y, float z);
Matrix4 OrthoMatrix(double l, double r, double b, double t, double n, double f);
Matrix4 FrustumMatrix(double l, double r, double b, double t, double n, double f);
