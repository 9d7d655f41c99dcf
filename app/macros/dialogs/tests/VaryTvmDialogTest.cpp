/*
 * Checks a dialog that edits one settings block per macro variable, from the way its rows are
 * built to what an accepted dialog stores. The rows come from semicolon-separated descriptors and
 * the starting texts from the store's current map under a common prefix, so that map has to be
 * filled before the dialog is constructed. The tests then change the widgets, call clickedOk and
 * read the same map back. The variation box of a row decides whether its text belongs to Value or
 * to ValueList.
 */
#include "app/macros/dialogs/VaryTvmDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/SettingsStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace tessaro {
namespace {

class VaryTvmDialogTest : public testing::ProjectTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }
    static QStringList items(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    const QString prefix = QStringLiteral("Tessaro:VaryMacro:Id");
    // The fields are name, key, type, unit, tool tip and check, joined by semicolons. Empty fields
    // keep their place, as in Count, which has no unit, so that the later fields don't shift.
    const QStringList descriptors{"Fibre diameter;A;double;mm;Thickness;positive", "Count;B;int;;How many;min1;max9",
                                  "Name;C;qstring;;;"};
};

TEST_F(VaryTvmDialogTest, RowsShowNameUnitAndTheOtherVariablesAsCouplings)
{
    VaryTvmDialog dialog(prefix, "M (*.tmc) parameters", descriptors);
    EXPECT_EQ(dialog.windowTitle(), "M (*.tmc) parameters");
    EXPECT_EQ(dialog.commandName(), prefix);
    ASSERT_EQ(dialog.labels.size(), 3);
    EXPECT_EQ(dialog.labels[0]->text(), "Fibre diameter [mm]");
    EXPECT_EQ(dialog.labels[1]->text(), "Count");
    EXPECT_EQ(dialog.lineEdits[0]->toolTip(), "Thickness");
    EXPECT_EQ(dialog.typeCodes, (QList<int>{1, 4, 3}));
    // Row B offers the two fixed choices and then the keys A and C; its own key is left out, so a
    // variable can't be coupled to itself.
    EXPECT_EQ(items(dialog.variationBoxes[1]), (QStringList{"NONE", "VARY", "A", "C"}));
    EXPECT_EQ(dialog.variationBoxes[0]->toolTip(),
              "NONE: no variation, constant value\nVARY: give a comma-separated list of values.\n"
              "Fibre diameter [mm]corresponds to A.\nOther Key: couple to another variable\n"
              "           (same number of values is needed for coupled variables)");
}

TEST_F(VaryTvmDialogTest, ReadsAndWritesTheVariationBlocks)
{
    current().put(prefix + ":A:Variation", QStringLiteral("VARY"));
    current().put(prefix + ":A:ValueList", QStringLiteral("1,2,3"));
    // A coupling to a key the macro no longer has shows as NONE with the list.
    current().put(prefix + ":B:Variation", QStringLiteral("Gone"));
    current().put(prefix + ":B:ValueList", QStringLiteral("4,5"));
    current().put(prefix + ":C:Variation", QStringLiteral("NONE"));
    current().put(prefix + ":C:Value", QStringLiteral("text"));
    VaryTvmDialog dialog(prefix, "t", descriptors);
    EXPECT_EQ(dialog.variationBoxes[0]->currentText(), "VARY");
    EXPECT_EQ(dialog.lineEdits[0]->text(), "1,2,3");
    EXPECT_EQ(dialog.variationBoxes[1]->currentText(), "NONE");
    EXPECT_EQ(dialog.lineEdits[1]->text(), "4,5");
    EXPECT_EQ(dialog.lineEdits[2]->text(), "text");

    // A from VARY to NONE keeps its old list beside the new value; C couples to A.
    dialog.variationBoxes[0]->setCurrentText("NONE");
    dialog.lineEdits[0]->setText("7");
    dialog.variationBoxes[2]->setCurrentText("A");
    dialog.lineEdits[2]->setText("x,y,z");
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(current().getString(prefix + ":A:Variation"), "NONE");
    EXPECT_EQ(current().getString(prefix + ":A:Value"), "7");
    EXPECT_EQ(current().getString(prefix + ":A:ValueList"), "1,2,3");
    EXPECT_EQ(current().getString(prefix + ":B:Variation"), "NONE");
    // B showed NONE from the start, so its text 4,5 goes to Value although it was read from
    // ValueList.
    EXPECT_EQ(current().getString(prefix + ":B:Value"), "4,5");
    EXPECT_EQ(current().getString(prefix + ":C:Variation"), "A");
    EXPECT_EQ(current().getString(prefix + ":C:ValueList"), "x,y,z");
    // Coupling C to A writes x,y,z as a list and leaves the earlier single value in place, so
    // neither entry overwrites the other.
    EXPECT_EQ(current().getString(prefix + ":C:Value"), "text");
    EXPECT_FALSE(current().hasError()) << current().errorText().toStdString();
}

TEST_F(VaryTvmDialogTest, AMacroWithoutVariablesShowsOnlyTheHeaderLabels)
{
    VaryTvmDialog dialog(prefix, "t", {});
    const auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QStringList texts;
    for (const QLabel* label : scroll->widget()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Value / Value list", "Variation"}));
    EXPECT_TRUE(dialog.findChildren<QLineEdit*>().isEmpty());
}

}  // namespace
}  // namespace tessaro
