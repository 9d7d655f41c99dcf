/*
 * Checks that type names select the right input class and that descriptor strings turn into a
 * working dialog. The second test follows a value from the store into an input, through the range
 * check, and back into the store on OK.
 */
#include "gui/dialogs/SimpleDialog.h"

#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/IntInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"

#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using testing::BoxLog;

TEST(SimpleDialogTest, TypeNamesPickTheInputClassExactly)
{
    InputGroup group(nullptr);
    // Declared after the group, so the inputs are deleted before the group that lists them.
    std::unique_ptr<DialogInput> made[] = {
        std::unique_ptr<DialogInput>(createDialogInput(&group, "B", "b", "bool", "", "", "")),
        std::unique_ptr<DialogInput>(createDialogInput(&group, "D", "d", "double", "m", "", "positive")),
        std::unique_ptr<DialogInput>(createDialogInput(&group, "U", "u", "uint", "", "", "min2")),
        std::unique_ptr<DialogInput>(createDialogInput(&group, "Q", "q", "qstring", "", "", "")),
        std::unique_ptr<DialogInput>(createDialogInput(&group, "I", "i", "int", "", "", "")),
        std::unique_ptr<DialogInput>(createDialogInput(&group, "F", "f", "filestring", "tst;raw", "", "")),
    };
    EXPECT_NE(dynamic_cast<BoolInput*>(made[0].get()), nullptr);
    auto* d = dynamic_cast<DoubleInput*>(made[1].get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->unit, "m");
    EXPECT_EQ(d->checks, QStringList{"positive"});
    auto* u = dynamic_cast<UintInput*>(made[2].get());
    ASSERT_NE(u, nullptr);
    // The check "min2" also sets the lower limit of the number box.
    EXPECT_EQ(u->minimum(), 2);
    EXPECT_NE(dynamic_cast<TextInput*>(made[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<IntInput*>(made[4].get()), nullptr);
    auto* f = dynamic_cast<FileInput*>(made[5].get());
    ASSERT_NE(f, nullptr);
    // For a file input the unit argument carries the extensions, separated by semicolons.
    EXPECT_EQ(f->extensions, QStringList({"tst", "raw"}));
    EXPECT_EQ(group.members().size(), 6u);

    // The names are case-sensitive. An unknown one yields null and adds nothing to the group,
    // which stays at 6 members.
    for (const char* unknown : {"Bool", "DOUBLE", "float", ""})
        EXPECT_EQ(createDialogInput(&group, "X", "x", unknown, "", "", ""), nullptr) << unknown;
    EXPECT_EQ(group.members().size(), 6u);
}

TEST(SimpleDialogTest, DescriptorsBecomeInputsOfACommandDialog)
{
    BoxLog log;
    SettingsStore& store = SettingsStore::instance();
    store.current.clear();
    // Stored before construction, because the dialog fills its inputs from the store while it is
    // built.
    store.current.put("Tessaro:ExecuteMacro:Demo:Factor", 0.5);

    // The fields are split at semicolons: the third is the type, the fifth the tool tip, and those
    // after it are checks, so Factor gets both "positive" and "max1". "Float" is no known type, so
    // its descriptor is dropped and two inputs remain.
    SimpleDialog dialog("Tessaro:ExecuteMacro:Demo", "Demo parameters",
                        {"Factor;Factor;double;;the factor;positive;max1", "Unknown;Unknown;Float;;;",
                         "Name;Name;qstring;;;"});
    EXPECT_EQ(dialog.windowTitle(), "Demo parameters");
    EXPECT_EQ(dialog.commandName(), "Tessaro:ExecuteMacro:Demo");
    ASSERT_EQ(dialog.group()->members().size(), 2u);
    auto* factor = dynamic_cast<DoubleInput*>(dialog.group()->members()[0]);
    ASSERT_NE(factor, nullptr);
    EXPECT_EQ(factor->checks, QStringList({"positive", "max1"}));
    EXPECT_EQ(factor->text(), "0.5");
    EXPECT_EQ(factor->toolTip(), "the factor");
    EXPECT_NE(dialog.findChild<QScrollArea*>(), nullptr);
    EXPECT_TRUE(dialog.findChild<QScrollArea*>()->widgetResizable());

    static_cast<QLineEdit*>(factor)->setText("2");
    EXPECT_FALSE(dialog.checkInputs());
    // 2 is positive but above 1, so just one of the two checks adds a line.
    EXPECT_EQ(dialog.message, "'Factor' must be <= 1\n");
    dialog.show();
    // Typed after show, so that a reload of the stored 0.5 on showing cannot replace it.
    static_cast<QLineEdit*>(factor)->setText("0.25");
    dialog.okButton->click();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(store.current.getString("Tessaro:ExecuteMacro:Demo:Factor"), "0.25");
    // Nothing was typed into the text input, yet its key is written.
    EXPECT_TRUE(store.current.contains("Tessaro:ExecuteMacro:Demo:Name"));
    // There is no fixture here to empty the shared store for the tests that follow.
    store.current.clear();
}

}  // namespace
}  // namespace tessaro
