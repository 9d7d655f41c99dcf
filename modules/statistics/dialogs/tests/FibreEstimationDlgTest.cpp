/*
 * Drives three fibre estimation dialogs through their widgets and compares the text they leave in
 * the settings store. The orientation dialog gets the closest look, because its radio buttons
 * together decide two stored keys and which inputs are enabled. The diameter and orientation
 * dialogs are also compared for the same material choices. Each dialog loads the store when it is
 * constructed, so stored values are set before that point.
 */
#include "modules/statistics/dialogs/FiberCurvatureEstimationDlg.h"
#include "modules/statistics/dialogs/FiberDiameterEstimationDlg.h"
#include "modules/statistics/dialogs/FiberParameterEstimationDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"

#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class FibreEstimationDlgTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    // The fallback text makes a key that was not written differ from one written as an empty
    // string.
    QString value(const QString& key) { return current().getString(key, QStringLiteral("<none>")); }
};

TEST_F(FibreEstimationDlgTest, OrientationMethodFollowsTheRadioButtons)
{
    const QString p = QStringLiteral("Filomant:FiberParameterEstimator:");
    {
        // Built-in defaults: SLD with the automatic flag set.
        FiberParameterEstimationDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), "Fiber Parameter Estimation");
        EXPECT_TRUE(dialog.starLength->isChecked());
        EXPECT_FALSE(dialog.windowSize->isEnabled());
        EXPECT_TRUE(dialog.writeTof->isEnabled());
        dialog.okButton->click();
        EXPECT_EQ(value(p + "Method"), "SLD");
        // The flag was set on loading but is written as 0, because SLD is selected and the
        // automatic window belongs to PCA.
        EXPECT_EQ(value(p + "WinSizeAutomatic"), "0");
        EXPECT_EQ(value(p + "ResultFileName"), "FiberOrientations.tsr");
        EXPECT_EQ(value(p + "NumberOfOrientationTensorsY"), "2");
        EXPECT_EQ(value(p + "WinSize"), "32");
    }
    // One row holds the two stored values, an optional click, and the keys and enabled inputs
    // expected afterwards. Across the rows, the window size is enabled just for PCA with the flag
    // off, and writeTof just for SLD.
    struct Case {
        const char* method;
        const char* automatic;
        // A pointer to a member names the button without needing a dialog, which does not exist
        // yet when the table is built. Null means that the loaded state is written back unclicked.
        QRadioButton* FiberParameterEstimationDlg::*click;
        const char* writtenMethod;
        const char* writtenAutomatic;
        bool windowEnabled;
        bool tofEnabled;
    };
    // The last row loads PCA with the automatic flag, then clicks starLength: the method becomes
    // SLD, the flag 0, the window size is disabled and writeTof enabled. The first rows also show
    // that "sld" is accepted in lower case and written as "SLD", and that "true" is written as
    // "1".
    for (const Case& c :
         {Case{"sld", "1", nullptr, "SLD", "0", false, true},
          Case{"PCA", "true", nullptr, "PCA", "1", false, false},
          Case{"PCA", "0", nullptr, "PCA", "0", true, false},
          Case{"SLD", "1", &FiberParameterEstimationDlg::manualWindow, "PCA", "0", true, false},
          Case{"PCA", "1", &FiberParameterEstimationDlg::starLength, "SLD", "0", false, true}}) {
        current().put(p + "Method", QString::fromLatin1(c.method));
        current().put(p + "WinSizeAutomatic", QString::fromLatin1(c.automatic));
        // A new dialog for each row makes it load the two values just stored, not the state left
        // by the row before.
        FiberParameterEstimationDlg dialog;
        if (c.click)
            (dialog.*c.click)->click();
        EXPECT_EQ(dialog.windowSize->isEnabled(), c.windowEnabled) << c.method << c.automatic;
        EXPECT_EQ(dialog.writeTof->isEnabled(), c.tofEnabled) << c.method << c.automatic;
        dialog.okButton->click();
        EXPECT_EQ(value(p + "Method"), c.writtenMethod) << c.method << c.automatic;
        EXPECT_EQ(value(p + "WinSizeAutomatic"), c.writtenAutomatic) << c.method << c.automatic;
    }
}

TEST_F(FibreEstimationDlgTest, MaterialChooserOffersTheThreeSolidChoices)
{
    FiberDiameterEstimationDlg diameter;
    FiberParameterEstimationDlg orientation;
    // The common base type lets one loop search both dialogs for their chooser.
    for (TDialog* dialog : {static_cast<TDialog*>(&diameter), static_cast<TDialog*>(&orientation)}) {
        auto* chooser = dialog->findChild<ComboInput*>();
        ASSERT_NE(chooser, nullptr);
        ASSERT_EQ(chooser->count(), 3);
        EXPECT_EQ(chooser->itemText(0), "All Solid Materials");
        EXPECT_EQ(chooser->itemText(1), "Chosen Material");
        EXPECT_EQ(chooser->itemText(2), "Chosen MaterialIDs");
    }
    diameter.findChild<TextInput*>()->setText("d.tsr");
    diameter.okButton->click();
    EXPECT_EQ(value("Filomant:FiberDiameterEstimator:ResultFileName"), "d.tsr");
    // The chooser was not touched, so this is the key stored for the default choice.
    EXPECT_EQ(value("Filomant:FiberDiameterEstimator:AnalyzeMode"), "Solid");
    EXPECT_EQ(diameter.windowTitle(), "Fiber Diameter Estimation");
}

TEST_F(FibreEstimationDlgTest, CurvatureDialogWritesItsFourKeys)
{
    const QString p = QStringLiteral("Filomant:FiberCurvatureEstimator:");
    FiberCurvatureEstimationDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Fiber Curvature Estimation");
    EXPECT_EQ(dialog.findChild<TextInput*>()->text(), "FiberCurvature.tsr");
    dialog.findChild<DoubleInput*>()->setValue(2e-05);
    const QList<BoolInput*> switches = dialog.findChildren<BoolInput*>();
    ASSERT_EQ(switches.size(), 2);
    // The switch is picked by its key, so the test does not depend on the order in which
    // findChildren returns the two.
    for (BoolInput* s : switches)
        if (s->key == "UseTAD")
            s->setChecked(true);
    dialog.okButton->click();
    // Compared as a number, so the test does not depend on how the value is spelled in the store.
    EXPECT_EQ(current().getDouble(p + "FiberDiameter"), 2e-05);
    EXPECT_EQ(value(p + "UseTAD"), "true");
    EXPECT_EQ(value(p + "GenerateReport"), "false");
    EXPECT_EQ(value(p + "ResultFileName"), "FiberCurvature.tsr");
}

}  // namespace
}  // namespace tessaro
