/*
 * Drives the dialog for three simple weaves through its public widgets and compares what it shows
 * and stores with fixed numbers. A kind number handed to the constructor picks the weave; the
 * inputs are then filled, and OK writes the values under that weave's command name into the
 * current settings map of the SettingsStore. Lengths are typed and shown in the chosen unit but
 * read and stored in metres, so nearly every number here exists in two scales. The tests share
 * that one settings map, so keys are removed or put in place before the step that depends on them.
 */
#include "generators/weaves/dialogs/SimpleWeaveDLG.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "generators/weaves/widgets/ThreadInput.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::SimpleWeaveDLG;
using testing::BoxLog;

// As the user types: the edit's text changes and the input announces it.
void typeInto(DoubleInput* input, const char* text)
{
    // The cast picks QLineEdit's own setText, which emits textChanged but not textEdited. The
    // reactions seen in these tests therefore come without textEdited being sent.
    static_cast<QLineEdit*>(input)->setText(QString::fromLatin1(text));
}

// The helpers read and change the one settings map that the dialogs load from and write to on OK,
// so a key put there before a dialog is built reaches that dialog.
class SimpleWeaveDLGTest : public testing::DefaultsProjectTest
{
protected:
    // Returned by reference: put and remove calls change the store itself, not a copy.
    static SettingsMap& current() { return SettingsStore::instance().current; }
    static bool has(const QString& key) { return current().contains(key); }
};

// One row per weave: kind goes into the dialog's constructor, command is both the expected command
// name and the prefix of its keys, and the three flags say which groups of inputs must be visible.
struct SimpleWeaveKindCase
{
    int kind;
    const char* title;
    const char* command;
    bool lateralShown;
    bool twillShown;
    bool satinShown;
    const char* resultFile;
};

// Plain hides the lateral, twill and satin inputs alike; twill and satin both show the lateral
// ones and then only their own group.
const SimpleWeaveKindCase simpleWeaveKindCases[] = {
    {0, "Plain Weave", "Textavo:Plain", false, false, false, "PlainWeave.tsr"},
    {1, "Twill Weave", "Textavo:Twill", true, true, false, "TwillWeave.tsr"},
    {2, "Satin Weave", "Textavo:Satin", true, false, true, "SatinWeave.tsr"},
};

TEST_F(SimpleWeaveDLGTest, EachKindShowsItsInputsAndWritesOnlyItsOwnGroup)
{
    for (const SimpleWeaveKindCase& c : simpleWeaveKindCases) {
        // Names the weave in any failure message, since all rows run through the same lines.
        SCOPED_TRACE(c.command);
        const QString command = QString::fromLatin1(c.command);
        SimpleWeaveDLG dialog(c.kind);
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.commandName(), command);
        // isHidden tells whether the widget itself was hidden, so it answers correctly although
        // the dialog is never shown; isVisible would be false for every input here.
        EXPECT_EQ(!dialog.weftLateral->label->isHidden(), c.lateralShown);
        EXPECT_EQ(!dialog.warpLateral->label->isHidden(), c.lateralShown);
        EXPECT_EQ(!dialog.twillFactor1->label->isHidden(), c.twillShown);
        EXPECT_EQ(!dialog.twillWeftShift->label->isHidden(), c.twillShown);
        EXPECT_EQ(!dialog.satinFactor->label->isHidden(), c.satinShown);
        EXPECT_TRUE(dialog.threadShift->label->isHidden());
        EXPECT_EQ(dialog.unitBox->currentIndex(), 2);
        // The built-in pitch shown in micrometres.
        EXPECT_NEAR(dialog.weftPitch->getValue(), c.kind == 1 ? 0.000135 : 0.0002, 1e-12);

        // These keys are taken out so that finding them later proves that OK wrote them. For the
        // plain weave the removed WeftShift must stay absent, because that kind has no shift to
        // write.
        current().remove(command + ":MaterialMode");
        current().remove(command + ":WeftShift");
        current().remove(command + ":WeftAmplitudeLateral");
        // 250 is typed in micrometres and must arrive in the map as 0.00025 metres.
        typeInto(dialog.weftPitch, "250");
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(current().getString(command + ":ResultFileName"), c.resultFile);
        EXPECT_NEAR(current().getDouble(command + ":WeftPitch"), 0.00025, 1e-15);
        EXPECT_EQ(current().getString(command + ":MaterialMode"), "Material");
        EXPECT_EQ(current().getInt(command + ":Unit"), 2);
        // Hidden inputs are written too.
        EXPECT_TRUE(has(command + ":WeftAmplitudeLateral"));
        EXPECT_EQ(has(command + ":WeftShift"), c.kind != 0);
        EXPECT_EQ(has(command + ":TwillFactor1"), c.kind == 1);
        EXPECT_EQ(has(command + ":SatinFactor"), c.kind == 2);
        EXPECT_EQ(current().getString(command + ":WeftThreadType:ThreadMaterial:Information"), "Weft");
    }
}

// The flat keys of a map below a prefix, in the order the map holds them.
QStringList keysInOrder(const SettingsMap& map, const QString& prefix)
{
    // Each line of the map's text starts with its key, so the first blank-delimited word is taken.
    // An empty prefix keeps all keys whole; otherwise keys outside the prefix are dropped and the
    // rest lose it, which makes a prefixed group comparable with an unprefixed map.
    QStringList keys;
    for (const QString& line : map.toText(false, false).split(QLatin1Char('\n'))) {
        const QString key = line.trimmed().section(QLatin1Char(' '), 0, 0);
        if (!key.isEmpty() && key.startsWith(prefix))
            keys << key.mid(prefix.size());
    }
    return keys;
}

// A new user's start-up settings come from these blocks: they list the keys
// as the dialog writes them.
TEST_F(SimpleWeaveDLGTest, BuiltinBlocksHoldTheKeysInTheOrderTheDialogWritesThem)
{
    for (const SimpleWeaveKindCase& c : simpleWeaveKindCases) {
        SCOPED_TRACE(c.command);
        SimpleWeaveDLG dialog(c.kind);
        // This map gets no prefix, so its keys come out bare, while the built-in ones carry the
        // command name and have it cut off before the comparison.
        SettingsMap written;
        dialog.writeToMap(written);
        const QStringList keys = keysInOrder(written, QString());
        // Stops the test when nothing was written; two empty lists would otherwise compare as
        // equal.
        ASSERT_TRUE(keys.startsWith(QStringLiteral("ResultFileName")));
        EXPECT_EQ(keysInOrder(SettingsStore::instance().builtinDefaults, QString::fromLatin1(c.command) + ":"), keys);
    }
}

TEST_F(SimpleWeaveDLGTest, KindGroupsWriteTheirShiftAndTwillSkipsZero)
{
    // Stepping up from -1 must land on 1, because a twill shift of 0 is skipped; stepping down
    // again returns to -1, the value OK then stores.
    SimpleWeaveDLG twill(1);
    twill.twillWeftShift->setValue(-1);
    twill.twillWeftShift->stepUp();
    EXPECT_EQ(twill.twillWeftShift->value(), 1);
    twill.twillWeftShift->stepDown();
    twill.twillFactor1->setValue(3);
    twill.clickedOk();
    EXPECT_EQ(current().getInt("Textavo:Twill:WeftShift"), -1);
    EXPECT_EQ(current().getInt("Textavo:Twill:TwillFactor1"), 3);

    SimpleWeaveDLG satin(2);
    // Twill and satin have separate shift inputs but write to the same key name, WeftShift, each
    // below its own command.
    satin.satinWeftShift->setValue(3);
    satin.clickedOk();
    EXPECT_EQ(current().getInt("Textavo:Satin:WeftShift"), 3);
    EXPECT_FALSE(has("Textavo:Satin:TwillFactor1"));
}

TEST_F(SimpleWeaveDLGTest, PitchesAndMeshesPerInchFollowEachOther)
{
    SimpleWeaveDLG dialog(0);
    // The count is 0.0254 m divided by the pitch: 0.0254 / 0.0002 = 127.
    EXPECT_NEAR(dialog.weftMeshes->getValue(), 127.0, 1e-9);
    EXPECT_NEAR(dialog.warpMeshes->getValue(), 127.0, 1e-9);
    // The other direction uses the same division: 0.0254 / 100 = 0.000254 m, shown as 254
    // micrometres.
    typeInto(dialog.weftMeshes, "100");
    EXPECT_NEAR(dialog.weftPitch->getValue(), 0.000254, 1e-12);
    EXPECT_EQ(dialog.weftPitch->text(), "254");
    // No pitch belongs to zero meshes, so the pitch becomes 0 instead of the result of a division
    // by zero.
    typeInto(dialog.warpMeshes, "0");
    EXPECT_EQ(dialog.warpPitch->getValue(), 0.0);
    typeInto(dialog.warpPitch, "127");
    EXPECT_NEAR(dialog.warpMeshes->getValue(), 200.0, 1e-9);
    // A unit change re-shows the pitch; the meshes stay the same.
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.warpPitch->text(), "0.127");
    EXPECT_NEAR(dialog.warpMeshes->getValue(), 200.0, 1e-9);
}

// The derived counts sit in a column of their own: a field sized by the
// layout alone showed only the tail of 188.148 ("148").
TEST_F(SimpleWeaveDLGTest, MeshesPerInchShowTheirWholeNumber)
{
    // The twill pitch of 0.000135 m gives 0.0254 / 0.000135 = 188.148, a number long enough to
    // need the full field width.
    SimpleWeaveDLG dialog(1);
    dialog.show();
    // The layout must have run before the widths below mean anything.
    QApplication::processEvents();
    EXPECT_EQ(dialog.weftMeshes->text(), "188.148");
    for (DoubleInput* meshes : {dialog.weftMeshes, dialog.warpMeshes}) {
        const int text = meshes->fontMetrics().horizontalAdvance(meshes->text());
        const QMargins margins = meshes->textMargins();
        // The room left for text is the field's width without the frame on both sides, the text
        // margins and another 4 pixels.
        EXPECT_GE(meshes->width() - 2 * meshes->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - margins.left()
                      - margins.right() - 4,
                  text)
            << meshes->width();
    }
}

TEST_F(SimpleWeaveDLGTest, DutchTypesFixTheStraightThreadsAndRegularFreesThem)
{
    SimpleWeaveDLG dialog(1);
    // A value other than the fixed ones is typed first, so the switch to a Dutch type has
    // something to overwrite.
    typeInto(dialog.crimpFactor, "0.3");
    dialog.weaveType->setCurrentIndex(1);
    EXPECT_EQ(dialog.crimpFactor->getValue(), -1.0);
    EXPECT_EQ(dialog.warpBroadening->getValue(), 0.0);
    EXPECT_EQ(dialog.warpLateral->getValue(), 0.0);
    EXPECT_TRUE(dialog.crimpFactor->isHidden());
    // The fixed value stays readable: the edit is hidden and its mirror takes its place.
    EXPECT_FALSE(dialog.crimpFactor->mirror->isHidden());
    EXPECT_TRUE(dialog.warpBroadening->isHidden());
    EXPECT_FALSE(dialog.threadShift->label->isHidden());
    EXPECT_FALSE(dialog.weftBroadening->isHidden());

    // The second Dutch type swaps the roles: the weft is now fixed, with a crimp factor of 1, and
    // the warp broadening is free again.
    dialog.weaveType->setCurrentIndex(2);
    EXPECT_EQ(dialog.crimpFactor->getValue(), 1.0);
    EXPECT_EQ(dialog.weftBroadening->getValue(), 0.0);
    EXPECT_TRUE(dialog.weftBroadening->isHidden());
    EXPECT_FALSE(dialog.warpBroadening->isHidden());

    dialog.weaveType->setCurrentIndex(0);
    // Going back to the regular type only frees the inputs; the crimp factor keeps the 1 of the
    // last Dutch type and does not return to the typed 0.3.
    EXPECT_EQ(dialog.crimpFactor->getValue(), 1.0);
    EXPECT_FALSE(dialog.crimpFactor->isHidden());
    EXPECT_FALSE(dialog.weftBroadening->isHidden());
    EXPECT_TRUE(dialog.threadShift->label->isHidden());

    // The plain weave keeps its lateral inputs hidden through a Dutch type.
    SimpleWeaveDLG plain(0);
    plain.weaveType->setCurrentIndex(1);
    EXPECT_TRUE(plain.warpLateral->label->isHidden());
    EXPECT_TRUE(plain.weftLateral->label->isHidden());
}

TEST_F(SimpleWeaveDLGTest, SatinFactorLimitsTheWeftShift)
{
    SimpleWeaveDLG dialog(2);
    const struct
    {
        int factor;
        int maximum;
    } cases[] = {{4, 3}, {5, 1}, {6, 5}, {10, 9}, {9, 1}};
    for (const auto& c : cases) {
        dialog.satinFactor->setValue(c.factor);
        EXPECT_EQ(dialog.satinWeftShift->minimum(), 1) << c.factor;
        EXPECT_EQ(dialog.satinWeftShift->maximum(), c.maximum) << c.factor;
    }

    // Loading factor 6 over a shown 6 still sets the range.
    dialog.satinFactor->setValue(6);
    // The range is put out of step by hand. As the factor already shows 6, loading 6 changes no
    // value, so the range must be set by the load itself.
    dialog.satinWeftShift->setRange(2, 9);
    current().put("Textavo:Satin:SatinFactor", 6);
    current().put("Textavo:Satin:WeftShift", 5);
    dialog.loadCurrentSettings();
    EXPECT_EQ(dialog.satinWeftShift->minimum(), 1);
    EXPECT_EQ(dialog.satinWeftShift->maximum(), 5);
    EXPECT_EQ(dialog.satinWeftShift->value(), 5);
}

TEST_F(SimpleWeaveDLGTest, DomainPagePreviewsOneUnitCell)
{
    // Put before the dialog is built, because the constructor loads the current settings.
    current().put("Textavo:Plain:VoxelLength", 5e-6);
    SimpleWeaveDLG dialog(0);
    dialog.tabs->setCurrentIndex(1);
    const QString um = micrometreText();
    // The cell spans two pitches of 0.0002 m in each direction, and 400 um divided by 5 um gives
    // 80.
    EXPECT_NEAR(dialog.cellLengthX->getValue(), 4e-4, 1e-12);
    EXPECT_NEAR(dialog.cellLengthY->getValue(), 4e-4, 1e-12);
    EXPECT_EQ(dialog.cellLengthX->text(), "400");
    EXPECT_EQ(dialog.nx->value(), 80);
    EXPECT_EQ(dialog.ny->value(), 80);
    EXPECT_EQ(dialog.sizeLabelX->text(), "[400" + um + "]");
    EXPECT_EQ(dialog.sizeLabelY->text(), "[400" + um + "]");
    EXPECT_EQ(dialog.errorLabelX->text(), "[error: 0" + um + "]");
    EXPECT_EQ(dialog.errorLabelY->text(), "[error: 0" + um + "]");
    // Round threads of 100 um crossing: two diameters plus 25 um in and out.
    EXPECT_GE(dialog.nz->value(), 45);
    EXPECT_LE(dialog.nz->value(), 51);
    EXPECT_EQ(dialog.sizeLabelZ->text(),
              "[" + QString::number(dialog.nz->value() * 5.0, 'g', 6) + um + "]");

    // 7 um voxels leave 400 um off by 57.1428 voxels: 58 voxels, 6 um more.
    typeInto(dialog.voxelLength, "7");
    EXPECT_EQ(dialog.nx->value(), 58);
    EXPECT_EQ(dialog.errorLabelX->text(), "[error: 6" + um + "]");

    // A failing check clears the page without a box.
    BoxLog boxes;
    typeInto(dialog.voxelLength, "0");
    EXPECT_EQ(dialog.nx->value(), 1);
    EXPECT_EQ(dialog.ny->value(), 1);
    EXPECT_EQ(dialog.nz->value(), 1);
    EXPECT_EQ(dialog.cellLengthX->getValue(), 0.0);
    EXPECT_EQ(dialog.cellLengthY->getValue(), 0.0);
    for (QLabel* label :
         {dialog.sizeLabelX, dialog.sizeLabelY, dialog.sizeLabelZ, dialog.errorLabelX, dialog.errorLabelY})
        EXPECT_EQ(label->text(), "[-]");
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();
}

TEST_F(SimpleWeaveDLGTest, OkRefusesFailingInputsAndWritesNothing)
{
    SimpleWeaveDLG dialog(0);
    typeInto(dialog.voxelLength, "0");
    // Two faults at once show that the check collects its messages in one box. They follow the
    // check's order, not the order of typing.
    typeInto(dialog.weftBroadening, "1.5");
    const double before = current().getDouble("Textavo:Plain:VoxelLength");
    BoxLog boxes;
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "Wrong Choice of Parameters",
                                        "'Weft Broadening' must be <= 1\n'Voxel Length' must be positive.\n"));
    // The stored voxel length is compared with its value from before OK, which shows that a
    // refused dialog leaves the settings alone.
    EXPECT_EQ(current().getDouble("Textavo:Plain:VoxelLength"), before);
}

}  // namespace
}  // namespace tessaro
