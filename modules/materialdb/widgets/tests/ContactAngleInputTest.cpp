/*
 * Drives a contact-angle row through its edits, flags and settings output, and checks what it
 * shows against what it stores. The fixture gives every test the same starting record: 30 degrees
 * on a solid curved with radius 2.5. Edits and flag changes go into the row, and the results are
 * read back from its widgets, its record, a SettingsMap or the group's check.
 */
#include "modules/materialdb/widgets/ContactAngleInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

class ContactAngleInputTest : public ::testing::Test
{
protected:
    // The page is shown because isVisible() is true only when the ancestors are visible too. The
    // group is declared before the row, so it is built first and outlives the row that points to
    // it.
    ContactAngleInputTest() : group(nullptr), row(&group, QStringLiteral("Material01:ContactAngle"))
    {
        row.addToLayout(new QGridLayout(&page), 0, 0);
        page.show();
        ContactAngleProperty angle;
        angle.setContactAngle(30.0);
        angle.setSolidCurvature(true);
        angle.setSolidCurvatureRadius(2.5);
        row.setContactAngle(angle);
    }

    void type(QLineEdit* edit, const QString& text)
    {
        // setText() does not emit editingFinished by itself, so the signal that ends a user's edit
        // is raised by hand.
        edit->setText(text);
        emit edit->editingFinished();
    }

    QWidget page;
    InputGroup group;
    ContactAngleInput row;
};

TEST_F(ContactAngleInputTest, TheNonWettingAngleIsTheSupplement)
{
    // The two angles add up to 180, so 30 shows as 150 here, and typing 100 on this side below
    // stores 80.
    EXPECT_EQ(row.nonWettingEdit()->text(), QStringLiteral("150"));
    QSignalSpy changed(&row, &ContactAngleInput::contactAngleChanged);
    type(row.nonWettingEdit(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(row.contactAngle().contactAngle(), 80.0);
    EXPECT_EQ(row.wettingEdit()->text(), QStringLiteral("80"));
    type(row.wettingEdit(), QStringLiteral("45"));
    EXPECT_EQ(row.nonWettingEdit()->text(), QStringLiteral("135"));
    // Text that is no number is ignored.
    type(row.wettingEdit(), QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(row.contactAngle().contactAngle(), 45.0);
    // Two valid edits give two signals; the rejected "abc" adds none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ContactAngleInputTest, AStraightSolidHasNoRadius)
{
    EXPECT_TRUE(row.radiusEdit()->isVisible());
    EXPECT_EQ(row.radiusEdit()->text(), QStringLiteral("2.5"));
    row.solidTypeChanged(1);
    // The edit shows 0, but the record keeps its 2.5, which returns once index 0 makes the solid
    // curved again.
    EXPECT_EQ(row.radiusEdit()->text(), QStringLiteral("0"));
    EXPECT_FALSE(row.radiusEdit()->isEnabled());
    SettingsMap map;
    row.write(map);
    EXPECT_EQ(map.getString(QStringLiteral("Material01:ContactAngle:SolidCurvatureType")), QStringLiteral("Straight"));
    EXPECT_FALSE(map.contains(QStringLiteral("Material01:ContactAngle:SolidCurvatureRadius")));
    row.solidTypeChanged(0);
    EXPECT_TRUE(row.radiusEdit()->isEnabled());
    EXPECT_EQ(row.radiusEdit()->text(), QStringLiteral("2.5"));
}

TEST_F(ContactAngleInputTest, PhaseRowsShowTheirMessageAndWriteNotDefined)
{
    const struct {
        bool residual;
        const char* message;
    } cases[] = {{true, "Residual phase"}, {false, "This fluid will be replaced"}};
    for (const auto& c : cases) {
        // Exactly one of the two flags is set in each pass, so each message is seen without the
        // other.
        row.setResidualPhase(c.residual);
        row.setReplacedFluid(!c.residual);
        EXPECT_TRUE(row.messageLabel()->isVisible());
        EXPECT_EQ(row.messageLabel()->text(), QString::fromLatin1(c.message));
        EXPECT_FALSE(row.wettingEdit()->isVisible());
        SettingsMap map;
        row.write(map);
        EXPECT_EQ(map.getString(QStringLiteral("Material01:ContactAngle:ContactAngle")), QStringLiteral("NotDefined"));
    }
    // Keyless, the record itself goes to the current prefix.
    row.setKeyless(true);
    // The replaced-fluid flag from the last pass is still set, yet the keyless row writes its
    // angle of 30 instead of NotDefined.
    SettingsMap map;
    row.write(map);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("ContactAngle")), 30.0);
}

TEST_F(ContactAngleInputTest, AbsentIdsAreHiddenFromTheStartAndTheCheckIsTheRecords)
{
    row.setPresent(false);
    EXPECT_FALSE(row.wettingEdit()->isVisible());
    EXPECT_FALSE(row.messageLabel()->isVisible());
    row.setHideAbsent(false);
    EXPECT_TRUE(row.wettingEdit()->isVisible());
    row.setReadOnly(true);
    EXPECT_FALSE(row.wettingEdit()->isEnabled());

    QString message;
    EXPECT_TRUE(group.check(message));
    ContactAngleProperty obtuse;
    // The setter takes 120 as it is; the limit of 90 is applied when the group is checked.
    obtuse.setContactAngle(120.0);
    row.setContactAngle(obtuse);
    EXPECT_FALSE(group.check(message));
    EXPECT_TRUE(message.contains(QStringLiteral("[0,90]"))) << message.toStdString();
}

}  // namespace
}  // namespace tessaro
