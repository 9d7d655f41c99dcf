/*
 * Drives the PhysicsInput panel of the solver dialogs as a user would and compares what it shows
 * with the SettingsMap it writes. A typical test builds a panel in an InputGroup, places it on a
 * page with addToLayout, loads the material data base where names matter, then sets choosers or
 * reads a map, and last checks row texts, marks and written keys. PhysicsInputTest stands alone,
 * while the data-base, structure and two-phase fixtures each extend the one before. The editor,
 * set-all-fluids, message-box and materials hosts are installed through static calls, so they must
 * be taken out again before the host object dies. Map keys are relative to the pushed prefix,
 * hence the push before single keys are looked up and the pop before the map goes to a panel.
 */
#include "modules/materialdb/panels/PhysicsInput.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/settings/SettingsMap.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/DataBaseMaterialsHost.h"
#include "modules/materialdb/panels/SetAllFluidsHost.h"
#include "modules/materialdb/widgets/DataBaseEditorHost.h"
#include "modules/materialdb/widgets/ConductivityInput.h"
#include "modules/materialdb/widgets/ContactAngleInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/materialdb/widgets/WettingModelInput.h"
#include "structure/materials/ContactAngleProperty.h"
#include "structure/materials/WettabilityProperty.h"
#include "core/results/Release.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DensityUnitBox.h"
#include "modules/materialdb/widgets/DiffusivityInput.h"
#include "modules/materialdb/widgets/ElasticPropertiesInput.h"
#include "modules/materialdb/widgets/MechanicsInputSelectorWidget.h"
#include "modules/materialdb/widgets/FluidTypeInput.h"
#include "modules/materialdb/widgets/PermeabilityInput.h"
#include "modules/materialdb/widgets/SolidTypeInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "gui/util/TextMetrics.h"

#include "gui/inputs/BoolInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

// Fills an ID's record as a pore that holds a manual fluid. The flag and the name belong together:
// setPore alone is what the tests use for an empty pore, which the panel lists as "Undefined" or
// leaves out of the fluid choice.
ConstituentMaterial manualFluidPore()
{
    ConstituentMaterial m;
    m.setPore();
    m.hasFluid = 1;
    m.fluidName = QStringLiteral("Manual");
    return m;
}

// Gives a solid whose values are typed rather than taken from the data base, so tests that use it
// need no material files.
ConstituentMaterial manualSolid()
{
    ConstituentMaterial m;
    m.setManualSolid();
    return m;
}

// Takes density in kg/m^3 first and viscosity second, the order of setValues. Both are plain
// doubles, so swapped arguments would compile and give a wrong fluid.
FluidProperties fluid(double density, double viscosity)
{
    FluidProperties f;
    f.setValues(density, viscosity);
    return f;
}

// A "ConstituentMaterials" block as the solver dialogs find it, with the
// blocks the material kinds imply: ID 0 a water-like manual fluid, ID 1 a
// second manual fluid, ID 2 a manual porous material with a thermal
// conductivity and a permeability, the rest undefined.
SettingsMap materialsMap(double permeability = 1e-12)
{
    // The map is filled under the pushed block name, so the keys below are short. The values of
    // the single IDs follow the general writing of the table, which makes them the ones the map
    // ends up with.
    SettingsMap map;
    map.push(QStringLiteral("ConstituentMaterials"));
    map.put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
    MaterialTable table;
    table[0] = manualFluidPore();
    table[1] = manualFluidPore();
    // ID 2 is porous and not a pore, which lets callers tell apart three things: fluid blocks, the
    // thermal block, and a permeability block that a panel without that option must drop.
    table[2].setManualPorous();
    // The arguments 2, 10 and '0' pad the number to two decimal digits, so ID 0 becomes
    // "Material00" and ID 12 "Material12". The same pattern recurs wherever a key is built from an
    // ID.
    for (int id = 0; id < 3; ++id)
        table[id].write(map, QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
    MaterialIdSet ids;
    ids.set();
    writeConstituentMaterials(map, table, ids, PhysicsSelection::all());
    // The two manual fluids share the name "Manual" and differ in their values alone, 998.2 and
    // 1e-3 against 1.2 and 1.8e-5. Tests on "Manual1" and "Manual2" rest on that difference; equal
    // values would merge them into one choice.
    fluid(998.2, 1e-3).write(map, QStringLiteral("Material00:FluidProperties"));
    fluid(1.2, 1.8e-5).write(map, QStringLiteral("Material01:FluidProperties"));
    ConductivityProperty k;
    k.setIsotropic(2.5);
    k.write(map, QStringLiteral("Material02:ThermalConductivity"));
    PermeabilityProperty p;
    // The caller's value goes in unchecked, so materialsMap(-1.0) yields a map that reads normally
    // and fails in the panel's check.
    p.setIsotropic(permeability);
    p.write(map, QStringLiteral("Material02:Permeability"));
    for (int id = 3; id < 16; ++id)
        map.put(QStringLiteral("Material%1:Type").arg(id, 2, 10, QLatin1Char('0')), QStringLiteral("Undefined"));
    // Leaves the block again, so the returned map has no open prefix and callers can use full keys
    // such as "ConstituentMaterials:Temperature" or push the block themselves.
    map.pop(1);
    return map;
}

// Base for tests that need neither material files nor a structure. It keeps the groups and pages
// of all panels a test makes, so two panels, such as an original and its copy, can live side by
// side.
class PhysicsInputTest : public ::testing::Test
{
protected:
    // Puts the shared Config into the mode the tests start from. RecordedBoxes switches it to
    // (true, true) for its lifetime and sets these same values again at its end.
    void SetUp() override { Config::instance().setMode(false, false); }

    // A panel placed on a page as a dialog places it, owned by its group;
    // permeability comes with porous fluids as in the Brinkman dialogs.
    PhysicsInput* makePanel(bool fluid, bool permeability, bool thermal, bool chooseFluid)
    {
        groups.push_back(std::make_unique<InputGroup>(nullptr));
        // The flags after the prefix stand for, in order: solid density, fluid, permeability,
        // mechanics, electrical, thermal, diffusion, fluid choice, porous materials in the fluid
        // choice, two-phase inputs, contact angles. They are eleven bare bools, so a shifted one
        // compiles and builds another panel. Here permeability is passed twice, since it also lets
        // porous materials take part in the fluid choice.
        auto* panel = new PhysicsInput(groups.back().get(), QStringLiteral("ConstituentMaterials"), false, fluid,
                                       permeability, false, false, thermal, false, chooseFluid, permeability, false,
                                       false);
        pages.push_back(std::make_unique<QWidget>());
        // A QGridLayout made with a widget as its parent becomes that widget's layout, and what is
        // placed in it becomes a child of the page. The page therefore has to outlive the use of
        // the panel's widgets.
        panel->addToLayout(new QGridLayout(pages.back().get()), 0, 0);
        return panel;
    }

    // Pages first: they hold the panels' widgets, the groups the panels.
    std::vector<std::unique_ptr<InputGroup>> groups;
    // Declared after the groups because C++ destroys members in reverse order. That order makes
    // the pages go first; swapping the two declarations would turn it round.
    std::vector<std::unique_ptr<QWidget>> pages;
};

// Numbers are given per distinct pair of values, in the order of the IDs. IDs 1, 2 and 5 hold
// 998.2 and 1e-3 and share "Manual1"; ID 3 holds other values and opens "Manual2". Named fluids
// keep their plain name, even ID 0, whose values equal those of ID 3.
TEST_F(PhysicsInputTest, EqualManualFluidsShareAnIdentifierAndTheChosenOneGivesItsValues)
{
    MaterialTable materials;
    std::array<FluidProperties, 16> fluids;
    const struct {
        int id;
        const char* name;
        double density;
        double viscosity;
    } rows[] = {{0, "Air", 1.2, 1.8e-5},    {1, "Manual", 998.2, 1e-3}, {2, "Manual", 998.2, 1e-3},
                {3, "Manual", 1.2, 1.8e-5}, {4, "Water", 998.0, 1e-3},  {5, "Manual", 998.2, 1e-3}};
    for (const auto& r : rows) {
        materials[r.id] = manualFluidPore();
        materials[r.id].fluidName = QString::fromLatin1(r.name);
        fluids[r.id] = fluid(r.density, r.viscosity);
    }
    // The function is static and works on a material table and a fluid table indexed by the same
    // IDs, so no panel is needed here.
    const auto identifiers = PhysicsInput::fluidIdentifiers(materials, fluids);
    const char* expected[] = {"Air", "Manual1", "Manual1", "Manual2", "Water", "Manual1"};
    for (int id = 0; id < 6; ++id)
        EXPECT_EQ(identifiers[id].toStdString(), expected[id]) << id;

    // Starts from -1, a value none of the fluids has, so a lookup that leaves its output arguments
    // untouched cannot pass.
    double density = -1;
    double viscosity = -1;
    PhysicsInput::findFluidDensityViscosity(density, viscosity, QStringLiteral("Manual2"), identifiers, fluids);
    EXPECT_DOUBLE_EQ(density, 1.2);
    EXPECT_DOUBLE_EQ(viscosity, 1.8e-5);
    // No ID carries "Oil". The lookup must then set both results to 0 and not leave the 1.2 and
    // 1.8e-5 of the call before.
    PhysicsInput::findFluidDensityViscosity(density, viscosity, QStringLiteral("Oil"), identifiers, fluids);
    EXPECT_EQ(density, 0.0);
    EXPECT_EQ(viscosity, 0.0);
}

// Follows one map through read, write, read into a second panel and write again. The panel shows
// fluid, thermal conductivity and the fluid choice but no permeability, so one block of the input
// has to be missing from the output.
TEST_F(PhysicsInputTest, ReadAndWriteKeepMaterialsPropertyBlocksAndTheChosenFluid)
{
    auto panel = makePanel(true, false, true, true);
    SettingsMap input = materialsMap();
    // Chooses the second manual fluid, ID 1. The first entry is what a panel could also show by
    // default, so asking for the second proves that the stored key was used.
    input.put(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid"), QStringLiteral("Manual2"));
    panel->read(input);

    // The two manual fluids are told apart by their values.
    EXPECT_EQ(panel->fluidEntryNames(), (QStringList{"Manual", "Manual"}));
    // The two entries have the same fluid name, so the key carries a number. The key is written
    // without a blank and the shown text with one: "Manual2" against "Manual 2".
    EXPECT_EQ(panel->chosenFluid->getCurrentKey(), QStringLiteral("Manual2"));
    EXPECT_EQ(panel->chosenFluid->currentText(), QStringLiteral("Manual 2"));
    EXPECT_FALSE(panel->useMarks[0]->isChecked());
    EXPECT_TRUE(panel->useMarks[1]->isChecked());
    // The use marks are fixed: the read-only copy shows the state, the check
    // box itself is not offered.
    EXPECT_TRUE(panel->useMarks[1]->mirror->isChecked());
    EXPECT_FALSE(panel->useMarks[0]->mirror->isChecked());
    EXPECT_FALSE(panel->useMarks[1]->mirror->isEnabled());
    // isHidden reports that a widget was hidden explicitly, not that it is off screen. It
    // therefore gives a useful answer on a page that is never shown, where isVisible would be
    // false for all widgets.
    EXPECT_TRUE(panel->useMarks[1]->isHidden());
    EXPECT_FALSE(panel->useMarks[1]->mirror->isHidden());

    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    // 1.2 and 1.8e-5 are the values of ID 1. The panel writes the numbers of the chosen fluid next
    // to its key, so a reader of the block need not look up the ID.
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Density")), 1.2);
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Viscosity")), 1.8e-5);
    EXPECT_EQ(out.getString(QStringLiteral("ChosenFluid:Fluid")), QStringLiteral("Manual2"));
    // Shown kinds only; fluid values only where the material holds a fluid;
    // an undefined ID only its type.
    EXPECT_TRUE(out.contains(QStringLiteral("Material00:FluidProperties")));
    EXPECT_TRUE(out.contains(QStringLiteral("Material00:ThermalConductivity")));
    EXPECT_FALSE(out.contains(QStringLiteral("Material03:FluidProperties")));
    // The input map does hold this permeability. It is dropped because the panel was built without
    // the permeability option.
    EXPECT_FALSE(out.contains(QStringLiteral("Material02:Permeability")));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("Material02:ThermalConductivity:Beta")), 2.5);
    EXPECT_FALSE(out.contains(QStringLiteral("Material05:ThermalConductivity")));
    EXPECT_EQ(out.getString(QStringLiteral("Material05:Type")), QStringLiteral("Undefined"));
    // Closes the prefix before the map is copied and read, so that both texts compared below start
    // from the same level.
    out.pop(1);

    // What was written reads back into an equal panel state.
    const SettingsMap written = out;
    auto copy = makePanel(true, false, true, true);
    copy->read(out);
    SettingsMap again;
    copy->write(again);
    // Compares the full text of both maps, so a key that is added, lost or changed by one more
    // round trip shows up, not just the keys looked at above.
    EXPECT_EQ(again.toText(false, true).toStdString(), written.toText(false, true).toStdString());
    EXPECT_EQ(copy->materials(), panel->materials());
}

// An ID read as undefined shows its property rows as not defined, at the
// temperature they had.
TEST_F(PhysicsInputTest, ReadingAnUndefinedIdResetsItsRowsButKeepsTheirTemperature)
{
    // A panel without the fluid choice is enough here, since the subject is the property rows of
    // ID 2 alone.
    auto panel = makePanel(true, false, true, false);
    SettingsMap defined = materialsMap();
    // 400 K replaces the 293.15 K of the helper. The rows then hold a temperature that a freshly
    // made record would not have, so a row reset to a default record would be noticed.
    defined.put(QStringLiteral("ConstituentMaterials:Temperature"), 400.0, QStringLiteral("K"));
    panel->read(defined);
    const ConductivityProperty before = panel->thermalInputs[2]->currentConductivity();
    // If the conductivity were not read as a manual value, the later change to not defined would
    // prove nothing, so the test stops here.
    ASSERT_EQ(before.state(), PropertyState::Manual);
    const double fluidTemperature = panel->fluidInputs[2]->currentFluidProperties().temperature();
    // The rows do not carry the records' default temperature.
    ASSERT_NE(before.temperature(), ConductivityProperty().temperature());

    SettingsMap undefined = defined;
    // A default-constructed material is the undefined kind. Written over ID 2 it changes the type
    // of that ID while the rest of the map, with its temperature, stays as it was.
    ConstituentMaterial none;
    none.write(undefined, QStringLiteral("ConstituentMaterials:Material02"));
    panel->read(undefined);
    const ConductivityProperty thermal = panel->thermalInputs[2]->currentConductivity();
    EXPECT_EQ(thermal.state(), PropertyState::NotDefined);
    // Compared exactly, without a tolerance: the temperature is to be carried over, not computed
    // anew.
    EXPECT_EQ(thermal.temperature(), before.temperature());
    const FluidProperties fluid = panel->fluidInputs[2]->currentFluidProperties();
    EXPECT_EQ(fluid.state(), PropertyState::NotDefined);
    EXPECT_EQ(fluid.temperature(), fluidTemperature);
}

// Runs the panel's check on four pairs of options and map. The expected message doubles as the
// expected result, so a case cannot ask for a pass and for a text at once.
TEST_F(PhysicsInputTest, ChecksAskForAFluidAndNameTheFailingMaterial)
{
    // No fluid among the materials.
    SettingsMap solids;
    // Builds a table of sixteen manual solids. One ID left undefined would do no harm to the fluid
    // check, but with all solid it is clear that no ID can supply a fluid.
    solids.push(QStringLiteral("ConstituentMaterials"));
    for (int id = 0; id < 16; ++id)
        manualSolid().write(solids, QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
    solids.pop(1);

    struct Case {
        bool fluid;
        bool permeability;
        bool chooseFluid;
        SettingsMap map;
        QString message;  // empty: the check passes
    };
    // The first two cases read the same solids and differ in the fluid tab alone: with it the
    // check asks for a fluid, without it the check passes. The last two differ in the permeability
    // alone. That value belongs to ID 2, which the message names as material 3, because messages
    // count from 1.
    const std::vector<Case> cases = {
        {true, false, true, solids,
         "Set at least one fluid in your constituent materials and select it for the simulation."},
        // Only the chosen fluid (no property tab): no fluid is asked for.
        {false, false, true, solids, QString()},
        {true, true, true, materialsMap(-1.0),
         "Permeability of material 3: A negative 'Permeability' is not allowed."},
        {true, true, true, materialsMap(), QString()},
    };
    for (const Case& c : cases) {
        // Each case gets a new panel, so no chosen fluid or typed value carries over from the case
        // before.
        auto panel = makePanel(c.fluid, c.permeability, false, c.chooseFluid);
        SettingsMap map = c.map;
        panel->read(map);
        QString message;
        // The check must return true exactly when no message is expected. The next comparison then
        // also requires that a passing check leaves the empty message empty.
        EXPECT_EQ(panel->check(message), c.message.isEmpty()) << c.message.toStdString();
        EXPECT_EQ(message.toStdString(), c.message.toStdString());
    }
}

// Without property tabs every pore is a fluid, one without a fluid listed as
// "None"; manual fluids then go by their name alone, unnumbered.
TEST_F(PhysicsInputTest, WithoutPropertyTabsAnUndefinedPoreFluidIsOfferedAsNone)
{
    // With all three tab options off and the fluid choice on, this is the panel of dialogs that
    // need to know the pores but none of their values.
    auto panel = makePanel(false, false, false, true);
    ASSERT_TRUE(panel->noPropertyTab());
    ConstituentMaterial pore;
    pore.setPore();
    // IDs 0 and 2 get the same manual fluid with an empty pore between them. The grouping has to
    // join IDs that are not neighbours, which gives the ID lists {0, 2} and {1}.
    panel->materialChoosers[0]->setMaterial(manualFluidPore());
    panel->materialChoosers[1]->setMaterial(pore);
    panel->materialChoosers[2]->setMaterial(manualFluidPore());
    ASSERT_EQ(panel->fluidEntryNames(), (QStringList{"Manual", "Undefined"}));
    EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0, 2}, {1}}));
    EXPECT_EQ(panel->chosenFluid->itemText(0), QStringLiteral("Manual"));
    // The entry shows "None" to the user while its key stays "Undefined", the name the material
    // record carries. Code that looks up the fluid has to use the key and not the text.
    EXPECT_EQ(panel->chosenFluid->itemText(1), QStringLiteral("None"));
    // Choosing the second entry moves the use marks to ID 1, the one ID behind it.
    panel->chosenFluid->setCurrentIndex(1);
    EXPECT_EQ(panel->chosenFluid->getCurrentKey(), QStringLiteral("Undefined"));
    EXPECT_TRUE(panel->useMarks[1]->isChecked());
    EXPECT_FALSE(panel->useMarks[0]->isChecked());
}

// Checks titles and order of the tabs for three sets of options. The constructor takes the
// electrical flag before the thermal one, while the tabs stand the other way round, so tab
// positions cannot be derived from the order of the arguments.
TEST_F(PhysicsInputTest, PropertyTabsFollowTheOptionsWithThermalBeforeElectrical)
{
    InputGroup g(nullptr);
    // Switches on solid, fluid, permeability, electrical, thermal and diffusion, and leaves out
    // mechanics, which the next panel covers. No addToLayout is needed, since the tabs exist after
    // construction.
    auto* all = new PhysicsInput(&g, QString(), true, true, true, false, true, true, true, false, false, false, false);
    ASSERT_NE(all->propertyTabs, nullptr);
    QStringList titles;
    for (int i = 0; i < all->propertyTabs->count(); ++i)
        titles << all->propertyTabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Solid Density", "Fluid Density/Viscosity", "Permeability", "Thermal Conductivity",
                                   "Electrical Conductivity", "Diffusion Coefficient"}));
    EXPECT_FALSE(all->noPropertyTab());
    // The elastic-properties tab stands where its option does.
    InputGroup lawGroup(nullptr);
    auto* withLaws =
        new PhysicsInput(&lawGroup, QString(), true, false, true, true, false, true, false, false, false, false, false);
    QStringList lawTitles;
    for (int i = 0; i < withLaws->propertyTabs->count(); ++i)
        lawTitles << withLaws->propertyTabs->tabText(i);
    EXPECT_EQ(lawTitles, (QStringList{"Solid Density", "Permeability", "Mechanical Prop.", "Thermal Conductivity"}));

    auto* none = new PhysicsInput(&g, QString(), false, false, false, false, false, false, false, true, false, false,
                                  false);
    EXPECT_TRUE(none->noPropertyTab());
    // Without any property kind the tab widget is not created at all. Code that walks the tabs
    // must test the pointer first.
    EXPECT_EQ(none->propertyTabs, nullptr);
    // Both panels made with g have entered themselves in the group when constructed. The third one
    // belongs to lawGroup and does not count.
    EXPECT_EQ(g.members().size(), 2u);
}

// What addToLayout leaves shown follows the options: the fluid choice, the
// two-phase inputs and their conductivities, and the note of a panel without
// property tabs.
TEST_F(PhysicsInputTest, LayoutShowsOnlyWhatTheOptionsBring)
{
    // One row states the options of a panel and what must be visible afterwards. Splitting flags
    // and expectations by line keeps the aggregate initialisers below readable, as they are
    // positional.
    struct Case {
        const char* what;
        bool solid, electrical, thermal, chooseFluid, twoPhase;
        bool temperatureShown, noteShown;
        bool thermalContainers, electricalContainers;
    };
    // The second row is the one without property tabs: there the temperature is hidden and the
    // note appears. The two-phase rows differ in one option each, so the thermal and the
    // electrical pair of containers must show up separately.
    const Case cases[] = {
        {"solid density only", true, false, false, false, false, true, false, false, false},
        {"fluid choice without tabs", false, false, false, true, false, false, true, false, false},
        {"two-phase electrical", false, true, false, false, true, true, false, false, true},
        {"two-phase thermal", false, false, true, false, true, true, false, true, false},
    };
    const QString note = QStringLiteral("(The chosen fluid only defines the pores for the simulation.)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputGroup group(nullptr);
        auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), c.solid, false, false, false,
                                       c.electrical, c.thermal, false, c.chooseFluid, false, c.twoPhase, false);
        // Made after the group, so it is destroyed before it, the same order the fixture keeps for
        // its pages and groups.
        QWidget page;
        panel->addToLayout(new QGridLayout(&page), 0, 0);

        // With their options on, the selector and the marks follow the
        // fluids found; without them they never show.
        EXPECT_EQ(panel->setAllFluidsButton->isHidden(), !c.chooseFluid);
        // A mark is made of the check box and its mirror, the read-only copy. Looking at the box
        // alone would miss a mirror that is still on the page.
        const auto hidden = [](BoolInput* mark) { return mark->isHidden() && mark->mirror->isHidden(); };
        if (!c.chooseFluid) {
            EXPECT_TRUE(panel->chosenFluid->isHidden());
            EXPECT_TRUE(panel->noFluidLabel->isHidden());
            for (BoolInput* mark : panel->useMarks)
                EXPECT_TRUE(hidden(mark));
        }
        if (!c.twoPhase) {
            for (int id = 0; id < 16; ++id) {
                EXPECT_TRUE(hidden(panel->wettingMarks[std::size_t(id)])) << id;
                EXPECT_TRUE(hidden(panel->nonWettingMarks[std::size_t(id)])) << id;
            }
        }
        EXPECT_EQ(panel->wettingHeader->isHidden(), !c.twoPhase);
        EXPECT_EQ(panel->nonWettingHeader->isHidden(), !c.twoPhase);
        EXPECT_EQ(panel->invadingFluid->isHidden(), !c.twoPhase);
        EXPECT_EQ(panel->replacedFluidBox->isHidden(), !c.twoPhase);
        // The chooser for the replaced fluid stays hidden even in two-phase panels. It takes the
        // place of the selector box only after setTwoPhaseMode(true, true).
        EXPECT_TRUE(panel->replacedFluid->isHidden());
        if (!c.twoPhase) {
            EXPECT_TRUE(panel->wettingModel->modelBox()->isHidden());
        }
        // The four containers are two pairs, with the thermal ones at 0 and 2 and the electrical
        // ones at 1 and 3. Testing both members of a pair catches a loop that handles just one
        // fluid.
        EXPECT_EQ(panel->conductivityContainers[0]->isHidden(), !c.thermalContainers);
        EXPECT_EQ(panel->conductivityContainers[2]->isHidden(), !c.thermalContainers);
        EXPECT_EQ(panel->conductivityContainers[1]->isHidden(), !c.electricalContainers);
        EXPECT_EQ(panel->conductivityContainers[3]->isHidden(), !c.electricalContainers);

        EXPECT_EQ(panel->temperatureBox->isHidden(), !c.temperatureShown);
        // Counts the labels that carry the note's text, adding 1 for each match. The count must be
        // exactly 1 or 0, so a note placed twice fails as well.
        int notes = 0;
        for (const QLabel* label : page.findChildren<QLabel*>())
            notes += label->text() == note;
        EXPECT_EQ(notes, c.noteShown ? 1 : 0);
        // In a panel without property tabs the material tabs are themselves the widget of the
        // scroll area. With property tabs something else takes that role.
        EXPECT_EQ(panel->scrollArea()->widget() == panel->materialTabs, c.noteShown);
    }
}

// Builds one elastic law; the moduli are in GPa, as the row texts below show. A triple holds up to
// three values, and those a law type does not use are 0. Thermal expansion is switched off here,
// so the row text has no "alpha" part unless the caller turns it on again.
MaterialLaw law(MaterialLawType type, MaterialLaw::Triple e, MaterialLaw::Triple nu, MaterialLaw::Triple g = {})
{
    MaterialLaw l;
    l.reset();
    l.setType(type);
    l.setAllowThermalExpansion(false);
    l.setYoungsModuli(e);
    l.setPoissonRatios(nu);
    l.setShearModuli(g);
    return l;
}

// Manual solids 0 to 2 with their law lists (ID 1: two laws, the second
// current; ID 2 expands thermally), ID 3 a solid without laws, the rest
// undefined.
SettingsMap elasticMaterialsMap(double poissonOfId0 = 0.3)
{
    SettingsMap map;
    map.push(QStringLiteral("ConstituentMaterials"));
    for (int id = 0; id < 16; ++id) {
        ConstituentMaterial m;
        // IDs 0 to 3 become solids, and the others are written as default records, which means
        // undefined. ID 3 gets no entry in the law lists below on purpose.
        if (id < 4)
            m.setManualSolid();
        m.write(map, QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
    }
    MechanicalProperties laws[3];
    laws[0].add(law(MaterialLawType::Isotropic, {1, 0, 0}, {poissonOfId0, 0, 0}));
    laws[1].add(law(MaterialLawType::Isotropic, {5, 0, 0}, {0.2, 0, 0}));
    laws[1].add(law(MaterialLawType::Orthotropic, {10, 5, 2}, {0.2, 0.25, 0.3}, {3, 2, 1}));
    // Selects the second law. A panel that ignored the stored selection would show the isotropic
    // law with E 5 GPa instead of the orthotropic one.
    laws[1].setCurrentIndex(1);
    MaterialLaw expanding = law(MaterialLawType::TransverseIsotropic, {70, 7, 0}, {0.3, 0.2, 0}, {4, 0, 0});
    // Has to follow the call of law(), which turns expansion off. The coefficients are then shown
    // as "alpha 1e-05, 2e-05 1/K".
    expanding.setAllowThermalExpansion(true);
    expanding.setThermalExpansions({1e-5, 2e-5, 0});
    laws[2].add(expanding);
    // Runs over the three lists and not over the solids, so ID 3 ends up as a solid without a law
    // block.
    for (int id = 0; id < 3; ++id)
        laws[id].write(map, QStringLiteral("Material%1:MechanicalProperties").arg(id, 2, 10, QLatin1Char('0')));
    map.pop(1);
    return map;
}

// Per ID the laws are checked before the permeability.
TEST_F(PhysicsInputTest, MechanicsIsCheckedBeforeThePermeability)
{
    // A Poisson ratio of 0.6 lies outside ]-1,0.5[. Together with the negative permeability set
    // below, ID 0 has two faults, and the message shows which check came first.
    SettingsMap map = elasticMaterialsMap(0.6);
    // Turns ID 0 from a solid into a porous material, so that its permeability counts. Its law
    // block, with the bad ratio, stays in the map.
    ConstituentMaterial porous;
    porous.setManualPorous();
    porous.write(map, QStringLiteral("ConstituentMaterials:Material00"));
    map.put(QStringLiteral("ConstituentMaterials:Material00:Permeability:Parameter"), QStringLiteral("None"));
    map.put(QStringLiteral("ConstituentMaterials:Material00:Permeability:Type"), QStringLiteral("Isotropic"));
    map.put(QStringLiteral("ConstituentMaterials:Material00:Permeability:Permeability"), -1e-12);
    QString message;
    InputGroup permeabilityGroup(nullptr);
    // This panel shows permeability but no laws. It proves first that the permeability is indeed
    // refused; without that step the second half could pass with a value nobody objects to.
    auto* permeabilityOnly = new PhysicsInput(&permeabilityGroup, QStringLiteral("ConstituentMaterials"), false,
                                              false, true, false, false, false, false, false, false, false, false);
    permeabilityOnly->read(map);
    EXPECT_FALSE(permeabilityOnly->check(message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Permeability of material 1: "))) << message.toStdString();
    InputGroup bothGroup(nullptr);
    auto* both = new PhysicsInput(&bothGroup, QStringLiteral("ConstituentMaterials"), false, false, true, true,
                                  false, false, false, false, false, false, false);
    both->read(map);
    // The message still holds the permeability text of the first panel. The comparison below
    // therefore also shows that a failing check replaces the text.
    EXPECT_FALSE(both->check(message));
    EXPECT_EQ(message, QStringLiteral("Mechanical properties of material 1: The Poisson ratio must be in ]-1,0.5[."));
}

// Takes the mechanics option through display, check, write and read back. At the end it shows that
// a panel without the option writes no law block although the map it read had some.
TEST_F(PhysicsInputTest, ElasticPropertiesTabShowsCarriesAndChecksTheLaws)
{
    // Builds the panel by hand, as the fixture's makePanel has no argument for mechanics. Group
    // and page still go into the fixture's lists for their lifetime.
    groups.push_back(std::make_unique<InputGroup>(nullptr));
    // As the elasticity dialogs build it: mechanical properties only.
    auto* panel = new PhysicsInput(groups.back().get(), QStringLiteral("ConstituentMaterials"), false, false, false,
                                   true, false, false, false, false, false, false, false);
    pages.push_back(std::make_unique<QWidget>());
    panel->addToLayout(new QGridLayout(pages.back().get()), 0, 0);
    ASSERT_NE(panel->propertyTabs, nullptr);
    ASSERT_EQ(panel->propertyTabs->count(), 1);
    EXPECT_EQ(panel->propertyTabs->tabText(0), QStringLiteral("Mechanical Prop."));

    SettingsMap input = elasticMaterialsMap();
    panel->read(input);
    const QString tab = QStringLiteral("Mechanical Prop.");
    // One row for each of the IDs 0 to 4: three with laws, the solid without laws and the first
    // undefined one. The number of values follows the type: isotropic shows one E and one nu,
    // orthotropic three of each and of G, transverse isotropic two of each and one G.
    const std::vector<QStringList> rows = {
        {"Isotropic", "E 1 GPa, nu 0.3"},
        {"Orthotropic", "E 10, 5, 2 GPa, nu 0.2, 0.25, 0.3, G 3, 2, 1 GPa"},
        {"Transverse Isotropic", "E 70, 7 GPa, nu 0.3, 0.2, G 4 GPa, alpha 1e-05, 2e-05 1/K"},
        // A manual solid without laws gets one to type in.
        {"Isotropic", "E 0 GPa, nu 0, alpha 0 1/K"},
        {"not defined", "-"},
    };
    for (int id = 0; id < int(rows.size()); ++id)
        EXPECT_EQ(panel->rowTexts(tab, id), rows[std::size_t(id)]) << id;
    EXPECT_EQ(panel->mechanics(1).count(), 2);
    EXPECT_EQ(panel->mechanics(1).currentIndex(), 1);
    // Asking for the row of a tab the panel does not have gives an empty list, not an error.
    EXPECT_TRUE(panel->rowTexts(QStringLiteral("Thermal Conductivity"), 0).isEmpty());
    QString message;
    EXPECT_TRUE(panel->check(message)) << message.toStdString();

    // The law lists go out as they came in, and come back the same.
    SettingsMap out;
    panel->write(out);
    SettingsMap expected = elasticMaterialsMap();
    // Both maps go back to the top level, so the full keys built in the loop mean the same place
    // in each.
    out.resetPrefix();
    expected.resetPrefix();
    for (int id = 0; id < 3; ++id) {
        const QString key = QStringLiteral("ConstituentMaterials:Material%1:MechanicalProperties").arg(id, 2, 10,
                                                                                                      QLatin1Char('0'));
        ASSERT_TRUE(out.contains(key)) << id;
        // Opens the same block in both maps and compares the text inside it. Other parts may
        // differ, since the panel adds to the map more than the helper wrote.
        out.push(key);
        expected.push(key);
        EXPECT_EQ(out.toText(false, true).toStdString(), expected.toText(false, true).toStdString()) << id;
        out.pop(key);
        expected.pop(key);
    }
    // ID 3 came in without a law block and goes out with one, because the panel gave this solid a
    // law to type in. The undefined ID 5 still gets none.
    EXPECT_TRUE(out.contains(QStringLiteral("ConstituentMaterials:Material03:MechanicalProperties")));
    EXPECT_FALSE(out.contains(QStringLiteral("ConstituentMaterials:Material05:MechanicalProperties")));
    groups.push_back(std::make_unique<InputGroup>(nullptr));
    auto* copy = new PhysicsInput(groups.back().get(), QStringLiteral("ConstituentMaterials"), false, false, false,
                                  true, false, false, false, false, false, false, false);
    copy->read(out);
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(copy->mechanics(id).entries(), panel->mechanics(id).entries()) << id;

    // A law out of its bounds names its material, counted from 1.
    SettingsMap bad = elasticMaterialsMap(0.6);
    // Reads into the panel that passed its check before, so new values have to replace the good
    // ones. ID 0 is named as material 1.
    panel->read(bad);
    EXPECT_FALSE(panel->check(message));
    EXPECT_EQ(message, QStringLiteral("Mechanical properties of material 1: The Poisson ratio must be in ]-1,0.5[."));

    // Without the option no law block is written.
    auto plain = makePanel(false, false, true, false);
    // Without the fluid choice no use mark is shown, fixed or not.
    for (int id = 0; id < PhysicsInput::materialCount; ++id)
        EXPECT_TRUE(plain->useMarks[std::size_t(id)]->isHidden() && plain->useMarks[std::size_t(id)]->mirror->isHidden())
            << id;
    // The laws are in the map that this panel reads. That they are missing afterwards is thus the
    // effect of the option and not of an empty input.
    SettingsMap withLaws = elasticMaterialsMap();
    plain->read(withLaws);
    SettingsMap none;
    plain->write(none);
    EXPECT_FALSE(none.contains(QStringLiteral("ConstituentMaterials:Material00:MechanicalProperties")));
}

// Adds material files to the setup. Inside this namespace "testing" means tessaro::testing, which
// holds the project's own fixtures; that is why the googletest base class is written with leading
// colons elsewhere.
class PhysicsInputDataBaseTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since tests add material files and may read the data
        // base right after this.
        DataBaseFixture::SetUp();
        Config::instance().setMode(false, false);
    }
};

// The files are added as Water, Glass, Air, yet the view lists Air, Glass, Water: the order is by
// name. Indices used below, such as 2 for Water, follow that order.
TEST_F(PhysicsInputDataBaseTest, DataBaseViewListsEntriesAndItsFluidNames)
{
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]\nFlow:Viscosity 0.001\n"
                             "DiffusionCoefficient:Parameter None\nDiffusionCoefficient:Diffusivity 2e-9 [m^2/s]");
    addMaterial("Glass.txt", "Type Solid");
    addMaterial("Air.txt", "Type Fluid");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QString(), false, true, false, false, false, false, false, true, false,
                                   false, false);
    panel->readMaterialDataBase();
    const std::vector<QStringList> expected = {{"Fluid", "Air"}, {"Solid", "Glass"}, {"Fluid", "Water"}};
    EXPECT_EQ(panel->dataBaseEntries(), expected);
    // The list for the fluid selection starts with "Manual" and then names the fluids. Glass is
    // left out, since it is a solid.
    EXPECT_EQ(panel->fluidNameList(), QStringLiteral("Manual;Air;Water"));
    // Every entry has its diffusion coefficient read, or its bit cleared.
    bool present = true;
    // The flag is passed by reference and has to be changed in both directions. Air, at index 0,
    // has no diffusion coefficient and clears it; Water, at index 2, sets it again and delivers
    // 2e-9.
    panel->dataBaseDiffusion(0, present);
    EXPECT_FALSE(present);
    EXPECT_DOUBLE_EQ(panel->dataBaseDiffusion(2, present).value(), 2e-9);
    EXPECT_TRUE(present);
}

// The dialogs' map hook completes the kinds the panel does not show, and
// leaves the shown ones to the panel's own blocks.
TEST_F(PhysicsInputDataBaseTest, MapHookCompletesOnlyTheKindsThePanelDoesNotShow)
{
    // Each case shows one property kind and hides the other, so the same two keys are expected
    // with opposite results.
    const struct
    {
        const char* name;
        bool density;
        bool mechanics;
    } cases[] = {{"mechanics only", false, true}, {"density only", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InputGroup group(nullptr);
        auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), c.density, false, false,
                                       c.mechanics, false, false, false, false, false, false, false);
        ConstituentMaterial pore;
        pore.setPore();
        // An empty pore is enough: the blocks under test must appear for an ID that has no values
        // of its own.
        panel->materialChoosers[0]->setMaterial(pore);
        SettingsMap map;
        panel->dialogToMap(map);
        const QString id0 = QStringLiteral("ConstituentMaterials:Material00:");
        // The expectation is the negation of the option. A kind with a tab must not be in the map
        // after the hook, one without a tab must be there.
        EXPECT_EQ(map.contains(id0 + "SolidProperties"), !c.density);
        EXPECT_EQ(map.contains(id0 + "MechanicalProperties"), !c.mechanics);
        // Neither panel shows these two conductivities, so the hook adds them in both cases.
        EXPECT_TRUE(map.contains(id0 + "ThermalConductivity"));
        EXPECT_TRUE(map.contains(id0 + "ElectricalConductivity"));
    }
}

// Gives a porous material with a named solid and a named fluid. It can be used for an empty porous
// material too, by passing "Undefined" as the fluid.
ConstituentMaterial porous(const QString& solid, const QString& fluidName)
{
    ConstituentMaterial m;
    m.setManualPorous();
    m.solidName = solid;
    m.fluidName = fluidName;
    // Keeps flag and name in step: a real fluid name sets the flag, "Undefined" clears it. A
    // record where the two disagree would not be what a chooser produces.
    m.hasFluid = fluidName == QLatin1String("Undefined") ? 0 : 1;
    return m;
}

// Gives each kind of material to one ID and reads the first text of each property tab. Some rows
// hold real values, others a fixed 0 and others "not defined", depending on what the kind implies.
TEST_F(PhysicsInputDataBaseTest, AChosenMaterialBringsTheValuesOfItsKind)
{
    // The fluid's values depend on temperature through a table with two rows, at 0 and 100
    // degrees. At 50 degrees linear interpolation must give the middle between them.
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter Temperature\nFlow:Temperature 0,100\n"
                             "Flow:Density 999.8,958.4\nFlow:Viscosity 0.00179,0.000282");
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500\n"
                             "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 1");
    // Felt stores its conductivity once per filling fluid, 0.04 for Air and 0.5 for Water. ID 2 is
    // filled with Water, so 0.04 in its row would mean the first block was taken without looking
    // at the name.
    addMaterial("Felt.txt", "Type Porous\nSolid:Parameter None\nSolid:Density 300\n"
                            "Thermal:Fluid1:Name Air\nThermal:Fluid1:Parameter None\nThermal:Fluid1:Type Isotropic\n"
                            "Thermal:Fluid1:Conductivity 0.04\nThermal:Fluid2:Name Water\n"
                            "Thermal:Fluid2:Parameter None\nThermal:Fluid2:Type Isotropic\n"
                            "Thermal:Fluid2:Conductivity 0.5");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), true, true, true, false, false,
                                   true, true, true, true, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    // Item 1 of the unit box is degrees Celsius. It is selected before the temperature is set, so
    // that 50 is meant in degrees and not in kelvin.
    panel->temperatureBox->unitBox->setCurrentIndex(1);
    panel->tempChanged(50.0);

    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    ConstituentMaterial empty;
    empty.setPore();
    // The density at 50 degrees is (999.8 + 958.4) / 2 = 979.1, and the viscosity (0.00179 +
    // 0.000282) / 2 = 0.001036. A solid has permeability 0 in all three directions, an empty pore
    // has solid density 0, and the undefined ID 4 shows nothing as defined.
    const struct {
        int id;
        ConstituentMaterial material;
        const char* density;
        const char* fluid;
        const char* permeability;
        const char* thermal;
        const char* diffusion;
    } cases[] = {
        // The fluid's table at 50 degrees: the mean of its two rows.
        {0, water, "0", "979.1, 0.001036", "not defined", "not defined", "0"},
        {1, glass, "2500", "not defined", "0, 0, 0", "1, 1, 1", "0"},
        // A porous entry keeps one conductivity per fluid that fills it.
        {2, porous(QStringLiteral("Felt"), QStringLiteral("Water")), "300", "979.1, 0.001036", "not defined",
         "0.5, 0.5, 0.5", "0"},
        {3, empty, "0", "not defined", "not defined", "0, 0, 0", "not defined"},
        {4, ConstituentMaterial(), "not defined", "not defined", "not defined", "not defined", "not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        panel->materialChoosers[std::size_t(c.id)]->setMaterial(c.material);
        // Compares the panel's table with what was handed to the chooser. Equality means that the
        // names were found in the data base; an unknown one would come back as "Manual".
        EXPECT_EQ(panel->materials()[std::size_t(c.id)], c.material);
        EXPECT_EQ(panel->rowTexts(QStringLiteral("Solid Density"), c.id).value(0), QString::fromLatin1(c.density));
        EXPECT_EQ(panel->rowTexts(QStringLiteral("Fluid Density/Viscosity"), c.id).value(0),
                  QString::fromLatin1(c.fluid));
        EXPECT_EQ(panel->rowTexts(QStringLiteral("Permeability"), c.id).value(0),
                  QString::fromLatin1(c.permeability));
        EXPECT_EQ(panel->rowTexts(QStringLiteral("Thermal Conductivity"), c.id).value(0),
                  QString::fromLatin1(c.thermal));
        EXPECT_EQ(panel->rowTexts(QStringLiteral("Diffusion Coefficient"), c.id).value(0),
                  QString::fromLatin1(c.diffusion));
    }
    // The second text of a row is the temperature range of the table, in the unit now shown.
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Fluid Density/Viscosity"), 0).value(1), QStringLiteral("0 , 100"));
    // The pores of Water (a pore and the porous Felt) form one entry of the fluid choice.
    EXPECT_EQ(panel->fluidEntryNames(), QStringList{"Water"});
    // The IDs lie on both sides of Glass at ID 1. They form one choice since both hold the
    // data-base fluid Water, and the use marks below follow both.
    EXPECT_EQ(panel->fluidEntryIDs().front(), (std::vector<int>{0, 2}));
    EXPECT_EQ(panel->chosenFluid->getCurrentKey(), QStringLiteral("Water"));
    EXPECT_TRUE(panel->useMarks[0]->isChecked());
    EXPECT_TRUE(panel->useMarks[2]->isChecked());
    EXPECT_FALSE(panel->useMarks[1]->isChecked());

    // A name the data base does not hold becomes a manual material; the values shown stay, as constants.
    ConstituentMaterial basalt;
    // No file for Basalt was added, so setting it forces the fall back to a manual material.
    basalt.makeSolid(QStringLiteral("Basalt"));
    panel->materialChoosers[1]->setMaterial(basalt);
    EXPECT_EQ(panel->materials()[1].solidName, QStringLiteral("Manual"));
    // The chooser itself is corrected as well. If just the table changed, the button would go on
    // showing a material that the panel does not use.
    EXPECT_EQ(panel->materialChoosers[1]->getMaterial().solidName, QStringLiteral("Manual"));
    // The 2500 of Glass stays, and the range text is "-", since a typed constant has no table and
    // so no limits.
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Solid Density"), 1), (QStringList{"2500", "-"}));
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Thermal Conductivity"), 1).value(0), QStringLiteral("1, 1, 1"));

    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    // Felt's 300 must reach the written map although it was never typed: values from the data base
    // are saved in the same block as manual ones.
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("Material02:SolidProperties:Density")), 300.0);
}

// Covers the case where half of a porous material is known. Felt exists and "Oil" does not, so
// fluid and solid have to be judged separately.
TEST_F(PhysicsInputDataBaseTest, APorousMaterialWhoseFluidIsMissingKeepsItsSolid)
{
    addMaterial("Felt.txt", "Type Porous\nSolid:Parameter None\nSolid:Density 300\n"
                            "Permeability:Parameter None\nPermeability:Type Isotropic\n"
                            "Permeability:Permeability 2e-12");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), true, true, true, false, false,
                                   true, true, true, true, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();

    // Only the fluid's values become typed ones: the solid, its density and
    // its permeability still come from the data base.
    panel->materialChoosers[1]->setMaterial(porous(QStringLiteral("Felt"), QStringLiteral("Oil")));
    const ConstituentMaterial shown = panel->materials()[1];
    // Type 2 is the porous kind. The material keeps it even though its fluid name changed to
    // "Manual".
    EXPECT_EQ(shown.materialType, 2);
    EXPECT_EQ(shown.solidName, QStringLiteral("Felt"));
    EXPECT_EQ(shown.fluidName, QStringLiteral("Manual"));
    EXPECT_EQ(panel->materialChoosers[1]->getMaterial(), shown);
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Solid Density"), 1).value(0), QStringLiteral("300"));
    // The file gives one isotropic value, and the row shows it for the three directions.
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Permeability"), 1).value(0), QStringLiteral("2e-12, 2e-12, 2e-12"));
}

// Follows law lists from the data base into rows that held other lists before. The question is
// which law is selected when the new list is shorter than the old one.
TEST_F(PhysicsInputDataBaseTest, AChosenSolidBringsItsLawsAndKeepsTheSelectedOne)
{
    // The second law has a type and no values. It still counts as a law of Steel, so the list has
    // two entries.
    addMaterial("Steel.txt", "Type Solid\nElasticity:MaterialLaw1:Type Isotropic\n"
                             "Elasticity:MaterialLaw1:YoungsModulus 200\nElasticity:MaterialLaw2:Type Orthotropic");
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, false, false, true, false,
                                   false, false, false, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();

    // ID 1 holds three manual laws with the third selected.
    SettingsMap input;
    input.push(QStringLiteral("ConstituentMaterials"));
    manualSolid().write(input, QStringLiteral("Material01"));
    MechanicalProperties three;
    for (int k = 0; k < 3; ++k) {
        MaterialLaw law;
        law.setType(MaterialLawType::Isotropic);
        law.setState(PropertyState::Manual);
        three.add(law);
    }
    // Index 2 is beyond the end of Steel's two laws. ID 1 therefore has a selection that the new
    // list cannot keep.
    three.setCurrentIndex(2);
    three.write(input, QStringLiteral("Material01:MechanicalProperties"));
    input.pop(1);
    panel->read(input);
    ASSERT_EQ(panel->mechanics(1).currentIndex(), 2);

    ConstituentMaterial steel;
    steel.makeSolid(QStringLiteral("Steel"));
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    ConstituentMaterial pore;
    pore.setPore();
    // ID 0 starts with no selection of its own and ID 1 with the third law, and both get Steel.
    // The pore and Glass, which has no laws, cover the two kinds without a list in the data base.
    panel->materialChoosers[0]->setMaterial(steel);
    panel->materialChoosers[1]->setMaterial(steel);
    panel->materialChoosers[2]->setMaterial(pore);
    panel->materialChoosers[3]->setMaterial(glass);

    // ID 0 shows the first law. ID 1 had index 2 and now has two laws, so it ends at index 1, the
    // orthotropic one. The pore gets a single fixed law, and Glass a single law in the state not
    // defined, so each list has at least one entry.
    const struct {
        int id;
        int count;
        int current;
        PropertyState state;
        MaterialLawType type;
    } cases[] = {
        {0, 2, 0, PropertyState::FixedTemp, MaterialLawType::Isotropic},
        // Fewer laws than the selected index: the last law.
        {1, 2, 1, PropertyState::FixedTemp, MaterialLawType::Orthotropic},
        {2, 1, 0, PropertyState::FixedTemp, MaterialLawType::Isotropic},
        {3, 1, 0, PropertyState::NotDefined, MaterialLawType::Isotropic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const MechanicalProperties& laws = panel->mechanics(c.id);
        // The count and the index are asserted, not just expected, because entry() is called with
        // that index right after.
        ASSERT_EQ(laws.count(), c.count);
        ASSERT_EQ(laws.currentIndex(), c.current);
        EXPECT_EQ(laws.entry(c.current).state(), c.state);
        EXPECT_EQ(laws.entry(c.current).type(), c.type);
    }
    EXPECT_EQ(panel->mechanics(0).entry(0).youngsModuli()[0], 200.0);
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Mechanical Prop."), 3).value(0), QStringLiteral("not defined"));
    QString message;
    // A solid whose law is not defined does not make the check fail; Glass at ID 3 is such a row.
    EXPECT_TRUE(panel->check(message)) << message.toStdString();

    // The selectors list the laws by type; a row turning to a law not
    // defined loses its selector until the full refresh shows every one.
    QComboBox* steelLaws = panel->mechanicsInputs[0]->lawSelector();
    ASSERT_EQ(steelLaws->count(), 2);
    EXPECT_EQ(steelLaws->itemText(1), QStringLiteral("Orthotropic"));
    EXPECT_FALSE(steelLaws->isHidden());
    // Goes by way of Steel, so the row first has a list of two laws and then loses it. Staying on
    // Glass would not exercise the change.
    panel->materialChoosers[3]->setMaterial(steel);
    panel->materialChoosers[3]->setMaterial(glass);
    EXPECT_TRUE(panel->mechanicsInputs[3]->lawSelector()->isHidden());
    panel->updateAllMaterials();
    EXPECT_FALSE(panel->mechanicsInputs[3]->lawSelector()->isHidden());
}

// Switches the unit while the temperature stays, so the range texts must be converted from the one
// table: 0 and 100 degrees Celsius are 32 and 212 Fahrenheit and 273.15 and 373.15 kelvin.
TEST_F(PhysicsInputDataBaseTest, RangesFollowTheTemperatureUnitAndLawsHideTheTemperature)
{
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter Temperature\nFlow:Temperature 0,100\n"
                             "Flow:Density 999.8,958.4\nFlow:Viscosity 0.00179,0.000282");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, true, false, false, false,
                                   false, false, true, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    panel->materialChoosers[0]->setMaterial(water);
    const QString degree(QChar(0xb0));
    // The items are visited as 2, 1, 0, so the unit changes in each round and no text can be left
    // over from before.
    const struct {
        int item;
        QString unit;
        const char* range;
    } cases[] = {{2, degree + "F", "32 , 212"}, {1, degree + "C", "0 , 100"}, {0, QStringLiteral("K"), "273.15 , 373.15"}};
    // The panel has a single property tab, so page 0 is the one with the fluid rows.
    auto* fluidPage = panel->propertyTabs->widget(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        panel->temperatureBox->unitBox->setCurrentIndex(c.item);
        EXPECT_EQ(panel->rowTexts(QStringLiteral("Fluid Density/Viscosity"), 0).value(1), QString::fromLatin1(c.range));
        QStringList headers;
        // Collects all label texts of the page, as the header label has no member by which to
        // reach it here. The joined list is printed on failure to show what was there instead.
        for (QLabel* label : fluidPage->findChildren<QLabel*>())
            headers << label->text();
        EXPECT_TRUE(headers.contains(QStringLiteral("Temp. Range [") + c.unit + "]")) << headers.join('|').toStdString();
    }
    EXPECT_FALSE(panel->mechanicsOnly());
    EXPECT_FALSE(panel->temperatureBox->isHidden());

    // A panel with laws alone does not need a temperature, so the box is hidden although the
    // option for property tabs is used.
    auto* laws = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, false, false, true, false,
                                  false, false, false, false, false, false);
    QWidget lawsPage;
    laws->addToLayout(new QGridLayout(&lawsPage), 0, 0);
    EXPECT_TRUE(laws->mechanicsOnly());
    EXPECT_TRUE(laws->temperatureBox->isHidden());
}

// A previous run's materials: Water in the pores and Glass, with the values
// the data base gives at 20 degrees.
SettingsMap waterAndGlassAt20()
{
    // The map carries both the temperature in kelvin and the unit for display. 293.15 K with unit
    // 1, Celsius, makes a panel that reads it show 20 degrees.
    SettingsMap map;
    map.push(QStringLiteral("ConstituentMaterials"));
    map.put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
    map.put(QStringLiteral("TemperatureUnit"), 1);
    MaterialTable table;
    table[0].makeFluid(QStringLiteral("Water"));
    table[1].makeSolid(QStringLiteral("Glass"));
    for (int id = 0; id < 16; ++id)
        table[std::size_t(id)].write(map, QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
    // Values are stored besides the names, as a finished run leaves them. They are the same
    // numbers as the data-base tables have at 20 degrees.
    fluid(998.2, 1e-3).write(map, QStringLiteral("Material00:FluidProperties"));
    DensityProperty glass;
    glass.setValue(2500.0);
    glass.write(map, QStringLiteral("Material01:SolidProperties"));
    map.pop(1);
    return map;
}

// After reading a map a panel holds plain values at one temperature. The test changes the
// temperature afterwards, which works only if the names were linked to their tables on reading.
TEST_F(PhysicsInputDataBaseTest, ReadingAMapGivesEveryIdItsDataBaseTableForLaterTemperatures)
{
    // The table starts at 20 degrees, the temperature of the map, so reading is just inside the
    // range.
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter Temperature\nFlow:Temperature 20,100\n"
                             "Flow:Density 998.2,958.4\nFlow:Viscosity 0.001,0.000282");
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter Temperature\nSolid:Temperature 20,1500\n"
                             "Solid:Density 2500,2400");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), true, true, false, false, false,
                                   false, false, false, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    SettingsMap input = waterAndGlassAt20();
    // The data base has to be loaded before this call, or the names Water and Glass could not be
    // found.
    panel->read(input);
    ASSERT_EQ(panel->materials()[0].fluidName, QStringLiteral("Water"));
    // Glass's table reaches beyond the 1000 degrees the box starts with.
    EXPECT_DOUBLE_EQ(panel->highestTableTemperature(), 1500.0);

    const QString fluidTab = QStringLiteral("Fluid Density/Viscosity");
    const QString solidTab = QStringLiteral("Solid Density");
    // At 50 degrees Water is at 30/80 of its table: 998.2 - 0.375 * 39.8 = 983.275. Glass is at
    // 30/1480 of its own: 2500 - 100 * 30/1480 = 2497.97. At 120 degrees Water has left its table
    // while Glass has not, so each row is judged by its own limits.
    const struct {
        const char* typed;
        double celsius;
        const char* fluid;
        const char* solid;
    } cases[] = {
        // 3/8 of the way along Water's table.
        {"50", 50.0, "983.275, 0.00073075", "2497.97"},
        {"120", 120.0, "out of range", "2493.24"},
        {"1200", 1200.0, "out of range", "2420.27"},
        // Below absolute zero the box stops at -273.15.
        {"-300", -273.15, "out of range", "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Setting the text acts like typing: box and rows are updated before the next line runs.
        // The numbers count as Celsius because the map that was read stored that unit.
        panel->temperatureBox->setText(QString::fromLatin1(c.typed));
        // Checks the value after clamping. For "-300" it is -273.15, which lies below both tables,
        // so both rows read "out of range".
        EXPECT_DOUBLE_EQ(panel->temperatureBox->value, c.celsius);
        EXPECT_EQ(panel->rowTexts(fluidTab, 0).value(0), QString::fromLatin1(c.fluid));
        EXPECT_EQ(panel->rowTexts(solidTab, 1).value(0), QString::fromLatin1(c.solid));
    }
    EXPECT_EQ(panel->fluidInputs[0]->valueLabel(0)->text(), QStringLiteral("out of range"));
    // The range is also marked in red, so the user sees which limits were left. Checked after the
    // last case, where the fluid is out of range.
    EXPECT_TRUE(panel->fluidInputs[0]->rangeLabel()->styleSheet().contains(QStringLiteral("red")));
}

// Answers every box with its default button and keeps "title/text";
// interactive window mode while it lives.
class RecordedBoxes : public MessageBoxHost
{
public:
    // Remembers the installed host before replacing it. The saved pointer is read in the
    // initialiser list, so it cannot be this object itself.
    RecordedBoxes()
        : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    // Takes both changes back in reverse order. A host left installed would be a dangling pointer
    // for the tests that follow.
    ~RecordedBoxes() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    // A copy would restore the mode and the host a second time at its own end, so copying is ruled
    // out.
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    // Claims that boxes can be shown although there is no window, so that messages arrive in
    // showBox and are recorded.
    bool canShowBox() const override { return true; }
    // Opens nothing and returns at once, which keeps the test from blocking in a modal box.
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int,
                         unsigned int defaultButton, bool) override
    {
        texts << title + QStringLiteral("/") + text;
        return defaultButton;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QStringList texts;

private:
    MessageBoxHost* m_saved;
};

// Moves the temperature in, out and further out of Water's table and counts the boxes. The warning
// belongs to the chosen fluid, so it must come once when that fluid leaves its range and not at
// all for a manual one.
TEST_F(PhysicsInputDataBaseTest, AChosenDataBaseFluidOutOfItsTableWarnsOnce)
{
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter Temperature\nFlow:Temperature 0,100\n"
                             "Flow:Density 999.8,958.4\nFlow:Viscosity 0.00179,0.000282");
    InputGroup group(nullptr);
    // As the flow solver dialogs build it: fluid rows and the fluid choice.
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, true, false, false, false,
                                   false, false, true, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    RecordedBoxes boxes;
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    // Water is set first, so it becomes the first entry and is the one chosen by default. The
    // manual fluid at ID 1 is kept for the last part.
    panel->materialChoosers[0]->setMaterial(water);
    panel->materialChoosers[1]->setMaterial(manualFluidPore());
    ASSERT_EQ(panel->chosenFluid->currentText(), QStringLiteral("Water"));
    // The box starts in kelvin.
    panel->temperatureBox->setText(QStringLiteral("323.15"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();

    // 393.15 K is 120 degrees Celsius. The message names the temperature and the limits in Celsius
    // although the box shows kelvin.
    panel->temperatureBox->setText(QStringLiteral("393.15"));
    // Rebuilding the choice at the same temperature does not ask again.
    panel->setChooseFluidTypes();
    // Compares the whole list, so a second box from the rebuild would fail here as an extra entry.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Data Base/Temperature 120") + QChar(0x00B0) +
                                       QStringLiteral("C for fluid 'Water' out of range (0") + QChar(0x00B0) +
                                       QStringLiteral("C, 100") + QChar(0x00B0) +
                                       QStringLiteral("C)!\nSet fluid to 'Manual'.")});

    // A manual fluid is not the data base's to check.
    boxes.texts.clear();
    // Index 1 is the manual fluid of ID 1. The recorded texts were cleared just before, so the
    // warning above cannot be counted again.
    panel->chosenFluid->setCurrentIndex(1);
    ASSERT_TRUE(panel->chosenFluid->currentText().startsWith(QStringLiteral("Manual")));
    // 403.15 K is 130 degrees Celsius, still outside Water's table, and Water is still used by ID
    // 0. Silence shows that the chosen fluid alone is looked at.
    panel->temperatureBox->setText(QStringLiteral("403.15"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('|')).toStdString();
}

// Stands for the data-base editor: saves one more fluid, as a user would.
class AddingEditor : public DataBaseEditorHost
{
public:
    // Records the request, lets the test change the files and then marks the data base as not
    // loaded, so the panel reads the files again. The member add must be set before, since calling
    // an empty std::function throws.
    void editMaterialDataBase(QWidget*, const QString& material) override
    {
        asked << material;
        add();
        setMaterialDataBaseLoaded(false);
    }
    std::function<void()> add;
    QStringList asked;
};

// Has three stages: the button without an editor, a material chosen from the old files, and the
// button with an editor that adds one file and rewrites another.
TEST_F(PhysicsInputDataBaseTest, EditButtonRunsTheEditorAndReadsTheDataBaseAgain)
{
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]\nFlow:Viscosity 0.001");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, true, false, false, false,
                                   false, false, true, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    EXPECT_EQ(panel->editDataBaseButton->text(), QStringLiteral("Edit Material Data-Base"));

    // Without an editor the button does nothing.
    addMaterial("Air.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1.2 [kg/m^3]\nFlow:Viscosity 1.8e-5");
    // The data base is marked as not loaded and Air exists on disk, so any reading would find it.
    // That the list stays "Manual;Water" shows that the button read nothing.
    setMaterialDataBaseLoaded(false);
    panel->editDataBaseButton->click();
    EXPECT_EQ(panel->fluidNameList(), QStringLiteral("Manual;Water"));

    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    panel->materialChoosers[0]->setMaterial(water);
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Fluid Density/Viscosity"), 0).value(0), QStringLiteral("998, 0.001"));

    AddingEditor editor;
    // Adds Oil and writes Water again with density 990. The new file tests the lists, the changed
    // one tests a row that already uses the material.
    editor.add = [&] {
        addMaterial("Oil.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 870 [kg/m^3]");
        addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 990 [kg/m^3]\nFlow:Viscosity 0.001");
    };
    DataBaseEditorHost::install(&editor);
    panel->editDataBaseButton->click();
    // The editor is a local object, so the pointer is taken out right after the click and not at
    // the end of the test.
    DataBaseEditorHost::install(nullptr);
    EXPECT_EQ(editor.asked, QStringList{QString()});
    // Air appears now as well. It was added before the editor ran and is picked up by the reading
    // that follows the edit.
    EXPECT_EQ(panel->fluidNameList(), QStringLiteral("Manual;Air;Oil;Water"));
    EXPECT_EQ(panel->dataBaseEntries().size(), 3u);
    // The IDs follow the edited data base.
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Fluid Density/Viscosity"), 0).value(0), QStringLiteral("990, 0.001"));
}

// A porous entry keeps one conductivity per filling fluid: without a fluid
// the one under "None", for a fluid it does not list none at all. A solid
// entry without density shows none until the editor adds it.
TEST_F(PhysicsInputDataBaseTest, PorousConductivityFollowsTheFillingFluidAndEditedDensityArrives)
{
    // Air and Oil both exist as fluids, but Felt lists a conductivity for Air and for "None"
    // alone. This keeps "fluid unknown to the data base" apart from "fluid unknown to this entry".
    addMaterial("Air.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1.2 [kg/m^3]\nFlow:Viscosity 1.8e-5");
    addMaterial("Oil.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 870 [kg/m^3]\nFlow:Viscosity 0.1");
    addMaterial("Felt.txt", "Type Porous\nSolid:Parameter None\nSolid:Density 300\n"
                            "Thermal:Fluid1:Name None\nThermal:Fluid1:Parameter None\nThermal:Fluid1:Type Isotropic\n"
                            "Thermal:Fluid1:Conductivity 0.03\nThermal:Fluid2:Name Air\n"
                            "Thermal:Fluid2:Parameter None\nThermal:Fluid2:Type Isotropic\n"
                            "Thermal:Fluid2:Conductivity 0.04");
    addMaterial("Glass.txt", "Type Solid");
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), true, true, false, false, false,
                                   true, false, false, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();

    const QString thermal = QStringLiteral("Thermal Conductivity");
    // The first case has no fluid and takes the value under "None", 0.03. The second finds Air,
    // 0.04. Oil has no block in Felt, and the row must say so instead of falling back to one of
    // the others.
    const struct {
        const char* fluid;
        const char* shown;
    } cases[] = {{"Undefined", "0.03, 0.03, 0.03"}, {"Air", "0.04, 0.04, 0.04"}, {"Oil", "not defined"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fluid);
        panel->materialChoosers[1]->setMaterial(porous(QStringLiteral("Felt"), QString::fromLatin1(c.fluid)));
        // Both names must have survived. A fall back to "Manual" would keep the old conductivity
        // in the row, and the comparison below would fail for another reason.
        ASSERT_EQ(panel->materials()[1].solidName, QStringLiteral("Felt"));
        ASSERT_EQ(panel->materials()[1].fluidName, QString::fromLatin1(c.fluid));
        EXPECT_EQ(panel->rowTexts(thermal, 1).value(0), QString::fromLatin1(c.shown));
    }

    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    panel->materialChoosers[2]->setMaterial(glass);
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Solid Density"), 2).value(0), QStringLiteral("not defined"));
    AddingEditor editor;
    // Writes Glass.txt again, this time with a density. The chooser at ID 2 is not touched, so the
    // new value has to arrive through the reading after the edit.
    editor.add = [&] { addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500"); };
    DataBaseEditorHost::install(&editor);
    panel->editDataBaseButton->click();
    DataBaseEditorHost::install(nullptr);
    // The ID still refers to the data-base entry and has not become a manual solid on the way.
    EXPECT_EQ(panel->materials()[2].solidName, QStringLiteral("Glass"));
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Solid Density"), 2).value(0), QStringLiteral("2500"));
}

// Answers the set-all-fluids dialog as a user would, recording what it was offered.
class ChosenFluidHost : public SetAllFluidsHost
{
public:
    bool chooseFluid(QWidget*, const QString& fluidNameList, const QList<QStringList>& entries,
                     const std::vector<FluidProperties>& fluids, QString& name, FluidProperties& fluid) override
    {
        offeredNames = fluidNameList;
        offeredEntries = entries;
        offeredFluids = fluids.size();
        // Cancelling returns false and leaves name and fluid as they came in.
        if (!accept)
            return false;
        name = answerName;
        fluid = answerFluid;
        return true;
    }

    bool accept = true;
    QString answerName;
    FluidProperties answerFluid;
    QString offeredNames;
    QList<QStringList> offeredEntries;
    std::size_t offeredFluids = 0;
};

// The map has two manual pores, a porous material, a solid and undefined IDs. After one click IDs
// 0, 1 and 2 must hold the same fluid and the others must be unchanged.
TEST_F(PhysicsInputDataBaseTest, SetAllFluidsFillsEveryPoreAndPorousIdAndCancelChangesNothing)
{
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]\nFlow:Viscosity 0.00089");
    addMaterial("Glass.txt", "Type Solid");
    SettingsMap input = materialsMap();
    input.push(QStringLiteral("ConstituentMaterials"));
    // ID 3 was undefined in the helper's map. Making it a solid gives the test one defined
    // material that must not receive a fluid.
    manualSolid().write(input, QStringLiteral("Material03"));
    input.pop(1);

    // For "Manual" the typed numbers count. For "Water" the dialog answers with 1.0 and 1.0,
    // numbers that no fluid here has, so finding 998 and 0.00089 proves that the record came from
    // the data base.
    const struct {
        const char* name;
        bool accept;
        double density;
        double viscosity;
        const char* expectedName;
        double expectedDensity;
        double expectedViscosity;
    } cases[] = {
        {"Manual", true, 1000.0, 0.001, "Manual", 1000.0, 0.001},
        // A data-base fluid brings its data-base record, whatever the dialog typed.
        {"Water", true, 1.0, 1.0, "Water", 998.0, 0.00089},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChosenFluidHost host;
        host.accept = c.accept;
        host.answerName = QString::fromLatin1(c.name);
        host.answerFluid.setValues(c.density, c.viscosity);
        SetAllFluidsHost::install(&host);
        InputGroup group(nullptr);
        // The Brinkman option set: porous materials take part in the fluid choice.
        auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, true, true, false, false,
                                       false, false, true, true, false, false);
        QWidget page;
        panel->addToLayout(new QGridLayout(&page), 0, 0);
        panel->readMaterialDataBase();
        panel->read(input);
        // Copied before the click, as it serves to compare the material types and the untouched
        // IDs afterwards.
        const MaterialTable before = panel->materials();
        panel->setAllFluidsButton->click();
        // Taken out at once: host is local to this round of the loop, and the next round installs
        // its own.
        SetAllFluidsHost::install(nullptr);

        EXPECT_EQ(host.offeredNames, QStringLiteral("Manual;Water"));
        // The dialog is offered all entries of the data base, solids included, while the list of
        // names has the fluids and "Manual".
        EXPECT_EQ(host.offeredEntries, (QList<QStringList>{{"Solid", "Glass"}, {"Fluid", "Water"}}));
        EXPECT_EQ(host.offeredFluids, 2u);
        SettingsMap out;
        panel->write(out);
        out.push(QStringLiteral("ConstituentMaterials"));
        for (int id : {0, 1, 2}) {
            SCOPED_TRACE(id);
            // materials() returns a copy: keep the record, not a reference into it.
            const ConstituentMaterial m = panel->materials()[std::size_t(id)];
            EXPECT_EQ(m.hasFluid, 1);
            EXPECT_EQ(m.fluidName, QString::fromLatin1(c.expectedName));
            // The fluid changes but the kind does not: ID 2 stays porous and does not turn into a
            // pore.
            EXPECT_EQ(m.materialType, before[std::size_t(id)].materialType);
            FluidProperties written;
            // Reads the block as a solver would, from the written map, so the test covers the
            // stored values and not just the panel's display.
            written.read(out, PresentRelease, QStringLiteral("Material%1:FluidProperties").arg(id, 2, 10, QLatin1Char('0')));
            EXPECT_DOUBLE_EQ(written.density(), c.expectedDensity);
            EXPECT_DOUBLE_EQ(written.viscosity(), c.expectedViscosity);
        }
        // The solid and the undefined IDs are not touched.
        EXPECT_EQ(panel->materials()[3], before[3]);
        EXPECT_EQ(panel->materials()[4], before[4]);
        EXPECT_FALSE(out.contains(QStringLiteral("Material03:FluidProperties")));
        // One fluid now: the chosen-fluid selector offers one entry over the three IDs.
        EXPECT_EQ(panel->fluidEntryNames(), QStringList{QString::fromLatin1(c.expectedName)});
        EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0, 1, 2}}));
    }

    ChosenFluidHost cancel;
    cancel.accept = false;
    SetAllFluidsHost::install(&cancel);
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, true, true, false, false,
                                   false, false, true, true, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    panel->read(input);
    SettingsMap before;
    panel->write(before);
    // Calls the slot behind the button directly. The maps written before and after must then have
    // the same text.
    panel->setAllFluids();
    SetAllFluidsHost::install(nullptr);
    SettingsMap after;
    panel->write(after);
    EXPECT_EQ(after.toText(false, true).toStdString(), before.toText(false, true).toStdString());
}

// Every pore takes the new fluid as choosing it in its row does: the fluid's
// conductivity follows, and an empty pore now holding a fluid shows its mark.
TEST_F(PhysicsInputDataBaseTest, SetAllFluidsGivesEachPoreWhatChoosingTheFluidInItsRowGives)
{
    // Both fluids bring a conductivity of their own, 0.6 and 0.15. A pore that changed its name
    // alone would keep 0.6 and be found out.
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]\nFlow:Viscosity 0.001\n"
                             "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.6");
    addMaterial("Oil.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 850 [kg/m^3]\nFlow:Viscosity 0.03\n"
                           "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.15");
    ChosenFluidHost host;
    // The fluid values of the answer are left at their defaults, since Oil is in the data base and
    // its record is used.
    host.answerName = QStringLiteral("Oil");
    SetAllFluidsHost::install(&host);
    InputGroup group(nullptr);
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, true, false, false, false,
                                   true, false, true, false, false, false);
    QWidget page;
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    panel->readMaterialDataBase();
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    ConstituentMaterial emptyPore;
    emptyPore.setPore();
    panel->materialChoosers[0]->setMaterial(water);
    panel->materialChoosers[1]->setMaterial(emptyPore);
    // With a fluid tab present an empty pore is no fluid to choose, so it has no mark. This is the
    // state the click has to change.
    ASSERT_TRUE(panel->useMarks[1]->mirror->isHidden());

    panel->setAllFluidsButton->click();
    SetAllFluidsHost::install(nullptr);
    // Looks at the chooser and not at the table, because the row itself has to show the new fluid.
    EXPECT_EQ(panel->materialChoosers[1]->getMaterial().fluidName, QStringLiteral("Oil"));
    EXPECT_FALSE(panel->useMarks[1]->mirror->isHidden());
    EXPECT_TRUE(panel->useMarks[1]->mirror->isChecked());
    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    // ID 0 held Water and ID 1 held nothing, yet both must end with the same two blocks.
    for (const QString& id : {QStringLiteral("00"), QStringLiteral("01")}) {
        SCOPED_TRACE(id.toStdString());
        ConductivityProperty k;
        k.read(out, PresentRelease, QStringLiteral("Material") + id + QStringLiteral(":ThermalConductivity"));
        // The temperature is set before the value is asked for, so that the comparison is made at
        // a known point.
        k.setTemperature(20.0);
        EXPECT_DOUBLE_EQ(k.value(0), 0.15);
        FluidProperties f;
        f.read(out, PresentRelease, QStringLiteral("Material") + id + QStringLiteral(":FluidProperties"));
        EXPECT_DOUBLE_EQ(f.density(), 850.0);
    }
}

// Every ID has one row of each property kind whatever the options; the rows of
// a kind without a tab stand on no page of the dialog and are neither written
// nor read, nor taken back into the records.
TEST_F(PhysicsInputDataBaseTest, EveryKindHasItsRowsAndRowsWithoutATabKeepTheRecords)
{
    // The dialog name serves as the trace in a failure message. The three panels have no tab, the
    // thermal tab and the fluid tab, so the rows of each remaining kind are hidden in all of them.
    const struct {
        const char* dialog;
        bool fluid;
        bool thermal;
        QStringList tabs;
    } cases[] = {
        {"Osmivar:LaplaceDiffusion", false, false, {}},
        {"Caldovar:KestraneThermo", false, true, {"Thermal Conductivity"}},
        {"Hydrelo:SolveDORizize", true, false, {"Fluid Density/Viscosity"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        // The fluid choice is on for the first and the third panel and off for the thermal one.
        const bool chooseFluid = !c.thermal;
        // Group and page come from the caller, as the panel uses both beyond this call. The lambda
        // serves the panel and its copy, so both are sure to have the same options.
        auto makeOne = [&](InputGroup& group, QWidget& page) {
            auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, c.fluid, false,
                                           false, false, c.thermal, false, chooseFluid, false, false, false);
            panel->addToLayout(new QGridLayout(&page), 0, 0);
            return panel;
        };
        InputGroup group(nullptr);
        QWidget page;
        PhysicsInput* panel = makeOne(group, page);
        QStringList titles;
        // The tab pointer is tested inside the loop condition, because the first case has no
        // property tabs and then the pointer is null.
        for (int i = 0; panel->propertyTabs && i < panel->propertyTabs->count(); ++i)
            titles << panel->propertyTabs->tabText(i);
        EXPECT_EQ(titles, c.tabs);
        for (int id = 0; id < PhysicsInput::materialCount; ++id) {
            SCOPED_TRACE(id);
            const std::size_t i = std::size_t(id);
            // Pairs each row with whether it should be on the page. The rows are reached through
            // their common base class, so one loop can treat all six kinds.
            const std::pair<PropertyRow*, bool> rows[] = {
                {panel->solidInputs[i], false},       {panel->fluidInputs[i], c.fluid},
                {panel->permeabilityInputs[i], false}, {panel->thermalInputs[i], c.thermal},
                {panel->electricalInputs[i], false},  {panel->diffusivityInputs[i], false}};
            for (const auto& [row, shown] : rows) {
                ASSERT_NE(row, nullptr);
                // No structure: every row is absent.
                EXPECT_FALSE(row->present());
                // Rows of a hidden kind exist, but their edits must not be children of the page,
                // or they would turn up in the dialog without a place.
                EXPECT_EQ(page.isAncestorOf(row->valueEdit(0)), shown);
            }
            ASSERT_NE(panel->mechanicsInputs[i], nullptr);
            EXPECT_FALSE(page.isAncestorOf(panel->mechanicsInputs[i]->lawSelector()));
        }

        // A map read and written back is written again unchanged, with the
        // blocks of the shown kinds only; the manual fluids stay two choices.
        SettingsMap input = materialsMap();
        panel->read(input);
        SettingsMap out;
        panel->write(out);
        out.push(QStringLiteral("ConstituentMaterials"));
        EXPECT_EQ(out.contains(QStringLiteral("Material00:FluidProperties")), c.fluid);
        EXPECT_EQ(out.contains(QStringLiteral("Material02:ThermalConductivity")), c.thermal);
        EXPECT_FALSE(out.contains(QStringLiteral("Material02:Permeability")));
        if (c.fluid) {
            EXPECT_EQ(panel->fluidEntryNames(), (QStringList{"Manual", "Manual"}));
            FluidProperties second;
            // ID 1 is checked and not ID 0, since a mix-up of the two manual fluids would show
            // here as 998.2.
            second.read(out, PresentRelease, QStringLiteral("Material01:FluidProperties"));
            EXPECT_DOUBLE_EQ(second.density(), 1.2);
            EXPECT_DOUBLE_EQ(second.viscosity(), 1.8e-5);
        }
        out.pop(1);
        InputGroup copyGroup(nullptr);
        QWidget copyPage;
        PhysicsInput* copy = makeOne(copyGroup, copyPage);
        // The copy panel gets a map of its own to read, so out stays as it was written and can be
        // compared with the second writing.
        SettingsMap written = out;
        copy->read(written);
        SettingsMap again;
        copy->write(again);
        EXPECT_EQ(again.toText(false, true).toStdString(), out.toText(false, true).toStdString());
    }

    // With the fluid choice but no fluid tab a manual fluid's values come from
    // the set-all dialog; the unshown fluid rows show them with six digits
    // only, and the chosen fluid keeps all of them.
    ChosenFluidHost host;
    host.answerName = QStringLiteral("Manual");
    // Values with more than six significant digits, so that a detour over the row's text would
    // lose part of them.
    host.answerFluid.setValues(998.20713, 1.0016342e-3);
    SetAllFluidsHost::install(&host);
    InputGroup group(nullptr);
    QWidget page;
    // Shows the thermal tab and the fluid choice but no fluid tab. The user has no edits for
    // density and viscosity here.
    auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, false, false, false, false,
                                   true, false, true, false, false, false);
    panel->addToLayout(new QGridLayout(&page), 0, 0);
    SettingsMap input = materialsMap();
    panel->read(input);
    panel->setAllFluidsButton->click();
    SetAllFluidsHost::install(nullptr);
    // The row shows six digits, 998.207. The chosen fluid below must still be written as
    // 998.20713, hence it cannot be taken from this text.
    EXPECT_EQ(panel->fluidInputs[0]->valueEdit(0)->text(), QStringLiteral("998.207"));
    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    // A property tab exists, so manual fluids are numbered and the key is "Manual1". The next test
    // has no tab and expects plain "Manual".
    EXPECT_EQ(out.getString(QStringLiteral("ChosenFluid:Fluid")), QStringLiteral("Manual1"));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Density")), 998.20713);
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Viscosity")), 1.0016342e-3);
    out.pop(1);
}

// The diffusion dialogs offer the fluid choice alone: manual fluids are one
// choice keyed "Manual", the fluid name their commands find the pores by,
// and the chosen fluid still carries the manual values.
TEST_F(PhysicsInputDataBaseTest, WithTheFluidChoiceAloneTheManualFluidGivesItsValues)
{
    ChosenFluidHost host;
    host.answerName = QStringLiteral("Manual");
    host.answerFluid.setValues(998.20713, 1.0016342e-3);
    // The lambda captures nothing and takes group and page as arguments, so the second panel is
    // built exactly like the first.
    auto makeOne = [](InputGroup& group, QWidget& page) {
        auto* panel = new PhysicsInput(&group, QStringLiteral("ConstituentMaterials"), false, false, false, false,
                                       false, false, false, true, false, false, false);
        panel->addToLayout(new QGridLayout(&page), 0, 0);
        return panel;
    };
    InputGroup group(nullptr);
    QWidget page;
    PhysicsInput* panel = makeOne(group, page);
    ASSERT_TRUE(panel->noPropertyTab());
    // The key form earlier builds stored.
    SettingsMap input = materialsMap();
    // The helper's two manual fluids have different values, but without property tabs they are one
    // choice, and this key without a number has to find it.
    input.put(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid"), QStringLiteral("Manual"));
    panel->read(input);
    SetAllFluidsHost::install(&host);
    panel->setAllFluidsButton->click();
    SetAllFluidsHost::install(nullptr);
    EXPECT_EQ(panel->fluidEntryNames(), QStringList{"Manual"});
    EXPECT_EQ(panel->chosenFluid->getCurrentKey(), QStringLiteral("Manual"));
    EXPECT_EQ(panel->chosenFluid->currentText(), QStringLiteral("Manual"));

    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    // Compares the chosen fluid with the name stored for ID 0. A command that looks for pores by
    // this name would find none if the key had a number.
    EXPECT_EQ(out.getString(QStringLiteral("ChosenFluid:Fluid")), out.getString(QStringLiteral("Material00:Name")));
    EXPECT_EQ(out.getString(QStringLiteral("ChosenFluid:Fluid")), QStringLiteral("Manual"));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Density")), 998.20713);
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Viscosity")), 1.0016342e-3);
    out.pop(1);

    // What it wrote selects the same fluid again.
    InputGroup copyGroup(nullptr);
    QWidget copyPage;
    PhysicsInput* copy = makeOne(copyGroup, copyPage);
    // Here out has had its prefix closed, and it holds the key written by the first panel, so this
    // shows that writing and reading agree on its form.
    copy->read(out);
    EXPECT_EQ(copy->chosenFluid->getCurrentKey(), QStringLiteral("Manual"));
}

// A data-base fluid whose name holds a blank: the combo drops the blank from
// its key words, yet the commands find the pores by the fluid's own name.
TEST_F(PhysicsInputDataBaseTest, AChosenFluidNamedWithABlankKeepsItsNameAndItsValues)
{
    // The blank is in the file name and thus in the material's name. Water exists as well, so a
    // lookup by part of the name could hit the wrong fluid.
    addMaterial("Sea Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1025 [kg/m^3]\n"
                                 "Flow:Viscosity 0.00108");
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]\nFlow:Viscosity 0.001");
    const struct {
        const char* panel;
        bool withFluid;
    } cases[] = {{"fluid choice alone (diffusion dialogs)", false}, {"fluid tab and choice", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        std::vector<std::unique_ptr<InputGroup>> groups;
        std::vector<std::unique_ptr<QWidget>> pages;
        // Captures the two lists by reference and adds to them with each call, so all panels of a
        // round live until its end. The lists hold pointers, so growing them does not move the
        // widgets.
        auto makeOne = [&] {
            groups.push_back(std::make_unique<InputGroup>(nullptr));
            auto* panel = new PhysicsInput(groups.back().get(), QStringLiteral("ConstituentMaterials"), false,
                                           c.withFluid, false, false, false, false, false, true, false, false, false);
            pages.push_back(std::make_unique<QWidget>());
            panel->addToLayout(new QGridLayout(pages.back().get()), 0, 0);
            panel->readMaterialDataBase();
            return panel;
        };
        PhysicsInput* panel = makeOne();
        ConstituentMaterial water;
        water.makeFluid(QStringLiteral("Water"));
        ConstituentMaterial sea;
        sea.makeFluid(QStringLiteral("Sea Water"));
        panel->materialChoosers[0]->setMaterial(water);
        panel->materialChoosers[1]->setMaterial(sea);
        ASSERT_EQ(panel->fluidEntryNames(), (QStringList{"Water", "Sea Water"}));
        // Water is first and would be the default, so Sea Water has to be chosen explicitly.
        panel->chosenFluid->setCurrentIndex(1);
        EXPECT_EQ(panel->chosenFluid->currentText(), QStringLiteral("Sea Water"));

        SettingsMap out;
        panel->write(out);
        out.push(QStringLiteral("ConstituentMaterials"));
        // The name is written with its blank, not in the form of the combo's key words.
        EXPECT_EQ(out.getString(QStringLiteral("ChosenFluid:Fluid")), QStringLiteral("Sea Water"));
        EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Density")), 1025.0);
        EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ChosenFluid:Viscosity")), 0.00108);

        // The name written now, and the blank-free form earlier builds wrote,
        // both select Sea Water again.
        for (const char* stored : {"Sea Water", "SeaWater"}) {
            SCOPED_TRACE(stored);
            // Written under the open prefix. The pop in the next line is needed before the copy
            // reads the map, and the push after it opens the block again for the second round.
            out.put(QStringLiteral("ChosenFluid:Fluid"), QString::fromLatin1(stored), QString());
            out.pop(1);
            PhysicsInput* copy = makeOne();
            copy->read(out);
            out.push(QStringLiteral("ConstituentMaterials"));
            EXPECT_EQ(copy->chosenFluid->currentText(), QStringLiteral("Sea Water"));
            // The old form "SeaWater" is understood on reading but not kept: what the copy writes
            // has the blank again.
            SettingsMap again;
            copy->write(again);
            EXPECT_EQ(again.getString(QStringLiteral("ConstituentMaterials:ChosenFluid:Fluid")),
                      QStringLiteral("Sea Water"));
            EXPECT_DOUBLE_EQ(again.getDouble(QStringLiteral("ConstituentMaterials:ChosenFluid:Density")), 1025.0);
        }
        // Closes the push made before the loop. Each round inside ends with the prefix open, so
        // one pop is still due.
        out.pop(1);
    }
}

// The core around the data-base side, with a structure of IDs 0 and 2 only
// once filled.
class StructureHost : public DataBaseMaterialsHost
{
public:
    const VG* structure() const override { return grid.size() > 0 ? &grid : nullptr; }
    ConstituentMaterial constituentMaterial(int id) const override { return core[std::size_t(id)]; }
    void setConstituentMaterials(const MaterialTable& table) override { core = table; }
    void setConstituentMaterial(int id, const ConstituentMaterial& m) override { core[std::size_t(id)] = m; }
    // Hands out the settings of the shared store, so these are not private to one host.
    SettingsMap& currentSettings() override { return SettingsStore::instance().current; }

    // Makes a grid of two voxels. The first keeps ID 0, the second is set to ID 2, which leaves ID
    // 1 as a gap between two used IDs.
    void fill()
    {
        grid.resize(2, 1, 1);
        grid.setVoxelCounted(1, 0, 0, 2);
    }

    VG grid;
    MaterialTable core;
};

// Adds the materials host to the data-base setup. The grid is empty at first, so a test decides by
// calling fill whether, and when, there is a structure.
class PhysicsInputStructureTest : public PhysicsInputDataBaseTest
{
protected:
    void SetUp() override
    {
        PhysicsInputDataBaseTest::SetUp();
        // Installed after the base setup and removed before the base is torn down, so the host is
        // in place during the test body and not longer.
        ConstituentMaterialsHost::install(&host);
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        PhysicsInputDataBaseTest::TearDown();
    }

    // Builds a panel with fluid, permeability and the fluid choice, in which porous materials take
    // part. The fixture keeps one panel at a time: a second call replaces group and page.
    PhysicsInput* makePanel()
    {
        group = std::make_unique<InputGroup>(nullptr);
        auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), false, true, true, false,
                                       false, false, false, true, true, false, false);
        page = std::make_unique<QWidget>();
        panel->addToLayout(new QGridLayout(page.get()), 0, 0);
        return panel;
    }

    // The inactive look of an ID the structure does not use.
    static bool greyed(PhysicsInput* panel, int id)
    {
        return panel->materialChoosers[std::size_t(id)]->palette().color(QPalette::ButtonText) == QColor(125, 125, 125);
    }

    // Hidden by the panel, not merely by an unshown page.
    static bool rowHidden(PhysicsInput* panel, int id)
    {
        return panel->idLabels[std::size_t(id)]->isHidden() && panel->materialChoosers[std::size_t(id)]->isHidden();
    }

    // Declared before page and group, so it is destroyed after them and is still there while the
    // panel's widgets go.
    StructureHost host;
    std::unique_ptr<QWidget> page;
    std::unique_ptr<InputGroup> group;
};

// The button switches between the IDs of the structure, marked "+", and all sixteen, marked "-".
// Rows, use marks and the fluid choice all have to follow.
TEST_F(PhysicsInputStructureTest, PlusMinusButtonListsTheStructuresMaterialsOrAll)
{
    // The structure must exist before the panel is built, as the panel then starts with the short
    // list.
    host.fill();
    PhysicsInput* panel = makePanel();
    SettingsMap map = materialsMap();
    panel->read(map);
    // A structure in memory: only its IDs 0 and 2, and only their fluids.
    ASSERT_TRUE(panel->structureMaterialsOnly());
    EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("+"));
    EXPECT_EQ(panel->hideMaterialsButton->width(), 20);
    EXPECT_EQ(panel->hideMaterialsButton->toolTip(),
              QStringLiteral("Show all materials. <-> Show all materials in structure."));
    for (int id = 0; id < PhysicsInput::materialCount; ++id)
        EXPECT_EQ(rowHidden(panel, id), id != 0 && id != 2) << id;
    EXPECT_TRUE(panel->useMarks[1]->mirror->isHidden());
    EXPECT_FALSE(panel->useMarks[0]->mirror->isHidden());
    EXPECT_TRUE(panel->noGeometryLabel->isHidden());
    // ID 1 has a fluid but is not in the structure, so it is no choice. ID 2 is porous and counts
    // because the panel was built with porous materials in the fluid choice.
    EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0}, {2}}));

    panel->hideMaterialsButton->click();
    EXPECT_FALSE(panel->structureMaterialsOnly());
    EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("-"));
    for (int id = 0; id < PhysicsInput::materialCount; ++id) {
        EXPECT_FALSE(rowHidden(panel, id)) << id;
        // Absent IDs stay greyed.
        EXPECT_EQ(greyed(panel, id), !(id == 0 || id == 2)) << id;
    }
    // With all IDs listed, ID 1 joins as an entry between the other two. The undefined IDs add
    // none.
    EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0}, {1}, {2}}));

    panel->hideMaterialsButton->click();
    EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("+"));
    EXPECT_TRUE(rowHidden(panel, 1));
    // The second click must take ID 1 out of the choice again and not merely hide its row.
    EXPECT_EQ(panel->fluidEntryIDs().size(), 2u);
}

TEST_F(PhysicsInputStructureTest, WithoutAStructureThePlusSaysSoAndHidesTheIds)
{
    // The host has an empty grid, so it reports no structure. The panel then starts with all IDs
    // listed, and all of them greyed.
    PhysicsInput* panel = makePanel();
    EXPECT_FALSE(panel->structureMaterialsOnly());
    EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("-"));
    EXPECT_TRUE(panel->noGeometryLabel->isHidden());
    for (int id = 0; id < PhysicsInput::materialCount; ++id) {
        EXPECT_FALSE(rowHidden(panel, id)) << id;
        EXPECT_TRUE(greyed(panel, id)) << id;
    }
    // Asking for the structure's materials without a structure leaves nothing to list, so the
    // label that says so takes the place of the rows.
    panel->hideMaterialsButton->click();
    EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("+"));
    EXPECT_FALSE(panel->noGeometryLabel->isHidden());
    for (int id = 0; id < PhysicsInput::materialCount; ++id)
        EXPECT_TRUE(panel->idLabels[std::size_t(id)]->isHidden()) << id;
}


// Two-phase dialogs: a structure of IDs 0 to 3, Water in 0 and 3, Air in 1,
// Glass in 2; the panel with contact angles as the capillary dialogs build it.
class PhysicsInputTwoPhaseTest : public PhysicsInputStructureTest
{
protected:
    void SetUp() override
    {
        PhysicsInputStructureTest::SetUp();
        addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998 [kg/m^3]\nFlow:Viscosity 0.001");
        addMaterial("Air.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1.2 [kg/m^3]\nFlow:Viscosity 1.8e-5");
        addMaterial("Glass.txt", "Type Solid");
        // Five voxels in a row: the loop gives voxels 1 to 3 their own index as ID, while voxels 0
        // and 4 keep ID 0. IDs 0 to 3 are thus present and 4 to 15 absent.
        host.grid.resize(5, 1, 1);
        for (int x = 1; x < 4; ++x)
            host.grid.setVoxelCounted(x, 0, 0, static_cast<unsigned char>(x));
    }

    // Shows no property tab, just the two-phase inputs and the contact angles. The mode is not set
    // here, so each test calls setTwoPhaseMode itself.
    PhysicsInput* makeTwoPhasePanel()
    {
        group = std::make_unique<InputGroup>(nullptr);
        auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), false, false, false, false,
                                       false, false, false, false, false, true, true);
        page = std::make_unique<QWidget>();
        panel->addToLayout(new QGridLayout(page.get()), 0, 0);
        panel->readMaterialDataBase();
        return panel;
    }

    static ConstituentMaterial fluidOf(const char* name)
    {
        ConstituentMaterial m;
        m.makeFluid(QString::fromLatin1(name));
        return m;
    }

    // The setters fire as in the dialog, one ID after the other, so the fluid lists are rebuilt
    // several times and are complete after the last one. ID 3 repeats Water, so one fluid covers
    // two IDs.
    static void assignStructure(PhysicsInput* panel)
    {
        ConstituentMaterial glass;
        glass.setManualSolid();
        glass.solidName = QStringLiteral("Glass");
        const ConstituentMaterial materials[] = {fluidOf("Water"), fluidOf("Air"), glass, fluidOf("Water")};
        for (int id = 0; id < 4; ++id)
            panel->materialChoosers[std::size_t(id)]->setMaterial(materials[id]);
    }

    // In Qt setText does not emit editingFinished, which normally follows Enter or the loss of
    // focus. The signal is sent by hand so that the input takes the angle over.
    static void typeAngle(PhysicsInput* panel, int id, const char* degrees)
    {
        ContactAngleInput* input = panel->contactAngles[std::size_t(id)];
        input->wettingEdit()->setText(QString::fromLatin1(degrees));
        emit input->wettingEdit()->editingFinished();
    }

    // "W" wetting, "N" non-wetting, "-" neither, for IDs 0 to 3.
    static std::string phaseMarks(PhysicsInput* panel)
    {
        std::string marks;
        for (int id = 0; id < 4; ++id) {
            const bool wp = panel->wettingMarks[std::size_t(id)]->isChecked();
            const bool nwp = panel->nonWettingMarks[std::size_t(id)]->isChecked();
            marks += wp && nwp ? '?' : wp ? 'W' : nwp ? 'N' : '-';
        }
        return marks;
    }

    // A combo box keeps disabled items in its list, so the flag has to be read from the item
    // model. A missing item or another kind of model counts as not enabled.
    static bool itemEnabled(ComboInput* box, int index)
    {
        auto* model = qobject_cast<QStandardItemModel*>(box->model());
        return model && model->item(index) && (model->item(index)->flags() & Qt::ItemIsEnabled);
    }
};

TEST_F(PhysicsInputTwoPhaseTest, ReplacedFluidIsPickedAmongTheOthersAndTheMarksFollowTheWettingModel)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    // The first argument turns the two-phase mode on. The second one asks for phases assigned per
    // ID; with false the replaced fluid is picked from a selector box instead of a chooser.
    panel->setTwoPhaseMode(true, false);
    EXPECT_FALSE(panel->replacedFluidBox->isHidden());
    EXPECT_TRUE(panel->replacedFluid->isHidden());
    EXPECT_TRUE(panel->wettingModel->modelBox()->isHidden());
    // As long as no fluids are set, the wetting behaviour stands as a fixed text and cannot be
    // chosen.
    EXPECT_FALSE(panel->wettingModel->fixedLabel()->isHidden());
    EXPECT_EQ(panel->wettingModel->fixedLabel()->text(), QStringLiteral("Wetting"));

    assignStructure(panel);
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    EXPECT_EQ(panel->fluidEntryNames(), (QStringList{"Water", "Air"}));
    EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0, 3}, {1}}));
    // Water's entry is 0. The index is asserted because the item tests below rely on entry and
    // item having the same number.
    ASSERT_EQ(panel->invadingEntry(), 0);
    // The invading fluid cannot be replaced by itself.
    EXPECT_FALSE(itemEnabled(panel->replacedFluidBox, 0));
    EXPECT_TRUE(itemEnabled(panel->replacedFluidBox, 1));
    EXPECT_EQ(panel->replacedFluidBox->getCurrentKey(), QStringLiteral("Air"));
    // Water invades and wets, so IDs 0 and 3 are marked as wetting and Air at ID 1 as non-wetting.
    // Glass at ID 2 is no phase.
    EXPECT_EQ(phaseMarks(panel), "WN-W");
    // The angle rows know their phase too: IDs with the invading fluid are the residual phase,
    // those with the other one are to be replaced, and the solid is neither.
    EXPECT_TRUE(panel->contactAngles[0]->residualPhase());
    EXPECT_TRUE(panel->contactAngles[1]->replacedFluid());
    EXPECT_FALSE(panel->contactAngles[2]->residualPhase() || panel->contactAngles[2]->replacedFluid());

    // An invading fluid that does not wet turns the marks round.
    panel->wettingModel->modelBox()->setCurrentIndex(1);
    // The same IDs with the roles exchanged. The invading fluid is still Water; its marks change
    // because its wettability did.
    EXPECT_EQ(phaseMarks(panel), "NW-N");
    EXPECT_EQ(panel->wettingModel->otherPhaseLabel()->text(), QStringLiteral("Wetting"));
    EXPECT_EQ(panel->wettingModel->wettability().index(), 1);
}

// The invading and replaced conductivities take the rule of a material row:
// a data-base fluid's record, a manual fluid's shown values as its own
// constant, an empty pore a fixed 0.
TEST_F(PhysicsInputTwoPhaseTest, PhaseConductivitiesFollowTheRuleOfAMaterialRow)
{
    addMaterial("Oil.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 900 [kg/m^3]\nFlow:Viscosity 0.01\n"
                           "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.15");
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->invadingFluid->setMaterial(fluidOf("Oil"));
    // Starts at -1, the value that stands for "not in the data base" in the calls further down.
    // The assertion after the lookup makes sure that Oil was found as a fluid.
    int so = -1, po = -1, fl = -1;
    panel->findDataBaseIndices(panel->invadingFluid, so, po, fl);
    ASSERT_GE(fl, 0);
    ConductivityInput* input = panel->invadingThermal;
    // The first argument selects the kind of conductivity, 0 for thermal here and 1 for electrical
    // below, and must fit the input that is passed last.
    panel->updateConductivityInput(0, so, po, fl, fluidOf("Oil"), input);
    EXPECT_DOUBLE_EQ(input->currentConductivity().value(0), 0.15);

    ConstituentMaterial manual;
    manual.setManualFluid();
    // The same input now gets a manual fluid. It keeps the 0.15 that Oil left there, but as a
    // constant in the manual state, so the user can go on from the value shown.
    panel->updateConductivityInput(0, -1, -1, -1, manual, input);
    ConductivityProperty kept = input->currentConductivity();
    EXPECT_EQ(kept.state(), PropertyState::Manual);
    EXPECT_DOUBLE_EQ(kept.value(0), 0.15);

    ConstituentMaterial pore;
    pore.setPore();
    panel->updateConductivityInput(1, -1, -1, -1, pore, panel->invadingElectrical);
    ConductivityProperty fixed = panel->invadingElectrical->currentConductivity();
    // An empty pore does not count as unknown: it has a fixed value of 0 that cannot be typed
    // over.
    EXPECT_EQ(fixed.state(), PropertyState::FixedTemp);
    EXPECT_EQ(fixed.value(0), 0.0);
    EXPECT_EQ(fixed.unit(), QStringLiteral("S/m"));
}

// Fails first without any fluid and passes once fluids are assigned, on the same panel. This shows
// that the state is worked out again and not remembered from the failure.
TEST_F(PhysicsInputTwoPhaseTest, TheCheckAsksForAFluidToReplace)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    ConstituentMaterial glass;
    glass.setManualSolid();
    glass.solidName = QStringLiteral("Glass");
    for (int id = 0; id < 4; ++id)
        panel->materialChoosers[std::size_t(id)]->setMaterial(glass);
    // Four solids leave the selector without items, and a combo box then has the current index -1.
    ASSERT_LT(panel->replacedFluidBox->currentIndex(), 0);
    QString message;
    EXPECT_FALSE(panel->check(message));
    EXPECT_EQ(message, QStringLiteral("Set at least one constituent material as fluid that will be replaced."));

    assignStructure(panel);
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    panel->surfaceTension->setValue(0.072);
    // Cleared so that an old text would not be printed as the reason if the second check fails.
    message.clear();
    EXPECT_TRUE(panel->check(message)) << message.toStdString();
    EXPECT_EQ(panel->noFluidLabel->toolTip(),
              QStringLiteral("Define at least one fluid in the constituent materials and choose it for the simulation."));
}

// All four IDs hold the invading fluid, so the one item of the selector is disabled. The selection
// has to stay on it all the same and not fall back to -1, which the check would report as a
// missing fluid.
TEST_F(PhysicsInputTwoPhaseTest, WithTheInvadingFluidAloneTheReplacedSelectionStays)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    for (int id = 0; id < 4; ++id)
        panel->materialChoosers[std::size_t(id)]->setMaterial(fluidOf("Water"));
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    ASSERT_EQ(panel->fluidEntryNames(), QStringList{"Water"});
    EXPECT_FALSE(itemEnabled(panel->replacedFluidBox, 0));
    EXPECT_EQ(panel->replacedFluidBox->currentIndex(), 0);
    // Every present ID holds a phase; the absent IDs 4 to 15 never serve as
    // the contact-angle reference.
    EXPECT_EQ(panel->referenceContactAngleID(), PhysicsInput::materialCount);
}

// The mode selector's tool tip marks the two methods with the references
// that follow the three lines.
TEST_F(PhysicsInputTwoPhaseTest, ContactAngleModeToolTipNamesItsReferences)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    const QString tip = panel->contactAngleMode->toolTip();
    const QString methods = QStringLiteral(
        "Constant Contact Angle: assigns the same Contact Angle to each material. [1]\n"
        "Multiple Contact Angle: assigns a different Contact Angle to each material. Uses planar surface "
        "assumption. [2]\n"
        "Multiple Contact Angle, RNVK: assigns a different Contact Angle to each material. Uses circular fiber "
        "assumption.\n");
    // The opening lines are compared exactly and the rest by its order alone, so the wording of
    // the references is left open.
    EXPECT_TRUE(tip.startsWith(methods)) << tip.toStdString();
    const QString references = tip.mid(methods.size());
    EXPECT_LT(references.indexOf(QStringLiteral("[1] ")), references.indexOf(QStringLiteral("[2] ")));
    // Needed besides the order: indexOf gives -1 for a missing text, and -1 would be less than the
    // position of "[2] ".
    EXPECT_GE(references.indexOf(QStringLiteral("[1] ")), 0);
}

// The temperature row: two columns in two-phase dialogs, else one column
// with a blank label beside it.
TEST_F(PhysicsInputTwoPhaseTest, TemperatureRowSpansTwoColumnsInTwoPhaseDialogs)
{
    // Finds the temperature box by looking into the nested layouts of the page's grid. It returns
    // the grid row and fills column and span, or returns -1 and leaves both alone when the box is
    // in none of them.
    const auto temperatureCell = [](QWidget* page, QWidget* box, int& column, int& span) {
        auto* grid = qobject_cast<QGridLayout*>(page->layout());
        for (int i = 0; grid && i < grid->count(); ++i) {
            // Is null for grid items that are plain widgets, which are skipped by the test in the
            // next line.
            QLayout* inner = grid->itemAt(i)->layout();
            if (inner && inner->indexOf(box) >= 0) {
                int r = 0, rs = 0;
                grid->getItemPosition(i, &r, &column, &rs, &span);
                return r;
            }
        }
        return -1;
    };
    // True when the cell holds a label of five blanks, the filler that keeps the second column
    // from collapsing into the row beside it.
    const auto blankAt = [](QWidget* page, int row, int column) {
        auto* grid = qobject_cast<QGridLayout*>(page->layout());
        QLayoutItem* item = grid->itemAtPosition(row, column);
        auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        return label && label->text() == QStringLiteral("     ");
    };
    int column = -1, span = -1;
    PhysicsInput* twoPhase = makeTwoPhasePanel();
    EXPECT_EQ(temperatureCell(page.get(), twoPhase->temperatureBox, column, span), 5);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(span, 2);
    // Replaces the fixture's page and group, so page.get() means another page from here on and the
    // two-phase panel must not be used any more.
    PhysicsInput* flow = makePanel();
    EXPECT_EQ(temperatureCell(page.get(), flow->temperatureBox, column, span), 5);
    EXPECT_EQ(span, 1);
    EXPECT_TRUE(blankAt(page.get(), 5, 2));
}

// The two fluid choosers of two-phase dialogs take one column each: the
// invading one leaves the wetting model's cell beside it free.
TEST_F(PhysicsInputTwoPhaseTest, FluidChoosersSpanOneColumn)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    ASSERT_NE(grid, nullptr);
    // The casts give both pointers the same type, since a braced list in a range loop needs one
    // common element type.
    for (QWidget* chooser : {static_cast<QWidget*>(panel->invadingFluid), static_cast<QWidget*>(panel->replacedFluid)}) {
        const int index = grid->indexOf(chooser);
        ASSERT_GE(index, 0);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // Column 2 with a span of 1 leaves column 3 free beside the invading chooser.
        EXPECT_EQ(column, 2);
        EXPECT_EQ(columnSpan, 1);
    }
}

// An angle out of its interval names its material, counted from 1.
TEST_F(PhysicsInputTwoPhaseTest, TheCheckNamesAContactAngleOutOfItsInterval)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    assignStructure(panel);
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    panel->surfaceTension->setValue(0.072);
    QString message;
    // The setup has to pass before the bad angle is typed, so the failure below can be put down to
    // the angle alone.
    ASSERT_TRUE(panel->check(message)) << message.toStdString();
    // Item 1 is the mode with one angle per material. With a constant angle the typed value would
    // not belong to ID 2 in particular.
    panel->contactAngleMode->setCurrentIndex(1);
    typeAngle(panel, 2, "120");
    EXPECT_FALSE(panel->check(message));
    EXPECT_EQ(message,
              QStringLiteral("Contact Angle of material 3: Wetting phase contact angle must be in the interval [0,90]."));
}

// In the constant mode one row can be edited and the others repeat its angle. That row belongs to
// the first ID that is in the structure and holds no phase.
TEST_F(PhysicsInputTwoPhaseTest, ConstantContactAngleFollowsTheFirstPresentSolidAndRoundTrips)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    assignStructure(panel);
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    // IDs 0, 1 and 3 hold the fluids, IDs 4 and up are absent.
    ASSERT_EQ(panel->referenceContactAngleID(), 2);
    EXPECT_FALSE(panel->contactAngles[2]->readOnly());
    EXPECT_TRUE(panel->contactAngles[5]->readOnly());
    // Typed at the reference row and expected at a phase ID, an absent ID and the last one, so the
    // value is spread over the whole range of IDs.
    typeAngle(panel, 2, "30");
    for (int id : {0, 5, 15})
        EXPECT_DOUBLE_EQ(panel->contactAngles[std::size_t(id)]->contactAngle().contactAngle(), 30.0) << id;
    // The two angles of a row add up to 180 degrees, so 30 for the wetting phase makes 150 for the
    // other.
    EXPECT_EQ(panel->contactAngles[2]->nonWettingEdit()->text(), QStringLiteral("150"));

    panel->surfaceTension->setValue(0.072);
    QString message;
    ASSERT_TRUE(panel->check(message)) << message.toStdString();
    SettingsMap out;
    panel->write(out);
    // The keys as the two-phase commands read them.
    out.push(QStringLiteral("ConstituentMaterials"));
    EXPECT_EQ(out.getString(QStringLiteral("InvadingFluid:Fluid")), QStringLiteral("Water"));
    // Air was never set explicitly. It is what the selector picked because Water is the invading
    // fluid, and the pick is written like a choice by hand.
    EXPECT_EQ(out.getString(QStringLiteral("ReplacedFluid:Fluid")), QStringLiteral("Air"));
    EXPECT_EQ(out.getString(QStringLiteral("ContactAngleMode")), QStringLiteral("CONSTANT_CA"));
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("ContactAngle")), 30.0);
    EXPECT_DOUBLE_EQ(out.getDouble(QStringLiteral("SurfaceTension")), 0.072);
    WettabilityProperty wettability;
    wettability.read(out, PresentRelease, QStringLiteral("InvadingFluid"));
    EXPECT_EQ(wettability.index(), 0);
    out.pop(1);

    // A fresh panel shows what was written.
    auto firstGroup = std::move(group);
    auto firstPage = std::move(page);
    PhysicsInput* copy = makeTwoPhasePanel();
    copy->setTwoPhaseMode(true, false);
    // Structure and files are shared with the first panel, so the copy gets its materials, phases,
    // marks and angle from the map alone.
    copy->read(out);
    EXPECT_EQ(copy->invadingFluid->getMaterial().fluidName, QStringLiteral("Water"));
    EXPECT_EQ(copy->replacedFluidBox->getCurrentKey(), QStringLiteral("Air"));
    EXPECT_EQ(phaseMarks(copy), "WN-W");
    EXPECT_DOUBLE_EQ(copy->contactAngles[7]->contactAngle().contactAngle(), 30.0);
}

TEST_F(PhysicsInputTwoPhaseTest, MultipleContactAnglesAreWrittenPerIdAndPhaseRowsAsNotDefined)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    assignStructure(panel);
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    // Item 2 is the method for curved solids. It is the one mode tested here that adds the column
    // for the curvature radius.
    panel->contactAngleMode->setCurrentIndex(2);
    EXPECT_FALSE(panel->curvatureRadiusHeader->isHidden());
    // No row follows a reference any more, so even the absent ID 5 can be edited.
    EXPECT_FALSE(panel->contactAngles[5]->readOnly());
    EXPECT_TRUE(panel->contactAngles[2]->contactAngle().solidCurvature());
    typeAngle(panel, 2, "40");
    // ID 4 is undefined. Its row accepts the angle, but the last loop of this test expects it to
    // be missing from the map.
    typeAngle(panel, 4, "70");
    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    EXPECT_EQ(out.getString(QStringLiteral("ContactAngleMode")), QStringLiteral("MULTIPLE_CA_RNVK"));
    // ID 0 is a phase and has no contact angle of its own. The key is still written, with a word
    // in place of a number, so a reader must not take it for a double unseen.
    EXPECT_EQ(out.getString(QStringLiteral("Material00:ContactAngle:ContactAngle")), QStringLiteral("NotDefined"));
    ContactAngleProperty angle;
    angle.read(out, PresentRelease, QStringLiteral("Material02:ContactAngle"));
    EXPECT_DOUBLE_EQ(angle.contactAngle(), 40.0);
    // The single key "ContactAngle" belongs to the constant mode. Written here as well, it would
    // leave open which of the angles is valid.
    EXPECT_FALSE(out.contains(QStringLiteral("ContactAngle")));
    // In creation order: the mode after the temperature, each ID's angle last
    // among its blocks, the two-phase keys after all IDs.
    const QString text = out.toText(false, false);
    // Finds where a key starts in the text and reports a missing one by name. Without that report
    // a -1 could satisfy a "less than" by accident.
    const auto at = [&text](const char* key) {
        const qsizetype i = text.indexOf(QString::fromLatin1(key));
        EXPECT_GE(i, 0) << key;
        return i;
    };
    EXPECT_LT(at("Temperature"), at("ContactAngleMode"));
    EXPECT_LT(at("ContactAngleMode"), at("Material00:"));
    EXPECT_LT(at("Material02:ContactAngle:"), at("Material03:"));
    EXPECT_LT(at("Material03:ContactAngle:"), at("InvadingFluid:Fluid"));
    // The undefined IDs beyond the structure's four write no angle, not even
    // one typed in.
    ASSERT_EQ(panel->materialChoosers[4]->getMaterial().materialType, 3);
    for (const char* key : {"Material04:ContactAngle:ContactAngle", "Material05:ContactAngle:ContactAngle",
                            "Material15:ContactAngle:ContactAngle"})
        EXPECT_FALSE(out.contains(QString::fromLatin1(key))) << key;
}

// Reading takes the stored mode before the angles, so a curved solid keeps
// its radius; an undefined ID has no stored angle and keeps what it shows.
TEST_F(PhysicsInputTwoPhaseTest, ReadingPerIdAnglesKeepsTheCurvatureRadiusAndUndefinedIdsKeepTheirs)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    assignStructure(panel);
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    panel->contactAngleMode->setCurrentIndex(2);
    // Starts from the record that the row holds in the curved mode and changes single fields, so
    // its solid-curvature flag stays set.
    ContactAngleProperty curved = panel->contactAngles[2]->contactAngle();
    curved.setContactAngle(40.0);
    curved.setSolidCurvatureType(0);
    curved.setSolidCurvatureRadius(5e-6);
    panel->contactAngles[2]->setContactAngle(curved);
    SettingsMap out;
    panel->write(out);
    ASSERT_DOUBLE_EQ(out.getDouble(QStringLiteral("ConstituentMaterials:Material02:ContactAngle:SolidCurvatureRadius")),
                     5e-6);

    auto firstGroup = std::move(group);
    auto firstPage = std::move(page);
    PhysicsInput* copy = makeTwoPhasePanel();
    copy->setTwoPhaseMode(true, false);
    ContactAngleProperty shown = copy->contactAngles[6]->contactAngle();
    // 55 is set before reading at an ID for which the map has no angle. It would be lost if
    // reading reset all rows.
    shown.setContactAngle(55.0);
    copy->contactAngles[6]->setContactAngle(shown);
    copy->read(out);
    EXPECT_EQ(copy->contactAngleMode->currentIndex(), 2);
    // Type and radius are read along with the angle. They would be missing if the row had not been
    // in the curved mode when its record arrived.
    const ContactAngleProperty read = copy->contactAngles[2]->contactAngle();
    EXPECT_TRUE(read.solidCurvature());
    EXPECT_DOUBLE_EQ(read.contactAngle(), 40.0);
    EXPECT_EQ(read.solidCurvatureType(), 0);
    EXPECT_DOUBLE_EQ(read.solidCurvatureRadius(), 5e-6);
    ASSERT_EQ(copy->materialChoosers[6]->getMaterial().materialType, 3);
    EXPECT_DOUBLE_EQ(copy->contactAngles[6]->contactAngle().contactAngle(), 55.0);
}

// Takes the phases from a finished result, in which each ID is tied to a phase and not just to a
// fluid name. The later part gives both phases the same fluid to show the difference.
TEST_F(PhysicsInputTwoPhaseTest, TakingOverAResultAssignsThePhasesPerId)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, true);
    EXPECT_TRUE(panel->replacedFluidBox->isHidden());
    EXPECT_FALSE(panel->replacedFluid->isHidden());

    SettingsMap result;
    result.push(QStringLiteral("ConstituentMaterials"));
    fluidOf("Water").write(result, QStringLiteral("Material00"));
    fluidOf("Air").write(result, QStringLiteral("Material01"));
    ConstituentMaterial glass;
    glass.setManualSolid();
    glass.write(result, QStringLiteral("Material02"));
    fluidOf("Air").write(result, QStringLiteral("Material03"));
    result.put(QStringLiteral("InvadingFluid:Fluid"), QStringLiteral("Air"), QString());
    result.put(QStringLiteral("ReplacedFluid:Fluid"), QStringLiteral("Water"), QString());
    // Air invades and does not wet, the opposite of the default, so the fixed label and the marks
    // cannot be right by chance.
    result.put(QStringLiteral("InvadingFluid:Wettability"), QStringLiteral("NonWetting"), QString());
    result.pop(1);
    panel->takeOverTwoPhaseMaterials(result);

    for (int id = 0; id < 4; ++id) {
        EXPECT_EQ(panel->holdsInvadingFluid(id), id == 1 || id == 3) << id;
        EXPECT_EQ(panel->holdsReplacedFluid(id), id == 0) << id;
        EXPECT_EQ(panel->isPhaseMaterialID(id), id != 2) << id;
    }
    // ID 4 is not part of the structure or of the result, so it is no phase.
    EXPECT_FALSE(panel->isPhaseMaterialID(4));
    EXPECT_EQ(panel->invadingFluid->getMaterial().fluidName, QStringLiteral("Air"));
    EXPECT_EQ(panel->replacedFluid->getMaterial().fluidName, QStringLiteral("Water"));
    EXPECT_EQ(panel->wettingModel->fixedLabel()->text(), QStringLiteral("Non-Wetting"));
    // The non-wetting invader: its IDs non-wetting, the replaced fluid's wetting.
    EXPECT_EQ(phaseMarks(panel), "WN-N");
    EXPECT_EQ(panel->contactAngles[1]->messageLabel()->text(), QStringLiteral("Residual phase"));
    EXPECT_EQ(panel->contactAngles[0]->messageLabel()->text(), QStringLiteral("This fluid will be replaced"));
    EXPECT_EQ(panel->referenceContactAngleID(), 2);

    // A new invading fluid goes to every ID that holds the invading phase.
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    EXPECT_EQ(panel->materials()[1].fluidName, QStringLiteral("Water"));
    EXPECT_EQ(panel->materials()[3].fluidName, QStringLiteral("Water"));
    // Now IDs 0, 1 and 3 all hold Water, in two different phases. From here on the fluid name
    // alone no longer tells which phase an ID belongs to.
    EXPECT_EQ(panel->materials()[0].fluidName, QStringLiteral("Water"));
    EXPECT_EQ(panel->materials()[2].materialType, 1);
    // Air goes to ID 0 and not to IDs 1 and 3, although all three held Water. The panel therefore
    // follows the phase kept per ID.
    panel->replacedFluid->setMaterial(fluidOf("Air"));
    EXPECT_EQ(panel->materials()[0].fluidName, QStringLiteral("Air"));
    EXPECT_EQ(panel->materials()[1].fluidName, QStringLiteral("Water"));
    EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0}, {1, 3}}));

    // Leaving the per-ID assignment forgets the phases.
    panel->setTwoPhaseMode(true, false);
    for (int id = 0; id < 4; ++id)
        EXPECT_FALSE(panel->holdsInvadingFluid(id) || panel->holdsReplacedFluid(id)) << id;
    // The wettability goes back to the default index 0 as well, although the result had set it to
    // non-wetting.
    EXPECT_EQ(panel->wettingModel->wettability().index(), 0);
}


TEST_F(PhysicsInputTwoPhaseTest, PhaseIdsShowTheirMaterialFixedAndOnlyFluidsCarryMarks)
{
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, true);
    assignStructure(panel);
    // The solid ID 2 carries no phase mark, the fluids do.
    for (int id = 0; id < 4; ++id) {
        // The mirror must be hidden for ID 2 and shown for the three fluids, so one comparison
        // covers both directions.
        EXPECT_EQ(panel->wettingMarks[std::size_t(id)]->mirror->isHidden(), id == 2) << id;
        EXPECT_EQ(panel->nonWettingMarks[std::size_t(id)]->mirror->isHidden(), id == 2) << id;
    }

    // This result names IDs 0 and 1 alone. Taking it over makes the others undefined, which is how
    // the Glass row loses its material.
    SettingsMap result;
    result.push(QStringLiteral("ConstituentMaterials"));
    fluidOf("Water").write(result, QStringLiteral("Material00"));
    fluidOf("Air").write(result, QStringLiteral("Material01"));
    result.put(QStringLiteral("InvadingFluid:Fluid"), QStringLiteral("Air"), QString());
    result.put(QStringLiteral("ReplacedFluid:Fluid"), QStringLiteral("Water"), QString());
    result.pop(1);
    panel->takeOverTwoPhaseMaterials(result);
    MaterialChooserInput* phaseRow = panel->materialChoosers[1];
    // Fixed: the name stands as a label, the button that opens the chooser is gone.
    EXPECT_TRUE(phaseRow->isHidden());
    EXPECT_FALSE(phaseRow->fixedLabel->isHidden());
    EXPECT_EQ(phaseRow->fixedLabel->text(), QStringLiteral("Air (Fluid)"));
    // ID 2 became undefined and holds no phase: its row stays choosable.
    EXPECT_FALSE(panel->materialChoosers[2]->isHidden());
    EXPECT_TRUE(panel->wettingMarks[2]->mirror->isHidden());

    // The row follows the invading chooser and stays fixed.
    panel->invadingFluid->setMaterial(fluidOf("Water"));
    EXPECT_TRUE(phaseRow->isHidden());
    EXPECT_EQ(phaseRow->fixedLabel->text(), QStringLiteral("Water (Fluid)"));
}

// Typing as the user does: every key press changes the edit's text.
void typeInto(QLineEdit* edit, const char* text)
{
    // A failed assertion leaves this helper and not the test that called it, because googletest
    // returns from the current function alone.
    ASSERT_TRUE(edit);
    // Asks whether the edit would be visible if its parent were. This catches rows that show a
    // label in place of the edit, into which a user could not type.
    ASSERT_TRUE(edit->isVisibleTo(edit->parentWidget())) << "the row shows no edit";
    edit->clear();
    // Inserts one character at a time, so the panel also sees the states in between: for "0.001"
    // first "0", then "0." and so on. They must not upset the fluid choice for good.
    for (const char* c = text; *c; ++c)
        edit->insert(QString(QLatin1Char(*c)));
}

TEST_F(PhysicsInputStructureTest, EqualManualFluidsAreOneChoiceUntilTheirValuesPart)
{
    host.fill();
    PhysicsInput* panel = makePanel();
    // The helper asks for visible edits, so the page is shown, unlike in the tests that set values
    // by code.
    page->show();
    for (std::size_t id : {std::size_t(0), std::size_t(2)}) {
        panel->materialChoosers[id]->setMaterial(manualFluidPore());
        typeInto(panel->fluidInputs[id]->valueEdit(0), "998.2");
        typeInto(panel->fluidInputs[id]->valueEdit(1), "0.001");
    }
    // Both IDs reached the same two values by separate typing, and the choice has shrunk to a
    // single item that covers both.
    ASSERT_EQ(panel->chosenFluid->count(), 1);
    EXPECT_EQ(panel->chosenFluid->currentText(), QStringLiteral("Manual 1"));
    EXPECT_EQ(panel->chosenFluid->getCurrentKey(), QStringLiteral("Manual1"));
    EXPECT_EQ(panel->fluidEntryIDs().front(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(panel->useMarks[0]->isChecked());
    EXPECT_TRUE(panel->useMarks[2]->isChecked());

    // Changes the viscosity of ID 2 alone. The choice splits, the selection stays on "Manual 1",
    // and ID 2 loses its mark because its values are no longer the chosen ones.
    typeInto(panel->fluidInputs[2]->valueEdit(1), "0.002");
    ASSERT_EQ(panel->chosenFluid->count(), 2);
    EXPECT_EQ(panel->chosenFluid->itemText(0), QStringLiteral("Manual 1"));
    EXPECT_EQ(panel->chosenFluid->itemText(1), QStringLiteral("Manual 2"));
    EXPECT_EQ(panel->chosenFluid->currentText(), QStringLiteral("Manual 1"));
    EXPECT_TRUE(panel->useMarks[0]->isChecked());
    EXPECT_FALSE(panel->useMarks[2]->isChecked());

    // The chosen "Manual 2" joins "Manual 1" again: its key is gone, so the
    // first item is chosen, with the marks of both IDs.
    panel->chosenFluid->setCurrentIndex(1);
    ASSERT_TRUE(panel->useMarks[2]->isChecked());
    // Back to 0.001 at ID 2. The selected item disappears during the typing, so the panel must
    // find a new selection and not end with none.
    typeInto(panel->fluidInputs[2]->valueEdit(1), "0.001");
    ASSERT_EQ(panel->chosenFluid->count(), 1);
    EXPECT_EQ(panel->chosenFluid->currentIndex(), 0);
    EXPECT_TRUE(panel->noFluidLabel->isHidden());
    EXPECT_TRUE(panel->useMarks[0]->isChecked());
    EXPECT_TRUE(panel->useMarks[2]->isChecked());
}

TEST_F(PhysicsInputStructureTest, TypedManualValuesAreWrittenUnderTheRowKeysAndReadBack)
{
    // With the structure filled, IDs 0 and 2 are present, and these are the two rows typed into
    // below.
    host.fill();
    group = std::make_unique<InputGroup>(nullptr);
    // Solid density, fluid, permeability, thermal, diffusion and the chosen fluid.
    auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), true, true, true, false,
                                   false, true, true, true, true, false, false);
    page = std::make_unique<QWidget>();
    panel->addToLayout(new QGridLayout(page.get()), 0, 0);
    page->show();
    ConstituentMaterial porousManual;
    porousManual.setManualPorous();
    panel->materialChoosers[0]->setMaterial(manualFluidPore());
    panel->materialChoosers[2]->setMaterial(porousManual);

    // The fluid in g/cm3: 0.9982 is stored as 998.2 kg/m3.
    panel->fluidDensityUnit->setCurrentIndex(1);
    typeInto(panel->fluidInputs[0]->valueEdit(0), "0.9982");
    typeInto(panel->fluidInputs[0]->valueEdit(1), "0.002");
    typeInto(panel->thermalInputs[0]->valueEdit(0), "0.6");
    typeInto(panel->solidInputs[2]->valueEdit(0), "1500");
    typeInto(panel->permeabilityInputs[2]->valueEdit(0), "1e-11");
    typeInto(panel->diffusivityInputs[2]->valueEdit(0), "2e-05");

    SettingsMap map;
    panel->write(map);
    map.push(QStringLiteral("ConstituentMaterials"));
    // A generic lambda that works for each record type. The record is passed by value, filled from
    // the map and returned; the key is given as a trace, so a failure names its block.
    auto readBlock = [&](auto record, const char* key) {
        record.read(map, PresentRelease, QString::fromLatin1(key));
        // Typed values must come back as manual ones, or a second panel would show them as fixed
        // labels instead of edits.
        EXPECT_EQ(record.state(), PropertyState::Manual) << key;
        return record;
    };
    FluidProperties water = readBlock(FluidProperties(), "Material00:FluidProperties");
    EXPECT_DOUBLE_EQ(water.density(), 998.2);
    EXPECT_DOUBLE_EQ(water.viscosity(), 0.002);
    ConductivityProperty k = readBlock(ConductivityProperty(), "Material00:ThermalConductivity");
    EXPECT_DOUBLE_EQ(k.value(0), 0.6);
    EXPECT_DOUBLE_EQ(readBlock(DensityProperty(), "Material02:SolidProperties").value(), 1500.0);
    EXPECT_DOUBLE_EQ(readBlock(PermeabilityProperty(), "Material02:Permeability").component(0), 1e-11);
    EXPECT_DOUBLE_EQ(readBlock(DiffusivityProperty(), "Material02:DiffusionCoefficient").value(), 2e-5);
    // The chosen fluid carries the typed values too.
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("ChosenFluid:Density")), 998.2);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("ChosenFluid:Viscosity")), 0.002);
    map.pop(1);

    // A second panel shows the written values in its edits.
    InputGroup otherGroup(nullptr);
    auto* other = new PhysicsInput(&otherGroup, QStringLiteral("ConstituentMaterials"), true, true, true, false,
                                   false, true, true, true, true, false, false);
    QWidget otherPage;
    other->addToLayout(new QGridLayout(&otherPage), 0, 0);
    // This panel is in its default unit, so the density appears as 998.2 and not as the 0.9982
    // that was typed.
    other->read(map);
    EXPECT_EQ(other->fluidInputs[0]->valueEdit(0)->text(), QStringLiteral("998.2"));
    EXPECT_EQ(other->fluidInputs[0]->valueEdit(1)->text(), QStringLiteral("0.002"));
    EXPECT_EQ(other->thermalInputs[0]->valueEdit(0)->text(), QStringLiteral("0.6"));
    EXPECT_EQ(other->solidInputs[2]->valueEdit(0)->text(), QStringLiteral("1500"));
    EXPECT_EQ(other->permeabilityInputs[2]->valueEdit(0)->text(), QStringLiteral("1e-11"));
    EXPECT_EQ(other->diffusivityInputs[2]->valueEdit(0)->text(), QStringLiteral("2e-05"));
    // A new material of the row keeps what was typed, as a manual material does.
    panel->materialChoosers[0]->setMaterial(manualFluidPore());
    // The text is in kg/m3 although this panel is still set to g/cm3: rowTexts reports the stored
    // values.
    EXPECT_EQ(panel->rowTexts(QStringLiteral("Fluid Density/Viscosity"), 0)[0], QStringLiteral("998.2, 0.002"));
}

TEST_F(PhysicsInputStructureTest, RowsKnowTheirPresenceAndShowWhatTheMaterialImplies)
{
    host.fill();
    group = std::make_unique<InputGroup>(nullptr);
    auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), true, true, false, false,
                                   false, false, false, false, false, false, false);
    page = std::make_unique<QWidget>();
    panel->addToLayout(new QGridLayout(page.get()), 0, 0);
    // The structure uses IDs 0 and 2.
    for (int id = 0; id < PhysicsInput::materialCount; ++id)
        EXPECT_EQ(panel->solidInputs[std::size_t(id)]->present(), id == 0 || id == 2) << id;
    // A pore: density fixed at 0, shown as a label; a manual solid: an edit.
    ConstituentMaterial pore;
    pore.setPore();
    panel->materialChoosers[0]->setMaterial(pore);
    // The same tab then shows both forms of a row: a label where the material fixes the value, and
    // an edit where the user has to supply it.
    panel->materialChoosers[2]->setMaterial(manualSolid());
    SolidTypeInput* poreRow = panel->solidInputs[0];
    EXPECT_TRUE(poreRow->valueEdit(0)->isHidden());
    EXPECT_FALSE(poreRow->valueLabel(0)->isHidden());
    EXPECT_EQ(poreRow->valueLabel(0)->text(), QStringLiteral("0"));
    EXPECT_FALSE(panel->solidInputs[2]->valueEdit(0)->isHidden());
    EXPECT_EQ(panel->fluidInputs[2]->valueLabel(0)->text(), QStringLiteral("not defined"));
}

TEST_F(PhysicsInputStructureTest, ScrollAreaLeavesRoomForTheTwoPhaseInputs)
{
    // The fluid choice is the opposite of the two-phase option here, as the two are not combined
    // in these panels.
    for (bool twoPhase : {false, true}) {
        InputGroup panelGroup(nullptr);
        auto* panel = new PhysicsInput(&panelGroup, QString(), false, true, false, false, false, false, false,
                                       !twoPhase, false, twoPhase, false);
        QWidget panelPage;
        panel->addToLayout(new QGridLayout(&panelPage), 0, 0);
        // The two-phase inputs need room below the list, so the minimum height is 15 instead of 20
        // line edits. The width does not depend on the option.
        EXPECT_EQ(panel->scrollArea()->minimumHeight(), (twoPhase ? 15 : 20) * getLineEditHeight()) << twoPhase;
        EXPECT_EQ(panel->scrollArea()->minimumWidth(), 45 * getLabelHeight()) << twoPhase;
    }
}

TEST_F(PhysicsInputStructureTest, RowsLineUpAcrossThePagesAtTheirStatedHeights)
{
    InputGroup panelGroup(nullptr);
    // All property kinds and the contact angles are on, so each kind has its rows on a page and
    // can be measured.
    auto* panel = new PhysicsInput(&panelGroup, QString(), true, true, true, true, true, true, true, false, false,
                                   false, true);
    QWidget panelPage;
    panel->addToLayout(new QGridLayout(&panelPage), 0, 0);
    const int h = getLabelHeight();
    // The last ID: a fault in the per-ID loops shows at its end.
    const std::size_t id = 15;
    ElasticPropertiesInput* elastic = panel->mechanicsInputs[id]->elasticInput();
    // The rows of an ID stand on different pages, and the eye compares them when tabs are
    // switched. The heights differ by a few pixels per kind of widget, counted from the height of
    // a label, so they hold for each font.
    const struct {
        const char* what;
        QWidget* widget;
        int height;
    } cases[] = {
        {"chooser", panel->materialChoosers[id], h + 3},
        {"chooser label", panel->materialChoosers[id]->label, h + 3},
        {"chooser fixed label", panel->materialChoosers[id]->fixedLabel, h + 3},
        {"density label", panel->solidInputs[id]->valueLabel(0), h + 4},
        {"density range", panel->solidInputs[id]->rangeLabel(), h + 4},
        {"viscosity edit", panel->fluidInputs[id]->valueEdit(1), h + 4},
        {"permeability mode", panel->permeabilityInputs[id]->modeInput(), h + 2},
        {"permeability z", panel->permeabilityInputs[id]->valueLabel(2), h + 4},
        {"law selector", panel->mechanicsInputs[id]->lawSelector(), h + 4},
        {"law not defined", elastic->notDefinedLabel(), h + 4},
        {"law expansion edit", elastic->valueEdit(2), h + 4},
        {"thermal mode", panel->thermalInputs[id]->modeInput(), h + 2},
        {"thermal edit", panel->thermalInputs[id]->valueEdit(0), h + 4},
        {"thermal label", panel->thermalInputs[id]->valueLabel(0), h + 2},
        {"electrical range", panel->electricalInputs[id]->rangeLabel(), h + 2},
        {"diffusivity edit", panel->diffusivityInputs[id]->valueEdit(0), h + 4},
        {"contact angle", panel->contactAngles[id]->nonWettingEdit(), h + 4},
        {"contact message", panel->contactAngles[id]->messageLabel(), h + 4},
    };
    for (const auto& c : cases) {
        // Minimum and maximum are equal, which means that the height is fixed and the layout can
        // neither stretch nor squeeze the row.
        EXPECT_EQ(c.widget->minimumHeight(), c.height) << c.what;
        EXPECT_EQ(c.widget->maximumHeight(), c.height) << c.what;
    }
}

TEST_F(PhysicsInputStructureTest, AManualSolidsTypedLawIsWrittenAndReadBack)
{
    host.fill();
    group = std::make_unique<InputGroup>(nullptr);
    auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), false, false, false, true,
                                   false, false, false, false, false, false, false);
    page = std::make_unique<QWidget>();
    panel->addToLayout(new QGridLayout(page.get()), 0, 0);
    page->show();
    panel->materialChoosers[0]->setMaterial(manualSolid());
    // For an isotropic law edit 0 is the Young's modulus and edit 1 the Poisson ratio.
    ElasticPropertiesInput* elastic = panel->mechanicsInputs[0]->elasticInput();
    typeInto(elastic->valueEdit(0), "70");
    typeInto(elastic->valueEdit(1), "0.22");

    SettingsMap map;
    panel->write(map);
    MechanicalProperties laws;
    laws.read(map, PresentRelease, QStringLiteral("ConstituentMaterials:Material00:MechanicalProperties"));
    // Choosing a manual solid gave the row one law, and typing changed that law instead of adding
    // another.
    ASSERT_EQ(laws.count(), 1);
    EXPECT_DOUBLE_EQ(laws.entry(0).youngsModuli()[0], 70.0);
    EXPECT_DOUBLE_EQ(laws.entry(0).poissonRatios()[0], 0.22);

    InputGroup otherGroup(nullptr);
    auto* other = new PhysicsInput(&otherGroup, QStringLiteral("ConstituentMaterials"), false, false, false, true,
                                   false, false, false, false, false, false, false);
    QWidget otherPage;
    other->addToLayout(new QGridLayout(&otherPage), 0, 0);
    other->read(map);
    // Stored laws carry no state: they come back as fixed values.
    const MaterialLaw shown = other->mechanicsInputs[0]->currentMechanicalProperties().entry(0);
    EXPECT_DOUBLE_EQ(shown.youngsModuli()[0], 70.0);
    EXPECT_DOUBLE_EQ(shown.poissonRatios()[0], 0.22);
    // Looks at the label and not at the edit, as the values read from a map are shown as fixed.
    EXPECT_EQ(other->mechanicsInputs[0]->elasticInput()->valueLabel(0)->text(), QStringLiteral("70"));
}

TEST_F(PhysicsInputStructureTest, ARowsModesFollowItsMaterialAndTheStructureWhenItChanges)
{
    // Built while the grid is still empty, so the panel knows no structure and starts with greyed
    // rows.
    PhysicsInput* panel = makePanel();
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    ConstituentMaterial glass;
    glass.setManualSolid();
    panel->materialChoosers[0]->setMaterial(water);
    panel->materialChoosers[1]->setMaterial(glass);
    EXPECT_FALSE(panel->useMarks[0]->mirror->isHidden());
    // A solid is never the chosen fluid: no use mark.
    EXPECT_TRUE(panel->useMarks[1]->mirror->isHidden());
    // The material is set and has a use mark, yet the row stays grey: the look depends on the
    // structure, not on whether a material was chosen.
    EXPECT_TRUE(greyed(panel, 0));

    // A structure loaded after the panel was built: the next change of a
    // row's material makes the row active when the structure uses its ID.
    host.fill();
    panel->materialChoosers[0]->setMaterial(glass);
    EXPECT_FALSE(greyed(panel, 0));
    EXPECT_TRUE(panel->useMarks[0]->mirror->isHidden());
    // ID 3 is not in the grid of IDs 0 and 2. It was changed after the structure came in as well,
    // so a change alone does not make a row active.
    panel->materialChoosers[3]->setMaterial(water);
    EXPECT_TRUE(greyed(panel, 3));
}

TEST_F(PhysicsInputTwoPhaseTest, PhaseConductivitiesFollowTheFluidsAndManualFluidsSplitByThem)
{
    addMaterial("Oil.txt", "Type Fluid\nThermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.15");
    group = std::make_unique<InputGroup>(nullptr);
    // As the relative-conductivity dialogs build it: thermal conductivity.
    auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), false, false, false, false,
                                   false, true, false, false, false, true, false);
    page = std::make_unique<QWidget>();
    panel->addToLayout(new QGridLayout(page.get()), 0, 0);
    panel->readMaterialDataBase();
    panel->setTwoPhaseMode(true, false);

    SettingsMap map;
    map.push(QStringLiteral("ConstituentMaterials"));
    map.put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
    // IDs 0 and 1 have the same conductivity and become one fluid. ID 3 has 0.1 and becomes a
    // second one, and ID 2 is a solid.
    const double thermal[] = {0.6, 0.6, 0.0, 0.1};
    for (int id = 0; id < 4; ++id) {
        const QString key = QStringLiteral("Material0%1").arg(id);
        ConstituentMaterial m = id == 2 ? ConstituentMaterial() : fluidOf("Manual");
        if (id == 2)
            m.setManualSolid();
        m.write(map, key);
        ConductivityProperty k;
        k.setIsotropic(thermal[id]);
        k.write(map, key + QStringLiteral(":ThermalConductivity"));
    }
    map.pop(1);
    panel->read(map);
    EXPECT_EQ(panel->fluidEntryIDs(), (std::vector<std::vector<int>>{{0, 1}, {3}}));
    EXPECT_EQ(panel->replacedFluidBox->itemText(1), QStringLiteral("Manual 2"));
    // Picks "Manual 2", that is ID 3. The conductivity of the replaced fluid must then be 0.1, the
    // value of that ID.
    panel->replacedFluidBox->setCurrentIndex(1);
    ConductivityProperty replaced = panel->replacedThermal->currentConductivity();
    replaced.setTemperature(20.0);
    EXPECT_DOUBLE_EQ(replaced.value(0), 0.1);

    // A data-base invading fluid brings its conductivity; it is written
    // where the relative-conductivity command reads it.
    panel->invadingFluid->setMaterial(fluidOf("Oil"));
    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    ConductivityProperty invading;
    invading.read(out, PresentRelease, QStringLiteral("InvadingFluid:ThermalConductivity"));
    invading.setTemperature(20.0);
    EXPECT_DOUBLE_EQ(invading.value(0), 0.15);
    ConductivityProperty written;
    written.read(out, PresentRelease, QStringLiteral("ReplacedFluid:ThermalConductivity"));
    written.setTemperature(20.0);
    EXPECT_DOUBLE_EQ(written.value(0), 0.1);
    // The key is stored with its number, since the fluids have the same name and the number tells
    // them apart.
    EXPECT_EQ(out.getString(QStringLiteral("ReplacedFluid:Fluid")), QStringLiteral("Manual2"));
}

// The replaced fluid picked by the selector itself (on a rebuild, or when the
// invading fluid takes its item) brings its conductivity as a pick by hand does.
TEST_F(PhysicsInputTwoPhaseTest, AReplacedFluidPickedOnARebuildBringsItsConductivity)
{
    addMaterial("Brine.txt", "Type Fluid\nThermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.6");
    addMaterial("Oil.txt", "Type Fluid\nThermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.15");
    group = std::make_unique<InputGroup>(nullptr);
    auto* panel = new PhysicsInput(group.get(), QStringLiteral("ConstituentMaterials"), false, false, false, false,
                                   false, true, false, false, false, true, false);
    page = std::make_unique<QWidget>();
    panel->addToLayout(new QGridLayout(page.get()), 0, 0);
    panel->readMaterialDataBase();
    panel->setTwoPhaseMode(true, false);
    // Works on a copy of the record, so setting the temperature to 20 degrees does not change the
    // panel's input.
    const auto replacedAt20 = [panel] {
        ConductivityProperty k = panel->replacedThermal->currentConductivity();
        k.setTemperature(20.0);
        return k.value(0);
    };

    // Brine is the first fluid at all. The selector goes from empty to one item and selects it
    // without a user, and the conductivity 0.6 has to arrive all the same.
    panel->materialChoosers[0]->setMaterial(fluidOf("Brine"));
    ASSERT_EQ(panel->replacedFluidBox->getCurrentKey(), QStringLiteral("Brine"));
    EXPECT_DOUBLE_EQ(replacedAt20(), 0.6);

    panel->materialChoosers[1]->setMaterial(fluidOf("Oil"));
    // Brine becomes the invading fluid, so its item can no longer be the replaced one and the
    // selector moves on to Oil. The replaced conductivity must change from 0.6 to 0.15 with it.
    panel->invadingFluid->setMaterial(fluidOf("Brine"));
    ASSERT_EQ(panel->replacedFluidBox->getCurrentKey(), QStringLiteral("Oil"));
    EXPECT_DOUBLE_EQ(replacedAt20(), 0.15);
    SettingsMap out;
    // Also checks the written block, which is what a command reads, and not just the input on the
    // page.
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    ConductivityProperty written;
    written.read(out, PresentRelease, QStringLiteral("ReplacedFluid:ThermalConductivity"));
    written.setTemperature(20.0);
    EXPECT_DOUBLE_EQ(written.value(0), 0.15);
}

// The replaced fluid goes to "ReplacedFluid:Fluid" under the name the
// two-phase commands find its pores by, blanks and all.
TEST_F(PhysicsInputTwoPhaseTest, AReplacedFluidNamedWithABlankIsWrittenAndReadByItsName)
{
    addMaterial("Sea Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1025 [kg/m^3]\n"
                                 "Flow:Viscosity 0.00108");
    PhysicsInput* panel = makeTwoPhasePanel();
    panel->setTwoPhaseMode(true, false);
    // Each of the three fluids stands at one ID, in an order that puts Sea Water last, so it is
    // not what the selector picks by itself.
    const ConstituentMaterial materials[] = {fluidOf("Air"), fluidOf("Water"), fluidOf("Sea Water")};
    for (int id = 0; id < 3; ++id)
        panel->materialChoosers[std::size_t(id)]->setMaterial(materials[id]);
    panel->invadingFluid->setMaterial(fluidOf("Air"));
    ASSERT_EQ(panel->fluidEntryNames(), (QStringList{"Air", "Water", "Sea Water"}));
    // A rebuild leaves Water, the first fluid the invader does not hold.
    panel->replacedFluidBox->setCurrentIndex(2);
    panel->surfaceTension->setValue(0.072);

    SettingsMap out;
    panel->write(out);
    out.push(QStringLiteral("ConstituentMaterials"));
    EXPECT_EQ(out.getString(QStringLiteral("ReplacedFluid:Fluid")), QStringLiteral("Sea Water"));
    // The stored name must be that of ID 2, letter for letter, as the pores are found by comparing
    // the two.
    EXPECT_EQ(out.getString(QStringLiteral("ReplacedFluid:Fluid")), out.getString(QStringLiteral("Material02:Name")));

    for (const char* stored : {"Sea Water", "SeaWater"}) {
        SCOPED_TRACE(stored);
        // Replaces the key under the open prefix. The prefix is then closed for reading and opened
        // again after it, so both rounds start from the same state.
        out.put(QStringLiteral("ReplacedFluid:Fluid"), QString::fromLatin1(stored), QString());
        out.pop(1);
        // Group and page of the copy are local to the round, and the fixture's members go on
        // holding the first panel.
        InputGroup copyGroup(nullptr);
        auto* copy = new PhysicsInput(&copyGroup, QStringLiteral("ConstituentMaterials"), false, false, false, false,
                                      false, false, false, false, false, true, true);
        QWidget copyPage;
        copy->addToLayout(new QGridLayout(&copyPage), 0, 0);
        // Reading the data base comes before the map, because the name has to be matched with an
        // entry there. The mode is set before the map as well, so the replaced fluid has its
        // selector.
        copy->readMaterialDataBase();
        copy->setTwoPhaseMode(true, false);
        copy->read(out);
        out.push(QStringLiteral("ConstituentMaterials"));
        EXPECT_EQ(copy->replacedFluidBox->currentText(), QStringLiteral("Sea Water"));
        SettingsMap again;
        copy->write(again);
        // Whatever form was read, the name with the blank is written, so a map in the older form
        // is brought up to date by reading and writing it once.
        EXPECT_EQ(again.getString(QStringLiteral("ConstituentMaterials:ReplacedFluid:Fluid")),
                  QStringLiteral("Sea Water"));
    }
    out.pop(1);
}

}  // namespace
}  // namespace tessaro
