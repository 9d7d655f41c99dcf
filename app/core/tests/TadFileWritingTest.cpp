/*
 * Checks a save of objects to a TAD file in three situations: a complete save, a save with one
 * unwritable object, and a cancelled one. The first two read the file back through TadFile and
 * compare the object count and a material ID, while the third looks at what is left on disk.
 * Progress levels live in the ProgressData singleton, so a test that pushes a level must pop it
 * again, or the levelCount() checks of tests run later in the same process would fail.
 */
#include "app/core/TadFileWriting.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/results/Release.h"
#include "core/testsupport/TestDir.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QFileInfo>

#include <filesystem>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QString path(const char* name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

TEST(TadFileWritingTest, WritesObjectsThatReadBack)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1e-6, {false, false, false});
    SphereTAD a;
    SphereTAD b;
    std::vector<ConstituentMaterial> materials(16);
    QString error;
    // IDs pair up with objects by position: a gets 1 and b gets 3. Blocks are counted from zero,
    // so loadObjectBlock(1) below must yield b's 3.
    ASSERT_TRUE(writeTadFileWithObjects(path("two.tad"), Release2017, error, domain, {&a, &b}, {1, 3}, materials))
        << error.toStdString();
    TadFile file(path("two.tad"));
    ASSERT_TRUE(file.open(1, Release2017)) << file.getErrorMessage().toStdString();
    EXPECT_EQ(file.numberOfObjects(), 2);
    EXPECT_EQ(file.loadObjectBlock(1), 3);
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST(TadFileWritingTest, AFailedObjectFailsTheSaveButTheOthersAreWritten)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1e-6, {false, false, false});
    SphereTAD a;
    SphereTAD b;
    QString error;
    // Material ID 16 does not exist: the first object cannot be written.
    EXPECT_FALSE(writeTadFileWithObjects(path("partial.tad"), Release2017, error, domain, {&a, &b}, {16, 3},
                                         std::vector<ConstituentMaterial>(16)));
    EXPECT_FALSE(error.isEmpty());
    TadFile file(path("partial.tad"));
    ASSERT_TRUE(file.open(1, Release2017)) << file.getErrorMessage().toStdString();
    // With a left out, b moves up to index 0. The ASSERT ends the test on a wrong count, before
    // block 0 is loaded.
    ASSERT_EQ(file.numberOfObjects(), 1);
    EXPECT_EQ(file.loadObjectBlock(0), 3);
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST(TadFileWritingTest, CancelLeavesNoFile)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1e-6, {false, false, false});
    SphereTAD a;
    ProgressData& progress = ProgressData::instance();
    // The saves below run inside this outer level, and the one cancel request has to stop all
    // three of them.
    progress.push("outer", 1);
    progress.requestCancel();
    QString error;
    EXPECT_FALSE(writeTadFileWithObjects(path("cancelled.tad"), Release2017, error, domain, {&a}, {1},
                                         std::vector<ConstituentMaterial>(16)));
    EXPECT_EQ(error, "Cancelled!");
    EXPECT_FALSE(QFileInfo::exists(path("cancelled.tad")));

    // A previous file of the same name survives the cancelled save.
    testing::writeFile(testing::testDir() / "old.tad", "previous");
    EXPECT_FALSE(writeTadFileWithObjects(path("old.tad"), Release2017, error, domain, {&a}, {1},
                                         std::vector<ConstituentMaterial>(16)));
    EXPECT_EQ(testing::readFile(testing::testDir() / "old.tad"), "previous");
    // Also beside a file that an earlier save left under another name.
    testing::writeFile(testing::testDir() / "old.tad.kept", "stale");
    EXPECT_FALSE(writeTadFileWithObjects(path("old.tad"), Release2017, error, domain, {&a}, {1},
                                         std::vector<ConstituentMaterial>(16)));
    EXPECT_EQ(testing::readFile(testing::testDir() / "old.tad"), "previous");
    EXPECT_EQ(testing::readFile(testing::testDir() / "old.tad.kept"), "stale");
    // rfind(..., 0) returns 0 only for a name that starts with "old.tad", so a leftover such as
    // "old.tad.tmp" fails and "other.tad" passes.
    for (const auto& entry : std::filesystem::directory_iterator(testing::testDir()))
        EXPECT_TRUE(entry.path().filename() == "old.tad" || entry.path().filename() == "old.tad.kept" ||
                    entry.path().filename().string().rfind("old.tad", 0) != 0)
            << entry.path();
    // EXPECT carries on after a failure, so this pop is reached even when a check above fails.
    progress.pop();
}

}  // namespace
}  // namespace tessaro
