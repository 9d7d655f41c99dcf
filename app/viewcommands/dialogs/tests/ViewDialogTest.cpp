/*
 * Drives the view options dialog through its widgets and the settings maps behind them. In one
 * direction a test puts keys into the current map or sets the 2D renderer's state, calls
 * loadCurrentSettings and looks at the widgets. In the other it moves widgets and reads the result
 * from writeToMap, from the options record, or from what clickedApply leaves in the settings and
 * the renderer. Loading overwrites the widgets, so a test loads first and edits afterwards. The
 * settings store, the renderer, the installed view host and the reset callback are shared by the
 * whole process, and the fixture drops the last two after each test.
 */
#include "app/viewcommands/dialogs/ViewDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "view/host/AppViewHost.h"
#include "view/view2d/Renderer2D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class ViewDialogTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        // Both may still refer to locals of the test body: the callback captures a counter by
        // reference, and the host is a variable on the test's stack.
        ViewDialog::setComponentCountReset({});
        ViewHost::install(nullptr);
    }

    static SettingsMap& current() { return SettingsStore::instance().current; }
    static QString value(const QString& key)
    {
        // Callers pass names below the options block. Without the reset, a prefix left pushed by
        // earlier code would be put in front of the full key.
        current().resetPrefix();
        return current().getString(QStringLiteral("Tessaro:OutputOptions:") + key);
    }
};

TEST_F(ViewDialogTest, BuiltInOptionsShowAndWriteBackUnchanged)
{
    AppViewHost views;
    ViewHost::install(&views);
    // Set before loading, because the scale bar combo is enabled or disabled when the settings are
    // read.
    Renderer2D::instance().statusBar().shown.set(true);
    ViewDialog dialog;
    dialog.loadCurrentSettings();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("View Options"));
    EXPECT_EQ(dialog.emDecayEdit->text(), QStringLiteral("256"));
    EXPECT_EQ(dialog.emDepthEdit->text(), QStringLiteral("400"));
    EXPECT_EQ(dialog.guiFontSpin->value(), 9);
    EXPECT_EQ(dialog.legendFontSpin->value(), 10);
    EXPECT_TRUE(dialog.neighbourhoodRadios[2]->isChecked());
    EXPECT_EQ(dialog.structureViewCombo->currentIndex(), 1);
    EXPECT_EQ(dialog.legendSideCombo->currentText(), QStringLiteral("right"));
    // Combos show words where the map holds numbers: this entry is written below as Logo:Align 1,
    // and "z+" as DimBox3D:Axes 4.
    EXPECT_EQ(dialog.logoAlignCombo->currentText(), QStringLiteral("bottom right"));
    EXPECT_EQ(dialog.dimBox3dAxesCombo->currentText(), QStringLiteral("z+"));
    EXPECT_EQ(dialog.dimBox3dResolutionEdit->text(), QStringLiteral("0.25"));
    // The degree sign stands in a narrow literal, so fromUtf8 reads it correctly as long as the
    // compiler's execution character set is UTF-8.
    EXPECT_EQ(dialog.dimBox3dAngleCombo->itemText(1), QString::fromUtf8("90\u00b0"));
    EXPECT_EQ(dialog.legendBackgroundButton->color(), QColor(192, 192, 192));
    EXPECT_EQ(dialog.boundingBoxColorButton->color(), QColor(155, 155, 155));
    EXPECT_EQ(dialog.flightColorButton->color(), QColor(0, 255, 0));
    // The status strip is on and carries the 2D scale bar.
    EXPECT_FALSE(dialog.dimBox2dAlignCombo->isEnabled());
    EXPECT_FALSE(dialog.previewStlCheck->isChecked());

    SettingsMap written;
    // The dialog writes names relative to the prefix. With it pushed, they land under the full
    // path that the rows look up once the prefix is reset.
    written.push(QStringLiteral("Tessaro:OutputOptions"));
    dialog.writeToMap(written);
    written.resetPrefix();
    struct Row
    {
        const char* key;
        const char* expected;
    };
    // Compared as text, so the written form counts too: colours as three numbers with commas, and
    // the stretch as 0.4 without the digits a widened float would show.
    for (const Row& row : {Row{"EMDecay", "256"}, Row{"EMDepth", "400"}, Row{"GUIFontSize", "9"},
                           Row{"NeighborhoodMode", "2"}, Row{"BuildGLQuick", "1"}, Row{"StructureView3D", "1"},
                           Row{"ParticleFlightColor", "0,255,0"}, Row{"ParticleDepositedColor", "128,128,128"},
                           Row{"ParticleDepth", "3"}, Row{"Logo:Align", "1"}, Row{"DimBox3D:Axes", "4"},
                           Row{"DimBox3D:Resolution", "0.25"}, Row{"BoundingBox:Color", "155,155,155"},
                           Row{"ColorBar:Stretch", "0.4"}, Row{"ColorBar:TextSize", "10"},
                           Row{"ColorBar:Background", "192,192,192"}, Row{"MetrologyColorRGB", "0,0,0"}})
        EXPECT_EQ(written.getString(QStringLiteral("Tessaro:OutputOptions:") + QLatin1String(row.key)),
                  QLatin1String(row.expected))
            << row.key;
    // Exact comparison on purpose: 0.4 stored as a float and widened to double is about
    // 0.400000006 and would fail here.
    EXPECT_EQ(written.getDouble(QStringLiteral("Tessaro:OutputOptions:ColorBar:Stretch")), 0.4);
    EXPECT_FALSE(dialog.stereoChanged());
}

TEST_F(ViewDialogTest, TheStatusStripOfThe2DViewTakesOverTheScaleBarPosition)
{
    // The strip carries the 2D scale bar while it is shown, whatever its
    // five switches say; the combo follows the strip at every reading.
    AppViewHost views;
    ViewHost::install(&views);
    VarBool& strip = Renderer2D::instance().statusBar().shown;
    current().resetPrefix();
    // All five switches are off while the strip is on. The second reading below turns this round,
    // with one switch on and the strip off.
    for (const char* key : {"StatusUser", "StatusTime", "StatusDirection", "StatusDepth", "StatusTitle"})
        current().put(QStringLiteral("Tessaro:OutputOptions:") + QLatin1String(key), 0);
    ViewDialog dialog;
    strip.set(true);
    dialog.loadCurrentSettings();
    EXPECT_FALSE(dialog.dimBox2dAlignCombo->isEnabled());
    current().put(QStringLiteral("Tessaro:OutputOptions:StatusUser"), 1);
    strip.set(false);
    dialog.loadCurrentSettings();
    EXPECT_TRUE(dialog.dimBox2dAlignCombo->isEnabled());
    // The renderer outlives this test, so the strip is left shown again.
    strip.set(true);
}

// Two flags share one combo of three entries. Back faces count only together with the wire frame,
// so four flag pairs are read but only three can be written.
TEST_F(ViewDialogTest, SurfaceModeAndScaleBarMapOntoTheirKeys)
{
    struct Case
    {
        bool wireFrame;
        bool backFaces;
        int index;
    };
    ViewDialog dialog;
    // The pair false, true reads as index 0, the same as false, false: without the wire frame the
    // back face flag is ignored.
    for (const Case& c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 1}, Case{true, true, 2}}) {
        current().resetPrefix();
        current().put(QStringLiteral("Tessaro:OutputOptions:BuildGLWireFrame"), c.wireFrame);
        current().put(QStringLiteral("Tessaro:OutputOptions:DrawGLBackFaces"), c.backFaces);
        dialog.loadCurrentSettings();
        EXPECT_EQ(dialog.surfaceModeCombo->currentIndex(), c.index) << c.wireFrame << c.backFaces;
    }
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{true, true, 2}}) {
        dialog.surfaceModeCombo->setCurrentIndex(c.index);
        // Checked in the middle pass only, so the loop sees the box both off and on, apart from
        // the surface mode.
        dialog.simpleScaleBarCheck->setChecked(c.index == 1);
        // No prefix is pushed here, so the keys come out bare and are looked up that way.
        SettingsMap written;
        dialog.writeToMap(written);
        EXPECT_EQ(written.getBool(QStringLiteral("BuildGLWireFrame")), c.wireFrame) << c.index;
        EXPECT_EQ(written.getBool(QStringLiteral("DrawGLBackFaces")), c.backFaces) << c.index;
        // One check box for the scale bars of both views.
        EXPECT_EQ(written.getBool(QStringLiteral("DimBox2D:Simple")), c.index == 1);
        EXPECT_EQ(written.getBool(QStringLiteral("DimBox3D:Simple")), c.index == 1);
    }
}

TEST_F(ViewDialogTest, SlotsEnableTheirWidgetsAndForgetTheComponentCount)
{
    int resets = 0;
    // The lambda holds a reference to the local counter, so it must not be called after this test;
    // TearDown replaces it.
    ViewDialog::setComponentCountReset([&resets] { ++resets; });
    ViewDialog dialog;
    dialog.loadCurrentSettings();
    EXPECT_FALSE(dialog.poreOnceCheck->isEnabled());
    EXPECT_FALSE(dialog.poreOnceLabel->isEnabled());
    // click() sends the same signals as a user's click, whereas setChecked() would not emit
    // clicked.
    dialog.count2dCheck->click();
    EXPECT_TRUE(dialog.poreOnceCheck->isEnabled());
    dialog.count2dCheck->click();
    EXPECT_FALSE(dialog.poreOnceCheck->isEnabled());

    dialog.periodicChecks[1]->click();
    dialog.neighbourhoodRadios[0]->click();
    // Loading, two clicks on the count box, one on a periodic box and one on a neighbourhood
    // button add up to two resets.
    EXPECT_EQ(resets, 2);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it by hand with index 1.
    emit dialog.componentModeCombo->activated(1);
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(dialog.options().componentMode, 1);

    EXPECT_TRUE(dialog.flightColorButton->isEnabled());
    // Scheme 2 has no use for the two fixed particle colours, so both pickers go grey; scheme 0
    // brings them back.
    dialog.particleSchemeCombo->setCurrentIndex(2);
    EXPECT_FALSE(dialog.flightColorButton->isEnabled());
    EXPECT_FALSE(dialog.depositedColorButton->isEnabled());
    dialog.particleSchemeCombo->setCurrentIndex(0);
    EXPECT_TRUE(dialog.depositedColorButton->isEnabled());
}

TEST_F(ViewDialogTest, ShortColourListsLeaveThePickers)
{
    current().resetPrefix();
    // Two numbers are too few for a colour, and "NONE" holds none at all. The two keys differ in
    // what happens next: the legend picker keeps its colour, the particle picker does not.
    current().put(QStringLiteral("Tessaro:OutputOptions:ColorBar:Color"), QStringLiteral("10,20"));
    current().put(QStringLiteral("Tessaro:OutputOptions:ParticleFlightColor"), QStringLiteral("NONE"));
    ViewDialog dialog;
    // A colour unlike the defaults, set before loading, shows that the reading left the picker
    // alone.
    dialog.legendColorButton->setColor(QColor(1, 2, 3));
    dialog.loadCurrentSettings();
    EXPECT_EQ(dialog.legendColorButton->color(), QColor(1, 2, 3));
    // The particle colour falls back to the built-in one.
    EXPECT_EQ(dialog.flightColorButton->color(), QColor(0, 255, 0));
}

TEST_F(ViewDialogTest, ApplyRunsTheOptionsAndKeepsTheStartUpView)
{
    AppViewHost views;
    ViewHost::install(&views);
    Renderer2D& r = Renderer2D::instance();
    // Starts from the other orientation, so that the 1 found after Apply can only come from the
    // dialog.
    r.state().orientation.set(0);
    ViewDialog dialog;
    dialog.loadCurrentSettings();
    dialog.orientationCombo->setCurrentIndex(1);
    dialog.emDecayEdit->setText(QStringLiteral("0.5"));
    dialog.structureViewCombo->setCurrentIndex(0);
    dialog.stereoCombo->setCurrentIndex(2);
    // Apply stores the widgets' values in the current map and runs them on the renderer, so the
    // orientation is checked in both places.
    dialog.clickedApply();
    EXPECT_TRUE(dialog.stereoChanged());
    EXPECT_EQ(value(QStringLiteral("Orientation")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("Stereo")), QStringLiteral("2"));
    EXPECT_EQ(r.state().orientation.value(), 1);
    EXPECT_DOUBLE_EQ(r.structureRenderer().decay.value(), 0.5);
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    // The structure view choice also goes into the start-up settings: combo index 0 arrives there
    // as 0.
    EXPECT_EQ(startup.getInt(QStringLiteral("Tessaro:OutputOptions:StructureView3D")), 0);
    // Loading again forgets the stereo change.
    dialog.loadCurrentSettings();
    EXPECT_FALSE(dialog.stereoChanged());
    // The choice itself survives the reload, because Apply had already put Stereo 2 into the map
    // that is read.
    EXPECT_EQ(dialog.stereoCombo->currentIndex(), 2);
}

}  // namespace
}  // namespace tessaro
