#include "core/results/ResultInfo.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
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
    void SetUp() override
    {
        static int counter = 0;
        folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/script%1").arg(++counter);
        QDir().mkpath(folder);
    }

    int run(const QStringList& arguments)
    {
        const testing::AppProgramRun result =
            testing::runAppProgram(QStringLiteral(TESSARO_APP_PROGRAM), folder, arguments, folder + "/settings", 20000);
        output = result.output;
        return result.exitCode;
    }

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
    writeScript("make box.py",
                "Variables = {'NumberOfVariables' : 1,\n"
                "  'Variable1' : {'Name' : 'N', 'Type' : 'int', 'BuiltinDefault' : 3}}\n"
                "ts.runCmd('Tessaro:MakeEmptyGeometry', {'Domain': {'DomainMode': 'VoxelNumber', 'NX': N, 'NY': 2,"
                " 'NZ': 3, 'VoxelLength': 1e-06, 'OverlapMode': 'OverlapMaterial',"
                " 'Material': {'Name': 'Air', 'Type': 'Fluid'}}})\n"
                "print(ts.runCmd('Tessaro:Hash', {'FileName': 'hash.tsr'}))\n");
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
    EXPECT_EQ(run({"-s", "fails.py"}), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("ERR_CMD")) << output.toStdString();
    EXPECT_TRUE(output.contains("stopped on purpose"));
}

}  // namespace
}  // namespace tessaro
