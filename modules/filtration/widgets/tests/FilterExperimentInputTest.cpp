/*
 * Exercises the inputs of the filter life-time dialogs along the path a user's values take: a
 * settings map fills the widgets, the test types or switches something, the widgets write a map,
 * and a command reads that map and judges it. SinglePassPage wires the experiment chooser to the
 * stop criteria, while the multi-pass test builds its two inputs directly and sets the type by
 * hand. Where a command is involved, its map comes from defaultsAt, which adds the fluid keys to
 * the built-in settings. Widgets and maps are built anew in each test, so no test depends on
 * another's values.
 */
#include "modules/filtration/widgets/FilterExperimentInput.h"

#include "core/resources/BuiltinDefaults.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/filtration/widgets/FilterExpStopInput.h"
#include "modules/filtration/widgets/MultiPassInput.h"
#include "modules/filtration/widgets/SinglePassConstPInput.h"
#include "modules/filtration/widgets/SinglePassInput.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

// The built-in settings with the fluid a dialog adds, positioned at the
// command's name.
SettingsMap defaultsAt(FilterLifeTimeCmd& cmd)
{
    SettingsMap map;
    QString error;
    // EXPECT is used because ASSERT needs a function that returns void. A failed read is therefore
    // reported, yet the map is still returned and the calling test goes on with what it holds.
    EXPECT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
    // The push stays open when the map is returned. Callers therefore use keys relative to the
    // command, such as "ProcessData:FilterArea", and the group's read and write land in that same
    // block.
    map.push(cmd.name());
    map.put("ConstituentMaterials:ChosenFluid:Fluid", "Air");
    map.put("ConstituentMaterials:ChosenFluid:Density", 1.204);
    map.put("ConstituentMaterials:ChosenFluid:Viscosity", 1.834e-5);
    return map;
}

// Reads map (at the command's name) into a fresh command and runs its check.
bool commandAccepts(FilterLifeTimeCmd& cmd, SettingsMap& map)
{
    // The parameters are read before the check judges them. The expert map is left empty on
    // purpose: each expert value then falls back to its default, so the outcome depends on the
    // dialog's keys alone.
    cmd.readParameters(map);
    SettingsMap expert;
    cmd.readExpertSettings(expert);
    return cmd.checkParameters();
}

// The inputs of the single-pass life-time dialog, in its "ProcessData" group.
struct SinglePassPage
{
    // Both inputs are built on the address of group, so group has to be constructed first. The
    // connection passes the chooser's type on to the stop criteria, as a test that switches the
    // type relies on.
    SinglePassPage()
        : group(nullptr, QStringLiteral("ProcessData"))
        , experiment(new FilterExperimentInput(&group))
        , stop(new FilterExpStopInput(&group))
    {
        QObject::connect(experiment.get(), &FilterExperimentInput::expTypeChanged, stop.get(),
                         [this] { stop->setExpType(experiment->currentType()); });
    }

    // The declaration order matters. Members are destroyed in reverse, so both inputs go before
    // the group they were registered with, and the stop input, which is the context object of the
    // connection, goes before its sender.
    InputGroup group;
    std::unique_ptr<FilterExperimentInput> experiment;
    std::unique_ptr<FilterExpStopInput> stop;
};

TEST(FilterExperimentInputs, SinglePassDefaultsAndTypedValuesReachTheCommand)
{
    // Values are checked on three levels: what the defaults show in the widgets, what typing
    // changes in the map, and what a second command makes of that map. The second command starts
    // empty, so its values can only have come through the map.
    SinglePassPage page;
    FilterLifeTimeCmd cmd(false);
    SettingsMap map = defaultsAt(cmd);
    page.group.read(map);
    SinglePassInput* input = page.experiment->singlePassInput();
    EXPECT_EQ(page.experiment->currentType(), "SinglePassConstFlow");
    EXPECT_EQ(input->flowRateEdit()->text(), "60");
    EXPECT_EQ(input->areaEdit()->text(), "100");
    EXPECT_DOUBLE_EQ(input->testDustConcentration(), 0.001);
    // 60 l/min through 100 cm^2.
    EXPECT_EQ(input->velocityLabel()->text(), "Mean Velocity\n0.1 [m/s]");

    input->flowRateEdit()->setText("45");
    input->areaEdit()->setText("150");
    // The unit is chosen before the number is typed, so "2" is taken as 2 g/m^3 and stored as
    // 0.002. In the opposite order the 2 would first count in the unit at index 0.
    input->testDustInput()->unitBox()->setCurrentIndex(1);  // g/m^3
    input->testDustInput()->setText("2");
    // 45 l/min are 0.00075 m^3/s and 150 cm^2 are 0.015 m^2, which gives 0.05 m/s.
    EXPECT_DOUBLE_EQ(input->meanVelocity(), 0.05);
    page.stop->maxTimeInput()->setText("250");
    page.group.write(map);

    FilterLifeTimeCmd reader(false);
    ASSERT_TRUE(commandAccepts(reader, map)) << reader.getErrorMessage().toStdString();
    ASSERT_NE(reader.experiment, nullptr);
    EXPECT_EQ(reader.experiment->name(), "SinglePassConstFlow");
    EXPECT_DOUBLE_EQ(reader.experiment->meanVelocity(), input->meanVelocity());
    EXPECT_DOUBLE_EQ(map.getDouble("ProcessData:TestDustConcentration"), 0.002);
    // The value is stored in the base unit, so the chosen unit index needs a key of its own for
    // the dialog to show the same unit again. That key sits in the GUI block of the rig.
    EXPECT_EQ(map.getInt("ProcessData:GUI:SinglePassConstFlow:GUI:TestDustConcentrationUnit"), 1);
    EXPECT_DOUBLE_EQ(reader.maximalTime, 250.0);
    // The pressure-drop criterion was not touched by the test, so these two values show that
    // defaults pass through reading and writing unchanged.
    EXPECT_TRUE(reader.useMaxPressureDropIncrease);
    EXPECT_DOUBLE_EQ(reader.maxPressureDropIncrease, 100000.0);
}

// The built-in defaults hold the copies of the experiment that is not
// chosen, so switching to it shows the documented values, not zeros.
TEST(FilterExperimentInputs, BuiltInDefaultsFillTheUnchosenExperiment)
{
    SinglePassPage page;
    FilterLifeTimeCmd cmd(false);
    SettingsMap map = defaultsAt(cmd);
    page.group.read(map);
    // The flow rig must be the chosen one here. Otherwise the values below would come from the
    // active keys and prove nothing about the copies.
    ASSERT_EQ(page.experiment->currentType(), "SinglePassConstFlow");
    SinglePassConstPInput* pressure = page.experiment->singlePassConstPInput();
    EXPECT_DOUBLE_EQ(pressure->fluidPressure(), 201325.0);
    EXPECT_DOUBLE_EQ(pressure->outletPressure(), 101325.0);
    EXPECT_DOUBLE_EQ(pressure->filterArea(), 100.0);
    EXPECT_DOUBLE_EQ(pressure->testDustConcentration(), 0.001);
    EXPECT_EQ(page.stop->maxFlowRateDecayInput()->text(), "80");
}

TEST(FilterExperimentInputs, ZeroFilterAreaShowsNoFiniteVelocityAndTheCommandRefusesIt)
{
    // A blank field counts like a typed 0: both make the velocity a division by zero, which shows
    // as "inf" in the label. The widget still writes the map, and it is the command that refuses
    // it, naming the key FilterArea.
    for (const char* area : {"0", ""}) {
        SinglePassPage page;
        FilterLifeTimeCmd cmd(false);
        SettingsMap map = defaultsAt(cmd);
        page.group.read(map);
        page.experiment->singlePassInput()->areaEdit()->setText(area);
        EXPECT_FALSE(std::isfinite(page.experiment->singlePassInput()->meanVelocity())) << area;
        EXPECT_TRUE(page.experiment->singlePassInput()->velocityLabel()->text().contains("inf")) << area;
        page.group.write(map);
        FilterLifeTimeCmd reader(false);
        EXPECT_FALSE(commandAccepts(reader, map)) << area;
        EXPECT_TRUE(reader.getErrorMessage().contains("FilterArea")) << reader.getErrorMessage().toStdString();
    }
}

TEST(FilterExperimentInputs, ConstantPressureChoiceWritesItsKeysBesideTypeAndBothCopiesUnderGui)
{
    SinglePassPage page;
    // The spy is set up before anything is switched, so the count of 1 further down proves that
    // one change of the type box sends the signal once, and that typing into the flow rig sends
    // none.
    QSignalSpy changed(page.experiment.get(), &FilterExperimentInput::expTypeChanged);
    SinglePassInput* flow = page.experiment->singlePassInput();
    SinglePassConstPInput* pressure = page.experiment->singlePassConstPInput();
    EXPECT_FALSE(flow->isHidden());
    EXPECT_TRUE(pressure->isHidden());
    // The flow rig is filled before the switch. These values later show that a hidden rig keeps
    // its input and is written to its copy under GUI.
    flow->flowRateEdit()->setText("60");
    flow->areaEdit()->setText("100");
    flow->testDustInput()->setValue(0.001);
    page.experiment->typeInput()->setCurrentIndex(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(flow->isHidden());
    EXPECT_FALSE(pressure->isHidden());
    EXPECT_EQ(page.stop->experimentType(), 1);
    pressure->fluidPressureInput()->setValue(150000);
    pressure->outletPressureInput()->setValue(100000);
    pressure->testDustInput()->setValue(0.004);
    pressure->areaEdit()->setText("80");
    EXPECT_EQ(pressure->pressureDropLabel()->text(), "Pressure Drop\n50000 [Pa]");
    page.stop->maxFlowRateDecayInput()->setValue(60);

    // The map starts empty rather than from the defaults, so a key that is found or missing below
    // was written or left out by the group itself.
    SettingsMap written;
    page.group.write(written);
    // This shortens the keys checked below. The pop further down has to undo it, because the group
    // adds "ProcessData" itself when it reads the map back.
    written.push("ProcessData");
    EXPECT_EQ(written.getString("Type"), "SinglePassConstPressure");
    EXPECT_DOUBLE_EQ(written.getDouble("FluidPressure"), 150000.0);
    EXPECT_DOUBLE_EQ(written.getDouble("OutletPressure"), 100000.0);
    EXPECT_DOUBLE_EQ(written.getDouble("TestDustConcentration"), 0.004);
    EXPECT_DOUBLE_EQ(written.getDouble("FilterArea"), 80.0);
    // The pump flow rate belongs to the rig that is not chosen. It may appear in the copy under
    // GUI but not beside Type, where the command looks for its active experiment.
    EXPECT_FALSE(written.contains("PumpFlowRate"));
    EXPECT_EQ(written.getString("GUI:SinglePassConstFlow:Type"), "SinglePassConstFlow");
    EXPECT_DOUBLE_EQ(written.getDouble("GUI:SinglePassConstFlow:PumpFlowRate"), 60.0);
    EXPECT_DOUBLE_EQ(written.getDouble("GUI:SinglePassConstPressure:FluidPressure"), 150000.0);
    // The constant-pressure rig ends on the flow-rate decay; the pressure-drop
    // criterion stays in the dialog's copy only.
    EXPECT_TRUE(written.getBool("UseMaxFlowRateDecay"));
    EXPECT_DOUBLE_EQ(written.getDouble("MaxFlowRateDecay"), 60.0);
    EXPECT_FALSE(written.contains("MaxPressureDropIncrease"));
    EXPECT_FALSE(written.contains("UseMaxPressureDropIncrease"));
    EXPECT_TRUE(written.contains("GUI:MaxPressureDropIncrease"));
    EXPECT_TRUE(written.contains("GUI:GUI:MaxTimeUnit"));
    EXPECT_FALSE(written.contains("UseEmpty"));
    EXPECT_FALSE(written.contains("UseFilled"));
    written.pop(1);

    // Read back into fresh inputs, the choice and both rigs return.
    SinglePassPage again;
    again.group.read(written);
    EXPECT_EQ(again.experiment->currentType(), "SinglePassConstPressure");
    EXPECT_EQ(again.stop->experimentType(), 1);
    EXPECT_DOUBLE_EQ(again.experiment->singlePassConstPInput()->pressureDrop(), 50000.0);
    EXPECT_EQ(again.experiment->singlePassInput()->flowRateEdit()->text(), "60");
    EXPECT_DOUBLE_EQ(again.stop->maxFlowRateDecayInput()->getValue(), 60.0);

    // The command runs the rig the inputs describe.
    FilterLifeTimeCmd cmd(false);
    SettingsMap map = defaultsAt(cmd);
    // The page is written over defaults that describe the flow rig, so the command sees the
    // constant-pressure type only if the active keys were really replaced. The difference it finds
    // is 150000 - 100000 = 50000 Pa.
    page.group.write(map);
    ASSERT_TRUE(commandAccepts(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_NE(cmd.experiment, nullptr);
    EXPECT_EQ(cmd.experiment->name(), "SinglePassConstPressure");
    EXPECT_DOUBLE_EQ(cmd.experiment->pressureDifference(), 50000.0);
    EXPECT_TRUE(cmd.useMaxFlowRateDecay);
    EXPECT_DOUBLE_EQ(cmd.maxFlowRateDecay, 60.0);
}

TEST(FilterExperimentInputs, PressureUnitChangeKeepsThePascalValue)
{
    SinglePassConstPInput input(nullptr);
    DoubleWithUnitInput* fluid = input.fluidPressureInput();
    fluid->setValue(100000);
    input.outletPressureInput()->setValue(20000);
    // Changing the unit converts the shown number and leaves the quantity alone: 100000 Pa become
    // "1" bar. The drop therefore stays 100000 - 20000 = 80000 Pa, and the map still holds pascals
    // beside the unit index 1.
    fluid->unitBox()->setCurrentIndex(1);  // bar
    EXPECT_EQ(fluid->text(), "1");
    EXPECT_EQ(input.pressureDropLabel()->text(), "Pressure Drop\n80000 [Pa]");
    SettingsMap map;
    input.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble("FluidPressure"), 100000.0);
    EXPECT_EQ(map.getInt("GUI:FluidPressureUnit"), 1);
    EXPECT_EQ(map.getInt("GUI:OutletPressureUnit"), 0);
}

TEST(FilterExperimentInputs, ConstantPressureCheckRunsEveryCheck)
{
    struct Case
    {
        double fluid, outlet, dust;
        bool pass;
        int messages;  // failing checks, each ending in a line feed
        bool pressureOrder;
    };
    // Failures add up instead of stopping at the first. Equal pressures already fail, so the fluid
    // pressure must be strictly larger. In the third row the pressure order and the zero dust fail
    // together, which makes 2. In the last row both pressures are 0, which breaks the order and
    // adds one message for each zero, making 3.
    const Case cases[] = {
        {200000, 100000, 0.001, true, 0, false},
        {100000, 100000, 0.001, false, 1, true},
        {90000, 100000, 0.0, false, 2, true},
        {200000, 100000, -1.0, false, 1, false},
        {0, 0, 0.001, false, 3, true},
    };
    for (const Case& c : cases) {
        SinglePassConstPInput input(nullptr);
        input.fluidPressureInput()->setValue(c.fluid);
        input.outletPressureInput()->setValue(c.outlet);
        input.testDustInput()->setValue(c.dust);
        QString message;
        EXPECT_EQ(input.check(message), c.pass) << c.fluid << " " << c.outlet << " " << c.dust;
        // The messages are counted by their line feeds, so a check that adds text without ending
        // the line would break this count.
        EXPECT_EQ(message.count('\n'), c.messages) << message.toStdString();
        EXPECT_EQ(message.startsWith("Fluid pressure must be larger than outlet pressure.\n"), c.pressureOrder)
            << message.toStdString();
    }

    // The chooser passes the chosen rig's check on.
    FilterExperimentInput chooser(nullptr);
    chooser.typeInput()->setCurrentIndex(1);
    chooser.singlePassConstPInput()->fluidPressureInput()->setValue(1);
    chooser.singlePassConstPInput()->outletPressureInput()->setValue(1);
    chooser.singlePassConstPInput()->testDustInput()->setValue(1);
    QString message;
    EXPECT_FALSE(chooser.check(message));
    EXPECT_TRUE(message.startsWith("Fluid pressure must be larger than outlet pressure.\n")) << message.toStdString();
    // The pressure rig keeps its equal pressures of 1, which it would still refuse. The chooser
    // passes now because it asks the flow rig alone.
    chooser.typeInput()->setCurrentIndex(0);
    chooser.singlePassInput()->testDustInput()->setValue(0.001);
    message.clear();
    EXPECT_TRUE(chooser.check(message)) << message.toStdString();
}

TEST(FilterExperimentInputs, MultiPassDefaultsShowTheRigFlowsAndReachTheCommand)
{
    InputGroup group(nullptr, QStringLiteral("ProcessData"));
    MultiPassInput input(&group);
    FilterExpStopInput stop(&group);
    // No experiment chooser exists here to announce the type, so the stop input has to be told.
    // This happens before the read, so that the values meet the multi-pass criteria.
    stop.setExpType("MultiPass");
    FilterLifeTimeCmd cmd(true);
    SettingsMap map = defaultsAt(cmd);
    group.read(map);
    EXPECT_DOUBLE_EQ(input.injectionFlowRate(), 50.0);
    EXPECT_EQ(input.injectionRateLabel()->text(), "50 [ml/min]");
    // 1.9 l/min less 25 ml/min upstream through 113 cm^2.
    EXPECT_NEAR(input.meanVelocity(), 1.875 / 113.0 * 10.0 / 60.0, 1e-15);
    EXPECT_EQ(input.velocityLabel()->text(), "Mean Velocity\n0.00276549 [m/s]");
    EXPECT_TRUE(stop.reservoirEmptyBox()->isChecked());

    input.pumpEdit()->setText("2.5");
    input.dustMassEdit()->setText("7");
    input.downstreamEdit()->setText("30");
    group.write(map);
    EXPECT_EQ(map.getString("ProcessData:Type"), "MultiPass");
    EXPECT_DOUBLE_EQ(map.getDouble("ProcessData:DownstreamOut"), 30.0);
    ASSERT_TRUE(commandAccepts(cmd, map)) << cmd.getErrorMessage().toStdString();
    ASSERT_NE(cmd.experiment, nullptr);
    EXPECT_EQ(cmd.experiment->name(), "MultiPass");
    EXPECT_DOUBLE_EQ(cmd.experiment->meanVelocity(), input.meanVelocity());
    EXPECT_TRUE(cmd.useMaxPressureDropIncrease);
    EXPECT_DOUBLE_EQ(cmd.maxPressureDropIncrease, 20000.0);

    // Text that is no number is stored as 0, and the rig check names it.
    input.dustMassEdit()->setText("abc");
    group.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble("ProcessData:ParticleMass"), 0.0);
    QString message;
    // The widget's own check accepts the zero mass; the refusal comes from the command, which
    // names the key.
    EXPECT_TRUE(input.check(message));
    FilterLifeTimeCmd reader(true);
    EXPECT_FALSE(commandAccepts(reader, map));
    EXPECT_TRUE(reader.getErrorMessage().contains("ParticleMass")) << reader.getErrorMessage().toStdString();
}

TEST(FilterExperimentInputs, StopCriteriaFollowTheExperimentType)
{
    FilterExpStopInput stop(nullptr);
    struct Case
    {
        const char* type;
        int expType;
        bool pressureShown, decayShown, emptyShown;
    };
    // An unknown type behaves like constant pressure, index 1. The flow rig comes last so that the
    // empty-reservoir box, shown for the multi-pass rig just before, has to be hidden again.
    const Case cases[] = {
        {"SinglePassConstPressure", 1, false, true, false},
        {"Unknown", 1, false, true, false},
        {"MultiPass", 2, true, false, true},
        {"SinglePassConstFlow", 0, true, false, false},
    };
    for (const Case& c : cases) {
        stop.setExpType(c.type);
        EXPECT_EQ(stop.experimentType(), c.expType) << c.type;
        // isHidden tells whether a widget was itself hidden. isVisible would not do, since no
        // window is opened in the test and it would be false throughout.
        EXPECT_EQ(!stop.maxPressureDropIncreaseSwitch()->isHidden(), c.pressureShown) << c.type;
        EXPECT_EQ(!stop.maxPressureDropIncreaseInput()->isHidden(), c.pressureShown) << c.type;
        EXPECT_EQ(!stop.maxFlowRateDecaySwitch()->isHidden(), c.decayShown) << c.type;
        EXPECT_EQ(!stop.maxFlowRateDecayInput()->isHidden(), c.decayShown) << c.type;
        EXPECT_FALSE(stop.maxTimeSwitch()->isHidden()) << c.type;
        EXPECT_EQ(!stop.reservoirEmptyBox()->mirror->isHidden(), c.emptyShown) << c.type;
        EXPECT_FALSE(stop.inflowFilledBox()->mirror->isHidden()) << c.type;
    }

    // A value follows its switch, and after another type change still does.
    stop.setExpType("MultiPass");
    // The two palettes are taken as references while the switch is on and then off. The colours
    // after the type change are compared with them, so the test needs no fixed colour.
    const QPalette active = stop.maxTimeInput()->palette();
    stop.maxTimeSwitch()->setChecked(false);
    const QPalette inactive = stop.maxTimeInput()->palette();
    EXPECT_NE(inactive.color(QPalette::Base), active.color(QPalette::Base));
    stop.setExpType("SinglePassConstFlow");
    EXPECT_EQ(stop.maxTimeInput()->palette().color(QPalette::Base), inactive.color(QPalette::Base));
    stop.maxTimeSwitch()->setChecked(true);
    EXPECT_EQ(stop.maxTimeInput()->palette().color(QPalette::Base), active.color(QPalette::Base));
}

TEST(FilterExperimentInputs, StopCheckJudgesTheTimeAndTheTypesCriterion)
{
    struct Case
    {
        const char* type;
        const char *time, *decay, *increase;
        int failures;
    };
    // Time is judged for every type, the other two criteria only for the rig they belong to. A
    // decay of 150 fails for constant pressure, while 100 is still accepted. For the multi-pass
    // rig a time of 0 and an increase of 0 give 2 failures, and a time of -5 with an increase of
    // 10 gives 1.
    const Case cases[] = {
        {"SinglePassConstFlow", "100", "150", "1000", 0},  // the decay is not this rig's criterion
        {"SinglePassConstPressure", "100", "150", "1000", 1},
        {"SinglePassConstPressure", "100", "100", "0", 0},
        {"MultiPass", "0", "50", "0", 2},
        {"MultiPass", "-5", "50", "10", 1},
    };
    for (const Case& c : cases) {
        FilterExpStopInput stop(nullptr);
        stop.setExpType(c.type);
        stop.maxTimeInput()->setText(c.time);
        stop.maxFlowRateDecayInput()->setValue(QString(c.decay).toDouble());
        stop.maxPressureDropIncreaseInput()->setText(c.increase);
        // Switched off, a criterion is still checked.
        stop.maxTimeSwitch()->setChecked(false);
        QString message;
        EXPECT_EQ(stop.check(message), c.failures == 0) << c.type << " " << c.time;
        EXPECT_EQ(message.count('\n'), c.failures) << message.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
