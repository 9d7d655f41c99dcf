#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

class SettingsNode;

// The records of the per-cell operators below, defined with them
// (results/CellOperators.h).
struct CellValues;
struct CellUpdateTargets;
struct SweepItemContext;
using CellPair = std::array<double, 2>;
// Entry 0 the cell, entry f + 1 the neighbour across face f
// (-x, +x, -y, +y, -z, +z).
using CellNeighbourhood = std::array<CellValues, 7>;
// Six momentum residuals (x.lo, x.hi, y.lo, y.hi, z.lo, z.hi), then the
// continuity entry, always 0.
using CellResidual = std::array<double, 7>;

// The relaxation of the four fields, read from "terms"/"relaxation"
// (default "1" each). Active when any factor differs from 1; a factor of 0
// (both entries of a velocity pair) is the fatal "Relaxation must not be zero".
struct RelaxationFactors {
    explicit RelaxationFactors(const SettingsNode& node);

    bool active = false;
    double pressure = 1.0;
    std::array<std::pair<double, double>, 3> velocity{};
    double pressureComplement = 0.0;
    std::array<std::pair<double, double>, 3> velocityComplement{};
};

// The five term-set variants of the fourteen configurations.
enum class TermsKind { Stokes, StokesSparseBlocks, StokesBrinkman, NavierStokes, NavierStokesBrinkman };

// "viscosity" (default "1.0") as a double, recorded in the used settings.
double readViscosity(const SettingsNode& node);
// The same, and the fatal "Viscosity must not be zero" for 0.
double readCheckedViscosity(const SettingsNode& node);
// "density" (default "1.0"), recorded.
double readDensity(const SettingsNode& node);

// The physics of a run from the "terms" node: voxel length, relaxation and
// the 3 x 3 coefficient blocks (entries 0, 4 and 8 the diagonal). The
// checks report in the order relaxation, viscosity, voxel length.
template <TermsKind Kind>
class EquationTerms {
public:
    static constexpr TermsKind kind = Kind;
    static constexpr bool kNavier = Kind == TermsKind::NavierStokes || Kind == TermsKind::NavierStokesBrinkman;
    static constexpr bool kBrinkman = Kind == TermsKind::StokesBrinkman || Kind == TermsKind::NavierStokesBrinkman;
    // One scheme's coefficient record: 28 pairs (Stokes), 30 (Stokes-Brinkman),
    // 57 (Navier-Stokes: pairs 27..56 convection) or 60 (Navier-Stokes-Brinkman:
    // 27..29 Brinkman, 30..59 convection), two doubles a pair.
    static constexpr std::size_t matrixDoubles = kNavier ? (kBrinkman ? 120 : 114) : (kBrinkman ? 60 : 56);
    static constexpr std::uint64_t matrixBytes = 8 * matrixDoubles;
    // One scheme's coefficients, read as pairs (lower face first).
    using SchemeMatrix = std::array<double, matrixDoubles>;

    explicit EquationTerms(const SettingsNode& terms);

    double voxelLength() const { return voxelLength_; }
    const RelaxationFactors& relaxation() const { return relaxation_; }
    // Zero in the variants without convection.
    const std::array<double, 9>& density() const { return density_; }
    const std::array<double, 9>& viscosity() const { return viscosity_; }

    // Rebuilds the matrix vector from the tree's scheme arrays, one record
    // per scheme; record 0 stays all zero. Defined with the scheme table
    // (driver/SchemeMatrix.h), which knows the tree.
    template <typename Tree>
    void constructMatrix(const Tree& tree);
    const std::vector<SchemeMatrix>& matrix() const { return matrix_; }

    // The finishers the matrix construction applies to every record of the
    // two plain Stokes forms (results/TermBuilders.cpp): the full 2 x 2
    // block inverse with the local Schur complement, and its diagonal-block
    // twin.
    static void normalizeFullBlocks(double* record)
        requires(Kind == TermsKind::Stokes);
    static void normalizeDiagonalBlocks(double* record)
        requires(Kind == TermsKind::StokesSparseBlocks);

    // The per-cell operators (results/CellOperators.h) on one cell of the
    // tree: its record is the one of its kind (tree.cellKind[cell]), its
    // momentum right sides the tree's coarse pairs off the finest level and
    // 0 on it (the traversal's node level against maxLevel). The local
    // solve of the cell's pressure and face velocities against fixed
    // neighbours, blended by the relaxation factors, and the momentum
    // residual of the same equations; one instance per tree, so per index
    // width and field set.
    template <typename Tree>
    void stokesRelax(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell,
                     const CellNeighbourhood& n, const CellUpdateTargets& out) const
        requires(Kind == TermsKind::Stokes || Kind == TermsKind::StokesBrinkman);
    template <typename Tree>
    void stokesResidual(const Tree& tree, const SweepItemContext& state, const typename Tree::Index* cell,
                        const CellNeighbourhood& n, CellResidual& R) const
        requires(Kind == TermsKind::Stokes || Kind == TermsKind::StokesBrinkman);
    template <typename Tree>
    void sparseStokesRelax(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell,
                           const CellNeighbourhood& n, const CellUpdateTargets& out) const
        requires(Kind == TermsKind::StokesSparseBlocks);
    template <typename Tree>
    void sparseStokesResidual(const Tree& tree, const SweepItemContext& state, const typename Tree::Index* cell,
                              const CellNeighbourhood& n, CellResidual& R) const
        requires(Kind == TermsKind::StokesSparseBlocks);
    template <typename Tree>
    void navierStokesRelax(const Tree& tree, const SweepItemContext& state, typename Tree::Index cell,
                           const CellNeighbourhood& n, const CellUpdateTargets& out) const
        requires(kNavier);
    template <typename Tree>
    void navierStokesResidual(const Tree& tree, const SweepItemContext& state, const typename Tree::Index* cell,
                              const CellNeighbourhood& n, CellResidual& R) const
        requires(kNavier);

private:
    double voxelLength_ = 1.0;
    RelaxationFactors relaxation_;
    std::array<double, 9> density_{};
    std::array<double, 9> viscosity_{};
    std::vector<SchemeMatrix> matrix_;

    // Lets the operators' tests place hand-made records.
    friend struct EquationTermsRecords;
};

// The constructors are made once, by the explicit instantiations in
// EquationTerms.cpp. No extern declarations of the term sets: the sweeps'
// kernels make the per-cell operators themselves, so that they inline them.

}  // namespace tessaro::Ramix
