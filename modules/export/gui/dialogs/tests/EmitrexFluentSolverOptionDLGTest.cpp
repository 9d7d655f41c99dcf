#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/DoubleInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

class EmitrexFluentSolverOptionDLGTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    QString value(const QString& key) { return current().getString(key); }
    bool has(const QString& key) { return current().contains(key); }
};

struct ModeCase
{
    int kind;
    int physics;
    const char* command;
};

const ModeCase modes[] = {
    {0, 0, "Emitrex:FluentFlow"},
    {0, 1, "Emitrex:FluentHeat"},
    {1, 0, "Hydrelo:SolveFluent"},
    {2, 1, "Caldovar:SolveFluent"},
};

TEST_F(EmitrexFluentSolverOptionDLGTest, KindAndPhysicsChooseTheCommandAndTheWidgets)
{
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.command);
        EmitrexFluentSolverOptionDLG dialog(m.kind, m.physics);
        EXPECT_EQ(dialog.commandName(), QLatin1String(m.command));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fluent Solver Options"));
        const bool exporting = m.kind == 0;
        const bool heat = m.physics != 0;
        EXPECT_EQ(dialog.directionGroup->isHidden(), !exporting);
        EXPECT_EQ(dialog.inputFileGroup->isHidden(), !exporting);
        EXPECT_EQ(dialog.computationDirectionsGroup->isHidden(), exporting);
        EXPECT_EQ(dialog.fileNameEdit->isHidden(), exporting);
        EXPECT_EQ(dialog.fileNameLabel->isHidden(), exporting);
        EXPECT_EQ(dialog.discardBox->isHidden(), exporting);
        EXPECT_EQ(dialog.experimentGroup->isHidden(), heat);
        EXPECT_EQ(dialog.tangentialGroup->isHidden(), heat);
        EXPECT_EQ(dialog.solverTypeBox->isHidden(), heat);
        if (exporting) {
            EXPECT_EQ(dialog.flowDirectionBox->isHidden(), heat);
            EXPECT_EQ(dialog.embeddedFrame->isHidden(), heat);
            EXPECT_EQ(dialog.heatDirectionBox->isHidden(), !heat);
        }
        auto* versions = qobject_cast<QStandardItemModel*>(dialog.versionBox->model());
        ASSERT_NE(versions, nullptr);
        EXPECT_EQ(versions->item(0)->isEnabled(), !(exporting && heat));

        // The built-in block of the command.
        EXPECT_EQ(dialog.accuracyEdit->text(), QStringLiteral("1e-06"));
        EXPECT_EQ(dialog.iterationsBox->value(), 20000);
        EXPECT_EQ(dialog.versionBox->currentText(), QStringLiteral("Fluent 12 or Later"));
        EXPECT_TRUE(dialog.binaryBox->isChecked());
        EXPECT_TRUE(dialog.periodicButton->isChecked());
        if (!heat) {
            EXPECT_EQ(dialog.solverTypeBox->currentText(), QStringLiteral("Coupled"));
            EXPECT_TRUE(dialog.pressureDropButton->isChecked());
            EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("0.02"));
            EXPECT_EQ(dialog.flowRateEdit->text(), QStringLiteral("60"));
            EXPECT_EQ(dialog.flowAreaEdit->text(), QStringLiteral("100"));
        }
        if (exporting) {
            EXPECT_EQ((heat ? dialog.heatDirectionBox : dialog.flowDirectionBox)->currentIndex(), 2);
            EXPECT_EQ(dialog.inFlowEdit->text(), QStringLiteral("2"));
            EXPECT_EQ(dialog.inputFileBox->currentIndex(), 0);
        } else {
            EXPECT_EQ(dialog.fileNameEdit->text(),
                      heat ? QStringLiteral("FluentHeatResult.tsr") : QStringLiteral("FluentFlowResult.tsr"));
            EXPECT_FALSE(dialog.directionBoxes[0]->isChecked());
            EXPECT_TRUE(dialog.directionBoxes[2]->isChecked());
        }
        // No "Grid" block: the voxel choice, lengths disabled.
        EXPECT_TRUE(dialog.voxelsButton->isChecked());
        EXPECT_FALSE(dialog.boxelLengths[1]->isEnabled());
    }
    EXPECT_TRUE(EmitrexFluentSolverOptionDLG(3, 0).commandName().isEmpty());
}

TEST_F(EmitrexFluentSolverOptionDLGTest, KeysRoundTripInEachMode)
{
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.command);
        const QString block = QLatin1String(m.command) + QStringLiteral(":SolverData:");
        const bool exporting = m.kind == 0;
        {
            EmitrexFluentSolverOptionDLG dialog(m.kind, m.physics);
            if (exporting) {
                dialog.flowDirectionBox->setCurrentIndex(1);
                dialog.heatDirectionBox->setCurrentIndex(0);
                dialog.inFlowEdit->setText(QStringLiteral("7"));
                dialog.outFlowEdit->setText(QStringLiteral("9"));
            } else {
                dialog.directionBoxes[0]->setChecked(true);
                dialog.directionBoxes[2]->setChecked(false);
                dialog.fileNameEdit->setText(QStringLiteral("mine.tsr"));
                dialog.discardBox->setChecked(true);
            }
            dialog.symmetricButton->setChecked(true);
            dialog.versionBox->setCurrentIndex(1);
            dialog.meshFormatBox->setCurrentIndex(1);
            dialog.solverTypeBox->setCurrentIndex(1);
            dialog.accuracyEdit->setText(QStringLiteral("2.5e-05"));
            dialog.iterationsBox->setValue(123);
            dialog.meanVelocityButton->setChecked(true);
            dialog.meanVelocityEdit->setText(QStringLiteral("0.4"));
            dialog.pressureEdit->setText(QStringLiteral("3"));
            dialog.flowRateEdit->setText(QStringLiteral("5"));
            dialog.flowAreaEdit->setText(QStringLiteral("abc"));
            dialog.boxelsButton->setChecked(true);
            dialog.boxelLengths[0]->setValue(2e-6);
            dialog.boxelLengths[1]->setValue(3e-6);
            dialog.boxelLengths[2]->setValue(4e-6);
            BoxLog log;
            dialog.clickedOk();
            ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
        }
        EXPECT_EQ(has(block + QStringLiteral("DirectionEnabledX")), !exporting);
        EXPECT_EQ(has(block + QStringLiteral("FileName")), !exporting);
        if (!exporting) {
            EXPECT_EQ(value(block + QStringLiteral("DirectionEnabledX")), QStringLiteral("1"));
            EXPECT_EQ(value(block + QStringLiteral("DirectionEnabledZ")), QStringLiteral("0"));
            EXPECT_EQ(value(block + QStringLiteral("FileName")), QStringLiteral("mine.tsr"));
            EXPECT_EQ(value(block + QStringLiteral("DiscardTemporaryFiles")), QStringLiteral("1"));
        } else {
            EXPECT_EQ(value(block + QStringLiteral("FlowDirection")), QStringLiteral("1"));
            EXPECT_EQ(value(block + QStringLiteral("HeatDirection")), QStringLiteral("0"));
            EXPECT_EQ(value(block + QStringLiteral("InFlowLength")), QStringLiteral("7"));
            EXPECT_EQ(value(block + QStringLiteral("OutFlowLength")), QStringLiteral("9"));
            EXPECT_EQ(value(block + QStringLiteral("UserJBFEnabled")), QStringLiteral("0"));
        }
        EXPECT_FALSE(!exporting && has(block + QStringLiteral("FlowDirection")));
        EXPECT_EQ(value(block + QStringLiteral("IsPeriodic")), QStringLiteral("0"));
        EXPECT_EQ(value(block + QStringLiteral("FluentVersion")), QStringLiteral("1"));
        EXPECT_EQ(value(block + QStringLiteral("WriteNeutral")), QStringLiteral("1"));
        EXPECT_EQ(value(block + QStringLiteral("SolverType")), QStringLiteral("1"));
        EXPECT_EQ(current().getDouble(block + QStringLiteral("Accuracy")), 2.5e-5);
        EXPECT_EQ(value(block + QStringLiteral("NumberOfMaxSteps")), QStringLiteral("123"));
        EXPECT_EQ(value(block + QStringLiteral("ExperimentIO")), QStringLiteral("MeanVelocity"));
        EXPECT_EQ(current().getDouble(block + QStringLiteral("MeanVelocity")), 0.4);
        EXPECT_EQ(current().getDouble(block + QStringLiteral("PressureDifference")), 3.0);
        EXPECT_EQ(current().getDouble(block + QStringLiteral("FlowRate")), 5.0);
        EXPECT_EQ(current().getDouble(block + QStringLiteral("FlowArea")), 0.0);  // not a number
        EXPECT_EQ(value(block + QStringLiteral("Grid:UseBoxels")), QStringLiteral("true"));
        EXPECT_EQ(current().getDouble(block + QStringLiteral("Grid:BoxelLengthY")), 3e-6);
        EXPECT_TRUE(has(QLatin1String(m.command) + QStringLiteral(":ConstituentMaterials:Material00:Name")));

        // Read back by a fresh dialog.
        EmitrexFluentSolverOptionDLG again(m.kind, m.physics);
        EXPECT_TRUE(again.symmetricButton->isChecked());
        EXPECT_EQ(again.versionBox->currentIndex(), 1);
        EXPECT_EQ(again.meshFormatBox->currentIndex(), 1);
        EXPECT_FALSE(again.binaryBox->isEnabled());  // Gambit neutral files are text
        EXPECT_EQ(again.iterationsBox->value(), 123);
        EXPECT_EQ(again.accuracyEdit->text(), QStringLiteral("2.5e-05"));
        EXPECT_TRUE(again.meanVelocityButton->isChecked());
        EXPECT_TRUE(again.meanVelocityEdit->isEnabled());
        EXPECT_FALSE(again.pressureEdit->isEnabled());
        EXPECT_FALSE(again.flowAreaEdit->isEnabled());
        EXPECT_TRUE(again.boxelsButton->isChecked());
        EXPECT_TRUE(again.boxelLengths[2]->isEnabled());
        EXPECT_DOUBLE_EQ(again.boxelLengths[2]->getValue(), 4e-6);
        if (exporting) {
            EXPECT_EQ(again.flowDirectionBox->currentIndex(), 1);
            EXPECT_EQ(again.outFlowEdit->text(), QStringLiteral("9"));
        } else {
            EXPECT_TRUE(again.directionBoxes[0]->isChecked());
            EXPECT_FALSE(again.directionBoxes[2]->isChecked());
            EXPECT_EQ(again.fileNameEdit->text(), QStringLiteral("mine.tsr"));
        }
    }
}

TEST_F(EmitrexFluentSolverOptionDLGTest, PressureIsStoredInPascalWhateverTheUnitShown)
{
    EmitrexFluentSolverOptionDLG dialog(1, 0);
    dialog.pressureUnitBox->setCurrentIndex(1);  // Bar
    EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("2e-07"));
    dialog.pressureEdit->setText(QStringLiteral("0.2"));
    BoxLog log;
    dialog.clickedApply();
    const QString key = QStringLiteral("Hydrelo:SolveFluent:SolverData:PressureDifference");
    EXPECT_DOUBLE_EQ(current().getDouble(key), 20000.0);
    dialog.pressureUnitBox->setCurrentIndex(2);  // mBar
    EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("200"));

    // Reading keeps the chosen unit.
    current().put(key, 5000.0);
    dialog.loadCurrentSettings();
    EXPECT_EQ(dialog.pressureUnitBox->currentIndex(), 2);
    EXPECT_EQ(dialog.pressureEdit->text(), QStringLiteral("50"));
}

TEST_F(EmitrexFluentSolverOptionDLGTest, ExperimentModeEnablesOnlyItsRow)
{
    EmitrexFluentSolverOptionDLG dialog(1, 0);
    dialog.toggleExperimentInput(QStringLiteral("FlowRate"));
    EXPECT_TRUE(dialog.flowRateButton->isChecked());
    EXPECT_FALSE(dialog.pressureDropButton->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.flowRateEdit, dialog.flowRateUnitLabel,
                                                      dialog.flowAreaEdit, dialog.areaUnitLabel})
        EXPECT_TRUE(w->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.pressureEdit, dialog.pressureUnitBox,
                                                      dialog.meanVelocityEdit, dialog.velocityUnitLabel})
        EXPECT_FALSE(w->isEnabled());
    dialog.pressureDropButton->setChecked(true);
    EXPECT_TRUE(dialog.pressureEdit->isEnabled());
    EXPECT_FALSE(dialog.flowAreaEdit->isEnabled());
}

TEST_F(EmitrexFluentSolverOptionDLGTest, VoxelChoiceShowsTheVoxelLengthInEveryInput)
{
    TS::instance().setVoxelLength(3e-6);
    current().put(QStringLiteral("Hydrelo:SolveFluent:SolverData:Grid:UseBoxels"), false);
    current().put(QStringLiteral("Hydrelo:SolveFluent:SolverData:Grid:BoxelLengthX"), 7e-6);
    EmitrexFluentSolverOptionDLG dialog(1, 0);
    EXPECT_TRUE(dialog.voxelsButton->isChecked());
    for (DoubleInput* length : dialog.boxelLengths) {
        EXPECT_DOUBLE_EQ(length->getValue(), 3e-6);
        EXPECT_FALSE(length->isEnabled());
    }
    dialog.boxelsButton->setChecked(true);
    EXPECT_TRUE(dialog.boxelLengths[0]->isEnabled());
}

TEST_F(EmitrexFluentSolverOptionDLGTest, UserJournalBodyFileMustExist)
{
    const QString block = QStringLiteral("Emitrex:FluentFlow:SolverData:");
    const QString longName = QStringLiteral("journals/") + QString(37, QLatin1Char('j')) + QStringLiteral(".jbf");
    ASSERT_EQ(longName.size(), 50);
    current().put(block + QStringLiteral("UserJBFEnabled"), 1);
    current().put(block + QStringLiteral("JournalBodyFileName"), longName);
    EmitrexFluentSolverOptionDLG dialog(0, 0);
    EXPECT_TRUE(dialog.browseButton->isEnabled());
    EXPECT_EQ(dialog.journalFileLabel->text(), QStringLiteral("...") + longName.right(35));
    const QString message =
        QStringLiteral("Choose an input journal body file or switch to 'create permeability journal file.");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, message);
    {
        BoxLog log;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(log.text().contains(message)) << log.text().toStdString();
    }

    QFile file(QStringLiteral("body.jbf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    current().put(block + QStringLiteral("JournalBodyFileName"), QStringLiteral("body.jbf"));
    dialog.loadCurrentSettings();
    EXPECT_EQ(dialog.journalFileLabel->text(), QStringLiteral("body.jbf"));
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();

    // Back to a created journal: the name is dropped and nothing blocks.
    current().put(block + QStringLiteral("JournalBodyFileName"), longName);
    dialog.loadCurrentSettings();
    dialog.inputFileBox->setCurrentIndex(0);
    EXPECT_FALSE(dialog.browseButton->isEnabled());
    EXPECT_TRUE(dialog.journalBodyFileName().isEmpty());
    EXPECT_TRUE(dialog.journalFileLabel->text().isEmpty());
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(value(block + QStringLiteral("UserJBFEnabled")), QStringLiteral("0"));
    EXPECT_TRUE(value(block + QStringLiteral("JournalBodyFileName")).isEmpty());
}

}  // namespace
}  // namespace tessaro
