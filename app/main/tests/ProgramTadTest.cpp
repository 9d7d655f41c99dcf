/*
 * Writes an analytic-object file with one sphere through the library, then starts the program with
 * that file and a macro on the command line. The macro builds nothing itself and only hashes the
 * structure in memory, so a valid hash file with the domain's sizes shows that the object file was
 * loaded first. A second start names an object file that does not exist and has to fail.
 */
#include "app/core/TadFileWriting.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// An analytic-object file named on the command line is loaded before the
// macros run.
class ProgramTadTest : public ::testing::Test
{
protected:
    // Gives each test its own numbered folder, which holds the input files, the results and the
    // settings.
    void SetUp() override
    {
        static int counter = 0;
        folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/tad%1").arg(++counter);
        QDir().mkpath(folder);
    }

    // Hands the output back through the parameter, replacing what the previous run left there.
    int run(const QStringList& arguments, QString& output)
    {
        const testing::AppProgramRun result =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, arguments, folder + "/settings", 20000);
        output = result.output;
        return result.exitCode;
    }

    QString folder;
};

TEST_F(ProgramTadTest, ObjectFileOnTheCommandLineBecomesTheStructure)
{
    Domain domain;
    // Three different sizes, so that exchanged axes would show in the checks of NX, NY and NZ. The
    // sphere below is centred: 3, 3.5 and 4 um are half of 6, 7 and 8 voxels of 1 um.
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 6, 7, 8, 1e-6, {false, false, false});
    SphereTAD sphere(Vec3<double>(3e-6, 3.5e-6, 4e-6), 2e-6);
    // One entry for each of the 16 material IDs: ID 0 is the pore and the others are solids.
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    QString error;
    ASSERT_TRUE(writeTadFileWithObjects(folder + "/sphere.tad", Release2017, error, domain, {&sphere}, {1},
                                        materials))
        << error.toStdString();
    QFile macro(folder + "/hash.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:Hash { FileName hash.tsr }\n</Macro>\n");
    // Closed here because the file object outlives the run; the text has to be on disk before the
    // program starts.
    macro.close();

    QString output;
    EXPECT_EQ(run({"-s", "sphere.tad", "hash.tmc"}, output), 0) << output.toStdString();
    const ResultInfo hash(folder + "/hash.tsr");
    ASSERT_TRUE(hash.isValid()) << output.toStdString();
    EXPECT_EQ(hash.getNX(), 6);
    EXPECT_EQ(hash.getNY(), 7);
    EXPECT_EQ(hash.getNZ(), 8);

    // A file that is not there ends the start with exit code 1.
    EXPECT_EQ(run({"-s", "none.tad", "hash.tmc"}, output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("File 'none.tad' does not exist.\n")) << output.toStdString();
}

}  // namespace
}  // namespace tessaro
