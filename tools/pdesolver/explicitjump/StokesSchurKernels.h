#pragma once

#include <cstdint>

// Grid loops of the explicit-jump Stokes operator over plain arrays: no
// allocation, no logging, no exceptions. Fields hold nx*ny*nz values, x
// fastest; the FFT volume q holds element (x, y, z) at x + px (y + py z).
// Every neighbour step wraps periodically. Planes run in parallel and each
// element is written by one thread only, so results never depend on the
// thread count.
namespace tessaro::pdesolver::kernels {

// The tangential neighbours of a d-face as (axis, step), in the order in
// which a face's wall pairs are listed; the serial and the distributed
// operator both follow it, so their jump vectors agree entry by entry.
struct TangentialSide
{
    int axis;
    int step;
};
inline constexpr TangentialSide tangentialSides[3][4] = {
    {{1, -1}, {2, -1}, {1, 1}, {2, 1}},
    {{0, 1}, {2, 1}, {0, -1}, {2, -1}},
    {{0, 1}, {1, 1}, {0, -1}, {1, -1}},
};

struct Grid
{
    std::int64_t nx, ny, nz;
    std::int64_t px, py; // padded row length and rows per plane of q
};

// q = (fx[c+ex] - fx[c])/hx + (fy[c+ey] - fy[c])/hy + (fz[c+ez] - fz[c])/hz.
void faceDivergence(double* q, const Grid& g, const double* fx, const double* fy, const double* fz,
                    double hx, double hy, double hz);

// q = (p[c] - p[c - e_axis])/h - f[c].
void gradientMinusForce(double* q, const Grid& g, const double* p, const double* f, int axis, double h);

// out[c] = q at the padded position of c.
void volumeToField(double* out, const Grid& g, const double* q);

// f[faces[i]] += x[i] for count distinct faces.
void addAtFaces(double* f, const std::int64_t* faces, const double* x, std::int64_t count);
// f[faces[i]] += x[i] - shift for count distinct faces.
void addShiftedAtFaces(double* f, const std::int64_t* faces, const double* x, std::int64_t count, double shift);
// f[faces[i]] -= value.
void subtractAtFaces(double* f, const std::int64_t* faces, std::int64_t count, double value);
// Sum of q[faces[i]] over count faces: 64 fixed chunks, each summed in list
// order and the chunk sums in chunk order, whatever the thread count.
double sumAtFaces(const double* q, const std::int64_t* faces, std::int64_t count);
// y[i] += q[faces[i]] * scale - m.
void normalRows(double* y, const double* q, const std::int64_t* faces, std::int64_t count, double scale, double m);

// The wall and Brinkman terms of the tangential rows of one axis.
struct WallRows
{
    const std::int64_t* tangential; // the rows' faces, in scan order
    std::int64_t rows;
    const std::int64_t* pore;       // wall pairs, a subsequence in the same order
    const std::int64_t* ghost;
    const std::int64_t* opposite;   // quadratic rule only
    const std::uint8_t* wallAxis;
    const std::uint8_t* gap;        // quadratic rule only
    std::int64_t pairs;
    const std::int64_t* brinkman;   // faces with a Darcy term, a subsequence too
    std::int64_t brinkmanCount;
    const double* kinv;             // per face, or null
    const double* invH2;            // 1 / h^2 per wall axis
    bool quadratic;
    double slip;                    // s of the Navier slip ghost -(1 - s) u
    std::int64_t nx, plane, nz;     // to order faces by the scan (x outermost, z innermost)
};
// Sum over the wall pairs of the wall value of the pore face (the mean of
// pore and ghost, or the quadratic extrapolation), chunked like sumAtFaces.
double wallValueSum(const double* q, const WallRows& w);
// y[i] += terms of row i for every tangential row; rows run in parallel and
// each row sums its terms in list order.
void tangentialRows(double* y, const double* q, double m, const WallRows& w);

} // namespace tessaro::pdesolver::kernels
