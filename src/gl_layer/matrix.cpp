/*
 * Builds and combines the column-major 4x4 float matrices that stand in for the GL's matrix
 * stacks. Element (column, row) sits at index column*4+row throughout. Translation, Rotation and
 * Scaling start from the identity the struct initialises and overwrite entries. The projections
 * are built in doubles and narrowed through FromDoubles. Products compose the matrices, Transform
 * applies one to a homogeneous vector, and NormalMatrix gives the 3x3 that carries normals into
 * eye space.
 */
#include "gl_layer/matrix.h"

#include <cmath>

// Reads exactly 16 doubles, already in column-major order, and narrows each one to float.
Matrix4 Matrix4::FromDoubles(const double *d)
{
    Matrix4 result;
    for (int i = 0; i < 16; ++i)
        result.m[i] = static_cast<float>(d[i]);
    return result;
}

// Row of this dotted with column of right, so this*right applies right first; e.g.
// Translation(1,0,0)*Scaling(2,2,2) takes x=1 to 3.
Matrix4 Matrix4::operator*(const Matrix4 &right) const
{
    Matrix4 result;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[k * 4 + row] * right.m[column * 4 + k];
            result.m[column * 4 + row] = sum;
        }
    return result;
}

// With v[3]=0 the translation entries 12..14 drop out, so directions are rotated and scaled but
// not moved.
std::array<float, 4> Matrix4::Transform(const std::array<float, 4> &v) const
{
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    return out;
}

std::array<float, 9> Matrix4::NormalMatrix() const
{
    // a is the upper 3x3, a[column][row]; the inverse transpose is the cofactor matrix over the determinant.
    const auto a = [this](int column, int row) { return m[column * 4 + row]; };
    std::array<float, 9> cof{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            // Taking the other two columns and rows cyclically gives each 2x2 minor its cofactor
            // sign already, so no (-1)^(r+c) factor is needed.
            const int c1 = (c + 1) % 3, c2 = (c + 2) % 3, r1 = (r + 1) % 3, r2 = (r + 2) % 3;
            cof[c * 3 + r] = a(c1, r1) * a(c2, r2) - a(c1, r2) * a(c2, r1);
        }
    // Determinant expanded down column 0 using the cofactors just computed.
    const float det = a(0, 0) * cof[0] + a(0, 1) * cof[1] + a(0, 2) * cof[2];
    // A singular 3x3, such as a zero scale, yields all-zero normals instead of infinities.
    const float scale = det != 0.0f ? 1.0f / det : 0.0f;
    for (float &value : cof)
        value *= scale;
    return cof;
}

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 result;
    result.m[12] = x;
    result.m[13] = y;
    result.m[14] = z;
    return result;
}

Matrix4 Rotation(float degrees, float x, float y, float z)
{
    Matrix4 result;
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero-length axis leaves the identity.
    if (length == 0.0f)
        return result;
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * static_cast<float>(M_PI / 180.0);
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    const float k = 1.0f - c;
    // Axis-angle rotation written column by column; e.g. 90 degrees about (0,0,1) gives first
    // column (0,1,0,0), taking x to y.
    result.m = {x * x * k + c,
                y * x * k + z * s,
                x * z * k - y * s,
                0,
                x * y * k - z * s,
                y * y * k + c,
                y * z * k + x * s,
                0,
                x * z * k + y * s,
                y * z * k - x * s,
                z * z * k + c,
                0,
                0,
                0,
                0,
                1};
    return result;
}

Matrix4 Scaling(float x, float y, float z)
{
    Matrix4 result;
    result.m[0] = x;
    result.m[5] = y;
    result.m[10] = z;
    return result;
}

// Maps l..r and b..t to -1..1, and eye z from -n..-f to -1..1; e.g. l=0, r=100 puts x=50 at 0.
Matrix4 OrthoMatrix(double l, double r, double b, double t, double n, double f)
{
    const double d[16] = {2.0 / (r - l),
                          0,
                          0,
                          0,
                          0,
                          2.0 / (t - b),
                          0,
                          0,
                          0,
                          0,
                          -2.0 / (f - n),
                          0,
                          -(r + l) / (r - l),
                          -(t + b) / (t - b),
                          -(f + n) / (f - n),
                          1};
    return Matrix4::FromDoubles(d);
}

// The -1 in column 2 sets clip w to -z, so the divide uses the distance in front of the eye; z=-n
// ends at -1 and z=-f at 1.
Matrix4 FrustumMatrix(double l, double r, double b, double t, double n, double f)
{
    const double d[16] = {2.0 * n / (r - l),
                          0,
                          0,
                          0,
                          0,
                          2.0 * n / (t - b),
                          0,
                          0,
                          (r + l) / (r - l),
                          (t + b) / (t - b),
                          -(f + n) / (f - n),
                          -1,
                          0,
                          0,
                          -2.0 * f * n / (f - n),
                          0};
    return Matrix4::FromDoubles(d);
}
