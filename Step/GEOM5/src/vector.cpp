/*
 * Implements 3D vectors, homogeneous 4D points and 4x4 transform matrices. Norm homogenizes a
 * point by dividing x, y and z by w, and treats a w within kGeomTol of zero as a point at infinity
 * that it leaves undivided. Matrices hold 16 doubles and act on row vectors, so a point p maps to
 * p times M and translation sits in m[12..14]. RotX, RotY, RotZ, Scale and Translate each
 * post-multiply the current matrix, so each new step applies after the ones already in it.
 */
#include "geom5/vector.h"

#include <cmath>

Vector& Vector::operator=(const Vector4d& v)
{
    // Homogenize a copy so v stays untouched; (4, 6, 8, 2) gives (2, 3, 4).
    Vector4d n(v);
    if (n.Norm() == 0) {
        n = v;  // point at infinity: take the raw direction
    }
    x = n.x;
    y = n.y;
    z = n.z;
    return *this;
}

void Vector::Cross(const Vector& b, Vector& out) const
{
    // The results go to temporaries first, so out may be this object or b.
    const double cx = y * b.z - z * b.y;
    const double cy = z * b.x - x * b.z;
    const double cz = x * b.y - y * b.x;
    out.x = cx;
    out.y = cy;
    out.z = cz;
}

void Vector::Normalize()
{
    const double len = std::sqrt(x * x + y * y + z * z);
    // A vector shorter than kGeomTol is left as it is rather than divided by a near-zero length.
    if (len < kGeomTol) return;
    x /= len;
    y /= len;
    z /= len;
}

// ---------------------------------------------------------------------------

Vector4d& Vector4d::operator+=(Vector4d& b)
{
    // Both operands are homogenized first, so the caller's b is rewritten too; points at infinity
    // are added raw.
    Norm();
    b.Norm();
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
}

Vector4d& Vector4d::operator-=(Vector4d& b)
{
    Norm();
    b.Norm();
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
}

void Vector4d::Dir(Vector4d& b)
{
    Norm();
    b.Norm();
    // Leaves this object as the direction from its old position to b.
    x = b.x - x;
    y = b.y - y;
    z = b.z - z;
}

void Vector4d::Cross(const Vector4d& b, Vector4d* out, int normalize) const
{
    if (out == nullptr) return;
    const double cx = y * b.z - z * b.y;
    const double cy = z * b.x - x * b.z;
    const double cz = x * b.y - y * b.x;
    // This is the product of both w values; if it is within kGeomTol of zero, Normalize below
    // returns 0 and the components stay unnormalized.
    const double cw = w * b.w;
    out->x = cx;
    out->y = cy;
    out->z = cz;
    out->w = cw;
    if (normalize) out->Normalize();
}

double Vector4d::Length() const
{
    // A point at infinity reports kFarPoint instead of a length.
    if (std::fabs(w) < kGeomTol) return kFarPoint;
    return std::sqrt(Dot(*this));
}

int Vector4d::Norm()
{
    // An already homogeneous point is not divided and returns 1, and a point at infinity returns 0
    // unchanged; otherwise (2, 4, 6, 2) becomes (1, 2, 3, 1).
    if (std::fabs(w - 1.0) <= kGeomTol) return 1;
    if (std::fabs(w) < kGeomTol) return 0;
    x /= w;
    y /= w;
    z /= w;
    w = 1.0;
    return 1;
}

int Vector4d::Normalize()
{
    if (Norm() == 0) return 0;
    const double sq = x * x + y * y + z * z;
    // Compares the squared length against kGeomTol, and the negated test also rejects NaN.
    if (!(sq > kGeomTol)) return 0;
    const double len = std::sqrt(sq);
    x /= len;
    y /= len;
    z /= len;
    return 1;
}

void Vector4d::Mult(const Vector4d& b, Vector4d* out)
{
    Vector4d& r = out ? *out : *this;
    const Vector4d a(*this);
    r.x = a.x * b.x;
    r.y = a.y * b.y;
    r.z = a.z * b.z;
    r.w = a.w * b.w;
}

void Vector4d::Mult(const Matrix4d& mat, Vector4d* out)
{
    Vector4d r;
    const double* m = mat.m;
    // Row vector times matrix, summed into r so out may be this object.
    r.x = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    r.y = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    r.z = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    r.w = x * m[3] + y * m[7] + z * m[11] + w * m[15];
    // A result at infinity is replaced by the finite far point (kFarPoint, kFarPoint, kFarPoint,
    // 1).
    if (r.Norm() == 0) {
        r.x = r.y = r.z = kFarPoint;
        r.w = 1.0;
    }
    *(out ? out : this) = r;
}

// ---------------------------------------------------------------------------

namespace {

// 180 degrees gives kGeomPi.
double Rad(double degrees) { return degrees * kGeomPi / 180.0; }

void Product(const double* a, const double* b, double* r)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Entry (i, j) sums row i of a against column j of b; r must not alias a or b, so
            // callers pass a temporary.
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                           a[4 * i + 3] * b[12 + j];
        }
    }
}

}  // namespace

Matrix4d::Matrix4d(Vector4d& up, Vector4d& dir)
{
    // Both arguments are normalized in place, changing the caller's vectors.
    up.Normalize();
    dir.Normalize();
    Vector4d a, b;
    up.Cross(dir, &a, 1);
    dir.Cross(a, &b, 1);
    Init(1.0);
    // With row vectors, a mapped point's x, y and z become its dot products with a, b and dir.
    m[0] = a.x; m[4] = a.y; m[8] = a.z;
    m[1] = b.x; m[5] = b.y; m[9] = b.z;
    m[2] = dir.x; m[6] = dir.y; m[10] = dir.z;
}

void Matrix4d::Init(double d)
{
    for (int i = 0; i < 16; ++i) m[i] = 0.0;
    // Init(1.0) gives the identity.
    m[0] = m[5] = m[10] = m[15] = d;
}

void Matrix4d::Mult(const Matrix4d& b, Matrix4d* out)
{
    double r[16];
    Product(m, b.m, r);
    // A null out writes the product back into this matrix, which the temporary r makes possible.
    double* dst = out ? out->m : m;
    for (int i = 0; i < 16; ++i) dst[i] = r[i];
}

void Matrix4d::Mult(const Vector4d& p, Vector4d& out) const
{
    Vector4d r;
    r.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + p.w * m[12];
    r.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + p.w * m[13];
    r.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + p.w * m[14];
    r.w = p.x * m[3] + p.y * m[7] + p.z * m[11] + p.w * m[15];
    // Unlike Vector4d::Mult, a result at infinity is kept with w near zero.
    r.Norm();
    out = r;
}

void Matrix4d::Mult(Vector4d& p, Vector4d* out) const
{
    // With a null out, p itself is overwritten.
    Mult(p, out ? *out : p);
}

void Matrix4d::RotX(double degrees)
{
    const double a = Rad(degrees);
    Matrix4d r;
    // For 90 degrees, (0, 1, 0) maps to (0, 0, 1).
    r.m[5] = r.m[10] = std::cos(a);
    r.m[6] = std::sin(a);
    r.m[9] = -std::sin(a);
    Mult(r);
}

void Matrix4d::RotY(double degrees)
{
    const double a = Rad(degrees);
    Matrix4d r;
    r.m[0] = r.m[10] = std::cos(a);
    r.m[8] = std::sin(a);
    r.m[2] = -std::sin(a);
    Mult(r);
}

void Matrix4d::RotZ(double degrees)
{
    const double a = Rad(degrees);
    Matrix4d r;
    r.m[0] = r.m[5] = std::cos(a);
    r.m[1] = std::sin(a);
    r.m[4] = -std::sin(a);
    Mult(r);
}

void Matrix4d::Scale(const Vector4d& s)
{
    Matrix4d r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    // s.w scales w, which a later Norm divides back out.
    r.m[15] = s.w;
    Mult(r);
}

void Matrix4d::Translate(const Vector4d& t)
{
    Matrix4d r;
    // With t.w = 1, (x, y, z, 1) maps to (x + t.x, y + t.y, z + t.z, 1).
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    r.m[15] = t.w;
    Mult(r);
}

void Matrix4d::Transp()
{
    for (int i = 0; i < 4; ++i) {
        // Each pair above the diagonal is swapped with its mirror exactly once.
        for (int j = i + 1; j < 4; ++j) {
            const double t = m[4 * i + j];
            m[4 * i + j] = m[4 * j + i];
            m[4 * j + i] = t;
        }
    }
}

double Matrix4d::Inverse(Matrix4d& out) const
{
    // These are the six Sarrus terms of the upper 3x3 determinant; the fourth column is never
    // read.
    const double terms[6] = {m[0] * m[5] * m[10], m[6] * m[1] * m[8], m[4] * m[2] * m[9],
                             -m[2] * m[5] * m[8], -m[1] * m[4] * m[10], -m[0] * m[6] * m[9]};
    double pos = 0.0, neg = 0.0;
    for (double t : terms) (t > 0.0 ? pos : neg) += t;
    const double det = pos + neg;
    const double mag = pos - neg;
    // mag is the sum of the terms' absolute values, so the test is relative to scale: a
    // near-singular matrix returns 0 and leaves out untouched. A uniform scale by 2 gives det =
    // mag = 8.
    if (mag == 0.0 || !(std::fabs(det / mag) >= kGeomTol)) return 0.0;

    double r[16];
    // The upper 3x3 of the inverse is the adjugate divided by det.
    r[0] = (m[5] * m[10] - m[6] * m[9]) / det;
    r[1] = -(m[1] * m[10] - m[2] * m[9]) / det;
    r[2] = (m[1] * m[6] - m[2] * m[5]) / det;
    r[4] = -(m[4] * m[10] - m[6] * m[8]) / det;
    r[5] = (m[0] * m[10] - m[2] * m[8]) / det;
    r[6] = -(m[0] * m[6] - m[2] * m[4]) / det;
    r[8] = (m[4] * m[9] - m[5] * m[8]) / det;
    r[9] = -(m[0] * m[9] - m[1] * m[8]) / det;
    r[10] = (m[0] * m[5] - m[1] * m[4]) / det;
    // The new translation row is minus the old translation times the inverted 3x3, so a point
    // moved by this matrix is moved back.
    for (int i = 0; i < 3; ++i) r[12 + i] = -(m[12] * r[i] + m[13] * r[4 + i] + m[14] * r[8 + i]);
    r[3] = r[7] = r[11] = 0.0;
    r[15] = 1.0;
    for (int i = 0; i < 16; ++i) out.m[i] = r[i];
    return det;
}
