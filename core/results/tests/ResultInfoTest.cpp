/*
 * Checks ResultInfo, which holds the record of a result file, together with ResultPage, the plain
 * data it is filled from and copied to. Tests either write a sample page through setFromPage() and
 * write(), or put hand-written text in a file, and then read it with a new ResultInfo. The update
 * methods are checked the same way: they change a file on disk, and a second object reads the
 * outcome. Each test that touches files works in a folder of its own name, emptied first, so no
 * result depends on an earlier run.
 */
#include "core/results/ResultInfo.h"

#include "core/results/ResultPage.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QString>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::testDir;
using testing::writeFile;

// A fresh folder per test inside the process's temporary folder.
fs::path freshFolder(const std::string& name)
{
    const fs::path folder = testDir() / name;
    // Some tests count the files in the folder or expect a file to be absent, so leftovers of an
    // earlier run would make them fail.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Map lines of result files start their values after 27 characters.
std::string line(const std::string& key, const std::string& value)
{
    std::string text = "  " + key;
    // The key may have at most 25 characters. A longer one would make the unsigned difference wrap
    // to a huge count, and append() would throw.
    text.append(27 - text.size(), ' ');
    return text + value + "\n";
}

// Cuts off the header, whose time, user and revision change from run to run, so that the rest can
// be compared exactly. Without an end tag the result is empty and the comparison fails.
std::string afterHeader(const std::string& fileText)
{
    const std::string end = "</Header>\n\n";
    const std::size_t pos = fileText.find(end);
    return pos == std::string::npos ? std::string() : fileText.substr(pos + end.size());
}

// Parameter and post-processing maps stay empty, which lets tests check that empty maps leave no
// block. The info page has blanks and newlines around its text to show that they are trimmed in
// the file.
ResultPage samplePage(const fs::path& file)
{
    ResultPage page;
    page.resultFilePath = q(file);
    page.commandName = QStringLiteral("Hydrelo:SolveStokes");
    page.description = QStringLiteral("First line\nSecond line");
    page.geometryKnown = true;
    page.hash = 42;
    page.nx = 10;
    page.ny = 20;
    page.nz = 30;
    page.voxelLength = 1e-6;
    page.inputMap.put(QStringLiteral("Mode"), 2);
    page.inputMap.put(QStringLiteral("Length"), 0.5, QStringLiteral("m"));
    page.resultMap.put(QStringLiteral("Permeability"), 1.5e-12, QStringLiteral("m^2"));
    page.logMap.put(QStringLiteral("Iterations"), 100);
    page.resultInfoPage = QStringLiteral("\n  Page text \n\n");
    return page;
}

// Passes the page through a ResultInfo to disk. An error text is reported here even when write()
// returns true; the caller asserts the returned value, because reading on without a file makes no
// sense.
bool writePage(const ResultPage& page)
{
    ResultInfo info;
    info.setFromPage(page);
    QString error;
    const bool ok = info.write(error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return ok;
}

TEST(ResultInfoTest, WritesBlocksInFileLayout)
{
    const fs::path file = freshFolder("layout") / "run.tsr";
    ASSERT_TRUE(writePage(samplePage(file)));

    const std::string text = readFile(file);
    // rfind() with start 0 can match only at the very beginning, so this tests a prefix. Only the
    // release line is compared, as the lines after it vary with build, day and user.
    EXPECT_EQ(text.rfind("<Header>\n  Release                  2017\n", 0), 0u) << text;
    // The order of the blocks is part of the expectation. Units follow the value in brackets, 1e-6
    // is written as 1e-06, and the map lines keep the order in which the sample put them.
    const std::string expected = "<Command>\n  Hydrelo:SolveStokes\n</Command>\n\n"
                                 "<Description>\nFirst line\nSecond line\n</Description>\n\n"
                                 "<Geometry>\n"
                                 + line("Hash", "42") + line("NX", "10") + line("NY", "20") + line("NZ", "30")
                                 + line("UseBoxels", "0") + line("VoxelLength", "1e-06")
                                 + "</Geometry>\n\n"
                                   "<InputMap>\n"
                                 + line("Mode", "2") + line("Length", "0.5 [m]")
                                 + "</InputMap>\n\n"
                                   "<ResultMap>\n"
                                 + line("Permeability", "1.5e-12 [m^2]")
                                 + "</ResultMap>\n\n"
                                   "<LogMap>\n"
                                 + line("Iterations", "100")
                                 + "</LogMap>\n\n"
                                   "<ResultInfoPage>\nPage text\n</ResultInfoPage>\n";
    EXPECT_EQ(afterHeader(text), expected);
    // Written beside the target and renamed: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(ResultInfoTest, ReadsBackWhatWasWritten)
{
    const fs::path folder = freshFolder("roundtrip");
    const fs::path file = folder / "run.tsr";
    ResultPage page = samplePage(file);
    // A key with a colon lies one level down in the map, so this also checks that nested entries
    // survive the file.
    page.parameterMap.put(QStringLiteral("Solver:Threads"), 4);
    page.postProcessingMap.put(QStringLiteral("Plot"), true);
    ASSERT_TRUE(writePage(page));

    const ResultInfo info(q(file));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getFileName(), q(file));
    EXPECT_EQ(info.getCommandName(), QStringLiteral("Hydrelo:SolveStokes"));
    // The module is not stored by itself; it is the part of the command name before the colon.
    EXPECT_EQ(info.getModuleName(), QStringLiteral("Hydrelo"));
    EXPECT_EQ(info.getDescription(), QStringLiteral("First line\nSecond line"));
    EXPECT_EQ(info.getInfoPage(), QStringLiteral("Page text"));
    EXPECT_EQ(info.getHeader().getReleaseNumber(), 5);
    EXPECT_TRUE(info.hasGeometry());
    EXPECT_EQ(info.getGeometryHash(), 42);
    EXPECT_EQ(info.getNX(), 10);
    EXPECT_EQ(info.getNY(), 20);
    EXPECT_EQ(info.getNZ(), 30);
    EXPECT_FALSE(info.useBoxels());
    EXPECT_DOUBLE_EQ(info.getVoxelLength(), 1e-6);
    // The data folder is the result file's path without its suffix, run.tsr giving run. It is
    // reported even though nobody created it; the two checks after it show that existence is kept
    // apart.
    EXPECT_EQ(info.getDataFolder(), q(folder / "run"));
    EXPECT_FALSE(info.dataFolderExists());
    EXPECT_FALSE(info.structureFileExists());

    // The maps are taken as local copies, so errors raised by the typed getters collect in these
    // copies and are checked together at the end.
    SettingsMap input = info.getInputMap();
    EXPECT_EQ(input.getInt(QStringLiteral("Mode")), 2);
    EXPECT_EQ(input.getUnit(QStringLiteral("Length")), QStringLiteral("m"));
    SettingsMap result = info.getResultMap();
    EXPECT_DOUBLE_EQ(result.getDouble(QStringLiteral("Permeability")), 1.5e-12);
    SettingsMap parameters = info.getParameterMap();
    EXPECT_EQ(parameters.getInt(QStringLiteral("Solver:Threads")), 4);
    SettingsMap post = info.getPostProcessingMap();
    EXPECT_TRUE(post.getBool(QStringLiteral("Plot")));
    SettingsMap log = info.getLogMap();
    EXPECT_EQ(log.getInt(QStringLiteral("Iterations")), 100);
    EXPECT_FALSE(input.hasError() || result.hasError() || parameters.hasError() || post.hasError()
                 || log.hasError());
}

// An empty map is left out of the file entirely instead of being written as an empty block, and a
// reader has to treat the missing block as an empty map.
TEST(ResultInfoTest, EmptyParameterAndPostProcessingMapsWriteNoBlocksAndReadBackEmpty)
{
    const fs::path file = freshFolder("noblocks") / "run.tsr";
    ASSERT_TRUE(writePage(samplePage(file)));
    const std::string text = readFile(file);
    EXPECT_EQ(text.find("ParameterMap"), std::string::npos);
    EXPECT_EQ(text.find("PostProcessingMap"), std::string::npos);

    const ResultInfo info(q(file));
    EXPECT_TRUE(info.getParameterMap().keys(false).isEmpty());
    EXPECT_TRUE(info.getPostProcessingMap().keys(false).isEmpty());
}

// The page carries both kinds of length at once. UseBoxels decides which kind is written, and the
// other kind reads back as 0.
TEST(ResultInfoTest, GeometryCarriesVoxelOrBoxelLengthsOnly)
{
    for (const bool boxels : {false, true}) {
        SCOPED_TRACE(boxels);
        const fs::path file = freshFolder(boxels ? "boxels" : "voxels") / "run.tsr";
        ResultPage page = samplePage(file);
        page.useBoxels = boxels;
        page.voxelLength = 2e-6;
        page.boxelLengthX = 1e-6;
        page.boxelLengthY = 3e-6;
        page.boxelLengthZ = 0.25;
        ASSERT_TRUE(writePage(page));

        const std::string text = readFile(file);
        // The tag VoxelLength has to be present exactly when boxels are off, hence the comparison
        // of two truth values.
        EXPECT_EQ(text.find("VoxelLength") != std::string::npos, !boxels);
        EXPECT_EQ(text.find("BoxelLengthX") != std::string::npos, boxels);
        EXPECT_NE(text.find(line("UseBoxels", boxels ? "1" : "0")), std::string::npos);

        const ResultInfo info(q(file));
        EXPECT_EQ(info.useBoxels(), boxels);
        EXPECT_DOUBLE_EQ(info.getVoxelLength(), boxels ? 0.0 : 2e-6);
        EXPECT_DOUBLE_EQ(info.getBoxelLengthX(), boxels ? 1e-6 : 0.0);
        EXPECT_DOUBLE_EQ(info.getBoxelLengthY(), boxels ? 3e-6 : 0.0);
        EXPECT_DOUBLE_EQ(info.getBoxelLengthZ(), boxels ? 0.25 : 0.0);
    }
}

TEST(ResultInfoTest, FindsStructureFileInDataFolder)
{
    const fs::path folder = freshFolder("structure");
    fs::create_directories(folder / "run");
    writeFile(folder / "run" / "grid.tst", "x");
    const fs::path file = folder / "run.tsr";
    ResultPage page = samplePage(file);
    // The folder elsewhere does not exist. Only the name grid.tst goes into the file, and the
    // reader looks for it in the data folder run, where the test has put one.
    page.structureFilePath = q(folder / "elsewhere" / "grid.tst");
    page.structureFileExists = true;
    ASSERT_TRUE(writePage(page));
    EXPECT_NE(readFile(file).find(line("FileName", "grid.tst")), std::string::npos);

    const ResultInfo info(q(file));
    EXPECT_TRUE(info.dataFolderExists());
    EXPECT_EQ(info.getStructureFile(), q(folder / "run" / "grid.tst"));
    EXPECT_TRUE(info.structureFileExists());
}

// Instead of a Header block this file has separate tags for date, release, revision and geometry
// hash, with blanks, newlines and carriage returns mixed around the values. The date is day first:
// 05.10.2015 is 5 October.
TEST(ResultInfoTest, ReadsOlderHeaderTagsAndStructureFileOfResultMap)
{
    const fs::path folder = freshFolder("older");
    const fs::path file = folder / "old.result.tsr";
    writeFile(file, "<Date>\n 05.10.2015 \n</Date>\r\n<TessaroVersion> 2015 </TessaroVersion>\r\n"
                    "<TessaroRevision>\n17000\n</TessaroRevision>\n<GeomHash> 77 </GeomHash>\n"
                    "<Command>\n  Old:Cmd\n</Command>\n<ResultMap>\n  StructureFile s.tst\n</ResultMap>\n");

    const ResultInfo info(q(file));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getHeader().getCreationDate(), QDate(2015, 10, 5));
    EXPECT_EQ(info.getHeader().getReleaseNumber(), 4);
    EXPECT_EQ(info.getHeader().getRevision(), 17000);
    EXPECT_EQ(info.getGeometryHash(), 77);
    // The hash from its own tag does not count as geometry; without a Geometry block the flag
    // stays off.
    EXPECT_FALSE(info.hasGeometry());
    EXPECT_EQ(info.getCommandName(), QStringLiteral("Old:Cmd"));
    // Only the last suffix is dropped, so old.result.tsr gives old.result and not old.
    EXPECT_EQ(info.getDataFolder(), q(folder / "old.result"));
    EXPECT_EQ(info.getStructureFile(), q(folder / "old.result" / "s.tst"));
    EXPECT_FALSE(info.structureFileExists());
}

// A readable file with a single block is still a valid record. What it lacks shows as unknown
// release -1, hash 0 and empty maps.
TEST(ResultInfoTest, FileWithoutAnyHeaderHasUnknownRelease)
{
    const fs::path file = freshFolder("noheader") / "run.tsr";
    writeFile(file, "<Command>\n  A:B\n</Command>\n");
    const ResultInfo info(q(file));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getHeader().getReleaseNumber(), -1);
    EXPECT_EQ(info.getGeometryHash(), 0);
    EXPECT_TRUE(info.getInputMap().keys(false).isEmpty());
}

TEST(ResultInfoTest, CommentsAreCutFromEveryBlock)
{
    const fs::path file = freshFolder("comments") / "run.tsr";
    writeFile(file, "<Description>\nkeep // cut\n/* gone\n still gone */kept\n</Description>\n"
                    "<InputMap>\n  A 1 // note\n  /* B 2 */\n  C 3\n</InputMap>\n");
    const ResultInfo info(q(file));
    // A line comment goes up to its newline, which stays, as does the blank before the slashes. A
    // block comment goes with the newline inside it, so "kept" directly follows the first line's
    // end.
    EXPECT_EQ(info.getDescription(), QStringLiteral("keep \nkept"));
    SettingsMap input = info.getInputMap();
    EXPECT_EQ(input.keys(true), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
}

// The updates work on files that exist. For a missing one they return false and must not leave a
// new, partial file behind.
TEST(ResultInfoTest, MissingFileIsInvalidAndIsNotCreatedByUpdates)
{
    const fs::path file = freshFolder("missing") / "none.tsr";
    ResultInfo info(q(file));
    EXPECT_FALSE(info.isValid());
    EXPECT_EQ(info.getFileName(), q(file));

    SettingsMap map;
    map.put(QStringLiteral("K"), 1);
    EXPECT_FALSE(info.updateDescription(q(file), QStringLiteral("text")));
    EXPECT_FALSE(info.updateParameterMap(q(file), map));
    EXPECT_FALSE(info.updateResults(q(file), map, map, QStringLiteral("page")));
    EXPECT_FALSE(fs::exists(file));
}

TEST(ResultInfoTest, UpdatesReplaceOnlyTheirParts)
{
    const fs::path file = freshFolder("update") / "run.tsr";
    ASSERT_TRUE(writePage(samplePage(file)));

    SettingsMap results;
    results.put(QStringLiteral("Porosity"), 0.8);
    SettingsMap post;
    post.put(QStringLiteral("Smooth"), 3);
    SettingsMap parameters;
    parameters.put(QStringLiteral("Threads"), 8);
    // The updater has read nothing beforehand, so whatever survives in the file must come from the
    // file itself. The three calls run in sequence on it, and each has to keep what the one before
    // wrote.
    ResultInfo updater;
    ASSERT_TRUE(updater.updateResults(q(file), results, post, QStringLiteral("New page")));
    ASSERT_TRUE(updater.updateDescription(q(file), QStringLiteral("New description")));
    ASSERT_TRUE(updater.updateParameterMap(q(file), parameters));

    const ResultInfo info(q(file));
    EXPECT_EQ(info.getDescription(), QStringLiteral("New description"));
    EXPECT_EQ(info.getInfoPage(), QStringLiteral("New page"));
    SettingsMap readResults = info.getResultMap();
    // The result map is replaced as a whole, not merged: Permeability of the sample is gone.
    EXPECT_EQ(readResults.keys(true), QStringList({QStringLiteral("Porosity")}));
    EXPECT_DOUBLE_EQ(readResults.getDouble(QStringLiteral("Porosity")), 0.8);
    SettingsMap readPost = info.getPostProcessingMap();
    EXPECT_EQ(readPost.getInt(QStringLiteral("Smooth")), 3);
    SettingsMap readParameters = info.getParameterMap();
    EXPECT_EQ(readParameters.getInt(QStringLiteral("Threads")), 8);
    SettingsMap input = info.getInputMap();
    // Command, input map and geometry belong to none of the updates and have to come through
    // unchanged.
    EXPECT_EQ(input.getInt(QStringLiteral("Mode")), 2);
    EXPECT_EQ(info.getCommandName(), QStringLiteral("Hydrelo:SolveStokes"));
    EXPECT_EQ(info.getNZ(), 30);
}

// The second file has no geometry and no log map, so values of the first would show up here if
// read() did not reset the record before filling it.
TEST(ResultInfoTest, ReadingAnotherFileDropsWhatTheFirstHeld)
{
    const fs::path folder = freshFolder("reread");
    ASSERT_TRUE(writePage(samplePage(folder / "first.tsr")));
    writeFile(folder / "second.tsr", "<Command>\n  X:Y\n</Command>\n<InputMap>\n  Other 1\n</InputMap>\n");

    ResultInfo info(q(folder / "first.tsr"));
    info.read(q(folder / "second.tsr"));
    EXPECT_FALSE(info.hasGeometry());
    EXPECT_EQ(info.getNX(), 0);
    EXPECT_EQ(info.getInputMap().keys(true), QStringList({QStringLiteral("Other")}));
    EXPECT_TRUE(info.getLogMap().keys(true).isEmpty());
}

TEST(ResultInfoTest, FailedWriteIsReportedWithReason)
{
    const fs::path folder = freshFolder("unwritable");
    // The parent folder is missing and write() does not create it, which makes the failure certain
    // without changing file permissions.
    ResultPage page = samplePage(folder / "no-such-folder" / "run.tsr");
    ResultInfo info;
    info.setFromPage(page);
    QString error;
    EXPECT_FALSE(info.write(error));
    EXPECT_FALSE(error.isEmpty());
}

// The text joins a name for Mode with a suffix for CurvatureMethod. Each half may be missing: mode
// 5 has no name but keeps the suffix, and method Other adds none to mode 4. Commands other than
// Imbuvar:CapillaryPressure give an empty text whatever their maps hold.
TEST(ResultInfoTest, VariantTextNamesCapillaryPressureModeAndCurvature)
{
    const struct
    {
        const char* command;
        const char* inputMap;
        const char* variant;
    } cases[] = {
        {"Imbuvar:CapillaryPressure", "Mode 0", "Imbibition I"},
        {"Imbuvar:CapillaryPressure", "Mode 1\nCurvatureMethod Classic", "Imbibition II - Classical Pore Morphology"},
        {"Imbuvar:CapillaryPressure", "Mode 2\nCurvatureMethod TrueCurv", "Imbibition III - True Curvature, SB"},
        {"Imbuvar:CapillaryPressure", "Mode 3\nCurvatureMethod TrueCurv_PB", "Drainage I - True Curvature, PB"},
        {"Imbuvar:CapillaryPressure", "Mode 4\nCurvatureMethod Other", "Drainage II"},
        {"Imbuvar:CapillaryPressure", "Mode 5\nCurvatureMethod Classic", " - Classical Pore Morphology"},
        {"Imbuvar:CapillaryPressure", "Mode -1", ""},
        {"Imbuvar:RelativePermeability", "Mode 3\nCurvatureMethod TrueCurv_PB", ""},
    };
    // One file is rewritten for each case, and a new ResultInfo reads it each time.
    const fs::path file = freshFolder("variant") / "run.tsr";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputMap);
        writeFile(file, std::string("<Command>\n  ") + c.command + "\n</Command>\n<InputMap>\n" + c.inputMap
                            + "\n</InputMap>\n");
        const ResultInfo info(q(file));
        EXPECT_EQ(info.getVariantText(), QString::fromLatin1(c.variant));
        EXPECT_EQ(ResultPage(info).subtitle, QString::fromLatin1(c.variant));
    }
}

// Building the page from a path reads the file on the way, so this covers the whole chain from
// disk to page.
TEST(ResultInfoTest, PageCopiesValidRecordWhole)
{
    const fs::path file = freshFolder("page") / "run.tsr";
    ASSERT_TRUE(writePage(samplePage(file)));

    const ResultPage page(q(file));
    EXPECT_TRUE(page.valid);
    EXPECT_EQ(page.resultFilePath, q(file));
    EXPECT_EQ(page.moduleName, QStringLiteral("Hydrelo"));
    EXPECT_EQ(page.commandName, QStringLiteral("Hydrelo:SolveStokes"));
    EXPECT_EQ(page.description, QStringLiteral("First line\nSecond line"));
    EXPECT_EQ(page.resultInfoPage, QStringLiteral("Page text"));
    EXPECT_TRUE(page.geometryKnown);
    EXPECT_EQ(page.nx, 10);
    EXPECT_EQ(page.hash, 42);
    EXPECT_DOUBLE_EQ(page.voxelLength, 1e-6);
    EXPECT_EQ(page.resultMap.keys(true), QStringList({QStringLiteral("Permeability")}));
}

TEST(ResultInfoTest, PageOfInvalidRecordKeepsOnlyFileNameAndHeader)
{
    const fs::path file = freshFolder("invalidpage") / "missing.tsr";
    ResultPage page;
    page.description = QStringLiteral("old");
    page.nx = 5;
    page.inputMap.put(QStringLiteral("K"), 1);
    page.header.setRevision(99);

    // The page holds old data on purpose. An invalid record clears it, but the page's own header
    // stays, which revision 99 proves; the file name is taken over so that the page can still say
    // which file failed.
    page.setFrom(ResultInfo(q(file)));
    EXPECT_FALSE(page.valid);
    EXPECT_EQ(page.resultFilePath, q(file));
    EXPECT_TRUE(page.description.isEmpty());
    EXPECT_EQ(page.nx, 0);
    EXPECT_TRUE(page.inputMap.keys(false).isEmpty());
    EXPECT_EQ(page.header.getRevision(), 99);
}

// A page cannot declare a record valid or dictate its variant and module. The module comes out as
// Imbuvar from the command name, although the page says Other.
TEST(ResultInfoTest, SetFromPageLeavesValidityVariantAndModuleToTheRecord)
{
    ResultPage page;
    page.valid = true;
    page.subtitle = QStringLiteral("Variant");
    page.moduleName = QStringLiteral("Other");
    page.commandName = QStringLiteral("Imbuvar:CapillaryPressure");
    page.geometryKnown = true;
    page.resultFolderExists = true;

    ResultInfo info;
    info.setFromPage(page);
    EXPECT_FALSE(info.isValid());
    EXPECT_TRUE(info.getVariantText().isEmpty());
    EXPECT_EQ(info.getModuleName(), QStringLiteral("Imbuvar"));
    EXPECT_TRUE(info.hasGeometry());

    // The geometry flag was just seen set, so its loss is due to this call.
    info.resetFlags();
    EXPECT_FALSE(info.hasGeometry());
    EXPECT_FALSE(info.dataFolderExists());
}

}  // namespace
}  // namespace tessaro
