/*
 * Exercises the material data base on real files: reading a folder into numbered entries, the
 * cache behind it, and writing and deleting files. A read takes the folder named in the start-up
 * settings, gives each usable file the next number and keeps the result until the loaded flag is
 * cleared. Writing a material clears that flag, while a test that changes files by hand has to
 * clear it itself once something is cached. Handles from earlier reads keep the map they were
 * given. Messages are checked through a log capture, so their wording is fixed here too.
 */
#include "modules/materialdb/MaterialDataBase.h"

#include "core/startup/tests/LogCapture.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/tests/DataBaseFixture.h"

#include <filesystem>

namespace tessaro {
namespace {

using testing::DataBaseFixture;

// Adds nothing to the fixture, but its name becomes the suite name and so the first part of each
// test's folder name.
class MaterialDataBaseTest : public DataBaseFixture {};

TEST_F(MaterialDataBaseTest, ReadsFilesInCaseFreeNameOrder)
{
    // Its description is also the value of a key; only the description goes.
    addMaterial("b.txt", "Type Solid\nTopics Solid", "2017", "Solid");
    // The blanks around the description are there to be trimmed, and the unit after 1000 must not
    // disturb reading the number.
    addMaterial("A.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1000 [kg/m^3]", "2015",
                "  Water <br> at <b>room</b> temperature  ");
    // The header written by the helper says 2017 here, so 2018 can only come from the block. The
    // upper-case extension is accepted, but it stays part of the name: only the lower-case one is
    // cut off.
    addMaterial("c.TXT", "Type Porous\nRelease 2018");
    SettingsMap map = dataBase();
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Name")), QStringLiteral("A"));
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Release")), QStringLiteral("2015"));
    EXPECT_EQ(map.getDouble(QStringLiteral("Material1:Flow:Density")), 1000.0);
    // The description's markup never reaches the tag parser.
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Description")),
              QStringLiteral("Water <br> at <b>room</b> temperature"));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Name")), QStringLiteral("b"));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Description")), QStringLiteral("Solid"));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Type")), QStringLiteral("Solid"));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Topics")), QStringLiteral("Solid"));
    EXPECT_EQ(map.getString(QStringLiteral("Material3:Name")), QStringLiteral("c.TXT"));
    // A "Release" inside the material block overrides the header's.
    EXPECT_EQ(map.getString(QStringLiteral("Material3:Release")), QStringLiteral("2018"));
    EXPECT_FALSE(map.contains(QStringLiteral("Material4")));
}

// Six files leave two entries: 'b.txt' closes its block with the wrong tag, 'd.txt' breaks off in
// a comment and two names are reserved. A skipped file must not use up a number, because a look-up
// by name stops at the first gap and would miss all that follows.
TEST_F(MaterialDataBaseTest, SkipsInvalidAndReservedFilesWithoutGaps)
{
    addMaterial("a.txt", "Type Solid");
    testing::writeFile(folder / "b.txt", "<Header>\nRelease 2017\n</Header>\n<Material>\nType Solid\n</Solid>\n");
    addMaterial("Manual.txt", "Type Solid");
    addMaterial("Undefined.txt", "Type Solid");
    testing::writeFile(folder / "c.txt", "<Material>\nType Fluid\n</Material>\n");
    // Its block fails only after its first keys were parsed: none of them stays.
    addMaterial("d.txt", "Type Solid\nTopics Broken\n/* never closed");
    SettingsMap map = dataBase();
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Name")), QStringLiteral("a"));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Name")), QStringLiteral("c"));
    // Without a header the release is empty.
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Release")), QString());
    EXPECT_FALSE(map.contains(QStringLiteral("Material3")));
    // The parse errors of skipped files must not stick to the map that callers receive.
    EXPECT_FALSE(map.hasError()) << map.errorText().toStdString();
}

TEST_F(MaterialDataBaseTest, CachesOnlyAFolderThatListedFiles)
{
    // The folder exists but lists no file, which must not count as loaded.
    EXPECT_TRUE(dataBase().childNames(false).isEmpty());
    // Nothing cached: the next read looks at the folder again.
    addMaterial("Glass.txt", "Type Solid");
    EXPECT_EQ(dataBase().getString(QStringLiteral("Material1:Name")), QStringLiteral("Glass"));
    // The file goes while the loaded flag stays set, so the name found next can only come from the
    // cache.
    std::filesystem::remove(folder / "Glass.txt");
    EXPECT_EQ(dataBase().getString(QStringLiteral("Material1:Name")), QStringLiteral("Glass"));
    SettingsMap cached = materialDataBaseMap();
    EXPECT_EQ(cached.getString(QStringLiteral("Material1:Name")), QStringLiteral("Glass"));
    // With the flag cleared the disk counts again, and the folder is empty by now.
    setMaterialDataBaseLoaded(false);
    EXPECT_FALSE(dataBase().contains(QStringLiteral("Material1")));
}

TEST_F(MaterialDataBaseTest, CachedReadsShareOneMapThatNoCallerChanges)
{
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500");
    addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998");
    // Keeping the returned type avoids a copy; assigning the result to a SettingsMap, as the
    // fixture's dataBase() does, makes one. The addresses compared below rely on that difference.
    const MaterialDataBaseMap first = readMaterialDataBase(false);
    const MaterialDataBaseMap second = readMaterialDataBase(false);
    // A cached call hands out the cache's map itself, not a copy.
    EXPECT_EQ(&first.map(), &second.map());

    // A caller that wants to change it gets its own map.
    SettingsMap own = readMaterialDataBase(false);
    // Removes one entry, renames the other and leaves a prefix pushed: none of the three may show
    // through in the shared map.
    own.remove(QStringLiteral("Material1"));
    own.put(QStringLiteral("Material2:Name"), QStringLiteral("Changed"));
    own.push(QStringLiteral("Material2:Flow"));
    // An entry comes as a map owned by the caller, with its keys relative to the entry:
    // 'Flow:Density', not 'Material2:Flow:Density'.
    std::unique_ptr<SettingsMap> entry = first.entry(2);
    ASSERT_NE(entry, nullptr);
    entry->put(QStringLiteral("Flow:Density"), 1.0);
    entry->remove(QStringLiteral("Type"));

    const MaterialDataBaseMap later = readMaterialDataBase(false);
    // Looks through a handle taken before the changes and one taken after them, so that neither
    // the old view nor the cache has moved.
    for (const MaterialDataBaseMap* view : {&first, &later}) {
        ASSERT_EQ(view->entryCount(), 2);
        EXPECT_EQ(view->entryName(1), QStringLiteral("Glass"));
        EXPECT_EQ(view->entryName(2), QStringLiteral("Water"));
        EXPECT_EQ(view->map().currentPrefix(), QString());
        EXPECT_EQ(getDataBaseMaterial(QStringLiteral("Water"), *view)->getDouble(QStringLiteral("Flow:Density")),
                  998.0);
    }
    // The copy has to start at the top level and without an error, whatever was done to other
    // copies before.
    SettingsMap another = later;
    EXPECT_EQ(another.getString(QStringLiteral("Material2:Name")), QStringLiteral("Water"));
    EXPECT_EQ(another.getString(QStringLiteral("Material2:Type")), QStringLiteral("Fluid"));
    EXPECT_EQ(another.currentPrefix(), QString());
    EXPECT_FALSE(another.hasError()) << another.errorText().toStdString();

    // Look-ups by name agree with the walk over the entries.
    EXPECT_EQ(later.findEntry(QStringLiteral("Water")), 2);
    EXPECT_EQ(later.findEntry(QStringLiteral("water")), 0);
    EXPECT_TRUE(dataBaseContainsMaterial(QStringLiteral("Glass"), later));
    EXPECT_FALSE(dataBaseContainsMaterial(QStringLiteral("Steel"), later));
    EXPECT_EQ(getDataBaseMaterial(QStringLiteral("Steel"), later), nullptr);
    // Entries count from 1, so 0, which findEntry returns for an unknown name, and 3, one past the
    // last, both give null.
    EXPECT_EQ(later.entry(0), nullptr);
    EXPECT_EQ(later.entry(3), nullptr);
}

// A new read builds a new map instead of refilling the old one. Code that holds a handle across a
// write therefore goes on with consistent but older data, and has to read again to see the change.
TEST_F(MaterialDataBaseTest, AReadAfterAWriteSeesTheDiskAndEarlierHandlesKeepTheirMap)
{
    addMaterial("Glass.txt", "Type Solid");
    const MaterialDataBaseMap before = readMaterialDataBase(false);
    ASSERT_EQ(before.entryCount(), 1);

    // Writing a material clears the loaded flag.
    writeMaterialFile(QString::fromStdString(folder.string()), QStringLiteral("Steel"),
                      testing::mapOf(QStringLiteral("Type Solid\nSolid:Parameter None\nSolid:Density 7850")));
    const MaterialDataBaseMap after = readMaterialDataBase(false);
    EXPECT_NE(&before.map(), &after.map());
    ASSERT_EQ(after.entryCount(), 2);
    EXPECT_EQ(after.entryName(2), QStringLiteral("Steel"));
    EXPECT_EQ(after.entry(2)->getDouble(QStringLiteral("Solid:Density")), 7850.0);
    EXPECT_EQ(before.entryCount(), 1);
    EXPECT_FALSE(before.map().contains(QStringLiteral("Material2")));
    // The plain accessor refers to the cache's current map, not to the one that 'before' still
    // holds.
    EXPECT_EQ(&materialDataBaseMap(), &after.map());

    // A folder emptied after the flag was cleared gives an empty map.
    std::filesystem::remove(folder / "Glass.txt");
    std::filesystem::remove(folder / "Steel.txt");
    // Files were removed behind the data base's back, so nothing but this call makes the next read
    // look at the folder.
    setMaterialDataBaseLoaded(false);
    EXPECT_EQ(readMaterialDataBase(false).entryCount(), 0);
    EXPECT_EQ(after.entryCount(), 2);
}

// What decides about caching is whether the folder listed a file, not whether one could be read.
// The broken file is enough to store an empty map, so 'Glass.txt', added afterwards, stays unseen
// while the flag is set.
TEST_F(MaterialDataBaseTest, FolderWithOnlyUnreadableFilesCachesEmptyMap)
{
    testing::writeFile(folder / "broken.txt", "<Material>\n</Other>\n");
    EXPECT_FALSE(dataBase().contains(QStringLiteral("Material1")));
    addMaterial("Glass.txt", "Type Solid");
    EXPECT_FALSE(dataBase().contains(QStringLiteral("Material1")));
}

TEST_F(MaterialDataBaseTest, ReportsSkippedFilesOnlyWhenAsked)
{
    addMaterial("Manual.txt", "Type Solid");
    testing::writeFile(folder / "Broken.txt", "<Material>\nType Solid\n</Solid>\n");
    testing::LogCapture log;
    readMaterialDataBase(false);
    EXPECT_EQ(log.qtext().indexOf(QStringLiteral("Read Material Data-Base")), -1);
    // The silent read has cached its result although it skipped both files; without this the
    // second read would not open them and would have nothing to report.
    setMaterialDataBaseLoaded(false);
    readMaterialDataBase(true);
    const QString text = log.qtext();
    EXPECT_NE(text.indexOf(QStringLiteral("The material names 'Manual' and 'Undefined' are not allowed in the "
                                          "constituent material data-base!\nBoth names are preserved for special "
                                          "materials.")),
              -1)
        << log.text();
    EXPECT_NE(text.indexOf(QStringLiteral("** Critical **\n Read Material Data-Base\n <Material> is closed by "
                                          "</Solid>.")),
              -1)
        << log.text();

    log.clear();
    const std::filesystem::path empty = folder / "empty";
    std::filesystem::create_directories(empty);
    // The new path goes together with clearing the flag, so that the read really turns to the
    // empty folder.
    SettingsStore::instance().startupSettings.put(QStringLiteral("MaterialDataBase:Path"),
                                                  QString::fromStdString(empty.string()));
    setMaterialDataBaseLoaded(false);
    readMaterialDataBase(true);
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("No materials found in '") + QString::fromStdString(empty.string()) +
                                  QStringLiteral("'!")),
              -1)
        << log.text();
}

// Blocks are told apart line by line at the top level only: a nested tag
// that does not match is the map text's fault and gets the map's message, and
// a "<" in a value counts as a tag of its line.
TEST_F(MaterialDataBaseTest, MalformedFilesAreReportedWithTheMessageOfTheirFault)
{
    // The map's own parser supplies the expected message, so the first case does not depend on its
    // wording, only on the reader passing it on unchanged.
    SettingsMap nested;
    ASSERT_FALSE(nested.readString(QStringLiteral("Type Fluid\n<Flow>\nParameter None\n</Flw>\n")));
    // In the third case the material block itself is complete, yet the stray closing tag after it
    // costs the whole file.
    const struct {
        const char* text;
        QString message;
    } cases[] = {
        {"<Material>\nType Fluid\n<Flow>\nParameter None\n</Flw>\n</Material>\n", nested.errorText()},
        {"<Material>\nType Solid\nTopics T<100\n</Material>\n", QStringLiteral("<Material> tag is not closed.")},
        {"<Material>\nType Solid\n</Material>\n</Header>\n",
         QStringLiteral("More tags closed than opened at </Header>.")},
        {"<Material>\nType Solid\n</>\n", QStringLiteral("Empty tag '</>' found.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::writeFile(folder / "Broken.txt", c.text);
        testing::LogCapture log;
        // Each round overwrites the same file, and even a failed read is cached, so without
        // clearing the flag the later cases would never be parsed.
        setMaterialDataBaseLoaded(false);
        EXPECT_FALSE(SettingsMap(readMaterialDataBase(true)).contains(QStringLiteral("Material1")));
        EXPECT_NE(log.qtext().indexOf(QStringLiteral("** Critical **\n Read Material Data-Base\n ") + c.message +
                                      QLatin1Char('\n')),
                  -1)
            << log.text();
    }
}

TEST_F(MaterialDataBaseTest, WrittenMaterialReadsBackWithItsDescriptionLines)
{
    // The release of the entry is not carried over: 2013 must appear neither in the file nor in
    // the map read back.
    SettingsMap entry = testing::mapOf(QStringLiteral("Type Solid\nTopics Fibre,Glass\nSolid:Parameter None\n"
                                             "Solid:Density 2500 [kg/m^3]\nRelease 2013"));
    // Both spellings of the break are understood. The first becomes '<br>' with a line end after
    // it, the one at the end is dropped, so 'A<br />B<br>' is stored as the two lines 'A<br>' and
    // 'B'.
    entry.put(QStringLiteral("Description"), QStringLiteral("A<br />B<br>"), QString());
    addMaterial("Glass.txt", "Type Fluid");
    // Replaces the fluid of the same name, so reading back 'Solid' proves that the old file is
    // gone.
    writeMaterialFile(QString::fromStdString(folder.string()), QStringLiteral("Glass"), entry);

    const std::string text = testing::readFile(folder / "Glass.txt");
    EXPECT_NE(text.find("<Description>\nA<br>\nB\n</Description>\n\n<Material>\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Release 2013"), std::string::npos) << text;
    // The writer clears the cache, so the file on disk is read.
    SettingsMap map = dataBase();
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Description")), QStringLiteral("A<br>\nB"));
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Type")), QStringLiteral("Solid"));
    EXPECT_EQ(map.getDouble(QStringLiteral("Material1:Solid:Density")), 2500.0);
    EXPECT_EQ(map.getStringList(QStringLiteral("Material1:Topics")), (QStringList{"Fibre", "Glass"}));
    // Only says that the entry's release was not kept, and leaves open which one the writer puts
    // in its place.
    EXPECT_NE(map.getString(QStringLiteral("Material1:Release")), QStringLiteral("2013"));
}

TEST_F(MaterialDataBaseTest, UnwritableMaterialIsReportedAndNothingIsLeft)
{
    testing::LogCapture log;
    const QString dir = QString::fromStdString(folder.string());
    // There is no folder 'missing', and the writer must not create it: the folder has to be empty
    // afterwards, without a temporary file either.
    writeMaterialFile(dir, QStringLiteral("missing/Glass"), testing::mapOf(QStringLiteral("Type Solid")));
    EXPECT_NE(log.qtext().indexOf(QStringLiteral("Write Material Data-Base\n Could not write material "
                                                 "'missing/Glass'!")),
              -1)
        << log.text();
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The reader takes a '<' in a value for a tag, so such a file could not be read back. The writer
// has to notice this before it touches the existing file.
TEST_F(MaterialDataBaseTest, AValueTheReaderWouldTakeForATagIsRefusedAndTheOldFileKept)
{
    const QString dir = QString::fromStdString(folder.string());
    writeMaterialFile(dir, QStringLiteral("Glass"), testing::mapOf(QStringLiteral("Type Solid\nTopics Fibre")));
    const std::string before = testing::readFile(folder / "Glass.txt");
    // A lone '<' is refused just like a complete closing tag.
    for (const char* topics : {"a<b", "x</y>"}) {
        testing::LogCapture log;
        SettingsMap entry = testing::mapOf(QStringLiteral("Type Solid"));
        entry.put(QStringLiteral("Topics"), QString::fromLatin1(topics));
        writeMaterialFile(dir, QStringLiteral("Glass"), entry);
        EXPECT_NE(log.qtext().indexOf(QStringLiteral("Could not write material 'Glass'!\nA value holds a '<', "
                                                     "which the material file cannot keep.")),
                  -1)
            << topics << log.text();
        EXPECT_EQ(testing::readFile(folder / "Glass.txt"), before) << topics;
    }
    SettingsMap map = dataBase();
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Topics")), QStringLiteral("Fibre"));
}

// Gives names that would lead out of the folder, or into a sub-folder, real files to hit. With the
// folder 'db', '../x' would reach 'x.txt' in its parent and 'a/b' the file in 'a'; both must keep
// their text through the write and the delete.
TEST_F(MaterialDataBaseTest, NamesThatAreNoSingleFileNameAreNeitherWrittenNorDeleted)
{
    const std::filesystem::path parent = folder.parent_path() / (folder.filename().string() + "_parent");
    const std::filesystem::path inner = parent / "db";
    std::filesystem::create_directories(inner / "a");
    testing::writeFile(parent / "x.txt", "outside");
    testing::writeFile(inner / "a" / "b.txt", "inside a sub-folder");
    const QString dir = QString::fromStdString(inner.string());
    for (const char* name : {"../x", "a/b", ".", "..", ""}) {
        SCOPED_TRACE(name);
        testing::LogCapture log;
        writeMaterialFile(dir, QString::fromLatin1(name), testing::mapOf(QStringLiteral("Type Solid")));
        EXPECT_NE(log.qtext().indexOf(QStringLiteral("Could not write material '") + QString::fromLatin1(name) +
                                      QStringLiteral("'!")),
                  -1)
            << log.text();
        // Deleting returns nothing to check here; its refusal shows below, where the two files are
        // still there with their old text.
        deleteMaterialFile(dir, QString::fromLatin1(name));
    }
    // Tested apart from the loop, because a plain C string would end at the NUL and arrive as 'a'.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_FALSE(isMaterialFileName(nul));
    writeMaterialFile(dir, nul, testing::mapOf(QStringLiteral("Type Solid")));
    EXPECT_EQ(testing::readFile(parent / "x.txt"), "outside");
    EXPECT_EQ(testing::readFile(inner / "a" / "b.txt"), "inside a sub-folder");
    // These are the files a refused name could leave if the extension were simply added: '.txt'
    // for the empty name, '..txt' for '.', and 'a.txt' for the name cut at its NUL.
    EXPECT_FALSE(std::filesystem::exists(parent / "db.txt"));
    EXPECT_FALSE(std::filesystem::exists(parent / ".txt"));
    EXPECT_FALSE(std::filesystem::exists(inner / ".txt"));
    EXPECT_FALSE(std::filesystem::exists(inner / "..txt"));
    EXPECT_FALSE(std::filesystem::exists(inner / "a.txt"));
}

TEST_F(MaterialDataBaseTest, ReplacingAMaterialLeavesNoTemporaryAndKeepsItsMode)
{
    addMaterial("Glass.txt", "Type Fluid");
    // The mode is set before the write, since the new file has to take it over from the one it
    // replaces.
    std::filesystem::permissions(folder / "Glass.txt", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_write |
                                                           std::filesystem::perms::group_read);
    writeMaterialFile(QString::fromStdString(folder.string()), QStringLiteral("Glass"),
                      testing::mapOf(QStringLiteral("Type Solid")));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The full listing is compared, so a temporary file left under whatever name would show up as
    // a second one.
    EXPECT_EQ(names, std::vector<std::string>{"Glass.txt"});
    // The mask keeps the read, write and execute bits and leaves special bits out of the
    // comparison.
    EXPECT_EQ(std::filesystem::status(folder / "Glass.txt").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(dataBase().getString(QStringLiteral("Material1:Type")), QStringLiteral("Solid"));
}

// The name 'c.TXT' already holds its extension. Writer and deleter have to use it as it is; adding
// '.txt' would create a second file beside the first, and the old material would stay in the data
// base.
TEST_F(MaterialDataBaseTest, MaterialOfAnUpperCaseFileIsWrittenAndDeletedInThatFile)
{
    addMaterial("c.TXT", "Type Solid");
    addMaterial("d.txt", "Type Solid");
    ASSERT_EQ(dataBase().getString(QStringLiteral("Material1:Name")), QStringLiteral("c.TXT"));
    const QString dir = QString::fromStdString(folder.string());
    writeMaterialFile(dir, QStringLiteral("c.TXT"), testing::mapOf(QStringLiteral("Type Fluid")));
    EXPECT_FALSE(std::filesystem::exists(folder / "c.TXT.txt"));
    SettingsMap map = dataBase();
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Name")), QStringLiteral("c.TXT"));
    EXPECT_EQ(map.getString(QStringLiteral("Material1:Type")), QStringLiteral("Fluid"));
    EXPECT_EQ(map.getString(QStringLiteral("Material2:Name")), QStringLiteral("d"));
    // Two files, two entries: the write has replaced the first one and not added a third.
    EXPECT_FALSE(map.contains(QStringLiteral("Material3")));
    deleteMaterialFile(dir, QStringLiteral("c.TXT"));
    EXPECT_FALSE(std::filesystem::exists(folder / "c.TXT"));
    EXPECT_TRUE(std::filesystem::exists(folder / "d.txt"));
}

TEST_F(MaterialDataBaseTest, DeletesOneOrEveryTextFile)
{
    addMaterial("A.txt", "Type Solid");
    addMaterial("B.txt", "Type Solid");
    testing::writeFile(folder / "notes.txt", "x");
    testing::writeFile(folder / "keep.dat", "x");
    const QString dir = QString::fromStdString(folder.string());
    deleteMaterialFile(dir, QStringLiteral("A"));
    // An unknown name is no error and must leave the other files alone.
    deleteMaterialFile(dir, QStringLiteral("Absent"));
    EXPECT_FALSE(std::filesystem::exists(folder / "A.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "B.txt"));
    // Goes by the extension and not by the content: 'notes.txt' holds no material and is removed
    // all the same, 'keep.dat' stays.
    deleteAllMaterialFiles(dir);
    EXPECT_FALSE(std::filesystem::exists(folder / "B.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.dat"));
}

}  // namespace
}  // namespace tessaro
