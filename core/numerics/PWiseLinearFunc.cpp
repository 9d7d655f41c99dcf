#include "core/numerics/PWiseLinearFunc.h"

#include <cstdio>

namespace tessaro {

void pwise::reportFailure(const char* message)
{
    std::fputs(message, stderr);
}

template class PWiseLinearFunc<double>;
// clang before 15 instantiates the members whose requires-clause excludes
// these value types; the members are all in the header, so use instantiates
// what is needed there.
#if !defined(__clang__) || __clang_major__ >= 15
template class PWiseLinearFunc<std::array<double, 2>>;
template class PWiseLinearFunc<std::array<double, 3>>;
#endif

}  // namespace tessaro
