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

// One axis's normal, tangential and inner surface faces in ascending voxel
// order, so the spread walks the field the way it lies in memory; the codes
// lead each face back to its unknown, so every unknown keeps its value.
struct MemoryOrderFaces
{
    const std::uint32_t* face;       // ascending voxel indices
    const std::int32_t* code;        // unknown from the axis's first (normals, then tangentials); -1 inner surface
    const std::int64_t* planeStart;  // first face of every z plane (planes + 1)
    std::int64_t normals;            // codes below this are normal faces
    std::int64_t planes, plane;      // z planes and voxels per plane
};

// f = 0 everywhere, then at the faces f[c] = x[code] - shift (normal),
// x[code] (tangential) and -shift (inner surface): the spread onto zero
// fields, each field written once and in order.
void clearAndSpread(double* f, const MemoryOrderFaces& m, const double* x, double shift);

// out[z + nz (y + ny x)] = q at the padded position of (x, y, z): the field
// in scan order (z fastest), where the scan-ordered face lists read it in
// ascending order.
void volumeToScanOrder(double* out, const Grid& g, const double* q);

// The rows of one axis on a field in scan order: the lists hold scan
// positions (32 bits), pairs[i] the wall pairs of tangential row i (low
// bits) and brinkmanFlag; the sums, terms and their order are those of
// sumAtFaces, normalRows and tangentialRows on the field in memory order.
struct ScanOrderRows
{
    const std::uint32_t* surface;
    std::int64_t surfaces;
    const std::uint32_t* normal;
    std::int64_t normals;
    const std::uint32_t* tangential;
    const std::uint8_t* pairs;
    std::int64_t rows;
    const std::int64_t* chunkPairStart; // first wall pair of each of the 64 row chunks
    const std::uint32_t* ghost;
    const std::uint32_t* opposite;      // quadratic rule only
};
inline constexpr std::uint8_t brinkmanFlag = 0x80;
inline constexpr std::int64_t rowChunks = 64;
// Sum of q over the surface list, chunked like sumAtFaces.
double scanOrderSurfaceSum(const double* q, const ScanOrderRows& r);
// yNormal[i] += q[normal[i]] * scale - m; yTangential[i] += the terms of
// tangentialRows (w gives wallAxis, gap, kinv at the memory-order faces
// w.tangential, invH2, quadratic and slip).
void scanOrderRows(double* yNormal, double* yTangential, const double* q, double scale, double m,
                   const ScanOrderRows& r, const WallRows& w);

} // namespace tessaro::pdesolver::kernels
