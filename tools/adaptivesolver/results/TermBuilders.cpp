#include "tools/adaptivesolver/results/TermBuilders.h"

#include "tools/adaptivesolver/setup/EquationTerms.h"

namespace tessaro::Ramix {

namespace {

// Pair p of a record: doubles 2p and 2p + 1.
double& lower(double* record, int pair) { return record[2 * pair]; }
double& upper(double* record, int pair) { return record[2 * pair + 1]; }

bool isClosed(std::uint8_t closed, int face) { return ((closed >> face) & 1u) != 0; }

// A NaN extent counts as present.
bool present(double extent) { return !(extent == 0.0); }

void alongAxis(int a, double mu, const FaceExtents& e, std::uint8_t closed, double* record)
{
    double far[2];
    double opposite[2];
    for (int s = 0; s < 2; ++s) {
        const int f = 2 * a + s;
        const double H = e.near[f][f];
        const double h = e.own[f];
        if (present(H) && !isClosed(closed, f)) {
            far[s] = 2.0 * mu / ((H + h) * H);
            opposite[s] = 2.0 * mu / ((H + h) * h);
        } else {
            // A wall row: the diagonal gains 1 against the far value -1.
            far[s] = -1.0;
            opposite[s] = 0.0;
        }
    }
    lower(record, 12 + a) = far[0];
    upper(record, 12 + a) = far[1];
    lower(record, 3 + a) = opposite[0];
    upper(record, 3 + a) = opposite[1];
    lower(record, a) -= far[0] + opposite[0];
    upper(record, a) -= far[1] + opposite[1];
}

void tangential(int a, int t, double mu, const FaceExtents& e, std::uint8_t closed, double* record)
{
    // c[s][side]: lane s of the component, side 0 the low face of axis t.
    double c[2][2];
    for (int s = 0; s < 2; ++s) {
        const int f = 2 * a + s;
        for (int side = 0; side < 2; ++side) {
            const int g = 2 * t + side;
            // A closed lane is a wall row (diagonal 1, far -1): couplings
            // across the sides would leave it 1 - sum(c), zero or negative
            // for a cell that is its own periodic image.
            c[s][side] = present(e.near[f][f]) && !isClosed(closed, f) && !isClosed(closed, g)
                             ? 2.0 * mu / ((e.own[g] + e.near[g][f]) * e.own[g])
                             : 0.0;
        }
    }
    const int low = 15 + 2 * a + (t < a ? t : t - 1);
    const int high = low + 6;
    lower(record, low) = c[0][0];
    upper(record, low) = c[1][0];
    lower(record, high) = c[0][1];
    upper(record, high) = c[1][1];
    lower(record, a) -= c[0][0] + c[0][1];
    upper(record, a) -= c[1][0] + c[1][1];
}

}  // namespace

template <int Component, int Axis>
void viscousSlots(double mu, const FaceExtents& extents, std::uint8_t closed, double* record)
{
    static_assert(Component >= 0 && Component < 3 && Axis >= 0 && Axis < 3);
    if constexpr (Component == Axis) {
        alongAxis(Component, mu, extents, closed, record);
    } else {
        tangential(Component, Axis, mu, extents, closed, record);
    }
}

template void viscousSlots<0, 0>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<0, 1>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<0, 2>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<1, 0>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<1, 1>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<1, 2>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<2, 0>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<2, 1>(double, const FaceExtents&, std::uint8_t, double*);
template void viscousSlots<2, 2>(double, const FaceExtents&, std::uint8_t, double*);

void viscousTerms(const std::array<double, 9>& mu, const FaceExtents& extents, std::uint8_t closed, double* record)
{
    // The builders' order, z first and x last, with mu[0..8] in turn.
    viscousSlots<2, 2>(mu[0], extents, closed, record);
    viscousSlots<2, 1>(mu[1], extents, closed, record);
    viscousSlots<2, 0>(mu[2], extents, closed, record);
    viscousSlots<1, 2>(mu[3], extents, closed, record);
    viscousSlots<1, 1>(mu[4], extents, closed, record);
    viscousSlots<1, 0>(mu[5], extents, closed, record);
    viscousSlots<0, 2>(mu[6], extents, closed, record);
    viscousSlots<0, 1>(mu[7], extents, closed, record);
    viscousSlots<0, 0>(mu[8], extents, closed, record);
}

template <TermsKind Kind>
void EquationTerms<Kind>::normalizeFullBlocks(double* record)
    requires(Kind == TermsKind::Stokes)
{
    for (int c = 2; c >= 0; --c) {
        const double aLo = lower(record, c);
        const double aHi = upper(record, c);
        const double gLo = lower(record, 3 + c);
        const double gHi = upper(record, 3 + c);
        const double det = aLo * aHi - gLo * gHi;
        const double dLo = lower(record, 6 + c);
        const double dHi = upper(record, 6 + c);
        lower(record, 6 + c) = (dLo * aHi - dHi * gHi) / det;
        upper(record, 6 + c) = (dHi * aLo - dLo * gLo) / det;
        lower(record, 3 + c) = gLo / det;
        upper(record, 3 + c) = gHi / det;
        lower(record, c) = aLo / det;
        upper(record, c) = aHi / det;
    }
    double q = 0.0;
    for (int c = 0; c < 3; ++c) {
        q -= lower(record, 6 + c) * lower(record, 9 + c) + upper(record, 6 + c) * upper(record, 9 + c);
    }
    lower(record, 27) = 1.0 / q;
    upper(record, 27) = 1.0 / q;
}

template <TermsKind Kind>
void EquationTerms<Kind>::normalizeDiagonalBlocks(double* record)
    requires(Kind == TermsKind::StokesSparseBlocks)
{
    for (int c = 0; c < 3; ++c) {
        const double aLo = lower(record, c);
        const double aHi = upper(record, c);
        const double det = aLo * aHi;
        lower(record, c) = aLo / det;
        upper(record, c) = aHi / det;
        lower(record, 6 + c) = lower(record, 6 + c) * aHi / det;
        upper(record, 6 + c) = upper(record, 6 + c) * aLo / det;
    }
    double q = 0.0;
    for (int c = 0; c < 3; ++c) {
        q -= lower(record, 9 + c) * lower(record, 6 + c) + upper(record, 9 + c) * upper(record, 6 + c);
    }
    lower(record, 27) = 1.0 / q;
    upper(record, 27) = 1.0 / q;
}

template void EquationTerms<TermsKind::Stokes>::normalizeFullBlocks(double* record);
template void EquationTerms<TermsKind::StokesSparseBlocks>::normalizeDiagonalBlocks(double* record);

}  // namespace tessaro::Ramix
