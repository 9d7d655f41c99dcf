#include "tools/adaptivesolver/driver/tests/TreeSoundnessCheck.h"

#include "tools/adaptivesolver/results/StructureInput.h"
#include "tools/adaptivesolver/setup/BoundarySetup.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/GeometryProbes.h"

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "modules/flow/commands/tests/FibreGeneration.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

// The adaptive tree on a structure of the fibre generator rather than on
// fibres a test draws itself: curved overlaps, fibres cut by the periodic
// faces and every orientation, as the solver meets them.

constexpr int kEdge = 128;

// 128^3 periodic voxels of 1 um: straight circular fibres 6 um thick and
// 60 um long, isotropic, overlapping, to 10 % solid (material 1), a fixed
// seed. The run repeats bit for bit on any thread count.
std::unique_ptr<VG> generateFibres()
{
    tessaro::testing::FibreDeck deck;
    deck.edge = kEdge;
    const int threads = getNumberOfThreads();
    setNumberOfThreads(4);
    const auto start = std::chrono::steady_clock::now();
    QString error;
    const bool ok = tessaro::testing::generateFibreStructure(deck, error);
    setNumberOfThreads(threads);
    EXPECT_TRUE(ok) << error.toStdString();
    if (!ok || TS::instance().getVG() == nullptr) {
        return nullptr;
    }
    std::cout << "generated 128^3 fibres in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s, "
              << 100.0 * (1.0 - TS::instance().getVG()->volumeFraction(0)) << " % solid" << std::endl;
    auto grid = std::make_unique<VG>();
    grid->copyFrom(*TS::instance().getVG());
    TS::instance().deleteVG();
    TS::instance().clearTAD();
    return grid;
}

// The generated grid, saved with the landed writer and read back with the
// landed reader: what the solver's structure reader is given.
const VG& landedFibres()
{
    static const std::unique_ptr<VG> landed = [] {
        const std::unique_ptr<VG> generated = generateFibres();
        if (!generated) {
            return std::unique_ptr<VG>();
        }
        VolumeFileTST writer("generated.tst");
        EXPECT_TRUE(writer.writeStructure(*generated, 1e-6));
        VolumeFileTST reader("generated.tst");
        std::unique_ptr<VG> read = reader.readVG();
        EXPECT_TRUE(read);
        if (read) {
            EXPECT_EQ(read->dataHash(), generated->dataHash()) << "the landed file does not keep the grid";
        }
        return read;
    }();
    static const VG empty;
    return landed ? *landed : empty;
}

// The landed file in the current test folder.
void saveLanded(const VG& grid, const std::string& name)
{
    VolumeFileTST writer(QString::fromStdString(name));
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
}

// The probes the geometry rules read, on the generated structure: every
// voxel and the layer beyond each face (periodic across x and y, mirrored
// across z) holds the landed grid's value at the wrapped place, and each
// box the geometry rule tests (a cell of the regular octree widened by the
// embed margin of one voxel) varies along an axis exactly when two voxels
// of one of its lines differ in the landed grid.
TEST(RamixFibreTreeTest, ProbesAgreeWithTheGeneratedGridVoxelByVoxel)
{
    const VG& landed = landedFibres();
    ASSERT_EQ(landed.nx(), kEdge);
    ASSERT_EQ(landed.ny(), kEdge);
    ASSERT_EQ(landed.nz(), kEdge);
    saveLanded(landed, "fibres.tst");

    const std::string box = "(0,0,0)(128,128,128)";
    ::testing::internal::CaptureStdout();
    const StructureInput source(
        SettingsNode("tst", "<name>fibres.tst</name><interval>" + box + "</interval><materials></materials>"), false);
    const BoundarySetup boundary(SettingsNode(
        "cells", "<domain>" + box + "</domain><(-1,0,0)>Periodic</(-1,0,0)><(1,0,0)>Periodic</(1,0,0)>"
                 "<(0,-1,0)>Periodic</(0,-1,0)><(0,1,0)>Periodic</(0,1,0)>"
                 "<(0,0,-1)>Symmetric</(0,0,-1)><(0,0,1)>Symmetric</(0,0,1)>"));
    ::testing::internal::GetCapturedStdout();
    const StructureGrid probes{source.interval(), source.voxels(), boundary};

    const auto wrapped = [&](int x, int y, int z) {
        x = (x + kEdge) % kEdge;
        y = (y + kEdge) % kEdge;
        z = z < 0 ? -1 - z : (z >= kEdge ? 2 * kEdge - 1 - z : z);
        return static_cast<int>(landed.get(x, y, z));
    };
    const auto point = [](int x, int y, int z) {
        return VoxelPoint{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
    };
    std::int64_t differing = 0;
    std::int64_t solid = 0;
    for (int z = -1; z <= kEdge; ++z) {
        for (int y = -1; y <= kEdge; ++y) {
            for (int x = -1; x <= kEdge; ++x) {
                const int expected = wrapped(x, y, z);
                const int found = probes.value(point(x, y, z));
                if (found != expected && differing++ == 0) {
                    ADD_FAILURE() << "voxel " << x << " " << y << " " << z << ": probe " << found << ", landed "
                                  << expected;
                }
                const bool inside = x >= 0 && x < kEdge && y >= 0 && y < kEdge && z >= 0 && z < kEdge;
                solid += inside && expected != 0;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The structure is what the issue asks for: about a tenth solid.
    EXPECT_NEAR(double(solid) / double(landed.size()), 0.10, 0.01);

    // Brute force over the box's lines on the landed grid.
    const auto varies = [&](const int lo[3], const int hi[3], int axis) {
        const int a = (axis + 1) % 3;
        const int c = (axis + 2) % 3;
        int p[3];
        for (p[c] = lo[c]; p[c] < hi[c]; ++p[c]) {
            for (p[a] = lo[a]; p[a] < hi[a]; ++p[a]) {
                p[axis] = lo[axis];
                const int first = wrapped(p[0], p[1], p[2]);
                for (++p[axis]; p[axis] < hi[axis]; ++p[axis]) {
                    if (wrapped(p[0], p[1], p[2]) != first) {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    std::int64_t varying = 0;
    std::int64_t constant = 0;
    std::int64_t wrong = 0;
    for (int size = kEdge; size >= 2; size /= 2) {
        for (int z0 = 0; z0 < kEdge; z0 += size) {
            for (int y0 = 0; y0 < kEdge; y0 += size) {
                for (int x0 = 0; x0 < kEdge; x0 += size) {
                    const int lo[3] = {x0 - 1, y0 - 1, z0 - 1};
                    const int hi[3] = {x0 + size + 1, y0 + size + 1, z0 + size + 1};
                    Box cell;
                    for (int k = 0; k < 3; ++k) {
                        cell.lower[k] = static_cast<std::int16_t>(lo[k]);
                        cell.upper[k] = static_cast<std::int16_t>(hi[k]);
                    }
                    for (int axis = 0; axis < 3; ++axis) {
                        const bool expected = varies(lo, hi, axis);
                        if (structureVariesAlong(probes, cell, axis) != expected && wrong++ == 0) {
                            ADD_FAILURE() << toString(cell) << " axis " << axis << ": landed grid varies "
                                          << expected;
                        }
                        ++(expected ? varying : constant);
                    }
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Both answers are exercised.
    EXPECT_GT(varying, 1000);
    EXPECT_GT(constant, 1000);
}

// The trees the driver builds on the generated structure (geometry rules,
// then the balance over the face, edge or corner neighbours) are sound for
// the numpy checker and keep no leaf a geometry or balance rule would still
// split.
TEST(RamixFibreTreeTest, TreesOnTheGeneratedFibresKeepNoLeafThatARuleWouldSplit)
{
    if (!testing::checkerAvailable()) {
        GTEST_SKIP() << "numpy is not available";
    }
    const VG& landed = landedFibres();
    ASSERT_EQ(landed.size(), std::int64_t(kEdge) * kEdge * kEdge);
    testing::Structure fibres{"fibres.tst", kEdge, kEdge, kEdge, {}};
    fibres.solid.resize(std::size_t(landed.size()));
    for (int z = 0; z < kEdge; ++z) {
        for (int y = 0; y < kEdge; ++y) {
            for (int x = 0; x < kEdge; ++x) {
                // Material 0 is the pore space of the solver's default table.
                fibres.solid[(std::size_t(z) * kEdge + y) * kEdge + x] = landed.get(x, y, z) != 0;
            }
        }
    }
    saveLanded(landed, fibres.name);
    for (const char* neighbours : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("generated fibres 128^3, neighbours ") + neighbours);
        const auto start = std::chrono::steady_clock::now();
        testing::buildAndCheck(fibres, testing::Build{8, neighbours, false}, "fibres");
        std::cout << "neighbours " << neighbours << ": built and checked in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() << " s"
                  << std::endl;
    }
}

}  // namespace
}  // namespace tessaro::Ramix
