#include "tools/adaptivesolver/tree/KindTables.h"

#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;

TEST(KindTablesTest, NoSlipTablesMarkTheFacesWithNeighbourCells)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
    struct Case {
        std::uint64_t code;
        Tuples face;
        double kind;
    };
    const auto tuple = [](double s, double zl, double zh, double yl, double yh, double xl, double xh) {
        Tuples t;
        t.scalar = s;
        t.z[0] = zl;
        t.z[1] = zh;
        t.y[0] = yl;
        t.y[1] = yh;
        t.x[0] = xl;
        t.x[1] = xh;
        return t;
    };
    const Case cases[] = {
        {0, tuple(0, 0, 0, 0, 0, 0, 0), 0.0},
        // Only the perpendicular fields of face 0: known, but no cell across -x.
        {0x3FC, tuple(1, 0, 0, 0, 0, 0, 0), 1.0},
        {std::uint64_t(1) << 30, tuple(1, 0, 0, 0, 1, 0, 0), 1.0},
        {std::uint64_t(2) << 30, tuple(1, 0, 0, 0, 1, 0, 0), 1.0},
        {std::uint64_t(3) << 30 | std::uint64_t(2) << 40 | 1, tuple(1, 1, 0, 0, 1, 1, 0), 1.0},
    };
    tree->kindCount = static_cast<std::int32_t>(std::size(cases));
    for (const Case& c : cases) {
        tree->kindNeighbourCode.push_back(c.code);
    }
    std::vector<Tuples> faces;
    std::vector<double> kinds;
    noSlipFaceTable(faces, *tree);
    noSlipKindTable(kinds, *tree);
    ASSERT_EQ(faces.size(), std::size(cases));
    for (std::size_t j = 0; j < std::size(cases); ++j) {
        const Tuples& e = cases[j].face;
        const Tuples& t = faces[j];
        EXPECT_EQ(t.scalar, e.scalar) << j;
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(t.pair(a)[0], e.pair(a)[0]) << j << " axis " << a;
            EXPECT_EQ(t.pair(a)[1], e.pair(a)[1]) << j << " axis " << a;
        }
        EXPECT_EQ(kinds[j], cases[j].kind) << j;
    }
}

TEST(KindTablesTest, NoSlipTablesRecordTheirMemory)
{
    auto tree = makeTree<WideBrinkmanTree>("<domain>(0,0,0)(4,4,4)</domain>");
    tree->kindCount = 1000;
    tree->kindNeighbourCode.assign(1000, 1);
    const std::uint64_t before = std::stoull(logMapValue("Memory:Table", "0"));
    std::vector<Tuples> faces;
    noSlipFaceTable(faces, *tree);
    EXPECT_EQ(logMapValue("Debug:Type:Table:NoSlip", ""), "64");
    EXPECT_EQ(logMapValue("Debug:Memory:Table:NoSlip", ""), "64000");
    EXPECT_EQ(std::stoull(logMapValue("Memory:Table", "0")), before + 64000);
    std::vector<double> kinds;
    noSlipKindTable(kinds, *tree);
    EXPECT_EQ(logMapValue("Debug:Memory:Table:NoSlip", ""), "8000");
}

struct Cell {
    std::uint64_t index;
};

TEST(KindTablesTest, GradientsUseTheNeighbourSpacing)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels>");
    tree->allocate(CellArraySet::ratio);
    // Kind 0: cell edge 2, equal neighbours on every face; kind 1: as kind 0
    // but no cell behind -x and a double-size one behind +x.
    std::uint64_t equal = 0;
    for (int f = 0; f < 6; ++f) {
        equal |= std::uint64_t(2) << (10 * f);
    }
    const std::uint64_t mixed = (equal & ~std::uint64_t(0xC03)) | std::uint64_t(3) << 10;
    tree->kindCount = 2;
    tree->kindNeighbourCode = {equal, mixed};
    tree->kindShape.assign(2, shapeOf({1, 1, 1}));
    tree->cellKind[0] = 0;

    // p = 3x + y, u_x = 2x + 5y, on cells of edge 2 centred at 0 and +-2.
    FaceValues values[7];
    const auto set = [&](int entry, double x, double y) {
        values[entry].pressure = 3 * x + y;
        values[entry].x = {2 * (x - 1) + 5 * y, 2 * (x + 1) + 5 * y};
    };
    set(0, 0, 0);
    set(1, -2, 0);
    set(2, 2, 0);
    set(3, 0, -2);
    set(4, 0, 2);
    const Cell cell{0};
    EXPECT_DOUBLE_EQ(pressureGradient(*tree, cell, values, 0), 3.0);
    EXPECT_DOUBLE_EQ(pressureGradient(*tree, cell, values, 1), 1.0);
    EXPECT_DOUBLE_EQ(velocityXGradient(*tree, cell, values, 0), 2.0);
    EXPECT_DOUBLE_EQ(velocityXGradient(*tree, cell, values, 1), 5.0);

    tree->cellKind[0] = 1;
    // The double-size neighbour's centre lies 3 away: put it there.
    set(2, 3, 0);
    values[1].pressure = 1000.0;
    // -x: own pressure, half the difference vanishes; +x: (9 - 0) / 3 / 2.
    EXPECT_DOUBLE_EQ(pressureGradient(*tree, cell, values, 0), 1.5);
    // Own axis: neighbours play no part.
    EXPECT_DOUBLE_EQ(velocityXGradient(*tree, cell, values, 0), 2.0);
    // Across y the kind is unchanged: still 5.
    EXPECT_DOUBLE_EQ(velocityXGradient(*tree, cell, values, 1), 5.0);

    // Across x the velocity keeps the pair stored behind -x although no
    // cell lies there: 0.25 ((1 + 3) / 1 + (3 + 3) / 3).
    values[0].y = {1, 3};
    values[1].y = {0, 0};
    values[2].y = {4, 6};
    EXPECT_DOUBLE_EQ(velocityYGradient(*tree, cell, values, 0), 1.5);
    EXPECT_DOUBLE_EQ(velocityYGradient(*tree, cell, values, 1), 1.0);
    values[0].z = {1, 4};
    EXPECT_DOUBLE_EQ(velocityZGradient(*tree, cell, values, 2), 1.5);
}

}  // namespace
}  // namespace tessaro::Ramix
