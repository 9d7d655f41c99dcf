#include "modules/poreanalysis/commands/CurvatureCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

constexpr double kPi = 3.14159265358979323846;

using Face = CurvatureCmd::Face;

std::unique_ptr<VG> makeGrid(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, id(x, y, z));
    vg->gatherStatistics();
    return vg;
}

TEST(CurvatureCmdFaceTest, InterfaceFacesSeparateAFromBAcrossTheLowerNeighbour)
{
    // x = 0 holds 3, x = 1 holds 5, x = 2 holds 7; y and z are one voxel.
    const std::unique_ptr<VG> row = makeGrid(3, 1, 1, [](int x, int, int) { return 3 + 2 * x; });
    // y = 0 holds 3, y = 1 holds 5 over a 1 x 2 x 2 box; z alternates too.
    const std::unique_ptr<VG> column = makeGrid(1, 2, 2, [](int, int y, int z) { return y == z ? 3 : 5; });
    const struct
    {
        const VG* grid;
        int a, b;
        Face face;
        bool expected;
    } cases[] = {
        {row.get(), 3, 5, {1, 0, 0, 0}, true},   // p = 5, q = 3
        {row.get(), 5, 3, {1, 0, 0, 0}, true},   // either order
        {row.get(), 5, 7, {1, 0, 0, 0}, false},  // q holds 3
        {row.get(), 5, 7, {2, 0, 0, 0}, true},
        {row.get(), 3, 7, {0, 0, 0, 0}, true},   // q wraps to x = 2
        {row.get(), 3, 5, {0, 0, 0, 0}, false},
        {row.get(), 3, 3, {0, 0, 0, 1}, true},   // one voxel thick: p is its own lower neighbour
        {row.get(), 3, 5, {0, 0, 0, 1}, false},
        {row.get(), 3, 16, {0, 0, 0, 0}, false},  // an ID no voxel can hold
        {column.get(), 3, 5, {0, 1, 0, 1}, true},
        {column.get(), 3, 5, {0, 0, 0, 1}, true},  // q wraps to y = 1
        {column.get(), 3, 5, {0, 1, 1, 2}, true},
        {column.get(), 3, 5, {0, 0, 1, 1}, true},
        {column.get(), 3, 5, {0, 0, 0, 0}, false},  // p against itself
        {column.get(), 5, 5, {0, 0, 1, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurvatureCmd::isInterfaceFace(*c.grid, c.a, c.b, c.face), c.expected)
            << "A " << c.a << " B " << c.b << " face (" << c.face.x << "," << c.face.y << "," << c.face.z << ") "
            << c.face.a;
}

TEST(CurvatureCmdParametersTest, WritesTheIdsAndTheFileNameWithoutUnits)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString("Color1 4\nColor2 9\nFileName \"curv out.txt\"\n"));
    CurvatureCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_EQ(written.getInt("Color1"), 4);
    EXPECT_EQ(written.getInt("Color2"), 9);
    EXPECT_EQ(written.getString("FileName"), QStringLiteral("curv out.txt"));
    EXPECT_EQ(written.keys(false), QStringList({"Color1", "Color2", "FileName"}));
    for (const char* key : {"Color1", "Color2", "FileName"})
        EXPECT_TRUE(written.getUnit(key).isEmpty()) << key;
}

class CurvatureCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().deleteVG();
        TS::instance().setVolumeField(nullptr, 0);
    }

    // Runs the command through the framework on the grid; true on success.
    bool runOn(std::unique_ptr<VG> grid, int a, int b)
    {
        TS::instance().setVG(std::move(grid), 1e-6);
        return runOnCurrent(a, b, QStringLiteral("curvature.txt"));
    }
    bool runOnCurrent(int a, int b, const QString& file)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix("Lacuvar:Curvature");
        current.put("Color1", a);
        current.put("Color2", b);
        current.put("FileName", file);
        current.resetPrefix();
        CurvatureCmd cmd;
        if (!cmd.prepare(false) || !cmd.execute()) {
            error = cmd.getErrorMessage();
            return false;
        }
        return true;
    }

    QString text() const { return QString::fromLatin1(bytes(project + QStringLiteral("/curvature.txt"))); }

    // The face lines of the file, keyed by face.
    std::map<Face, double> faceValues() const
    {
        static const QRegularExpression line(QStringLiteral("^\\((\\d+),(\\d+),(\\d+)\\) ([012]) : (\\S+)$"));
        std::map<Face, double> values;
        for (const QString& l : text().split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = line.match(l);
            if (m.hasMatch())
                values[Face{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                            m.captured(4).toInt()}] = m.captured(5).toDouble();
        }
        return values;
    }

    double closingMean() const
    {
        const QStringList lines = text().split('\n', Qt::SkipEmptyParts);
        const QString prefix = QStringLiteral("Mean of Mean Curvatures ");
        return !lines.isEmpty() && lines.back().startsWith(prefix) ? lines.back().mid(prefix.size()).toDouble()
                                                                   : std::nan("");
    }

    QString error;
};

TEST_F(CurvatureCmdTest, SingleVoxelGivesRightAnglesOnItsSixFaces)
{
    const char* expected = "(2,2,2) 0 : 1.5708\n(2,2,2) 1 : 1.5708\n(2,2,2) 2 : 1.5708\n(2,2,3) 2 : 1.5708\n"
                           "(2,3,2) 1 : 1.5708\n(3,2,2) 0 : 1.5708\nMean of Mean Curvatures 1.5708\n";
    // The order of A and B flips the normals, not the angles.
    for (const auto& [a, b] : {std::pair{1, 2}, std::pair{2, 1}}) {
        ASSERT_TRUE(runOn(makeGrid(5, 5, 5, [](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? 1 : 2; }),
                          a, b))
            << error.toStdString();
        EXPECT_EQ(text(), QString::fromLatin1(expected));
        const VolumeField* field = TS::getVolumeField(0);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getGridType(), VolumeField::CENTERED);
        EXPECT_TRUE(field->getName().isEmpty());
        ASSERT_EQ(field->count, 125);
        auto at = [&](int x, int y, int z) { return double(field->values[std::size_t(x + 5 * (y + 5 * z))]); };
        double total = 0.0;
        for (std::int64_t i = 0; i < field->count; ++i)
            total += field->values[std::size_t(i)];
        EXPECT_NEAR(at(2, 2, 2), kPi / 2, 1e-6);
        EXPECT_NEAR(at(3, 2, 2), kPi / 6, 1e-6);
        EXPECT_NEAR(at(2, 3, 2), kPi / 6, 1e-6);
        EXPECT_NEAR(at(2, 2, 3), kPi / 6, 1e-6);
        // A third of each of the six faces, nothing elsewhere.
        EXPECT_NEAR(total, kPi, 1e-5);
        EXPECT_FLOAT_EQ(field->max, float(kPi / 2));
    }
}

TEST_F(CurvatureCmdTest, PeriodicSlabIsFlat)
{
    // ID 4 for 3 <= z < 6 through the periodic x and y: two planes of faces.
    ASSERT_TRUE(runOn(makeGrid(6, 5, 10, [](int, int, int z) { return z >= 3 && z < 6 ? 4 : 0; }), 4, 0))
        << error.toStdString();
    const std::map<Face, double> values = faceValues();
    EXPECT_EQ(values.size(), 2u * 6 * 5);
    for (const auto& [face, value] : values) {
        EXPECT_EQ(face.a, 2);
        EXPECT_TRUE(face.z == 3 || face.z == 6);
        EXPECT_EQ(value, 0.0);
    }
    EXPECT_EQ(closingMean(), 0.0);
}

TEST_F(CurvatureCmdTest, FaceWithoutNeighboursAndNoFaceAtAllGiveZero)
{
    // A and B touch across one face; every voxel around them holds a third ID.
    auto pair = [](int x, int y, int z) { return x == 1 && y == 1 ? (z == 1 ? 1 : (z == 0 ? 2 : 0)) : 0; };
    ASSERT_TRUE(runOn(makeGrid(3, 3, 3, pair), 1, 2)) << error.toStdString();
    EXPECT_EQ(text(), QStringLiteral("(1,1,1) 2 : 0\nMean of Mean Curvatures 0\n"));

    ASSERT_TRUE(runOn(makeGrid(3, 3, 3, pair), 1, 9)) << error.toStdString();
    EXPECT_EQ(text(), QStringLiteral("Mean of Mean Curvatures 0\n"));
    const VolumeField* field = TS::getVolumeField(0);
    ASSERT_NE(field, nullptr);
    for (std::int64_t i = 0; i < field->count; ++i)
        ASSERT_EQ(field->values[std::size_t(i)], 0.0f);
}

TEST_F(CurvatureCmdTest, OneVoxelThinBarWeighsAFaceThatIsItsOwnNeighbour)
{
    // A bar of two voxels of ID 1 in a 4 x 3 x 1 box of ID 2. Along z every
    // face is its own coplanar neighbour, twice in a list of four, so it
    // weighs 3 each time. By the mirror symmetries the end faces keep -x and
    // +x, and a side face's normal (-+sin t, -+cos t) follows
    // (1 + 5 sin t, 7 cos t) normalised from t = 0. End faces see two side
    // faces at acos(sin t) and themselves twice; side faces see an end face
    // at acos(sin t), the other side face at 2t and themselves twice.
    double s = 0.0, c = 1.0;
    for (int sweep = 0; sweep < 20; ++sweep) {
        const double u = 1.0 + 5.0 * s, v = 7.0 * c, l = std::hypot(u, v);
        s = u / l;
        c = v / l;
    }
    const double end = std::acos(s) / 2.0;
    const double side = (std::acos(s) + std::acos(c * c - s * s)) / 4.0;
    // Weight 1 for those entries would converge to pi/6 on every face.
    ASSERT_GT(std::abs(end - kPi / 6), 1e-3);

    ASSERT_TRUE(runOn(makeGrid(4, 3, 1, [](int x, int y, int) { return y == 1 && (x == 1 || x == 2) ? 1 : 2; }), 1,
                      2))
        << error.toStdString();
    const std::map<Face, double> values = faceValues();
    const std::map<Face, double> expected = {{{1, 1, 0, 0}, end},  {{1, 1, 0, 1}, side}, {{1, 2, 0, 1}, side},
                                             {{2, 1, 0, 1}, side}, {{2, 2, 0, 1}, side}, {{3, 1, 0, 0}, end}};
    ASSERT_EQ(values.size(), expected.size());
    for (const auto& [face, value] : expected) {
        ASSERT_TRUE(values.count(face)) << face.x << "," << face.y << " " << face.a;
        EXPECT_NEAR(values.at(face), value, 5e-6) << face.x << "," << face.y << " " << face.a;
    }
    EXPECT_NEAR(closingMean(), (2 * end + 4 * side) / 6, 5e-6);
}

TEST_F(CurvatureCmdTest, FailsWithoutAStructureAndRefusesAnUnopenableFile)
{
    // The check accepts every state; without a structure the run fails
    // without a text of its own.
    TS::instance().deleteVG();
    CurvatureCmd none;
    EXPECT_TRUE(none.checkPreconditions());
    EXPECT_FALSE(none.run());
    EXPECT_TRUE(none.getErrorMessage().isEmpty()) << none.getErrorMessage().toStdString();

    // The field of an earlier run stays when the file cannot be written.
    TS::instance().setVG(makeGrid(4, 4, 4, [](int x, int, int) { return x < 2 ? 1 : 0; }), 1e-6);
    auto earlier = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
    VolumeField* kept = earlier.get();
    TS::instance().setVolumeField(std::move(earlier), 0);
    const QString file = project + QStringLiteral("/missing/curvature.txt");
    EXPECT_FALSE(runOnCurrent(1, 0, file));
    EXPECT_EQ(error, QStringLiteral("Could not open file '") + file + QStringLiteral("' for writing."));
    EXPECT_EQ(TS::getVolumeField(0), kept);
}

// The angles between exact surface normals at the centres of neighbouring
// faces: the value the smoothed voxel normals approximate. Neighbours are
// found geometrically, by face centres in half-voxel units (the even
// coordinate names the face's axis): coplanar ones two half-voxels away in
// the face's plane, perpendicular ones one half-voxel along the face's axis
// and one along the other's.
double referenceMean(const std::map<Face, double>& faces, const std::array<int, 3>& n,
                     const std::function<std::array<double, 3>(const std::array<double, 3>&)>& normalAt)
{
    std::map<std::array<int, 3>, Face> byCentre;
    auto centre2 = [](const Face& f) {
        std::array<int, 3> c{2 * f.x + 1, 2 * f.y + 1, 2 * f.z + 1};
        c[std::size_t(f.a)] -= 1;
        return c;
    };
    for (const auto& entry : faces)
        byCentre[centre2(entry.first)] = entry.first;
    double sum = 0.0;
    for (const auto& entry : faces) {
        const std::array<int, 3> c = centre2(entry.first);
        std::vector<std::array<int, 3>> steps;
        for (int b = 0; b < 3; ++b) {
            if (b == entry.first.a)
                continue;
            for (int s : {-2, 2}) {
                std::array<int, 3> d{0, 0, 0};
                d[std::size_t(b)] = s;
                steps.push_back(d);
            }
            for (int sa : {-1, 1})
                for (int sb : {-1, 1}) {
                    std::array<int, 3> d{0, 0, 0};
                    d[std::size_t(entry.first.a)] = sa;
                    d[std::size_t(b)] = sb;
                    steps.push_back(d);
                }
        }
        auto normal = [&](const std::array<int, 3>& half) {
            return normalAt({0.5 * half[0], 0.5 * half[1], 0.5 * half[2]});
        };
        const std::array<double, 3> nf = normal(c);
        double angles = 0.0;
        int count = 0;
        for (const auto& d : steps) {
            std::array<int, 3> g{};
            for (int k = 0; k < 3; ++k)
                g[std::size_t(k)] = (c[std::size_t(k)] + d[std::size_t(k)] + 2 * n[std::size_t(k)]) % (2 * n[std::size_t(k)]);
            if (!byCentre.count(g))
                continue;
            // Unwrapped, so that the normal is taken on the near side.
            std::array<int, 3> u{c[0] + d[0], c[1] + d[1], c[2] + d[2]};
            const std::array<double, 3> ng = normal(u);
            angles += std::acos(std::clamp(nf[0] * ng[0] + nf[1] * ng[1] + nf[2] * ng[2], -1.0, 1.0));
            ++count;
        }
        sum += count > 0 ? angles / count : 0.0;
    }
    return sum / double(faces.size());
}

std::array<double, 3> unit(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

TEST_F(CurvatureCmdTest, BallAndCylinderFollowTheirExactNormals)
{
    std::vector<std::array<double, 2>> scaled;
    for (const int r : {10, 15}) {
        const int size = 2 * r + 6;
        const double o = 0.5 * size;
        auto ball = [=](int x, int y, int z) {
            const double dx = x + 0.5 - o, dy = y + 0.5 - o, dz = z + 0.5 - o;
            return dx * dx + dy * dy + dz * dz <= double(r) * r ? 1 : 0;
        };
        ASSERT_TRUE(runOn(makeGrid(size, size, size, ball), 1, 0)) << error.toStdString();
        const std::map<Face, double> ballFaces = faceValues();
        const double ballMean = closingMean();
        const double ballReference = referenceMean(ballFaces, {size, size, size}, [=](const std::array<double, 3>& c) {
            return unit(c[0] - o, c[1] - o, c[2] - o);
        });
        EXPECT_NEAR(ballMean, ballReference, 0.03 * ballReference) << "ball r = " << r;

        // Along z through the periodic domain: no caps, normals in the xy plane.
        const int nz = 8;
        auto cylinder = [=](int x, int y, int) {
            const double dx = x + 0.5 - o, dy = y + 0.5 - o;
            return dx * dx + dy * dy <= double(r) * r ? 1 : 0;
        };
        ASSERT_TRUE(runOn(makeGrid(size, size, nz, cylinder), 1, 0)) << error.toStdString();
        const std::map<Face, double> cylinderFaces = faceValues();
        const double cylinderMean = closingMean();
        const double cylinderReference = referenceMean(
            cylinderFaces, {size, size, nz}, [=](const std::array<double, 3>& c) { return unit(c[0] - o, c[1] - o, 0.0); });
        EXPECT_NEAR(cylinderMean, cylinderReference, 0.03 * cylinderReference) << "cylinder r = " << r;
        for (const auto& entry : cylinderFaces)
            ASSERT_NE(entry.first.a, 2);
        scaled.push_back({ballMean * r, cylinderMean * r});
    }
    // Curvature goes as 1/r: the values times r agree between the radii.
    EXPECT_NEAR(scaled[1][0], scaled[0][0], 0.02 * scaled[0][0]);
    EXPECT_NEAR(scaled[1][1], scaled[0][1], 0.02 * scaled[0][1]);
}

}  // namespace
}  // namespace tessaro
