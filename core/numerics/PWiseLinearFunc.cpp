#include "core/numerics/PWiseLinearFunc.h"

#include <cstdio>

namespace tessaro {

void pwise::reportFailure(const char* message)
{
    std::fputs(message, stderr);
}

template class PWiseLinearFunc<double>;
template class PWiseLinearFunc<std::array<double, 2>>;
template class PWiseLinearFunc<std::array<double, 3>>;

}  // namespace tessaro
