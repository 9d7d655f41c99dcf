/*
 * Draws a random processing order and moves objects back into a periodic domain. The order comes
 * from the global random generator, so its state decides the result. Wrapping works out a new
 * position axis by axis and then applies the difference to the object as a single translation.
 */
#include "generators/objectorder/ObjectOrder.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>

namespace tessaro {

std::vector<int> randomPermutation(int n)
{
    std::vector<int> out;
    if (n <= 0)
        return out;
    out.resize(static_cast<std::size_t>(n));
    std::vector<int> pool(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pool[static_cast<std::size_t>(i)] = i + 1;
    // Erasing keeps the pool ascending, so index i picks the i-th smallest number left, counted
    // from 0. Swapping with the last entry instead would change the order a seed gives.
    for (int k = 0; k < n; ++k) {
        const std::size_t remaining = pool.size();
        std::size_t i = remaining;
        while (i >= remaining)
            i = static_cast<std::size_t>(std::floor(randomUnit() * double(remaining)));
        out[static_cast<std::size_t>(k)] = pool[i];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return out;
}

namespace {

// Up to this many lengths away the point is moved length by length, as the
// repeated additions give it; farther points jump first.
constexpr double stepLimit = 1000.0;

double wrapCoordinate(double p, double o, double L)
{
    // The negated comparison also catches a NaN length.
    if (!(L > 0.0) || !std::isfinite(L) || !std::isfinite(p))
        return p;
    const double cells = std::floor((p - o) / L);
    // The jump stops one length short and leaves the last step to the loops. For p = 2500.5, o =
    // 0, L = 1 it subtracts 2499, and the loop takes 1.5 to 0.5.
    if (std::fabs(cells) > stepLimit)
        p -= (cells - std::copysign(1.0, cells)) * L;
    while (p < o)
        p += L;
    // Must follow the loop above: a tiny negative p can round up to exactly o + L, which is
    // outside.
    while (p >= o + L)
        p -= L;
    return p;
}

} // namespace

void wrapObjectsIntoDomain(std::vector<BaseTAD*>& objects, const Domain& domain)
{
    const Vec3<double> o = domain.origin;
    const Vec3<double> L = domain.lengths();
    for (BaseTAD* object : objects) {
        if (object == nullptr)
            continue;
        Vec3<double> p = object->position();
        for (int a = 0; a < 3; ++a)
            p[a] = wrapCoordinate(p[a], o[a], L[a]);
        const Vec3<double> now = object->position();
        const Vec3<double> d{p[0] - now[0], p[1] - now[1], p[2] - now[2]};
        if (d[0] != 0.0 || d[1] != 0.0 || d[2] != 0.0)
            object->translate(d);
    }
    objects.clear();
    objects.shrink_to_fit();
}

} // namespace tessaro
