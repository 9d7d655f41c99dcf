#pragma once

// Kernels of the Newton iterations: the equilibrium residual div P + f in
// Fourier space, the precomputation of the per-coefficient Green-operator
// matrices into the shared cache field G0, and the field's first stored copy
// on disk.

#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace tessaro::fft::kernels {

struct FiniteStrainMixedControl;
struct ColourFractions;
struct InterfaceEntry;

using Matrix3x3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;

// The stored copies of a Newton field: the error measures overwrite the
// field with the residual, so the solution waits on disk (raw doubles of the
// whole storage) until the next representation switch reloads it.
struct StoredCopies
{
    std::string firstFile;
    std::string secondFile;
    // 0: the first copy is in memory, 1: the second, 2: the field holds the
    // residual and the error value is cached.
    int state = 0;
    bool firstWanted = true;
    bool firstUnwritten = true;
};

struct ElasticityHyperelasticityImage
{
    // The mean every point of the transformed finite-strain field takes
    // under mixed control (nine values a point, no Voigt conversion), and
    // the same plus Q·I for the schemes whose field is F itself; defined in
    // FiniteStrainFourierKernels.cpp. Sequential.
    static std::vector<Eigen::Matrix<double, 9, 1>> mixedControlMeanValues(const FiniteStrainMixedControl& in,
                                                                           const FieldView& fourier, double voxels);
    static std::vector<Eigen::Matrix<double, 9, 1>> mixedControlMeanGradients(const FiniteStrainMixedControl& in,
                                                                              const FieldView& fourier,
                                                                              double voxels);

    // The field (anything with writeToFile and readFromFile, such as
    // Vector<double>) written to the first file; a file that cannot be
    // opened or written ends the run with the vector's message.
    template <typename Field>
    static void writeFirstStoredCopy(Field& field, StoredCopies& copies)
    {
        field.writeToFile(copies.firstFile);
        copies.firstUnwritten = false;
    }

    // The field read back from the first file (it must hold exactly the
    // field's length); the first copy is then the one in memory.
    template <typename Field>
    static bool reloadFirstStoredCopy(Field& field, StoredCopies& copies)
    {
        field.readFromFile(copies.firstFile);
        copies.state = 0;
        return true;
    }

    // Components 0 to 2 of every point ← i·ξ·(stress rows) (+ f when a force
    // field is given), c = 6 read as Voigt, any other c as a 3 × 3 tensor row
    // by row. On the Nyquist planes of even axes all c coefficients of the
    // point become zero. The zero frequency is visited (ξ = 0 there).
    static void equilibriumResidualKernel(const FieldView& self, const FieldView* externalForce,
                                          const VoxelLengths& lengths);

    // The weighted sum over the whole spectrum of |i·ξ·(stress rows)|², the
    // rows and ξ as equilibriumResidualKernel forms them (Nyquist planes of
    // even axes left out), read from the half spectrum without writing it:
    // by Parseval N times the weighted sum of squares over the voxels of the
    // divergence that kernel and the normalised backward transform give.
    // With a force field, of |i·ξ·(stress rows) + f|².
    static double equilibriumResidualSquaredNorm(const FieldView& self, const VoxelLengths& lengths,
                                                 const FieldView* externalForce = nullptr);

    // G0's coefficient (i, j, kc) ← M00, M11, M22, M21, M20, M10, N21, N20, N10
    // of evaluate(ξ, i, j, kc, factors, blocks, M, N), for every coefficient
    // but the zero frequency; g0 has 9 components over nx × ny × (nz/2 + 1).
    template <typename Evaluate>
    static void precomputeGreenOperatorKernel(const FieldView& field, const FieldView& g0,
                                              const GreenConstants& reference, const VoxelLengths& lengths,
                                              int scheme, Evaluate&& evaluate)
    {
        const std::uint64_t points = field.pointCount;
        runKernel(field.sliceBegin, field.sliceEnd, [&](const Block& b) {
            AxisFactors factors[3];
            std::vector<double> blocks(27 * (points + (scheme == 7 ? 8 : 0)), 0.0);
            for (std::uint64_t i = b.begin; i < b.end; ++i) {
                double xi[3];
                xi[0] = FrequencySymbols::waveNumber(i, field.slices) / lengths.h[0];
                FrequencySymbols::discreteWaveNumber(factors, xi[0], lengths.h[0], blocks.data(), points, scheme, false,
                                                     0);
                for (std::uint64_t j = 0; j < field.rows; ++j) {
                    xi[1] = FrequencySymbols::waveNumber(j, field.rows) / lengths.h[1];
                    FrequencySymbols::discreteWaveNumber(factors, xi[1], lengths.h[1], blocks.data(), points, scheme,
                                                         false, 1);
                    for (std::uint64_t kc = 0; kc < field.fourierColumns(); ++kc) {
                        if (i == 0 && j == 0 && kc == 0)
                            continue;
                        xi[2] = FrequencySymbols::waveNumber(kc, field.columns) / lengths.h[2];
                        FrequencySymbols::discreteWaveNumber(factors, xi[2], lengths.h[2], blocks.data(), points,
                                                             scheme, false, 2);
                        Matrix3x3 m, n;
                        evaluate(reference, xi, i, j, kc, factors, blocks.data(), m, n);
                        double* out = g0.point(i, j, kc);
                        const double values[9] = {m(0, 0), m(1, 1), m(2, 2), m(2, 1), m(2, 0),
                                                  m(1, 0), n(2, 1), n(2, 0), n(1, 0)};
                        std::copy(values, values + 9, out);
                    }
                }
            }
        });
    }

    // The kernels of the deformed-geometry output, defined in
    // DeformedGeometryKernels.h (which a caller includes to run them). All
    // but the copy partition the columns and run over rows and slab slices
    // inside.

    // Main fractions 0 … count − 1 of every voxel set to 0.
    static void clearColorPercentagesKernel(const FieldView& field, std::uint64_t count);
    // The colour of the largest fraction, or the interface colour of the two
    // largest (the last matching table entry wins; without one the voxel
    // keeps its colour). A lone fraction below 0.95 is paired with the
    // background at 1 − largest.
    static void assignInterfaceColorsKernel(const ColourFractions& f, const ByteImageView& output,
                                            const std::vector<InterfaceEntry>& table);
    // add(i, j, k, colour, fraction) for every non-background fraction and,
    // when they sum below 1, the background's share; the background test
    // compares colour numbers for the extra fractions as for the main ones.
    template <typename AddFraction>
    static void addColorFractionsKernel(const ColourFractions& f, unsigned char backgroundColour, AddFraction&& add);
    // Every byte of the target's own slab copied from the geometry's image.
    static void copyDeformedGeometryKernel(const ByteImageView& geometry, const ByteImageView& target);
    // Voxels whose total fraction exceeds the threshold.
    static std::uint64_t countFilledVoxelsKernel(const ColourFractions& f, double threshold);
    // Voxels above the threshold take the colour of their largest fraction.
    static void dominantColorKernel(const ColourFractions& f, double threshold, const ByteImageView& output);
    // visit(colour number, fraction) for the voxel's main, then extra, fractions.
    template <typename Visit>
    static void visitFractions(const ColourFractions& f, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                               Visit&& visit);
    template <typename Visit>
    static void forEachVoxel(const FieldView& field, Visit&& visit);
};

}  // namespace tessaro::fft::kernels
