/*
 * Writes a macro file, runs the console program on it, and judges the run by its exit code, its
 * output text and the files it leaves behind. Each test works in its own subfolder of the test
 * directory, which holds the macro, the settings and the results, so the two runs do not mix their
 * files. The first test follows a generation through to the saved structure and its report. The
 * second feeds a similar macro with one bad value and expects a refusal with nothing saved.
 */
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tessaro {
namespace {

// The fibre module's generation command, run by the console program from a
// macro, creates a structure of fibres and spheres and saves it with its
// objects.
TEST(TadCreateMacroTest, CommandLineMacroGeneratesAndSavesStructure)
{
    const QString folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/macro");
    // mkpath also returns true when the folder already exists, so only a folder that cannot be
    // made stops the test.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile macro(folder + "/create.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
    // The adjacent literals join into one string without separators, so each line of the macro
    // needs its own \n, also at the end of a literal. With voxels of 1e-06 the fibres are 3 voxels
    // wide and 15 long and the spheres 5 wide, so they fit into the 24 x 24 x 24 domain.
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\n"
                "Nemavo:CreateTAD {\n"
                "<Domain>\nDomainMode VoxelNumber\nNX 24\nNY 24\nNZ 24\nVoxelLength 1e-06\nPeriodicX true\n"
                "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
                "</Material>\n</Domain>\n"
                "MaximalTime 0.01\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
                "SolidVolumePercentage 10\nRandomSeed 5\nSaveStructure true\nResultFileName Fibres.tsr\n"
                "NumberOfGenerators 2\n"
                "<Generator1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 0.5\n"
                "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
                "DiameterLengthCoupling false\nIsRounded false\n"
                "<DiameterDistribution>\nType 0\nValue 3e-06\n</DiameterDistribution>\n"
                "<LengthDistribution>\nType 0\nValue 1.5e-05\n</LengthDistribution>\n"
                "<OrientationDistribution>\nType Isotropic\n</OrientationDistribution>\n"
                "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator1>\n"
                "<Generator2>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 0.5\n"
                "SpecificWeight 2.58\nType SphereGenerator\n"
                "<DiameterDistribution>\nType 0\nValue 5e-06\n</DiameterDistribution>\n</Generator2>\n"
                "}\n</Macro>\n");
    // QFile buffers what it writes, so the file is closed before the program reads it; otherwise
    // the program could find a macro that is empty or cut short.
    macro.close();

    // The macro is named relative to the folder passed here, and the result file name inside it
    // has no path either; the checks below look for the report and the structure under this
    // folder.
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "create.tmc"}, folder + "/settings", 20000);
    const QString& output = run.output;
    EXPECT_EQ(run.exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Successfully executed Nemavo:CreateTAD.")) << output.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/Fibres.tsr"));
    // The structure lies in a folder named like the result file without its ending: Fibres.tsr
    // goes with Fibres/.
    const QStringList saved = QDir(folder + "/Fibres").entryList({"structure*"}, QDir::Files);
    // This has to be an ASSERT: front() below needs a list that is not empty, so the test must
    // stop here when no structure file was saved.
    ASSERT_EQ(saved.size(), 1) << output.toStdString();
    // The objects describe the structure, so they are saved with it.
    EXPECT_TRUE(saved.front().endsWith(".tad")) << saved.front().toStdString();
    QFile result(folder + "/Fibres.tsr");
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(result.readAll());
    EXPECT_TRUE(report.contains("Type1OrientationTensor")) << report.left(2000).toStdString();
    // Generator 1 makes fibres, which have a direction, and generator 2 makes spheres, which have
    // none, so an orientation tensor is expected for type 1 only.
    EXPECT_FALSE(report.contains("Type2OrientationTensor"));
}

// A fibre diameter that is not a number is refused before the run: the
// program ends at once with the message and exit code 1, although the macro
// allows an hour of run time.
TEST(TadCreateMacroTest, CommandLineMacroRefusesANaNFibreDiameter)
{
    const QString folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/nan");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile macro(folder + "/create.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
    // Unlike the macro above, this one has a single generator with probability 1, a longer time
    // limit and the fibre diameter NaN. The other fibre values are those of the run that succeeds,
    // so the refusal has to come from the diameter.
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\n"
                "Nemavo:CreateTAD {\n"
                "<Domain>\nDomainMode VoxelNumber\nNX 24\nNY 24\nNZ 24\nVoxelLength 1e-06\nPeriodicX true\n"
                "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
                "</Material>\n</Domain>\n"
                "MaximalTime 1\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
                "SolidVolumePercentage 10\nRandomSeed 5\nSaveStructure true\nResultFileName Fibres.tsr\n"
                "NumberOfGenerators 1\n"
                "<Generator1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 1\n"
                "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
                "DiameterLengthCoupling false\nIsRounded false\n"
                "<DiameterDistribution>\nType 0\nValue NaN\n</DiameterDistribution>\n"
                "<LengthDistribution>\nType 0\nValue 1.5e-05\n</LengthDistribution>\n"
                "<OrientationDistribution>\nType Isotropic\n</OrientationDistribution>\n"
                "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator1>\n"
                "}\n</Macro>\n");
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "create.tmc"}, folder + "/settings", 20000);
    const QString& output = run.output;
    EXPECT_EQ(run.exitCode, 1) << output.toStdString();
    // The macro writes NaN and the message prints nan with the unit m, so the expected text shows
    // the parsed value and not the macro's own spelling.
    EXPECT_TRUE(output.contains("Diameter must be a number: found nan m")) << output.toStdString();
    EXPECT_FALSE(output.contains("Successfully executed Nemavo:CreateTAD.")) << output.toStdString();
    // A result file here would mean that the command had gone on to save in spite of the refusal.
    EXPECT_FALSE(QFile::exists(folder + "/Fibres.tsr"));
}

} // namespace
} // namespace tessaro
