/*
 * Runs the path command on voxel grids with simple channels, where diameter, length and course of
 * the widest path are known beforehand. A test builds a grid with setGrid(), calls run(), and then
 * checks the result map, the report text, the marked structure file or the binary trajectory file,
 * the last read by trajectories() or by numpy. Grid, materials and settings sit in process-wide
 * objects, so the grid has to be set before run(), and the fixture restores the material types
 * before each test. The release test needs no grid, as it just reads and writes parameters.
 */
#include "modules/poreanalysis/commands/LacuvarPathCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

const QString kPathCmd = QStringLiteral("Lacuvar:Path");
// Voxel edge length. The centre of voxel i lies at (i + 0.5) * kH, hence the 10.5 and 6.5 in the
// checks.
constexpr double kH = 1e-6;

// One record of the trajectory file. There it takes 4 + 24 + 8 + 4 = 40 packed bytes, while in
// memory the struct is normally padded to align the doubles, so it must be read field by field and
// not as a block.
struct TrajectoryRow
{
    std::int32_t id = 0;
    std::array<double, 3> p{};
    double time = 0.0;
    std::int32_t status = 0;
};

// Material 0 is a pore and 1 to 15 are solids at the start of a test, whatever the one before did
// to them. The grid is dropped in TearDown because TS would keep it.
class LacuvarPathCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        ConstituentMaterial pore = TS::instance().getConstituentMaterial(0);
        pore.materialType = 0;
        TS::instance().setConstituentMaterial(0, pore);
        for (int id = 1; id < 16; ++id) {
            ConstituentMaterial solid = TS::instance().getConstituentMaterial(id);
            solid.materialType = 1;
            TS::instance().setConstituentMaterial(id, solid);
        }
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Builds an nx by ny by nz grid from value(x, y, z), which the tests keep within IDs 0 to 15,
    // and hands ownership to TS. Separate extents allow boxes in which a swap of axes shows.
    static void setGrid(int nx, int ny, int nz, const std::function<int(int, int, int)>& value)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, value(x, y, z));
        // Placed after the loops, so the statistics cover the final IDs.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kH);
    }

    // Empty text on success; the result map and report in result and report.
    static QString run(const std::vector<std::pair<QString, QString>>& values, SettingsMap* result = nullptr,
                       QString* report = nullptr)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Starts from an empty map, so a key given to an earlier run, SaveIntermediateData for
        // example, does not act on this one.
        current.clear();
        current.setPrefix(kPathCmd);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("path.tsr"));
        current.put(QStringLiteral("AnalyzeMode"), QStringLiteral("Pore"));
        // Direction 2 is z; 0 and 1 are x and y.
        current.put(QStringLiteral("Direction"), 2);
        current.put(QStringLiteral("NumberOfPaths"), 1);
        // Pairs given by the caller replace defaults with the same key because they are put later.
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        LacuvarPathCmd cmd;
        if (!cmd.prepare(false))
            return cmd.getErrorMessage();
        if (!cmd.execute())
            return cmd.getErrorMessage();
        // Reached after success alone: on an error the caller's result and report keep their old
        // content.
        ResultInfo info(getProjectFolder() + QStringLiteral("/path.tsr"));
        if (result)
            *result = info.getResultMap();
        if (report)
            *report = info.getInfoPage();
        return QString();
    }

    static std::vector<double> numbers(SettingsMap& map, const QString& key)
    {
        std::vector<double> out;
        for (const QString& part : map.getString(key).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.push_back(part.toDouble());
        return out;
    }

    // The command puts its files into a folder named after the result file without its extension:
    // path.tsr gives path.
    QString resultFolder() const { return project + QStringLiteral("/path"); }

    // Reads the trajectory file: a first array of integer pairs, then one record per path point.
    // types is set once the file is open. gtest's ASSERT macros need a function returning void, so
    // this one reports with EXPECT and returns early with the rows it has.
    std::vector<TrajectoryRow> trajectories(int& types) const
    {
        std::vector<TrajectoryRow> rows;
        TufFile tuf(resultFolder() + QStringLiteral("/trajectories.tpt"));
        std::FILE* in = tuf.openTyped(TufFile::readMode, "TPT1");
        EXPECT_NE(in, nullptr) << tuf.getErrorMessage();
        if (!in)
            return rows;
        // The counts are header entries stored as text; std::stoi and std::stoll throw if one does
        // not start with a number, and gtest reports that as a failure of the test.
        types = std::stoi(tuf.get("Array1:NumberOfRows"));
        const long long count = std::stoll(tuf.get("Array2:NumberOfRows"));
        in = tuf.seekToArray(1);
        // Entry i is expected as the pair (i, i). The start values of -1 make a short read show up
        // as a mismatch.
        for (std::int32_t i = 0; in && i < types; ++i) {
            std::int32_t idType[2] = {-1, -1};
            EXPECT_EQ(std::fread(idType, 4, 2, in), 2u);
            EXPECT_EQ(idType[0], i);
            EXPECT_EQ(idType[1], i);
        }
        in = tuf.seekToArray(2);
        EXPECT_NE(in, nullptr);
        if (!in)
            return rows;
        for (long long i = 0; i < count; ++i) {
            TrajectoryRow row;
            // The && keeps the reads in file order (id, position, time, status) and stops at the
            // first short one.
            bool ok = std::fread(&row.id, 4, 1, in) == 1 && std::fread(row.p.data(), 8, 3, in) == 3 &&
                      std::fread(&row.time, 8, 1, in) == 1 && std::fread(&row.status, 4, 1, in) == 1;
            EXPECT_TRUE(ok);
            // Without the break, a count larger than the file would add a failure for every
            // remaining row.
            if (!ok)
                break;
            rows.push_back(row);
        }
        tuf.close();
        return rows;
    }
};

// Pore where the squared distance from the centre of voxel (cx, cy) is below
// r^2: the nearest solid voxel centre lies at exactly r.
bool inDisc(int a, int b, int ca, int cb, double r)
{
    // The comparison is strict: for r = 6 a voxel at offset 6 gives 36 < 36, which is false, and
    // is solid, while one at offset 5 is pore.
    const double da = a - ca, db = b - cb;
    return da * da + db * db < r * r;
}

// Asks for three paths where two exist. The third must come back as a zero in each list, not as an
// error, and leave no trajectory.
TEST_F(LacuvarPathCmdTest, TwoStraightPoresAreFoundWidestFirstAndThenNothing)
{
    // Radii 6 and 3 along z, 20 layers.
    setGrid(40, 20, 20, [](int x, int y, int) {
        return inDisc(x, y, 10, 10, 6.0) || inDisc(x, y, 30, 10, 3.0) ? 0 : 1;
    });
    SettingsMap result;
    QString report;
    ASSERT_EQ(run({{QStringLiteral("NumberOfPaths"), QStringLiteral("3")}}, &result, &report), QString());

    const std::vector<double> d = numbers(result, QStringLiteral("Diameter"));
    const std::vector<double> len = numbers(result, QStringLiteral("Length"));
    ASSERT_EQ(d.size(), 3u);
    ASSERT_EQ(len.size(), 3u);
    // Twice the distance of 6 voxels to the wall. One voxel of slack is allowed here; the square
    // channel test below pins the value exactly.
    EXPECT_NEAR(d[0], 12.0 * kH, 1.0 * kH);
    EXPECT_NEAR(d[1], 6.0 * kH, 1.0 * kH);
    EXPECT_EQ(d[2], 0.0);
    // A straight path through 20 layers measures 20 voxels from face to face, the half voxels at
    // both ends included.
    EXPECT_NEAR(len[0], 20.0 * kH, 1e-12);
    EXPECT_NEAR(len[1], 20.0 * kH, 1e-12);
    EXPECT_EQ(len[2], 0.0);
    // IDs 0 and 1 are in use, so 2 is the first one free to mark the path.
    EXPECT_EQ(result.getInt(QStringLiteral("PathMaterialID")), 2);
    EXPECT_EQ(result.getInt(QStringLiteral("Direction")), 2);
    EXPECT_FALSE(result.contains(QStringLiteral("Intermediate")));

    // The closing line names the marked structure really written.
    const QString resultFile = result.getString(QStringLiteral("ResultFile"));
    // The middle of the name is left open; the checks below use the name found in the map. Fatal,
    // because the structure is opened under it.
    ASSERT_TRUE(resultFile.startsWith(QStringLiteral("result")) && resultFile.endsWith(QStringLiteral(".tst")));
    EXPECT_TRUE(report.contains(QStringLiteral("stored in ") + resultFile + QStringLiteral(".<br>")));
    EXPECT_FALSE(report.contains(QStringLiteral("Paths.tst")));
    // A zero row always brings the warning without high resolution.
    EXPECT_TRUE(report.contains(QStringLiteral("<b>Warning:</b><br>The smallest computed pore diameter")));

    VolumeFileTST tst(resultFolder() + QLatin1Char('/') + resultFile);
    const std::unique_ptr<VG> marked = tst.readVG();
    ASSERT_TRUE(marked);
    // Looks at both end layers and the middle, so a mark that stops short of a face is noticed.
    for (int z : {0, 10, 19}) {
        EXPECT_EQ(marked->get(10, 10, z), 2) << z;
        EXPECT_EQ(marked->get(30, 10, z), 2) << z;
    }
    EXPECT_EQ(marked->get(0, 0, 5), 1);
    EXPECT_EQ(tst.getConstituentMaterials()[2].materialType, 3);
    EXPECT_EQ(tst.getConstituentMaterials()[2].solidName, QStringLiteral("Undefined"));
    // The structure in memory is untouched.
    EXPECT_EQ(TS::instance().getVG()->get(10, 10, 10), 0);

    int types = 0;
    const std::vector<TrajectoryRow> rows = trajectories(types);
    // Two paths were found, so there are two types; the empty third row adds none.
    EXPECT_EQ(types, 2);
    ASSERT_FALSE(rows.empty());
    // Path 0 starts on the inlet face in the wide pore and ends on the outlet face.
    EXPECT_EQ(rows.front().id, 0);
    // The first point sits on the face z = 0 itself, not in a voxel centre; across the channel it
    // lies on the axis of the wide pore, voxel 10.
    EXPECT_EQ(rows.front().p[2], 0.0);
    EXPECT_NEAR(rows.front().p[0], 10.5 * kH, 1e-12);
    EXPECT_NEAR(rows.front().p[1], 10.5 * kH, 1e-12);
    // Rows are grouped by path, so the first change of id ends path 0. The test on last0 + 1 keeps
    // the index inside the vector even if one path fills the file.
    std::size_t last0 = 0;
    while (last0 + 1 < rows.size() && rows[last0 + 1].id == 0)
        ++last0;
    EXPECT_NEAR(rows[last0].p[2], 20.0 * kH, 1e-12);
    // Straight line: 20 visited voxels plus the two face points.
    EXPECT_EQ(last0 + 1, 22u);
    EXPECT_EQ(rows.back().id, 1);
    EXPECT_NEAR(rows.back().p[0], 30.5 * kH, 1e-12);
    EXPECT_NEAR(rows.back().p[2], 20.0 * kH, 1e-12);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].status, 1);
    // Time numbers the points of a path from 0, so the second row has 1.
    EXPECT_EQ(rows[1].time, 1.0);
    EXPECT_TRUE(QFile::exists(resultFolder() + QStringLiteral("/particlePath.tad")));
}

// A straight square channel along each axis of a box with three different
// extents: the axis permutation must put the line back in structure axes.
TEST_F(LacuvarPathCmdTest, StraightChannelAlongEachAxisGivesAStraightLineOfItsLength)
{
    // With three different extents a mistaken axis gives a wrong length, 15 in place of 13 for
    // instance, and a wrong number of rows.
    const std::array<int, 3> n{13, 15, 17};
    for (int direction = 0; direction < 3; ++direction) {
        SCOPED_TRACE(direction);
        // The two axes across the channel; direction 2 gives a = 0 and b = 1.
        const int a = (direction + 1) % 3, b = (direction + 2) % 3;
        setGrid(n[0], n[1], n[2], [&](int x, int y, int z) {
            const int c[3] = {x, y, z};
            // Indices 4 to 8 are pore, so the line runs through voxel 6, centre at 6.5, with solid
            // at 3 and 9 on both cross axes.
            return c[a] >= 4 && c[a] <= 8 && c[b] >= 4 && c[b] <= 8 ? 0 : 1;
        });
        // The folder has the same name in each pass; files left by the previous direction could
        // otherwise stand in for missing ones.
        QDir(resultFolder()).removeRecursively();
        SettingsMap result;
        ASSERT_EQ(run({{QStringLiteral("Direction"), QString::number(direction)}}, &result), QString());
        EXPECT_NEAR(numbers(result, QStringLiteral("Length")).at(0), n[std::size_t(direction)] * kH, 1e-12);
        // A 5-voxel square admits a particle of radius 3 (distance from the
        // centre voxel to the nearest solid).
        EXPECT_NEAR(numbers(result, QStringLiteral("Diameter")).at(0), 6.0 * kH, 1e-12);
        int types = 0;
        const std::vector<TrajectoryRow> rows = trajectories(types);
        // One row per layer plus a point on each face: 13 + 2 = 15 rows along x. Fatal, as front()
        // and back() follow.
        ASSERT_EQ(rows.size(), std::size_t(n[std::size_t(direction)] + 2));
        EXPECT_EQ(rows.front().p[std::size_t(direction)], 0.0);
        EXPECT_NEAR(rows.back().p[std::size_t(direction)], n[std::size_t(direction)] * kH, 1e-12);
        for (const TrajectoryRow& row : rows) {
            EXPECT_NEAR(row.p[std::size_t(a)], 6.5 * kH, 1e-12);
            EXPECT_NEAR(row.p[std::size_t(b)], 6.5 * kH, 1e-12);
        }
        // The first and last steps, between a face and a voxel centre, are half a voxel long and
        // are left out; the others must be one full voxel, in rising order.
        for (std::size_t j = 2; j + 1 < rows.size(); ++j)
            EXPECT_NEAR(rows[j].p[std::size_t(direction)] - rows[j - 1].p[std::size_t(direction)], kH, 1e-12);
    }
}

// Finding no path is a valid result: run() succeeds, the lists hold a single zero, and the marked
// structure is still written while the trajectory files are absent.
TEST_F(LacuvarPathCmdTest, ClosedStructureReportsAZeroRowAndWritesNoTrajectories)
{
    // A pore channel sealed by a solid layer in the middle.
    setGrid(12, 12, 10, [](int x, int y, int z) { return z != 5 && inDisc(x, y, 6, 6, 3.0) ? 0 : 1; });
    SettingsMap result;
    QString report;
    ASSERT_EQ(run({{QStringLiteral("SaveIntermediateData"), QStringLiteral("true")}}, &result, &report), QString());
    EXPECT_EQ(numbers(result, QStringLiteral("Diameter")), std::vector<double>{0.0});
    EXPECT_EQ(numbers(result, QStringLiteral("Length")), std::vector<double>{0.0});
    EXPECT_TRUE(report.contains(QStringLiteral("<b>Warning:</b>")));
    // Named even though path 1 had no centre line to save.
    EXPECT_EQ(result.getString(QStringLiteral("Intermediate")), QStringLiteral("centerline_particle1.tst"));
    EXPECT_FALSE(QFile::exists(resultFolder() + QStringLiteral("/centerline_particle1.tst")));
    EXPECT_FALSE(QFile::exists(resultFolder() + QStringLiteral("/trajectories.tpt")));
    EXPECT_FALSE(QFile::exists(resultFolder() + QStringLiteral("/particlePath.tad")));
    EXPECT_TRUE(QFile::exists(resultFolder() + QLatin1Char('/') + result.getString(QStringLiteral("ResultFile"))));
}

// The counterpart of the closed structure: with a free path of radius 6 the report has no warning,
// and the centre line file named there as missing is written.
TEST_F(LacuvarPathCmdTest, WideChannelWithIntermediateDataHasNoWarning)
{
    setGrid(20, 20, 8, [](int x, int y, int) { return inDisc(x, y, 10, 10, 6.0) ? 0 : 1; });
    SettingsMap result;
    QString report;
    ASSERT_EQ(run({{QStringLiteral("SaveIntermediateData"), QStringLiteral("true")}}, &result, &report), QString());
    EXPECT_FALSE(report.contains(QStringLiteral("Warning")));
    VolumeFileTST tst(resultFolder() + QStringLiteral("/centerline_particle1.tst"));
    const std::unique_ptr<VG> centre = tst.readVG();
    ASSERT_TRUE(centre);
    // The finder's layout: one border layer on every side.
    EXPECT_EQ(centre->nz(), 10);
    // The border turns 8 layers into 10 and shifts indices by 1, so voxel (10, 10, 3) of the
    // structure is found at (11, 11, 4). A 1 marks the centre line.
    EXPECT_EQ(centre->get(11, 11, 4), 1);
}

// numpy reads the trajectory rows from the end of the file: the binary part
// must be exactly the two arrays, little-endian and packed.
TEST_F(LacuvarPathCmdTest, NumpyReadsTheTrajectories)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    // Twelve layers and one straight path, so the script can count on 12 + 2 = 14 rows and one
    // pair of types.
    setGrid(16, 16, 12, [](int x, int y, int) { return inDisc(x, y, 8, 8, 4.0) ? 0 : 1; });
    SettingsMap result;
    ASSERT_EQ(run({}, &result), QString());
    QProcess python;
    // Lets the script open trajectories.tpt by its bare name.
    python.setWorkingDirectory(resultFolder());
    // A numpy dtype has no padding unless asked for, so itemsize is 4 + 24 + 8 + 4 = 40 and the
    // binary tail 8 + 14 * 40 = 568 bytes. Counting from the end makes the length of the text
    // header irrelevant, and an extra or missing byte shifts the fields and trips the asserts.
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import os
import numpy as np
rows = np.dtype([('id', '<i4'), ('p', '<f8', 3), ('t', '<f8'), ('s', '<i4')])
size = os.path.getsize('trajectories.tpt')
start = size - 8 - 14 * rows.itemsize
assert start >= 1024, start
types = np.fromfile('trajectories.tpt', dtype='<i4', count=2, offset=start)
r = np.fromfile('trajectories.tpt', dtype=rows, offset=start + 8)
assert list(types) == [0, 0], types
assert (r['id'] == 0).all() and (r['s'] == 1).all()
assert (r['t'] == np.arange(14)).all()
print(r['p'][0, 2], r['p'][-1, 2], r['p'][5, 0], r['p'][5, 1])
)")});
    ASSERT_TRUE(python.waitForFinished(60000));
    // A failed Python assert ends the script with exit code 1, and its traceback becomes the
    // message here.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList values = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(values.size(), 4);
    // In printed order: z of the first point, z of the last, then x and y of row 5, which must lie
    // on the axis through voxel 8.
    EXPECT_EQ(values[0].toDouble(), 0.0);
    EXPECT_NEAR(values[1].toDouble(), 12.0 * kH, 1e-12);
    EXPECT_NEAR(values[2].toDouble(), 8.5 * kH, 1e-12);
    EXPECT_NEAR(values[3].toDouble(), 8.5 * kH, 1e-12);
}

// Runs through the refusals in sequence on shared state. The materials changed in the middle stay
// changed until the next SetUp.
TEST_F(LacuvarPathCmdTest, RefusedInputs)
{
    // All 16 IDs in use: nothing is left to mark the path.
    setGrid(16, 4, 4, [](int x, int, int) { return x; });
    EXPECT_EQ(run({}), QStringLiteral("No free MaterialID to mark the path."));

    // The grid now holds ID 0 alone, so IDs are free again and the refusal above cannot mask the
    // ones in the table.
    setGrid(6, 6, 6, [](int, int, int) { return 0; });
    for (int id = 1; id < 16; ++id) {
        ConstituentMaterial pore = TS::instance().getConstituentMaterial(id);
        pore.materialType = 0;
        TS::instance().setConstituentMaterial(id, pore);
    }
    const struct
    {
        QString key, value, message;
    } cases[] = {
        {QStringLiteral("Direction"), QStringLiteral("3"), QStringLiteral("Direction has to be 0, 1 or 2.")},
        {QStringLiteral("Direction"), QStringLiteral("-1"), QStringLiteral("Direction has to be 0, 1 or 2.")},
        {QStringLiteral("NumberOfPaths"), QStringLiteral("0"), QStringLiteral("Number of Paths must be 1 or larger.")},
        {QStringLiteral("AnalyzeMode"), QStringLiteral("Everything"),
         QStringLiteral("The 'AnalyzeMode' must be 'Pore', 'Solid', 'ChosenMaterial' or 'ChosenMaterialIDs'.")},
        // Every material is a pore: nothing solid to analyse.
        {QStringLiteral("AnalyzeMode"), QStringLiteral("Solid"),
         QStringLiteral("No material selected for analysis or selected material not found.")},
    };
    // Each row changes one setting against the defaults in run(), so the text can be traced to
    // that key. Direction is tried just past both ends of 0 to 2.
    for (const auto& c : cases)
        EXPECT_EQ(run({{c.key, c.value}}), c.message) << c.key.toStdString() << " " << c.value.toStdString();

    TS::instance().deleteVG();
    EXPECT_EQ(run({}), QStringLiteral("No structure created yet."));
}

// Settings of an older release are read by that release's keys and written back under the current
// ones, HighRes and ResultFileName.
TEST_F(LacuvarPathCmdTest, OlderReleasesReadTheirOwnKeys)
{
    // highRes and periodicX are the values expected after reading, not inputs; the input map is
    // the same for the three releases.
    struct Case
    {
        int release;
        bool highRes;
        bool periodicX;
    };
    // For 2012R2 and 2013 the true of NewAlgorithm wins over HighRes; for 2014 HighRes counts.
    // PeriodicX comes out false for 2012R2 although the map says true, so its value is not taken
    // over there.
    for (const Case c : {Case{Release2012R2, true, false}, Case{Release2013, true, true}, Case{Release2014, false, true}}) {
        // Old and new keys are both present with different values, so the output tells which one
        // was read: NewAlgorithm true against HighRes false, old.tsr against new.tsr.
        SettingsMap map;
        map.put(QStringLiteral("FileName"), QStringLiteral("old.tsr"));
        map.put(QStringLiteral("ResultFileName"), QStringLiteral("new.tsr"));
        map.put(QStringLiteral("AnalyzeMode"), QStringLiteral("Pore"));
        map.put(QStringLiteral("NewAlgorithm"), true);
        map.put(QStringLiteral("HighRes"), false);
        map.put(QStringLiteral("PeriodicX"), true);
        map.put(QStringLiteral("Direction"), 1);
        LacuvarPathCmd cmd;
        // Has to precede readParameters(), which picks the keys by release.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        // A separate map, so what is checked below comes from writeParameters() and not from the
        // input.
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_EQ(written.getBool(QStringLiteral("HighRes")), c.highRes) << c.release;
        EXPECT_EQ(written.getBool(QStringLiteral("PeriodicX")), c.periodicX) << c.release;
        EXPECT_EQ(written.getString(QStringLiteral("ResultFileName")),
                  c.release <= Release2012R2 ? QStringLiteral("old.tsr") : QStringLiteral("new.tsr"));
        // Direction has the same key and meaning in the three releases.
        EXPECT_EQ(written.getInt(QStringLiteral("Direction")), 1);
    }
}

}  // namespace
}  // namespace tessaro
