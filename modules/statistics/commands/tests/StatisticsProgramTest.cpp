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
#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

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
// the given orientation block lines, up to a solid volume percentage, in a
// periodic box of n voxels of 1 µm. Further diameters add generators of the
// same probability, length and orientation.
QString createFibres(const std::array<int, 3>& n, double diameter, double length,
                     const QString& orientation = QStringLiteral("Type Isotropic"), int percentage = 12,
                     const std::vector<double>& moreDiameters = {})
{
    std::vector<double> diameters{diameter};
    diameters.insert(diameters.end(), moreDiameters.begin(), moreDiameters.end());
    QString generators;
    for (std::size_t k = 0; k < diameters.size(); ++k)
        generators += QStringLiteral(
                          "<Generator%1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability %2\n"
                          "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
                          "DiameterLengthCoupling false\nIsRounded false\n"
                          "<DiameterDistribution>\nType 0\nValue %3\n</DiameterDistribution>\n"
                          "<LengthDistribution>\nType 0\nValue %4\n</LengthDistribution>\n"
                          "<OrientationDistribution>\n%5\n</OrientationDistribution>\n"
                          "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator%1>\n")
                          .arg(k + 1)
                          .arg(1.0 / double(diameters.size()))
                          .arg(diameters[k])
                          .arg(length)
                          .arg(orientation);
    return QStringLiteral(
               "Nemavo:CreateTAD {\n"
               "<Domain>\nDomainMode VoxelNumber\nNX %1\nNY %2\nNZ %3\nVoxelLength 1e-06\nPeriodicX true\n"
               "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
               "</Material>\n</Domain>\n"
               "MaximalTime 60\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
               "SolidVolumePercentage %4\nRandomSeed 7\nSaveStructure false\nResultFileName Created.tsr\n"
               "NumberOfGenerators %5\n")
               .arg(n[0])
               .arg(n[1])
               .arg(n[2])
               .arg(percentage)
               .arg(diameters.size()) +
           generators + "}\n";
}

// The material block of the statistics commands for generated glass
// fibres: ID 0 the fluid, IDs 1 and 2 (overlaps) glass of 2580 kg/m^3.
const char* const kGlassMaterials =
    "  <ConstituentMaterials>\n    Temperature 293.15 [K]\n"
    "    <Material00>\n      Name Air\n      Type Fluid\n    </Material00>\n"
    "    <Material01>\n      Name Glass\n      Type Solid\n"
    "      <SolidProperties>\n        Density 2580 [kg/m^3]\n      </SolidProperties>\n    </Material01>\n"
    "    <Material02>\n      Name Glass\n      Type Solid\n"
    "      <SolidProperties>\n        Density 2580 [kg/m^3]\n      </SolidProperties>\n    </Material02>\n"
    "  </ConstituentMaterials>\n";
constexpr double kGlassDensity = 2580.0;

// Layer statistics along z; the zones file needs a method with ramps.
QString layerStatistics(const QString& result, const QString& background = QStringLiteral("Pore"))
{
    return QStringLiteral("Substrel:SaveStatistics {\n  BackgroundMode %2\n%3  DirectionX false\n"
                          "  DirectionY false\n  DirectionZ true\n  AnalyzeLayerThickness true\n  Method 1\n"
                          "  WriteFile true\n  ResultFileName %1\n}\n")
        .arg(result, background,
             background == QLatin1String("GivenID") ? QStringLiteral("  BackgroundID 0\n") : QString());
}

// Grammage maps (or another statistic) of all three directions.
QString twoDimStatistics(const QString& result, const QString& mode = QStringLiteral("Grammage"), int bins = 10,
                         const QString& lengthMode = QStringLiteral("VoxelLength"), int length = 2)
{
    return QStringLiteral("Substrel:2DStatistics {\n  StatisticMode %2\n  MaterialMode AllMaterials\n"
                          "  MaterialIDs 1\n  LengthMode %4\n  Length %5\n  DirectionX true\n  DirectionY true\n"
                          "  DirectionZ true\n  NumberOfBins %3\n  ResultFileName %1\n")
               .arg(result, mode)
               .arg(bins)
               .arg(lengthMode)
               .arg(length) +
           kGlassMaterials + "}\n";
}

// Figures of the statistics reference script, or a failure with its reason.
QStringList reference(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON),
                  QStringList{QString::fromUtf8(TESSARO_SOURCE_DIR) +
                              QStringLiteral("/modules/statistics/commands/tests/statistics_reference.py")} +
                      arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified().split(' ', Qt::SkipEmptyParts);
}

bool hasScipy()
{
    return QProcess::execute(QStringLiteral(TESSARO_PYTHON), {"-c", "import scipy.ndimage"}) == 0;
}

// Result maps hold 10 significant digits: half a unit of the last one.
constexpr double kMapDigits = 5e-10;

double relative(double a, double b)
{
    return std::abs(a - b) / std::abs(b);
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

    // Runs a macro of the given commands, without the fibre file, in the project.
    testing::AppProgramRun runMacro(const QString& commands)
    {
        QFile macro(folder + "/run.tmc");
        EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
        macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" + commands + "</Macro>\n")
                        .toUtf8());
        macro.close();
        return testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "run.tmc"},
                                      QString::fromStdString((root / "settings").string()), 240000);
    }

    fs::path root;
    fs::path project;
    QString folder;
};

// Straight generated fibres of 8 µm along x, as long as the periodic box and
// sparse enough to cross seldom: radius 4 voxels.
TEST_F(StatisticsProgramTest, MacroIdentifiesFibresAndMeasuresTheRidgeCurvature)
{
    const testing::AppProgramRun result =
        runMacro(createFibres({48, 40, 40}, 8e-06, 4.8e-05, QStringLiteral("Type GivenDirection\nDirection 1,0,0"), 8) +
                 QString::fromLatin1(kIdentify).arg(0).replace("false", "true") + kCurvature);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("Successfully executed Substrel:IdentifyFibers."))
        << result.output.toStdString();
    const ResultInfo info(folder + "/Fibres.tsr");
    ASSERT_TRUE(info.isValid());
    SettingsMap values = info.getResultMap();
    EXPECT_NEAR(values.getDouble("FiberRadius"), 4 * kProgramVoxel, 0.5 * kProgramVoxel);
    const std::vector<double> t = values.getDoubleVector("OrientationTensor");
    ASSERT_EQ(t.size(), 9u);
    // Fibres along x: the tensor e_x e_x.
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_NEAR(t[k], k == 0 ? 1.0 : 0.0, 0.05) << "entry " << k / 3 << k % 3;
    EXPECT_TRUE(QFileInfo::exists(folder + "/Fibres/Fibres.tad"));

    // The script ran on the skeleton of the ridge structure.
    QFile curvature(folder + "/Curv/curvature.txt");
    ASSERT_TRUE(curvature.open(QIODevice::ReadOnly)) << result.output.toStdString();
    EXPECT_TRUE(curvature.readAll().startsWith("Source skeleton\n"));
}

TEST_F(StatisticsProgramTest, RefusedParametersAndAMissingScriptEndTheRunWithExitCodeOne)
{
    // The material choice lines of the two fibre estimators.
    const auto diameter = [](const char* choice) {
        return QStringLiteral("Filomant:FiberDiameterEstimator {\n  ResultFileName D.tsr\n%1}\n")
            .arg(QString::fromLatin1(choice));
    };
    const auto orientation = [](const char* choice, int tensorsX = 1) {
        return QStringLiteral("Filomant:FiberParameterEstimator {\n  ResultFileName O.tsr\n%1"
                              "  NumberOfOrientationTensorsX %2\n  NumberOfOrientationTensorsY 1\n"
                              "  NumberOfOrientationTensorsZ 1\n  Method PCA\n  WinSizeAutomatic 0\n  WinSize 16\n"
                              "  WriteTOF false\n}\n")
            .arg(QString::fromLatin1(choice))
            .arg(tensorsX);
    };
    const struct
    {
        QString commands;
        const char* message;
        const char* resultFile;
        bool loaded = true;  // false: no structure in memory
        // 2: refused by the parameter check, which runs when the macro is checked.
        int exitCode = 1;
    } cases[] = {
        {QString::fromLatin1(kIdentify).arg(-1e-6), "The minimal pore diameter can not be negative.", "Fibres.tsr"},
        {QString::fromLatin1(kCurvature).replace("UseTAD false", "UseTAD true"), "No TAD data in memory to do this.",
         "Curv/curvature.txt"},
        {QStringLiteral("Filomant:FiberParameterEstimator {\n  ResultFileName O.tsr\n  AnalyzeMode Solid\n"
                        "  NumberOfOrientationTensorsX 1\n  NumberOfOrientationTensorsY 1\n"
                        "  NumberOfOrientationTensorsZ 1\n  Method PCA\n  WinSizeAutomatic 0\n  WinSize 64\n"
                        "  WriteTOF false\n}\n"),
         "Window size is larger than structure in one or more dimensions.", "O.tsr"},
        {layerStatistics(QStringLiteral("L.tsr"), QStringLiteral("Voxels")),
         "The 'BackgroundMode' must be 'GivenID' or 'Pore'.", "L.tsr"},
        {twoDimStatistics(QStringLiteral("M.tsr"), QStringLiteral("Grammage"), 0), "The NumberOfBins must be at least 1.",
         "M.tsr"},
        {twoDimStatistics(QStringLiteral("M.tsr"), QStringLiteral("Grammage"), 10, QStringLiteral("GivenLength"), 0),
         "The raster length in voxel must be positive.", "M.tsr"},
        {twoDimStatistics(QStringLiteral("M.tsr"), QStringLiteral("NumberOfObjects")),
         "No analytic data in memory to analyze the number of objects.", "M.tsr"},
        // The fibres' material 1 of no type.
        {QStringLiteral("Substrel:StructureInformation {\n  ResultFileName I.tsr\n  <ConstituentMaterials>\n"
                        "    Temperature 293.15 [K]\n    <Material00>\n      Name Air\n      Type Fluid\n"
                        "    </Material00>\n    <Material01>\n      Type Undefined\n    </Material01>\n"
                        "  </ConstituentMaterials>\n}\n"),
         "The 'Type' of material 1 is 'Undefined'.", "I.tsr"},
        {QStringLiteral("Substrel:StructureInformation {\n  ResultFileName I.tsr\n") +
             QString::fromLatin1(kGlassMaterials).replace("Density 2580 [kg/m^3]", "Density NotDefined") + "}\n",
         "The 'Density' of material 'Glass' is not defined.", "I.tsr"},
        {twoDimStatistics(QStringLiteral("M.tsr"), QStringLiteral("Thickness")),
         "The StatisticMode must be 'Grammage', 'SolidVolumeFraction' or 'NumberOfObjects'.", "M.tsr"},
        {twoDimStatistics(QStringLiteral("M.tsr")).replace("MaterialMode AllMaterials", "MaterialMode Glass"),
         "The MaterialMode must be 'AllMaterials' or 'SelectedMaterials'.", "M.tsr"},
        {twoDimStatistics(QStringLiteral("M.tsr"), QStringLiteral("Grammage"), 10, QStringLiteral("Voxels")),
         "The LengthMode must be 'VoxelLength' or 'GivenLength'.", "M.tsr"},
        // The fibres are 48 x 28 x 28 voxels: 28 is the largest raster length
        // that fits across every selected direction.
        {twoDimStatistics(QStringLiteral("M.tsr"), QStringLiteral("Grammage"), 10, QStringLiteral("GivenLength"), 29),
         "The raster length must be smaller than the minimal perpendicular domain size in voxel.", "M.tsr"},
        {layerStatistics(QStringLiteral("L.tsr")), "No geometry created yet.", "L.tsr", false},
        {QStringLiteral("Substrel:StructureInformation {\n  ResultFileName I.tsr\n") + kGlassMaterials + "}\n",
         "No geometry created yet.", "I.tsr", false},
        {twoDimStatistics(QStringLiteral("M.tsr")), "No geometry created yet.", "M.tsr", false},
        {QStringLiteral("Substrel:ComponentAnalysis {\n  ComponentMode 0\n  NeighborhoodMode 0\n"
                        "  ResultFileName C.tsr\n  WriteVG32 true\n}\n"),
         "No geometry in memory to analyze.", "C.tsr", false},
        {diameter("  AnalyzeMode Voxels\n"),
         "The 'AnalyzeMode' must be 'Pore', 'Solid', 'ChosenMaterial' or 'ChosenMaterialIDs'.", "D.tsr", true, 2},
        {diameter("  AnalyzeMode ChosenMaterialIDs\n  MaterialIDs 1,16\n"),
         "Analyze materialID values must be in range [0:15].", "D.tsr", true, 2},
        // The fibres are material 1 in material 0.
        {diameter("  AnalyzeMode ChosenMaterialIDs\n  MaterialIDs 5\n"),
         "'Material to Analyze' not found in the current structure.", "D.tsr"},
        {diameter("  AnalyzeMode ChosenMaterialIDs\n  MaterialIDs 0,1\n"),
         "The current structure contains only the 'Material to Analyze'.", "D.tsr"},
        {diameter("  AnalyzeMode Solid\n"), "You need a structure in memory to do this.", "D.tsr", false},
        {orientation("  AnalyzeMode Solid\n", 0), "Number of orientation tensors must be > 0 in all axes", "O.tsr",
         true, 2},
        {orientation("  AnalyzeMode ChosenMaterialIDs\n  MaterialIDs 5\n"),
         "'Material to Analyze' not found in the current structure.", "O.tsr"},
        {QString::fromLatin1(kIdentify).arg(0), "No vg in memory to analyze.", "Fibres.tsr", false},
        // 8 µm fibres in a box 10 voxels thick: the estimate 3 r + 1 = 13 exceeds nz.
        {createFibres({48, 40, 10}, 8e-06, 4.8e-05, QStringLiteral("Type GivenDirection\nDirection 1,0,0"), 8) +
             orientation("  AnalyzeMode Solid\n").replace("WinSizeAutomatic 0", "WinSizeAutomatic 1"),
         "Estimated window size (13) is larger than structure in one or more dimensions.", "O.tsr", false},
    };
    for (const auto& c : cases) {
        const testing::AppProgramRun result =
            c.loaded ? run(QString::fromUtf8(TESSARO_APP_PROGRAM), c.commands) : runMacro(c.commands);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output.toStdString();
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

// Fibres generated by the macro itself, isotropic, all along x or in the xy
// plane: both methods give the closed-form tensor, I/3, e_x e_x or
// diag(1/2, 1/2, 0) (80³ voxels, about 170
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
        double diameter, length;
        int percentage;
        std::array<double, 3> diagonal;
        double tolerance;
    } cases[] = {
        {"Type Isotropic", 4e-06, 3e-05, 12, {third, third, third}, 0.05},
        // As long as the periodic box: every window holds whole bars, no
        // short end pieces whose principal axis lies across the fibre.
        {"Type GivenDirection\nDirection 1,0,0", 4e-06, 8e-05, 12, {1, 0, 0}, 0.05},
        // In-plane angles uniform over half a turn: diag(1/2, 1/2, 0). Pieces
        // cut short at window faces and chords across a fibre lend T_zz a
        // share that grows with the diameter (0.12 by PCA for 4 µm fibres),
        // so these are thin, long and sparse.
        {"Type InXYPlane\n<InPlaneAngle>\nType 1\nLowerBound 0\nUpperBound 180\n</InPlaneAngle>", 2e-06, 8e-05,
         6, {0.5, 0.5, 0}, 0.05},
    };
    for (const auto& c : cases) {
        // Each row in a project of its own, so no result of another row is read.
        const QString rowFolder = folder + "/" + QString::number(&c - cases);
        ASSERT_TRUE(QDir().mkpath(rowFolder));
        QFile macro(rowFolder + "/run.tmc");
        ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
        macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" +
                     createFibres({80, 80, 80}, c.diameter, c.length, QString::fromLatin1(c.orientation), c.percentage) + estimate.arg("PCA") +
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

// Generated 8 µm fibres give their diameter; a mix of 6 and 12 µm fibres from
// two generators of equal probability puts a good share of the volume near
// each diameter and little between them.
TEST_F(StatisticsProgramTest, GeneratedFibresGiveTheirDiameterDistribution)
{
    const struct
    {
        std::vector<double> diameters;
        double average;  // 0: not checked
    } cases[] = {
        {{8e-06}, 8e-06},
        {{6e-06, 12e-06}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diameters.size() == 1 ? "8 µm" : "6 and 12 µm");
        const QString rowFolder = folder + "/" + QString::number(&c - cases);
        ASSERT_TRUE(QDir().mkpath(rowFolder));
        QFile macro(rowFolder + "/run.tmc");
        ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
        macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" +
                     createFibres({80, 80, 80}, c.diameters.front(), 6e-05, QStringLiteral("Type Isotropic"), 12,
                                  std::vector<double>(c.diameters.begin() + 1, c.diameters.end())) +
                     "Filomant:FiberDiameterEstimator {\n  ResultFileName Diameters.tsr\n  AnalyzeMode Solid\n}\n"
                     "</Macro>\n")
                        .toUtf8());
        macro.close();
        const testing::AppProgramRun result =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), rowFolder, {"-s", "run.tmc"},
                                   QString::fromStdString((root / "settings").string()), 240000);
        ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
        const ResultInfo info(rowFolder + "/Diameters.tsr");
        ASSERT_TRUE(info.isValid());
        SettingsMap r = info.getResultMap();
        if (c.average > 0) {
            EXPECT_NEAR(r.getDouble("AverageDiameter"), c.average, 0.1 * c.average);
            continue;
        }
        const std::vector<double> lower = r.getDoubleVector("MinFiberDiameter");
        const std::vector<double> upper = r.getDoubleVector("MaxFiberDiameter");
        const std::vector<double> fraction = r.getDoubleVector("FiberDiameterVolumeFraction");
        ASSERT_EQ(lower.size(), fraction.size());
        ASSERT_EQ(upper.size(), fraction.size());
        double thin = 0, thick = 0, between = 0;
        for (std::size_t i = 0; i < fraction.size(); ++i) {
            const double centre = (lower[i] + upper[i]) / 2;
            (centre < 7.5e-6 ? thin : centre > 10.5e-6 ? thick : between) += fraction[i];
        }
        EXPECT_GT(thin, 0.25);
        EXPECT_GT(thick, 0.25);
        EXPECT_LT(between, 0.1);
    }
}

// One generated structure measured by four commands; numpy and scipy read
// the structure the layer statistics save, the grammage maps and the
// component files back.
TEST_F(StatisticsProgramTest, GeneratedFibresGiveInformationLayersMapsAndComponentsThatNumpyReadsBack)
{
    if (!hasScipy())
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
    const int nx = 48, ny = 40, nz = 32;
    // Non-periodic labels, as scipy counts them, of a sparse structure with
    // many components.
    QString components;
    for (int mode = 0; mode <= 2; ++mode)
        components += QStringLiteral("Substrel:ComponentAnalysis {\n  ComponentMode 0\n  <Histogram>\n"
                                     "    NumberOfBins 10\n  </Histogram>\n  NeighborhoodMode %1\n"
                                     "  PeriodicX false\n  PeriodicY false\n  PeriodicZ false\n"
                                     "  ResultFileName Components%1.tsr\n  WriteVG32 true\n}\n")
                          .arg(mode);
    const QString commands = createFibres({nx, ny, nz}, 4e-06, 3e-05, QStringLiteral("Type Isotropic"), 4) + QStringLiteral("Substrel:StructureInformation {\n  ResultFileName Info.tsr\n") + kGlassMaterials +
                "}\n" + layerStatistics(QStringLiteral("Layers.tsr")) + twoDimStatistics(QStringLiteral("Maps.tsr")) +
                components;
    const testing::AppProgramRun result = runMacro(commands);
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();

    // The structure in memory, saved beside the layer statistics.
    const QString geometry = folder + "/Layers/geometry.tst";
    SettingsMap layers = ResultInfo(folder + "/Layers.tsr").getResultMap();
    const QStringList profile =
        reference({"layers", geometry, folder + "/Layers/InletOutlet.tst", "2",
                   QString::number(layers.getDouble("InletZ"), 'g', 17),
                   QString::number(layers.getDouble("OutletZ"), 'g', 17)});
    const std::vector<double> zLayers = layers.getDoubleVector("ZLayersSVF");
    ASSERT_EQ(profile.size(), nz);
    ASSERT_EQ(zLayers.size(), std::size_t(nz));
    double svf = 0;
    for (int z = 0; z < nz; ++z) {
        EXPECT_NEAR(zLayers[std::size_t(z)], profile[z].toDouble(), 1e-10) << "layer " << z;
        svf += profile[z].toDouble() / nz;
    }
    ASSERT_GT(svf, 0.02);

    SettingsMap info = ResultInfo(folder + "/Info.tsr").getResultMap();
    const double h = kProgramVoxel;
    const double mass = kGlassDensity * svf * nx * ny * nz * h * h * h;
    EXPECT_LT(relative(info.getDouble("Porosity"), 1 - svf), kMapDigits);
    EXPECT_LT(relative(info.getDouble("Mass"), mass), kMapDigits);
    EXPECT_LT(relative(info.getDouble("GrammageXDirection"), mass / (ny * nz * h * h)), kMapDigits);
    EXPECT_LT(relative(info.getDouble("GrammageYDirection"), mass / (nx * nz * h * h)), kMapDigits);
    EXPECT_LT(relative(info.getDouble("GrammageZDirection"), mass / (nx * ny * h * h)), kMapDigits);

    // Each map, read with its header extents, sums to the mass (grams).
    for (const char* direction : {"X", "Y", "Z"}) {
        const QStringList sum = reference({"mass", folder + "/Maps/2DStats_" + direction + ".tvf"});
        ASSERT_EQ(sum.size(), 1) << direction;
        EXPECT_LT(relative(sum[0].toDouble() * 1e-3, mass), 1e-12) << direction;
    }

    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE("neighbourhood mode " + std::to_string(mode));
        const QString base = folder + QStringLiteral("/Components%1").arg(mode);
        const QStringList figures = reference({"components", geometry, base + "/components.txt",
                                               base + QStringLiteral("/Components%1.t32").arg(mode),
                                               QString::number(mode + 1)});
        ASSERT_EQ(figures.size(), 2);
        SettingsMap counted = ResultInfo(base + ".tsr").getResultMap();
        EXPECT_EQ(counted.getInt("NumberOfCountedComponents"), figures[0].toInt());
        EXPECT_GT(figures[0].toInt(), 5);
        EXPECT_NEAR(counted.getDouble("MeanNumberOf2DComponentsZDirection"), figures[1].toDouble(), 1e-9);
    }
}

// Three layers of 8 slices between 4 empty ones on either side: bars along
// y, bars along x, a checkerboard, each of solid fraction 1/2. The profile
// is exact and the medium 24 layers thick.
TEST_F(StatisticsProgramTest, ThreeLayerSlabGivesItsLayerFractionsThicknessAndZones)
{
    if (!hasScipy())
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
    const int n = 24, nz = 32;
    const auto fraction = [](int z) { return z < 4 || z >= 28 ? 0.0 : 0.5; };
    {
        VG grid;
        grid.resize(n, n, nz);
        for (int z = 4; z < 28; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const int layer = (z - 4) / 8;
                    if ((layer == 0 ? x : layer == 1 ? y : x + y) % 2 == 0)
                        grid.set(x, y, z, 1);
                }
        grid.gatherStatistics();
        VolumeFileTST::MaterialList materials;
        for (std::size_t id = 1; id < materials.size(); ++id)
            materials[id].setManualSolid();
        VolumeFileTST file(folder + "/slab.tst");
        file.setConstituentMaterials(materials);
        ASSERT_TRUE(file.writeStructure(grid, kProgramVoxel));
    }
    const testing::AppProgramRun result = runMacro(
        "Tessaro:LoadFile {\n  FileName slab.tst\n}\n" + layerStatistics(QStringLiteral("Slab.tsr"), QStringLiteral("GivenID")));
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    SettingsMap r = ResultInfo(folder + "/Slab.tsr").getResultMap();
    const std::vector<double> profile = r.getDoubleVector("ZLayersSVF");
    ASSERT_EQ(profile.size(), std::size_t(nz));
    for (int z = 0; z < nz; ++z)
        EXPECT_EQ(profile[std::size_t(z)], fraction(z)) << "layer " << z;
    EXPECT_NEAR(r.getDouble("ThicknessZ"), 24.0, 1.0);
    EXPECT_DOUBLE_EQ(r.getDouble("SVFMeanValue"), 24 * 0.5 / nz);
    // The zones file marks the layers before the inlet and behind the outlet.
    const QStringList read = reference({"layers", folder + "/Slab/geometry.tst", folder + "/Slab/InletOutlet.tst", "2",
                                        QString::number(r.getDouble("InletZ"), 'g', 17),
                                        QString::number(r.getDouble("OutletZ"), 'g', 17)});
    ASSERT_EQ(read.size(), nz);
    for (int z = 0; z < nz; ++z)
        EXPECT_EQ(read[z].toDouble(), fraction(z)) << "layer " << z;
}

}  // namespace
}  // namespace tessaro
