#include "generators/objectediting/VoxelSamples.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace tessaro;

namespace {

using V = Vec3<double>;

std::unique_ptr<BaseTAD> fibre(const V& a, const V& b, double r)
{
    return std::make_unique<FiniteFiberTAD>(a, b, 0, 0, std::make_unique<CircularFiberProfile>(r));
}

// Objects in voxel units from the domain's origin, scaled by h: every kind
// the voxelizer samples differently, several reaching over a face.
std::vector<std::pair<std::string, std::unique_ptr<BaseTAD>>> objects(const V& o, double h)
{
    const auto at = [&](double x, double y, double z) { return V(o.x + x * h, o.y + y * h, o.z + z * h); };
    std::vector<std::pair<std::string, std::unique_ptr<BaseTAD>>> out;
    out.emplace_back("sphere over the x faces", std::make_unique<SphereTAD>(at(0.7, 9.3, 8.1), 3.4 * h));
    out.emplace_back("oblique fibre over two faces", fibre(at(-2.3, 4.1, 3.2), at(9.6, 17.9, 12.4), 1.6 * h));
    out.emplace_back("fibre longer than the box", fibre(at(-4.2, 5.5, 6.1), at(21.7, 7.2, 9.9), 1.1 * h));
    // Moves of up to 5 voxels keep most of its samples' moves inside.
    out.emplace_back("short fibre inside", fibre(at(6.3, 6.1, 8.2), at(11.4, 9.3, 11.6), 1.2 * h));
    {
        // Two segments meeting at a cutting plane. (Rounder coordinates put
        // a voxel centre on the flat start face, where the moved copy's test
        // rounds either way.)
        auto bent = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1.3 * h));
        bent->addSegment(at(3.23, 2.14, 13.87), at(8.71, 6.33, 16.92), std::make_unique<CircularFiberProfile>(1.3 * h));
        bent->addSegment(at(8.71, 6.33, 16.92), at(12.16, 2.47, 19.63), std::make_unique<CircularFiberProfile>(1.3 * h));
        out.emplace_back("polyline over the z faces", std::move(bent));
    }
    {
        auto united = std::make_unique<CombinedObjectTAD>();
        united->addObject(std::make_unique<SphereTAD>(at(10.2, 10.6, 9.4), 2.6 * h), true);
        united->addObject(fibre(at(8.1, 10.2, 9.3), at(14.9, 12.8, 10.1), 1.4 * h), true);
        out.emplace_back("union of overlapping parts", std::move(united));
    }
    {
        auto cut = std::make_unique<CombinedObjectTAD>();
        cut->addObject(std::make_unique<SphereTAD>(at(15.3, 1.2, 5.6), 3.7 * h), true);
        cut->addObject(std::make_unique<SphereTAD>(at(16.4, 2.1, 6.2), 2.2 * h), false);
        out.emplace_back("hollowed sphere over the y faces", std::move(cut));
    }
    return out;
}

} // namespace

// The counts of a copy moved by whole voxels, taken on the moved samples,
// equal what the voxelizer counts and writes for that copy, in periodic, open
// and mixed domains, with samples entering and leaving over open faces and
// moves that keep all samples inside (read at a fixed offset).
TEST(VoxelSamples, MovedSamplesCountAsTheVoxelizedMovedCopy)
{
    struct Case
    {
        const char* name;
        std::array<bool, 3> periodic;
        double h;
        V origin;
    };
    const Case cases[] = {{"periodic", {true, true, true}, 1.0, V(0, 0, 0)},
                          {"open", {false, false, false}, 1.0, V(0, 0, 0)},
                          {"mixed, micrometre voxels", {true, false, true}, 1.3e-6, V(2.1e-6, -5.7e-6, 0.4e-6)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Domain domain;
        domain.setByVoxelNumber(c.origin, 18, 16, 20, c.h, c.periodic);
        VG grid;
        grid.resize(18, 16, 20);
        std::mt19937 random(11);
        for (int z = 0; z < 20; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 18; ++x)
                    grid.set(x, y, z, random() % 3 == 0 ? static_cast<unsigned char>(1 + random() % 3) : 0);
        Voxelizer voxelizer(&grid, nullptr, &domain, 1);
        voxelizer.setOverlapMode(4);
        voxelizer.countStatistics = false;
        std::int64_t entered = 0;
        for (auto& [name, object] : objects(c.origin, c.h)) {
            SCOPED_TRACE(name);
            VoxelSamples samples(domain);
            ASSERT_TRUE(samples.sample(voxelizer, *object));
            for (const VoxelSamples::Offset s : {VoxelSamples::Offset{0, 0, 0}, VoxelSamples::Offset{1, 0, 0},
                                                 VoxelSamples::Offset{-2, 1, 0}, VoxelSamples::Offset{0, -3, 2},
                                                 VoxelSamples::Offset{3, 3, -3}, VoxelSamples::Offset{-4, 0, 5}}) {
                SCOPED_TRACE(testing::Message() << s[0] << " " << s[1] << " " << s[2]);
                std::unique_ptr<BaseTAD> copy = object->clone();
                copy->translate(V(s[0] * c.h, s[1] * c.h, s[2] * c.h));
                const std::int64_t overlap = voxelizer.countOverlap(copy.get());
                EXPECT_EQ(samples.overlap(grid, s), overlap);
                // Bounded as the voxelizer's count: exact up to the limit.
                for (const std::int64_t limit : {std::int64_t{0}, overlap / 2, overlap}) {
                    const std::int64_t bounded = samples.overlap(grid, s, limit);
                    if (overlap <= limit)
                        EXPECT_EQ(bounded, overlap);
                    else
                        EXPECT_GT(bounded, limit);
                }
                const std::int64_t inside = voxelizer.countObjectVoxels(copy.get());
                EXPECT_EQ(samples.insideCount(s), inside);
                entered = std::max(entered, inside - samples.insideCount({0, 0, 0}));

                VoxelSamples moved = samples;
                moved.shift(s);
                ASSERT_TRUE(moved.valid());
                std::vector<VoxelCoord> cover;
                moved.cover(cover);
                VG scratch;
                scratch.resize(18, 16, 20);
                Voxelizer writer(&scratch, nullptr, &domain, 1);
                std::vector<VoxelCoord> written;
                writer.addToVG(copy.get(), 1, 1, written);
                EXPECT_EQ(cover, written);
                moved.coverUnordered(cover);
                sortStack(cover);
                EXPECT_EQ(cover, written);
            }
        }
        // Along open axes some moves bring in what lay beyond a face.
        if (!c.periodic[1]) {
            EXPECT_GT(entered, 0);
        }
    }
}

TEST(VoxelSamples, InfiniteFibresAreLeftToTheVoxelizer)
{
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {true, true, true});
    Voxelizer voxelizer(nullptr, nullptr, &domain, 1);
    VoxelSamples samples(domain);
    const InfiniteFiberTAD endless(V(5, 5, 5), V(1, 0, 0), std::make_unique<CircularFiberProfile>(1.0));
    EXPECT_FALSE(samples.sample(voxelizer, endless));
    EXPECT_FALSE(samples.valid());
    EXPECT_EQ(samples.insideCount({0, 0, 0}), 0);
}
