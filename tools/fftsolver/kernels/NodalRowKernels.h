#pragma once

// Row kernels of the one-point trilinear strain field's nodal passes: the
// polarization of a row by plain isotropic laws, the nodal force of a row
// from the polarization rows around it and the points' strain of a row from
// the displacement rows around it. Each comes as the plain form and as a
// lane form for processors with AVX2 (no fused multiply-add), whose lanes
// take the plain form's operations in its order: the same bits. The lane
// forms run where nodalLanesActive() holds.

#include <cstdint>

namespace tessaro::fft {

// AVX2 on this processor and the lanes not switched off.
bool nodalLanesActive();
bool nodalLanesAvailable();
// Tests and benchmarks compare the two forms; on by default.
void setNodalLanes(bool enabled);

// The stiffness entries a plain isotropic law's stress product reads: the
// normal block row by row and the shear diagonal.
struct IsotropicRowEntries
{
    double normal[9];
    double shear[3];
};

// The same entries laid out for the lanes: the normal block's columns and
// the shear diagonal, each padded to four (the pad entries zero).
struct alignas(32) IsotropicLaneEntries
{
    double column[3][4];
    double shear[4];  // 0, s0, s1, s2
};

IsotropicLaneEntries laneEntriesOf(const double (&normal)[9], const double (&shear)[3]);

// tau = C(colour) e - C0 e of nz points of six components (stride 6), the
// colours at stride `colourStride`, into out (stride 6).
void isotropicPolarizationRowPlain(const double* e, const unsigned char* colours, std::uint64_t colourStride,
                                   const IsotropicRowEntries* table, double lambda0, double mu0, std::uint64_t nz,
                                   double* out);
void isotropicPolarizationRowLanes(const double* e, const unsigned char* colours, std::uint64_t colourStride,
                                   const IsotropicLaneEntries* table, double lambda0, double mu0, std::uint64_t nz,
                                   double* out);

// f_r = -(T_r0 along x + T_r1 along y + T_r2 along z) of one row from the
// polarization rows x - a, y - b (`rows[a][b]`, column stride C), k the
// centre gradient's weighted factors; the force row f at column stride F.
// The lane form needs C = 6 and scratch of 6 nz doubles a row per array (6
// arrays: 36 nz doubles).
void centreForceRowPlain(const double* const (&rows)[2][2], std::uint64_t C, double* f, std::uint64_t F,
                         std::uint64_t nz, const double (&k)[3]);
void centreForceRowLanes(const double* const (&rows)[2][2], double* f, std::uint64_t F, std::uint64_t nz,
                         const double (&k)[3], double* scratch);

// The strain e = sym(G u) + means of one row from the displacement rows
// x + a, y + b (`rows[a][b]`, three components a column), into out (column
// stride 6). The lane form needs scratch of 6 (3 nz + 3) doubles.
void centreStrainRowPlain(const double* const (&rows)[2][2], double* out, std::uint64_t nz, const double (&k)[3],
                          const double* means);
void centreStrainRowLanes(const double* const (&rows)[2][2], double* out, std::uint64_t nz, const double (&k)[3],
                          const double* means, double* scratch);

// The force pass's own layout of a polarization row, for the lanes: each
// column's components as the force's three sums take them, twelve values
// a column: (t0, t5, t4, -) along x, (t5, t1, t3, -) along y and
// (t4, t3, t2, -) along z, the fourth of each unused.
constexpr std::uint64_t kForceGroupValues = 12;

// isotropicPolarizationRowLanes into the force layout (12 nz doubles).
void isotropicPolarizationGroupsLanes(const double* e, const unsigned char* colours, std::uint64_t colourStride,
                                      const IsotropicLaneEntries* table, double lambda0, double mu0,
                                      std::uint64_t nz, double* out);

// centreForceRowPlain of polarization rows in the force layout, without
// scratch: the same bits as the plain form of the rows in the field's.
void centreForceRowGroupsLanes(const double* const (&rows)[2][2], double* f, std::uint64_t F, std::uint64_t nz,
                               const double (&k)[3]);

// Scratch sizes (doubles) of the lane forms.
inline std::uint64_t centreForceScratch(std::uint64_t nz)
{
    return 6 * 6 * nz;
}
inline std::uint64_t centreStrainScratch(std::uint64_t nz)
{
    return 6 * (3 * nz + 3);
}

}  // namespace tessaro::fft

namespace tessaro::fft {

// The conjugate-gradient image of one row of one-point, six-component
// columns: values = p - values over the row's 6 nz entries, and s[0] += w
// <p, values>, s[1] += w <p, p>, s[2] += w <values, values>, each point's
// three products summed over its components in order and the points' terms
// added to s in column order.
void imageRowSumsPlain(const double* p, double* values, std::uint64_t nz, double weight, double* s);
void imageRowSumsLanes(const double* p, double* values, std::uint64_t nz, double weight, double* s);

}  // namespace tessaro::fft
