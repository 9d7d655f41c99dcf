/*
 * Drives the material editor's tab widget through its input fields, switches and tables, and
 * checks which pages appear and which text the edited map holds afterwards. Most tests build a
 * small settings map, open it in MaterialTabs under a key such as Material1, edit it as a user
 * would, then call getMap and compare one block line by line. The helpers at the top do the typing
 * and turn a block into sorted text lines, so that a surplus key, a missing key or a wrong unit
 * fails the comparison. Other tests look at hidden and visible widgets, at table files, or at what
 * survives when the type, a switch or the entry changes. The last test goes through real material
 * files in the fixture's folder and compares the database before and after saving.
 */
#include "modules/materialdb/panels/MaterialTabs.h"

#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/panels/ConductivityWidget.h"
#include "modules/materialdb/panels/MechanicsSelectorWidget.h"
#include "modules/materialdb/panels/MechanicsWidget.h"
#include "modules/materialdb/tests/DataBaseFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>
#include "gui/inputs/TextInput.h"

#include <gtest/gtest.h>

#include <utility>

// GoogleTest finds PrintTo by argument-dependent lookup, so the function has to sit in the
// namespace that declares QString. The macros open that namespace when Qt was built with one and
// expand to nothing otherwise. Without the function a failed comparison would not show the string
// as readable quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tessaro {
namespace {

// Text as typed: the field's own setText is not open to callers.
void type(DoubleInput* input, const QString& text)
{
    // The cast picks the public QLineEdit::setText, which is not virtual, so the base version
    // runs. It emits textChanged when the text differs but not textEdited, so whatever the pages
    // do in response must hang on the former.
    static_cast<QLineEdit*>(input)->setText(text);
}

using testing::mapOf;

// "key value [unit]" per value below the block, sorted.
QStringList blockLines(SettingsMap map, const QString& block)
{
    // The map is taken by value, so clearing and setting the prefix here leaves the caller's map
    // alone. The prefix is cleared first because block is a full path such as Material1:Solid.
    map.resetPrefix();
    map.push(block);
    QStringList lines;
    // Keys come back relative to the block and include nested ones, for example
    // Conductivity:InDirection. A value without a unit ends in empty brackets, as in "Parameter
    // None []".
    for (const QString& key : map.keys(true))
        lines << key + QLatin1Char(' ') + map.getString(key) + QStringLiteral(" [") + map.getUnit(key) +
                     QLatin1Char(']');
    return lines;
}

QString cell(const DistributionTableWidget* table, int row, int column)
{
    return table->getCellText(row, column);
}

// As typed: the table checks the cell and reports the change.
void setCell(DistributionTableWidget* table, int row, int column, const QString& text)
{
    table->setCellText(row, column, text);
}

QStringList tabTexts(const QTabWidget& tabs)
{
    // The texts are listed from left to right, so comparing the whole list checks the order of the
    // tabs as well as which ones exist.
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i)
        texts << tabs.tabText(i);
    return texts;
}

SettingsMap entry(const QString& type)
{
    // The type is appended to the unfinished last line, so Fluid gives "Material1:Type Fluid". The
    // entry has no property block, which means every page opened on it starts from its defaults.
    return mapOf(QStringLiteral("Material1:Name A\nMaterial1:Release 2017\nMaterial1:Type ") + type);
}

TEST(MaterialPagesTest, FluidViscositiesConvertBothWays)
{
    MaterialTabs tabs(entry(QStringLiteral("Fluid")), QString(), QStringLiteral("Material1"));
    tabs.show();
    ASSERT_EQ(tabTexts(tabs), (QStringList{"General", "Fluid"}));
    // Density goes in first because both conversions need it: 0.001 / 1000 gives 1e-06, and back
    // 2e-06 * 1000 gives 0.002.
    type(tabs.fluidDensityInput(), QStringLiteral("1000"));
    type(tabs.dynamicViscosityInput(), QStringLiteral("0.001"));
    EXPECT_EQ(tabs.kinematicViscosityInput()->text(), QStringLiteral("1e-06"));
    type(tabs.kinematicViscosityInput(), QStringLiteral("2e-06"));
    EXPECT_EQ(tabs.dynamicViscosityInput()->text(), QStringLiteral("0.002"));
    // A new density keeps the dynamic viscosity.
    type(tabs.fluidDensityInput(), QStringLiteral("500"));
    EXPECT_EQ(tabs.dynamicViscosityInput()->text(), QStringLiteral("0.002"));
    // The kinematic value is the one that follows the density: 0.002 / 500 = 4e-06.
    EXPECT_EQ(tabs.kinematicViscosityInput()->text(), QStringLiteral("4e-06"));

    // The table row: 0.0016 / 800 = 2e-06; 3e-06 * 800 = 0.0024.
    tabs.fluidParameterInput()->setCurrentIndex(1);
    // isHidden reads the widget's own hidden flag and not whether it is on screen, so these checks
    // do not need the Fluid tab to be the current one.
    EXPECT_FALSE(tabs.fluidTable()->isHidden());
    EXPECT_TRUE(tabs.fluidDensityInput()->isHidden());
    EXPECT_TRUE(tabs.kinematicViscosityInput()->isHidden());
    DistributionTableWidget* table = tabs.fluidTable();
    // Columns 0 to 3 are temperature, density, dynamic viscosity and kinematic viscosity.
    setCell(table, 0, 1, QStringLiteral("800"));
    setCell(table, 0, 2, QStringLiteral("0.0016"));
    EXPECT_EQ(cell(table, 0, 3), QStringLiteral("2e-06"));
    // In the table a density edit leaves the kinematic cell as it is: 0.0016 / 900 would give
    // about 1.78e-06, yet 2e-06 stays. This differs from the single fields above, where a new
    // density changes the kinematic value.
    setCell(table, 0, 1, QStringLiteral("900"));
    EXPECT_EQ(cell(table, 0, 3), QStringLiteral("2e-06"));
    // The density goes back to 800 so that the next kinematic entry is multiplied by 800 and not
    // by 900.
    setCell(table, 0, 1, QStringLiteral("800"));
    setCell(table, 0, 3, QStringLiteral("3e-06"));
    EXPECT_EQ(cell(table, 0, 2), QStringLiteral("0.0024"));
    // A cell that is no number is emptied.
    setCell(table, 0, 0, QStringLiteral("warm"));
    EXPECT_EQ(cell(table, 0, 0), QString());

    tabs.fluidParameterInput()->setCurrentIndex(0);
    EXPECT_TRUE(table->isHidden());
    EXPECT_FALSE(tabs.kinematicViscosityInput()->isHidden());
}

// Every table of the pages is a plain number table: no probability row, a
// row count of its own, a cell that is no number emptied, every change
// reported with its row and column.
TEST(MaterialPagesTest, EveryTableIsAPlainCheckedNumberTable)
{
    // No single type is used for all the tables, so two widgets are opened. Both must outlive the
    // array below, which holds plain pointers to their tables.
    MaterialTabs porous(entry(QStringLiteral("Porous")), QString(), QStringLiteral("Material1"));
    MaterialTabs fluid(entry(QStringLiteral("Fluid")), QString(), QStringLiteral("Material1"));
    // None of the property switches is turned on here: the tables exist and check their cells even
    // while their pages are not among the tabs.
    const std::pair<const char*, DistributionTableWidget*> tables[] = {
        {"fluid", fluid.fluidTable()},
        {"solid", porous.solidTable()},
        {"permeability", porous.permeabilityTable()},
        {"anisotropic permeability", porous.anisotropicPermeabilityTable()},
        {"diffusion", fluid.diffusionTable()},
        {"thermal", porous.thermalPage()->table()},
        {"electrical", porous.electricalPage()->table()},
    };
    for (const auto& [what, table] : tables) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(table->countProbability);
        EXPECT_TRUE(table->sumLabel->isHidden());
        // The row count is changed through the spin box, and the inner table has to follow it.
        // Three rows make row 2, used below, the last valid one.
        table->rowsSpinBox->setValue(3);
        ASSERT_EQ(table->innerTable->rowCount(), 3);
        // The spy is created after the row count change, so it records just the two cell edits
        // that follow.
        QSignalSpy changes(table, &DistributionTableWidget::cellChanged);
        table->setCellText(2, 0, QStringLiteral("warm"));
        EXPECT_EQ(table->getCellText(2, 0), QString());
        table->setCellText(2, 1, QStringLiteral("1.5e-3"));
        // A valid number keeps the spelling it was typed in: 1.5e-3 is not rewritten as 0.0015.
        EXPECT_EQ(table->getCellText(2, 1), QStringLiteral("1.5e-3"));
        // Two edits give two signals, so emptying the "warm" cell does not report a second change
        // of its own. The size is asserted because the next lines index into the list.
        ASSERT_EQ(changes.size(), 2);
        EXPECT_EQ(changes[0], (QList<QVariant>{2, 0}));
        EXPECT_EQ(changes[1], (QList<QVariant>{2, 1}));
    }
}

// The rows a table shows are the block's rows, its row count adds rows to
// fill, and a table saved by one material loads into another unchanged.
TEST(MaterialPagesTest, TableRowsRoundTripThroughTheMapAndTheTableFile)
{
    // Three values per list should open as three table rows, with the parameter set to Temperature
    // so that the table and not the single field holds the density.
    const SettingsMap map = mapOf(QStringLiteral(
        "Material1:Name A\nMaterial1:Release 2017\nMaterial1:Type Solid\nMaterial1:Solid:Parameter Temperature\n"
        "Material1:Solid:Temperature 20,100,300 [Celsius]\nMaterial1:Solid:Density 2500,2400,2300 [kg/m^3]"));
    MaterialTabs tabs(map, QString(), QStringLiteral("Material1"));
    DistributionTableWidget* table = tabs.solidTable();
    EXPECT_EQ(table->rowsSpinBox->value(), 3);
    // Going from 3 to 4 rows must keep the rows already there; the third density is read back
    // before the new row is filled.
    table->rowsSpinBox->setValue(4);
    EXPECT_EQ(table->getCellText(2, 1), QStringLiteral("2300"));
    table->setCellText(3, 0, QStringLiteral("500"));
    table->setCellText(3, 1, QStringLiteral("2100"));
    const QStringList lines{"Density 2500,2400,2300,2100 [kg/m^3]", "Parameter Temperature []",
                            "Temperature 20,100,300,500 [Celsius]"};
    EXPECT_EQ(blockLines(tabs.getMap(), QStringLiteral("Material1:Solid")), lines);

    // The relative path is created in the working directory. The fluid table is saved to the same
    // path further down, and the last check of this test relies on the file then holding four
    // columns.
    const QString path = QStringLiteral("solid-density.txt");
    ASSERT_TRUE(table->saveToFile(path));
    MaterialTabs other(entry(QStringLiteral("Solid")), QString(), QStringLiteral("Material1"));
    // A new entry starts with the parameter None, whose block has no Temperature line. Index 1
    // selects the table form, so the loaded rows are what getMap writes.
    other.solidParameterInput()->setCurrentIndex(1);
    ASSERT_TRUE(other.solidTable()->loadFromFile(path));
    EXPECT_EQ(other.solidTable()->rowsSpinBox->value(), 4);
    EXPECT_EQ(blockLines(other.getMap(), QStringLiteral("Material1:Solid")), lines);

    // A fluid table loaded from its file computes the kinematic column again
    // and keeps the dynamic viscosities.
    const SettingsMap water = mapOf(QStringLiteral(
        "Material1:Name W\nMaterial1:Release 2017\nMaterial1:Type Fluid\nMaterial1:Flow:Parameter Temperature\n"
        "Material1:Flow:Temperature 20,80 [Celsius]\nMaterial1:Flow:Density 998.2,971.8 [kg/m^3]\n"
        "Material1:Flow:Viscosity 0.001002,0.000355 [kg/(ms)]"));
    MaterialTabs fluid(water, QString(), QStringLiteral("Material1"));
    // The map stores no kinematic values; the column is computed on loading. Row 1 gives 0.000355
    // / 971.8 = 3.65302e-07.
    EXPECT_EQ(fluid.fluidTable()->getCellText(1, 3), QStringLiteral("3.65302e-07"));
    // The block is captured before saving, so the comparison after loading shows that going
    // through the file changed neither a value nor a unit.
    const QStringList flow = blockLines(fluid.getMap(), QStringLiteral("Material1:Flow"));
    ASSERT_TRUE(fluid.fluidTable()->saveToFile(path));
    MaterialTabs loaded(entry(QStringLiteral("Fluid")), QString(), QStringLiteral("Material1"));
    loaded.fluidParameterInput()->setCurrentIndex(1);
    ASSERT_TRUE(loaded.fluidTable()->loadFromFile(path));
    EXPECT_EQ(loaded.fluidTable()->getCellText(1, 3), QStringLiteral("3.65302e-07"));
    EXPECT_EQ(blockLines(loaded.getMap(), QStringLiteral("Material1:Flow")), flow);

    // The solid table's two columns refuse the fluid table's four: loaded,
    // the entry would be written as lists of unequal length.
    testing::BoxLog boxes;
    // The log has to exist before the load, because the refusal is reported as a message box whose
    // text is checked next. The refused load must also leave the old columns and rows in place,
    // which the last two checks cover.
    EXPECT_FALSE(other.solidTable()->loadFromFile(path));
    EXPECT_TRUE(boxes.text().contains("The number of values per line is not allowed to change."));
    EXPECT_EQ(other.solidTable()->numberOfColumns, 2);
    EXPECT_EQ(blockLines(other.getMap(), QStringLiteral("Material1:Solid")), lines);
}

// A fluid table shows exactly the record's rows, also none; a
// solid table keeps one row to type into.
TEST(MaterialPagesTest, EmptyTemperatureTablesShowTheirRowCounts)
{
    SettingsMap map = entry(QStringLiteral("Fluid"));
    // The puts below use full paths, so any prefix left on the map has to be cleared first.
    map.resetPrefix();
    map.put(QStringLiteral("Material1:Flow:Parameter"), QStringLiteral("Temperature"), QString());
    for (const char* key : {"Temperature", "Density", "Viscosity"})
        map.put(QStringLiteral("Material1:Flow:") + QLatin1String(key), std::vector<double>{}, QString());
    MaterialTabs fluid(map, QString(), QStringLiteral("Material1"));
    // This makes sure the block was taken from the record. Otherwise the zero rows below could not
    // be told apart from a page that merely shows its defaults.
    ASSERT_TRUE(fluid.loadedBlocks()[MaterialTabs::FluidBlock]);
    EXPECT_EQ(fluid.fluidTable()->innerTable->rowCount(), 0);
    EXPECT_EQ(fluid.fluidTable()->rowsSpinBox->value(), 0);

    map = entry(QStringLiteral("Solid"));
    map.resetPrefix();
    map.put(QStringLiteral("Material1:Solid:Parameter"), QStringLiteral("Temperature"), QString());
    for (const char* key : {"Temperature", "Density"})
        map.put(QStringLiteral("Material1:Solid:") + QLatin1String(key), std::vector<double>{}, QString());
    MaterialTabs solid(map, QString(), QStringLiteral("Material1"));
    ASSERT_TRUE(solid.loadedBlocks()[MaterialTabs::SolidBlock]);
    // The single row is there for typing and holds empty text, not a zero, so no value appears
    // that the record did not have.
    EXPECT_EQ(solid.solidTable()->rowsSpinBox->value(), 1);
    EXPECT_EQ(solid.solidTable()->getCellText(0, 1), QString());
}

// Each page, in each of its forms, writes exactly its keys with their units.
TEST(MaterialPagesTest, PagesWriteExactlyTheirKeysAndUnits)
{
    // One run opens an entry of the given type, turns on the switch if there is one, calls fill
    // and compares everything written below the block with lines.
    struct Case {
        const char* type;
        // As the tests here use them, the indices are 0 permeability, 1 mechanics, 2 thermal
        // conductivity, 3 electrical conductivity and 4 diffusion.
        int box;  // property switch to turn on, -1 none
        const char* block;
        std::function<void(MaterialTabs&)> fill;
        // Must be in sorted order, since it is compared as a whole with the result of blockLines.
        QStringList lines;
    };
    // Neither Flow case expects a kinematic viscosity: it can be derived from density and dynamic
    // viscosity, and just those two are written.
    const Case cases[] = {
        {"Fluid", -1, "Flow",
         [](MaterialTabs& t) {
             type(t.fluidDensityInput(), "998.2");
             type(t.dynamicViscosityInput(), "0.001002");
         },
         {"Density 998.2 [kg/m^3]", "Parameter None []", "Viscosity 0.001002 [kg/(ms)]"}},
        {"Fluid", -1, "Flow",
         [](MaterialTabs& t) {
             t.fluidParameterInput()->setCurrentIndex(1);
             DistributionTableWidget* table = t.fluidTable();
             // Row 1 has to exist before its cells are filled; a new table is used with one row in
             // the cases that do not set a count.
             table->setRowCount(2);
             setCell(table, 0, 0, "20");
             setCell(table, 0, 1, "1000");
             setCell(table, 0, 2, "0.001");
             setCell(table, 1, 0, "80");
             // The density must be in the row before the kinematic cell is set, because the
             // dynamic viscosity is their product: 2e-06 * 500 = 0.001.
             setCell(table, 1, 1, "500");
             // Kinematic 2e-06 at density 500 gives the dynamic 0.001.
             setCell(table, 1, 3, "2e-06");
         },
         {"Density 1000,500 [kg/m^3]", "Parameter Temperature []", "Temperature 20,80 [Celsius]",
          "Viscosity 0.001,0.001 [kg/(ms)]"}},
        {"Porous", 0, "Permeability",
         [](MaterialTabs& t) { type(t.permeabilityInput(0), "1e-12"); },
         {"Parameter None []", "Permeability 1e-12 [m^2]", "Type Isotropic []"}},
        {"Porous", 0, "Permeability",
         [](MaterialTabs& t) {
             // Input 0 is the isotropic value; inputs 1 to 3 are the X, Y and Z values of the
             // anisotropic form. Each form writes its own keys and leaves out those of the other.
             t.permeabilityTypeInput()->setCurrentIndex(1);
             type(t.permeabilityInput(1), "1");
             type(t.permeabilityInput(2), "2");
             type(t.permeabilityInput(3), "3");
         },
         {"Parameter None []", "PermeabilityX 1 [m^2]", "PermeabilityY 2 [m^2]", "PermeabilityZ 3 [m^2]",
          "Type Anisotropic []"}},
        {"Porous", 0, "Permeability",
         [](MaterialTabs& t) {
             t.permeabilityParameterInput()->setCurrentIndex(1);
             setCell(t.permeabilityTable(), 0, 0, "10");
             setCell(t.permeabilityTable(), 0, 1, "4e-11");
         },
         {"Parameter Temperature []", "Permeability 4e-11 [m^2]", "Temperature 10 [Celsius]", "Type Isotropic []"}},
        {"Porous", 0, "Permeability",
         [](MaterialTabs& t) {
             // Parameter and type together pick the four-column table with temperature, X, Y and
             // Z.
             t.permeabilityParameterInput()->setCurrentIndex(1);
             t.permeabilityTypeInput()->setCurrentIndex(1);
             DistributionTableWidget* table = t.anisotropicPermeabilityTable();
             table->setRowCount(2);
             // Each cell gets 10 * r + c, so a value tells its place: row 0 is 0,1,2,3 and row 1
             // is 10,11,12,13. Clearing cell (1, 2), which held 12, leaves PermeabilityY with the
             // single value 2 while the other columns keep two.
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 4; ++c)
                     setCell(table, r, c, QString::number(10 * r + c));
             // An empty cell is left out of its column only.
             setCell(table, 1, 2, "");
         },
         {"Parameter Temperature []", "PermeabilityX 1,11 [m^2]", "PermeabilityY 2 [m^2]",
          "PermeabilityZ 3,13 [m^2]", "Temperature 0,10 [Celsius]", "Type Anisotropic []"}},
        {"Fluid", 4, "DiffusionCoefficient",
         [](MaterialTabs& t) { type(t.diffusivityInput(), "2.1e-09"); },
         {"Diffusivity 2.1e-09 [m^2/s]", "Parameter None []"}},
        {"Fluid", 4, "DiffusionCoefficient",
         [](MaterialTabs& t) {
             t.diffusionParameterInput()->setCurrentIndex(1);
             setCell(t.diffusionTable(), 0, 0, "25");
             setCell(t.diffusionTable(), 0, 1, "3e-09");
         },
         {"Diffusivity 3e-09 [m^2/s]", "Parameter Temperature []", "Temperature 25 [Celsius]"}},
    };
    for (const Case& c : cases) {
        // Several cases share type and block, so the expected lines serve as the name of the case
        // in a failure message.
        SCOPED_TRACE(c.lines.join(" | ").toStdString());
        MaterialTabs tabs(entry(QString::fromLatin1(c.type)), QString(), QStringLiteral("Material1"));
        // The switch comes before fill, because a page that is turned on for a block the entry
        // lacks starts from its defaults and would drop earlier input.
        if (c.box >= 0)
            tabs.propertyBox(c.box)->setChecked(true);
        c.fill(tabs);
        EXPECT_EQ(blockLines(tabs.getMap(), QStringLiteral("Material1:") + c.block), c.lines);
    }
}

TEST(MaterialPagesTest, ConductivityAndMechanicsPagesWriteTheirBlocks)
{
    MaterialTabs tabs(entry(QStringLiteral("Solid")), QString(), QStringLiteral("Material1"));
    // The switches are turned on in the order 2, 3, 1, but the tabs keep a fixed order with
    // Mechanical ahead of the conductivities.
    tabs.propertyBox(2)->setChecked(true);
    tabs.propertyBox(3)->setChecked(true);
    tabs.propertyBox(1)->setChecked(true);
    EXPECT_EQ(tabTexts(tabs), (QStringList{"General", "Solid", "Mechanical", "Thermal Conductivity",
                                           "Electrical Conductivity"}));
    type(tabs.thermalPage()->valueInput(0), QStringLiteral("1.5"));
    // Index 1 is the transverse isotropic form, in which value 0 is written as
    // Conductivity:InDirection and value 1 as Conductivity:Orthogonal.
    tabs.electricalPage()->typeInput()->setCurrentIndex(1);
    type(tabs.electricalPage()->valueInput(0), QStringLiteral("100"));
    type(tabs.electricalPage()->valueInput(1), QStringLiteral("10"));
    // The mechanics page starts without a law: nothing to write.
    EXPECT_FALSE(tabs.getMap().contains(QStringLiteral("Material1:Elasticity")));
    tabs.mechanicsPage()->addLawInput()->setText(QStringLiteral("Steel"));
    // The name typed above becomes the name of the new law. As the first one it is written below
    // MaterialLaw1, with the type Isotropic unless changed.
    tabs.mechanicsPage()->add();

    const SettingsMap out = tabs.getMap();
    EXPECT_EQ(blockLines(out, QStringLiteral("Material1:Thermal")),
              (QStringList{"Conductivity 1.5 [W/(m K)]", "Parameter None []", "Type Isotropic []"}));
    EXPECT_EQ(blockLines(out, QStringLiteral("Material1:Electrical")),
              (QStringList{"Conductivity:InDirection 100 [S/m]", "Conductivity:Orthogonal 10 [S/m]",
                           "Parameter None []", "Type TransverseIsotropic []"}));
    // The lookups below use full paths, so they work on a copy with the prefix cleared; out is
    // const.
    SettingsMap copy = out;
    copy.resetPrefix();
    EXPECT_EQ(copy.getString(QStringLiteral("Material1:Elasticity:MaterialLaw1:Name")), QStringLiteral("Steel"));
    EXPECT_EQ(copy.getString(QStringLiteral("Material1:Elasticity:MaterialLaw1:Type")), QStringLiteral("Isotropic"));

    // Switched off, the blocks go.
    tabs.propertyBox(2)->setChecked(false);
    // The electrical switch stays on, so its block must still be found below while the other two
    // are gone.
    tabs.propertyBox(1)->setChecked(false);
    copy = tabs.getMap();
    copy.resetPrefix();
    EXPECT_FALSE(copy.contains(QStringLiteral("Material1:Thermal")));
    EXPECT_FALSE(copy.contains(QStringLiteral("Material1:Elasticity")));
    EXPECT_TRUE(copy.contains(QStringLiteral("Material1:Electrical")));
}

TEST(MaterialPagesTest, TypeAndSwitchesDecideTheTabs)
{
    MaterialTabs tabs(entry(QStringLiteral("Porous")), QString(), QStringLiteral("Material1"));
    tabs.show();
    // All five switches are ticked, including the diffusion one that does not apply to this type;
    // the checks below expect it to be hidden and unticked again.
    for (int i = 0; i < 5; ++i)
        tabs.propertyBox(i)->setChecked(true);
    // A porous material has no diffusion coefficient.
    EXPECT_EQ(tabTexts(tabs), (QStringList{"General", "Solid", "Permeability", "Mechanical", "Thermal Conductivity",
                                           "Electrical Conductivity"}));
    EXPECT_TRUE(tabs.propertyBox(4)->isHidden());
    EXPECT_FALSE(tabs.propertyBox(4)->isChecked());
    // The porous conductivity pages edit one block per pore fluid.
    EXPECT_FALSE(tabs.thermalPage()->fluidGroup()->isHidden());

    // Changing the type unticks switches that the new type does not offer and keeps the rest:
    // permeability goes, while mechanics and both conductivities stay.
    tabs.typeInput()->setCurrentItemText(QStringLiteral("Fluid"));
    EXPECT_FALSE(tabs.propertyBox(0)->isChecked());
    EXPECT_TRUE(tabs.propertyBox(0)->isHidden());
    EXPECT_FALSE(tabs.propertyBox(4)->isHidden());
    EXPECT_EQ(tabTexts(tabs), (QStringList{"General", "Fluid", "Mechanical", "Thermal Conductivity",
                                           "Electrical Conductivity"}));
    EXPECT_TRUE(tabs.thermalPage()->fluidGroup()->isHidden());
    // A fluid's mechanics is its fluid form only.
    EXPECT_TRUE(tabs.mechanicsPage()->editor()->typeInput()->isHidden());

    // The same rule in the other direction: diffusion is ticked while it is allowed and must be
    // cleared once the type no longer has it.
    tabs.propertyBox(4)->setChecked(true);
    tabs.typeInput()->setCurrentItemText(QStringLiteral("Solid"));
    EXPECT_FALSE(tabs.propertyBox(4)->isChecked());
    EXPECT_EQ(tabTexts(tabs), (QStringList{"General", "Solid", "Mechanical", "Thermal Conductivity",
                                           "Electrical Conductivity"}));
}

TEST(MaterialPagesTest, PermeabilityShowsOneChoiceOfParameterAndType)
{
    MaterialTabs tabs(entry(QStringLiteral("Porous")), QString(), QStringLiteral("Material1"));
    tabs.show();
    tabs.propertyBox(0)->setChecked(true);
    // isVisible is true only for widgets whose parents are all on screen too, so the window has to
    // be shown and this page has to be the current tab.
    tabs.setCurrentWidget(tabs.permeabilityPage());
    // Collects what the page shows: the map key of each visible field, and the labels table2 and
    // table4 for the isotropic and the anisotropic table.
    const auto shown = [&] {
        QStringList names;
        for (int i = 0; i < 4; ++i) {
            if (tabs.permeabilityInput(i)->isVisible())
                names << tabs.permeabilityInput(i)->key;
        }
        if (tabs.permeabilityTable()->isVisible())
            names << "table2";
        if (tabs.anisotropicPermeabilityTable()->isVisible())
            names << "table4";
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{"Permeability"}));
    tabs.permeabilityTypeInput()->setCurrentIndex(1);
    EXPECT_EQ(shown(), (QStringList{"PermeabilityX", "PermeabilityY", "PermeabilityZ"}));
    // The type is still anisotropic here, so the change of parameter replaces the three fields
    // with the four-column table.
    tabs.permeabilityParameterInput()->setCurrentIndex(1);
    EXPECT_EQ(shown(), (QStringList{"table4"}));
    tabs.permeabilityTypeInput()->setCurrentIndex(0);
    EXPECT_EQ(shown(), (QStringList{"table2"}));
}

// A switch turned on for a block the entry lacks starts from the defaults;
// a page that stays on keeps its edits when another switch changes.
TEST(MaterialPagesTest, NewPagesStartFromDefaultsAndShownEditsStay)
{
    // The entry has a diffusion block but no Flow block. The fluid page is shown regardless
    // because the type asks for it, but it counts as not loaded.
    SettingsMap map = entry(QStringLiteral("Fluid"));
    map.resetPrefix();
    map.put(QStringLiteral("Material1:DiffusionCoefficient:Parameter"), QStringLiteral("None"), QString());
    map.put(QStringLiteral("Material1:DiffusionCoefficient:Diffusivity"), 5e-9, QString());
    MaterialTabs tabs(map, QString(), QStringLiteral("Material1"));
    EXPECT_FALSE(tabs.loadedBlocks()[MaterialTabs::FluidBlock]);
    EXPECT_TRUE(tabs.loadedBlocks()[MaterialTabs::DiffusionBlock]);
    EXPECT_EQ(tabs.diffusivityInput()->text(), QStringLiteral("5e-09"));

    // Edits are made on two pages, one that belongs to the type and one switched on by hand,
    // before another switch rebuilds the choice of tabs.
    type(tabs.fluidDensityInput(), QStringLiteral("998"));
    tabs.propertyBox(2)->setChecked(true);
    type(tabs.thermalPage()->valueInput(0), QStringLiteral("0.6"));
    tabs.propertyBox(3)->setChecked(true);
    EXPECT_EQ(tabs.fluidDensityInput()->text(), QStringLiteral("998"));
    EXPECT_EQ(tabs.thermalPage()->valueInput(0)->text(), QStringLiteral("0.6"));

    // Off and on again: a loaded block keeps its values, a new one restarts.
    type(tabs.diffusivityInput(), QStringLiteral("7e-09"));
    // What survives here is the edited 7e-09, not the stored 5e-09: turning a loaded block off and
    // on does not read the entry again.
    tabs.propertyBox(4)->setChecked(false);
    tabs.propertyBox(4)->setChecked(true);
    EXPECT_EQ(tabs.diffusivityInput()->text(), QStringLiteral("7e-09"));
    // The entry has no thermal block, so the 0.6 typed above is dropped and the field restarts at
    // 0.
    tabs.propertyBox(2)->setChecked(false);
    tabs.propertyBox(2)->setChecked(true);
    EXPECT_EQ(tabs.thermalPage()->valueInput(0)->text(), QStringLiteral("0"));
    // Leaving the fluid type and coming back restarts the fluid page as well, since its block was
    // not loaded: the density 998 is gone, and the kinematic cell reads 0.0.
    tabs.typeInput()->setCurrentItemText(QStringLiteral("Solid"));
    tabs.typeInput()->setCurrentItemText(QStringLiteral("Fluid"));
    EXPECT_EQ(tabs.fluidDensityInput()->text(), QStringLiteral("0"));
    EXPECT_EQ(cell(tabs.fluidTable(), 0, 3), QStringLiteral("0.0"));
}

// The description buttons change the weight of the selection only; without
// a selection they change nothing.
TEST(MaterialPagesTest, BoldButtonsChangeTheSelectionOnly)
{
    MaterialTabs tabs(entry(QStringLiteral("Solid")), QString(), QStringLiteral("Material1"));
    QTextEdit* description = tabs.descriptionEdit();
    // Positions 0 to 2 hold "one", 3 the space and 4 to 6 "two".
    description->setPlainText(QStringLiteral("one two"));
    // charFormat describes the character before the cursor, so the cursor is set one place further
    // to read the character at position.
    const auto weightAt = [&](int position) {
        QTextCursor at(description->document());
        at.setPosition(position + 1);
        return at.charFormat().fontWeight();
    };
    // The first setPosition moves the anchor as well and the second keeps it, so equal arguments
    // give a bare cursor without a selection. The editor uses the new cursor once setTextCursor is
    // called.
    const auto select = [&](int from, int to) {
        QTextCursor cursor(description->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        description->setTextCursor(cursor);
    };
    select(4, 7);
    tabs.makeBold();
    EXPECT_EQ(weightAt(4), QFont::Bold);
    EXPECT_EQ(weightAt(0), QFont::Normal);

    // A cursor without a selection, inside the bold word and before it.
    select(5, 5);
    tabs.makeUnBold();
    EXPECT_EQ(weightAt(5), QFont::Bold);
    select(1, 1);
    tabs.makeBold();
    EXPECT_EQ(weightAt(0), QFont::Normal);

    // The selection mixes normal and bold text, and all of it must end up normal.
    select(0, 7);
    tabs.makeUnBold();
    EXPECT_EQ(weightAt(0), QFont::Normal);
    EXPECT_EQ(weightAt(5), QFont::Normal);
}

// An entry without a conductivity block starts that page empty, whatever
// the entry shown before held.
TEST(MaterialPagesTest, AnotherEntryKeepsNothingOfThePreviousConductivities)
{
    // Both entries are porous, but only Material1 has a thermal block, with one pore fluid.
    SettingsMap map = mapOf(QStringLiteral(
        "Material1:Name A\nMaterial1:Release 2017\nMaterial1:Type Porous\n"
        "Material1:Thermal:Fluid1:Name Water\nMaterial1:Thermal:Fluid1:Parameter None\n"
        "Material1:Thermal:Fluid1:Type Isotropic\nMaterial1:Thermal:Fluid1:Conductivity 0.6\n"
        "Material2:Name B\nMaterial2:Release 2017\nMaterial2:Type Porous"));
    MaterialTabs tabs(map, QString(), QStringLiteral("Material1"));
    EXPECT_EQ(tabs.thermalPage()->fluidInput()->count(), 1);
    // The map from getMap is handed back in, so the second entry opens on the same data the first
    // one was written to.
    tabs.setMaterial(tabs.getMap(), QStringLiteral("Material2"));
    tabs.propertyBox(2)->setChecked(true);
    EXPECT_EQ(tabs.thermalPage()->fluidInput()->count(), 0);
    // The group for pore fluids is shown because of the type, even while its list is empty.
    EXPECT_FALSE(tabs.thermalPage()->fluidGroup()->isHidden());
    SettingsMap out = tabs.getMap();
    out.resetPrefix();
    // Nothing of the first entry may be written below the second, and the first must still be in
    // the map although it is no longer the one being edited.
    EXPECT_FALSE(out.contains(QStringLiteral("Material2:Thermal:Fluid1:Name")));
    EXPECT_EQ(out.getString(QStringLiteral("Material1:Thermal:Fluid1:Name")), QStringLiteral("Water"));
}

// The empty subclass gives the file test a suite name of its own and takes the material folder
// from the fixture.
class MaterialFileRoundTripTest : public testing::DataBaseFixture {};

// Every page, filled and saved through a material file, reads back the same.
TEST_F(MaterialFileRoundTripTest, EveryBlockSurvivesTheMaterialFile)
{
    // Oil covers the blocks of a fluid and Stone those of a porous material. The checks rely on
    // Oil being numbered Material1 and Stone Material2, both before and after saving.
    addMaterial("Oil.txt",
                "Type Fluid\n"
                "<Flow>\nParameter Temperature\nTemperature 20,100 [Celsius]\nDensity 880,820 [kg/m^3]\n"
                "Viscosity 0.2,0.01 [kg/(ms)]\n</Flow>\n"
                "<DiffusionCoefficient>\nParameter None\nDiffusivity 1.5e-09 [m^2/s]\n</DiffusionCoefficient>\n"
                "<Thermal>\nParameter Temperature\nType Orthotropic\nTemperature 0,50 [Celsius]\n"
                "Conductivity:InDirection 0.1,0.2 [W/(m K)]\nConductivity:Orthogonal1 0.3,0.4 [W/(m K)]\n"
                "Conductivity:Orthogonal2 0.5,0.6 [W/(m K)]\n</Thermal>\n"
                "<Elasticity>\n<MaterialLaw1>\nName Oil\nType CompressibleFluid\nAllowThermalExpansion true\n"
                "BulkModulus 1.5 [GPa]\nThermalExpansion 0.0007 [1/K]\n</MaterialLaw1>\n</Elasticity>");
    addMaterial("Stone.txt",
                "Type Porous\n<Solid>\nParameter None\nDensity 2650 [kg/m^3]\n</Solid>\n"
                "<Permeability>\nParameter Temperature\nType Anisotropic\nTemperature 10,90 [Celsius]\n"
                "PermeabilityX 1e-12,2e-12 [m^2]\nPermeabilityY 3e-12,4e-12 [m^2]\nPermeabilityZ 5e-12,6e-12 [m^2]\n"
                "</Permeability>\n"
                "<Electrical>\n<Fluid1>\nName Water\nParameter None\nType Isotropic\nConductivity 0.05 [S/m]\n"
                "</Fluid1>\n<Fluid2>\nName Air\nParameter None\nType Isotropic\nConductivity 1e-09 [S/m]\n"
                "</Fluid2>\n</Electrical>");
    const SettingsMap before = dataBase();
    const QStringList blocks{"Flow", "DiffusionCoefficient", "Thermal", "Elasticity"};
    const QStringList stoneBlocks{"Solid", "Permeability", "Electrical"};

    // Opens one entry, edits nothing, and writes what getMap returns back to the folder. Both
    // calls start from the map read at the beginning, so the second does not see the file written
    // by the first.
    const auto save = [&](const QString& key) {
        MaterialTabs tabs(before, QString::fromStdString(folder.string()), key);
        SettingsMap out = tabs.getMap();
        out.resetPrefix();
        const QString name = out.getString(key + QStringLiteral(":Name"));
        // The name is read before this push because its path is a full one. Afterwards the prefix
        // limits makeSubMap to this entry, with keys relative to it.
        out.push(key);
        std::unique_ptr<SettingsMap> material = out.makeSubMap();
        // The material files above have no Name line; the name is passed to writeMaterialFile on
        // its own.
        material->remove(QStringLiteral("Name"));
        writeMaterialFile(QString::fromStdString(folder.string()), name, *material);
    };
    save(QStringLiteral("Material1"));
    save(QStringLiteral("Material2"));
    // The folder is read again, so the comparison covers both the writing and the reading of the
    // files.
    const SettingsMap after = dataBase();
    for (const QString& block : blocks)
        EXPECT_EQ(blockLines(after, "Material1:" + block), blockLines(before, "Material1:" + block)) << block.toStdString();
    for (const QString& block : stoneBlocks)
        EXPECT_EQ(blockLines(after, "Material2:" + block), blockLines(before, "Material2:" + block)) << block.toStdString();

    MaterialTabs oil(after, QString(), QStringLiteral("Material1"));
    // The mechanics page loaded with the entry is titled Mechanical Properties, while the tests
    // that switch the page on by hand expect Mechanical.
    EXPECT_EQ(tabTexts(oil), (QStringList{"General", "Fluid", "Mechanical Properties", "Thermal Conductivity",
                                          "Diffusion Coefficient"}));
    // 0.2 / 880 and 0.01 / 820 in the kinematic column.
    EXPECT_EQ(cell(oil.fluidTable(), 0, 3), QStringLiteral("0.000227273"));
    EXPECT_EQ(cell(oil.fluidTable(), 1, 3), QStringLiteral("1.21951e-05"));
    MaterialTabs stone(after, QString(), QStringLiteral("Material2"));
    // Each pore fluid block becomes one item of the list, in the order of the file, so index 1 is
    // Fluid2.
    EXPECT_EQ(stone.electricalPage()->fluidInput()->count(), 2);
    EXPECT_EQ(stone.electricalPage()->fluidInput()->itemText(1), QStringLiteral("Air"));
}

}  // namespace
}  // namespace tessaro
