#include "core/results/ResultInfo.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The desktop application in command-line mode runs the example macro: an
// empty 8^3 structure of one pore material, then a diffusion run in z. A
// single material conducts with its own coefficient. The application runs
// from the build tree's programs folder and finds the dispatcher and the
// solver there, with no build folder on PATH.
TEST(SolveProgramTest, MacroRunsTheDiffusionSolveOnTheCommandLine)
{
    const QString program = QStringLiteral(TESSARO_APP_PROGRAM);
    const QString binFolder = QDir::cleanPath(QStringLiteral(TESSARO_BINARY_DIR "/bin"));
    ASSERT_EQ(QFileInfo(program).absolutePath(), binFolder);
    ASSERT_TRUE(QFileInfo::exists(binFolder + "/TS2017PdeSolver64"));
    ASSERT_TRUE(QFileInfo::exists(binFolder + "/TS2017_externals.sh"));

    const QString folder = QString::fromStdString((testing::testDir() / "program").string());
    QDir().mkpath(folder);
    const QString macro = folder + "/DiffusionExample.tmc";
    QFile::remove(macro);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARO_SOURCE_DIR "/app/main/examples/DiffusionExample.tmc"), macro));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", folder + "/settings");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QStringList path;
    const QString buildRoot = QDir::cleanPath(QStringLiteral(TESSARO_BINARY_DIR));
    for (const QString& entry : environment.value("PATH").split(':', Qt::SkipEmptyParts)) {
        const QString clean = QDir::cleanPath(entry);
        if (clean != buildRoot && !clean.startsWith(buildRoot + '/'))
            path << entry;
    }
    environment.insert("PATH", path.join(':'));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"-s", "DiffusionExample.tmc"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("\nSuccessfully executed Osmivar:SimulateDiffusion.\n")) << output.toStdString();

    const ResultInfo info(folder + "/Diffusion.tsr");
    ASSERT_TRUE(info.isValid()) << output.toStdString();
    EXPECT_EQ(info.getCommandName(), "Osmivar:SimulateDiffusion");
    EXPECT_EQ(info.getNZ(), 8);
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("Diffusivity33"), 2e-5, 2e-14);
    EXPECT_EQ(results.getString("StoppingCriteriaZ"), "tolerance");
    EXPECT_FALSE(results.contains("Diffusivity11"));
}

}  // namespace
}  // namespace tessaro
