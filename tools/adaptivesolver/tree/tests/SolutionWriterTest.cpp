#include "tools/adaptivesolver/tree/SolutionWriter.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

using Field = std::function<double(double, double, double)>;

// Four float fields over the box, x fastest; shared faces get half of each side.
struct Output {
    std::array<std::vector<float>, 4> fields;
    FieldWriter writer;

    explicit Output(const Box& box)
    {
        for (auto& f : fields) {
            f.assign(static_cast<std::size_t>(box.volume()), 0.0f);
        }
        writer.contactBox = writer.region = writer.wrapBox = box;
        for (std::size_t q = 0; q < 4; ++q) {
            writer.quantities[q] = {q, 0};
            writer.data.push_back(fields[q].data());
            writer.stride.push_back(1);
        }
        writer.pressureWeight.fill(1.0);
        for (auto* w : {&writer.velocityWeightX, &writer.velocityWeightY, &writer.velocityWeightZ}) {
            for (auto& pair : *w) {
                pair = {0.5, 0.5};
            }
        }
    }

    float at(std::size_t q, int x, int y, int z) const
    {
        const Box& b = writer.wrapBox;
        return fields[q][static_cast<std::size_t>((z * b.extent(1) + y) * b.extent(0) + x)];
    }
};

// Each cell of the level takes the pressure at its centre and, per
// component, the component's values at its two faces along that axis.
template <typename Tree>
void fillCells(Tree& tree, int level, const Field& p, const std::array<Field, 3>& u)
{
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != level) {
            continue;
        }
        double centre[3];
        for (int a = 0; a < 3; ++a) {
            centre[a] = 0.5 * (c.box.lower[a] + c.box.upper[a]);
        }
        tree.pressure[c.index] = p(centre[0], centre[1], centre[2]);
        std::array<double, 2>* pairs[3] = {&tree.velocityX[c.index], &tree.velocityY[c.index], &tree.velocityZ[c.index]};
        for (int a = 0; a < 3; ++a) {
            double low[3] = {centre[0], centre[1], centre[2]};
            double high[3] = {centre[0], centre[1], centre[2]};
            low[a] = c.box.lower[a];
            high[a] = c.box.upper[a];
            *pairs[a] = {u[static_cast<std::size_t>(a)](low[0], low[1], low[2]),
                         u[static_cast<std::size_t>(a)](high[0], high[1], high[2])};
        }
    }
}

// One kind: neighbours on every face, all of equal size.
template <typename Tree>
void equalNeighbourKind(Tree& tree)
{
    std::uint64_t code = 0;
    for (int f = 0; f < 6; ++f) {
        for (int s = 0; s < 5; ++s) {
            code |= std::uint64_t(2) << (10 * f + 2 * s);
        }
    }
    tree.kindCount = 1;
    tree.kindFaceMask = {0};
    tree.kindBoundaryFaces = {0};
    tree.kindFaceRelation = {0};
    tree.kindNeighbourCode = {code};
    tree.kindShape = {0};
}

template <typename Tree>
void writeLevel(Tree& tree, Output& out, BoundaryContext& context, int level)
{
    // One-voxel slabs: cells taller than a slab are written once all the same.
    writeCellsBySlabs(tree, out.writer, context, static_cast<std::int16_t>(level), {}, {}, 1);
}

TEST(SolutionWriterTest, RegularTreeWritesTheVoxelFieldBack)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
    while (refineLeaves(*tree)) {
    }
    tree->allocateMarks();
    tree->allocateSolution();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    // Random face values, periodic: face 4 is face 0.
    std::vector<double> faces[3];
    for (auto& f : faces) {
        for (int k = 0; k < 64; ++k) {
            f.push_back(any(random));
        }
    }
    std::vector<double> pressure;
    for (int k = 0; k < 64; ++k) {
        pressure.push_back(any(random));
    }
    const auto index = [](int x, int y, int z) { return static_cast<std::size_t>(((z & 3) * 4 + (y & 3)) * 4 + (x & 3)); };
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            const int x = c.box.lower[0], y = c.box.lower[1], z = c.box.lower[2];
            tree->pressure[c.index] = pressure[index(x, y, z)];
            tree->velocityX[c.index] = {faces[0][index(x, y, z)], faces[0][index(x + 1, y, z)]};
            tree->velocityY[c.index] = {faces[1][index(x, y, z)], faces[1][index(x, y + 1, z)]};
            tree->velocityZ[c.index] = {faces[2][index(x, y, z)], faces[2][index(x, y, z + 1)]};
        }
    }
    Output out(tree->domain);
    BoundaryContext context;
    writeLevel(*tree, out, context, tree->maxLevel);
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(out.at(3, x, y, z), static_cast<float>(pressure[index(x, y, z)]));
                for (std::size_t a = 0; a < 3; ++a) {
                    EXPECT_NEAR(out.at(a, x, y, z), faces[a][index(x, y, z)], 1e-6);
                }
            }
        }
    }
}

TEST(SolutionWriterTest, ChildrenOfEqualNeighboursAreExactForLinearAndSeparableQuadraticFields)
{
    struct Case {
        const char* name;
        Field p;
        std::array<Field, 3> u;
    };
    const Case cases[] = {
        {"linear", [](double x, double y, double z) { return 0.5 * x - 0.25 * y + 2.0 * z + 1.0; },
         {[](double x, double y, double z) { return 0.3 * x + 0.2 * y - 0.1 * z + 0.5; },
          [](double x, double y, double z) { return -0.4 * x + 0.7 * y + 0.2 * z; },
          [](double x, double y, double z) { return 0.1 * x - 0.3 * y + 0.6 * z - 1.0; }}},
        {"quadratic pressure", [](double x, double y, double z) { return x * x - 0.5 * y * y + 0.25 * z * z + x; },
         {[](double, double, double) { return 1.0; }, [](double, double, double) { return 2.0; },
          [](double, double, double) { return -1.0; }}},
    };
    for (const Case& c : cases) {
        auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain><levels>3</levels>");
        refineLeaves(*tree);
        refineLeaves(*tree);
        tree->allocateMarks();
        tree->allocateSolution();
        equalNeighbourKind(*tree);
        fillCells(*tree, 2, c.p, c.u);
        Output out(tree->domain);
        BoundaryContext context;
        writeLevel(*tree, out, context, 2);
        // Cells of size 2 whose neighbours do not wrap: [2,6) on every axis.
        for (int z = 2; z < 6; ++z) {
            for (int y = 2; y < 6; ++y) {
                for (int x = 2; x < 6; ++x) {
                    const double p = c.p(x + 0.5, y + 0.5, z + 0.5);
                    EXPECT_NEAR(out.at(3, x, y, z), p, 2e-6 * (1 + std::abs(p))) << c.name << " p " << x << y << z;
                    // Face slots with both sides inside the checked cells.
                    const double faceX = c.u[0](x, y + 0.5, z + 0.5);
                    const double faceY = c.u[1](x + 0.5, y, z + 0.5);
                    const double faceZ = c.u[2](x + 0.5, y + 0.5, z);
                    if (x > 2) {
                        EXPECT_NEAR(out.at(0, x, y, z), faceX, 2e-6) << c.name << " u " << x << y << z;
                    }
                    if (y > 2) {
                        EXPECT_NEAR(out.at(1, x, y, z), faceY, 2e-6) << c.name << " v " << x << y << z;
                    }
                    if (z > 2) {
                        EXPECT_NEAR(out.at(2, x, y, z), faceZ, 2e-6) << c.name << " w " << x << y << z;
                    }
                }
            }
        }
    }
}

TEST(SolutionWriterTest, BoundaryFaceTypesSetWhatLiesBehindTheFace)
{
    // One cell of edge 2 at the voxel level (a single-child chain below the
    // root), all faces on the boundary and without neighbours; the -x face
    // under test, the others Symmetric (they then add nothing to the
    // pressure). The low-x children's pressure is own + 0.375 (behind - own), the high-x children's
    // own - 0.125 (behind - own): the quadratic through -1/2, 0, 1/2 at -1/4 and 1/4.
    struct Case {
        const char* type;
        bool fine;
        double behind;
    };
    const double own = 3.0;
    const double drop = 5.0;
    const Case cases[] = {
        {"Periodic", true, 0.0},        {"PeriodicIn", true, drop},      {"PeriodicIn", false, 0.0},
        {"PeriodicOut", true, -drop},   {"PeriodicOut", false, 0.0},     {"Symmetric", true, own},
        {"SymmetricIn", true, 2 * drop - own}, {"SymmetricOut", true, -own}, {"VinPoutIn", true, own},
        {"VinPoutOut", true, own},      {"NoSlip", true, 0.0},
    };
    for (const Case& c : cases) {
        std::string faces = std::string("<(-1,0,0)>") + c.type + "</(-1,0,0)>";
        for (const char* f : {"(1,0,0)", "(0,-1,0)", "(0,1,0)", "(0,0,-1)", "(0,0,1)"}) {
            faces += std::string("<") + f + ">Symmetric</" + f + ">";
        }
        auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain><levels>1</levels>" + faces +
                                         "<Pressure><value>5</value></Pressure><VelocityX><value>(0.5,0.5)</value></VelocityX>");
        // Fine: the root's single child lies on the voxel level; coarse: the root itself.
        if (c.fine) {
            tree->registerSplit(0, 0, 0, 0x0000, 0);
            ASSERT_TRUE(tree->applySplits());
        }
        const int level = c.fine ? 1 : 0;
        tree->allocateMarks();
        tree->allocateSolution();
        tree->kindCount = 1;
        tree->kindFaceMask = {0};
        tree->kindBoundaryFaces = {63};
        tree->kindFaceRelation = {0xfff};
        tree->kindNeighbourCode = {0};
        tree->kindShape = {0};
        const std::uint32_t cell = c.fine ? tree->firstChild[0] : 0;
        tree->pressure[cell] = own;
        tree->velocityX[cell] = {0.25, 0.75};
        Output out(tree->domain);
        BoundaryContext context;
        writeLevel(*tree, out, context, level);
        for (int y = 0; y < 2; ++y) {
            for (int z = 0; z < 2; ++z) {
                EXPECT_DOUBLE_EQ(out.at(3, 0, y, z), own + 0.375 * (c.behind - own)) << c.type << " fine " << c.fine;
                // The quadratic through both sides reaches the high-x children too.
                EXPECT_DOUBLE_EQ(out.at(3, 1, y, z), own - 0.125 * (c.behind - own)) << c.type;
            }
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
