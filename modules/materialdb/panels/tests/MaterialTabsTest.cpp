/*
 * Checks MaterialTabs from two sides. The fixture tests build it without an entry and drive the
 * Solid tab through its parameter selector, density input and table, comparing what is shown with
 * what solidDensity() reads back. The entry tests parse a settings text with entryMap(), build the
 * tabs for one material key, change inputs and compare the map that getMap() returns. The widgets
 * and maps are made anew for each test, so no test depends on what another one left behind.
 */
#include "modules/materialdb/panels/MaterialTabs.h"

#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <array>

namespace tessaro {
namespace {

class MaterialTabsTest : public ::testing::Test
{
protected:
    // The tabs have to be shown, because QWidget::isVisible() is false for a child as long as one
    // of its ancestors is not shown.
    MaterialTabsTest() { tabs.show(); }

    QComboBox* selector() const { return tabs.solidParameterInput(); }
    DoubleInput* density() const { return tabs.solidDensityInput(); }
    DistributionTableWidget* table() const { return tabs.solidTable(); }
    // The input and its label are separate widgets, so both must agree. This is not the plain
    // opposite of densityHidden(): isVisible() also depends on the ancestors, while isHidden()
    // tells whether the widget itself was hidden. If only one of the pair were switched, both
    // functions would return false.
    bool densityVisible() const { return density()->isVisible() && density()->label->isVisible(); }
    bool densityHidden() const { return density()->isHidden() && density()->label->isHidden(); }

    void setCell(int row, int column, const QString& text)
    {
        table()->setCellText(row, column, text);
    }
    QString cell(int row, int column) const
    {
        return table()->getCellText(row, column);
    }

    MaterialTabs tabs;
};

TEST_F(MaterialTabsTest, StartsWithNoneAndTheDensityInputInTheTablesPlace)
{
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabText(0), "Solid");
    EXPECT_EQ(selector()->currentIndex(), 0);
    EXPECT_EQ(tabs.solidParameterInput()->getCurrentKey(), "None");
    EXPECT_EQ(selector()->itemText(1), "Temperature");
    EXPECT_EQ(density()->text(), "0");
    EXPECT_EQ(density()->label->text(), QString("Density [kg/m") + QChar(0x00B3) + "]");
    EXPECT_TRUE(densityVisible());
    EXPECT_TRUE(table()->isHidden());
    EXPECT_EQ(table()->innerTable->horizontalHeaderItem(0)->text(), QString("Temperature [") + QChar(0x00B0) + "C]");
    EXPECT_EQ(table()->innerTable->horizontalHeaderItem(1)->text(), QString("Density [kg/m") + QChar(0x00B3) + "]");

    // The table shares the density input's row and spans the three columns.
    auto* grid = static_cast<QGridLayout*>(tabs.solidPage()->layout());
    // getItemPosition() writes through these pointers and leaves them alone for an index it does
    // not know. The start values match no expected position, so a table missing from the grid
    // fails the comparison.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(table()), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ((std::array{row, column, rowSpan, columnSpan}), (std::array{1, 0, 1, 3}));
    grid->getItemPosition(grid->indexOf(static_cast<QWidget*>(density())), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 1);
}

TEST_F(MaterialTabsTest, ParameterSelectorSwapsInputAndTableAndKeepsBoth)
{
    density()->setValue(2700.0);
    table()->setRowCount(2);
    setCell(0, 0, "20");
    setCell(0, 1, "2700");
    setCell(1, 0, "200");
    setCell(1, 1, "2650");

    selector()->setCurrentIndex(1);
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(densityHidden());

    selector()->setCurrentIndex(0);
    EXPECT_TRUE(table()->isHidden());
    EXPECT_TRUE(densityVisible());
    EXPECT_EQ(density()->text(), "2700");
    // An ASSERT, since the cells read next exist only if both rows survived the two switches.
    ASSERT_EQ(table()->innerTable->rowCount(), 2);
    EXPECT_EQ((QStringList{cell(0, 0), cell(0, 1), cell(1, 0), cell(1, 1)}),
              (QStringList{"20", "2700", "200", "2650"}));
    // Switching must not add or drop selector entries.
    EXPECT_EQ(selector()->count(), 2);
}

TEST_F(MaterialTabsTest, EmptiedSelectorShowsTheTable)
{
    // Clearing the combo box moves its current index from 0 to -1. The density input therefore
    // belongs to index 0 alone, and "no selection" is treated like the table entry.
    selector()->clear();
    EXPECT_EQ(selector()->currentIndex(), -1);
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(densityHidden());
}

TEST_F(MaterialTabsTest, SingleValueDensityRoundTrips)
{
    // Starts from the table, so that setSolidDensity() has to move the selector back itself. From
    // the initial index 0 the checks below would pass even if it did nothing.
    selector()->setCurrentIndex(1);
    DensityProperty fixed;
    fixed.setState(PropertyState::FixedTemp);
    fixed.setValue(7850.0);
    tabs.setSolidDensity(fixed);
    EXPECT_EQ(selector()->currentIndex(), 0);
    EXPECT_TRUE(densityVisible());
    EXPECT_TRUE(table()->isHidden());
    EXPECT_EQ(density()->text(), "7850");

    DensityProperty back = tabs.solidDensity();
    EXPECT_EQ(back.state(), PropertyState::FixedTemp);
    EXPECT_DOUBLE_EQ(back.value(), 7850.0);
}

TEST_F(MaterialTabsTest, DensityTableRoundTrips)
{
    DensityProperty ranged;
    ranged.setState(PropertyState::TempRange);
    // The values have different numbers of decimals, so a table that rounded its cell texts would
    // not give the same rows back.
    const DensityProperty::Table rows{{-20.0, 1000.5}, {20.0, 998.2}, {300.0, 712.25}};
    ranged.setTable(rows);
    tabs.setSolidDensity(ranged);
    EXPECT_EQ(selector()->currentIndex(), 1);
    EXPECT_TRUE(table()->isVisible());
    EXPECT_TRUE(densityHidden());
    ASSERT_EQ(table()->innerTable->rowCount(), 3);
    EXPECT_EQ(cell(2, 1), "712.25");

    DensityProperty back = tabs.solidDensity();
    EXPECT_EQ(back.state(), PropertyState::TempRange);
    EXPECT_EQ(back.table().table(), rows);
    // Next to the rows, the property read back carries a single value: 998.2, the density of the
    // row at 20, and neither that of the first row (1000.5) nor that of the last (712.25).
    EXPECT_DOUBLE_EQ(back.value(), 998.2);

    // A row with a cell that holds no number is left out.
    table()->setRowCount(4);
    // Only the temperature is filled in. The table now has four rows, but solidDensity() still
    // returns the three complete ones.
    setCell(3, 0, "400");
    EXPECT_EQ(tabs.solidDensity().table().table(), rows);
}

TEST_F(MaterialTabsTest, RecordWithoutRowsShowsOneEmptyRow)
{
    // An empty table is still shown as a table, with one blank row to type into. That row holds no
    // numbers, so reading back skips it, finds no rows and reports NotDefined again instead of a
    // range with a made-up row.
    DensityProperty empty;
    empty.setState(PropertyState::NotDefined);
    empty.setTable({});
    tabs.setSolidDensity(empty);
    EXPECT_EQ(selector()->currentIndex(), 1);
    ASSERT_EQ(table()->innerTable->rowCount(), 1);
    EXPECT_TRUE(cell(0, 0).isEmpty());
    EXPECT_TRUE(cell(0, 1).isEmpty());
    EXPECT_EQ(tabs.solidDensity().state(), PropertyState::NotDefined);
    EXPECT_TRUE(tabs.solidDensity().table().table().empty());
}

// Parses the text of an entry into a map. It uses EXPECT because ASSERT needs a function returning
// void; a text that cannot be parsed is reported with the parser's message and the test goes on
// with the map as it is.
SettingsMap entryMap(const QString& text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    return map;
}

TEST(MaterialTabsEntryTest, TypeFollowsTheRelease)
{
    // The stored type counts from release 2015 on: the same Porous entry is Fluid with 2014 and
    // Porous with 2015. In the older cases the blocks decide. An entry with a Flow block becomes
    // Fluid, and one without it becomes Solid even though its Type says Fluid. A release that is
    // not a number, such as xyz, is handled like an old one.
    const struct {
        const char* entry;
        const char* type;
    } cases[] = {
        {"Material1:Name A\nMaterial1:Release 2014\nMaterial1:Type Porous\nMaterial1:Flow:Parameter None", "Fluid"},
        {"Material1:Name A\nMaterial1:Release 2015\nMaterial1:Type Porous\nMaterial1:Flow:Parameter None", "Porous"},
        // No release counts as 2013.
        {"Material1:Name A\nMaterial1:Type Fluid", "Solid"},
        {"Material1:Name A\nMaterial1:Release xyz\nMaterial1:Flow:Parameter None", "Fluid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        MaterialTabs tabs(entryMap(QString::fromLatin1(c.entry)), QString(), QStringLiteral("Material1"));
        EXPECT_EQ(tabs.typeInput()->getCurrentKey(), QString::fromLatin1(c.type));
        EXPECT_EQ(tabs.nameLabel()->text(), QStringLiteral("A"));
        EXPECT_EQ(tabs.tabText(0), QStringLiteral("General"));
    }
}

TEST(MaterialTabsEntryTest, GeneralKeysAndSolidBlockRoundTrip)
{
    // The input is uneven on purpose of the checks below: a colour with two numbers instead of
    // three, topics with doubled and trailing blanks, and blocks that do not belong to a porous
    // material.
    SettingsMap map = entryMap(QStringLiteral(
        "Material1:Name A\nMaterial1:Release 2017\nMaterial1:Type Porous\nMaterial1:Color:RGB 255,0\n"
        "Material1:Topics \"a,  b  c \"\nMaterial1:Solid:Parameter Temperature\n"
        "Material1:Solid:Temperature 20,100 [Celsius]\nMaterial1:Solid:Density 2500,2400 [kg/m^3]\n"
        "Material1:Flow:Parameter None\nMaterial1:DiffusionCoefficient:Parameter None\n"
        "Material1:Permeability:Parameter None\nMaterial1:ThermalConductivity 3\n"
        "Material2:Name B\nMaterial2:Release 2017\nMaterial2:Type Solid"));
    MaterialTabs tabs(map, QString(), QStringLiteral("Material1"));
    // The missing third colour number counts as 0, and getMap() later writes all three numbers.
    EXPECT_EQ(tabs.color(), QColor(255, 0, 0));
    // Runs of blanks shrink to one and the trailing blank goes, but the blank inside "b c" does
    // not split the topic.
    EXPECT_EQ(tabs.topicsEdit()->text(), QStringLiteral("a, b c"));
    EXPECT_EQ(tabs.tabText(1), QStringLiteral("Solid"));
    EXPECT_TRUE(tabs.propertyBox(0)->isChecked());
    EXPECT_FALSE(tabs.propertyBox(4)->isChecked());
    ASSERT_EQ(tabs.solidTable()->innerTable->rowCount(), 2);
    // Changes 2400 to 2300 in the second row, which shows that getMap() reads the table and does
    // not hand back the loaded numbers.
    tabs.solidTable()->setCellText(1, 1, QStringLiteral("2300"));
    tabs.topicsEdit()->setText(QStringLiteral(" a , b ,, c"));

    SettingsMap out = tabs.getMap();
    // The lookups below spell out their keys from the material key on, so no prefix may be in
    // force.
    out.resetPrefix();
    EXPECT_EQ(out.getString(QStringLiteral("Material1:Type")), QStringLiteral("Porous"));
    EXPECT_EQ(out.getIntVector(QStringLiteral("Material1:Color:RGB")), (std::vector<std::int32_t>{255, 0, 0}));
    // Blanks around each topic are trimmed, yet the empty topic between the two commas is written
    // out. It disappears only on the next load, which shows "a, b, c".
    EXPECT_EQ(out.getString(QStringLiteral("Material1:Topics")), QStringLiteral("a,b,,c"));
    EXPECT_EQ(out.getDoubleVector(QStringLiteral("Material1:Solid:Density")), (std::vector<double>{2500, 2300}));
    EXPECT_EQ(out.getDoubleVector(QStringLiteral("Material1:Solid:Temperature")), (std::vector<double>{20, 100}));
    EXPECT_EQ(out.getUnit(QStringLiteral("Material1:Solid:Temperature")), QStringLiteral("Celsius"));
    // A porous material keeps its permeability, loses flow, diffusion and the old conductivity key.
    EXPECT_TRUE(out.contains(QStringLiteral("Material1:Permeability")));
    EXPECT_FALSE(out.contains(QStringLiteral("Material1:Flow")));
    EXPECT_FALSE(out.contains(QStringLiteral("Material1:DiffusionCoefficient")));
    EXPECT_FALSE(out.contains(QStringLiteral("Material1:ThermalConductivity")));
    // Other entries stay as they were.
    EXPECT_FALSE(out.contains(QStringLiteral("Material2:Color")));

    tabs.setMaterial(out, QStringLiteral("Material1"));
    EXPECT_EQ(tabs.topicsEdit()->text(), QStringLiteral("a, b, c"));
}

TEST(MaterialTabsEntryTest, MissingEntryShowsNoTabAndSetValueShowsANewOne)
{
    // The map has no Material2, so there is nothing to show, and getMap() must return the text of
    // the map unchanged.
    SettingsMap map = entryMap(QStringLiteral("Material1:Name A\nMaterial1:Type Solid"));
    MaterialTabs tabs(map, QStringLiteral("/db"), QStringLiteral("Material2"));
    EXPECT_EQ(tabs.count(), 0);
    SettingsMap same = tabs.getMap();
    EXPECT_EQ(same.toText(false, false), map.toText(false, false));

    // Setting a value under the absent key creates the entry, and the tabs switch to showing it.
    tabs.setValue(QStringLiteral("Material2:Name"), QStringLiteral("New"));
    EXPECT_EQ(tabs.shownKey(), QStringLiteral("Material2"));
    EXPECT_EQ(tabs.nameLabel()->text(), QStringLiteral("New"));
    SettingsMap out = tabs.getMap();
    out.resetPrefix();
    EXPECT_EQ(out.getString(QStringLiteral("Material2:Name")), QStringLiteral("New"));
    // New entries start grey.
    EXPECT_EQ(out.getIntVector(QStringLiteral("Material2:Color:RGB")), (std::vector<std::int32_t>{128, 128, 128}));
    EXPECT_EQ(tabs.folder(), QStringLiteral("/db"));
}

}  // namespace
}  // namespace tessaro
