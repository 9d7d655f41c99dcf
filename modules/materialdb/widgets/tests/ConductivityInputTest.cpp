/*
 * Tests the conductivity row through its widgets: text and mode are set on the inputs, and the
 * results are read from the record, the settings map and the visible parts. The fixture starts
 * with a manual isotropic record, so the edits are live; the last test replaces it with data-base
 * records.
 */
#include "modules/materialdb/widgets/ConductivityInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class ConductivityInputTest : public ::testing::Test
{
protected:
    ConductivityInputTest()
        : group(nullptr),
          row(&group, QStringLiteral("Thermal Conductivity"), QStringLiteral("Material01:ThermalConductivity"),
              QStringLiteral("W/(m K)"))
    {
        row.addToLayout(new QGridLayout(&page), 0, 0);
        // isVisible is true only while the parent is visible too, so the visibility checks need a
        // shown page.
        page.show();
        ConductivityProperty manual;
        manual.setIsotropic(1.0);
        row.setConductivity(manual);
    }

    // Declaration order matters: the row is built with the group and destroyed before it, and the
    // page with its layout goes last.
    QWidget page;
    InputGroup group;
    ConductivityInput row;
};

TEST_F(ConductivityInputTest, AnIsotropicValueIsMirroredAndStoredInEveryDirection)
{
    QSignalSpy typed(&row, &ConductivityInput::manualConChanged);
    row.valueEdit(0)->setText(QStringLiteral("2.5"));
    EXPECT_GE(typed.count(), 1);
    EXPECT_TRUE(row.valueEdit(0)->isVisible());
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(row.valueEdit(i)->isVisible());
        EXPECT_TRUE(row.valueLabel(i)->isVisible());
        EXPECT_EQ(row.valueLabel(i)->text(), QStringLiteral("2.5"));
    }
    ConductivityProperty k = row.currentConductivity();
    EXPECT_EQ(k.type(), QStringLiteral("Isotropic"));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(k.value(i), 2.5);
}

TEST_F(ConductivityInputTest, TheModeDecidesWhichComponentsAreTyped)
{
    // edits tells which fields are open for typing, stored the three values expected in the
    // record. In mode 1 only 4 and 1.5 are typed and the third direction repeats the second: 4,
    // 1.5, 1.5.
    const struct {
        int mode;
        const char* type;
        bool edits[3];
        double stored[3];
    } cases[] = {
        {1, "TransverseIsotropic", {true, true, false}, {4, 1.5, 1.5}},
        {2, "Orthotropic", {true, true, true}, {4, 1.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The mode is set before typing; both cases use the same row, so the second starts from
        // the first one's values.
        row.modeInput()->setCurrentIndex(c.mode);
        row.valueEdit(0)->setText(QStringLiteral("4"));
        row.valueEdit(1)->setText(QStringLiteral("1.5"));
        if (c.edits[2])
            row.valueEdit(2)->setText(QStringLiteral("0.5"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(row.valueEdit(i)->isVisible(), c.edits[i]) << i;
        SettingsMap map;
        row.write(map);
        EXPECT_EQ(map.getString(QStringLiteral("Material01:ThermalConductivity:Type")), QString::fromLatin1(c.type));
        ConductivityProperty k = row.currentConductivity();
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(k.value(i), c.stored[i]) << i;
    }
}

TEST_F(ConductivityInputTest, TheRecordCheckDecidesAndNamesTheFault)
{
    // setText bypasses an edit's validator, so the value reaches the record check. Asking the
    // group also shows that the row is registered there.
    row.valueEdit(0)->setText(QStringLiteral("-1"));
    QString message;
    EXPECT_FALSE(group.check(message));
    EXPECT_TRUE(message.contains(QStringLiteral("negative conductivity"))) << message.toStdString();
}

TEST_F(ConductivityInputTest, DataBaseRecordsShowTheModeFixedOrHidden)
{
    ConductivityProperty table;
    table.setType(QStringLiteral("TransverseIsotropic"));
    table.setState(PropertyState::TempRange);
    // At 50, midway between the two table rows, the first value is (1 + 3) / 2 = 2 and the second
    // (0.5 + 1.5) / 2 = 1.
    table.setTable({{0.0, {1.0, 0.5, 0.5}}, {100.0, {3.0, 1.5, 1.5}}});
    row.setConductivity(table);
    row.setTemperature(50.0);
    EXPECT_FALSE(row.modeInput()->isVisible());
    EXPECT_TRUE(row.modeInput()->mirror->isVisible());
    EXPECT_EQ(row.valueLabel(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(row.valueLabel(1)->text(), QStringLiteral("1"));
    EXPECT_FALSE(row.valueEdit(0)->isVisible());

    // A property that is not defined shows neither form of the mode, and no range.
    ConductivityProperty none;
    none.setState(PropertyState::NotDefined);
    row.setConductivity(none);
    EXPECT_FALSE(row.modeInput()->isVisible());
    EXPECT_FALSE(row.modeInput()->mirror->isVisible());
    EXPECT_EQ(row.valueLabel(0)->text(), QStringLiteral("not defined"));
    EXPECT_FALSE(row.rangeLabel()->isVisible());
}

}  // namespace
}  // namespace tessaro
