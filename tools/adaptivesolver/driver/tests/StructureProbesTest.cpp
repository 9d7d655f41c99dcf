#include "tools/adaptivesolver/results/StructureInput.h"
#include "tools/adaptivesolver/tree/GeometryProbes.h"

#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

// The probes the geometry criteria read, on a structure the landed writer
// wrote: every voxel and every point one extent beyond the periodic x
// faces and the mirror y faces holds the landed grid's value at the
// wrapped place, and a box varies along an axis exactly when two voxels of
// one of its lines differ in the landed grid.
TEST(StructureProbesTest, ProbesAgreeWithTheLandedGridVoxelByVoxel)
{
    const int n[3] = {7, 5, 3};
    VG grid;
    grid.resize(n[0], n[1], n[2]);
    for (int z = 0; z < n[2]; ++z) {
        for (int y = 0; y < n[1]; ++y) {
            for (int x = 0; x < n[0]; ++x) {
                // Runs of equal values along z and x here and there, so
                // that some boxes do not vary.
                grid.set(x, y, z, static_cast<unsigned char>(x < 3 && y < 2 ? 4 : (x * 3 + y * 5 + (z / 2) * 7) % 6));
            }
        }
    }
    grid.gatherStatistics();
    VolumeFileTST writer("probes.tst");
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
    VolumeFileTST reader("probes.tst");
    const auto landed = reader.readVG();
    ASSERT_TRUE(landed);

    ::testing::internal::CaptureStdout();
    const StructureInput source(
        SettingsNode("tst", "<name>probes.tst</name><interval>(0,0,0)(7,5,3)</interval><materials></materials>"), false);
    const BoundarySetup boundary(SettingsNode(
        "cells", "<domain>(0,0,0)(7,5,3)</domain><(-1,0,0)>Periodic</(-1,0,0)><(1,0,0)>Periodic</(1,0,0)>"
                 "<(0,-1,0)>Symmetric</(0,-1,0)><(0,1,0)>Symmetric</(0,1,0)>"));
    ::testing::internal::GetCapturedStdout();
    const StructureGrid probes{source.interval(), source.voxels(), boundary};

    const auto wrapped = [&](int x, int y, int z) {
        x = (x % n[0] + n[0]) % n[0];
        y = y < 0 ? -1 - y : (y >= n[1] ? 2 * n[1] - 1 - y : y);
        return static_cast<int>(landed->get(x, y, z));
    };
    for (int z = 0; z < n[2]; ++z) {
        for (int y = -n[1]; y < 2 * n[1]; ++y) {
            for (int x = -n[0]; x < 2 * n[0]; ++x) {
                const VoxelPoint p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                   static_cast<std::int16_t>(z)};
                ASSERT_EQ(probes.value(p), wrapped(x, y, z)) << x << " " << y << " " << z;
            }
        }
    }

    int varying = 0;
    int constant = 0;
    Box box;
    for (int x0 = 0; x0 < n[0]; ++x0) {
        for (int x1 = x0 + 1; x1 <= n[0]; ++x1) {
            for (int y0 = 0; y0 < n[1]; ++y0) {
                for (int y1 = y0 + 1; y1 <= n[1]; ++y1) {
                    for (int z0 = 0; z0 < n[2]; ++z0) {
                        for (int z1 = z0 + 1; z1 <= n[2]; ++z1) {
                            const int lo[3] = {x0, y0, z0};
                            const int hi[3] = {x1, y1, z1};
                            for (int a = 0; a < 3; ++a) {
                                box.lower[a] = static_cast<std::int16_t>(lo[a]);
                                box.upper[a] = static_cast<std::int16_t>(hi[a]);
                            }
                            for (int axis = 0; axis < 3; ++axis) {
                                bool differs = false;
                                for (int x = x0; x < x1; ++x) {
                                    for (int y = y0; y < y1; ++y) {
                                        for (int z = z0; z < z1; ++z) {
                                            int q[3] = {x, y, z};
                                            if (q[axis] + 1 < hi[axis]) {
                                                ++q[axis];
                                                differs = differs || landed->get(x, y, z) != landed->get(q[0], q[1], q[2]);
                                            }
                                        }
                                    }
                                }
                                ASSERT_EQ(structureVariesAlong(probes, box, axis), differs)
                                    << toString(box) << " axis " << axis;
                                ++(differs ? varying : constant);
                            }
                        }
                    }
                }
            }
        }
    }
    // Both answers are exercised.
    EXPECT_GT(varying, 100);
    EXPECT_GT(constant, 100);
}

}  // namespace
}  // namespace tessaro::Ramix
