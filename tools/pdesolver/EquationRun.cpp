#include "tools/pdesolver/EquationRun.h"

namespace tessaro::pdesolver {

std::unique_ptr<EquationRun> createEquationRun(int /*equationCode*/)
{
    // The equation libraries put their runs in front of this factory; what
    // reaches it has no solver in the program.
    return nullptr;
}

} // namespace tessaro::pdesolver
