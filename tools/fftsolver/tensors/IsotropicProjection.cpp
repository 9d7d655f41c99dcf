/*
 * Finds the isotropic stiffness nearest to a given one by scaling the upper triangle into a
 * 21-vector, multiplying by a projector and unscaling into a full symmetric matrix. The place
 * table must keep the slot order of VoigtMatrix::fromPacked21, whose factors are the reciprocals
 * of those here.
 */
#include "tools/fftsolver/tensors/IsotropicProjection.h"

namespace tessaro::fft {

namespace {

constexpr double kRoot2 = 1.4142135623730951;
constexpr double kTwoRoot2 = 2.8284271247461903;

struct Place
{
    int row, column;  // 0-based Voigt positions
    double factor;
};

constexpr Place kPlaces[21] = {
    {0, 0, 1.0},   {1, 1, 1.0},   {2, 2, 1.0},   {1, 2, kRoot2},    {0, 2, kRoot2},    {0, 1, kRoot2},
    {3, 3, 2.0},   {4, 4, 2.0},   {5, 5, 2.0},   {0, 3, 2.0},       {1, 4, 2.0},       {2, 5, 2.0},
    {2, 3, 2.0},   {0, 4, 2.0},   {1, 5, 2.0},   {1, 3, 2.0},       {2, 4, 2.0},       {0, 5, 2.0},
    {4, 5, kTwoRoot2}, {3, 5, kTwoRoot2}, {3, 4, kTwoRoot2},
};

}  // namespace

PackedSymmetric6 toMandel21(const VoigtMatrix& c)
{
    PackedSymmetric6 v;
    for (int i = 0; i < 21; ++i)
        v[i] = kPlaces[i].factor * c(kPlaces[i].row, kPlaces[i].column);
    return v;
}

VoigtMatrix fromMandel21(const PackedSymmetric6& v)
{
    VoigtMatrix c;
    c.fromPacked21(v);
    return c;
}

void isotropicProjector(Matrix21x21& p)
{
    constexpr double fifth = 0.2, r2by15 = 0.09428090415820635, twoBy15 = 0.13333333333333333,
                     fourBy15 = 0.26666666666666666;
    const double block[3][3] = {{fifth, r2by15, twoBy15}, {r2by15, fourBy15, -r2by15}, {twoBy15, -r2by15, fifth}};
    // An isotropic stiffness passes unchanged: the first slot gives 0.6 (lambda + 2 mu) + 0.4
    // lambda + 0.8 mu = lambda + 2 mu.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            p(r, c) = block[r / 3][c / 3];
}

void isotropicProjection(const VoigtMatrix& c, VoigtMatrix& out)
{
    const PackedSymmetric6 v = toMandel21(c);
    // The projector call fills only the leading 9 x 9 block, so the rest must be zero beforehand.
    Matrix21x21 p = Matrix21x21::Zero();
    isotropicProjector(p);
    const PackedSymmetric6 w = p * v;
    out = fromMandel21(w);
}

}  // namespace tessaro::fft
