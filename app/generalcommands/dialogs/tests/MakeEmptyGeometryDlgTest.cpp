/*
 * Checks the empty-geometry dialog against the settings store and against the command that reads
 * what it stores. One test fills the current settings from text and compares the widgets and the
 * written block with it; the others restore the built-in defaults, press OK and hand the stored
 * block to a new command. They share the store's current map, whose prefix is set to the command
 * name around a block access and reset afterwards, because later lookups use full keys.
 */
#include "app/generalcommands/dialogs/MakeEmptyGeometryDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/generalcommands/MakeEmptyGeometryCmd.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

const QString command = QStringLiteral("Tessaro:MakeEmptyGeometry");

class MakeEmptyGeometryDlgTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        SettingsStore& store = SettingsStore::instance();
        // The store is a singleton that outlives a test, so the defaults are loaded only while
        // they are still empty.
        if (store.builtinDefaults.keys(false).isEmpty()) {
            ASSERT_TRUE(store.loadBuiltinDefaults());
        }
    }

    // The command's block in the current settings, as a map of its own.
    static SettingsMap storedBlock()
    {
        SettingsMap& current = SettingsStore::instance().current;
        // With the prefix set, "Domain" is looked up inside the command's block. If it is missing,
        // the returned map stays empty.
        current.setPrefix(command);
        SettingsMap block;
        if (current.contains(QStringLiteral("Domain")))
            block = *current.makeSubMap();
        current.resetPrefix();
        return block;
    }
    static QString text(SettingsMap& map)
    {
        QString out;
        map.toText(out, true, false);
        return out;
    }
};

TEST_F(MakeEmptyGeometryDlgTest, ShowsTheDomainWithItsMaterialInTheStoredUnit)
{
    SettingsMap& current = SettingsStore::instance().current;
    ASSERT_TRUE(current.readString("<Tessaro>\n<MakeEmptyGeometry>\nUnit 1\n<Domain>\nPeriodicX true\nPeriodicY false\n"
                                   "PeriodicZ false\nOriginX 0.002\nOriginY 0\nOriginZ -3e-05\nVoxelLength 1e-05\n"
                                   "DomainMode VoxelNumber\nNX 7\nNY 8\nNZ 9\n<Material>\n"
                                   "Name Water\nType Fluid\nInformation\n</Material>\nOverlapMode OverlapMaterial\n"
                                   "HollowMaterialID 0\n</Domain>\n</MakeEmptyGeometry>\n</Tessaro>\n"));
    MakeEmptyGeometryDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Voxel Geometry Parameters");
    EXPECT_EQ(dialog.commandName(), command);
    EXPECT_EQ(dialog.unitBox->count(), 4);  // neither Inch nor Voxel
    EXPECT_EQ(dialog.unitBox->currentIndex(), 1);
    // Index 1 shows stored lengths multiplied by 1000: 1e-05 appears as 0.01 and the origin 0.002
    // as 2.
    EXPECT_EQ(dialog.domainWidget->voxelLengthInput->text(), "0.01");
    EXPECT_EQ(dialog.domainWidget->originX->text(), "2");
    EXPECT_EQ(dialog.domainWidget->ny->value(), 8);
    EXPECT_TRUE(dialog.domainWidget->materialChooserShown);
    EXPECT_TRUE(dialog.domainWidget->matrixMaterial->allowSolid);
    EXPECT_TRUE(dialog.domainWidget->matrixMaterial->allowPorous);
    // Qt reports a child widget as visible only while its window is shown, so the dialog has to be
    // shown before the chooser is asked.
    dialog.show();
    EXPECT_TRUE(dialog.domainWidget->matrixMaterial->isVisible());

    SettingsMap written;
    written.setPrefix(command);
    dialog.writeToMap(written);
    written.resetPrefix();
    EXPECT_EQ(written.getInt(command + ":Unit"), 1);
    SettingsMap back = storedBlock();
    written.setPrefix(command);
    SettingsMap writtenBlock = *written.makeSubMap();
    written.resetPrefix();
    // The loaded text has no MatrixDensity, so that key is taken out of the written block before
    // the two are compared.
    writtenBlock.remove(QStringLiteral("MatrixDensity"));
    EXPECT_EQ(text(writtenBlock), text(back));

    // Index 0 shows the stored value without scaling, so the same voxel length now reads 1e-05.
    dialog.unitBox->setCurrentIndex(0);
    EXPECT_EQ(dialog.domainWidget->voxelLengthInput->text(), "1e-05");
}

TEST_F(MakeEmptyGeometryDlgTest, BuiltInDefaultsGiveAHundredCubedMicrometreVoxels)
{
    MakeEmptyGeometryDlg dialog;
    dialog.clickedRestore();
    EXPECT_EQ(dialog.unitBox->currentIndex(), 2);
    EXPECT_EQ(dialog.unitBox->getCurrentUnitName(), micrometreText());
    EXPECT_EQ(dialog.domainWidget->voxelLengthInput->text(), "1");
    EXPECT_EQ(dialog.domainWidget->nx->value(), 100);
    EXPECT_EQ(dialog.domainWidget->getMatrixMaterial().fluidName, "Air");

    // What OK writes is what the command reads.
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(log.text(), "");
    MakeEmptyGeometryCmd cmd;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(command);
    ASSERT_TRUE(cmd.readParameters(current));
    current.resetPrefix();
    EXPECT_EQ(current.getInt(command + ":Unit"), 2);
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
}

TEST_F(MakeEmptyGeometryDlgTest, OkStoresAnInvalidDomainThatTheCommandThenRefuses)
{
    MakeEmptyGeometryDlg dialog;
    dialog.clickedRestore();
    struct Case
    {
        int nz;
        const char* voxelLength;
        double storedLength;
        const char* message;
    };
    // Each case breaks one value, so the message can be tied to it: NZ 0 with a length of 1e-6,
    // then NZ 5 with a length of 0. The dialog is shared by both rounds, so the second has to
    // bring NZ back above 0.
    const Case cases[] = {
        {0, "1", 1e-6, "Domain dimensions must be larger than 0"},
        {5, "0", 0.0, "Voxel length must be positive."},
    };
    for (const Case& c : cases) {
        dialog.domainWidget->nz->setValue(c.nz);
        // The cast selects QLineEdit's own setText(), which takes the string as it is.
        static_cast<QLineEdit*>(dialog.domainWidget->voxelLengthInput)->setText(c.voxelLength);
        BoxLog log;
        dialog.clickedOk();
        EXPECT_EQ(log.text(), "");
        SettingsMap& current = SettingsStore::instance().current;
        EXPECT_EQ(current.getInt(command + ":Domain:NZ"), c.nz);
        EXPECT_DOUBLE_EQ(current.getDouble(command + ":Domain:VoxelLength"), c.storedLength);

        MakeEmptyGeometryCmd cmd;
        current.setPrefix(command);
        cmd.readParameters(current);
        current.resetPrefix();
        EXPECT_FALSE(cmd.checkPreconditions());
        EXPECT_TRUE(cmd.getErrorMessage().contains(c.message)) << cmd.getErrorMessage().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
