/*
 * Runs the application as a separate process on a macro that packs spheres, then checks the files
 * it leaves behind: the log with the dispatcher call, the packer's folder Pack, the saved object
 * list and the voxel structure. The density in Pack/result.txt is the reference for both the
 * command's result file and a voxel count in Python, which comes last and is skipped without
 * numpy.
 */
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// 400 equal spheres of 0.1 mm, 16 voxels across, in a box of 120 voxels.
const char* const packingMacro =
    "<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
    "Psammel:RozoDezovaz {\n  ResultFileName Pack.tsr\n  NumberOfBalls 400\n  NumberOfMaxSteps 100000\n"
    "  MaximalTime 0.01\n  PackingDensity 0.55\n  RandomSeed 3\n  SphereDrawType 1\n  MaterialMode MaterialID\n"
    "  MaterialIDMode MaterialIDPerObjectType\n  NX 120\n  NY 120\n  NZ 120\n  VoxelLength 6.25e-06\n"
    "  <SizeDistribution>\n    Probability 1\n    Diameter 0.0001\n    MaterialIDs 1\n  </SizeDistribution>\n}\n"
    "Tessaro:SaveFile {\n  FileName pack.tst\n}\nTessaro:SaveFile {\n  FileName pack.tad\n}\n</Macro>\n";

// A file that cannot be opened gives an empty array, so a missing output shows up as a failed
// comparison.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The packer through the dispatcher beside the application, PATH untouched:
// the spheres it packed are installed and saved, its density is the
// command's result and numpy counts the same solid in the saved structure.
TEST(StipavoProgramTest, MacroPacksFourHundredSpheresAndSavesThem)
{
    const QString folder = QString::fromStdString((testing::testDir() / "packprogram").string());
    QDir().mkpath(folder);
    QFile macro(folder + "/pack.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(packingMacro);
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "pack.tmc"}, folder + "/settings", 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Psammel:RozoDezovaz.")) << run.output.toStdString();

    // The dispatcher beside the application got exactly these arguments.
    const QStringList logs = QDir(folder + "/settings/log").entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QString log = QString::fromUtf8(bytes(folder + "/settings/log/" + logs[0]));
    EXPECT_TRUE(log.contains(QRegularExpression("Executing \\S*/TS2017_externals\\.sh local rozodezovaz Pack\\.pde 1\n")))
        << log.toStdString();
    // 0.0001 has no exact double; the trailing digits are those of the nearest one, which shows
    // that the diameter was passed on without rounding.
    EXPECT_EQ(bytes(folder + "/Pack/Pack.tsd"), QByteArray("0.00010000000000000000479 400 1\n"));
    const QString objects = QString::fromUtf8(bytes(folder + "/pack.tad"));
    EXPECT_EQ(objects.count(QRegularExpression(QStringLiteral("\\bType +Sphere\\b"))), 400);
    double density = 0.0;
    // For an empty or missing result.txt sscanf returns EOF instead of 1, and the test stops
    // before density is used.
    ASSERT_EQ(std::sscanf(bytes(folder + "/Pack/result.txt").constData(), "%lf", &density), 1);
    const QString result = QString::fromUtf8(bytes(folder + "/Pack.tsr"));
    EXPECT_TRUE(result.contains(QRegularExpression("PackingDensity +" + QString::number(density, 'g', 10))))
        << result.toStdString();
    EXPECT_TRUE(result.contains(QRegularExpression("PlotTitle +Convergence\n")));

    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "no Python with numpy";
    // The header is 4 bytes of magic and four little-endian 32-bit numbers, so the data starts at
    // byte 20 and ends at offset. It holds byte pairs of run length and value: 3 0 2 1 expands to
    // 0 0 0 1 1, a solid fraction of 0.4.
    const QString script = QStringLiteral(
        "import struct, numpy\n"
        "data = open('pack.tst', 'rb').read()\n"
        "assert data[:4] == b'tst1'\n"
        "offset, nx, ny, nz = struct.unpack('<4I', data[4:20])\n"
        "runs = numpy.frombuffer(data[20:offset], dtype=numpy.uint8).reshape(-1, 2)\n"
        "v = numpy.repeat(runs[:, 1], runs[:, 0].astype(numpy.int64))\n"
        "assert v.size == nx * ny * nz\n"
        "print(nx, ny, nz, numpy.count_nonzero(v) / v.size)\n");
    QProcess python;
    python.setWorkingDirectory(folder);
    python.start(QString::fromUtf8(TESSARO_PYTHON), {QStringLiteral("-c"), script});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList values = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    // If an assert in the script fails, nothing is printed and splitting the empty text gives one
    // item, not four; the Python error is then shown.
    ASSERT_EQ(values.size(), 4) << python.readAllStandardError().toStdString();
    EXPECT_EQ(values[0].toInt(), 120);
    // Voxels only approximate the round surfaces, hence the tolerance.
    EXPECT_NEAR(values[3].toDouble(), density, 0.02);
}

}  // namespace
}  // namespace tessaro
