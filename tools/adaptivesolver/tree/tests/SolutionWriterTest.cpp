#include "tools/adaptivesolver/tree/SolutionWriter.h"

#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::naturalSplit;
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
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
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
        tree->allocate(CellArraySet::ratio);
        tree->allocate(CellArraySet::value);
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

// The child values in double, as the writer hands them to its fields, by
// the child box's lower corner (no two children share one, so concurrent
// block tasks write distinct entries).
struct ChildSamples {
    struct Sample {
        Box box;
        double pressure = 0.0;
        std::array<ValuePair, 3> pairs{};
        int writes = 0;
    };
    Box region;
    std::vector<Sample> samples;

    explicit ChildSamples(const Box& domain) : region(domain), samples(static_cast<std::size_t>(domain.volume())) {}

    Sample& at(const Box& b)
    {
        const auto x = static_cast<std::size_t>(b.lower[0] - region.lower[0]);
        const auto y = static_cast<std::size_t>(b.lower[1] - region.lower[1]);
        const auto z = static_cast<std::size_t>(b.lower[2] - region.lower[2]);
        const auto nx = static_cast<std::size_t>(region.extent(0));
        const auto ny = static_cast<std::size_t>(region.extent(1));
        Sample& s = samples[(z * ny + y) * nx + x];
        s.box = b;
        return s;
    }
    void addPressure(const Box& b, double p)
    {
        Sample& s = at(b);
        s.pressure = p;
        ++s.writes;
    }
    void addVelocityX(const Box& b, const ValuePair& v) { at(b).pairs[0] = v; }
    void addVelocityY(const Box& b, const ValuePair& v) { at(b).pairs[1] = v; }
    void addVelocityZ(const Box& b, const ValuePair& v) { at(b).pairs[2] = v; }
};

// Edge of the cells at coordinate c of the graded axis of a 32^3 cube:
// voxels at both ends (they meet across the periodic wrap), then cells of
// 2, then of 4 in the middle. A cell of edge 2 or 4 thus meets a half-size,
// an equal and a double-size neighbour on each side of the axis.
int gradedEdge(int c) { return c < 4 || c >= 28 ? 1 : (c < 8 || c >= 24 ? 2 : 4); }

// The graded cube, unsplit cells carried down to the finest level as their
// own single child, classified at that level as the driver classifies it
// (here one kind per cell).
std::unique_ptr<NarrowTree> gradedCube(int axis)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(32,32,32)</domain><levels>5</levels><threads>2</threads>");
    for (bool changed = true; changed;) {
        std::uint64_t n = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level >= tree->maxLevel || childLists(tree->childPattern[c.index]).count != 0) {
                continue;
            }
            bool split = false;
            for (int x = c.box.lower[axis]; x < c.box.upper[axis]; ++x) {
                split = split || c.box.extent(axis) > gradedEdge(x);
            }
            tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                               static_cast<std::uint32_t>(c.index), split ? naturalSplit(c.box, tree->domain) : 0, 0);
        }
        changed = tree->applySplits();
    }
    tree->allocate(CellArraySet::ratio);
    markGridCells(*tree);
    CellKindList<std::uint32_t> records;
    for (std::uint64_t block = 0; block < tree->blockCount(); ++block) {
        classifyCellFaces(*tree, block, tree->maxLevel, records);
    }
    tree->kindCount = static_cast<std::int32_t>(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        const CellKindRecord<std::uint32_t>& r = records[k];
        tree->cellKind[r.cell] = static_cast<std::uint32_t>(k);
        tree->kindFaceMask.push_back(r.kindFaceMask);
        tree->kindBoundaryFaces.push_back(r.kindBoundaryFaces);
        tree->kindFaceRelation.push_back(r.kindFaceRelation);
        tree->kindNeighbourCode.push_back(r.kindNeighbourCode);
        tree->kindShape.push_back(r.kindShape);
    }
    tree->allocate(CellArraySet::value);
    return tree;
}

// Children of cells of edge 2 and 4 beside half-size, equal and double-size
// neighbours along each axis, in double before the float store: the
// quadratic through the values behind both faces reproduces what the
// samples it reads lie on. A field that varies along the graded axis (the
// components across it also along their own axis, which the larger
// neighbour's face transform maps onto the cell's faces) does so beside
// every neighbour; a linear one beside equal and half-size neighbours (the
// finer cells' mean is the value at their common centre); a separable
// quadratic beside equal ones. By the method neither of the last two can
// be exact beside the others: a double-size neighbour's sample sits half
// the cell's edge off the cell's axis, and the finer cells' mean carries
// their curvature along the face.
TEST(SolutionWriterTest, ChildrenBesideHalfEqualAndDoubleSizeNeighboursAreExact)
{
    enum Reach { everywhere, notBesideDouble, onlyBesideEqual };
    struct Case {
        const char* name;
        Reach reach;
        std::function<double(const double*, int)> p;
        std::function<double(const double*, int, int)> u;
    };
    const Case cases[] = {
        {"quadratic along the axis", everywhere,
         [](const double* q, int a) { return 0.3 * q[a] * q[a] - 0.5 * q[a] + 1.0; },
         [](const double* q, int a, int j) {
             return (0.05 + 0.01 * j) * q[a] * q[a] + (0.1 + 0.2 * j) * q[a] - 0.7 + j + (j != a ? 0.3 * q[j] : 0.0);
         }},
        {"linear", notBesideDouble, [](const double* q, int) { return 0.5 * q[0] - 0.25 * q[1] + 2.0 * q[2] + 1.0; },
         [](const double* q, int, int j) { return (0.3 - j) * q[0] + 0.2 * q[1] * (j + 1) - 0.1 * q[2] * (2 - j) + 0.5; }},
        {"separable quadratic", onlyBesideEqual,
         [](const double* q, int) { return 0.1 * q[0] * q[0] - 0.05 * q[1] * q[1] + 0.025 * q[2] * q[2] + q[0]; },
         [](const double* q, int, int j) { return 0.02 * q[j] * q[j] - 0.01 * q[(j + 1) % 3] * q[(j + 1) % 3] + q[(j + 2) % 3]; }},
    };
    const auto table = makeInterpolationTable(false);
    BoundaryContext context;
    context.transforms = faceTransforms(*table);
    for (int axis = 0; axis < 3; ++axis) {
        auto tree = gradedCube(axis);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", graded along axis " + std::to_string(axis));
            const Field p = [&](double x, double y, double z) {
                const double q[3] = {x, y, z};
                return c.p(q, axis);
            };
            std::array<Field, 3> u;
            for (int j = 0; j < 3; ++j) {
                u[static_cast<std::size_t>(j)] = [&c, axis, j](double x, double y, double z) {
                    const double q[3] = {x, y, z};
                    return c.u(q, axis, j);
                };
            }
            fillCells(*tree, tree->maxLevel, p, u);
            ChildSamples out(tree->domain);
            writeCellsBySlabs(*tree, out, context, tree->maxLevel, {}, {}, 1);
            // Worst relative error per cell edge and the edges of the
            // neighbours below and above along the axis.
            std::map<std::string, double> worst;
            for (std::size_t k = 0; k < out.samples.size(); ++k) {
                const ChildSamples::Sample& s = out.samples[k];
                const auto n = static_cast<std::size_t>(tree->domain.extent(0));
                const int corner[3] = {static_cast<int>(k % n), static_cast<int>(k / n % n), static_cast<int>(k / n / n)};
                const int edge = gradedEdge(corner[axis]);
                if (edge == 1) {
                    continue;
                }
                // Each child once, at its own box, and nothing between the children's corners.
                const int half = edge / 2;
                const bool child = corner[0] % half == 0 && corner[1] % half == 0 && corner[2] % half == 0;
                ASSERT_EQ(s.writes, child ? 1 : 0) << corner[0] << " " << corner[1] << " " << corner[2];
                if (!child) {
                    continue;
                }
                Box cell;
                bool wraps = false;
                for (int a = 0; a < 3; ++a) {
                    ASSERT_EQ(s.box.lower[a], corner[a]);
                    ASSERT_EQ(s.box.extent(a), half);
                    cell.lower[a] = static_cast<std::int16_t>(s.box.lower[a] / edge * edge);
                    cell.upper[a] = static_cast<std::int16_t>(cell.lower[a] + edge);
                    wraps = wraps || (a != axis && (cell.lower[a] < 4 || cell.upper[a] > 28));
                }
                const int below = gradedEdge(cell.lower[axis] - 1);
                const int above = gradedEdge(cell.upper[axis]);
                const bool besideDouble = below > edge || above > edge;
                const bool allEqual = below == edge && above == edge;
                if (wraps || (c.reach == notBesideDouble && besideDouble) || (c.reach == onlyBesideEqual && !allEqual)) {
                    continue;
                }
                double centre[3];
                for (int a = 0; a < 3; ++a) {
                    centre[a] = 0.5 * (s.box.lower[a] + s.box.upper[a]);
                }
                const auto relative = [](double got, double want) { return std::abs(got - want) / (1.0 + std::abs(want)); };
                double e = relative(s.pressure, p(centre[0], centre[1], centre[2]));
                for (int j = 0; j < 3; ++j) {
                    double low[3] = {centre[0], centre[1], centre[2]};
                    double high[3] = {centre[0], centre[1], centre[2]};
                    low[j] = s.box.lower[j];
                    high[j] = s.box.upper[j];
                    const Field& f = u[static_cast<std::size_t>(j)];
                    const ValuePair& v = s.pairs[static_cast<std::size_t>(j)];
                    e = std::max({e, relative(v[0], f(low[0], low[1], low[2])), relative(v[1], f(high[0], high[1], high[2]))});
                }
                std::string key = "edge " + std::to_string(edge) + " between " + std::to_string(below) + " and " +
                                  std::to_string(above);
                worst[key] = std::max(worst[key], e);
            }
            // Every neighbourhood the reach takes in was met.
            const std::size_t met = c.reach == everywhere ? 7 : (c.reach == notBesideDouble ? 5 : 1);
            EXPECT_EQ(worst.size(), met);
            for (const auto& [key, e] : worst) {
                EXPECT_LE(e, 1e-12) << key;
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
            tree->addBlockRoot(0, 0, 0, 0x0000, 0);
            ASSERT_TRUE(tree->applySplits());
        }
        const int level = c.fine ? 1 : 0;
        tree->allocate(CellArraySet::ratio);
        tree->allocate(CellArraySet::value);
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

// Which children a cell of the target level writes: one per half along
// each axis of extent 2 or more, none on the far side of the region.
TEST(SolutionWriterTest, ChildrenFollowTheSplittableAxesAndStopAtTheRegion)
{
    std::string faces;
    for (const char* f : {"(-1,0,0)", "(1,0,0)", "(0,-1,0)", "(0,1,0)", "(0,0,-1)", "(0,0,1)"}) {
        faces += std::string("<") + f + ">Symmetric</" + f + ">";
    }
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain><levels>1</levels>" + faces);
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    tree->kindCount = 1;
    tree->kindFaceMask = {0};
    tree->kindBoundaryFaces = {63};
    tree->kindFaceRelation = {0xfff};
    tree->kindNeighbourCode = {0};
    tree->kindShape = {0};
    tree->pressure[0] = 3.0;
    BoundaryContext context;
    SweepItemContext ctx;
    FaceStencil<NarrowTree::Index> stencil;
    const auto box = [](std::int16_t x0, std::int16_t x1, std::int16_t y1) {
        Box b;
        b.lower[0] = x0;
        b.upper[0] = x1;
        b.upper[1] = y1;
        b.upper[2] = 2;
        return b;
    };
    struct Case {
        Box cell;
        Box region;
        std::vector<std::array<int, 3>> corners;  // lower corners of the children written
    };
    const Case cases[] = {
        {box(0, 2, 2), box(0, 2, 2), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
        // One voxel wide along x: halves along y and z only (the region
        // reaches below the cell, so it cuts nothing away).
        {box(0, 1, 2), box(-1, 2, 2), {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}},
        // The cell's x midpoint on the region's upper bound: the low x half only.
        {box(0, 2, 2), box(0, 1, 2), {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}}},
        // Midpoints on the upper bound along x and y.
        {box(0, 2, 2), box(0, 1, 1), {{0, 0, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        ChildSamples out(c.region);
        writeCellSolution(out, *tree, context, ctx, stencil, c.cell);
        std::vector<std::array<int, 3>> corners;
        int writes = 0;
        for (const auto& sample : out.samples) {
            if (sample.writes == 0) {
                continue;
            }
            writes += sample.writes;
            corners.push_back({sample.box.lower[0], sample.box.lower[1], sample.box.lower[2]});
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(sample.box.extent(a), c.cell.extent(a) == 1 ? 1 : c.cell.extent(a) / 2) << a;
            }
            EXPECT_DOUBLE_EQ(sample.pressure, 3.0);
        }
        std::sort(corners.begin(), corners.end());
        std::vector<std::array<int, 3>> expected = c.corners;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(corners, expected);
        EXPECT_EQ(writes, static_cast<int>(expected.size()));
    }
}

}  // namespace
}  // namespace tessaro::Ramix
