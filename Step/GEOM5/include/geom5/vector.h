// 3D vectors, homogeneous points and 4x4 matrices of the geometry library.
// Matrices work on row vectors: p' = p * M, the translation sits in m[12..14].
#pragma once

#include <cstddef>

class Vector4d;
class Matrix4d;

// Tolerance for lengths, weights and determinant ratios.
inline constexpr double kGeomTol = 1e-5;
// Stand-in for a point at infinity: a tenth of the largest double.
inline constexpr double kFarPoint = 1.7976931348623158e307;
// Degree conversion uses this value of pi on purpose (stored views depend on it).
inline constexpr double kGeomPi = 3.141592654;

class Vector {
public:
    double x = 0.0, y = 0.0, z = 0.0;

    Vector() = default;
    Vector(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Vector(const Vector&) = default;
    Vector& operator=(const Vector&) = default;
    // Normal form of the homogeneous point; raw x, y, z when w is near 0.
    Vector& operator=(const Vector4d& v);

    double X() const { return x; }
    double Y() const { return y; }
    double Z() const { return z; }
    void X(double v) { x = v; }
    void Y(double v) { y = v; }
    void Z(double v) { z = v; }
    // Index 0..2; other indexes are clamped into that range.
    double p(int i) const { return (*this)[i]; }
    void p(int i, double v) { (*this)[i] = v; }
    double& operator[](int i) { return i <= 0 ? x : (i == 1 ? y : z); }
    const double& operator[](int i) const { return i <= 0 ? x : (i == 1 ? y : z); }

    Vector& operator*=(double f) { x *= f; y *= f; z *= f; return *this; }
    Vector& operator+=(const Vector& b) { x += b.x; y += b.y; z += b.z; return *this; }
    Vector& operator-=(const Vector& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }

    double Dot(const Vector& b) const { return x * b.x + y * b.y + z * b.z; }
    double Dot(const Vector* b) const { return Dot(*b); }
    // out = this x b (right-handed).
    void Cross(const Vector& b, Vector& out) const;
    // Divides by the length; vectors shorter than the tolerance stay as they are.
    void Normalize();
};

class Vector4d {
public:
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    Vector4d() = default;
    explicit Vector4d(double a) : x(a), y(a), z(a), w(1.0) {}
    Vector4d(double x_, double y_, double z_) : x(x_), y(y_), z(z_), w(1.0) {}
    Vector4d(const Vector4d&) = default;
    Vector4d& operator=(const Vector4d&) = default;
    Vector4d& operator=(const Vector& v) { x = v.x; y = v.y; z = v.z; w = 1.0; return *this; }
    void Copy(const Vector4d& b) { *this = b; }
    void Init(double a) { x = y = z = a; w = 1.0; }

    // Index 0..3; other indexes are clamped into that range.
    double A(int i) const { return (*this)[i]; }
    void A(int i, double v) { (*this)[i] = v; }
    double* A() { return &x; }
    const double* A() const { return &x; }
    double& operator[](int i) { return i <= 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    const double& operator[](int i) const { return i <= 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // Scale x, y, z; w stays.
    Vector4d& operator*=(double f) { x *= f; y *= f; z *= f; return *this; }
    void Mult(double f) { *this *= f; }
    // Both points are brought to normal form first (b is changed too).
    Vector4d& operator+=(Vector4d& b);
    Vector4d& operator-=(Vector4d& b);
    // This becomes b - this: the direction from this point to b.
    void Dir(Vector4d& b);

    double Dot(const Vector4d& b) const { return (x * b.x + y * b.y + z * b.z) / (w * b.w); }
    double Dot4(const Vector4d& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    // out.xyz = this.xyz x b.xyz, out.w = w * b.w; normalized when asked.
    void Cross(const Vector4d& b, Vector4d* out, int normalize) const;
    // Length of the normal form; kFarPoint for a point at infinity.
    double Length() const;
    // Divide by w: 1 when done or already normal, 0 (unchanged) when w is near 0.
    int Norm();
    // Norm, then unit length: 0 (unchanged) when that fails or the vector is too short.
    int Normalize();
    // Component-wise product of all four components into out (or this).
    void Mult(const Vector4d& b, Vector4d* out);
    // This transformed by m (row vector) in normal form, into out (or this).
    void Mult(const Matrix4d& m, Vector4d* out);
};

// The daylight and model code names the homogeneous point Vector4: the same type.
using Vector4 = Vector4d;

class Matrix4d {
public:
    double m[16];

    Matrix4d() { Init(1.0); }
    explicit Matrix4d(double d) { Init(d); }
    // View rotation: both arguments are normalized in place; x-axis up x dir,
    // y-axis dir x that, z-axis dir.
    Matrix4d(Vector4d& up, Vector4d& dir);
    Matrix4d(const Matrix4d&) = default;
    Matrix4d& operator=(const Matrix4d&) = default;

    void Init(double d);
    double& operator[](int i) { return m[i < 0 ? 0 : (i > 15 ? 15 : i)]; }
    const double& operator[](int i) const { return m[i < 0 ? 0 : (i > 15 ? 15 : i)]; }

    // this * b into out, or into this when out is null.
    void Mult(const Matrix4d& b, Matrix4d* out = nullptr);
    // out = p * this, then Norm.
    void Mult(const Vector4d& p, Vector4d& out) const;
    // The same into out, or into p when out is null.
    void Mult(Vector4d& p, Vector4d* out) const;

    // Post-multiply by a rotation (degrees), a scale or a translation.
    void RotX(double degrees);
    void RotY(double degrees);
    void RotZ(double degrees);
    void Scale(const Vector4d& s);
    void Translate(const Vector4d& t);
    void Transp();
    // Inverse of an affine matrix; the determinant of the 3x3 block, or 0 when
    // singular (out untouched).
    double Inverse(Matrix4d& out) const;
};

static_assert(sizeof(Vector4d) == 4 * sizeof(double), "Vector4d must be four contiguous doubles");
static_assert(offsetof(Vector4d, w) == 3 * sizeof(double), "Vector4d must be four contiguous doubles");
static_assert(sizeof(Matrix4d) == 16 * sizeof(double), "Matrix4d must be sixteen doubles");
