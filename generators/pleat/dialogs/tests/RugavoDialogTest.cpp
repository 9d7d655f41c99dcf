/*
 * Drives the pleat dialog through its widgets and checks what it shows, what it refuses and what
 * it leaves in the settings. The tests share the maps of the SettingsStore singleton. A dialog
 * reads the current map when it is built, so stored values are changed before that, and a block is
 * emptied before OK so that keys found afterwards must have been written by it. Expected numbers
 * come from the built-in blocks, mostly in millimetres, or from the geometry functions. One test
 * passes the stored block on to RugavoCmd to show that the command and the dialog agree.
 */
#include "generators/pleat/dialogs/RugavoDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "generators/pleat/PleatGeometry.h"
#include "generators/pleat/commands/RugavoCmd.h"
#include "generators/pleat/widgets/PleatShapePreview.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Names the support on each side by a code, 0 for netting, 1 for weave and 2 for none, in the
// order the dialog's constructor takes them.
struct Pair
{
    int inner, outer;
    const char* name;
};

// The three kinds on two sides give nine pairs. Each name is the dialog's command name and also
// the prefix of its settings block.
const Pair allPairs[] = {
    {0, 0, "Rugavo:InnerNetting-OuterNetting"}, {0, 1, "Rugavo:InnerNetting-OuterWeave"},
    {0, 2, "Rugavo:InnerNetting-None"},         {1, 0, "Rugavo:InnerWeave-OuterNetting"},
    {1, 1, "Rugavo:InnerWeave-OuterWeave"},     {1, 2, "Rugavo:InnerWeave-None"},
    {2, 0, "Rugavo:None-OuterNetting"},         {2, 1, "Rugavo:None-OuterWeave"},
    {2, 2, "Rugavo:None-None"},
};

class RugavoDialogTest : public testing::DefaultsProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }
    static SettingsMap& builtin() { return SettingsStore::instance().builtinDefaults; }

    // The colon is part of the prefix, so a block whose name merely begins with this one is not
    // mixed in.
    static QStringList blockKeys(SettingsMap& map, const QString& block)
    {
        QStringList keys;
        for (const QString& key : map.keys(true))
            if (key.startsWith(block + QLatin1Char(':')))
                keys.push_back(key);
        return keys;
    }

    // The keys are collected before the loop, so the map does not change while it is being walked.
    static void removeBlock(const QString& block)
    {
        for (const QString& key : blockKeys(current(), block))
            current().remove(key);
    }

    // setText emits textChanged when the text differs, so the dialog's slots have run by the time
    // this returns.
    static void type(QLineEdit* field, const QString& text) { field->setText(text); }

    // The message of the first failing check, empty when all pass.
    static QString firstFailure(RugavoDialog& dialog)
    {
        // extraCheck does not touch the message when it passes, so a text left from an earlier
        // call is cleared first.
        dialog.message.clear();
        return dialog.extraCheck() ? QString() : dialog.message;
    }
};

// Numbers compare as numbers (the fields round to 6 digits and divide by
// the unit factor), everything else as text.
void expectSameValue(const QString& key, const QString& written, const QString& stored)
{
    // Lists are held as text with commas, such as 0.0002,0.0002,0,0,0, so a single number is
    // treated as a list of one.
    const QStringList a = written.split(QLatin1Char(',')), b = stored.split(QLatin1Char(','));
    // A fatal failure returns from this helper only; that keeps the loop from indexing past the
    // shorter list, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << key.toStdString() << ": " << written.toStdString();
    for (int i = 0; i < a.size(); ++i) {
        bool okA = false, okB = false;
        const double x = a[i].toDouble(&okA), y = b[i].toDouble(&okB);
        // For lengths in metres, which are far below 1, the tolerance is an absolute 1e-12; above
        // 1 it grows with the value.
        if (okA && okB)
            EXPECT_NEAR(x, y, 1e-12 * std::max(1.0, std::abs(y))) << key.toStdString();
        else
            EXPECT_EQ(a[i], b[i]) << key.toStdString();
    }
}

// Opens each pair on its defaults, presses OK and expects the same block back. The values pass
// through the field texts on the way, so scaling and rounding are covered in both directions.
TEST_F(RugavoDialogTest, EveryBuiltInBlockComesBackOnOk)
{
    for (const Pair& p : allPairs) {
        SCOPED_TRACE(p.name);
        const QString block = QString::fromLatin1(p.name);
        const QStringList keys = blockKeys(builtin(), block);
        // Without this a misspelt or empty block would pass, as the loop over its keys would
        // compare nothing.
        ASSERT_GE(keys.size(), 20);
        RugavoDialog dialog(p.inner, p.outer);
        EXPECT_EQ(dialog.commandName(), block);
        EXPECT_EQ(dialog.windowTitle(), "Pleat Options");
        // The dialog has read its values by now, so emptying the block does not affect it, and a
        // key found after OK comes from writeToMap.
        removeBlock(block);
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();
        for (const QString& key : keys) {
            // The blocks hold the wire materials of both supports; only a
            // present support's are the dialog's to write.
            const bool missingWire = (p.inner == 2 && key.contains(QStringLiteral("WireMaterial1:")))
                                     || (p.outer == 2 && key.contains(QStringLiteral("WireMaterial2:")));
            if (missingWire) {
                EXPECT_FALSE(current().contains(key)) << key.toStdString();
                continue;
            }
            ASSERT_TRUE(current().contains(key)) << key.toStdString();
            if (key.endsWith(QStringLiteral(":WeaveType"))) {
                // Only a weave's combo takes its element; the others give 0.
                std::vector<std::int32_t> types = builtin().getIntVector(key);
                // Pads a shorter list to two entries, as readFromMap does.
                types.resize(2);
                for (int s = 0; s < 2; ++s)
                    types[s] = (s == 0 ? p.inner : p.outer) == 1 ? types[s] : 0;
                EXPECT_EQ(current().getIntVector(key), types);
                continue;
            }
            expectSameValue(key, current().getString(key), builtin().getString(key));
        }
        EXPECT_EQ(current().getString(block + ":SaveOrientation"), "0");
        EXPECT_EQ(current().getString(block + ":SaveAsTAD"), "1");
        // The numeric lists appear when either support is present, a wire material only together
        // with its own support.
        const bool anySupport = p.inner != 2 || p.outer != 2;
        EXPECT_EQ(current().contains(block + ":InnerWirePitch"), anySupport);
        EXPECT_EQ(current().contains(block + ":WeaveType"), anySupport);
        EXPECT_EQ(current().contains(block + ":InnerWireMaterial1:Name"), p.inner != 2);
        EXPECT_EQ(current().contains(block + ":OuterWireMaterial2:Name"), p.outer != 2);
    }
}

// Checks that the widgets match the kinds of support: which tabs exist, whether a depth can be
// suggested, and which fields can be edited.
TEST_F(RugavoDialogTest, TabsAndSupportRowsFollowThePair)
{
    struct Case
    {
        int inner, outer;
        QStringList tabs;
    };
    const Case cases[] = {
        {2, 2, {"Domain", "General", "Pleat Shape"}},
        {1, 0, {"Domain", "General", "Pleat Shape", "Inner Support Weave", "Outer Support Netting", "Expert"}},
        {2, 1, {"Domain", "General", "Pleat Shape", "Outer Support Weave", "Expert"}},
    };
    for (const Case& c : cases) {
        RugavoDialog dialog(c.inner, c.outer);
        SCOPED_TRACE(dialog.commandName().toStdString());
        QStringList tabs;
        for (int i = 0; i < dialog.tabs->count(); ++i)
            tabs << dialog.tabs->tabText(i);
        EXPECT_EQ(tabs, c.tabs);
        const bool anySupport = c.inner != 2 || c.outer != 2;
        EXPECT_EQ(dialog.suggestButton->isEnabled(), anySupport);
        EXPECT_EQ(dialog.overlapMaterial->isHidden(), !anySupport);
    }

    // A weave always shows 90 degrees and keeps its stored weave type.
    const QString block = QStringLiteral("Rugavo:InnerWeave-OuterNetting:");
    // Stored before the dialog is built, which is when it reads them. The 45 belongs to the weave
    // and must give way to 90, while the 60 of the netting is kept.
    current().put(block + "Angle", std::vector<double>{45.0, 60.0});
    current().put(block + "WeaveType", std::vector<std::int32_t>{2, 0});
    RugavoDialog dialog(1, 0);
    EXPECT_EQ(dialog.supports[0].angle->text(), "90");
    EXPECT_FALSE(dialog.supports[0].angle->isEnabled());
    EXPECT_EQ(dialog.supports[0].weaveType->currentIndex(), 2);
    EXPECT_EQ(dialog.supports[1].angle->text(), "60");
    EXPECT_TRUE(dialog.supports[1].angle->isEnabled());

    // The inward aperture row is greyed whole, the outward one only in its field.
    for (const auto& w : dialog.supports) {
        // Row 4 holds the inward aperture and row 9 the outward one. The widgets in columns 0 and
        // 2 tell a wholly greyed row from one where just the field is disabled.
        auto* grid = qobject_cast<QGridLayout*>(w.group->layout());
        ASSERT_NE(grid, nullptr);
        const auto enabled = [grid](int row, int column) {
            return grid->itemAtPosition(row, column)->widget()->isEnabled();
        };
        EXPECT_FALSE(w.inAperture->isEnabled());
        EXPECT_FALSE(enabled(4, 0));
        EXPECT_FALSE(enabled(4, 2));
        EXPECT_FALSE(w.outAperture->isEnabled());
        EXPECT_TRUE(enabled(9, 0));
        EXPECT_TRUE(enabled(9, 2));
    }
}

// Each case breaks one rule, or tries one value that is let through, and compares the first
// message. As extraCheck stops at the first failure, the table also pins which rule speaks when a
// change breaks several.
TEST_F(RugavoDialogTest, ChecksRefuseInOrderWithTheirMessages)
{
    const QString deg = degreeSign();
    struct Case
    {
        const char* change;
        // A lambda without captures converts to this plain function pointer, which keeps the table
        // a simple array.
        void (*apply)(RugavoDialog&);
        // Left empty when the change has to pass the checks.
        QString message;
    };
    // The default InnerNetting-OuterWeave block in mm passes every check.
    const Case cases[] = {
        {"inflow -1", [](RugavoDialog& d) { type(d.inflowField, "-1"); }, "The Inflow Region value must be positive"},
        {"outflow -1", [](RugavoDialog& d) { type(d.outflowField, "-1"); },
         "The Outflow Region value must be positive"},
        {"used layer -0.1", [](RugavoDialog& d) { type(d.layerThicknessFields[0], "-0.1"); },
         "The layer thickness value must be positive"},
        {"top radius 0.1", [](RugavoDialog& d) { type(d.topRadiusField, "0.1"); },
         "The pleat radius must be at least half the medium thickness (0.2)."},
        {"bottom radius 0.1", [](RugavoDialog& d) { type(d.bottomRadiusField, "0.1"); },
         "The pleat radius must be at least half the medium thickness (0.2)."},
        {"voxel length 0", [](RugavoDialog& d) { type(d.voxelLengthField, "0"); },
         "The Voxel Length value must be positive"},
        {"height 1.4", [](RugavoDialog& d) { type(d.heightField, "1.4"); },
         "The Height value must be larger than the Top Radius value + the Bottom Radius value + the Medium "
         "Thickness value"},
        {"top length -1", [](RugavoDialog& d) { type(d.topLengthField, "-1"); },
         "The Top Length value must be positive"},
        {"depth 0", [](RugavoDialog& d) { type(d.depthField, "0"); }, "The Depth value must be positive"},
        {"inner wires angle 0", [](RugavoDialog& d) { type(d.supports[0].angle, "0"); },
         "The Wires Angle must be between 0" + deg + " and 180" + deg + "."},
        {"inner tilt 50", [](RugavoDialog& d) { type(d.supports[0].tilt, "50"); },
         "The Tilt Angle is not in the allowed range"},
        {"inner inward pitch 0", [](RugavoDialog& d) { type(d.supports[0].inPitch, "0"); },
         "The Inward Wire Pitch value must be positive"},
        {"inner outward pitch 0", [](RugavoDialog& d) { type(d.supports[0].outPitch, "0"); },
         "The Outward Wire Pitch value must be positive"},
        {"outer weft pitch 0", [](RugavoDialog& d) { type(d.supports[1].outPitch, "0"); },
         "The Weave Pitch value must be positive"},
        {"outer warp pitch 0 is not checked", [](RugavoDialog& d) { type(d.supports[1].inPitch, "0"); }, ""},
        {"outer diameter -0.1", [](RugavoDialog& d) { type(d.supports[1].perOuter, "-0.1"); },
         "The Wire Diameter value must be positive"},
        {"medium overlap above the diameter", [](RugavoDialog& d) { type(d.supports[1].mediaOverlap, "0.3"); },
         "The Medium-Netting overlap must be in the range 0 - Outward Wire Diameter out-of-Plane"},
        {"wire overlap above the inward diameter",
         [](RugavoDialog& d) {
             // The outward diameter is raised so that it is not the limit: 0.25 is below 0.5 but
             // above the inward 0.2, so the inward wire must cause the refusal.
             type(d.supports[0].perOuter, "0.5");
             type(d.supports[0].wireOverlap, "0.25");
         },
         "The Wires Overlap must be in the range 0 - smaller Diameter out-of-Plane"},
        {"bend 1.5", [](RugavoDialog& d) { type(d.supports[1].bend, "1.5"); },
         "The Bend Relative  Position must be in the range 0 to 1"},
        {"voxel length 0.0001 mm", [](RugavoDialog& d) { type(d.voxelLengthField, "0.0001"); },
         "NX must be between 1 and 10000"},
        {"depth 2000 mm", [](RugavoDialog& d) { type(d.depthField, "2000"); }, "NY must be between 1 and 10000"},
        {"outflow 500 mm", [](RugavoDialog& d) { type(d.outflowField, "500"); }, "NZ must be between 1 and 10000"},
        // A blank field reads 0.
        {"blank depth", [](RugavoDialog& d) { type(d.depthField, ""); }, "The Depth value must be positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Resets the whole map before the dialog reads it, so a case does not depend on the ones
        // before it.
        current() = builtin();
        RugavoDialog dialog(0, 1);
        // The untouched block must pass, otherwise the message checked below might not come from
        // the change.
        ASSERT_EQ(firstFailure(dialog), "");
        c.apply(dialog);
        EXPECT_EQ(firstFailure(dialog), c.message);
    }
}

// A refused OK must leave the dialog open for correction and the settings as they were. The tiny
// voxel length is a valid number in itself, so the refusal comes from the count.
TEST_F(RugavoDialogTest, RefusedOkShowsTheMessageAndWritesNothing)
{
    RugavoDialog dialog(0, 0);
    type(dialog.voxelLengthField, "0.0001");
    // The count shows its limit, the size label the limit times the voxel length.
    EXPECT_EQ(dialog.countBoxes[0]->value(), 10000);
    // 10000 voxels of 0.0001 mm are 1 mm; the size follows the limited count in the box, not the
    // true one.
    EXPECT_EQ(dialog.countSizeLabels[0]->text(), "1 mm");
    // With the block empty, any key found after the refused OK could only have been written by it.
    removeBlock(dialog.commandName());
    // Set up before OK so that it catches the warning box.
    testing::BoxLog boxes;
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.text(), testing::BoxLog::box("Warning", "Wrong Choice of Parameters",
                                                 "NX must be between 1 and 10000"));
    EXPECT_TRUE(blockKeys(current(), dialog.commandName()).isEmpty());
}

// The slot replaces the text while it is being set, so the limit can be read back at once. One
// value lies above the range, one below, and one inside it must stay as typed.
TEST_F(RugavoDialogTest, OpeningAngleIsClampedAsTyped)
{
    RugavoDialog dialog(2, 2);
    for (const auto& [typed, shown] : {std::pair{"120", "90"}, std::pair{"-30", "-20"}, std::pair{"45", "45"}}) {
        type(dialog.openingAngleField, typed);
        EXPECT_EQ(dialog.openingAngleField->text(), shown) << typed;
    }
}

// Switching the unit changes the numbers shown but not the lengths stored. The first dialog goes
// from millimetres to micrometres and is saved; the second opens on a stored metre unit.
TEST_F(RugavoDialogTest, UnitSwitchRescalesTheFieldsAndKeepsTheMetres)
{
    const QString block = QStringLiteral("Rugavo:InnerNetting-OuterNetting");
    {
        RugavoDialog dialog(0, 0);
        EXPECT_EQ(dialog.unitBox->currentIndex(), 1);
        EXPECT_EQ(dialog.heightField->text(), "8");
        EXPECT_EQ(dialog.topRadiusUnit->text(), "mm (>= media thick. / 2.0)");
        EXPECT_EQ(dialog.layerUnitLabels[0]->text(), "mm");
        EXPECT_EQ(dialog.preview->xCaption(), "width [mm]");

        // From millimetres to micrometres a length grows by 1000, so 8 becomes 8000 and the pitch
        // of 2 becomes 2000. Tilt and relative bend have no such unit and must keep their numbers.
        dialog.unitBox->setCurrentIndex(2);
        EXPECT_EQ(dialog.heightField->text(), "8000");
        EXPECT_EQ(dialog.supports[1].outPitch->text(), "2000");
        EXPECT_EQ(dialog.supports[0].tilt->text(), "0");
        EXPECT_EQ(dialog.supports[0].bend->text(), "0.5");
        EXPECT_EQ(dialog.layerUnitLabels[0]->text(), micrometreText());
        EXPECT_EQ(dialog.preview->yCaption(), "height [" + micrometreText() + "]");
        // Taken before the block is emptied, so the stored metres can be compared with those
        // written after the switch.
        const SettingsMap before = current();
        removeBlock(block);
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();
        EXPECT_EQ(current().getInt(block + ":Unit"), 2);
        for (const char* key : {"PleatHeight", "VoxelLength", "OuterWirePitch", "MediaThickness", "PleatDepth"})
            expectSameValue(key, current().getString(block + ":" + key),
                            const_cast<SettingsMap&>(before).getString(block + ":" + key));
    }
    // A stored metre unit leaves the combo where it starts: the labels keep
    // what they were built with.
    current().put(block + ":Unit", 0);
    // As the combo does not change, unitsChanged does not run, and the radius label stays a plain
    // m without its hint. The fields are still right because readFromMap scales them itself, here
    // by 1.
    RugavoDialog dialog(0, 0);
    EXPECT_EQ(dialog.heightField->text(), "0.008");
    EXPECT_EQ(dialog.topRadiusUnit->text(), "m");
    EXPECT_EQ(dialog.preview->xCaption(), "width [m]");
}

// Follows one dialog through a chain of edits, so the order matters: each step starts from the
// values the previous one left.
TEST_F(RugavoDialogTest, CountsAndPreviewFollowTheShapeFields)
{
    RugavoDialog dialog(2, 2);
    // The built-in block: 8 mm high, two 0.2 mm layers, radii 1 and 0.5 mm,
    // top length 0.5 mm, opening 10 degrees, 40 um voxels, 1 mm deep.
    const double f = 5.0 * M_PI / 180.0;
    // The arguments mirror updateCountX: the half angle is 5 degrees, the top radius goes in less
    // half the 0.4 mm medium and the bottom radius plus half of it, so 0.3 and 1.2 mm.
    const int nx = computePleatNX(8e-3, 4e-4, 4e-5, 5e-4 - 2e-4, 1e-3 + 2e-4, f, 5e-4);
    EXPECT_EQ(dialog.countX(), nx);
    // 1 / 0.04 is 25 voxels in depth, and 8 / 0.04 is 200 in height with nothing added for inflow
    // or outflow.
    EXPECT_EQ(dialog.countY(), 25);
    EXPECT_EQ(dialog.countZ(), 200);
    EXPECT_EQ(dialog.countBoxes[0]->value(), nx);
    EXPECT_EQ(dialog.countSizeLabels[2]->text(), "8 mm");
    EXPECT_EQ(dialog.mediumThicknessField->text(), "0.4");
    ASSERT_FALSE(dialog.outline().empty());
    EXPECT_FALSE(dialog.preview->noteShown());
    EXPECT_DOUBLE_EQ(dialog.preview->xMax(), nx * 0.04);
    EXPECT_DOUBLE_EQ(dialog.preview->yMax(), 8.0);

    // A height change redraws and recounts.
    type(dialog.heightField, "10");
    // 10 / 0.04 is 250; the voxel length has not changed yet.
    EXPECT_EQ(dialog.countZ(), 250);
    EXPECT_DOUBLE_EQ(dialog.preview->yMax(), 10.0);
    double top = 0.0;
    for (const auto& point : dialog.outline())
        top = std::max(top, point.second);
    // The outline is in the displayed unit, so its highest point equals the 10 in the height
    // field.
    EXPECT_NEAR(top, 10.0, 1e-9);

    // A voxel length of 0 keeps the counts; a new one recounts without a redraw.
    const double drawnWidth = dialog.preview->xMax();
    EXPECT_DOUBLE_EQ(drawnWidth, dialog.countX() * 0.04);
    type(dialog.voxelLengthField, "0");
    EXPECT_EQ(dialog.countZ(), 250);
    type(dialog.voxelLengthField, "0.05");
    // 10 / 0.05 is 200, and 1 / 0.05 is 20 for the depth.
    EXPECT_EQ(dialog.countZ(), 200);
    EXPECT_EQ(dialog.countY(), 20);
    EXPECT_DOUBLE_EQ(dialog.preview->xMax(), drawnWidth);

    // A radius below half the thickness cannot be drawn; correcting it can.
    type(dialog.topRadiusField, "0.1");
    // Half of the 0.4 mm medium is 0.2 mm, so a radius of 0.1 mm is too small.
    EXPECT_TRUE(dialog.preview->noteShown());
    EXPECT_EQ(dialog.preview->xMax(), 1.0);
    type(dialog.topRadiusField, "0.5");
    EXPECT_FALSE(dialog.preview->noteShown());
    // Without a voxel length there is no width to draw into.
    type(dialog.voxelLengthField, "0");
    // The voxel length slot does not draw, so it takes a height change for the preview to notice
    // the 0.
    type(dialog.heightField, "9");
    EXPECT_TRUE(dialog.preview->noteShown());
    // The voxel length goes first, because the redraw caused by the height needs it. Both return
    // to their built-in values here.
    type(dialog.voxelLengthField, "0.04");
    type(dialog.heightField, "8");
    EXPECT_FALSE(dialog.preview->noteShown());

    // Fewer layers: rows disabled, their thicknesses kept but not counted.
    dialog.layersBox->setValue(1);
    EXPECT_FALSE(dialog.layerThicknessFields[1]->isEnabled());
    EXPECT_FALSE(dialog.layerMaterials[1]->isEnabled());
    // Only the first layer's 0.2 mm counts now.
    EXPECT_EQ(dialog.mediumThicknessField->text(), "0.2");
    EXPECT_EQ(dialog.layerMaterials[1]->label->text(), "2 Layer Material");
    EXPECT_EQ(dialog.layerMaterials[0]->label->text(), "1 Layer Material (ID 01)");
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();
    // Both thicknesses are stored although one layer is in use; NumberLayers makes the difference.
    EXPECT_EQ(current().getString("Rugavo:None-None:MediaThickness"), "0.0002,0.0002,0,0,0");
    EXPECT_EQ(current().getInt("Rugavo:None-None:NumberLayers"), 1);
}

TEST_F(RugavoDialogTest, AperturesFollowPitchesAndInPlaneDiametersThatParse)
{
    // Built-in InnerNetting-OuterNetting in mm: pitches 1 and 2, diameters 0.2.
    RugavoDialog dialog(0, 0);
    EXPECT_EQ(dialog.supports[0].inAperture->text(), "0.8");
    EXPECT_EQ(dialog.supports[1].inAperture->text(), "1.8");
    // Only this support's aperture moves: 2 - 0.5 gives 1.5.
    type(dialog.supports[1].parInner, "0.5");
    EXPECT_EQ(dialog.supports[1].inAperture->text(), "1.5");
    type(dialog.supports[0].outPitch, "3");
    EXPECT_EQ(dialog.supports[0].outAperture->text(), "2.8");
    // An emptied field leaves the aperture as it was shown.
    type(dialog.supports[0].outPitch, "");
    EXPECT_EQ(dialog.supports[0].outAperture->text(), "2.8");
    type(dialog.supports[1].parInner, "");
    EXPECT_EQ(dialog.supports[1].inAperture->text(), "1.5");
}

// Edits a weave and netting pair, saves it and lets the command read the block, so both sides must
// agree on key names, units and geometry.
TEST_F(RugavoDialogTest, CommandReadsWhatTheDialogShows)
{
    RugavoDialog dialog(1, 0);
    // Switched first, so the lengths typed below are micrometres: 6500 is stored as 0.0065 m.
    dialog.unitBox->setCurrentIndex(2);
    type(dialog.heightField, "6500");
    type(dialog.voxelLengthField, "25");
    type(dialog.openingAngleField, "12");
    type(dialog.topLengthField, "300");
    dialog.layersBox->setValue(2);
    type(dialog.layerThicknessFields[1], "150");
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString();

    RugavoCmd cmd(1, 0);
    // The command looks up keys without the block name, so the map carries the prefix while it
    // reads and drops it afterwards.
    current().setPrefix(cmd.name());
    ASSERT_TRUE(cmd.readParameters(current()));
    current().resetPrefix();
    EXPECT_DOUBLE_EQ(cmd.height, 6.5e-3);
    EXPECT_DOUBLE_EQ(cmd.voxelLength, 2.5e-5);
    // The first layer's 400 micrometres plus the 150 typed for the second.
    EXPECT_DOUBLE_EQ(cmd.totalThickness, 5.5e-4);
    EXPECT_EQ(cmd.numberLayers, 2);
    EXPECT_EQ(computePleatNX(cmd.height, cmd.totalThickness, cmd.voxelLength, cmd.r2, cmd.r1, cmd.halfAngle,
                             cmd.topLength),
              dialog.countX());
    EXPECT_EQ(std::lround(cmd.depth / cmd.voxelLength), dialog.countY());
    EXPECT_EQ(std::lround((cmd.height + cmd.inflowRegion + cmd.outflowRegion) / cmd.voxelLength), dialog.countZ());
    // The weave's wires cross at right angles whatever was typed.
    EXPECT_EQ(cmd.angle[0], 90.0);
}

// With the default height the longer period of 2.83 mm is suggested. At 0.2 mm the limit is 10 *
// 0.2 = 2 mm, so that candidate drops out and the 1.41 mm of the 1 mm pitch remains.
TEST_F(RugavoDialogTest, SuggestGivesTheDepthOfOneRepeatAlongTheFolds)
{
    struct Case
    {
        const char* height;
        double depth;  // mm
    };
    // Inward pitch 1 mm and outward pitch 2 mm at +-45 degrees; a candidate
    // beyond ten heights is dropped.
    for (const Case c : {Case{"8", 2.0 / std::sin(M_PI / 4.0)}, Case{"0.2", 1.0 / std::sin(M_PI / 4.0)}}) {
        RugavoDialog dialog(0, 2);
        type(dialog.supports[0].outPitch, "2");
        type(dialog.heightField, c.height);
        dialog.suggestButton->click();
        // The field holds six digits, 2.82843 for 2.828427, so the tolerance has to allow for the
        // rounding.
        EXPECT_NEAR(dialog.depthField->text().toDouble(), c.depth, 1e-5) << c.height;
        // With voxels of 0.03 mm the two depths give 94 and 47. The count is renewed by the depth
        // field's slot, so this also shows that the suggestion went through the field.
        EXPECT_EQ(dialog.countY(), std::lround(c.depth / 0.03)) << c.height;
    }
}

// Reads the IDs off the labels in the order the dialog lists the materials. In the first mode
// equal materials share an ID, so the four wires all show 02; in the second each role has its own,
// from 02 to 05.
TEST_F(RugavoDialogTest, MaterialIdsFollowTheIdMode)
{
    struct Case
    {
        const char* mode;
        QStringList labels;
    };
    // Layer "Manual", all wires the same solid; the overlap is that solid
    // with another information text, so a material of its own.
    const Case cases[] = {
        {"MaterialIDPerMaterial",
         {"1 Layer Material (ID 01)", "Inward Wire Material (ID 02)", "Outward Wire Material (ID 02)",
          "Warp Material (ID 02)", "Weft Material (ID 02)", "Overlap Material (ID 03)"}},
        {"MaterialIDPerObjectType",
         {"1 Layer Material (ID 01)", "Inward Wire Material (ID 02)", "Outward Wire Material (ID 03)",
          "Warp Material (ID 04)", "Weft Material (ID 05)", "Overlap Material (ID 06)"}},
    };
    for (const Case& c : cases) {
        // The mode has to be in the map before the dialog is built, as the labels are set while it
        // loads.
        current().put("Rugavo:InnerNetting-OuterWeave:MaterialIDMode", c.mode);
        RugavoDialog dialog(0, 1);
        const QStringList labels = {dialog.layerMaterials[0]->label->text(),
                                    dialog.supports[0].inwardMaterial->label->text(),
                                    dialog.supports[0].outwardMaterial->label->text(),
                                    dialog.supports[1].inwardMaterial->label->text(),
                                    dialog.supports[1].outwardMaterial->label->text(),
                                    dialog.overlapMaterial->label->text()};
        EXPECT_EQ(labels, c.labels) << c.mode;
        // The pore is ID 00 in both modes, so numbering of the solids starts at 01.
        EXPECT_EQ(dialog.poreMaterial->label->text(), "Pore Fluid (ID 00)");
    }
}

}  // namespace
}  // namespace tessaro
