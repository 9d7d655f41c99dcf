#include "gui/results/widgets/FileTypeList.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The box as the clean-up and pack dialog holds it, in a shown parent so
// that visibility is what the user sees.
class FileTypeListTest : public ::testing::Test
{
protected:
    FileTypeListTest()
        : group(&owner)
        , list(new FileTypeList(&group, "Clean-Up Files in Result Folder"))
    {
        list->setParent(&page);
        page.show();
    }

    static QString written(FileTypeList& list, const char* key)
    {
        SettingsMap map;
        list.write(map);
        return map.getString(key);
    }

    QObject owner;
    InputGroup group;
    QWidget page;
    FileTypeList* list;
};

TEST_F(FileTypeListTest, DescriptionsFollowTheTableExactly)
{
    const struct
    {
        const char* suffix;
        const char* description;
    } cases[] = {
        {"tsr", "Tessaro result file"}, {"TSR", "Unkown file type"}, {"leS", "Tessaro voxel structure"},
        {"t32", "Tessaro 32-bit voxel structure"}, {"num", "Tessaro number data"}, {"", "Unkown file type"},
        {"zip", "Unkown file type"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeList::description(c.suffix), c.description) << c.suffix;
}

TEST_F(FileTypeListTest, EmptyListShowsOnlyTheHeader)
{
    list->setFileTypes({});
    EXPECT_TRUE(list->keepHeader()->isVisible());
    EXPECT_TRUE(list->deleteHeader()->isVisible());
    EXPECT_FALSE(list->packHeader()->isVisible());
    for (int r = 0; r < FileTypeList::capacity; ++r)
        EXPECT_FALSE(list->rowLabel(r)->isVisible() || list->keepButton(r)->isVisible() || list->packBox(r)->isVisible());
    EXPECT_EQ(written(*list, "SuffixesToDelete"), "");
    EXPECT_EQ(written(*list, "SuffixesToPack"), "");
}

TEST_F(FileTypeListTest, ReadChoosesDeleteForNamedTypesOnly)
{
    list->setFileTypes({"tsr", "log", "vap"});
    EXPECT_EQ(list->rowLabel(0)->text(), "Tessaro result file (*.tsr)");
    EXPECT_TRUE(list->keepButton(2)->isVisible());
    EXPECT_FALSE(list->packBox(2)->isVisible());
    EXPECT_FALSE(list->rowLabel(3)->isVisible());

    SettingsMap map;
    map.put("SuffixesToDelete", "log,,vap,tst");
    list->read(map);
    EXPECT_TRUE(list->keepButton(0)->isChecked());
    EXPECT_TRUE(list->deleteButton(1)->isChecked());
    EXPECT_TRUE(list->deleteButton(2)->isChecked());
    EXPECT_EQ(list->suffixesToDelete(), QStringList({"log", "vap"}));
    EXPECT_EQ(written(*list, "SuffixesToDelete"), "log,vap");
    EXPECT_EQ(written(*list, "SuffixesToPack"), "") << "clean-up mode packs nothing";
}

TEST_F(FileTypeListTest, ModeSwitchStartsFromKeepingOrPackingAll)
{
    list->setFileTypes({"tsr", "log"});
    list->deleteButton(1)->setChecked(true);
    list->setMode(FileTypeList::Pack);
    EXPECT_TRUE(list->packHeader()->isVisible());
    EXPECT_FALSE(list->keepHeader()->isVisible());
    EXPECT_TRUE(list->packBox(1)->isVisible());
    EXPECT_FALSE(list->deleteButton(1)->isVisible());
    EXPECT_EQ(list->suffixesToPack(), QStringList({"tsr", "log"}));
    EXPECT_EQ(written(*list, "SuffixesToDelete"), "") << "pack mode deletes nothing";

    list->packBox(0)->setChecked(false);
    EXPECT_EQ(written(*list, "SuffixesToPack"), "log");
    list->setMode(FileTypeList::CleanUp);
    EXPECT_TRUE(list->suffixesToDelete().isEmpty()) << "the earlier Delete is gone";
    EXPECT_TRUE(list->keepButton(1)->isChecked());
    list->setMode(FileTypeList::Pack);
    EXPECT_EQ(list->suffixesToPack(), QStringList({"tsr", "log"}));
}

TEST_F(FileTypeListTest, TypesBeyondTheRowsAreNotOffered)
{
    QStringList many;
    for (int i = 0; i < FileTypeList::capacity + 3; ++i)
        many << QStringLiteral("s%1").arg(i);
    list->setFileTypes(many);
    list->setMode(FileTypeList::Pack);
    EXPECT_EQ(list->suffixesToPack().size(), FileTypeList::capacity);
    SettingsMap map;
    map.put("SuffixesToPack", "s34");
    list->read(map);  // no row to check: ignored
    EXPECT_EQ(list->suffixesToPack().size(), FileTypeList::capacity);
}

TEST_F(FileTypeListTest, InactiveGreysTheTypesButLeavesThemEditable)
{
    list->setFileTypes({"tsr", "log"});
    const QColor normal = list->rowLabel(0)->palette().color(QPalette::WindowText);
    list->setGUIMode(Inactive);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->deleteButton(0)->isEnabled());
    EXPECT_EQ(list->rowLabel(0)->palette().color(QPalette::WindowText), QColor(125, 125, 125));
    list->setGUIMode(Active);
    EXPECT_EQ(list->rowLabel(0)->palette().color(QPalette::WindowText), normal);
    list->setGUIMode(Hidden);
    EXPECT_FALSE(list->isVisible());
}

}  // namespace
}  // namespace tessaro
