#include "core/TSTufLib/TufFile.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

// The desktop application in command-line mode on one macro: a straight pore
// of radius 5 voxels (1 µm) along z through a solid box of 24 x 24 x 16, and
// four analyses with only the keys the user would change, the rest from the
// built-in blocks. Python reads the files they leave.
TEST(LacuvarProgramTest, MacroAnalysesOfAStraightPoreMeetTheirKnownAnswersInPython)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const QString folder = QString::fromStdString((testing::testDir() / "tube").string());
    QDir().mkpath(folder);
    VG tube;
    tube.resize(24, 24, 16);
    std::string bytes;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const double dx = x - 12.0, dy = y - 12.0;
                const unsigned char id = dx * dx + dy * dy < 25.0 ? 0 : 1;
                tube.set(x, y, z, id);
                bytes.push_back(char(id));
            }
    tube.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Air");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + "/tube.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(tube, 1e-6));
    QFile raw(folder + "/tube.raw");
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(bytes.data(), qint64(bytes.size()));
    raw.close();

    QFile macro(folder + "/Pores.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                "Tessaro:LoadFile {\n  FileName tube.tst\n}\n"
                "Lacuvar:ChordLengthDistribution {\n  FileName chords.tsr\n  ChordMaterialID 0\n"
                "  DirectionEnabledZ 1\n  PerVoxelChordLengthMode MAX\n}\n"
                "Lacuvar:EDT {\n  ResultFileName edt.tsr\n  BackgroundMode Pore\n}\n"
                "Lacuvar:BubblePoint {\n  ResultFileName bubble.tsr\n  ContactAngle 0\n  SurfaceTension 0.07275\n"
                "  Direction 2\n}\n"
                "Lacuvar:Path {\n  ResultFileName path.tsr\n  AnalyzeMode Pore\n  Direction 2\n  NumberOfPaths 1\n}\n"
                "</Macro>\n");
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Pores.tmc"}, folder + "/settings", 240000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* command : {"Lacuvar:ChordLengthDistribution", "Lacuvar:EDT", "Lacuvar:BubblePoint", "Lacuvar:Path"})
        EXPECT_TRUE(run.output.contains(QStringLiteral("Successfully executed %1.").arg(QLatin1String(command))))
            << command << "\n" << run.output.toStdString();

    // Bubble point: d = 2r, P = 2 gamma / r.
    SettingsMap bubble = ResultInfo(folder + "/bubble.tsr").getResultMap();
    EXPECT_DOUBLE_EQ(bubble.getDouble("Diameter"), 1e-5);
    EXPECT_DOUBLE_EQ(bubble.getDouble("Pressure"), 29100.0);
    // The path: the whole tube, as long as the box.
    SettingsMap path = ResultInfo(folder + "/path.tsr").getResultMap();
    ASSERT_FALSE(path.getDoubleVector("Diameter").empty());
    EXPECT_NEAR(path.getDoubleVector("Diameter")[0], 10e-6, 1e-6);
    EXPECT_NEAR(path.getDoubleVector("Length")[0], 16e-6, 1e-12);

    const auto headerOf = [](const QString& file, const char* tag) {
        TufFile tuf(file);
        EXPECT_TRUE(tuf.open(TufFile::readMode)) << tuf.getErrorMessage();
        EXPECT_EQ(tuf.getVersionTag(), tag);
        const std::int32_t length = tuf.getHeaderLength();
        tuf.close();
        return QString::number(length);
    };
    SettingsMap edt = ResultInfo(folder + "/edt.tsr").getResultMap();
    const QString distances = folder + "/edt/" + edt.getString("DistanceMapFile");
    const QString chords = folder + "/chords/PerVoxelChordLengths.tcf";

    // The chord field: every pore voxel lies on one chord of 16 voxels along
    // z, the solid on none. The distance image: scipy's exact transform of
    // the pore. The trajectory: from the inlet face to the outlet along the
    // axis, nz + 2 points.
    const QString code = QStringLiteral(R"(
import os, sys
import numpy as np
try:
    from scipy import ndimage
except ImportError:
    sys.exit(3)
raw, chords, chordHeader, dst, dstHeader, tpt = sys.argv[1:7]
pore = np.fromfile(raw, dtype=np.uint8).reshape(16, 24, 24) == 0
field = np.fromfile(chords, dtype='<f4', offset=int(chordHeader)).reshape(16, 24, 24)
assert np.array_equal(field, np.where(pore, np.float32(16e-6), np.float32(0))), field[0, 12]
d = np.fromfile(dst, dtype='<f8', offset=int(dstHeader)).reshape(16, 24, 24)
ref = ndimage.distance_transform_edt(pore)
assert np.abs(d - ref).max() < 1e-12, np.abs(d - ref).max()
rows = np.dtype([('id', '<i4'), ('p', '<f8', 3), ('t', '<f8'), ('s', '<i4')])
start = os.path.getsize(tpt) - 8 - 18 * rows.itemsize
r = np.fromfile(tpt, dtype=rows, offset=start + 8)
assert r['p'][0, 2] == 0.0, r['p'][0]
assert abs(r['p'][-1, 2] - 16e-6) < 1e-12, r['p'][-1]
assert np.allclose(r['p'][1:-1, :2], 12.5e-6, atol=1e-6), r['p'][:, :2]
)");
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral(TESSARO_PYTHON),
                 {"-c", code, folder + "/tube.raw", chords, headerOf(chords, "TCF1"), distances,
                  headerOf(distances, "DST1"), folder + "/path/trajectories.tpt"});
    ASSERT_TRUE(python.waitForFinished(60000));
    if (python.exitCode() == 3)
        GTEST_SKIP() << "scipy is not available";
    EXPECT_EQ(python.exitCode(), 0) << python.readAll().toStdString();
}

}  // namespace
}  // namespace tessaro
