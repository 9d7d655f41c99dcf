#include "tools/adaptivesolver/setup/ParallelDomain.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace tessaro::Ramix {

namespace {

std::int64_t powerOfTwoNotBelow(std::int64_t e)
{
    std::int64_t p = 1;
    while (p < e) {
        p *= 2;
    }
    return p;
}

std::int64_t largestExtent(const Box& b)
{
    return std::max({std::int64_t(b.extent(0)), std::int64_t(b.extent(1)), std::int64_t(b.extent(2))});
}

}  // namespace

Box parallelDomain(const Box& domain, std::uint64_t threads)
{
    Box part;
    part.upper[0] = part.upper[1] = part.upper[2] = 1;
    const std::uint64_t target = threads == 1 ? 1 : 2 * threads;
    std::int64_t s = powerOfTwoNotBelow(largestExtent(domain));
    std::uint64_t classes = 1;
    std::uint64_t best = 1;
    while (s > 1 && best < target) {
        s /= 2;
        classes *= 2;
        for (int a = 0; a < 3; ++a) {
            part.lower[a] = static_cast<std::int16_t>(domain.lower[a] / s);
            part.upper[a] = static_cast<std::int16_t>(domain.upper[a] / s + (domain.upper[a] % s != 0 ? 1 : 0));
        }
        const bool halfRule = part.extent(0) > 2 && part.extent(1) > 2 && part.extent(2) > 2;
        std::vector<std::uint64_t> counts(classes, 0);
        constexpr int axes[3] = {0, 1, 2};
        const std::array<std::int64_t, 3> lower{part.lower[0], part.lower[1], part.lower[2]};
        const std::array<std::int64_t, 3> upper{part.upper[0], part.upper[1], part.upper[2]};
        std::array<std::int64_t, 3> point{};
        forEachPointNested(lower, upper, axes, point, [&](const std::array<std::int64_t, 3>& b) {
            if (halfRule) {
                std::int64_t inside = 1;
                for (int a = 0; a < 3; ++a) {
                    const auto k = static_cast<std::size_t>(a);
                    const std::int64_t lo = std::max<std::int64_t>(b[k] * s, domain.lower[a]);
                    const std::int64_t hi = std::min<std::int64_t>((b[k] + 1) * s, domain.upper[a]);
                    inside *= std::max<std::int64_t>(0, hi - lo);
                }
                if (2 * inside < s * s * s) {
                    return;
                }
            }
            ++counts[static_cast<std::size_t>(static_cast<std::uint64_t>(b[0] + b[1] + b[2]) % classes)];
        });
        best = *std::max_element(counts.begin(), counts.end());
    }
    std::cout << "parallel_domain ";
    printTriple(std::cout, part.lower);
    printTriple(std::cout, part.upper);
    std::cout << std::endl;
    Box cube;
    const auto p = static_cast<std::int16_t>(powerOfTwoNotBelow(largestExtent(part)));
    cube.upper[0] = cube.upper[1] = cube.upper[2] = p;
    std::cout << "parallel_domain_ceil_pow ";
    printTriple(std::cout, cube.lower);
    printTriple(std::cout, cube.upper);
    std::cout << std::endl;
    return part;
}

}  // namespace tessaro::Ramix
