/*
 * Drives ConductivityWidget through its own inputs and compares the captions, cells and property
 * blocks that come out. Blocks are parsed from settings text, put on the page with setCurrent or
 * setProperties, edited in the fields or the table, and read back with editedProperty or
 * properties. Each check follows its change at once, so the page has to update synchronously. The
 * cases build real widgets, so a QApplication must exist before they run.
 */
#include "modules/materialdb/panels/ConductivityWidget.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/panels/tests/ModalAnswer.h"

#include <QApplication>
#include <QLabel>
#include <QGroupBox>
#include <QInputDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Text as typed: the field's own setText is not open to callers.
void type(DoubleInput* input, const QString& text)
{
    // QLineEdit::setText is not virtual, so the call through the base class reaches the plain line
    // edit. It emits textChanged but not textEdited.
    static_cast<QLineEdit*>(input)->setText(text);
}

QString cell(const DistributionTableWidget* table, int row, int column)
{
    return table->getCellText(row, column);
}

void setCell(DistributionTableWidget* table, int row, int column, const QString& text)
{
    table->setCellText(row, column, text);
}

// Parses one settings block into a property. The keys in the text start with the same word that is
// passed as kind, here "Thermal:" for the default.
ConductivityProperty block(const QString& text, const QString& kind = QStringLiteral("Thermal"))
{
    SettingsMap map;
    // ASSERT_TRUE would need a function returning void, so a parse failure is only recorded here
    // and the calling test runs on.
    EXPECT_TRUE(map.readString(text));
    ConductivityProperty property;
    property.readDataBase(map, 5, kind);
    return property;
}

// Gives each fluid the length of its name as conductivity, so a shown value tells which block is
// on the page: "Undefined" 9, "Water" 5, "Air" 3.
ConductivityList porousList(const QStringList& fluids)
{
    ConductivityList list;
    for (const QString& fluid : fluids) {
        ConductivityProperty p = block(QStringLiteral("Thermal:Parameter None\nThermal:Conductivity ") +
                                       QString::number(fluid.size()));
        p.setName(fluid);
        list.add(p);
    }
    return list;
}

TEST(ConductivityWidgetTest, KindSetsPrefixUnitCaptionsAndHeaders)
{
    ConductivityWidget thermal(QString(), QStringLiteral("Thermal Conductivity"), QStringLiteral("None;Temperature"));
    ConductivityWidget electrical(QString(), QStringLiteral("Electrical Conductivity"),
                                  QStringLiteral("None;Temperature"));
    // isVisible is true only once the top-level widget is shown, while isHidden also works on a
    // page never shown. The electrical page needs no show because only its texts are read.
    thermal.show();
    EXPECT_EQ(thermal.unitText(), QStringLiteral("W/(m K)"));
    EXPECT_EQ(electrical.kindPrefix(), QStringLiteral("Electrical"));
    EXPECT_EQ(electrical.unitText(), QStringLiteral("S/m"));
    EXPECT_EQ(thermal.valueInput(0)->label->text(), QStringLiteral("Thermal Conductivity [W/(m K)]"));
    EXPECT_TRUE(thermal.valueInput(1)->isHidden());

    // Index 2 is the orthotropic type, the one that uses all three value fields.
    thermal.typeInput()->setCurrentIndex(2);
    EXPECT_EQ(thermal.valueInput(2)->label->text(), QStringLiteral("Thermal Transversal Conductivity 2 [W/(m K)]"));
    EXPECT_TRUE(thermal.valueInput(2)->isVisible());

    thermal.reset();
    thermal.typeInput()->setCurrentIndex(2);
    thermal.parameterInput()->setCurrentIndex(1);
    // One temperature column plus three conductivities. The isotropic type further down needs only
    // one conductivity and so two columns.
    ASSERT_EQ(thermal.table()->innerTable->columnCount(), 4);
    EXPECT_EQ(thermal.table()->innerTable->horizontalHeaderItem(3)->text(), QStringLiteral("Trans. Conductivity 2 [W/(m K)]"));
    EXPECT_TRUE(thermal.valueInput(0)->isHidden());
    // After a reset the table holds one row of "0.0" in its first two columns.
    EXPECT_EQ(thermal.table()->innerTable->rowCount(), 1);
    EXPECT_EQ(cell(thermal.table(), 0, 1), QStringLiteral("0.0"));
    // The reset came while the table had two columns; the ones added by the change to the
    // orthotropic type start without text.
    EXPECT_EQ(cell(thermal.table(), 0, 2), QString());
    thermal.typeInput()->setCurrentIndex(0);
    ASSERT_EQ(thermal.table()->innerTable->columnCount(), 2);
    EXPECT_EQ(thermal.table()->innerTable->horizontalHeaderItem(1)->text(), QStringLiteral("Thermal Conductivity [W/(m K)]"));
}

// The edited block in each form, with the keys of the stored block.
TEST(ConductivityWidgetTest, EditedPropertyTakesEachFormsValues)
{
    ConductivityWidget page(QString(), QStringLiteral("Electrical Conductivity"), QStringLiteral("None;Temperature"));
    page.typeInput()->setCurrentIndex(2);
    type(page.valueInput(0), QStringLiteral("1"));
    type(page.valueInput(1), QStringLiteral("2"));
    type(page.valueInput(2), QStringLiteral("3.123456789012"));
    ConductivityProperty p = page.editedProperty();
    EXPECT_EQ(p.type(), QStringLiteral("Orthotropic"));
    EXPECT_EQ(p.state(), PropertyState::FixedTemp);
    EXPECT_EQ(p.unit(), QStringLiteral("S/m"));
    // A page that was never given a block hands out its edits under this name.
    EXPECT_EQ(p.name(), QStringLiteral("Undefined"));
    EXPECT_DOUBLE_EQ(p.value(1), 2.0);
    // Through the 10-digit text form.
    EXPECT_DOUBLE_EQ(p.value(2), 3.123456789);

    page.typeInput()->setCurrentIndex(1);
    page.parameterInput()->setCurrentIndex(1);
    page.table()->setRowCount(3);
    // Temperature, in-direction and orthogonal value per row. The last row lacks its orthogonal
    // value, so the columns yield lists of 3, 3 and 2 numbers.
    const char* rows[3][3] = {{"0", "10", "1"}, {"50", "20", "2"}, {"100", "30", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            setCell(page.table(), r, c, QString::fromLatin1(rows[r][c]));
    p = page.editedProperty();
    EXPECT_EQ(p.type(), QStringLiteral("TransverseIsotropic"));
    EXPECT_EQ(p.state(), PropertyState::TempRange);
    // The empty cell cuts the table to the shortest list.
    const ConductivityProperty::Table& table = p.table().table();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].first, 50.0);
    // The transverse isotropic type has a single orthogonal value, which fills both the second and
    // the third place: the row 50, 20, 2 becomes 20, 2, 2 at 50 degrees.
    EXPECT_EQ(table[1].second, (ConductivityProperty::Values{20.0, 2.0, 2.0}));
}

TEST(ConductivityWidgetTest, SetCurrentShowsValuesOrExactlyTheRows)
{
    ConductivityWidget page(QString(), QStringLiteral("Thermal Conductivity"), QStringLiteral("None;Temperature"));
    page.setCurrent(block(QStringLiteral("Thermal:Parameter None\nThermal:Type TransverseIsotropic\n"
                                         "Thermal:Conductivity:InDirection 4\nThermal:Conductivity:Orthogonal 5")));
    EXPECT_EQ(page.parameterInput()->currentIndex(), 0);
    EXPECT_EQ(page.typeInput()->getCurrentKey(), QStringLiteral("TransverseIsotropic"));
    EXPECT_EQ(page.valueInput(0)->text(), QStringLiteral("4"));
    EXPECT_EQ(page.valueInput(1)->text(), QStringLiteral("5"));
    EXPECT_TRUE(page.valueInput(2)->isHidden());
    // The hidden third field is filled too, with the orthogonal value 5 that the second field
    // shows.
    EXPECT_EQ(page.valueInput(2)->text(), QStringLiteral("5"));

    page.setCurrent(block(QStringLiteral("Thermal:Parameter Temperature\nThermal:Temperature 20\n"
                                         "Thermal:Conductivity 0.123456789")));
    EXPECT_EQ(page.parameterInput()->currentIndex(), 1);
    ASSERT_EQ(page.table()->innerTable->rowCount(), 1);
    // Cells show six significant digits, so 0.123456789 reads 0.123457.
    EXPECT_EQ(cell(page.table(), 0, 1), QStringLiteral("0.123457"));
    page.setCurrent(block(QStringLiteral("Thermal:Parameter Temperature\nThermal:Type Orthotropic\n"
                                         "Thermal:Temperature 1,2,3\nThermal:Conductivity:InDirection 1,1,1\n"
                                         "Thermal:Conductivity:Orthogonal1 2,2,2\n"
                                         "Thermal:Conductivity:Orthogonal2 3,3,9")));
    // The page held a one-row table before; the row count follows the new block, and the differing
    // last value 9 proves that the final row and column arrive.
    ASSERT_EQ(page.table()->innerTable->rowCount(), 3);
    EXPECT_EQ(cell(page.table(), 2, 3), QStringLiteral("9"));
}

TEST(ConductivityWidgetTest, PorousFluidsAreListedSelectedAddedAndRemoved)
{
    ConductivityWidget page(QString(), QStringLiteral("Thermal Conductivity"), QStringLiteral("None;Temperature"));
    page.show();
    ConductivityList list = porousList({"Undefined", "Water", "Air"});
    // Selects "Air" in the list on purpose: the page is expected to ignore this and start with its
    // first remaining fluid.
    list.setCurrentIndex(2);
    page.setProperties(list, QStringLiteral("Porous"));
    // The "Undefined" block goes; the first fluid is shown.
    ASSERT_EQ(page.fluidInput()->count(), 2);
    EXPECT_EQ(page.fluidInput()->currentText(), QStringLiteral("Water"));
    // Five letters in "Water", hence 5.
    EXPECT_EQ(page.valueInput(0)->text(), QStringLiteral("5"));

    // Edits of a fluid not asked for are dropped when another is selected.
    type(page.valueInput(0), QStringLiteral("77"));
    // Switching to "Air" shows its 3, and going back shows 5 again, so the typed 77 never reached
    // the "Water" block.
    page.fluidInput()->setCurrentIndex(1);
    EXPECT_EQ(page.valueInput(0)->text(), QStringLiteral("3"));
    page.fluidInput()->setCurrentIndex(0);
    EXPECT_EQ(page.valueInput(0)->text(), QStringLiteral("5"));

    page.addFluidInput()->setText(QStringLiteral("Oil"));
    page.add();
    EXPECT_EQ(page.addFluidInput()->text(), QString());
    EXPECT_EQ(page.fluidInput()->currentText(), QStringLiteral("Oil"));
    // A new block is a one-row table at 20 degrees.
    EXPECT_EQ(page.parameterInput()->currentIndex(), 1);
    EXPECT_EQ(cell(page.table(), 0, 0), QStringLiteral("20"));
    setCell(page.table(), 0, 1, QStringLiteral("0.15"));
    // Unlike a change of the selected fluid, asking for the properties takes in the edits on the
    // page: the 0.15 typed into the cell is in the "Oil" block without any further step.
    ConductivityList out = page.properties();
    ASSERT_EQ(out.count(), 3);
    // New fluids go to the end, so the order is now Water, Air, Oil.
    EXPECT_EQ(out.entry(2).name(), QStringLiteral("Oil"));
    EXPECT_DOUBLE_EQ(out.entry(2).value(0), 0.15);

    // Removing "Water" at index 0 moves "Air" into its place, and the selection lands on it.
    page.fluidInput()->setCurrentIndex(0);
    page.remove();
    out = page.properties();
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(out.entry(0).name(), QStringLiteral("Air"));
    EXPECT_EQ(page.fluidInput()->currentText(), QStringLiteral("Air"));

    // Refused names leave list and page as they were.
    testing::ModalAnswer answer;
    // The calls open modal boxes that would otherwise block the test, so they run inside the
    // helper, which answers each box and records its title and text.
    answer.run([&] {
        page.addFluidInput()->setText(QStringLiteral("Undefined"));
        page.add();
        page.addFluidInput()->setText(QString());
        page.add();
    });
    // "Air" is selected, so "Oil" collides with the other block and the rename must be refused.
    answer.text = QStringLiteral("Oil");
    answer.run([&] { page.rename(); });
    // The record spans both runs: two refused additions, then the rename prompt and its error.
    EXPECT_EQ(answer.seen, (QStringList{"Add Fluid: You cannot define an 'Undefined' fluid.",
                                        "Name missing!: Please enter a name for the new Fluid.", "Name: New Name:",
                                        "Error: Fluid name already used!"}));
    EXPECT_EQ(page.properties().count(), 2);

    answer.text = QStringLiteral("Argon");
    answer.run([&] { page.rename(); });
    EXPECT_EQ(page.fluidInput()->currentText(), QStringLiteral("Argon"));
    // The rename changes the block in place, leaving it at index 0 ahead of "Oil".
    EXPECT_EQ(page.properties().entry(0).name(), QStringLiteral("Argon"));

    // Adding takes a name already in use: two blocks of that fluid.
    page.addFluidInput()->setText(QStringLiteral("Argon"));
    page.add();
    out = page.properties();
    // Argon, Oil, Argon: unlike renaming, adding does not compare with the names in the list.
    ASSERT_EQ(out.count(), 3);
    EXPECT_EQ(out.entry(2).name(), QStringLiteral("Argon"));
    EXPECT_EQ(page.fluidInput()->count(), 3);
}

TEST(ConductivityWidgetTest, PorousListWithoutFluidsHidesTheBlockAndOtherTypesTheFluids)
{
    ConductivityWidget page(QString(), QStringLiteral("Thermal Conductivity"), QStringLiteral("None;Temperature"));
    page.show();
    // The only block is the "Undefined" one, which a porous list drops, so no fluid is left to
    // select and there is no block to show.
    page.setProperties(porousList({"Undefined"}), QStringLiteral("Porous"));
    EXPECT_EQ(page.fluidInput()->count(), 0);
    EXPECT_TRUE(page.propertyWidget()->isHidden());
    EXPECT_TRUE(page.fluidGroup()->isVisible());

    // The same list under another type keeps its "Undefined" block, shown by the 9 of its
    // nine-letter name, and the fluid controls disappear instead.
    page.setProperties(porousList({"Undefined"}), QStringLiteral("Solid"));
    EXPECT_TRUE(page.fluidGroup()->isHidden());
    EXPECT_TRUE(page.propertyWidget()->isVisible());
    EXPECT_EQ(page.valueInput(0)->text(), QStringLiteral("9"));
}

}  // namespace
}  // namespace tessaro
