/*
 * Drives the inner-iteration setting along its three routes: a settings map read and written back,
 * the range check, and the modal dialog. Each test compares the widget's summary text, which shows
 * the mode and the three counts, with what went in. startDialog() blocks until the dialog closes,
 * so the dialog's clicks have to be queued with whenDialogOpens() before that call. Confirming the
 * dialog replaces the stored state and emits Edited; cancelling does neither.
 */
#include "modules/flow/widgets/DurozoZUVAdvancedInputWidget.h"

#include "core/settings/SettingsMap.h"
#include "modules/flow/widgets/DurozoZUVAdvancedDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

// Fills all five keys, so a test about missing keys has to build its own map. The counts come in
// the order the summary prints them: stored(0, 1, 3, 2, 4) reads as "(3, 2, 4)".
SettingsMap stored(int isPreset, int type, int normal, int tangential, int pc)
{
    SettingsMap map;
    map.put("AdvancedSettings:InnerIterIsPreset", isPreset);
    map.put("AdvancedSettings:InnerIterPresetType", type);
    map.put("AdvancedSettings:MaxNumberOfIterationsVelNormal", normal);
    map.put("AdvancedSettings:MaxNumberOfIterationsVelTangential", tangential);
    map.put("AdvancedSettings:MaxNumberOfIterationsPc", pc);
    return map;
}

// Acts on the dialog that startDialog opens, once it runs modally.
void whenDialogOpens(const std::function<void(DurozoZUVAdvancedDialog&)>& act)
{
    // A zero timer waits for an event loop, and the one that picks it up is the dialog's own,
    // inside startDialog(). The action is captured by value because the caller's temporary
    // function object is gone by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<DurozoZUVAdvancedDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves just this lambda, before the null dialog is used; the calling
        // test itself goes on.
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(DurozoZUVAdvancedInput, FreshWidgetAndMissingBlockKeepTheHighPorosityPreset)
{
    DurozoZUVAdvancedInputWidget widget(nullptr);
    EXPECT_EQ(widget.text(), "<Preset - highPorosity - (5, 1, 1)>");
    // Without the block, read() leaves the defaults alone. This differs from a partial block,
    // where the absent keys turn into zeros.
    SettingsMap empty;
    widget.read(empty);
    EXPECT_EQ(widget.text(), "<Preset - highPorosity - (5, 1, 1)>");
    QString message;
    EXPECT_TRUE(widget.check(message));
    SettingsMap out;
    // The counts are written out even for a preset, so the stored block is complete without the
    // preset table.
    widget.write(out);
    EXPECT_EQ(out.getString("AdvancedSettings:InnerIterIsPreset"), "1");
    EXPECT_EQ(out.getString("AdvancedSettings:InnerIterPresetType"), "1");
    EXPECT_EQ(out.getString("AdvancedSettings:MaxNumberOfIterationsVelNormal"), "5");
    EXPECT_EQ(out.getString("AdvancedSettings:MaxNumberOfIterationsVelTangential"), "1");
    EXPECT_EQ(out.getString("AdvancedSettings:MaxNumberOfIterationsPc"), "1");
}

TEST(DurozoZUVAdvancedInput, ReadsStoredCountsAndChecksTheirRange)
{
    struct Case
    {
        SettingsMap map;
        const char* text;
        bool valid;
    };
    // Reading takes the stored counts as they are, also for a preset whose own values differ: type
    // 1 with (7, 2, 3) is shown as such and not as (5, 1, 1). In the refused rows one count is 0
    // or 11, each time at another position.
    const std::vector<Case> cases = {
        {stored(0, 1, 3, 2, 4), "<Manual - (3, 2, 4)>", true},
        {stored(1, 2, 1, 1, 5), "<Preset - lowPorosity -(1, 1, 5)>", true},
        {stored(1, 0, 1, 1, 1), "<Preset - default - (1, 1, 1)>", true},
        {stored(1, 1, 7, 2, 3), "<Preset - highPorosity - (7, 2, 3)>", true},
        {stored(0, 0, 11, 1, 1), "<Manual - (11, 1, 1)>", false},
        {stored(0, 0, 1, 0, 1), "<Manual - (1, 0, 1)>", false},
        {stored(0, 0, 1, 1, 11), "<Manual - (1, 1, 11)>", false},
    };
    // Copied by value so that read() gets a map it may change while the table stays const.
    for (Case c : cases) {
        DurozoZUVAdvancedInputWidget widget(nullptr);
        widget.read(c.map);
        EXPECT_EQ(widget.text(), c.text);
        QString message;
        EXPECT_EQ(widget.check(message), c.valid) << c.text;
        EXPECT_EQ(message, c.valid ? "" : "The maximal iteration for inner loop is between 0 and 10!") << c.text;
    }

    // A block without some keys reads those as 0, which the check refuses.
    SettingsMap partial;
    // One key is enough for the block to count as present.
    partial.put("AdvancedSettings:InnerIterIsPreset", 1);
    DurozoZUVAdvancedInputWidget widget(nullptr);
    widget.read(partial);
    EXPECT_EQ(widget.text(), "<Preset - default - (0, 0, 0)>");
    QString message;
    EXPECT_FALSE(widget.check(message));
}

TEST(DurozoZUVAdvancedInput, DialogShowsPresetTableValuesAndConfirmsThem)
{
    DurozoZUVAdvancedInputWidget widget(nullptr);
    SettingsMap map = stored(1, 1, 7, 2, 3);
    widget.read(map);
    // The spy counts across all the dialogs below: one signal for each of the three confirmations,
    // none for the cancel.
    QSignalSpy edited(&widget, &DurozoZUVAdvancedInputWidget::Edited);
    whenDialogOpens([](DurozoZUVAdvancedDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Simple FFT Advanced Settings");
        EXPECT_TRUE(dialog.presetButton->isChecked());
        EXPECT_FALSE(dialog.counts[0]->isEnabled());
        EXPECT_EQ(dialog.counts[0]->value(), 5) << "the preset's values, not the stored ones";
        EXPECT_EQ(dialog.counts[2]->value(), 1);
        dialog.okButton->click();
    });
    widget.startDialog();
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(widget.text(), "<Preset - highPorosity - (5, 1, 1)>");

    // Low porosity chosen in the dialog; written and read back.
    whenDialogOpens([](DurozoZUVAdvancedDialog& dialog) {
        // QComboBox emits activated for a choice made by the user, not for setCurrentIndex(), so
        // the test sends the signal itself.
        dialog.presetCombo->setCurrentIndex(2);
        emit dialog.presetCombo->activated(2);
        dialog.okButton->click();
    });
    widget.startDialog();
    SettingsMap out;
    widget.write(out);
    EXPECT_EQ(out.getInt("AdvancedSettings:InnerIterPresetType"), 2);
    EXPECT_EQ(out.getInt("AdvancedSettings:MaxNumberOfIterationsVelNormal"), 1);
    EXPECT_EQ(out.getInt("AdvancedSettings:MaxNumberOfIterationsPc"), 5);
    DurozoZUVAdvancedInputWidget reread(nullptr);
    reread.read(out);
    EXPECT_EQ(reread.text(), "<Preset - lowPorosity -(1, 1, 5)>");

    // Manual counts through the dialog; a cancel changes nothing.
    whenDialogOpens([](DurozoZUVAdvancedDialog& dialog) {
        dialog.manualButton->setChecked(true);
        EXPECT_TRUE(dialog.counts[1]->isEnabled());
        EXPECT_FALSE(dialog.presetCombo->isEnabled());
        dialog.counts[0]->setValue(3);
        dialog.counts[1]->setValue(2);
        dialog.counts[2]->setValue(4);
        dialog.okButton->click();
    });
    widget.startDialog();
    EXPECT_EQ(widget.text(), "<Manual - (3, 2, 4)>");
    EXPECT_EQ(edited.count(), 3);
    whenDialogOpens([](DurozoZUVAdvancedDialog& dialog) {
        EXPECT_TRUE(dialog.manualButton->isChecked());
        EXPECT_EQ(dialog.counts[2]->value(), 4);
        // The value 9 lies within the accepted range, so the old text afterwards is due to the
        // cancel and not to a refused count.
        dialog.counts[2]->setValue(9);
        dialog.cancelButton->click();
    });
    widget.startDialog();
    EXPECT_EQ(widget.text(), "<Manual - (3, 2, 4)>");
    EXPECT_EQ(edited.count(), 3);
}

}  // namespace
}  // namespace tessaro
