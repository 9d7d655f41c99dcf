/*
 * Exercises packing, cleaning up and unpacking of a result on real files, together with the path,
 * argument and entry helpers they rest on. A test writes a tsr file and its folder with result(),
 * sets the fields of a command directly and then calls checkPreconditions and run, some tests run
 * alone. Packing stages files under 00TessaroBackUp and leaves a zip beside the tsr file;
 * unpacking goes the other way. Each test therefore looks at the folder, the zip and the backup
 * root afterwards. Archives with hostile names come from zipWith, which builds the bytes itself.
 */
#include "generators/processing/ResultArchive.h"
#include "generators/processing/commands/PackResultsCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <functional>

namespace tessaro {
namespace {

// A stored (uncompressed) zip archive with the given entry names.
QByteArray zipWith(const QStringList& names)
{
    // A zip file is the local headers, then the central directory, then one end record. The first
    // two grow side by side because each central entry needs the offset of its local header.
    QByteArray local;
    QByteArray central;
    // Zip numbers are little-endian, so the low byte goes first; u32 keeps that order by writing
    // its low half first.
    const auto u16 = [](QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](QByteArray& out, quint32 v) {
        u16(out, quint16(v & 0xFFFF));
        u16(out, quint16(v >> 16));
    };
    for (const QString& name : names) {
        // The length fields count bytes, so the name is encoded before it is measured.
        const QByteArray n = name.toUtf8();
        // Must be taken before this entry's header is appended. With "r/a.vap" first, its header
        // takes 30 bytes and its name 7, so the second entry starts at 37.
        const quint32 offset = quint32(local.size());
        u32(local, 0x04034b50);
        for (int i = 0; i < 5; ++i)
            u16(local, 0);  // version, flags, method, time, date
        u32(local, 0);      // crc of no data
        // The compressed and the uncompressed size are both zero, so the next header follows
        // directly after the name.
        u32(local, 0);
        u32(local, 0);
        u16(local, quint16(n.size()));
        u16(local, 0);
        local.append(n);
        u32(central, 0x02014b50);
        for (int i = 0; i < 6; ++i)
            u16(central, 0);
        u32(central, 0);
        u32(central, 0);
        u32(central, 0);
        u16(central, quint16(n.size()));
        for (int i = 0; i < 4; ++i)
            u16(central, 0);  // extra, comment, disk, internal attributes
        u32(central, 0);      // external attributes
        u32(central, offset);
        central.append(n);
    }
    // The end record gives the entry count twice, for this disk and in total, then the size of the
    // central directory and its offset. That offset equals the size of the local part, because the
    // central directory is appended right behind it.
    QByteArray end;
    u32(end, 0x06054b50);
    u16(end, 0);
    u16(end, 0);
    u16(end, quint16(names.size()));
    u16(end, quint16(names.size()));
    u32(end, quint32(central.size()));
    u32(end, quint32(local.size()));
    u16(end, 0);
    return local + central + end;
}

TEST(ResultArchive, PathsStampAndEntryChecks)
{
    // Only the last suffix is cut off: x.y.tsr belongs to the folder x.y, not x.
    const ResultArchivePaths paths = resultArchivePaths("/p/x.y.tsr");
    EXPECT_EQ(paths.resultFolder, "/p/x.y");
    EXPECT_EQ(paths.archive, "/p/x.y.zip");
    EXPECT_EQ(paths.baseName, "x.y");
    EXPECT_EQ(paths.backupRoot, "/p/00TessaroBackUp");
    EXPECT_EQ(packTimeStamp(QDateTime(QDate(2017, 3, 5), QTime(14, 7, 9)), 4242), "2017Mar05-14-07-09_pid4242");

    // Returns the first entry that would leave the target folder, or an empty string if there is
    // none. "..x" is an ordinary name and passes, as only a whole ".." part climbs.
    EXPECT_EQ(firstEscapingEntry({"r/a.vap", "r/..x/b", "r.tsr"}), "");
    // "r/../../x" goes down one level and up two, so it ends outside. The good entry in front
    // shows that the search does not stop at the first name.
    for (const char* bad : {"/etc/passwd", "r/../../x", "..", "..\\x", "C:/x"})
        EXPECT_EQ(firstEscapingEntry({"r/a.vap", bad}), bad) << bad;
}

// The dispatcher scripts take the archive's names, not the archiver's options.
TEST(ResultArchive, DispatcherArgumentsAreTheScriptsContract)
{
    // The zip calls name the archive without its suffix, while the unzip call gets the full path
    // of the zip and the folder to unpack into.
    EXPECT_EQ(zipFolderArguments("r"), (QStringList{"local", "zip", "r", "r", "1"}));
    EXPECT_EQ(zipFileArguments("r", "r.tsr"), (QStringList{"local", "zip", "r", "r.tsr", "1"}));
    EXPECT_EQ(unzipArguments("/p/r.zip", "/p/stage"), (QStringList{"local", "uzip", "/p/r.zip", "/p/stage"}));
}

class PackResultsTest : public testing::ProjectTest
{
protected:
    // r.tsr of the given command, and its folder with files.
    QString result(const QString& name, const QString& command, const QStringList& files)
    {
        // Each file contains its own relative path, so a test can tell from the bytes where a
        // moved or unpacked file came from. With no files given, no result folder is put in place,
        // which unpacking requires.
        ResultPage page;
        page.resultFilePath = project + "/" + name + ".tsr";
        page.resultFolderPath = project + "/" + name;
        page.commandName = command;
        page.inputMap.put("Value", 5);
        page.resultMap.put("R", 1);
        // A name such as "other/r" needs its parent folder before the tsr file can be written.
        QDir().mkpath(QFileInfo(page.resultFilePath).absolutePath());
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        for (const QString& file : files)
            put(page.resultFolderPath + "/" + file, file.toUtf8());
        return page.resultFilePath;
    }

    static bool exists(const QString& path) { return QFileInfo::exists(path); }
};

TEST_F(PackResultsTest, CleanUpDeletesOnlyMatchingRegularFilesOfTheFolderAndItsSubFolders)
{
    // "VAP" is a file type of its own: the table lists it apart from "vap".
    const QString tsr = result("r", "Hydrelo:X", {"a.vap", "b.log", "A.VAP", "s.b/c.vap", "s.b/deep/d.vap"});
    const QString folder = project + "/r";
    put(project + "/outside/e.vap", "keep");
    put(project + "/outside.vap", "keep");
    // The first argument is the target, the second the link. One link matches the suffix and the
    // other is a direct subfolder, so following either would delete a file outside the result
    // folder.
    ASSERT_TRUE(QFile::link(project + "/outside.vap", folder + "/link.vap"));
    ASSERT_TRUE(QFile::link(project + "/outside", folder + "/linked"));

    PackResultsCmd cmd;
    cmd.resultFile = tsr;
    cmd.packMode = "CleanUp";
    cmd.suffixesToDelete = {"vap"};
    ASSERT_TRUE(cmd.checkParameters());
    ASSERT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run());
    EXPECT_FALSE(exists(folder + "/a.vap"));
    EXPECT_FALSE(exists(folder + "/s.b/c.vap"));
    EXPECT_TRUE(exists(folder + "/b.log"));
    // Suffixes are compared with case, so vap does not match VAP.
    EXPECT_TRUE(exists(folder + "/A.VAP"));
    // Clean-up reaches the folder and its direct subfolders; this file is one level further down.
    EXPECT_TRUE(exists(folder + "/s.b/deep/d.vap"));
    EXPECT_TRUE(exists(project + "/outside/e.vap"));
    EXPECT_TRUE(exists(project + "/outside.vap"));
    // Relative paths depend on the working directory, so a run has to leave it as it was.
    EXPECT_EQ(QDir::currentPath(), project);

    // The mode is refused even though no result file is set.
    PackResultsCmd bad;
    bad.packMode = "Zip";
    EXPECT_FALSE(bad.checkParameters());
    EXPECT_EQ(bad.getErrorMessage(), "The 'PackResultsMode' must be 'CleanUp' or 'Pack'.");
}

TEST_F(PackResultsTest, OldParametersAndAnExistingArchive)
{
    SettingsMap old;
    old.put("TSRFileName", "r.tsr");
    old.put("PackFiles", true);
    old.put("SuffixesToDelete", QStringList{"vap", "log"});
    PackResultsCmd cmd;
    // The release is set before the read, so the map is taken as an old one: PackFiles turns the
    // mode into CleanUpAndPack, and the one old suffix list also fills suffixesToPack.
    cmd.setRelease(4);
    ASSERT_TRUE(cmd.readParameters(old));
    EXPECT_EQ(cmd.packMode, "CleanUpAndPack");
    EXPECT_EQ(cmd.suffixesToPack, QStringList({"vap", "log"}));

    const QString tsr = result("r", "Hydrelo:X", {"a.vap"});
    // The content does not matter here; that a file of this name exists is enough to raise the
    // question.
    put(project + "/r.zip", "PK");
    cmd.resultFile = tsr;
    // Without a user the box answers No.
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "The packing of the results to a zip-file was stopped.");
    EXPECT_TRUE(exists(project + "/r.zip"));
}

TEST_F(PackResultsTest, PackedFolderUnpacksIntoPlace)
{
    // "VAP" is a file type of its own: the table lists it apart from "vap".
    const QString tsr = result("r", "Hydrelo:X", {"a.vap", "b.log", "A.VAP", "s.b/c.vap", "s.b/deep/d.vap"});
    PackResultsCmd pack;
    pack.resultFile = tsr;
    pack.packMode = "Pack";
    pack.suffixesToPack = {"vap"};
    pack.deleteAfterPack = true;
    ASSERT_TRUE(pack.checkPreconditions());
    ASSERT_TRUE(pack.run()) << pack.getErrorMessage().toStdString();
    // Only what the archive holds is deleted: unpacked files and deeper
    // folders stay.
    EXPECT_FALSE(exists(project + "/r/a.vap"));
    // The file goes although its entry is named r/s/c.vap: deletion has to use the name on disk,
    // not the one in the archive.
    EXPECT_FALSE(exists(project + "/r/s.b/c.vap"));
    EXPECT_EQ(bytes(project + "/r/b.log"), "b.log");
    EXPECT_EQ(bytes(project + "/r/A.VAP"), "A.VAP");
    EXPECT_EQ(bytes(project + "/r/s.b/deep/d.vap"), "s.b/deep/d.vap");
    EXPECT_FALSE(exists(project + "/00TessaroBackUp"));
    // Unpacking needs the place of the folder free.
    QDir(project + "/r").removeRecursively();
    QStringList entries;
    QString error;
    ASSERT_TRUE(zipEntryNames(project + "/r.zip", entries, error)) << error.toStdString();
    EXPECT_TRUE(entries.contains("r/a.vap"));
    EXPECT_TRUE(entries.contains("r/s/c.vap"));
    EXPECT_TRUE(entries.contains("r.tsr"));
    EXPECT_FALSE(entries.contains("r/b.log"));
    EXPECT_FALSE(entries.contains("r/A.VAP"));

    UnPackResultsCmd unpack;
    unpack.resultFile = tsr;
    unpack.keepZip = false;
    ASSERT_TRUE(unpack.checkPreconditions()) << unpack.getErrorMessage().toStdString();
    ASSERT_TRUE(unpack.run()) << unpack.getErrorMessage().toStdString();
    EXPECT_EQ(bytes(project + "/r/a.vap"), "a.vap");
    // The folder comes back as s, without the dot part, while the bytes still show that the file
    // was s.b/c.vap.
    EXPECT_EQ(bytes(project + "/r/s/c.vap"), "s.b/c.vap");
    EXPECT_FALSE(exists(project + "/r.zip"));
    EXPECT_FALSE(exists(project + "/00TessaroBackUp"));

    // The first unpacking removed the zip and put the folder back. Both would stop a second one,
    // but the message names the zip alone.
    UnPackResultsCmd again;
    again.resultFile = tsr;
    EXPECT_FALSE(again.checkPreconditions());
    EXPECT_EQ(again.getErrorMessage(), "The zip-file '" + project + "/r.zip' does not exist!\n");
}

// Without suffixes to pack nothing of the folder is staged: the archive holds
// the result file alone, and nothing of the folder goes.
TEST_F(PackResultsTest, PackWithoutSuffixesArchivesTheResultFileAlone)
{
    const QString tsr = result("r", "Hydrelo:X", {"a.vap"});
    PackResultsCmd pack;
    pack.resultFile = tsr;
    pack.packMode = "Pack";
    // Set on purpose: deletion follows what was archived, so with nothing of the folder in the zip
    // a.vap has to survive.
    pack.deleteAfterPack = true;
    ASSERT_TRUE(pack.checkPreconditions()) << pack.getErrorMessage().toStdString();
    ASSERT_TRUE(pack.run()) << pack.getErrorMessage().toStdString();
    QStringList entries;
    QString error;
    ASSERT_TRUE(zipEntryNames(project + "/r.zip", entries, error)) << error.toStdString();
    // Compares the whole list, so an entry for the bare folder would fail too.
    EXPECT_EQ(entries, QStringList{"r.tsr"});
    EXPECT_EQ(bytes(project + "/r/a.vap"), "a.vap");
    EXPECT_FALSE(exists(project + "/00TessaroBackUp"));
    EXPECT_EQ(QDir::currentPath(), project);
}

// The backup root goes only when the run leaves it empty; a result file that
// is gone comes back from the archive, and a result folder in place or a
// missing result file stops the commands before they run.
TEST_F(PackResultsTest, MissingFilesAndLeftoverStagingFolders)
{
    PackResultsCmd missing;
    missing.resultFile = project + "/none.tsr";
    missing.packMode = "CleanUp";
    EXPECT_FALSE(missing.checkPreconditions());
    EXPECT_EQ(missing.getErrorMessage(), "File '" + project + "/none.tsr' does not exist.\n");

    const QString tsr = result("r", "Hydrelo:X", {"a.vap"});
    // Stands for the staging folder of another run, with a stamp and process number that differ
    // from this run's.
    const QString leftover = project + "/00TessaroBackUp/2016Jan01-00-00-00_pid1";
    ASSERT_TRUE(QDir().mkpath(leftover));
    PackResultsCmd pack;
    pack.resultFile = tsr;
    pack.packMode = "Pack";
    pack.suffixesToPack = {"vap"};
    ASSERT_TRUE(pack.run()) << pack.getErrorMessage().toStdString();
    // The run removes its own staging folder and nothing else, so the root remains with the
    // foreign one in it.
    EXPECT_EQ(QDir(project + "/00TessaroBackUp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"2016Jan01-00-00-00_pid1"});

    // The zip exists by now and the folder was not deleted, so the folder is what stops this
    // command.
    UnPackResultsCmd inPlace;
    inPlace.resultFile = tsr;
    EXPECT_FALSE(inPlace.checkPreconditions());
    EXPECT_EQ(inPlace.getErrorMessage(), "The result folder '" + project + "/r' does already exist!\n");

    // Read before the file is removed below, as it is the reference for the restored copy.
    const QByteArray stored = bytes(tsr);
    QDir(project + "/r").removeRecursively();
    ASSERT_TRUE(QFile::remove(tsr));
    UnPackResultsCmd unpack;
    unpack.resultFile = tsr;
    unpack.keepZip = true;
    // Passes without a tsr file on disk, because the archive can supply it.
    ASSERT_TRUE(unpack.checkPreconditions()) << unpack.getErrorMessage().toStdString();
    ASSERT_TRUE(unpack.run()) << unpack.getErrorMessage().toStdString();
    EXPECT_EQ(bytes(tsr), stored);
    EXPECT_EQ(bytes(project + "/r/a.vap"), "a.vap");
    EXPECT_TRUE(exists(project + "/r.zip"));
    EXPECT_TRUE(exists(leftover));
    EXPECT_EQ(QDir(project + "/00TessaroBackUp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(PackResultsTest, UnpackRefusesEntriesOutsideItsFolderAndForeignResults)
{
    // No files means no folder r, so the preconditions hold and the refusal must come from run
    // itself.
    const QString tsr = result("r", "Hydrelo:X", {});
    for (const char* bad : {"../evil.txt", "/tmp/evil.txt"}) {
        // The harmless entry comes first, so a run that unpacked while checking would already have
        // written a.vap.
        put(project + "/r.zip", zipWith({"r/a.vap", bad}));
        UnPackResultsCmd unpack;
        unpack.resultFile = tsr;
        ASSERT_TRUE(unpack.checkPreconditions()) << unpack.getErrorMessage().toStdString();
        EXPECT_FALSE(unpack.run());
        EXPECT_EQ(unpack.getErrorMessage(), "The zip-file '" + project + "/r.zip' holds the entry '"
                                                + QString(bad) + "' outside its folder; nothing was un-packed.");
        EXPECT_FALSE(exists(project + "/00TessaroBackUp"));
        EXPECT_TRUE(exists(project + "/r.zip"));
    }

    // Packed from another module's result: the later check's message wins
    // and the unpacked data stays for the user.
    const QString other = result("other/r", "Imbuvar:Y", {"a.vap"});
    PackResultsCmd pack;
    pack.resultFile = other;
    pack.packMode = "Pack";
    pack.suffixesToPack = {"vap"};
    ASSERT_TRUE(pack.run()) << pack.getErrorMessage().toStdString();
    // The loop left its last zip here, and QDir::rename does not replace an existing file.
    QFile::remove(project + "/r.zip");
    ASSERT_TRUE(QDir().rename(project + "/other/r.zip", project + "/r.zip"));
    UnPackResultsCmd unpack;
    unpack.resultFile = tsr;
    unpack.keepZip = false;
    EXPECT_FALSE(unpack.run());
    EXPECT_EQ(unpack.getErrorMessage(), "The module of the un-packed results does not match with the current tsr-file.");
    EXPECT_FALSE(exists(project + "/r"));
    // With keepZip off the zip goes even though the run fails, so the staged data under the backup
    // root is what remains of it.
    EXPECT_FALSE(exists(project + "/r.zip"));
    EXPECT_TRUE(exists(project + "/00TessaroBackUp"));
}

}  // namespace
}  // namespace tessaro
