/*
 * Checks the image stack export by filling a small grid, running the command on the stored
 * settings and looking at the files it leaves in the project's Stack folder. load() comes before
 * runStack(), because the command refuses to run without a grid. runStack() leaves the command's
 * message in error for the assertions after it.
 */
#include "modules/export/commands/ExportStackCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace tessaro {
namespace {

class ExportStackCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        QDir::setCurrent(project);
        TS::instance().deleteVG();
    }
    // Material x + y + z (mod 16) on a 5 x 4 x nz grid.
    static void load(int nz)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(5, 4, nz);
        // With nine slices the largest sum is 4 + 3 + 8 = 15, so nothing wraps. A tenth slice
        // brings one voxel to 16, which is stored as 0.
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>((x + y + z) % 16));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    bool runStack()
    {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:Stack:ResultFileName"), "Stack.tsr");
        ExportStackCmd cmd;
        // execute() is reached only when prepare() succeeds. The message is copied out afterwards
        // because cmd ends with this function.
        const bool ok = cmd.prepare(false) && cmd.execute();
        error = cmd.getErrorMessage();
        return ok;
    }
    QString error;
};

// Pillow reads every slice with the grey 16 times the material ID.
TEST_F(ExportStackCmdTest, SlicesAreGreyImagesOfTheMaterialIds)
{
    load(9);
    ASSERT_TRUE(runStack()) << error.toStdString();
    QProcess p;
    p.setWorkingDirectory(project + "/Stack");
    // Slice z is read from file z + 1, and nine slices need no leading zero: Stack1.png to
    // Stack9.png.
    p.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
try:
    from PIL import Image
except ImportError:
    print('skip'); sys.exit(0)
bad = 0
for z in range(9):
    im = Image.open('Stack%d.png' % (z + 1)).convert('RGBA')
    assert im.size == (5, 4)
    for y in range(4):
        for x in range(5):
            r, g, b, a = im.getpixel((x, y))
            bad += (r, g, b, a) != ((16 * ((x + y + z) % 16)) % 256,) * 3 + (255,)
print(bad)
)")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (out == "skip")
        GTEST_SKIP() << "Pillow is not available to " << TESSARO_PYTHON;
    EXPECT_EQ(out, "0") << p.readAllStandardError().toStdString();
}

TEST_F(ExportStackCmdTest, NamesAreZeroFilledToTheDigitsOfTheSliceCount)
{
    load(10);
    ASSERT_TRUE(runStack()) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + "/Stack/Stack01.png"));
    EXPECT_TRUE(QFileInfo::exists(project + "/Stack/Stack10.png"));
    // Index 119 gives number 120. The folder and only the last extension are dropped, and the
    // number follows Stack.v2 without a separator.
    EXPECT_EQ(ExportStackCmd::sliceFileName("dir/Stack.v2.tsr", 119, 120), QStringLiteral("Stack.v2120.png"));
    TS::instance().deleteVG();
    EXPECT_FALSE(runStack());
    EXPECT_EQ(error, QStringLiteral("No geometry to export."));
}

}  // namespace
}  // namespace tessaro
