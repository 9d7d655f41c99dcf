/*
 * Checks how a text file of stiffness rows becomes a result file, and which message appears when
 * it cannot. Each test writes a small input into its own folder, gives the path to the command and
 * compares the Elasticity entries of the .tsr file beside it, or the error text. The last test
 * also calls readMatrixFile directly to look at a partly filled tensor.
 */
#include "modules/elasticity/commands/AnalyzeMatrixCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

class AnalyzeMatrixCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The input lies in the subfolder A while the project folder is its parent. A result
        // written to the project folder instead of beside the input would therefore not be found.
        folder = testDir() / (std::string(info->test_suite_name()) + "_" + info->name()) / "A";
        fs::remove_all(folder);
        fs::create_directories(folder);
        setProjectFolder(QString::fromStdString(folder.parent_path().string()));
    }

    QString path(const std::string& name) const { return QString::fromStdString((folder / name).string()); }

    fs::path folder;
};

TEST_F(AnalyzeMatrixCmdTest, StoresTheRowsOfTheListedLoadCasesBesideTheFile)
{
    std::string text = "Loadcases 1,2,3,4,5,6\n";
    // Each value encodes its place: row 2, component 3 holds 23. A transposed matrix would show 32
    // there and fail the comparison below.
    for (int n = 1; n <= 6; ++n) {
        text += "Stiffness:Energy:" + std::to_string(n) + " ";
        for (int j = 1; j <= 6; ++j)
            text += std::to_string(10 * n + j) + (j < 6 ? "," : "\n");
    }
    // The energy rows decide over the strain rows.
    text += "Stiffness:Strain:1 9,9,9,9,9,9\n";
    writeFile(folder / "b.c.krf", text);
    AnalyzeMatrixCmd cmd(path("b.c.krf"));
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    // Only the last suffix is replaced, so the dot inside "b.c" survives.
    const ResultInfo info(path("b.c.tsr"));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(results.getDouble(QStringLiteral("Elasticity%1%2").arg(j).arg(i)), 10 * j + i);
}

TEST_F(AnalyzeMatrixCmdTest, RowsOfUnlistedLoadCasesAreStoredAsZeros)
{
    writeFile(folder / "one.krf", "Loadcases 1\nStiffness:Strain:1 1,2,3,4,5,6\n");
    AnalyzeMatrixCmd cmd(path("one.krf"));
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    SettingsMap results = ResultInfo(path("one.tsr")).getResultMap();
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) {
            const QString key = QStringLiteral("Elasticity%1%2").arg(j).arg(i);
            // The keys of the five unlisted rows must exist and hold 0; a missing key is a
            // failure, not another way to say zero.
            ASSERT_TRUE(results.contains(key)) << key.toStdString();
            EXPECT_EQ(results.getDouble(key), j == 1 ? i : 0) << key.toStdString();
        }
}

TEST_F(AnalyzeMatrixCmdTest, UnreadableOrIncompleteFilesFailWithTheReadersText)
{
    struct Case
    {
        const char* text;  // nullptr: no file
        const char* message;
    };
    // In order: no file at all, a list without load case 1, a second row of five values instead of
    // six, and a listed load case 3 that has no row.
    const Case cases[] = {
        {nullptr, "can not open.krf file!"},
        {"Loadcases 2,3\nStiffness:Strain:2 1,2,3,4,5,6\nStiffness:Strain:3 1,2,3,4,5,6\n",
         "No propriate data is found!"},
        {"Loadcases 1,2\nStiffness:Strain:1 1,2,3,4,5,6\nStiffness:Strain:2 1,2,3,4,5\n", "not complete data given!"},
        {"Loadcases 1,3\nCompliance:Strain:1 1,2,3,4,5,6\n", "Key:Compliance:Strain:3 is not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Removes the file of the previous case, since the case without text must find none.
        fs::remove(folder / "m.krf");
        if (c.text)
            writeFile(folder / "m.krf", c.text);
        AnalyzeMatrixCmd cmd(path("m.krf"));
        EXPECT_FALSE(cmd.execute());
        EXPECT_TRUE(cmd.getErrorMessage().contains(QLatin1String(c.message))) << cmd.getErrorMessage().toStdString();
    }
    // The reader keeps the rows it read before the fault.
    writeFile(folder / "m.krf", "Loadcases 1,2\nStiffness:Strain:1 1,2,3,4,5,6\nStiffness:Strain:2 1,2\n");
    AnalyzeMatrixCmd reader(path("m.krf"));
    const ElaTensor partial = reader.readMatrixFile();
    // Row 1 was complete and is kept to its last component. The short second row is not taken over
    // in part: its first value is 1 in the file, but the tensor holds 0.
    EXPECT_EQ(partial[0][5], 6.0);
    EXPECT_EQ(partial[1][0], 0.0);
    // The list of load cases is read before the rows, so it is complete although the second row
    // failed.
    EXPECT_EQ(reader.loadCases(), (std::array<bool, 6>{true, true, false, false, false, false}));
}

}  // namespace
}  // namespace tessaro
