/*
 * Drives the colour, expert settings and about dialogs and one help entry through their own
 * widgets, then compares the settings maps, shared options, signals and message boxes that come
 * out. SettingsStore and ColorOptions are singletons, so the colour tests that need a dialog load
 * the options from the current settings before they build it. Map tests set a prefix, let the
 * dialog write, and look the keys up again. Capturing objects such as BoxLog, LogCapture and
 * QSignalSpy have to exist before the step they observe.
 */
#include "gui/mainwindow/aboutDlg.h"
#include "core/startup/Config.h"
#include "gui/mainwindow/ColorsDialog.h"
#include "gui/mainwindow/ExpertSettingsDialog.h"
#include "gui/mainwindow/HelpAction.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/dialogs/tests/BoxLog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "view/state/ColorOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextBrowser>

namespace tessaro {
namespace {

using testing::BoxLog;

class ShellDialogsTest : public testing::DefaultsProjectTest
{
};

TEST_F(ShellDialogsTest, ColorsDialogWritesUserColoursOnlyForTheUserScheme)
{
    // The options object outlives a single test, so it is loaded anew before the dialog is built.
    ColorOptions::instance().readFrom(SettingsStore::instance().current);
    ColorsDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Color & Visibility Options");
    EXPECT_EQ(dialog.pickers[1]->color(), QColor(255, 0, 0));
    EXPECT_FALSE(dialog.visibleBoxes[0]->isChecked());

    // Index 4 is the scheme written as GRAY. The picker is changed while it is selected, so 1,2,3
    // has to stay out of the MaterialColors block and yet be kept as the user's own colour.
    dialog.schemeBox->setCurrentIndex(4);
    dialog.pickers[2]->setColor(QColor(1, 2, 3));
    SettingsMap map;
    map.setPrefix("Tessaro:ColorOptions");
    ASSERT_TRUE(dialog.writeToMap(map));
    // Dropping the prefix lets the checks below use full key paths.
    map.resetPrefix();
    EXPECT_EQ(map.getString("Tessaro:ColorOptions:MaterialColors:Scheme"), "GRAY");
    EXPECT_FALSE(map.contains("Tessaro:ColorOptions:MaterialColors:Material02RGB"));
    EXPECT_FALSE(map.contains("Tessaro:ColorOptions:MaterialColors:BackgroundRGB"));
    // Visibility flags, unlike the colours, are written under a fixed scheme too.
    EXPECT_TRUE(map.contains("Tessaro:ColorOptions:MaterialVisibility:Material15Visible"));
    // The user's own colours stay in the start-up settings whatever the scheme.
    EXPECT_EQ(SettingsStore::instance().startupSettings.getString(
                  "Tessaro:ColorOptions:MaterialColorsUser:Material02RGB"),
              "1,2,3");

    // Index 0 is the user scheme. The picker still holds 1,2,3, and a second, empty map proves
    // that the key comes from this write.
    dialog.schemeBox->setCurrentIndex(0);
    SettingsMap user;
    user.setPrefix("Tessaro:ColorOptions");
    dialog.writeToMap(user);
    user.resetPrefix();
    EXPECT_EQ(user.getString("Tessaro:ColorOptions:MaterialColors:Material02RGB"), "1,2,3");
}

TEST_F(ShellDialogsTest, ColorsDialogPickersShowTheirColourUnchanged)
{
    ColorOptions::instance().readFrom(SettingsStore::instance().current);
    ColorsDialog dialog(nullptr);
    dialog.show();
    // The button's own shading must not tint the swatch: a user picks by it.
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 128), QColor(80, 80, 80)}) {
        dialog.pickers[1]->setColor(colour);
        // The centre pixel stands for the swatch, away from the button's border. Packed rgb()
        // values are compared because QColor equality also looks at the colour spec and at 16-bit
        // channels.
        const QImage image = dialog.pickers[1]->grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), colour.rgb()) << colour.name().toStdString();
    }
}

TEST_F(ShellDialogsTest, ColorsDialogApplyUpdatesTheOptionsAndSignalsOnlyChanges)
{
    ColorOptions& options = ColorOptions::instance();
    options.readFrom(SettingsStore::instance().current);
    ColorsDialog dialog(nullptr);
    // The spies are attached after loading and construction, so only signals raised by
    // applySettings count. The first apply changes no value and must stay silent.
    QSignalSpy colours(&options.colors, &TSColors::changed);
    QSignalSpy flags(&options.visibility, &TSVisibility::changed);
    ASSERT_TRUE(dialog.applySettings());
    EXPECT_EQ(colours.count(), 0);
    EXPECT_EQ(flags.count(), 0);

    // One new scheme and one cleared flag give one signal from each options object, not one per
    // colour or material.
    dialog.schemeBox->setCurrentIndex(2);
    dialog.visibleBoxes[3]->setChecked(false);
    ASSERT_TRUE(dialog.applySettings());
    EXPECT_EQ(colours.count(), 1);
    EXPECT_EQ(flags.count(), 1);
    EXPECT_EQ(options.colors.schemeWord(), "COLORS_WITH_BG");
    EXPECT_EQ(options.colors.getMaterialColor(1, 0), 255);
    EXPECT_EQ(options.colors.getBackgroundRed(), 0);
    EXPECT_FALSE(options.visibility.isVisible(3));
    // Puts the shared options back, so the applied scheme and the hidden material do not reach
    // later tests.
    options.readFrom(SettingsStore::instance().current);
}

TEST_F(ShellDialogsTest, ColorValuesOfOtherThanThreeNumbersAreIgnored)
{
    SettingsMap map;
    map.put("Two", "1,2");
    map.put("Four", "1,2,3,4");
    map.put("Three", "7,8,9");
    // Black marks the untouched state: after two numbers, four numbers and a missing key, the
    // output argument must still hold it.
    QColor color(Qt::black);
    EXPECT_FALSE(ColorsDialog::parseColor(map, "Two", color));
    EXPECT_FALSE(ColorsDialog::parseColor(map, "Four", color));
    EXPECT_FALSE(ColorsDialog::parseColor(map, "Missing", color));
    EXPECT_EQ(color, QColor(Qt::black));
    EXPECT_TRUE(ColorsDialog::parseColor(map, "Three", color));
    EXPECT_EQ(color, QColor(7, 8, 9));
}

TEST_F(ShellDialogsTest, ExpertRowsRoundTripAndIncompleteRowsAreDropped)
{
    ExpertSettingsDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Expert Settings");
    // The rows must exist first, because the loop below writes through the pointers that item()
    // returns.
    dialog.tableSizeChanged(3);
    // The first row has a colon inside its third cell, the second has only blanks there, and the
    // third has padding and an empty value. Only the second counts as incomplete, so a value may
    // be empty but a part of the key may not.
    const QStringList rows[] = {{"M", "C", "G:K", "1"}, {"Hydrelo", "SolveDORizize", "   ", "x"},
                                {" Hydrelo ", "SolveDurozoZUVStokes", "UseTDMA", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            dialog.table->item(r, c)->setText(rows[r][c]);
    SettingsMap map;
    map.setPrefix("Tessaro:SetExpertSettings");
    dialog.writeToMap(map);
    // Kept rows are numbered without a gap: table rows 0 and 2 become Key1 and Key2, with the
    // padding around Hydrelo trimmed.
    EXPECT_EQ(map.getInt("NumberOfParameters"), 2);
    EXPECT_EQ(map.getString("Key1"), "M:C:G:K");
    EXPECT_EQ(map.getString("Value1"), "1");
    EXPECT_EQ(map.getString("Key2"), "Hydrelo:SolveDurozoZUVStokes:UseTDMA");
    EXPECT_FALSE(map.contains("Key3"));

    ExpertSettingsDialog again(nullptr);
    // The map still carries its prefix, so the reader finds the same relative keys. Only the first
    // two colons separate parts: M:C:G:K gives M, C and G:K.
    again.readFromMap(map);
    ASSERT_EQ(again.table->rowCount(), 2);
    EXPECT_EQ(again.table->item(0, 2)->text(), "G:K");
    EXPECT_EQ(again.table->item(1, 0)->text(), "Hydrelo");

    // Fewer than three parts leave the row empty.
    map.put("Key1", "M:K");
    // The dialog still holds the rows of the first read, so the empty cell also shows that the
    // earlier M was cleared.
    again.readFromMap(map);
    EXPECT_EQ(again.table->item(0, 0)->text(), "");
}

TEST_F(ShellDialogsTest, AddingARowOffersTheCatalogueAndACancelAddsNothing)
{
    Config::instance().syncDataFolder("ExpertSettings");
    ExpertSettingsDialog dialog(nullptr);
    QList<QStringList> offered;
    int answers = 3;
    // Stands in for the user's choice and records each list it is offered. The counter is the
    // number of lists to answer: with 3 all three questions are answered, with 1 the second one is
    // cancelled.
    dialog.setChooser([&](const QString&, const QString&, const QStringList& items, QString& chosen) {
        offered << items;
        if (answers-- <= 0 || items.isEmpty())
            return false;
        // Takes the known solver if it is offered and the last item otherwise; the parameter name
        // below overrides both.
        chosen = items.contains("SolveDurozoZUVStokes") ? QString("SolveDurozoZUVStokes") : items.last();
        if (items.contains("Permeabilities:TfrInputMode"))
            chosen = "Permeabilities:TfrInputMode";
        return true;
    });
    dialog.addRow();
    // One row takes three questions in sequence, each adding its list to `offered`.
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0], QStringList{"Hydrelo"});
    EXPECT_EQ(offered[1].size(), 6);
    EXPECT_TRUE(offered[2].contains("AutomaticRelaxtions"));
    ASSERT_EQ(dialog.table->rowCount(), 1);
    // The colon belongs to the parameter name, so the name stays whole in the third cell.
    EXPECT_EQ(dialog.table->item(0, 2)->text(), "Permeabilities:TfrInputMode");
    EXPECT_TRUE(dialog.deleteButton->isEnabled());

    // The first list is answered and the second cancelled, which must not leave a half-filled row
    // behind.
    answers = 1;
    dialog.addRow();
    EXPECT_EQ(dialog.table->rowCount(), 1);

    // Cell (-1, -1) means no current cell, and deleting must then leave the table alone.
    dialog.table->setCurrentCell(-1, -1);
    dialog.deleteRow();
    EXPECT_EQ(dialog.table->rowCount(), 1);
    dialog.table->setCurrentCell(0, 0);
    dialog.deleteRow();
    EXPECT_EQ(dialog.table->rowCount(), 0);
    EXPECT_FALSE(dialog.deleteButton->isEnabled());

    // The counter went below zero in the cancelled round, so it is set again before the next row.
    answers = 3;
    dialog.addRow();
    EXPECT_EQ(dialog.table->rowCount(), 1);
    EXPECT_TRUE(dialog.deleteButton->isEnabled());
}

// After the command's own error box the framework's "Can't Apply" box shows
// the same error, not an empty text.
TEST_F(ShellDialogsTest, FailedApplyLeavesTheCommandsErrorForTheCantApplyBox)
{
    const QString file = getExpertSettingsFileName();
    ASSERT_TRUE(QDir().mkpath(file));  // a folder in the file's place cannot be written
    ExpertSettingsDialog dialog(nullptr);
    // An old text in the message shows whether the failed apply replaces it or merely leaves it
    // standing.
    dialog.message = "an older text";
    BoxLog boxes;
    EXPECT_FALSE(dialog.applySettings());
    // With the folder gone the file can be written, so the same dialog now applies and must clear
    // its message.
    QDir(file).removeRecursively();
    EXPECT_FALSE(dialog.message.isEmpty());
    EXPECT_NE(dialog.message, "an older text");
    EXPECT_TRUE(boxes.text().contains(dialog.message)) << boxes.text().toStdString();
    EXPECT_TRUE(dialog.applySettings());
    EXPECT_TRUE(dialog.message.isEmpty());
    QFile::remove(file);
}

TEST_F(ShellDialogsTest, AboutBoxTakesTwoThirdsOfTheWindow)
{
    QWidget parent;
    parent.resize(1200, 900);
    aboutDlg about(false, &parent, true);
    // Only the width is two thirds of the parent: 1200 * 2 / 3 = 800. The height comes to 880.
    EXPECT_EQ(about.size(), QSize(800, 880));
    EXPECT_EQ(about.windowTitle(), "Tessaro 2017 64 bit Linux");
    EXPECT_TRUE(about.page->toPlainText().contains("Product number: 52741063-804915"));
    EXPECT_TRUE(about.isModal());
    const QString picture =
        QDir(getInstallationFolder()).absoluteFilePath("HtmlSplashScreens/images/standard_background.png");
    EXPECT_EQ(about.page->styleSheet(), "QTextEdit {background-image: url(" + picture + ")}");
    aboutDlg parts(true, &parent, true);
    EXPECT_TRUE(parts.page->toPlainText().startsWith("Third-Party Components"));
    EXPECT_TRUE(parts.page->toPlainText().contains("1.) Qt 6"));
    QSignalSpy accepted(&about, &QDialog::accepted);
    about.okButton->click();
    EXPECT_EQ(accepted.count(), 1);
}

// The about page itself names every component of the acknowledgements, so
// that its box shows what the program is built with, not a few lines alone.
TEST_F(ShellDialogsTest, AboutPageNamesTheComponentsOfTheAcknowledgements)
{
    QWidget parent;
    parent.resize(1200, 900);
    aboutDlg about(false, &parent, true);
    aboutDlg parts(true, &parent, true);
    const QString shown = about.page->toPlainText();
    EXPECT_TRUE(shown.contains("Version 2017"));
    EXPECT_TRUE(shown.contains("Revision: "));
    // Picks numbered lines such as "1.) Qt 6" and captures "Qt 6". The multiline option lets ^ and
    // $ match at every line of the plain text, not just at its ends.
    const QRegularExpression entry(QStringLiteral("^\\d+\\.\\) (.+)$"), QRegularExpression::MultilineOption);
    int names = 0;
    for (auto it = entry.globalMatch(parts.page->toPlainText()); it.hasNext(); ++names) {
        const QString name = it.next().captured(1).trimmed();
        // The colon and blank after the name ask for an entry of the form "Qt 6: ", so a passing
        // mention of the name is not enough.
        EXPECT_TRUE(shown.contains(name + QStringLiteral(": "))) << name.toStdString();
    }
    // Without this lower bound the loop would pass even if the pattern matched nothing.
    EXPECT_GE(names, 10);
}

TEST_F(ShellDialogsTest, HelpEntriesKeepTheirChapter)
{
    HelpAction entry("User Guide introduction chapter", "BasicVolume", nullptr);
    EXPECT_EQ(entry.chapter, "BasicVolume");
    EXPECT_EQ(entry.toolTip(), "Select to access online help.");
    // No help server: the entry says so instead of doing nothing.
    testing::LogCapture boxes;
    // Triggering the action in code takes the same signal path as a click on the menu entry.
    entry.trigger();
    EXPECT_NE(boxes.text().find("No online help is installed"), std::string::npos) << boxes.text();
}

}  // namespace
}  // namespace tessaro
