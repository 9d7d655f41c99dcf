/*
 * Drives a wetting-parameter dialog and the interface box inside it through their widgets and
 * through settings maps. The dialog opens on the shared current settings and its OK step writes
 * back to them, so the first test works on that store, while the others build a bare box and need
 * no dialog. Editing an angle updates its mirror, the mode decides which angles are checked and
 * written, and one box's written map is read by a second box to show that nothing is lost.
 */
#include "modules/twophase/dialogs/DynSatDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "modules/twophase/dialogs/YoungLaplaceBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using DynSatDialogTest = testing::DefaultsProjectTest;

TEST_F(DynSatDialogTest, OpensOnTheBuiltInSettingsAndWritesTheChosenSide)
{
    // A reference, not a copy: clickedOk below writes here, and the second dialog opens on the
    // side put here.
    SettingsMap& current = SettingsStore::instance().current;
    {
        // The inner scope ends this dialog before the settings are altered for the next one.
        DynSatDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Wetting Parameters");
        EXPECT_EQ(dialog.fileEdit()->text(), "DynamicSaturation.tsr");
        YoungLaplaceBox* box = dialog.interfaceBox();
        EXPECT_EQ(box->tensionEdit()->text(), "0.07275");
        EXPECT_EQ(box->materialMode(), 0);
        EXPECT_EQ(box->wettingEdit()->text(), "0");
        EXPECT_EQ(box->nonWettingEdit()->text(), "180");
        EXPECT_TRUE(dialog.sideButton(4)->isChecked());
        dialog.sideButton(3)->setChecked(true);
        EXPECT_FALSE(dialog.sideButton(4)->isChecked());
        // A side outside 0..5 keeps the one shown.
        SettingsMap outside = current;
        // The map is a copy, so the side 7 never reaches the store. With the prefix set, Direction
        // lands under Imbuvar:DynamicSaturation.
        outside.setPrefix("Imbuvar:DynamicSaturation");
        outside.put("Direction", 7);
        dialog.readFromMap(outside);
        EXPECT_TRUE(dialog.sideButton(3)->isChecked());
        // Comes after the rejected read, so the stored side must be the chosen 3, neither the
        // initial 4 nor the rejected 7.
        dialog.clickedOk();
    }
    current.setPrefix("Imbuvar:DynamicSaturation");
    EXPECT_EQ(current.getInt("Direction"), 3);
    EXPECT_EQ(current.getString("FileName"), "DynamicSaturation.tsr");
    EXPECT_EQ(current.getString("MaterialMode"), "CONSTANT_CA");
    EXPECT_DOUBLE_EQ(current.getDouble("SurfaceTension"), 0.07275);
    // Without this the full key put next would be taken relative to the prefix that is still set.
    current.resetPrefix();

    // Without a valid side none is shown and 0 is written; a wetting angle
    // of 95 is refused.
    current.put("Imbuvar:DynamicSaturation:Direction", 7);
    // Unlike the read above, there is no earlier side to keep when a new dialog meets the 7, so
    // all six buttons stay off.
    DynSatDialog dialog;
    for (int d = 0; d < 6; ++d)
        EXPECT_FALSE(dialog.sideButton(d)->isChecked()) << d;
    // No prefix is set on this map, so writeToMap leaves its keys at the top level and Direction
    // is read back bare.
    SettingsMap written;
    dialog.writeToMap(written);
    EXPECT_EQ(written.getInt("Direction"), 0);
    dialog.interfaceBox()->wettingEdit()->setText("95");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Wetting phase contact angle must be in the interval [0,90].");
}

TEST_F(DynSatDialogTest, InterfaceBoxMirrorsAnglesAndChecksEachMode)
{
    // A bare box starts at 40 degrees; in the dialog the same field showed 0, because the dialog
    // had read its own settings into it.
    YoungLaplaceBox box;
    // The built-in capillary pressure values until settings are read.
    EXPECT_EQ(box.wettingEdit()->text(), "40");
    EXPECT_EQ(box.rowWettingEdit(7)->text(), "40");
    // setText raises textChanged but not textEdited, so the mirror has to follow changes made by
    // code as well: 180 - 30 = 150.
    box.wettingEdit()->setText("30");
    EXPECT_EQ(box.nonWettingEdit()->text(), "150");
    // The mirror works in the other direction too: 180 - 100 = 80 goes into the wetting field of
    // the same row.
    box.rowNonWettingEdit(5)->setText("100");
    EXPECT_EQ(box.rowWettingEdit(5)->text(), "80");

    const struct
    {
        int mode;
        const char* angle;
        bool passes;
        const char* message;
    } cases[] = {
        {0, "0", true, ""},
        {0, "90", true, ""},
        {0, "90.5", false, "Wetting phase contact angle must be in the interval [0,90]."},
        {1, "90.5", false, "All wetting phase contact angles must be in the interval [0,90]."},
        {2, "-1", false, "All wetting phase contact angles must be in the interval [0,90]."},
        {1, "90", true, ""},
    };
    // The single field and row 15 get the same angle, so the mode alone decides which one is
    // judged, and the wording shows which it was. Row 15 is the last in the array, so the check
    // has to reach the end of the table. Both 0 and 90 pass, as the interval is closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.angle);
        box.modeCombo()->setCurrentIndex(c.mode);
        box.wettingEdit()->setText(c.angle);
        box.rowWettingEdit(15)->setText(c.angle);
        QString message;
        EXPECT_EQ(box.check(message), c.passes);
        EXPECT_EQ(message, c.message);
    }
    // The last case left valid angles of 90 in mode 1, so the empty tension is what makes the
    // check fail.
    box.tensionEdit()->clear();
    QString message;
    EXPECT_FALSE(box.check(message));
    EXPECT_EQ(message, "Interfacial / Surface tension must be positive.");
}

TEST_F(DynSatDialogTest, InterfaceBoxRowAnglesKeepTheirDigits)
{
    // The mirrored angle is shown with 6 digits; deriving the entered one
    // back from it would round what was typed or read.
    YoungLaplaceBox box;
    box.modeCombo()->setCurrentIndex(1);
    // 180 - 12.3456 is 167.6544, shown as 167.654. Mirroring that back would give 12.346, so an
    // update must not return to the field it came from.
    box.rowWettingEdit(2)->setText("12.3456");
    EXPECT_EQ(box.rowWettingEdit(2)->text(), "12.3456");
    EXPECT_EQ(box.rowNonWettingEdit(2)->text(), "167.654");
    box.rowNonWettingEdit(3)->setText("100");
    EXPECT_EQ(box.rowWettingEdit(3)->text(), "80");

    SettingsMap stored;
    stored.put("SurfaceTension", 0.07);
    stored.put("MaterialMode", "MULTIPLE_CA_SCHULZ");
    // The ID is padded to two digits, giving ContactAngle01 to ContactAngle15. ID 0 is the pore
    // and has no angle.
    for (int id = 1; id < 16; ++id)
        stored.put(QStringLiteral("ContactAngle%1").arg(id, 2, 10, QLatin1Char('0')), 33.3333);
    YoungLaplaceBox other;
    other.read(stored);
    SettingsMap written;
    other.write(written);
    // 180 - 33.3333 is shown as 146.667, and going back from there would yield 33.333. The
    // comparison is tight enough to notice that loss.
    EXPECT_DOUBLE_EQ(written.getDouble("ContactAngle07"), 33.3333);
    EXPECT_EQ(other.rowNonWettingEdit(7)->text(), "146.667");
}

TEST_F(DynSatDialogTest, InterfaceBoxModesWriteTheirKeysAndReadThemBack)
{
    YoungLaplaceBox box;
    box.modeCombo()->setCurrentIndex(1);
    // isHidden looks at the widget's own hidden flag. isVisible would be false throughout, since
    // the box is never shown.
    EXPECT_FALSE(box.materialTable()->isHidden());
    EXPECT_TRUE(box.wettingEdit()->isHidden());
    EXPECT_TRUE(box.rowShapeCombo(1)->isHidden());
    box.modeCombo()->setCurrentIndex(2);
    EXPECT_FALSE(box.rowShapeCombo(1)->isHidden());
    box.rowShapeCombo(3)->setCurrentIndex(1);
    EXPECT_FALSE(box.rowRadiusEdit(3)->isEnabled());
    box.rowRadiusEdit(4)->setText("2.5");
    box.rowWettingEdit(4)->setText("25");

    SettingsMap map;
    box.write(map);
    EXPECT_EQ(map.getString("MaterialMode"), "MULTIPLE_CA_RNVK");
    // A straight row stores this word under the key that holds a number for a curved row, as for
    // ID 4 on the next line.
    EXPECT_EQ(map.getString("CurvatureRadius03"), "straight");
    EXPECT_DOUBLE_EQ(map.getDouble("CurvatureRadius04"), 2.5);
    EXPECT_DOUBLE_EQ(map.getDouble("ContactAngle04"), 25.0);
    EXPECT_FALSE(map.contains("ContactAngle"));
    EXPECT_FALSE(map.contains("CurvatureRadius00"));
    EXPECT_FALSE(map.contains("ContactAngle00"));

    YoungLaplaceBox other;
    other.read(map);
    EXPECT_EQ(other.materialMode(), 2);
    EXPECT_EQ(other.rowShapeCombo(3)->currentIndex(), 1);
    // The word carries no number, so reading it fills the radius with 0.0 and locks the field
    // again.
    EXPECT_EQ(other.rowRadiusEdit(3)->text(), "0.0");
    EXPECT_FALSE(other.rowRadiusEdit(3)->isEnabled());
    EXPECT_EQ(other.rowRadiusEdit(4)->text(), "2.5");
    EXPECT_EQ(other.rowNonWettingEdit(4)->text(), "155");

    // No or an unknown mode word: one angle for all.
    for (const char* word : {"", "SOMETHING"}) {
        SCOPED_TRACE(word);
        SettingsMap plain;
        plain.put("SurfaceTension", 0.05);
        plain.put("ContactAngle", 12.0);
        if (*word)
            plain.put("MaterialMode", QString::fromLatin1(word));
        // On the first pass the box is still in mode 2 from the read above, so mode 0 afterwards
        // means a real fallback and not a mode left as it was.
        other.read(plain);
        EXPECT_EQ(other.materialMode(), 0);
        EXPECT_EQ(other.wettingEdit()->text(), "12");
        SettingsMap out;
        other.write(out);
        EXPECT_EQ(out.getString("MaterialMode"), "CONSTANT_CA");
        EXPECT_FALSE(out.contains("ContactAngle01"));
    }
}

}  // namespace
}  // namespace tessaro
