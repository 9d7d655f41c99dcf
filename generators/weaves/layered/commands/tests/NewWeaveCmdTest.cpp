/*
 * Runs the weave command from a parameter block to finished files and checks the voxel structure,
 * domain and thread objects it leaves in the TS singleton. Most tests pass a block built from the
 * defaults or an example model through runWith, which reads, checks and runs in that order; one
 * goes through the macro queue instead. Failures reach the tests either as a false return with a
 * message or as a thrown CmdError. Because the structure outlives the command object, the fixture
 * clears it after each test, and tests that expect no structure depend on that.
 */
#include "generators/weaves/layered/commands/NewWeaveCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "core/errors/CmdError.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/SettingsStore.h"
#include "generators/weaves/layered/GeneratorModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/tests/WeaveExamples.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::Textavo::NewWeave {
namespace {

class NewWeaveCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base class goes up first and comes down last, so the materials host and the
        // structure are handled while the base fixture is in place.
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // Installing null takes out the host set in SetUp. The structure is then deleted by hand,
        // since TS is a singleton and would carry it into the next test.
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    static SettingsMap builtIn()
    {
        SettingsMap map = SettingsStore::instance().builtinDefaults;
        // With the prefix set, tests name keys relative to the block, such as
        // SolverSettings:NumIterations.
        map.setPrefix(QStringLiteral("Textavo:NewWeave"));
        return map;
    }

    static bool runWith(NewWeaveCmd& cmd, SettingsMap& map, QString& error)
    {
        // The && chain stops at the first step that fails, so run() is reached only with
        // parameters and preconditions accepted. A CmdError thrown by a step passes straight
        // through and leaves error unset.
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }

    bool exists(const QString& name) const { return QFileInfo::exists(project + QLatin1Char('/') + name); }
};

TEST_F(NewWeaveCmdTest, BuiltInPlainWeave)
{
    SettingsMap map = builtIn();
    NewWeaveCmd cmd;
    QString error;
    ASSERT_TRUE(runWith(cmd, map, error)) << error.toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    // 2 x 0.5 mm and 2 x 0.667 mm at 20 um.
    EXPECT_EQ(vg->nx(), 50);
    // 1.333 mm / 20 um = 66.7 gives 67 voxels, so the fraction is not simply cut off.
    EXPECT_EQ(vg->ny(), 67);
    const Domain* domain = TS::instance().getDomain();
    ASSERT_NE(domain, nullptr);
    // The weave repeats in its plane, x and y, but not through its thickness in z.
    EXPECT_TRUE(domain->periodic[0]);
    EXPECT_TRUE(domain->periodic[1]);
    EXPECT_FALSE(domain->periodic[2]);
    EXPECT_EQ(domain->OverlapMode, 0);
    // One ID per thread object, wefts before warps: two wefts of slot A (1), then two warps of
    // slot A (5).
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1, 1, 5, 5}));

    // No result file: the files carry the command's name, in the project folder.
    EXPECT_TRUE(exists(QStringLiteral("NewWeave.tad")));
    EXPECT_TRUE(exists(QStringLiteral("NewWeave.tst")));
    // A name made from an unset result file alone would leave just these extensions.
    EXPECT_FALSE(exists(QStringLiteral(".tad")));
    EXPECT_FALSE(exists(QStringLiteral(".tst")));
    EXPECT_TRUE(QDir(project).entryList({QStringLiteral("*.tsr")}, QDir::Files).isEmpty());
    // The parameter dump belongs to debug output to the log and must not turn up in an ordinary
    // run.
    EXPECT_FALSE(exists(QStringLiteral("foo.txt")));
}

// The built-in block as a macro's block, run by the macro queue in
// command-line mode: the command comes from its name and gives the same
// plain weave.
TEST_F(NewWeaveCmdTest, BuiltInPlainWeaveRunsFromAMacro)
{
    // A static array stays in existence after the test returns, so an entry pointer held by the
    // table would not dangle.
    static const CmdTableEntry entries[] = {
        {"Textavo:NewWeave", [] { return static_cast<Cmd*>(new NewWeaveCmd); }, false}};
    addCommandTable(entries, 1);
    SettingsMap map = builtIn();
    // The sub-map is taken while the prefix is still set, so its text can be wrapped in the
    // command's name and braces below.
    const std::unique_ptr<SettingsMap> block = map.makeSubMap();
    ASSERT_NE(block, nullptr);
    const QString macro = QStringLiteral("Textavo:NewWeave {\n") + block->toText(true, false) + QStringLiteral("}\n");
    CmdQueue queue;
    try {
        queue.parse(macro, Release2017, 2);
        // Checking the parsed name first separates a parsing error from a failing command.
        ASSERT_EQ(queue.commandNames(), QStringList{"Textavo:NewWeave"});
        queue.executeAll(QStringLiteral("Executing Macro ..."));
    } catch (const CmdError& e) {
        FAIL() << e.getMessage().toStdString();
    }
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 50);
    EXPECT_EQ(vg->ny(), 67);
    const Domain* domain = TS::instance().getDomain();
    ASSERT_NE(domain, nullptr);
    EXPECT_TRUE(domain->periodic[0] && domain->periodic[1]);
    EXPECT_FALSE(domain->periodic[2]);
    // One ID per thread direction: a count of zero would mean the wefts (1) or the warps (5) were
    // missing from the grid.
    EXPECT_GT(vg->voxelCount(1), 0u);
    EXPECT_GT(vg->voxelCount(5), 0u);
}

// The structure file read with numpy: at every crossing (row r at y = r /
// 1500 m, column c at x = c / 2000 m) the warp (ID 5) lies below the weft
// (ID 1) exactly where the matrix holds 0.
TEST_F(NewWeaveCmdTest, PlainWeaveFileReadByNumpy)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "no Python with numpy";
    SettingsMap map = builtIn();
    NewWeaveCmd cmd;
    QString error;
    ASSERT_TRUE(runWith(cmd, map, error)) << error.toStdString();
    // The header is the mark tst1 and four little-endian 32-bit numbers, which end at byte 20. Up
    // to offset follow byte pairs of run length and ID, which repeat() expands. In reshape(nx, ny,
    // nz) z runs fastest, so v[x, y] is a column through the thickness. Each crossing is probed
    // one voxel past its rounded position: column 1 at 25 + 1 = 26, row 1 at 33 + 1 = 34. A
    // crossing where either thread is missing prints 0.
    const QString script = QStringLiteral(
        "import struct, numpy\n"
        "data = open('NewWeave.tst', 'rb').read()\n"
        "assert data[:4] == b'tst1'\n"
        "offset, nx, ny, nz = struct.unpack('<4I', data[4:20])\n"
        "runs = numpy.frombuffer(data[20:offset], dtype=numpy.uint8).reshape(-1, 2)\n"
        "v = numpy.repeat(runs[:, 1], runs[:, 0].astype(numpy.int64)).reshape(nx, ny, nz)\n"
        "out = [nx, ny, nz]\n"
        "z = numpy.arange(nz)\n"
        "for r in range(2):\n"
        "    for c in range(2):\n"
        "        col = v[int(round(c * 0.0005 / 2e-5)) + 1, int(round(r / 1500.0 / 2e-5)) + 1]\n"
        "        warp, weft = z[col == 5], z[col == 1]\n"
        "        out.append(int(warp.size > 0 and weft.size > 0 and warp.mean() < weft.mean()))\n"
        "print(' '.join(str(x) for x in out))\n");
    QProcess python;
    // The script opens the structure file by its bare name, so it has to start in the project
    // folder.
    python.setWorkingDirectory(project);
    python.start(QString::fromUtf8(TESSARO_PYTHON), {QStringLiteral("-c"), script});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QString output = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    const QStringList values = output.split(QLatin1Char(' '));
    // The script prints nx, ny, nz and four crossings. If one of its own asserts fails it prints
    // nothing, the count is wrong and its error text is shown.
    ASSERT_EQ(values.size(), 7) << python.readAllStandardError().toStdString();
    EXPECT_EQ(values[0].toInt(), 50);
    EXPECT_EQ(values[1].toInt(), 67);
    const VG* vg = TS::instance().getVG();
    EXPECT_EQ(values[2].toInt(), vg->nz());
    // The crossings were printed row by row after the three sizes, so row 1, column 0 is at 3 + 2
    // + 0 = 5.
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t c = 0; c < 2; ++c)
            EXPECT_EQ(values[int(3 + 2 * r + c)].toInt(), cmd.model().getMatrixEntry(r, c) == 0 ? 1 : 0) << r << c;
    }
}

TEST_F(NewWeaveCmdTest, WritesOneSnapshotPerIteration)
{
    SettingsMap map = builtIn();
    map.put(QStringLiteral("SolverSettings:NumIterations"), 3);
    map.put(QStringLiteral("SolverSettings:WriteDebugOutput"), 1);
    NewWeaveCmd cmd;
    QString error;
    ASSERT_TRUE(runWith(cmd, map, error)) << error.toStdString();
    for (const char* name : {"iteration_0.tst", "iteration_1.tst", "iteration_2.tst"})
        EXPECT_TRUE(exists(QString::fromLatin1(name))) << name;
    // Snapshots count from 0, so three iterations end at number 2.
    EXPECT_FALSE(exists(QStringLiteral("iteration_3.tst")));
    // Two wefts and two warps; the snapshots add no objects of their own.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 4u);
}

TEST_F(NewWeaveCmdTest, DomainOfNoVoxelsFailsAndKeepsTheStructure)
{
    SettingsMap map = builtIn();
    // A voxel of 10 mm against a domain of 1 mm by 1.33 mm: 0.1 and 0.13 voxels, which leaves none
    // in either direction.
    map.put(QStringLiteral("GlobalSettings:VoxelLength"), 0.01);
    NewWeaveCmd cmd;
    QString error;
    try {
        runWith(cmd, map, error);
        // Reached when nothing was thrown, so a plain false from runWith counts as a failure too.
        ADD_FAILURE() << "no error";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(),
                  QStringLiteral("The length of the domain must be at least one voxel in each direction! Reduce the "
                                 "voxel length."));
    }
    // There was no structure before the run, and the failed run must not leave a partial one.
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    EXPECT_TRUE(TS::instance().getTADObjects().empty());
}

TEST_F(NewWeaveCmdTest, ResultFileNamesTheFilesInItsFolder)
{
    SettingsMap map = builtIn();
    map.put(QStringLiteral("SolverSettings:NumIterations"), 2);
    NewWeaveCmd cmd;
    // The name must be set before the run, which derives the folder and the file names from it:
    // Fabric.tsr gives the folder Fabric with the other two files, while the result file itself
    // stays beside it.
    cmd.setResultFileName(QStringLiteral("Fabric.tsr"));
    QString error;
    ASSERT_TRUE(runWith(cmd, map, error)) << error.toStdString();
    EXPECT_TRUE(exists(QStringLiteral("Fabric/Fabric.tad")));
    EXPECT_TRUE(exists(QStringLiteral("Fabric/Fabric.tst")));
    EXPECT_TRUE(exists(QStringLiteral("Fabric.tsr")));
}

TEST_F(NewWeaveCmdTest, ParameterBlockSurvivesARoundTrip)
{
    BindingModel example;
    examples::dialogExample(example);
    SettingsMap first;
    example.writeKeys(first);
    NewWeaveCmd cmd;
    ASSERT_TRUE(cmd.readParameters(first));
    SettingsMap second;
    cmd.writeParameters(second);
    // Comparing the text covers every key the block holds, including its order and number format.
    EXPECT_EQ(second.toText(true, false), first.toText(true, false));
}

// The dialog's example (wefts of slot A, ID 1; warps of slot B, ID 6).
class NewWeaveExampleTest : public NewWeaveCmdTest
{
protected:
    // Runs the command on the example and returns the share of the thread
    // voxels that hold both IDs (1 | 6 = 7).
    double overlapShare(std::uint64_t iterations)
    {
        BindingModel example;
        examples::dialogExample(example);
        GlobalSettings g = example.getGlobalSettings();
        // Both calls of a test use the same 25 um voxels, so their shares can be compared.
        g.voxelLength = 2.5e-5;
        example.setGlobalSettings(g);
        SolverSettings s = example.getSolverSettings();
        s.numIterations = iterations;
        example.setSolverSettings(s);
        SettingsMap map;
        example.writeKeys(map);
        QString error;
        if (!runWith(cmd, map, error)) {
            ADD_FAILURE() << error.toStdString();
            // 1.0 is the largest possible share, so a failed run cannot look like well separated
            // threads.
            return 1.0;
        }
        const VG* vg = TS::instance().getVG();
        // ID 0 marks voxels without a thread, so what remains is the thread volume, with overlaps
        // counted once.
        const double threads = double(vg->size() - vg->voxelCount(0));
        return double(vg->voxelCount(7)) / threads;
    }
    // A member rather than a local, so that a test can read the model after overlapShare returns.
    // A second call reads new parameters into the same command.
    NewWeaveCmd cmd;
};

// For every crossing the warp's place among the weft layers is the matrix
// entry, and the relaxation pulls the threads apart.
TEST_F(NewWeaveExampleTest, WarpsPassAtTheirLevelsAndThreadsSeparate)
{
    // The relaxed run comes first because the geometry checks below read its objects from TS.
    const double relaxed = overlapShare(100);
    EXPECT_LT(relaxed, 0.02);
    // Some overlap has to remain; a share of exactly 0 would suggest that ID 7 was not being
    // written at all.
    EXPECT_GT(relaxed, 0.0);

    const BindingModel& model = cmd.model();
    const double rowSpacing = model.getWeftModel()->minThreadSpacing();
    std::vector<const BaseTAD*> wefts;
    std::vector<const BaseTAD*> warps;
    const auto objects = TS::instance().getTADObjects();
    const auto ids = TS::instance().getTADMaterialIDs();
    ASSERT_EQ(objects.size(), ids.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        (ids[i] == 1 ? wefts : warps).push_back(objects[i]);
    const auto weftShots = model.getWeftModel()->getSequence()->getShots();
    // Equal sizes let wefts[w] be paired with weftShots[w] below.
    ASSERT_EQ(wefts.size(), weftShots.size());
    ASSERT_EQ(warps.size(), 12u);
    // The weft's height where it meets the warp: its point nearest in x.
    const auto zAt = [](const BaseTAD* o, double x) {
        const auto pts = dynamic_cast<const GeneralFiberTAD*>(o)->getPoints();
        std::size_t best = 0;
        for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
            if (std::abs(pts[k].x - x) < std::abs(pts[best].x - x))
                best = k;
        }
        return pts[best].z;
    };
    int checked = 0;
    for (std::size_t c = 0; c < 12; ++c) {
        const auto pts = dynamic_cast<const GeneralFiberTAD*>(warps[c])->getPoints();
        for (std::size_t w = 0; w < weftShots.size(); ++w) {
            // The first crossing of the shot supplies its matrix row.
            const std::size_t r = std::size_t(model.getWeftModel()->getSequence()->shotOffsets(w).at(0).first);
            const double y = double(r) * rowSpacing;
            std::size_t nearest = 0;
            for (std::size_t k = 0; k < pts.size(); ++k) {
                if (std::abs(pts[k].y - y) < std::abs(pts[nearest].y - y))
                    nearest = k;
            }
            // The weft is looked up at the warp point's actual x, not at the nominal column
            // position, since relaxed threads may have moved sideways.
            const bool warpAbove = pts[nearest].z > zAt(wefts[w], pts[nearest].x);
            const std::uint64_t layer = weftShots[w].layerIndex;
            // An entry of 2 puts the warp above weft layers 0 and 1 and below layer 2, so it is
            // above exactly when the layer index is smaller than the entry.
            EXPECT_EQ(warpAbove, layer < std::uint64_t(model.getMatrixEntry(r, c))) << r << " " << c << " " << layer;
            ++checked;
        }
    }
    // Guards against loops that ran over too few crossings: 12 warps times 24 weft shots.
    EXPECT_EQ(checked, 12 * 24);

    // This run replaces the structure, so it has to wait until the object pointers above are no
    // longer used.
    const double start = overlapShare(0);
    EXPECT_LT(relaxed, start);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave

namespace tessaro::Textavo::NewWeave {
namespace {

// A structure file that cannot be written fails the run (without a result
// file nothing else would tell) and installs nothing.
TEST_F(NewWeaveCmdTest, UnwritableStructureFileFails)
{
    // A folder that already has the file's name makes opening it for writing fail, whatever rights
    // the test runs with.
    ASSERT_TRUE(QDir(project).mkdir(QStringLiteral("NewWeave.tst")));
    SettingsMap map = builtIn();
    map.put(QStringLiteral("SolverSettings:NumIterations"), 1);
    NewWeaveCmd cmd;
    QString error;
    try {
        runWith(cmd, map, error);
        ADD_FAILURE() << "no error";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Could not write file 'NewWeave.tst'."));
    }
    // The write failure has to come before the structure is installed, otherwise a grid would be
    // found here.
    EXPECT_EQ(TS::instance().getVG(), nullptr);
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
