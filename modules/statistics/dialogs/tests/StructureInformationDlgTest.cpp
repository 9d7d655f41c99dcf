#include "modules/statistics/dialogs/StructureInformationDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/TextInput.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class StructureInformationDlgTest : public testing::DefaultsProjectTest
{
};

// The dialog starts from the built-in block, OK writes the result file name
// and the material block under the command and hands the panel's materials
// to the structure's table.
TEST_F(StructureInformationDlgTest, OkWritesItsKeysAndInstallsTheMaterials)
{
    SettingsMap& current = SettingsStore::instance().current;
    TS& core = TS::instance();
    ConstituentMaterialsHost::install(&core);
    ConstituentMaterial marked;
    marked.makeSolid(QStringLiteral("MarkedBeforeTheDialog"));
    core.setConstituentMaterial(3, marked);

    StructureInformationDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Structure Information");
    EXPECT_EQ(dialog.commandName(), "Substrel:StructureInformation");
    auto* input = dialog.findChild<TextInput*>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), "StructureInformation.tsr");
    input->setText("info.tsr");
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(current.getString("Substrel:StructureInformation:ResultFileName"), "info.tsr");
    EXPECT_TRUE(current.contains("Substrel:StructureInformation:ConstituentMaterials:Material00:Type"));
    EXPECT_NE(core.getConstituentMaterial(3).name(), "MarkedBeforeTheDialog");
    ConstituentMaterialsHost::install(nullptr);
}

}  // namespace
}  // namespace tessaro
