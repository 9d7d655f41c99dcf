/*
 * Explicitly instantiates a relax and a residual operator for five term kinds, giving other
 * translation units something to link against. The kinds fall into three families: the two Stokes
 * kinds share one pair of names, the two Navier-Stokes kinds another, and the sparse-block kind
 * has its own. Nothing here runs by itself.
 */
#include "tools/adaptivesolver/results/CellOperators.h"

namespace tessaro::Ramix {

// The term sets are instantiated once, without these definitions in
// sight, so their operators are made here; the kernels still inline the
// bodies they see in the header.
template void EquationTerms<TermsKind::Stokes>::stokesRelax(const double*, const CellNeighbourhood&,
                                                            const std::array<CellPair, 3>&, const RelaxationWeights&,
                                                            const CellUpdateTargets&);
// The normalised Stokes record has to be scaled back. With raw diagonals 4 and 4 and couplings 2
// and 2 the determinant is 12, the slots hold 1/3 and 1/6, and 1 / (1/9 - 1/36) returns 12.
template void EquationTerms<TermsKind::Stokes>::stokesResidual(const double*, const CellNeighbourhood&,
                                                               const std::array<CellPair, 3>&, CellResidual&);
template void EquationTerms<TermsKind::StokesBrinkman>::stokesRelax(const double*, const CellNeighbourhood&,
                                                                    const std::array<CellPair, 3>&,
                                                                    const RelaxationWeights&, const CellUpdateTargets&);
template void EquationTerms<TermsKind::StokesBrinkman>::stokesResidual(const double*, const CellNeighbourhood&,
                                                                       const std::array<CellPair, 3>&, CellResidual&);
// The sparse operators are constrained to this kind, so naming another kind here would not
// compile.
template void EquationTerms<TermsKind::StokesSparseBlocks>::sparseStokesRelax(const double*,
                                                                              const CellNeighbourhood&,
                                                                              const std::array<CellPair, 3>&,
                                                                              const RelaxationWeights&,
                                                                              const CellUpdateTargets&);
// The slots are swapped between lanes: raw diagonals 2 and 4 are stored as 1/4 and 1/2, and lane 0
// gets its 2 back from the second entry.
template void EquationTerms<TermsKind::StokesSparseBlocks>::sparseStokesResidual(const double*,
                                                                                 const CellNeighbourhood&,
                                                                                 const std::array<CellPair, 3>&,
                                                                                 CellResidual&);
// The upwind diagonals depend on the current velocities, so they are rebuilt on each call and
// cannot come ready-made from the record.
template void EquationTerms<TermsKind::NavierStokes>::navierStokesRelax(const double*, const CellNeighbourhood&,
                                                                        const std::array<CellPair, 3>&,
                                                                        const RelaxationWeights&,
                                                                        const CellUpdateTargets&);
// Relaxation and residual take their rows from the same upwindRow; changing the row in just one of
// them would leave a freshly solved cell with a non-zero residual.
template void EquationTerms<TermsKind::NavierStokes>::navierStokesResidual(const double*, const CellNeighbourhood&,
                                                                           const std::array<CellPair, 3>&,
                                                                           CellResidual&);
// Brinkman coefficients occupy slots 27 to 29 and push convection up by three, so component 1
// finds its inner weight in slot 31 instead of 28. Records of the two Navier-Stokes kinds are
// therefore not interchangeable.
template void EquationTerms<TermsKind::NavierStokesBrinkman>::navierStokesRelax(const double*,
                                                                                const CellNeighbourhood&,
                                                                                const std::array<CellPair, 3>&,
                                                                                const RelaxationWeights&,
                                                                                const CellUpdateTargets&);
template void EquationTerms<TermsKind::NavierStokesBrinkman>::navierStokesResidual(const double*,
                                                                                   const CellNeighbourhood&,
                                                                                   const std::array<CellPair, 3>&,
                                                                                   CellResidual&);

}  // namespace tessaro::Ramix
