/*
 * Checks that the result norm dialog loads its file name from the command's block and that OK
 * stores the edited name there.
 */
#include "modules/statistics/dialogs/ResultNormDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/inputs/TextInput.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ResultNormDlgTest, EditsTheResultFileNameUnderTheCommand)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Substrel:ComputeResultNorm:ResultFileName", "before.tsr");
    ResultNormDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Compute Result Norm");
    auto* input = dialog.findChild<TextInput*>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), "before.tsr");
    input->setText("after.tsr");
    dialog.okButton->click();
    EXPECT_EQ(current.getString("Substrel:ComputeResultNorm:ResultFileName"), "after.tsr");
    // A plain TEST has no fixture to tidy up, so the entry is removed here from the store that
    // other tests share.
    current.remove("Substrel");
}

}  // namespace
}  // namespace tessaro
