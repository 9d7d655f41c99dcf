/*
 * Fills the 6x6 matrices that turn stress and strain vectors about X or Z. Each public method
 * passes two shear factors to one shared filler per axis, so the two forms of a turn differ only
 * in the entries that couple normal and shear components.
 */
#include "tools/fftsolver/materials/VoigtRotation.h"

#include <cmath>

namespace tessaro::fft {

namespace {

enum { k11 = 0, k22 = 1, k33 = 2, k23 = 3, k13 = 4, k12 = 5 };

struct Trig
{
    explicit Trig(double angle)
        : c(std::cos(angle))
        , s(std::sin(angle))
        , c2(c * c)
        , s2(1.0 - c * c)
        , cs(c * s)
        , c2ms2(2.0 * c * c - 1.0)
    {
    }
    // The initialisers of the later members read c and s, so these two must stay declared first.
    double c, s, c2, s2, cs, c2ms2;
};

void fillAboutX(Voigt6x6& m, double angle, double normalShear, double shearNormal)
{
    const Trig t(angle);
    // Only the nonzero entries are written below, so the rest must be cleared here.
    m.setZero();
    m(k11, k11) = 1.0;
    m(k22, k22) = t.c2;
    m(k22, k33) = t.s2;
    // At 45 degrees cs is 0.5: factors 2 and 1 give 1 here and -0.5 in (k23, k22), factors 1 and 2
    // give 0.5 and -1.
    m(k22, k23) = normalShear * t.cs;
    m(k33, k22) = t.s2;
    m(k33, k33) = t.c2;
    m(k33, k23) = -normalShear * t.cs;
    m(k23, k22) = -shearNormal * t.cs;
    m(k23, k33) = shearNormal * t.cs;
    m(k23, k23) = t.c2ms2;
    m(k13, k13) = t.c;
    m(k13, k12) = -t.s;
    m(k12, k13) = t.s;
    m(k12, k12) = t.c;
}

// Here 11 and 22 mix with 12, the shears 23 and 13 turn like a plane vector, and 33 stays as it
// is.
void fillAboutZ(Voigt6x6& m, double angle, double normalShear, double shearNormal)
{
    const Trig t(angle);
    m.setZero();
    m(k11, k11) = t.c2;
    m(k11, k22) = t.s2;
    m(k11, k12) = normalShear * t.cs;
    m(k22, k11) = t.s2;
    m(k22, k22) = t.c2;
    m(k22, k12) = -normalShear * t.cs;
    m(k33, k33) = 1.0;
    m(k23, k23) = t.c;
    m(k23, k13) = -t.s;
    m(k13, k23) = t.s;
    m(k13, k13) = t.c;
    m(k12, k11) = -shearNormal * t.cs;
    m(k12, k22) = shearNormal * t.cs;
    m(k12, k12) = t.c2ms2;
}

}  // namespace

void VoigtRotation::aboutX(Voigt6x6& matrix, double angle)
{
    fillAboutX(matrix, angle, 2.0, 1.0);
}

void VoigtRotation::aboutXStrain(Voigt6x6& matrix, double angle)
{
    fillAboutX(matrix, angle, 1.0, 2.0);
}

void VoigtRotation::aboutZ(Voigt6x6& matrix, double angle)
{
    fillAboutZ(matrix, angle, 2.0, 1.0);
}

void VoigtRotation::aboutZStrain(Voigt6x6& matrix, double angle)
{
    fillAboutZ(matrix, angle, 1.0, 2.0);
}

}  // namespace tessaro::fft
