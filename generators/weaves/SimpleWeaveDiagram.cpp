/*
 * Computes the repeat and the over-under pattern of plain, twill and satin weaves. The diagram
 * takes its size from the repeat, and an unknown kind or a repeat that is not positive gives an
 * empty diagram.
 */
#include "generators/weaves/SimpleWeaveDiagram.h"

namespace tessaro {

int simpleWeaveRepeat(int kind, int twillFactor1, int twillFactor2, int satinFactor)
{
    switch (kind) {
    case 0: return 2;
    case 1: return twillFactor1 + twillFactor2;
    case 2: return satinFactor + 1;
    default: return 0;
    }
}

std::vector<std::int32_t> simpleWeaveDiagram(int kind, int twillFactor1, int twillFactor2, int satinFactor,
                                             int weftShift)
{
    const int n = simpleWeaveRepeat(kind, twillFactor1, twillFactor2, satinFactor);
    if (kind == 0)
        return {0, 1, 1, 0};
    if ((kind != 1 && kind != 2) || n <= 0)
        return {};
    std::vector<std::int32_t> d(std::size_t(n) * std::size_t(n), 0);
    const int a = twillFactor1;
    const int b = twillFactor2;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            bool above = false;
            if (kind == 1) {
                // Both arguments stay non-negative for the checked factors.
                const int k = weftShift == -1 ? i + j : 2 * a + b - 1 - i + j;
                // With a = 2, b = 1 and weftShift -1 the ones lie at j = 2, 1, 0 for i = 0, 1, 2:
                // one weft further per warp.
                above = k >= 0 && k % n >= a;
            } else {
                const int k = i * weftShift + j;
                // With satinFactor 4 and weftShift 2 the ones lie at j = 4, 2, 0, 3, 1.
                above = k >= 0 && k % n == satinFactor;
            }
            d[std::size_t(j) + std::size_t(i) * std::size_t(n)] = above ? 1 : 0;
        }
    }
    return d;
}

}  // namespace tessaro
