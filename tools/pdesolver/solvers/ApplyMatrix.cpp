/*
 * Gives the abstract operator interface its one out-of-line definition.
 */
#include "tools/pdesolver/solvers/ApplyMatrix.h"

namespace tessaro::pdesolver {

// The only non-pure virtual, so GCC and Clang emit the vtable here.
ApplyMatrix::~ApplyMatrix() = default;

} // namespace tessaro::pdesolver
