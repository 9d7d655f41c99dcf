#include "tools/adaptivesolver/driver/tests/TreeSoundnessCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::Build;
using testing::buildAndCheck;
using testing::checkerAvailable;
using testing::Structure;
using testing::writeStructure;

// Asymmetric on every axis, so a swapped axis or mirrored half shows.
Structure asymmetric()
{
    Structure s{"asym.tst", 7, 5, 3, {}};
    s.solid.resize(7 * 5 * 3);
    for (int z = 0; z < 3; ++z) {
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                s.solid[(std::size_t(z) * 5 + y) * 7 + x] =
                    (x >= 4 && y <= 1) || (x == 1 && z == 2) || (x == 6 && y == 4);
            }
        }
    }
    return s;
}

// Straight fibres of radius 2 along the three axes, wrapping round the
// box, about 10 percent solid.
Structure fibres(int n)
{
    Structure s{"fibres.tst", n, n, n, std::vector<std::uint8_t>(std::size_t(n) * n * n, 0)};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> place(0, n - 1);
    std::size_t count = 0;
    while (count < s.solid.size() / 10) {
        const int axis = static_cast<int>(random() % 3);
        const int a0 = place(random);
        const int b0 = place(random);
        for (int t = 0; t < n; ++t) {
            for (int da = -2; da <= 2; ++da) {
                for (int db = -2; db <= 2; ++db) {
                    if (da * da + db * db > 5) {
                        continue;
                    }
                    const int a = (a0 + da + n) % n;
                    const int b = (b0 + db + n) % n;
                    const int p[3] = {axis == 0 ? t : a, axis == 1 ? t : (axis == 0 ? a : b), axis == 2 ? t : b};
                    std::uint8_t& v = s.solid[(std::size_t(p[2]) * n + p[1]) * n + p[0]];
                    count += v == 0;
                    v = 1;
                }
            }
        }
    }
    return s;
}

// A checker written from the geometry and balance rules finds each built
// tree sound: children consecutive and the halves of their parent, every
// live cell reached from the root, the node count the sum of the level
// counts, and no leaf that a geometry, size or balance rule would still
// split; with "regular" the leaves are exactly the open voxels.
TEST(TreeSoundnessTest, BuiltTreesKeepNoLeafThatARuleWouldSplit)
{
    if (!checkerAvailable()) {
        GTEST_SKIP() << "numpy is not available";
    }
    const Structure small = asymmetric();
    writeStructure(small);
    for (const Build& b : {Build{1, "1", false}, Build{2, "2", false}, Build{1, "3", false}, Build{2, "1", true}}) {
        SCOPED_TRACE("7x5x3, " + std::to_string(b.threads) + " threads, neighbours " + b.neighbours);
        buildAndCheck(small, b, "asym");
    }
    const Structure fibre = fibres(128);
    writeStructure(fibre);
    for (const Build& b : {Build{8, "1", false}, Build{8, "2", false}, Build{8, "3", false}}) {
        SCOPED_TRACE("fibres 128^3, neighbours " + b.neighbours);
        buildAndCheck(fibre, b, "fibres");
    }
    // One fibre along x: nothing changes along it, so only the elongation
    // limit keeps the leaves beside it from staying 64 long and one or two
    // voxels thick.
    Structure line{"line.tst", 64, 64, 64, std::vector<std::uint8_t>(64 * 64 * 64, 0)};
    for (int z = 0; z < 64; ++z) {
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                line.solid[(std::size_t(z) * 64 + y) * 64 + x] = (y - 21) * (y - 21) + (z - 38) * (z - 38) <= 5;
            }
        }
    }
    writeStructure(line);
    for (const Build& b : {Build{1, "1", false}, Build{2, "3", false}}) {
        SCOPED_TRACE("x fibre 64^3, " + std::to_string(b.threads) + " threads, neighbours " + b.neighbours);
        buildAndCheck(line, b, "line");
    }
    // No solid at all: the counts the solver prints are the cells a walk
    // reaches, the one-child chains below the unsplit cells included.
    const Structure open{"open.tst", 64, 64, 64, std::vector<std::uint8_t>(64 * 64 * 64, 0)};
    writeStructure(open);
    for (const Build& b : {Build{1, "1", false}, Build{4, "1", false}, Build{2, "1", true}}) {
        SCOPED_TRACE("open 64^3, " + std::to_string(b.threads) + " threads, regular " + std::to_string(b.regular));
        buildAndCheck(open, b, "open");
    }
}

// With an aspect ratio, cells on either side of a face depend on each
// other's splits; on fibre structures the balance used to swap two layouts
// for ever. It now ends, and every leaf keeps the elongation limit.
TEST(TreeSoundnessTest, AspectBalanceEndsWithEveryLeafWithinTheRatio)
{
    if (!checkerAvailable()) {
        GTEST_SKIP() << "numpy is not available";
    }
    const Structure fibre = fibres(128);
    writeStructure(fibre);
    for (const Build& b : {Build{4, "1", false, 1}, Build{4, "1", false, 3}, Build{4, "2", false, 2}}) {
        SCOPED_TRACE("fibres 128^3, neighbours " + b.neighbours + ", aspect ratio " + std::to_string(b.aspect));
        buildAndCheck(fibre, b, "fibres-aspect");
    }
}

}  // namespace
}  // namespace tessaro::Ramix
