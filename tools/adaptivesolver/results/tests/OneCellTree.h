#pragma once

#include "tools/adaptivesolver/results/CellOperators.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessaro::Ramix {

// Places hand-made coefficient records in a terms object, as its matrix
// construction would.
struct EquationTermsRecords {
    template <TermsKind Kind>
    static void place(EquationTerms<Kind>& terms, std::uint32_t kind, const double* record)
    {
        auto& matrix = terms.matrix_;
        matrix.resize(std::max<std::size_t>(matrix.size(), kind + 1));
        std::copy(record, record + EquationTerms<Kind>::matrixDoubles, matrix[kind].begin());
    }
};

namespace testing {

// The tree as the per-cell operators see it, for one cell of the given kind
// (1 unless told) with the given momentum right sides; `coarser()` is a traversal state above
// the finest level, where they count.
struct OneCellTree {
    using Index = std::uint32_t;
    static constexpr Index cell = 0;
    std::int16_t maxLevel = 1;
    std::uint32_t cellKind[1] = {1};
    CellPair coarseX[1];
    CellPair coarseY[1];
    CellPair coarseZ[1];

    explicit OneCellTree(const std::array<CellPair, 3>& F, std::uint32_t kind = 1)
        : cellKind{kind}, coarseX{F[0]}, coarseY{F[1]}, coarseZ{F[2]}
    {
    }

    static SweepItemContext coarser()
    {
        SweepItemContext state;
        state.nodeLevel = 0;
        state.levelLimit = 0;
        return state;
    }
};

}  // namespace testing
}  // namespace tessaro::Ramix
