/*
 * Checks how the option boxes of the flow dialogs turn widget state into settings keys and back.
 * The tests fill a map, read it into a box, operate the buttons and compare what write() puts into
 * a second map. Much of the attention goes to the edges: words that match no button, boxes with
 * nothing chosen, values that stay while their field is disabled, and choices that force another
 * one. The restart test also needs real files on disk, because its check looks at them.
 */
#include "modules/flow/widgets/ComputationDirectionBox.h"
#include "modules/flow/widgets/ExperimentBox.h"
#include "modules/flow/widgets/FlowBoundaryConditionBox.h"
#include "modules/flow/widgets/RestartFileBox.h"
#include "modules/flow/widgets/ResultFileNameInput.h"
#include "modules/flow/widgets/TangentialBoundaryConditionBox.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/settings/SettingsMap.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using OptionBoxes = testing::ProjectTest;

TEST_F(OptionBoxes, ExperimentValuesAreStoredInTheirBaseUnits)
{
    // The member pointer selects the input under test, so one loop serves all four quantities.
    struct Case
    {
        DoubleWithUnitInput* (ExperimentBox::*input)() const;
        int unit;
        const char* typed;
        const char* key;
        double stored;
    };
    // The stored value is the typed number times the factor of the chosen unit. Typing 2 with
    // pressure unit 3 gives 2 * 248.84 = 497.68; typing 6 with velocity unit 2 gives 6 / 6000 =
    // 0.001; velocity unit 0 has the factor 1.
    const std::vector<Case> cases = {
        {&ExperimentBox::pressureInput, 1, "1", "PressureDifference", 100000.0},
        {&ExperimentBox::pressureInput, 3, "2", "PressureDifference", 497.68},
        {&ExperimentBox::pressureInput, 4, "1", "PressureDifference", 6894.757},
        {&ExperimentBox::flowRateInput, 2, "1", "FlowRate", 60000.0},
        {&ExperimentBox::flowRateInput, 1, "1", "FlowRate", 60.0},
        {&ExperimentBox::flowAreaInput, 1, "0.01", "FlowArea", 100.0},
        {&ExperimentBox::velocityInput, 2, "6", "MeanVelocity", 0.001},
        {&ExperimentBox::velocityInput, 0, "0.25", "MeanVelocity", 0.25},
    };
    for (const Case& c : cases) {
        ExperimentBox box(nullptr);
        DoubleWithUnitInput* input = (box.*c.input)();
        // The unit is selected before the text is set, so the number is entered with its unit
        // already in force.
        input->unitBox()->setCurrentIndex(c.unit);
        input->setText(QString::fromLatin1(c.typed));
        SettingsMap map;
        box.write(map);
        EXPECT_DOUBLE_EQ(map.getDouble(c.key), c.stored) << c.key << " " << c.typed;
        // The unit's index goes under a separate "GUI:" key. The value alone could not tell a
        // reader to show 60000 as 1 in unit 2.
        EXPECT_EQ(map.getInt(QStringLiteral("GUI:") + c.key + "Unit"), c.unit) << c.key;

        // Reading back shows the value in the stored unit again.
        ExperimentBox again(nullptr);
        again.read(map);
        EXPECT_EQ((again.*c.input)()->currentUnit(), c.unit) << c.key;
        EXPECT_DOUBLE_EQ((again.*c.input)()->text().toDouble(), QString::fromLatin1(c.typed).toDouble()) << c.key;
    }
}

TEST_F(OptionBoxes, ExperimentKindFollowsTheButtonsAndTheBoundaryRules)
{
    ExperimentBox box(nullptr);
    SettingsMap map;
    // A value put in beforehand shows whether write() touches the key: it must survive as long as
    // no button is checked.
    map.put("ExperimentIO", "Kept");
    box.write(map);
    EXPECT_EQ(map.getString("ExperimentIO"), "Kept") << "no button checked writes no kind";
    for (const char* key : {"PressureDifference", "MeanVelocity", "FlowRate", "FlowArea"})
        EXPECT_TRUE(map.contains(key)) << key;

    box.setExperiment("FlowRate");
    EXPECT_TRUE(box.flowRateButton()->isChecked());
    // An unknown word also clears the selection made just before, it does not leave the old button
    // checked.
    box.setExperiment("flowrate");
    EXPECT_FALSE(box.pressureDropButton()->isChecked() || box.meanVelocityButton()->isChecked()
                 || box.flowRateButton()->isChecked())
        << "words compare case-sensitively";

    box.setExperiment("FlowRate");
    // This call disables the flow rate along with the mean velocity. The checked flow rate would
    // be left on a disabled button, so the selection moves to the pressure drop.
    box.disableMeanVelocity(true);
    EXPECT_TRUE(box.pressureDropButton()->isChecked());
    EXPECT_FALSE(box.meanVelocityButton()->isEnabled());
    EXPECT_FALSE(box.flowRateButton()->isEnabled());
    box.disableMeanVelocity(false);
    EXPECT_TRUE(box.pressureDropButton()->isChecked()) << "re-enabling keeps the selection";
    EXPECT_TRUE(box.flowRateButton()->isEnabled());

    // The same rule the other way round: the checked pressure drop is disabled and the mean
    // velocity takes over.
    box.disablePressureDrop(true);
    EXPECT_TRUE(box.meanVelocityButton()->isChecked());
    EXPECT_FALSE(box.pressureDropButton()->isEnabled());
    box.write(map);
    EXPECT_EQ(map.getString("ExperimentIO"), "MeanVelocity");
}

TEST_F(OptionBoxes, SymmetricFlowTakesNoImplicitRegions)
{
    // The map contradicts itself on purpose: a symmetric flow together with AddInletOutlet. The
    // flow type wins, the regions are unchecked and locked, but the lengths 7 and 3 are kept.
    FlowBoundaryConditionBox box(nullptr, true);
    SettingsMap map;
    map.put("NormalBcType", "Symmetric");
    map.put("AddInletOutlet", true);
    map.put("InletLength", 7);
    map.put("OutletLength", 3);
    box.read(map);
    EXPECT_TRUE(box.symmetricButton()->isChecked());
    EXPECT_FALSE(box.regionsBox()->isChecked());
    EXPECT_FALSE(box.regionsBox()->isEnabled());
    EXPECT_FALSE(box.inflowBox()->isEnabled());
    EXPECT_EQ(box.inflowBox()->value(), 7);

    box.periodicButton()->setChecked(true);
    EXPECT_TRUE(box.regionsBox()->isEnabled());
    // Leaving the symmetric type unlocks the regions without restoring the stored tick; they have
    // to be checked again by hand.
    EXPECT_FALSE(box.regionsBox()->isChecked());
    box.regionsBox()->setChecked(true);
    EXPECT_TRUE(box.outflowBox()->isEnabled());

    SettingsMap out;
    box.write(out);
    EXPECT_EQ(out.getString("NormalBcType"), "Periodic");
    EXPECT_EQ(out.getString("AddInletOutlet"), "true");
    EXPECT_EQ(out.getString("InletLength"), "7");
    EXPECT_EQ(out.getString("OutletLength"), "3");

    // A word of no button checks none, and none checked writes no type.
    map.put("NormalBcType", "Mirror");
    box.read(map);
    EXPECT_FALSE(box.periodicButton()->isChecked() || box.symmetricButton()->isChecked()
                 || box.velocityInletButton()->isChecked());
    // The absent choice leaves the map's earlier entry in place, it does not blank it.
    SettingsMap untouched;
    untouched.put("NormalBcType", "Kept");
    box.write(untouched);
    EXPECT_EQ(untouched.getString("NormalBcType"), "Kept");
}

TEST_F(OptionBoxes, OneTangentialChoiceServesAllSixKeys)
{
    const QStringList keys = {"TangentialBcYInX", "TangentialBcZInX", "TangentialBcXInY",
                              "TangentialBcZInY", "TangentialBcXInZ", "TangentialBcYInZ"};
    TangentialBoundaryConditionBox box(nullptr);
    SettingsMap map;
    for (const QString& key : keys)
        map.put(key, "Periodic");
    // One key differs from the other five, and the single choice of the box follows it: NoSlip is
    // then written to all six.
    map.put("TangentialBcYInX", "NoSlip");
    box.read(map);
    EXPECT_TRUE(box.noSlipButton()->isChecked());
    SettingsMap out;
    box.write(out);
    for (const QString& key : keys)
        EXPECT_EQ(out.getString(key), "NoSlip") << key.toStdString();

    // A box with nothing chosen behaves differently from the flow type above: it overwrites the
    // six NoSlip entries in the map with empty strings.
    TangentialBoundaryConditionBox none(nullptr);
    none.write(out);
    for (const QString& key : keys) {
        EXPECT_TRUE(out.contains(key));
        EXPECT_EQ(out.getString(key), "") << key.toStdString();
    }
}

TEST_F(OptionBoxes, DirectionsAndResultNameRoundTrip)
{
    SettingsMap map;
    // The flags come in as a word and as numbers, and both forms are written back as "1" or "0".
    map.put("DirectionEnabledX", "true");
    map.put("DirectionEnabledY", 0);
    map.put("DirectionEnabledZ", 1);
    map.put("FileName", "flow.tsr");
    ComputationDirectionBox directions(nullptr);
    ResultFileNameInput name(nullptr);
    directions.read(map);
    name.read(map);
    SettingsMap out;
    directions.write(out);
    name.write(out);
    EXPECT_EQ(out.getString("DirectionEnabledX"), "1");
    EXPECT_EQ(out.getString("DirectionEnabledY"), "0");
    EXPECT_EQ(out.getString("DirectionEnabledZ"), "1");
    EXPECT_EQ(out.getString("FileName"), "flow.tsr");
    EXPECT_EQ(name.getText(), "flow.tsr");
}

TEST_F(OptionBoxes, RestartFileIsCheckedOnlyWhenTheRestartIsOn)
{
    {
        // Writes old.tsr as a genuine result file for the rows that need a readable one. The inner
        // scope ends the command and its map before the boxes look at the file.
        testing::FakeCmd source("Hydrelo:SolveDORizize");
        source.setResultFileName("old.tsr");
        SettingsMap results;
        source.writeResultFile(results, "page");
    }
    // A directory passes the existence test but cannot be read as a file, which leads to the
    // second message instead of the first.
    ASSERT_TRUE(QDir().mkpath("folder.tsr"));
    struct Case
    {
        const char* what;
        bool on;
        const char* file;
        const char* resultName;
        QString message;
    };
    // The first row names a missing file with the restart off and must still pass. The fourth
    // spells the result name "./old.tsr", so the comparison has to recognise the same file behind
    // different spellings.
    const std::vector<Case> cases = {
        {"off", false, "missing.tsr", "", ""},
        {"missing", true, "missing.tsr", "", "Chosen restart .tsr file does not exist."},
        {"unreadable", true, "folder.tsr", "", "Could not read restart .tsr file."},
        {"same as result", true, "old.tsr", "./old.tsr",
         "Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!"},
        {"readable", true, "old.tsr", "new.tsr", ""},
    };
    for (const Case& c : cases) {
        QWidget page;
        auto* grid = new QGridLayout(&page);
        auto* resultName = new ResultFileNameInput(nullptr);
        resultName->addToLayout(grid, 0, 0);
        resultName->setText(QString::fromLatin1(c.resultName));
        // The box is given the result name's input, since check() has to compare the two file
        // names.
        RestartFileBox box("tsr", resultName);
        box.addToLayout(grid, 1, 0);
        EXPECT_EQ(box.checkBox()->text(), "Restart from .tsr File");
        SettingsMap map;
        map.put("Restart", c.on ? 1 : 0);
        map.put("RestartFileName", c.file);
        box.read(map);
        EXPECT_EQ(box.fileEdit()->isEnabled(), c.on) << c.what;
        QString message;
        EXPECT_EQ(box.check(message), c.message.isEmpty()) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        SettingsMap out;
        box.write(out);
        EXPECT_EQ(out.getString("Restart"), c.on ? "1" : "0") << c.what;
        // With the restart off the file name is written empty, although "missing.tsr" was read.
        EXPECT_EQ(out.getString("RestartFileName"), c.on ? QString::fromLatin1(c.file) : QString()) << c.what;
    }
}

}  // namespace
}  // namespace tessaro
