/*
 * Exports a small grid to an .am file and reads it back through VolumeFile, then tries a folder
 * that does not exist. runAvizo puts the file name into the current settings before it prepares
 * the command, and keeps the error text beyond the command's lifetime.
 */
#include "modules/export/commands/ExportAvizoCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"

#include <QDir>

namespace tessaro {
namespace {

class ExportAvizoCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override { TS::instance().deleteVG(); }
    bool runAvizo(const QString& file)
    {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:Avizo:FileName"), file);
        ExportAvizoCmd cmd;
        const bool ok = cmd.prepare(false) && cmd.execute();
        error = cmd.getErrorMessage();
        return ok;
    }
    QString error;
};

TEST_F(ExportAvizoCmdTest, WritesTheStructureOrFailsWithoutAMessage)
{
    auto vg = std::make_unique<VG>();
    vg->resize(3, 2, 2);
    // Corner (2, 1, 1) is the last of the 12 voxels in any axis order, so a volume cut short would
    // lose it.
    vg->set(2, 1, 1, 7);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 2e-6);
    const QString path = project + QStringLiteral("/out.am");
    ASSERT_TRUE(runAvizo(path)) << error.toStdString();
    auto reader = VolumeFile::create(path);
    const std::unique_ptr<VG> back = reader->readVG();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->nx(), 3);
    EXPECT_EQ(back->get(2, 1, 1), 7);
    EXPECT_EQ(back->get(0, 0, 0), 0);

    const QString missing = project + QStringLiteral("/no/such/folder/out.am");
    EXPECT_FALSE(runAvizo(missing));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

}  // namespace
}  // namespace tessaro
