/*
 * Runs the built program as a separate process on Python scripts and judges it by its exit code,
 * its printed output and the result files it leaves. A test writes its script into the fixture's
 * folder, starts the program there and reads the files back through ResultInfo. The folder is also
 * the working directory, so the relative names in the scripts land in it. Two scripts share the
 * text of one diffusion call: one solves on a generated structure, the other has no structure and
 * has to fail.
 */
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Runs the program on a script in a fresh folder with its own settings.
class ProgramScriptTest : public ::testing::Test
{
protected:
    // The counter is static because gtest builds a new fixture for each test. The folders become
    // script1, script2 and so on, and no test sees another one's files or settings.
    void SetUp() override
    {
        static int counter = 0;
        folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/script%1").arg(++counter);
        QDir().mkpath(folder);
    }

    // Returns the exit code and leaves the printed text in output. The checks can stream output
    // into their message because gtest evaluates the message only after the comparison, and so
    // after the run.
    int run(const QStringList& arguments)
    {
        const testing::AppProgramRun result =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, arguments, folder + "/settings", 20000);
        output = result.output;
        return result.exitCode;
    }

    // The file is closed, and with that written out, when the function returns, so the program
    // started next reads the whole script. A failed ASSERT in here leaves only this function, not
    // the calling test.
    void writeScript(const QString& name, const QByteArray& text)
    {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QString folder;
    QString output;
};

TEST_F(ProgramScriptTest, ScriptOnTheCommandLineRunsWithItsVariables)
{
    // The space in the file name checks that the argument arrives in one piece. The script never
    // assigns N itself: it declares N with a default of 3 and uses it for NX.
    writeScript("make box.py",
                "Variables = {'NumberOfVariables' : 1,\n"
                "  'Variable1' : {'Name' : 'N', 'Type' : 'int', 'BuiltinDefault' : 3}}\n"
                "ts.runCmd('Tessaro:MakeEmptyGeometry', {'Domain': {'DomainMode': 'VoxelNumber', 'NX': N, 'NY': 2,"
                " 'NZ': 3, 'VoxelLength': 1e-06, 'OverlapMode': 'OverlapMaterial',"
                " 'Material': {'Name': 'Air', 'Type': 'Fluid'}}})\n"
                "print(ts.runCmd('Tessaro:Hash', {'FileName': 'hash.tsr'}))\n");
    // The value 7 given with -v differs from the default 3, so NX = 7 in the hash file shows that
    // the command line won. NZ is a literal 3 in the script and stays as written.
    EXPECT_EQ(run({"-s", "make box.py", "-v", "N", "7"}), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("\nSuccessfully executed Tessaro:ExecutePython.\n")) << output.toStdString();
    const ResultInfo hash(folder + "/hash.tsr");
    ASSERT_TRUE(hash.isValid());
    EXPECT_EQ(hash.getNX(), 7);
    EXPECT_EQ(hash.getNZ(), 3);
}

TEST_F(ProgramScriptTest, FailingScriptEndsWithExitCodeOne)
{
    writeScript("fails.py", "raise RuntimeError('stopped on purpose')\n");
    // An exception that leaves the script has to reach the caller as exit code 1, with its own
    // text in the output.
    EXPECT_EQ(run({"-s", "fails.py"}), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("ERR_CMD")) << output.toStdString();
    EXPECT_TRUE(output.contains("stopped on purpose"));
}

// The domain and the one fibre generator of a small random structure, as a
// script passes them to ts.runCmd.
const char* const fibreScript =
    "domain = {'DomainMode': 'VoxelNumber', 'NX': 24, 'NY': 24, 'NZ': 24, 'VoxelLength': 1e-06,\n"
    "          'PeriodicX': True, 'PeriodicY': True, 'PeriodicZ': True, 'OverlapMode': 'OverlapMaterial',\n"
    "          'Material': {'Name': 'Air', 'Type': 'Fluid'}}\n"
    "fibre = {'Material': {'Name': 'Fibre', 'Type': 'Solid'}, 'Probability': 1, 'SpecificWeight': 1.38,\n"
    "         'Type': 'ShortCircularFiberGenerator', 'UseDTex': False, 'DiameterLengthCoupling': False,\n"
    "         'IsRounded': False, 'CenterDistribution': {'Type': 0},\n"
    "         'DiameterDistribution': {'Type': 0, 'Value': 3e-06},\n"
    "         'LengthDistribution': {'Type': 0, 'Value': 2e-05},\n"
    "         'OrientationDistribution': {'Type': 'Isotropic'}}\n"
    "ts.runCmd('Nemavo:CreateTAD', {'Domain': domain, 'MaximalTime': 0.05, 'OverlapMode': 'AllowOverlap',\n"
    "          'StoppingCriterion': 'SolidVolumePercentage', 'SolidVolumePercentage': 10, 'RandomSeed': 2017,\n"
    "          'SaveStructure': False, 'ResultFileName': 'Fibres.tsr', 'NumberOfGenerators': 1,\n"
    "          'Generator1': fibre})\n"
    "counts = ts.getVoxelCounts3D()\n"
    "print('porosity = %.6f' % (counts[0] / float(sum(counts))))\n";

// An expression without a line break at its end, so one test can put "result = " in front of it
// and the other can place it in a try block. Its further lines lie inside parentheses, where
// Python ignores the indentation. Only the x direction is solved, and material 1 has diffusivity
// 0.
const char* const diffusionCall =
    "ts.runCmd('Osmivar:SimulateDiffusion', {'EstimateMemory': 0,\n"
    "    'SolverData': {'Tolerance': 0.0001, 'MaxNumberOfIterations': 2000, 'UseTolerance': True,\n"
    "                   'FileName': 'Diffusion.tsr', 'DirectionEnabledX': 1, 'DirectionEnabledY': 0,\n"
    "                   'DirectionEnabledZ': 0, 'ConcentrationIn': 1, 'ConcentrationOut': 0},\n"
    "    'ConstituentMaterials': {'Temperature': 293.15,\n"
    "        'Material00': {'Type': 'Fluid', 'Name': 'Manual', 'Information': '',\n"
    "                       'DiffusionCoefficient': {'Diffusivity': 2e-05}},\n"
    "        'Material01': {'Type': 'Solid', 'Name': 'Manual', 'Information': '',\n"
    "                       'DiffusionCoefficient': {'Diffusivity': 0}}}})";

// Generation and solve through ts.runCmd; the script reads the coefficient
// from the result file the solve names. With an impermeable solid it lies
// between 0 and the arithmetic (Wiener) bound, porosity times D of the pore.
TEST_F(ProgramScriptTest, ScriptGeneratesFibresAndSolvesDiffusion)
{
    // Starting with a QByteArray makes each + a string concatenation; two plain character pointers
    // cannot be added. The script opens the file whose name the call returned, so that return
    // value is tested as well.
    writeScript("fibres.py", QByteArray(fibreScript) + "result = " + diffusionCall
                                 + "\nimport re\n"
                                   "text = open(result).read()\n"
                                   "print('D11 = %s' % re.search(r'\\bDiffusivity11\\s+(\\S+)', text).group(1))\n");
    // Calls the helper directly, because generating and solving gets a larger limit here, 120000
    // against the 20000 that run() passes.
    const testing::AppProgramRun result = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                                 {"-s", "fibres.py"}, folder + "/settings", 120000);
    output = result.output;
    ASSERT_EQ(result.exitCode, 0) << output.toStdString();
    // The two patterns belong to the print lines of the scripts above. A change of wording there
    // has to be repeated here.
    const QRegularExpression porosityLine("porosity = ([0-9.]+)\n");
    const QRegularExpression coefficientLine("D11 = (\\S+)\n");
    const auto porosity = porosityLine.match(output);
    const auto coefficient = coefficientLine.match(output);
    ASSERT_TRUE(porosity.hasMatch() && coefficient.hasMatch()) << output.toStdString();
    const double phi = porosity.captured(1).toDouble();
    // The generator stops at a solid volume percentage of 10, so the porosity should be near 0.9.
    // The margin allows for the last fibre and for the voxels, from 0.88 to 0.92.
    EXPECT_NEAR(phi, 0.9, 0.02);

    const ResultInfo info(folder + "/Diffusion.tsr");
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    const double d11 = results.getDouble("Diffusivity11");
    // Exact equality is possible because the script prints the characters it found in the file
    // without turning them into a number first. Both sides therefore parse the same text.
    EXPECT_EQ(coefficient.captured(1).toDouble(), d11) << "the script printed the file's value";
    // With a porosity of 0.9 the bounds are 0.9e-5 and 1.8e-5. The lower one is half of the upper
    // one and catches a coefficient that is far too small.
    EXPECT_GT(d11, 0.5 * phi * 2e-5);
    EXPECT_LT(d11, phi * 2e-5);
}

TEST_F(ProgramScriptTest, FailingCommandRaisesRuntimeErrorAndEndsWithExitCodeOne)
{
    // No structure in memory: the solve refuses in its preconditions.
    writeScript("nostructure.py", QByteArray("try:\n    ") + diffusionCall
                                      + "\nexcept RuntimeError as error:\n"
                                        "    print('caught %s: %s' % (type(error).__name__, error))\n"
                                        "    raise\n");
    // The script catches the error to print its type and text, then raises it again. Without that
    // last raise it would end normally and the exit code would be 0.
    EXPECT_EQ(run({"-s", "nostructure.py"}), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("caught RuntimeError: Osmivar: ")) << output.toStdString();
    // The refusal has to come before the solver writes its result file.
    EXPECT_FALSE(QFileInfo::exists(folder + "/Diffusion.tsr"));
}

}  // namespace
}  // namespace tessaro
