#pragma once

namespace tessaro::Ramix {

// Fills childNeighbourTable7, 19 or 27 (DirectionTables.h): for octant o,
// 27-direction d and member e of the N-neighbourhood, the N-index of the
// kept direction R and the 27-index of the mapped direction Q. Filling
// again writes the same values.
template <int N>
void fillChildNeighbourTable();

}  // namespace tessaro::Ramix
