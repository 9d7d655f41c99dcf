/*
 * Runs the Parasolid export on tiny grids and object lists and compares the text it writes, from
 * the fixed header down to single node numbers. A test first sets up its input with structure() or
 * setCurrentTad(), then calls exportIn() with a mode, and reads the result through body() or
 * directly from path(). Modes 0 to 2 turn voxels into boxes, while mode 3 writes the current
 * objects as solids. Grid, objects, settings and progress live in singletons or other global
 * state, so the fixture clears the grid and the objects after each test.
 */
#include "modules/export/commands/ExportToParasolidCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/SphereTAD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <set>

#include <fcntl.h>

namespace tessaro {
namespace {

// Voxel length in metres. Voxel 2 therefore starts at 0.000002 in the file, and boxZ() divides by
// the same value to get back to voxel numbers.
constexpr double kH = 1e-6;

class ExportToParasolidCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        // The current objects and the grid outlive the fixture. Left in place, they would break
        // tests that expect a refusal because nothing is loaded.
        setCurrentTad({}, {}, nullptr, 2);
        TS::instance().deleteVG();
    }
    // A grid of the given extents whose voxels take the listed IDs in x, y, z
    // order (x slowest), others 0.
    static void structure(int nx, int ny, int nz, const std::map<std::array<int, 3>, int>& ids)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (const auto& [at, id] : ids)
            vg->set(at[0], at[1], at[2], static_cast<unsigned char>(id));
        // Statistics are gathered after the last set(), so that they cover the final IDs, and
        // before the grid is handed over.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kH);
    }
    // Every export of a test goes to this one file, so body() shows the latest successful run and
    // earlier results have to be checked before the next exportIn().
    QString path() const { return project + QStringLiteral("/out.x_t"); }
    bool exportIn(int mode)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.put(QStringLiteral("Emitrex:Parasolid:FileName"), path());
        current.put(QStringLiteral("Emitrex:Parasolid:ParasolidMode"), mode);
        ExportToParasolidCmd cmd;
        const bool ok = cmd.prepare(false) && cmd.execute();
        error = cmd.getErrorMessage();
        return ok;
    }
    // The file after the 24 header lines.
    QString body() const
    {
        QFile file(path());
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a string.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        // The 24 lines include the empty one that ends the header, so the body starts directly
        // with its first record or with the pointer list.
        return lines.mid(24).join(QLatin1Char('\n'));
    }
    // The z extent of each box in voxels, in file order: its planes P1 lie
    // at z0 and P3 at z1.
    static std::vector<std::pair<double, double>> boxZ(const QString& text)
    {
        std::vector<std::pair<double, double>> z;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String(" 12 "))) {
                const QStringList p1 = lines[i + 4].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                const QStringList p3 = lines[i + 6].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // Field 10 is the z coordinate of the plane's point: type, number and six more
                // fields come first, then x and y. In the single box test below, P1 has 0.000000
                // and P3 has 0.000001, which gives the pair 0 and 1.
                z.emplace_back(p1[10].toDouble() / kH, p3[10].toDouble() / kH);
            }
        return z;
    }
    QString error;
};

TEST_F(ExportToParasolidCmdTest, HeaderAndEmptyStructure)
{
    // No voxel is listed, so the whole grid has ID 0. That is a valid export without boxes and not
    // an error.
    structure(2, 2, 2, {});
    ASSERT_TRUE(exportIn(0)) << error.toStdString();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    const QList<QByteArray> lines = all.split('\n');
    // The 24 header lines and at least one body line must be there before single lines are indexed
    // below.
    ASSERT_GE(lines.size(), 25);
    const QList<QByteArray> header = {
        "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz**************************",
        "**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789**************************",
        "**PART1;",
        "MC=unknown;",
        "MC_MODEL=unknown;",
        "MC_ID=unknown;",
        "OS=unknown;",
        "OS_RELEASE=unknown;",
        "FRU=sdl_parasolid_customer_support;",
        "APPL=Tessaro;",
        "SITE=unknown;",
        "USER=unknown;",
        "FORMAT=text;",
        "GUISE=transmit;",
        "KEY=tmp.xt;",
        "FILE=tmp.xt;",
        "DATE=unknown;",
        "**PART2;",
        "SCH=SCH_1900172_19008;",
        "USFLD_SIZE=0;",
        "**PART3;",
        "**END_OF_HEADER*****************************************************************",
        "T51 : TRANSMIT FILE created by modeller version 190017217 SCH_1900172_190080",
        "",
    };
    EXPECT_EQ(lines.mid(0, 24), header);
    EXPECT_EQ(lines[0].size(), 80);
    EXPECT_EQ(lines[1].size(), 80);
    EXPECT_EQ(lines[21].size(), 80);
    // Both counts 0, no number, no empty line before the terminator.
    EXPECT_EQ(all.mid(all.indexOf("SCH_1900172_190080\n\n") + 20), QByteArray(" 74 0 1 0 0 0\n 1 0"));
}

// IDs 1, 1, 2 along z: a box each, a box per material run, one box; runs
// never continue into the next column.
TEST_F(ExportToParasolidCmdTest, ModesMergeRunsAlongZ)
{
    // The column at x = 0 holds 1, 1, 2 and the one at x = 1 holds 3, 0, 0. The two zeros get no
    // box in any of the modes tried here, so the second column always gives the single run 0 to 1.
    structure(2, 1, 3, {{{0, 0, 0}, 1}, {{0, 0, 1}, 1}, {{0, 0, 2}, 2}, {{1, 0, 0}, 3}});
    using Runs = std::vector<std::pair<double, double>>;
    // Mode 1 splits the first column where the ID changes, at z = 2, while mode 2 joins everything
    // that is not 0. The values 7 and -1 show that numbers outside the known modes behave like
    // mode 2. Mode 3 is not listed because it exports objects instead of voxels.
    const std::pair<int, Runs> cases[] = {
        {0, {{0, 1}, {1, 2}, {2, 3}, {0, 1}}},
        {1, {{0, 2}, {2, 3}, {0, 1}}},
        {2, {{0, 3}, {0, 1}}},
        {7, {{0, 3}, {0, 1}}},
        {-1, {{0, 3}, {0, 1}}},
    };
    for (const auto& [mode, runs] : cases) {
        ASSERT_TRUE(exportIn(mode)) << error.toStdString();
        const Runs found = boxZ(body());
        // The count has to match before the loop indexes found, otherwise a missing box would read
        // past its end.
        ASSERT_EQ(found.size(), runs.size()) << mode;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // The values went through decimal text and a division by the voxel length, so they are
            // compared with a tolerance.
            EXPECT_NEAR(found[i].first, runs[i].first, 1e-9) << mode;
            EXPECT_NEAR(found[i].second, runs[i].second, 1e-9) << mode;
        }
    }
}

// One voxel's body, record by record: every corner coordinate and node
// number in its place (x0 2, x1 3, y0 4, y1 5, z0 0, z1 1 micrometres).
TEST_F(ExportToParasolidCmdTest, OneBoxWritesTheEightySevenRecordsOfItsBody)
{
    // The position is chosen so that the six bounds 2, 3, 4, 5, 0 and 1 all differ. A swapped axis
    // or a mixed up lower and upper bound then shows in the text.
    structure(3, 5, 1, {{{2, 4, 0}, 1}});
    ASSERT_TRUE(exportIn(0)) << error.toStdString();
    // Node 2 is the body and nodes 3 to 88 are its other 86 records; the body's record names 88
    // right after its own number. Blanks count too: a record that follows a line ending in V, S, +
    // or - starts without the leading blank that the others have.
    const QString expected = QStringLiteral(R"( 74 1 1 1 0 0 2

 12 2 88 0 0 0 0 0 0 1e3 1e-8 0 2 0 1 0 1 1 62 3 21 45 63 33 53 0 0 0 0
 13 61 0 0 0 0 0 0 0 63 9
 13 62 0 0 2 0 9 0 0 64 0
 50 3 0 0 9 4 0 0 +0.000002 0.000005 0.000000 0 1 0 0 0 1
 50 4 0 0 10 5 3 0 +0.000002 0.000004 0.000000 0 0 -1 -1 0 0
 50 5 0 0 11 6 4 0 +0.000002 0.000004 0.000001 0 -1 0 0 0 -1
 50 6 0 0 12 7 5 0 +0.000002 0.000005 0.000001 0 0 1 1 0 0
 50 7 0 0 13 8 6 0 +0.000003 0.000005 0.000000 -1 0 0 0 0 1
 50 8 0 0 14 0 7 0 +0.000002 0.000005 0.000000 -1 0 0 0 0 1
 14 10 0 0 ?11 9 20 62 4 +0 0 0 0 61
 14 11 0 0 ?12 10 15 62 5 +0 0 0 0 61
 14 9 0 0 ?10 0 19 62 3 +0 0 0 0 61
 14 12 0 0 ?14 11 17 62 6 +0 0 0 0 61
 14 13 0 0 ?0 14 18 62 7 -0 0 0 0 61
 14 14 0 0 ?13 12 16 62 8 +0 0 0 0 61
 30 21 0 0 36 22 0 0 +0.000002 0.000005 0.000001 1 0 0
 30 22 0 0 35 23 21 0 +0.000002 0.000004 0.000001 1 0 0
 30 23 0 0 34 24 22 0 +0.000002 0.000004 0.000000 1 0 0
 30 24 0 0 33 25 23 0 +0.000002 0.000005 0.000000 1 0 0
 30 25 0 0 44 26 24 0 +0.000003 0.000005 0.000000 0 0 1
 30 26 0 0 43 27 25 0 +0.000003 0.000004 0.000000 0 1 0
 30 27 0 0 42 28 26 0 +0.000003 0.000004 0.000001 0 0 -1
 30 28 0 0 41 29 27 0 +0.000003 0.000005 0.000001 0 -1 0
 30 29 0 0 40 30 28 0 +0.000002 0.000005 0.000000 0 0 1
 30 30 0 0 39 31 29 0 +0.000002 0.000004 0.000000 0 1 0
 30 31 0 0 38 32 30 0 +0.000002 0.000004 0.000001 0 0 -1
 30 32 0 0 37 0 31 0 +0.000002 0.000005 0.000001 0 -1 0
 29 45 0 0 57 46 0 0.000003 0.000005 0.000000
 29 46 0 0 58 47 45 0.000003 0.000004 0.000000
 29 47 0 0 59 48 46 0.000003 0.000004 0.000001
 29 48 0 0 60 49 47 0.000003 0.000005 0.000001
 29 49 0 0 53 50 48 0.000002 0.000005 0.000000
 29 50 0 0 54 51 49 0.000002 0.000004 0.000000
 29 51 0 0 55 52 50 0.000002 0.000004 0.000001
 29 52 0 0 56 0 51 0.000002 0.000005 0.000001
 19 63 0 0 2 64 0 61 V
19 64 0 0 2 0 63 62 S
18 53 0 0 65 0 54 49 ?2
 18 54 0 0 86 53 55 50 ?2
 18 55 0 0 69 54 56 51 ?2
 18 56 0 0 68 55 57 52 ?2
 18 57 0 0 67 56 58 45 ?2
 18 58 0 0 66 57 59 46 ?2
 18 59 0 0 72 58 60 47 ?2
 18 60 0 0 82 59 0 48 ?2
 15 15 0 0 71 11 0
 15 16 0 0 84 14 0
 15 17 0 0 81 12 0
 15 18 0 0 77 13 0
 15 19 0 0 80 9 0
 15 20 0 0 87 10 0
 17 65 0 19 83 80 53 67 33 0 84 -
17 66 0 15 71 70 58 86 34 0 87 +
17 67 0 20 87 85 57 65 33 0 80 +
17 68 0 17 76 81 56 82 36 0 83 -
17 69 0 15 70 71 55 72 35 0 73 -
17 70 0 15 66 69 54 73 38 0 0 +
17 71 0 15 69 66 59 88 42 0 78 -
17 72 0 17 81 76 59 69 35 0 71 +
17 73 0 16 74 75 55 70 38 0 76 -
17 74 0 16 84 73 56 76 37 0 0 -
17 75 0 16 73 84 54 85 39 0 70 -
17 76 0 17 72 68 55 74 37 0 0 +
17 77 0 18 78 79 60 80 44 0 81 +
17 78 0 18 88 77 59 81 41 0 0 +
17 79 0 18 77 88 57 87 43 0 0 +
17 80 0 19 65 82 57 77 44 0 79 -
17 81 0 17 68 72 60 78 41 0 0 -
17 82 0 19 80 83 60 68 36 0 77 +
17 83 0 19 82 65 56 84 40 0 74 +
17 84 0 16 75 74 53 83 40 0 85 -
17 85 0 20 67 86 53 75 39 0 0 +
17 86 0 20 85 87 54 66 34 0 75 -
17 87 0 20 86 67 58 79 43 0 88 -
17 88 0 18 79 78 58 71 42 0 0 +
16 33 0 0 ?67 0 34 24 0 0 2
 16 34 0 0 ?66 33 35 23 0 0 2
 16 35 0 0 ?72 34 36 22 0 0 2
 16 36 0 0 ?82 35 37 21 0 0 2
 16 37 0 0 ?76 36 38 32 0 0 2
 16 38 0 0 ?70 37 39 31 0 0 2
 16 39 0 0 ?85 38 40 30 0 0 2
 16 40 0 0 ?83 39 41 29 0 0 2
 16 41 0 0 ?78 40 42 28 0 0 2
 16 42 0 0 ?88 41 43 27 0 0 2
 16 43 0 0 ?79 42 44 26 0 0 2
 16 44 0 0 ?77 43 0 25 0 0 2

 1 0)");
    EXPECT_EQ(body().toStdString(), expected.toStdString());
}

// Every node of n boxes is defined once: 1, the bodies 2..n+1 and 86 per
// box; every reference of a box record points at one of them; each box has
// 87 records and its body names the last number of its block first.
TEST_F(ExportToParasolidCmdTest, NumbersFormOneClosedSetPerFile)
{
    // Ten and eleven boxes lie on either side of the line break in the pointer list. The list has
    // six leading fields and one number per body, so its first line has 16 fields in both cases,
    // and the eleventh body number moves to the second line.
    for (int n : {10, 11}) {
        std::map<std::array<int, 3>, int> ids;
        for (int i = 0; i < n; ++i)
            ids[{i, 0, 0}] = 1;
        structure(n, 1, 1, ids);
        ASSERT_TRUE(exportIn(0)) << error.toStdString();
        const QStringList lines = body().split(QLatin1Char('\n'));
        // The pointer list: one line of ten, and for eleven a second line.
        EXPECT_EQ(lines[0].split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 16) << n;
        EXPECT_EQ(lines[1].isEmpty(), n == 10) << n;
        std::set<unsigned long> defined;
        std::vector<unsigned long> referenced;
        int records = 0;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Fewer than three fields means an empty line, the terminator or the second line of
            // the pointer list, which for eleven boxes holds just one number. None of them defines
            // a node.
            if (f.size() < 3 || f[0] == QLatin1String("74") || line == QLatin1String(" 1 0"))
                continue;
            ++records;
            // insert() reports false in second when the number was already there, so a node
            // defined twice fails here with its line.
            EXPECT_TRUE(defined.insert(f[1].toULong()).second) << line.toStdString();
            if (f[0] == QLatin1String("12")) {
                const unsigned long body = f[1].toULong();
                // The numbers up to n + 1 belong to the bodies, so the first block starts at n + 2
                // and each block takes 86 numbers. With ten boxes body 2 names 12 + 85 = 97 and
                // body 3 names 183.
                EXPECT_EQ(f[2].toULong(), n + 2 + 86 * (body - 2) + 85) << n;
            }
            // Numbers of nodes: every whole field after the type and number that
            // is not a coordinate (coordinates have a decimal point).
            for (qsizetype k = 2; k < f.size(); ++k) {
                QString t = f[k];
                if (t.startsWith(QLatin1Char('?')))
                    t.remove(0, 1);
                bool ok = false;
                const unsigned long v = t.toULong(&ok);
                // 0 and 1 are left out because they also occur as plain values, for example in
                // directions. Body records are left out as well; the block number they carry is
                // checked above.
                if (ok && !t.contains(QLatin1Char('.')) && v > 1 && f[0] != QLatin1String("12"))
                    referenced.push_back(v);
            }
        }
        EXPECT_EQ(records, 87 * n);
        EXPECT_EQ(defined.size(), std::size_t(87 * n));
        // Ten boxes give 870 different numbers with 871 as the highest, which is exactly the range
        // 2 to 871 without a gap.
        EXPECT_EQ(*defined.rbegin(), static_cast<unsigned long>(n + 1 + 86 * n));
        // References are checked after all lines are read, because records also point forward to
        // nodes that are defined further down.
        for (unsigned long v : referenced)
            EXPECT_TRUE(defined.count(v)) << v;
        EXPECT_TRUE(body().endsWith(QLatin1String("\n\n 1 0")));
    }
}

TEST_F(ExportToParasolidCmdTest, ObjectModeWritesTheSolidsItCan)
{
    structure(8, 8, 8, {});
    // A grid alone is not enough for mode 3, which needs objects and refuses to run without them.
    ASSERT_FALSE(exportIn(3));
    EXPECT_EQ(error, QStringLiteral("No tad-data in memory."));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // The ellipsoid comes first and yields no solid, so the sphere behind it shows that skipping
    // an object neither ends the export nor uses up a body number.
    objects.push_back(std::make_unique<EllipsoidTAD>());
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(4e-6, 4e-6, 4e-6), 2e-6));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 8, 8, 8, kH, {false, false, false});
    setCurrentTad(std::move(objects), {1, 1}, std::move(domain), 0);
    ASSERT_TRUE(exportIn(3)) << error.toStdString();
    const QStringList lines = body().split(QLatin1Char('\n'));
    // The sphere's body is 2, its first node follows the clones' count + 3.
    ASSERT_FALSE(lines.isEmpty());
    // In this mode the first line is already a record and its second field is the body number 2.
    // value() returns an empty string for a short line, so the comparison fails instead of reading
    // out of range.
    EXPECT_EQ(lines[0].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1), QStringLiteral("2"));
    // Unlike in the box modes, the pointer list stands behind the records, directly before the
    // terminator. Its count of 1 confirms that only the sphere was written.
    EXPECT_TRUE(body().contains(QLatin1String(" 74 1 1 1 0 0 2\n\n 1 0"))) << body().toStdString();
}

// The open output file is not handed on to programs started meanwhile:
// while the boxes are written its descriptor closes on exec.
TEST_F(ExportToParasolidCmdTest, TheOpenFileClosesOnExec)
{
    structure(1, 1, 1, {{{0, 0, 0}, 1}});
    // The links under /proc/self/fd resolve to absolute paths, so the file to look for has to be
    // absolute as well.
    const QString target = QFileInfo(path()).absoluteFilePath();
    int seen = 0, inherited = 0;
    const QMetaObject::Connection watch =
        QObject::connect(&ProgressData::instance(), &ProgressData::changed, [&] {
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QString& entry : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
                if (QFileInfo(fds.filePath(entry)).symLinkTarget() != target)
                    continue;
                ++seen;
                if ((::fcntl(entry.toInt(), F_GETFD) & FD_CLOEXEC) == 0)
                    ++inherited;
            }
        });
    const bool ok = exportIn(0);
    // The lambda refers to local variables, so it is disconnected before the first ASSERT, which
    // could leave the function and let a later progress signal reach dead variables.
    QObject::disconnect(watch);
    ASSERT_TRUE(ok) << error.toStdString();
    // Without this check the test would also pass if the open file had never been found.
    ASSERT_GT(seen, 0);
    EXPECT_EQ(inherited, 0);
}

// Objects of which none can describe itself as a solid: the warning still
// comes, and the file holds an empty pointer list and the terminator.
TEST_F(ExportToParasolidCmdTest, ObjectModeWarnsEvenWhenNoObjectWritesASolid)
{
    structure(8, 8, 8, {});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<EllipsoidTAD>());
    objects.push_back(std::make_unique<CurvedFiberTAD>(QStringLiteral("Circular")));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 8, 8, 8, kH, {false, false, false});
    setCurrentTad(std::move(objects), {1, 1}, std::move(domain), 0);
    // The capture has to exist before the export starts, since the warning is logged during the
    // run.
    testing::LogCapture log;
    ASSERT_TRUE(exportIn(3)) << error.toStdString();
    EXPECT_TRUE(log.qtext().contains(QStringLiteral("\n** Warning **\n warning\n Exports only circular fibers!\n")))
        << log.text();
    EXPECT_EQ(body(), QStringLiteral(" 74 0 1 0 0 0\n 1 0"));
}

TEST_F(ExportToParasolidCmdTest, RefusalsAndCancel)
{
    // No grid has been set in this test yet, so the command has nothing to export.
    ASSERT_FALSE(exportIn(0));
    EXPECT_EQ(error, QStringLiteral("No object created yet."));
    structure(1, 1, 1, {{{0, 0, 0}, 1}});
    SettingsStore::instance().current.put(QStringLiteral("Emitrex:Parasolid:FileName"), QString());
    ExportToParasolidCmd unnamed;
    EXPECT_FALSE(unnamed.prepare(false));
    EXPECT_EQ(unnamed.getErrorMessage(), QStringLiteral("No file name given."));

    SettingsStore::instance().current.put(QStringLiteral("Emitrex:Parasolid:FileName"), path());
    ExportToParasolidCmd cmd;
    ASSERT_TRUE(cmd.prepare(false));
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("outer"), 1);
    // The cancel is requested after prepare() and before run(), so it is already pending when the
    // command starts its work.
    progress.requestCancel();
    EXPECT_FALSE(cmd.run());
    // Pairs with the push() above. The progress object is shared by the whole process and would
    // otherwise keep the outer level for later tests.
    progress.pop();
    // A cancelled run returns false but is not reported as an error, so callers cannot rely on a
    // message to explain the failure. No output file remains either.
    EXPECT_TRUE(cmd.getErrorMessage().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

}  // namespace
}  // namespace tessaro
