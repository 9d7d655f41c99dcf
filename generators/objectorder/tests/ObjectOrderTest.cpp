/*
 * Tests the random order and the periodic wrapping. The order tests reseed the global generator
 * and compare draw by draw, so they fix how many numbers are consumed as well as the result. The
 * wrapping test places spheres inside, on the faces of and far outside a domain and checks both
 * their final positions and how often each was translated.
 */
#include "generators/objectorder/ObjectOrder.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tessaro {
namespace {

// Counts its translations, so that "not touched" can be told from "moved by 0".
class CountingSphere : public SphereTAD
{
public:
    using SphereTAD::SphereTAD;
    void translate(const Vec3<double>& v) override
    {
        // Counting here works because the wrapping calls translate through the BaseTAD pointer,
        // which reaches this override.
        ++translations;
        SphereTAD::translate(v);
    }
    int translations = 0;
};

TEST(ObjectOrderTest, PermutationDrawsOneNumberPerEntry)
{
    seedRandom(77, true);
    const double first = randomUnit();

    seedRandom(77, true);
    EXPECT_TRUE(randomPermutation(0).empty());
    EXPECT_TRUE(randomPermutation(-3).empty());
    EXPECT_EQ(randomUnit(), first);  // nothing drawn

    seedRandom(77, true);
    EXPECT_EQ(randomPermutation(1), std::vector<int>{1});
    // This is the number that follows the permutation's draws. It must equal the second number
    // after the same seed, which is compared below.
    const double second = randomUnit();
    seedRandom(77, true);
    randomUnit();
    EXPECT_EQ(randomUnit(), second);  // exactly one drawn
}

TEST(ObjectOrderTest, PermutationTakesFromTheOrderedPool)
{
    // Index floor(u * remaining) of the remaining numbers, from the same draws.
    seedRandom(5, true);
    std::vector<int> pool{1, 2, 3, 4, 5, 6};
    std::vector<int> expected;
    while (!pool.empty()) {
        // The reference does not repeat a draw that rounds up to the pool size, so it relies on
        // seed 5 not giving one.
        const auto i = std::size_t(std::floor(randomUnit() * double(pool.size())));
        expected.push_back(pool[i]);
        pool.erase(pool.begin() + std::ptrdiff_t(i));
    }
    seedRandom(5, true);
    EXPECT_EQ(randomPermutation(6), expected);

    seedRandom(9, true);
    std::vector<int> p = randomPermutation(200);
    std::vector<int> sorted = p;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> iota(200);
    std::iota(iota.begin(), iota.end(), 1);
    // Equality with 1 to 200 shows that no number is missing or doubled; the next check shows that
    // the order really changed.
    EXPECT_EQ(sorted, iota);
    EXPECT_NE(p, iota);
}

TEST(ObjectOrderTest, WrapsByWholeDomainLengths)
{
    Domain d;
    d.setByVoxelNumber({1.0, -2.0, 0.0}, 10, 20, 5, 0.5, {true, true, true});  // lengths 5, 10, 2.5
    // The third case leaves the box on three axes and still expects one translation. The last one
    // takes the jump: 1000000 lengths away, it goes down by 999999 * 2.5 to 3.5, and one more
    // length gives 1.0.
    const struct {
        Vec3<double> at;
        Vec3<double> expected;
        int translations;
    } cases[] = {
        {{1.0, -2.0, 0.0}, {1.0, -2.0, 0.0}, 0},       // on the lower faces: inside
        {{3.0, 4.0, 1.0}, {3.0, 4.0, 1.0}, 0},          // inside
        {{6.0, 8.0, 2.5}, {1.0, -2.0, 0.0}, 1},         // on the upper faces
        {{3.0, -27.0, 1.0}, {3.0, 3.0, 1.0}, 1},        // 2.5 lengths below: up by 3
        {{13.5, 4.0, 1.0}, {3.5, 4.0, 1.0}, 1},         // two lengths above
        {{3.0, 4.0, 2.5e6 + 1.0}, {3.0, 4.0, 1.0}, 1},  // a million lengths above
    };
    // The spheres are owned here and the list holds plain pointers, so they can still be inspected
    // after the call has emptied it.
    std::vector<std::unique_ptr<CountingSphere>> objects;
    std::vector<BaseTAD*> list;
    for (const auto& c : cases) {
        objects.push_back(std::make_unique<CountingSphere>(c.at, 0.1));
        list.push_back(objects.back().get());
    }
    wrapObjectsIntoDomain(list, d);
    EXPECT_TRUE(list.empty());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec3<double> p = objects[i]->position();
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(p[a], cases[i].expected[a], 1e-9);
        EXPECT_EQ(objects[i]->translations, cases[i].translations);
    }
}

} // namespace
} // namespace tessaro
