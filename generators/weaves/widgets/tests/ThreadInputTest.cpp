/*
 * Tests ThreadInput on a real grid page, both through its part accessors and through the
 * InputGroup it registers with. Some tests change a combo or number and look at the rows that must
 * follow; others send a record through a settings map or a file into a second editor and compare
 * the two records. File dialogs are answered from a script, so nothing waits for a user.
 */
#include "generators/weaves/widgets/ThreadInput.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "core/testsupport/TestDir.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using Textavo::ThreadInput;

// One editor laid out on a page of its own.
struct Editor
{
    // The order of the members matters: the input is destroyed first and leaves its parent page
    // while that still exists. If the page went first, it would try to delete the input, which is
    // a member and not a heap object.
    QWidget page;
    QGridLayout* grid = new QGridLayout(&page);
    InputGroup group{&page};
    ThreadInput input{&group, &page, QStringLiteral("ThreadType1"), 1, true};
    Editor() { input.addToLayout(grid, 0, 0); }
};

bool fixedShown(SingleFieldInput* in, QWidget* field)
{
    // A fixed row hides its field and shows the mirror instead. isHidden is used because the page
    // itself is never shown, so isVisible would be false for every widget. Callers pass the same
    // input twice, once as the input and once as its widget.
    return field->isHidden() && !in->mirror->isHidden();
}

ThreadType sample()
{
    ThreadType t;
    t.name = QStringLiteral("warp yarn");
    // Multifil uses the filament rows but has no derived ones, so the record must come back
    // unchanged; a rope or bundle would have its height recomputed.
    t.type = QStringLiteral("Multifil");
    t.width = 2e-4;
    t.height = 1.2e-4;
    t.stiffness = 0.3;
    t.filamentDiameter = 1e-5;
    t.filamentNumber = 40;
    t.filamentOscillation = 3e-6;
    t.layLength1 = 0.02;
    t.layDirection1 = true;
    t.material.makeSolid(QStringLiteral("Glass"));
    return t;
}

void expectSame(const ThreadType& a, const ThreadType& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.ropeType, b.ropeType);
    // Allows a few units in the last place, which leaves room for rounding when values pass
    // through text and units.
    EXPECT_DOUBLE_EQ(a.width, b.width);
    EXPECT_DOUBLE_EQ(a.height, b.height);
    EXPECT_DOUBLE_EQ(a.stiffness, b.stiffness);
    EXPECT_DOUBLE_EQ(a.filamentDiameter, b.filamentDiameter);
    EXPECT_EQ(a.filamentNumber, b.filamentNumber);
    EXPECT_DOUBLE_EQ(a.filamentOscillation, b.filamentOscillation);
    EXPECT_DOUBLE_EQ(a.layLength1, b.layLength1);
    EXPECT_EQ(a.layDirection1, b.layDirection1);
    EXPECT_EQ(a.material, b.material);
}

TEST(ThreadInputTest, RopeRowsFollowTheConstruction)
{
    Editor e;
    // The profile is left at its default, which the checks below expect to be the circular
    // monofilament.
    ThreadType t;
    t.width = t.height = 1e-4;
    t.filamentDiameter = 1e-5;
    e.input.setThreadType(t);
    // A circular monofilament: one diameter, no filament rows.
    EXPECT_TRUE(e.input.heightInput()->isHidden());
    EXPECT_EQ(e.input.widthInput()->label->text(), QStringLiteral("Thread Diameter [m]"));
    EXPECT_TRUE(e.input.filamentNumberInput()->isHidden());

    e.input.profileCombo()->setCurrentIndex(4);
    e.input.ropeCombo()->setCurrentItemText(QStringLiteral("3x7"));
    // 3 strands of 7 filaments make 21.
    EXPECT_EQ(e.input.filamentNumberInput()->value(), 21);
    EXPECT_TRUE(fixedShown(e.input.filamentNumberInput(), e.input.filamentNumberInput()));
    EXPECT_EQ(e.input.filamentNumberInput()->mirror->text(), QStringLiteral("21"));
    // A strand of 7 is three filaments across, 3e-5. Three touching strands fit a circle of 1 +
    // 2/sqrt(3), about 2.1547, strand diameters: 3e-5 * 2.1547 = 6.464e-5.
    EXPECT_NEAR(e.input.widthInput()->getValue(), 6.464101615137754e-5, 1e-9);
    EXPECT_NEAR(e.input.heightInput()->getValue(), 6.464101615137754e-5, 1e-9);
    EXPECT_TRUE(fixedShown(e.input.widthInput(), e.input.widthInput()));
    EXPECT_FALSE(e.input.layLength2Input()->isHidden());
    EXPECT_FALSE(e.input.layDirection2Input()->isHidden());

    e.input.ropeCombo()->setCurrentItemText(QStringLiteral("1x7"));
    EXPECT_EQ(e.input.filamentNumberInput()->value(), 7);
    // All 7 filaments lie in one strand, so the second lay disappears and the first loses its
    // number.
    EXPECT_TRUE(e.input.layLength2Input()->isHidden());
    EXPECT_EQ(e.input.layLength1Input()->label->text(), QStringLiteral("Length of Lay [m]"));
    const ThreadType rope = e.input.getThreadType();
    EXPECT_EQ(rope.type, QStringLiteral("Rope"));
    EXPECT_NEAR(rope.width, 3e-5, 1e-12);
}

TEST(ThreadInputTest, MaterialRowShowsItsNumberAndOnlyTheButtonTip)
{
    Editor e;
    MaterialChooserInput* row = e.input.materialRow();
    EXPECT_EQ(row->label->text(), QStringLiteral("Material (1)"));
    EXPECT_TRUE(row->showsId());
    EXPECT_EQ(row->materialID(), 1);
    // The row's label carries no tip of its own; the button has the chooser's.
    EXPECT_TRUE(row->label->toolTip().isEmpty());
    EXPECT_EQ(row->toolTip(), QStringLiteral("Click to choose another constituent material."));
}

TEST(ThreadInputTest, BundleNumberIsLimitedAndSetsTheHeight)
{
    Editor e;
    ThreadType t;
    t.type = QStringLiteral("Bundle");
    t.width = 5e-5;
    t.filamentDiameter = 1e-5;
    t.filamentNumber = 5;
    e.input.setThreadType(t);
    // Unlike setThreadType, this leaves the number's signal live, so the limit is applied at once.
    // The width is five filament diameters, and a hexagon five across holds 3 + 4 + 5 + 4 + 3 =
    // 19.
    e.input.filamentNumberInput()->setValue(30);
    EXPECT_EQ(e.input.filamentNumberInput()->value(), 19);
    EXPECT_NEAR(e.input.heightInput()->getValue(), std::sqrt(0.75) * 5e-5, 1e-9);
}

TEST(ThreadInputTest, WritesReadsAndChecksUnderItsKey)
{
    Editor e;
    e.input.setThreadType(sample());
    // The unit changes after the record is set: the text shows 0.2, while the map below must still
    // receive 2e-4 metres.
    e.input.setUnit(QStringLiteral("mm"), 1000.0);
    EXPECT_EQ(e.input.widthInput()->text(), QStringLiteral("0.2"));
    SettingsMap map;
    e.group.write(map);
    // The group wrote the record under the editor's key, so the lookups have to step into it, and
    // the pop returns to the top for the second editor's read.
    map.push(QStringLiteral("ThreadType1"));
    EXPECT_EQ(map.getString(QStringLiteral("Type")), QStringLiteral("Multifil"));
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("ThreadWidth")), 2e-4);
    map.pop(1);
    Editor other;
    other.group.read(map);
    expectSame(other.input.getThreadType(), sample());
    QString message;
    EXPECT_TRUE(other.input.check(message));
    other.input.stiffnessInput()->setValue(1.5);
    // Goes through the group to show that it passes on the editor's refusal together with its
    // message.
    EXPECT_FALSE(other.group.check(message));
    EXPECT_EQ(message, QStringLiteral("The stiffness of a thread must be in the range from 0.0 to 1.0.\n"));
}

TEST(ThreadInputTest, SavedThreadLoadsBackUnchanged)
{
    const QString file = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/yarn.tps");
    testing::ScriptedFileDialogs dialogs;
    Editor e;
    e.input.setThreadType(sample());
    // One answer is queued for each dialog that is to return a file.
    dialogs.answers << file;
    e.input.saveButton()->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // "ThreadMaterial" is also the beginning of "ThreadMaterialID", so the next check says
    // something about the material block only because this one rules out the longer word.
    EXPECT_FALSE(text.contains("ThreadMaterialID"));
    EXPECT_TRUE(text.contains("ThreadMaterial"));
    Editor other;
    dialogs.answers << file;
    other.input.loadButton()->click();
    expectSame(other.input.getThreadType(), sample());
    EXPECT_EQ(dialogs.asked(), (QStringList{QStringLiteral("Thread Type|Thread Type Settings (*.tps)"),
                                            QStringLiteral("Thread Type|Thread Type Settings (*.tps)")}));
    // A cancelled dialog changes nothing.
    other.input.loadButton()->click();
    // Both scripted answers are used up, so the last click got no file name and loadThread
    // returned before touching a row.
    expectSame(other.input.getThreadType(), sample());
}

}  // namespace
}  // namespace tessaro
