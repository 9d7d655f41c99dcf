/*
 * Tests a solver options dialog that has two modes, chosen by the constructor argument: 0 exports
 * and 1 also runs the solver. The tests put values into the current settings map, construct the
 * dialog, which loads them at once, operate its widgets and press OK or Apply. They then compare
 * the map with what was entered. Each command keeps its values under its own key prefix, so the
 * map has to be filled before the dialog is constructed.
 */
#include "modules/export/gui/dialogs/AbaqusSolverOptionsDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class AbaqusSolverOptionsDLGTest : public testing::DefaultsProjectTest
{
protected:
    // Returned by reference, so a put in a test changes the very map that the dialog reads and
    // writes.
    SettingsMap& current() { return SettingsStore::instance().current; }
    QString value(const QString& key) { return current().getString(key); }
};

TEST_F(AbaqusSolverOptionsDLGTest, ModesNameTheirCommandAndHideTheRunRows)
{
    AbaqusSolverOptionsDLG exportDialog(0);
    AbaqusSolverOptionsDLG solveDialog(1);
    EXPECT_EQ(exportDialog.commandName(), QStringLiteral("Emitrex:Abaqus"));
    EXPECT_EQ(solveDialog.commandName(), QStringLiteral("Tensivar:SolveAbaqus"));
    EXPECT_EQ(solveDialog.windowTitle(), QStringLiteral("Abaqus - Solver Options"));
    // isHidden() reports an explicit hide, even though the dialog is never shown. isVisible()
    // would be false for all widgets here and could not tell the two modes apart.
    EXPECT_TRUE(exportDialog.fileNameEdit()->isHidden());
    EXPECT_TRUE(exportDialog.discardBox()->isHidden());
    EXPECT_TRUE(exportDialog.discardLabel()->isHidden());
    EXPECT_FALSE(solveDialog.fileNameEdit()->isHidden());
    EXPECT_FALSE(solveDialog.discardBox()->isHidden());

    // The built-in block of the elasticity command.
    EXPECT_EQ(solveDialog.fileNameEdit()->text(), QStringLiteral("AbaqusResult.tsr"));
    EXPECT_EQ(solveDialog.accuracyEdit()->text(), QStringLiteral("1e-06"));
    EXPECT_EQ(solveDialog.displacementEdit()->text(), QStringLiteral("0.005"));
    EXPECT_EQ(solveDialog.solverTypeBox()->currentText(), QStringLiteral("Iterative"));
    EXPECT_TRUE(solveDialog.accuracyEdit()->isEnabled());
    EXPECT_TRUE(solveDialog.dirichletButton()->isChecked());
    // The six boxes stand for the load cases that are stored under the words XX, YY, ZZ, YZ, XZ
    // and XY.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(solveDialog.loadCaseBox(i)->isChecked()) << i;
}

TEST_F(AbaqusSolverOptionsDLGTest, ExportModeNeitherReadsNorWritesTheRunKeys)
{
    const QString block = QStringLiteral("Emitrex:Abaqus:SolverData:");
    // Stored before construction, so a dialog that read these keys would show kept.tsr. The empty
    // edit below proves that it did not.
    current().put(block + QStringLiteral("FileName"), QStringLiteral("kept.tsr"));
    current().put(block + QStringLiteral("DiscardTemporaryFiles"), 1);
    current().put(block + QStringLiteral("SolverType"), 1);
    AbaqusSolverOptionsDLG dialog(0);
    EXPECT_TRUE(dialog.fileNameEdit()->text().isEmpty());
    // Both widgets are changed although they are hidden in this mode. If OK wrote them, kept.tsr
    // and the 1 would be replaced.
    dialog.fileNameEdit()->setText(QStringLiteral("changed.tsr"));
    dialog.discardBox()->setChecked(false);
    // Must exist before OK is pressed, so that the text of a message box ends up in the failure
    // output.
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(value(block + QStringLiteral("FileName")), QStringLiteral("kept.tsr"));
    EXPECT_EQ(value(block + QStringLiteral("DiscardTemporaryFiles")), QStringLiteral("1"));
    EXPECT_EQ(value(block + QStringLiteral("SolverType")), QStringLiteral("1"));
}

TEST_F(AbaqusSolverOptionsDLGTest, ValuesRoundTripThroughTheCommandsBlock)
{
    const QString block = QStringLiteral("Tensivar:SolveAbaqus:SolverData:");
    // Every value differs from the built-in one, for example 0 for Direct instead of Iterative, so
    // a key that is not read cannot pass unnoticed.
    current().put(block + QStringLiteral("SolverType"), 0);
    current().put(block + QStringLiteral("IsPeriodic"), 1);
    current().put(block + QStringLiteral("AbaqusVersion"), 1);
    current().put(block + QStringLiteral("Accuracy"), 2.5e-7);
    AbaqusSolverOptionsDLG dialog(1);
    // Direct from the map: shown with the accuracy edit disabled, and written back.
    EXPECT_EQ(dialog.solverTypeBox()->currentText(), QStringLiteral("Direct"));
    EXPECT_FALSE(dialog.accuracyEdit()->isEnabled());
    EXPECT_TRUE(dialog.periodicButton()->isChecked());
    EXPECT_EQ(dialog.versionBox()->currentText(), QStringLiteral("Abaqus 6.11"));
    EXPECT_EQ(dialog.accuracyEdit()->text(), QStringLiteral("2.5e-07"));

    // The two boundary buttons exclude each other, so checking this one clears the periodic one
    // and IsPeriodic goes from 1 to 0.
    dialog.dirichletButton()->setChecked(true);
    EXPECT_FALSE(dialog.periodicButton()->isChecked());
    dialog.uncheckAllButton()->click();
    dialog.displacementEdit()->setText(QStringLiteral("0.01"));
    dialog.fileNameEdit()->setText(QStringLiteral("fe.tsr"));
    dialog.discardBox()->setChecked(true);
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    for (const char* word : {"XX", "YY", "ZZ", "YZ", "XZ", "XY"})
        EXPECT_EQ(value(block + QStringLiteral("LoadCaseEnabled") + QLatin1String(word)), QStringLiteral("0")) << word;
    EXPECT_EQ(value(block + QStringLiteral("IsPeriodic")), QStringLiteral("0"));
    EXPECT_EQ(value(block + QStringLiteral("SolverType")), QStringLiteral("0"));
    EXPECT_EQ(current().getDouble(block + QStringLiteral("Displacement")), 0.01);
    // The accuracy edit was disabled all along, yet its value is still written back unchanged.
    EXPECT_EQ(current().getDouble(block + QStringLiteral("Accuracy")), 2.5e-7);
    EXPECT_EQ(value(block + QStringLiteral("FileName")), QStringLiteral("fe.tsr"));
    EXPECT_EQ(value(block + QStringLiteral("DiscardTemporaryFiles")), QStringLiteral("1"));

    // The buttons still act after OK, since the dialog object lives on until the end of the test.
    dialog.checkAllButton()->click();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(dialog.loadCaseBox(i)->isChecked()) << i;
}

TEST_F(AbaqusSolverOptionsDLGTest, OnlyAUsersSolverChoiceSwitchesTheAccuracyEdit)
{
    AbaqusSolverOptionsDLG dialog(1);
    ASSERT_TRUE(dialog.accuracyEdit()->isEnabled());
    // A change made by code does not emit activated, which Qt reserves for a choice by the user.
    // The edit therefore stays enabled although index 0 is the direct solver.
    dialog.solverTypeBox()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.accuracyEdit()->isEnabled());
    // Emitting the signal by hand stands in for the user's pick: 0 disables the edit and 1 enables
    // it again.
    emit dialog.solverTypeBox()->activated(0);
    EXPECT_FALSE(dialog.accuracyEdit()->isEnabled());
    emit dialog.solverTypeBox()->activated(1);
    EXPECT_TRUE(dialog.accuracyEdit()->isEnabled());
    // An index beyond the two solver types must not disable the edit, which was enabled before
    // this call.
    dialog.showAccEdit(5);
    EXPECT_TRUE(dialog.accuracyEdit()->isEnabled());

    // Text that is no number is written as 0.
    dialog.displacementEdit()->setText(QStringLiteral("abc"));
    BoxLog log;
    // Apply writes to the map as OK does, so the value can be read right afterwards.
    dialog.clickedApply();
    EXPECT_EQ(current().getDouble(QStringLiteral("Tensivar:SolveAbaqus:SolverData:Displacement")), 0.0);
}

}  // namespace
}  // namespace tessaro
