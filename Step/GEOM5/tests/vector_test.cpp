/*
 * Checks Vector4d and Matrix4d against hand-worked values. Vector4d divides x, y and z by w before
 * normalizing, adding, measuring or taking Dot, and a w of 0 marks a point at infinity that is
 * reported as kFarPoint. Matrix4d transforms row vectors in place or into a second vector. Inverse
 * returns the determinant and leaves its output alone when that is 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geom5/vector.h"

namespace {

struct NormCase {
    Vector4d in;
    int result;
    Vector4d out;
};

// The three-argument constructor gives w of 1, so any other weight is set afterwards.
Vector4d V(double x, double y, double z, double w)
{
    Vector4d v(x, y, z);
    v.w = w;
    return v;
}

void ExpectNear(const Vector4d& a, const Vector4d& b, double eps = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

}  // namespace

TEST(Vector4d, NormCases)
{
    const NormCase cases[] = {
        {V(2, 4, 6, 2), 1, V(1, 2, 3, 1)},
        {V(2, 4, 6, 1.000001), 1, V(2, 4, 6, 1.000001)},  // within tolerance: left as it is
        {V(2, 4, 6, 0), 0, V(2, 4, 6, 0)},
        {V(-3, 3, 9, -3), 1, V(1, -1, -3, 1)},
    };
    for (const auto& c : cases) {
        Vector4d v = c.in;
        EXPECT_EQ(v.Norm(), c.result);
        ExpectNear(v, c.out);
    }
}

TEST(Vector4d, NormalizeAndLength)
{
    Vector4d tiny(0.001, 0, 0);
    EXPECT_EQ(tiny.Normalize(), 0);  // squared length 1e-6 is not above the tolerance
    EXPECT_EQ(tiny.x, 0.001);
    Vector small(0.001, 0, 0);
    small.Normalize();
    EXPECT_DOUBLE_EQ(small.x, 1.0);

    // (6,8,0,2) is first divided by w to (3,4,0), then scaled to length 1 with w 1.
    Vector4d h = V(6, 8, 0, 2);
    EXPECT_EQ(h.Normalize(), 1);
    ExpectNear(h, V(0.6, 0.8, 0, 1));

    // Length is taken after division by w, so both points measure 5; a w of 0 gives kFarPoint.
    EXPECT_DOUBLE_EQ(V(3, 4, 0, 1).Length(), 5.0);
    EXPECT_DOUBLE_EQ(V(6, 8, 0, 2).Length(), 5.0);
    EXPECT_EQ(V(3, 4, 0, 0).Length(), kFarPoint);
}

TEST(Vector4d, ArithmeticBringsPointsToNormalForm)
{
    Vector4d a = V(2, 2, 2, 2), b = V(4, 6, 8, 2);
    // Both sides are divided by w before adding: (1,1,1) plus (2,3,4).
    a += b;
    ExpectNear(a, V(3, 4, 5, 1));
    ExpectNear(b, V(2, 3, 4, 1));  // the argument is normalized too
    Vector4d from(1, 1, 1), to = V(6, 2, 4, 2);
    from.Dir(to);
    ExpectNear(from, V(2, 0, 1, 1));
    // Dot uses the divided point: (0.5,1,1.5)·(4,5,6) = 2+5+9 = 16. Dot4 multiplies all four raw
    // components: 4+10+18+2 = 34.
    EXPECT_DOUBLE_EQ(V(1, 2, 3, 2).Dot(V(4, 5, 6, 1)), 16.0);
    EXPECT_DOUBLE_EQ(V(1, 2, 3, 2).Dot4(V(4, 5, 6, 1)), 34.0);
    Vector4d c;
    // With flag 0 the raw x, y, z cross product (0,0,3) is kept with w 2; with flag 1 the result
    // is the unit direction (0,0,1) with w 1.
    V(1, 0, 0, 2).Cross(V(0, 3, 0, 1), &c, 0);
    ExpectNear(c, V(0, 0, 3, 2));
    V(1, 0, 0, 2).Cross(V(0, 3, 0, 1), &c, 1);
    ExpectNear(c, V(0, 0, 1, 1));

    Vector n;
    n = V(2, 4, 6, 2);
    EXPECT_DOUBLE_EQ(n.y, 2.0);
    n = V(2, 4, 6, 0);  // at infinity: the raw direction
    EXPECT_DOUBLE_EQ(n.y, 4.0);
}

TEST(Matrix4d, InverseOfRotationAndTranslation)
{
    Matrix4d m;
    m.RotZ(30);
    m.Translate(Vector4d(1, 2, 3));
    Matrix4d inv(0.0);
    EXPECT_NEAR(m.Inverse(inv), 1.0, 1e-9);
    Matrix4d prod;
    m.Mult(inv, &prod);
    // Indices 0, 5, 10 and 15 form the diagonal, so the product must be the identity.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod[i], (i % 5 == 0) ? 1.0 : 0.0, 1e-12) << i;

    // Rotation first, then translation, for row vectors.
    Vector4d p(1, 0, 0), q;
    m.Mult(p, q);
    EXPECT_NEAR(q.x, std::cos(30 * kGeomPi / 180) + 1, 1e-12);
    EXPECT_NEAR(q.y, std::sin(30 * kGeomPi / 180) + 2, 1e-12);
    EXPECT_NEAR(q.z, 3.0, 1e-12);
    // A null second argument transforms q in place, which must bring it back to p.
    inv.Mult(q, nullptr);
    ExpectNear(q, p, 1e-12);
}

TEST(Matrix4d, SingularInverseLeavesOutUntouched)
{
    Matrix4d m;
    m[4] = m[5] = m[6] = 0.0;  // zero row in the 3x3 block
    Matrix4d out(7.0);
    EXPECT_EQ(m.Inverse(out), 0.0);
    EXPECT_EQ(out[0], 7.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(Matrix4d(0.0).Inverse(out), 0.0);
    Matrix4d scaled;
    scaled.Scale(Vector4d(2, 4, 0.5));
    // The determinant of scale (2,4,0.5) is 2·4·0.5 = 4, and index 5 holds 1/4.
    EXPECT_DOUBLE_EQ(scaled.Inverse(out), 4.0);
    EXPECT_DOUBLE_EQ(out[5], 0.25);
}

TEST(Matrix4d, ViewMatrixAxes)
{
    Vector4d up(0, 0, 5), dir(0, 2, 0);
    Matrix4d m(up, dir);
    EXPECT_DOUBLE_EQ(up.z, 1.0);  // both arguments normalized in place
    EXPECT_DOUBLE_EQ(dir.y, 1.0);
    const double a[3] = {m[0], m[4], m[8]}, b[3] = {m[1], m[5], m[9]};
    EXPECT_DOUBLE_EQ(a[0], -1.0);
    EXPECT_DOUBLE_EQ(a[1], 0.0);
    EXPECT_DOUBLE_EQ(b[2], 1.0);
    Vector4d x(1, 0, 0), z(0, 0, 1), r;
    // With up along z and direction along y, x maps to -x and world z maps to view y.
    m.Mult(x, r);
    ExpectNear(r, Vector4d(-1, 0, 0));
    m.Mult(z, r);
    ExpectNear(r, Vector4d(0, 1, 0));
}

TEST(Matrix4d, RotationsAndTranspose)
{
    struct Case {
        void (Matrix4d::*rot)(double);
        Vector4d in, out;
    };
    const Case cases[] = {
        {&Matrix4d::RotX, Vector4d(0, 1, 0), Vector4d(0, 0, 1)},
        {&Matrix4d::RotY, Vector4d(0, 0, 1), Vector4d(1, 0, 0)},
        {&Matrix4d::RotZ, Vector4d(1, 0, 0), Vector4d(0, 1, 0)},
    };
    for (const auto& c : cases) {
        Matrix4d m;
        (m.*c.rot)(90);
        Vector4d r;
        m.Mult(c.in, r);
        ExpectNear(r, c.out, 1e-9);
    }
    Matrix4d t;
    t.Translate(Vector4d(1, 2, 3));
    // The translation at indices 12 to 14 moves to 3, 7 and 11, so index 12 becomes 0.
    t.Transp();
    EXPECT_EQ(t[3], 1.0);
    EXPECT_EQ(t[11], 3.0);
    EXPECT_EQ(t[12], 0.0);

    // A projection that sends the point to infinity gives the far point.
    Matrix4d proj;
    // With index 15 at zero the product's w is 0, which Mult turns into kFarPoint with w 1.
    proj[15] = 0.0;
    Vector4d p(1, 2, 3);
    p.w = 0.0;
    p.Mult(proj, nullptr);
    EXPECT_EQ(p.x, kFarPoint);
    EXPECT_EQ(p.w, 1.0);
}

TEST(Vector4d, SameTypeAsVector4)
{
    Vector4 a(1, 2, 3);
    Vector4d& b = a;
    EXPECT_EQ(b.A()[2], 3.0);
    EXPECT_EQ(a[3], 1.0);
}
