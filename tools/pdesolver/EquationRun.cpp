#include "tools/pdesolver/EquationRun.h"

namespace tessaro::pdesolver {

// The finite-volume flow library defines this; a program without that
// library leaves it null.
[[gnu::weak]] std::unique_ptr<EquationRun> createSimpleFlowRun(int equationCode);

std::unique_ptr<EquationRun> createEquationRun(int equationCode)
{
    // The equation libraries put their runs in front of this factory; what
    // reaches it is a finite-volume flow equation or has no solver in the
    // program.
    if (createSimpleFlowRun)
        return createSimpleFlowRun(equationCode);
    return nullptr;
}

} // namespace tessaro::pdesolver
