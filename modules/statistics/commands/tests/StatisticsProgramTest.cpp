// The desktop application in command-line mode runs the fibre identification
// and the curvature script from macros, as a user's batch run does.
#include "core/results/ResultInfo.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

constexpr double kProgramVoxel = 1e-6;

// Four straight cylinders of radius 4 voxels along x.
void writeFibres(const QString& path)
{
    VG grid;
    grid.resize(48, 28, 28);
    const double centres[4][2] = {{7, 7}, {21, 7}, {7, 21}, {21, 21}};
    for (int z = 0; z < 28; ++z)
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 48; ++x)
                for (const auto& c : centres) {
                    const double dy = y + 0.5 - c[0], dz = z + 0.5 - c[1];
                    if (dy * dy + dz * dz <= 16.0)
                        grid.set(x, y, z, 1);
                }
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    for (std::size_t id = 1; id < materials.size(); ++id)
        materials[id].setManualSolid();
    VolumeFileTST file(path);
    file.setConstituentMaterials(materials);
    ASSERT_TRUE(file.writeStructure(grid, kProgramVoxel));
}

void writeMacro(const QString& path, const QString& commands)
{
    QFile macro(path);
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName fibres.tst\n}\n" +
                 commands + "</Macro>\n")
                    .toUtf8());
}

// A macro block generating fibres of one diameter and length (metres), with
// the given orientation block lines, up to a solid volume percentage, in an
// n³ periodic box of 1 µm voxels.
QString createFibres(int n, double diameter, double length,
                     const QString& orientation = QStringLiteral("Type Isotropic"), int percentage = 12)
{
    return QStringLiteral(
               "Nemavo:CreateTAD {\n"
               "<Domain>\nDomainMode VoxelNumber\nNX %1\nNY %1\nNZ %1\nVoxelLength 1e-06\nPeriodicX true\n"
               "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
               "</Material>\n</Domain>\n"
               "MaximalTime 60\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
               "SolidVolumePercentage %5\nRandomSeed 7\nSaveStructure false\nResultFileName Created.tsr\n"
               "NumberOfGenerators 1\n"
               "<Generator1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 1\n"
               "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
               "DiameterLengthCoupling false\nIsRounded false\n"
               "<DiameterDistribution>\nType 0\nValue %2\n</DiameterDistribution>\n"
               "<LengthDistribution>\nType 0\nValue %3\n</LengthDistribution>\n"
               "<OrientationDistribution>\n%4\n</OrientationDistribution>\n"
               "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator1>\n"
               "}\n")
        .arg(n)
        .arg(diameter)
        .arg(length)
        .arg(orientation)
        .arg(percentage);
}

const char* const kIdentify = "Substrel:IdentifyFibers {\n  MinimalDiameter %1\n  FileName Fibres.tsr\n"
                              "  PeriodicX false\n  PeriodicY false\n  PeriodicZ false\n}\n";
const char* const kCurvature = "Filomant:FiberCurvatureEstimator {\n  ResultFileName Curv.tsr\n"
                               "  FiberDiameter 8e-06\n  GenerateReport false\n  UseTAD false\n}\n";

class StatisticsProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testing::testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        project = root / "project";
        fs::create_directories(project);
        folder = QString::fromStdString(project.string());
        writeFibres(folder + "/fibres.tst");
    }

    testing::AppProgramRun run(const QString& program, const QString& commands)
    {
        writeMacro(folder + "/run.tmc", commands);
        return testing::runAppProgram(program, folder, {"-s", "run.tmc"},
                                      QString::fromStdString((root / "settings").string()), 120000);
    }

    fs::path root;
    fs::path project;
    QString folder;
};

TEST_F(StatisticsProgramTest, MacroIdentifiesFibresAndMeasuresTheRidgeCurvature)
{
    const testing::AppProgramRun result =
        run(QString::fromUtf8(TESSARO_APP_PROGRAM), QString::fromLatin1(kIdentify).arg(0) + kCurvature);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("Successfully executed Substrel:IdentifyFibers."))
        << result.output.toStdString();
    const ResultInfo info(folder + "/Fibres.tsr");
    ASSERT_TRUE(info.isValid());
    SettingsMap values = info.getResultMap();
    EXPECT_NEAR(values.getDouble("FiberRadius"), 4 * kProgramVoxel, 0.5 * kProgramVoxel);
    EXPECT_GE(values.getDoubleVector("OrientationTensor").at(0), 0.8);
    EXPECT_TRUE(QFileInfo::exists(folder + "/Fibres/Fibres.tad"));

    // The script ran on the skeleton of the ridge structure.
    QFile curvature(folder + "/Curv/curvature.txt");
    ASSERT_TRUE(curvature.open(QIODevice::ReadOnly)) << result.output.toStdString();
    EXPECT_TRUE(curvature.readAll().startsWith("Source skeleton\n"));
}

TEST_F(StatisticsProgramTest, RefusedParametersAndAMissingScriptEndTheRunWithExitCodeOne)
{
    const struct
    {
        QString commands;
        const char* message;
        const char* resultFile;
    } cases[] = {
        {QString::fromLatin1(kIdentify).arg(-1e-6), "The minimal pore diameter can not be negative.", "Fibres.tsr"},
        {QString::fromLatin1(kCurvature).replace("UseTAD false", "UseTAD true"), "No TAD data in memory to do this.",
         "Curv/curvature.txt"},
        {QStringLiteral("Filomant:FiberParameterEstimator {\n  ResultFileName O.tsr\n  AnalyzeMode Solid\n"
                        "  NumberOfOrientationTensorsX 1\n  NumberOfOrientationTensorsY 1\n"
                        "  NumberOfOrientationTensorsZ 1\n  Method PCA\n  WinSizeAutomatic 0\n  WinSize 64\n"
                        "  WriteTOF false\n}\n"),
         "Window size is larger than structure in one or more dimensions.", "O.tsr"},
    };
    for (const auto& c : cases) {
        const testing::AppProgramRun result = run(QString::fromUtf8(TESSARO_APP_PROGRAM), c.commands);
        EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains(QString::fromLatin1(c.message))) << result.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + c.resultFile)) << c.resultFile;
    }

    // A copy of the program whose installation lacks the scripting modules.
    const fs::path install = root / "bin";
    fs::create_directories(install / "Python");
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    fs::copy_file(TESSARO_APP_PROGRAM, install / "tessaro2017", fs::copy_options::overwrite_existing);
    fs::create_directory_symlink(built / "Python" / "ts", install / "Python" / "ts");
    for (const char* data : {"ExpertSettings", "HtmlSplashScreens", "CaseStudies"})
        if (fs::exists(built / data))
            fs::create_directory_symlink(built / data, install / data);
    const testing::AppProgramRun result = run(QString::fromStdString((install / "tessaro2017").string()), kCurvature);
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("Python/tsmodules/skeletonAnalyzer.py' does not exist."))
        << result.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/Curv/curvature.txt"));
}

// Fibres generated by the macro itself, isotropic or all along x: both
// methods give the closed-form tensor, I/3 or e_x e_x (80³ voxels, about 170
// short fibres of 4 µm, so the sampling spread of an isotropic diagonal entry
// is about 0.02).
TEST_F(StatisticsProgramTest, GeneratedFibresGiveTheirOrientationTensorByBothMethods)
{
    const QString estimate = QStringLiteral(
        "Filomant:FiberParameterEstimator {\n  ResultFileName %1.tsr\n  AnalyzeMode Solid\n"
        "  NumberOfOrientationTensorsX 1\n  NumberOfOrientationTensorsY 1\n  NumberOfOrientationTensorsZ 1\n"
        "  Method %1\n  WinSizeAutomatic 0\n  WinSize 16\n  WriteTOF false\n}\n");
    const double third = 1.0 / 3.0;
    const struct
    {
        const char* orientation;
        double length;
        int percentage;
        std::array<double, 3> diagonal;
        double tolerance;
    } cases[] = {
        {"Type Isotropic", 3e-05, 12, {third, third, third}, 0.05},
        // As long as the periodic box: every window holds whole bars, no
        // short end pieces whose principal axis lies across the fibre.
        {"Type GivenDirection\nDirection 1,0,0", 8e-05, 12, {1, 0, 0}, 0.05},
    };
    for (const auto& c : cases) {
        // Each row in a project of its own, so no result of another row is read.
        const QString rowFolder = folder + "/" + QString::number(&c - cases);
        ASSERT_TRUE(QDir().mkpath(rowFolder));
        QFile macro(rowFolder + "/run.tmc");
        ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
        macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" +
                     createFibres(80, 4e-06, c.length, QString::fromLatin1(c.orientation), c.percentage) + estimate.arg("PCA") +
                     estimate.arg("SLD") + "</Macro>\n")
                        .toUtf8());
        macro.close();
        const testing::AppProgramRun result =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), rowFolder, {"-s", "run.tmc"},
                                   QString::fromStdString((root / "settings").string()), 240000);
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
        for (const char* method : {"PCA", "SLD"}) {
            const ResultInfo info(rowFolder + "/" + method + ".tsr");
            ASSERT_TRUE(info.isValid()) << method;
            SettingsMap values = info.getResultMap();
            values.push(QStringLiteral("Block_X0_Y0_Z0"));
            const std::vector<double> t = values.getDoubleVector("OrientationTensor");
            ASSERT_EQ(t.size(), 9u) << method;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(t[std::size_t(3 * i + j)], i == j ? c.diagonal[std::size_t(i)] : 0.0, c.tolerance)
                        << c.orientation << " " << method << " entry " << i << j;
        }
    }
}

TEST_F(StatisticsProgramTest, GeneratedEightMicronFibresGiveTheirAverageDiameter)
{
    QFile macro(folder + "/run.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" + createFibres(80, 8e-06, 6e-05) +
                 "Filomant:FiberDiameterEstimator {\n  ResultFileName Diameters.tsr\n  AnalyzeMode Solid\n}\n"
                 "</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun result =
        testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "run.tmc"},
                               QString::fromStdString((root / "settings").string()), 240000);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    const ResultInfo info(folder + "/Diameters.tsr");
    ASSERT_TRUE(info.isValid());
    EXPECT_NEAR(info.getResultMap().getDouble("AverageDiameter"), 8e-6, 0.1 * 8e-6);
}

}  // namespace
}  // namespace tessaro
