/*
 * Checks how the component marking and the two reassignment dialogs exchange values with a
 * SettingsMap, and that they take the program's main window as parent. The marking dialog is read
 * from maps with full, short, unusable and absent face lists, then written back out and compared
 * key by key. Settings store and main window are shared by the whole program, so the tests clear
 * the store before building the dialogs whose values they check, and reset the window pointer at
 * the end.
 */
#include "generators/processing/dialogs/MarkComponentsDlg.h"
#include "generators/processing/dialogs/ReassignMaterialDialog.h"
#include "generators/processing/dialogs/ReassignMaterialOfIDDialog.h"

#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/inputs/ComboInput.h"

#include <gtest/gtest.h>

#include <QCheckBox>

namespace tessaro {
namespace {

// Gives one digit per box in array order, so a failure shows the whole pattern: only the last two
// ticked reads "000011".
QString checkedFaces(const MarkComponentsDlg& dialog)
{
    QString text;
    for (const QCheckBox* box : dialog.faces)
        text += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

TEST(MarkComponentsDlgTest, ReadsAndWritesTheConnectedFaces)
{
    // Each row pairs a stored list with the boxes expected after reading it. The boxes start as
    // 000011; "1,1,1" sets the first three and leaves the other three as 0, 1, 1, which gives
    // 111011.
    const struct
    {
        const char* stored;
        const char* faces;
    } cases[] = {
        {"0,0,0,0,1,1", "000011"},
        // Boxes beyond a shorter list, or without a list, keep their state.
        {"1,1,1", "111011"},
        {"NONE", "000011"},
        {nullptr, "000011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        SettingsMap& s = SettingsStore::instance().current;
        s.clear();
        // Has to be in the store before the dialog is built, because the index checked below is
        // the one the constructor picked: keyword 6 is entry 0.
        s.readString(QStringLiteral("Morvane:MarkComponents:NeighborhoodMode 6\n"));
        MarkComponentsDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mark Connected Components"));
        EXPECT_EQ(dialog.neighborhood->currentIndex(), 0);
        dialog.faces[4]->setChecked(true);
        dialog.faces[5]->setChecked(true);
        SettingsMap map;
        // For the null row the key is not put at all, which is a different case from a key with an
        // unusable value.
        if (c.stored)
            map.put(QStringLiteral("FaceConnected"), QString::fromLatin1(c.stored));
        dialog.readFromMap(map);
        EXPECT_EQ(checkedFaces(dialog), QString::fromLatin1(c.faces));
    }
    SettingsStore::instance().current.clear();
    MarkComponentsDlg dialog;
    for (QCheckBox* box : dialog.faces)
        box->setChecked(false);
    dialog.neighborhood->setCurrentIndex(1);
    dialog.connection->setCurrentIndex(1);
    SettingsMap out;
    // No face is ticked at this point, so this also shows that an empty choice passes the check
    // and is written as six zeros rather than left out.
    ASSERT_TRUE(dialog.extraCheck());
    dialog.writeToMap(out);
    EXPECT_EQ(out.getString(QStringLiteral("FaceConnected")), QStringLiteral("0,0,0,0,0,0"));
    EXPECT_EQ(out.getString(QStringLiteral("NeighborhoodMode")), QStringLiteral("26"));
    EXPECT_EQ(out.getString(QStringLiteral("ConnectionMode")), QStringLiteral("OR"));
    EXPECT_TRUE(out.contains(QStringLiteral("Material")));
    EXPECT_TRUE(out.contains(QStringLiteral("NewMaterial")));

    // The combos select by keyword; a keyword they do not know leaves them.
    const struct
    {
        const char* neighborhood;
        const char* connection;
        int from;
        int selected;
    } modes[] = {{"6", "AND", 1, 0}, {"26", "OR", 0, 1}, {"Face", "all chosen sides", 1, 1}};
    // In the first two rows the combos start on the other entry, so only a real selection can
    // pass. In the last row start and result are both 1, so a fallback to entry 0 would show.
    for (const auto& m : modes) {
        SCOPED_TRACE(m.neighborhood);
        dialog.neighborhood->setCurrentIndex(m.from);
        dialog.connection->setCurrentIndex(m.from);
        SettingsMap in;
        in.put(QStringLiteral("NeighborhoodMode"), QString::fromLatin1(m.neighborhood));
        in.put(QStringLiteral("ConnectionMode"), QString::fromLatin1(m.connection));
        dialog.readFromMap(in);
        EXPECT_EQ(dialog.neighborhood->currentIndex(), m.selected);
        EXPECT_EQ(dialog.connection->currentIndex(), m.selected);
    }
}

TEST(MarkComponentsDlgTest, ReassignmentDialogsWriteTheirKeys)
{
    SettingsStore::instance().current.clear();
    ReassignMaterialDialog material;
    EXPECT_EQ(material.windowTitle(), QStringLiteral("Reassign Material"));
    EXPECT_EQ(material.commandName(), QStringLiteral("Morvane:ReassignMaterial"));
    SettingsMap a;
    material.writeToMap(a);
    // Either key will do, as a material may be written by type or by name; the whole map is
    // printed on failure.
    EXPECT_TRUE(a.contains(QStringLiteral("NewMaterial:Type")) || a.contains(QStringLiteral("NewMaterial:Name")))
        << a.toText(false, true).toStdString();
    ReassignMaterialOfIDDialog byId;
    EXPECT_EQ(byId.windowTitle(), QStringLiteral("Reassign Material of Material ID"));
    SettingsMap b;
    byId.writeToMap(b);
    EXPECT_TRUE(b.contains(QStringLiteral("MaterialID")));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {

TEST(MarkComponentsDlgTest, DialogsOpenOnTheMainWindow)
{
    QWidget window;
    // The dialogs live in an inner scope so that they are gone before the window is. A QWidget
    // deletes the children it still has, which must not happen to objects on the stack.
    setProgramMainWindow(&window);
    {
        MarkComponentsDlg mark;
        ReassignMaterialDialog reassign;
        ReassignMaterialOfIDDialog reassignOfId;
        EXPECT_EQ(mark.parentWidget(), &window);
        EXPECT_EQ(reassign.parentWidget(), &window);
        EXPECT_EQ(reassignOfId.parentWidget(), &window);
    }
    // Reset while the window still exists; otherwise dialogs built by later tests would get a
    // dangling parent.
    setProgramMainWindow(nullptr);
}

}  // namespace tessaro
