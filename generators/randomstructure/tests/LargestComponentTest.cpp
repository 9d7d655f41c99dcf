#include "generators/randomstructure/LargestComponent.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

int solidCount(const VG& g)
{
    int n = 0;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                n += g.get(x, y, z) != 0;
    return n;
}

TEST(TadCreateLargestComponent, KeepsLargestClusterAcrossGeneratorBits)
{
    VG g;
    g.resize(10, 4, 4);
    // Cluster of 3 voxels from generators 1 and 2 (values 1, 3, 2) ...
    g.set(1, 1, 1, 1);
    g.set(2, 1, 1, 3);
    g.set(3, 1, 1, 2);
    // ... and a lone voxel and a pair elsewhere.
    g.set(6, 2, 2, 4);
    g.set(8, 3, 3, 1);
    g.set(8, 3, 2, 1);
    EXPECT_EQ(keepLargestGridComponent(g, false, false, false), 3u);
    EXPECT_EQ(solidCount(g), 3);
    EXPECT_EQ(g.get(2, 1, 1), 3);  // values of the kept voxels stay
    EXPECT_EQ(g.get(6, 2, 2), 0);
    EXPECT_EQ(g.get(8, 3, 3), 0);
}

TEST(TadCreateLargestComponent, PeriodicFacesJoinClusters)
{
    VG g;
    g.resize(8, 3, 3);
    // Two voxels on opposite x faces join only periodically (2 > the pair of 1s).
    g.set(0, 1, 1, 1);
    g.set(7, 1, 1, 1);
    g.set(4, 0, 0, 2);
    g.set(4, 0, 1, 2);
    g.set(4, 0, 2, 2);
    EXPECT_EQ(keepLargestGridComponent(g, false, false, false), 3u);
    EXPECT_EQ(g.get(0, 1, 1), 0);

    VG p;
    p.resize(8, 3, 3);
    p.set(0, 1, 1, 1);
    p.set(7, 1, 1, 1);
    p.set(6, 1, 1, 1);
    p.set(3, 0, 0, 2);
    p.set(3, 0, 1, 2);
    EXPECT_EQ(keepLargestGridComponent(p, true, false, false), 3u);
    EXPECT_EQ(p.get(0, 1, 1), 1);
    EXPECT_EQ(p.get(3, 0, 0), 0);
}

TEST(TadCreateLargestComponent, OfTwoEqualClustersTheOneFoundFirstStays)
{
    VG g;
    g.resize(10, 4, 4);
    g.set(6, 1, 1, 2);
    g.set(7, 1, 1, 2);
    g.set(1, 2, 2, 1);
    g.set(2, 2, 2, 1);
    EXPECT_EQ(keepLargestGridComponent(g, false, false, false), 2u);
    // (6, 1, 1) comes first in storage order, x fastest.
    EXPECT_EQ(g.get(6, 1, 1), 2);
    EXPECT_EQ(g.get(7, 1, 1), 2);
    EXPECT_EQ(g.get(1, 2, 2), 0);
    EXPECT_EQ(g.get(2, 2, 2), 0);
}

TEST(TadCreateLargestComponent, AllPoreGridStaysEmpty)
{
    VG g;
    g.resize(4, 4, 4);
    EXPECT_EQ(keepLargestGridComponent(g, true, true, true), 0u);
    EXPECT_EQ(solidCount(g), 0);
}

} // namespace
} // namespace tessaro
