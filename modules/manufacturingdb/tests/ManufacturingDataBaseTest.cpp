/*
 * Checks the manufacturing store against real files: reading, lookup, adding, writing and removing
 * items, refused names and deletion of folder trees. Each test starts from the folder that the
 * fixture fills. Tests that need the lists build a store and call init with that path, then
 * compare return values, files on disk and logged text. Kinds are addressed by folder name or by
 * position: 0 for MachineTypes, 1 for MaterialTypes, 2 for Materials. A LogCapture is created just
 * before the calls whose messages matter.
 */
#include "modules/manufacturingdb/ManufacturingDataBase.h"

#include "core/startup/Config.h"
#include "modules/manufacturingdb/tests/ManufacturingFixture.h"

#include <stdexcept>

namespace tessaro {
namespace {

class ManufacturingDataBaseTest : public testing::ManufacturingFixture {};

// The lower-case "b" tells the sort orders apart: plain byte order would put it after "Carding",
// while the expected listing ignores case and puts it between "Airlay" and "Carding". Lookup by
// name stays case-sensitive all the same.
TEST_F(ManufacturingDataBaseTest, ReadsEveryKindInNameOrder)
{
    write("MachineTypes/b.txt", "<MachineType>\n  Name b\n  ParamCount 0\n</MachineType>\n");
    ManufacturingDataBase store;
    // The path is already set before init, because the constructor takes it from the start-up
    // settings written by the fixture.
    EXPECT_EQ(store.path(), path());
    testing::LogCapture log;
    store.init(path());
    // The title belongs to the box that reports read failures, so its absence means that all three
    // kinds were read without complaint.
    EXPECT_EQ(log.qtext().indexOf(QStringLiteral("Read Manufacturing data base")), -1) << log.text();
    EXPECT_EQ(store.listItemFiles(QStringLiteral("MachineTypes")), (QStringList{"Airlay.txt", "b.txt", "Carding.txt"}));
    ASSERT_EQ(store.itemsOf(0).size(), 3u);
    EXPECT_EQ(store.itemsOf(1).size(), 1u);
    EXPECT_EQ(store.itemsOf(2).size(), 1u);
    EXPECT_EQ(store.indexOfItem(QStringLiteral("MachineTypes"), QStringLiteral("Carding")), 2);
    EXPECT_EQ(store.indexOfItem(QStringLiteral("MachineTypes"), QStringLiteral("carding")), -1);

    // A name with ".txt" finds the item; another letter case does not.
    auto carding = store.findItem(QStringLiteral("MachineTypes"), QStringLiteral("Carding.txt"));
    EXPECT_EQ(carding->getString(QStringLiteral("MachineType:Description")), QStringLiteral("A carding machine"));
    EXPECT_THROW(store.findItem(QStringLiteral("MachineTypes"), QStringLiteral("carding")), std::runtime_error);
    try {
        store.findItem(QStringLiteral("Materials"), QStringLiteral("Web9"));
        FAIL();
    } catch (const std::runtime_error& e) {
        // The whole text is compared, including the two spaces after "name", so any rewording of
        // the message fails here.
        EXPECT_STREQ(e.what(), "Item with name  Web9 does not exists in Materials");
    }
    // The counts follow the ParamCount entries in the files: 2 in Carding, 1 in each of Felt's two
    // parameter sections and 0 in b.
    EXPECT_EQ(store.machineTypeParamCount(QStringLiteral("Carding")), 2);
    EXPECT_EQ(store.functionalParamCount(QStringLiteral("Felt")), 1);
    EXPECT_EQ(store.structuralParamCount(QStringLiteral("Felt")), 1);
    EXPECT_EQ(store.machineTypeParamCount(QStringLiteral("b")), 0);
}

TEST_F(ManufacturingDataBaseTest, ReportsEveryKindThatFailsInOneBox)
{
    // Web1 is the only web, so removing it leaves an existing but empty Materials folder. That
    // gives the "No Materials found" line rather than "Could not read".
    std::filesystem::remove(folder / "Materials/Web1.txt");
    // Two kinds of damage are covered: here the closing tag does not match the opening one, and in
    // Bad.txt the closing tag is absent.
    write("MaterialTypes/Broken.txt", "<MaterialType>\n  Name Broken\n</Web>\n");
    write("MachineTypes/Bad.txt", "<MachineType>\n Name Bad\n");
    testing::LogCapture log;
    ManufacturingDataBase store;
    store.init(path());
    const QString text = log.qtext();
    const QString box = QStringLiteral("Read Manufacturing data base\n Could not read ") + path() +
                        QStringLiteral("/MachineTypes Bad.txt'!");
    EXPECT_NE(text.indexOf(box), -1) << log.text();
    EXPECT_NE(text.indexOf(QStringLiteral("Could not read ") + path() + QStringLiteral("/MaterialTypes Broken.txt'!")),
              -1)
        << log.text();
    EXPECT_NE(text.indexOf(QStringLiteral("No Materials found in '") + path() + QStringLiteral("'!\n")), -1)
        << log.text();
    // One box for all three.
    EXPECT_EQ(text.count(QStringLiteral("Read Manufacturing data base")), 1) << log.text();
    // Maps read before the failing file stay: Airlay sorts before Bad.
    EXPECT_EQ(store.itemsOf(0).size(), 1u);
    // Broken sorts before Felt, so reading of this kind ends before the valid Felt file adds
    // anything to the list.
    EXPECT_EQ(store.itemsOf(1).size(), 0u);
    EXPECT_TRUE(store.itemsOf(2).empty());
}

TEST_F(ManufacturingDataBaseTest, AddsWritesAndRemovesItems)
{
    ManufacturingDataBase store;
    store.init(path());
    testing::LogCapture log;
    // A duplicate name is refused with a null result and a logged message, not with an exception
    // as in findItem and removeItem.
    EXPECT_EQ(store.addItem(QStringLiteral("MachineTypes"), QStringLiteral("Carding")), nullptr);
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Read manufacturing data base\n Item with the name  Carding already "
                                                 "exists in MachineTypes")),
              -1)
        << log.text();
    // The new map comes back empty, yet it already counts as the third item. The caller fills it
    // and then writes it to disk with a separate call.
    SettingsMap* added = store.addItem(QStringLiteral("MachineTypes"), QStringLiteral("Spunbond"));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->toText(false, false).isEmpty());
    EXPECT_EQ(store.itemsOf(0).size(), 3u);
    added->put(QStringLiteral("MachineType:Name"), QStringLiteral("Spunbond"));
    added->put(QStringLiteral("MachineType:ParamCount"), 0);
    store.writeItemFile(*added, QStringLiteral("MachineTypes"), QStringLiteral("Spunbond"));
    // Reading everything again proves that Spunbond came back from its file and not from the map
    // filled above. The pointer from addItem is not used after this call.
    store.readAll();
    EXPECT_EQ(store.findItem(QStringLiteral("MachineTypes"), QStringLiteral("Spunbond"))
                  ->getString(QStringLiteral("MachineType:Name")),
              QStringLiteral("Spunbond"));

    // Clearing the log ensures that the path looked for below was logged by removeItem.
    log.clear();
    store.removeItem(QStringLiteral("MachineTypes"), QStringLiteral("Airlay"));
    EXPECT_FALSE(exists("MachineTypes/Airlay.txt"));
    EXPECT_NE(log.qtext().indexOf(path() + QStringLiteral("/MachineTypes/Airlay.txt")), -1) << log.text();
    // Airlay, Carding and Spunbond less Airlay leaves 2. Had readAll appended to the old list
    // instead of replacing it, the count would be 5.
    EXPECT_EQ(store.itemsOf(0).size(), 2u);
    // The list and the listing still agree: Carding is now at position 0.
    EXPECT_EQ(store.findItem(QStringLiteral("MachineTypes"), QStringLiteral("Carding"))
                  ->getString(QStringLiteral("MachineType:Name")),
              QStringLiteral("Carding"));
    // A second removal must throw and leave its neighbours alone, in particular Carding, which has
    // moved into Airlay's old position.
    EXPECT_THROW(store.removeItem(QStringLiteral("MachineTypes"), QStringLiteral("Airlay")), std::runtime_error);
    EXPECT_TRUE(exists("MachineTypes/Carding.txt"));
}

TEST_F(ManufacturingDataBaseTest, NamesThatWouldLeaveTheKindFolderAreRefused)
{
    // Seen from the MachineTypes folder, "../outside" plus ".txt" leads to this well-formed file,
    // so a missing name check would let it be found, overwritten or deleted.
    write("outside.txt", "<MachineType>\n  Name outside\n</MachineType>\n");
    ManufacturingDataBase store;
    store.init(path());
    const QString kind = QStringLiteral("MachineTypes");
    // The last name holds a null character. QString keeps it as ordinary content, but a C-style
    // path would end there and mean just "a".
    const QString bad[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../outside"),
                           QStringLiteral("a/b"), QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")};
    for (const QString& name : bad) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ManufacturingDataBase::isValidItemName(name));
        // A fresh capture in each pass keeps the message for one name from satisfying the check
        // for the next.
        testing::LogCapture log;
        EXPECT_EQ(store.addItem(kind, name), nullptr);
        EXPECT_NE(log.qtext().indexOf(QStringLiteral("Invalid item name")), -1) << log.text();
        EXPECT_THROW(store.findItem(kind, name), std::runtime_error);
        EXPECT_THROW(store.removeItem(kind, name), std::runtime_error);
        SettingsMap map;
        map.put(QStringLiteral("MachineType:Name"), QStringLiteral("x"));
        EXPECT_FALSE(store.writeItemFile(map, kind, name));
    }
    EXPECT_EQ(store.itemsOf(0).size(), 2u);
    EXPECT_EQ(read("outside.txt"), "<MachineType>\n  Name outside\n</MachineType>\n");
    // These are the files that "." and the empty name would have produced once ".txt" was added.
    EXPECT_FALSE(exists("MachineTypes/..txt"));
    EXPECT_FALSE(exists("MachineTypes/.txt"));
    // Dots are refused only when they make up the whole name, as "." or "..". Inside a name or in
    // front of other letters they are fine.
    for (const char* good : {"Carding", "a.b", "..a", "name with spaces"})
        EXPECT_TRUE(ManufacturingDataBase::isValidItemName(QString::fromUtf8(good))) << good;
}

TEST_F(ManufacturingDataBaseTest, FailedWriteNamesTheFileAndKeepsTheOldOne)
{
    // The file's name fits, its temporary sibling's does not (over 255 bytes):
    // the write fails for any user.
    const std::string name(240, 'n');
    // The name comes to 240 + 4 = 244 bytes with its extension, so this file itself can be
    // created.
    write("MachineTypes/" + name + ".txt", "old\n");
    ManufacturingDataBase store;
    store.init(path());
    SettingsMap map;
    map.put(QStringLiteral("MachineType:Name"), QStringLiteral("new"));
    // The capture starts after init, so whatever init reports about the "old" content cannot be
    // mistaken for the write error.
    testing::LogCapture log;
    EXPECT_FALSE(store.writeItemFile(map, QStringLiteral("MachineTypes"), QString::fromStdString(name)));
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Write manufacturing data base")), -1) << log.text();
    EXPECT_NE(log.qtext().indexOf(path() + QStringLiteral("/MachineTypes/") + QString::fromStdString(name) +
                                  QStringLiteral(".txt")),
              -1)
        << log.text();
    EXPECT_EQ(read("MachineTypes/" + name + ".txt"), "old\n");
    // The same map goes through under a short name, which shows that the long name caused the
    // failure and not the content.
    EXPECT_TRUE(store.writeItemFile(map, QStringLiteral("MachineTypes"), QStringLiteral("Fine")));
    EXPECT_TRUE(exists("MachineTypes/Fine.txt"));
}

TEST_F(ManufacturingDataBaseTest, AFolderGivenAsALinkLosesOnlyTheLink)
{
    write("target/keep.txt", "x");
    std::filesystem::create_directory_symlink(folder / "target", folder / "link");
    EXPECT_TRUE(ManufacturingDataBase::removeDirectoryRecursively(path() + QStringLiteral("/link")));
    // is_symlink examines the entry itself, whereas exists would follow the link to its target.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_TRUE(exists("target/keep.txt"));
}

TEST_F(ManufacturingDataBaseTest, UnknownKindFolderIsReportedAndUsesTheFirstList)
{
    ManufacturingDataBase store;
    store.init(path());
    testing::LogCapture log;
    // The fallback 0 is also the valid index of MachineTypes, so a caller cannot tell the two
    // apart by the result; only the log shows the unknown name.
    EXPECT_EQ(store.kindIndex(QStringLiteral("Machines")), 0);
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Subdirectory Machines is not available in the manufacturing data "
                                                 "base ")),
              -1)
        << log.text();
    EXPECT_EQ(store.kindIndex(QStringLiteral("Materials")), 2);
}

TEST_F(ManufacturingDataBaseTest, RemovesFolderTreesButNotWhatLinksPointAt)
{
    write("tree/a/b/c.txt", "x");
    write("tree/top.txt", "x");
    write("outside/keep.txt", "x");
    // The link lies deep inside the tree, so the recursion has to recognise it at every level and
    // not just at the path it was given.
    std::filesystem::create_directory_symlink(folder / "outside", folder / "tree/a/link");
    // A folder that does not exist counts as removed, so the call returns true.
    EXPECT_TRUE(ManufacturingDataBase::removeDirectoryRecursively(path() + QStringLiteral("/missing")));
    EXPECT_TRUE(ManufacturingDataBase::removeDirectoryRecursively(path() + QStringLiteral("/tree")));
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(exists("outside/keep.txt"));
}

TEST_F(ManufacturingDataBaseTest, EmptySettingTakesTheConfiguredFolder)
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    // This replaces the path that SetUp stored, and it must happen before the store is
    // constructed, since the constructor reads the setting.
    startup.put(QStringLiteral("ManufacturingDB:Path"), QString());
    ManufacturingDataBase store;
    EXPECT_EQ(store.path(), Config::instance().getManufacturingDataBaseFolder());
    EXPECT_TRUE(store.path().endsWith(QStringLiteral("/ManufacturingDB")));
}

}  // namespace
}  // namespace tessaro
