/*
 * Starts the generator program as a separate process and judges it by what it leaves behind: exit
 * code, console text, log, error.txt and tree file. A test writes a deck into a folder of its own,
 * starts the program there through the local runBronvia and reads the results back with readAll.
 * The decks are built from fullDeck, mostly with one entry replaced. The folders lie below the
 * working directory of the test and stay after it, so files of an earlier run can still be there.
 */
#include "structure/objects/BaseTAD.h"
#include "structure/tadfile/TadFile.h"
#include "tools/generators/input/tests/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::airway {
namespace {

namespace fs = std::filesystem;

// The build has to define the macro as a string literal; it is the executable that QProcess
// starts.
const char* const bronviaProgram = TESSARO_BRONVIA_PROGRAM;

// Reads in binary mode, so comparing two results compares their bytes. A file that cannot be
// opened gives an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// fileSizeLimit: 0 for none, else the largest file in bytes the run may write.
int runBronvia(const fs::path& folder, const QStringList& arguments, std::string* output = nullptr,
               rlim_t fileSizeLimit = 0)
{
    QProcess process;
    // The limit has to be in place before start, as it is meant for the process that start
    // creates.
    if (fileSizeLimit > 0)
        testing::limitFileSize(process, fileSizeLimit);
    // The decks name their files relative to this folder, and error.txt is expected here too.
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    // With merged channels one string holds standard output and standard error, so a test can look
    // for progress lines and error messages in the same text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(bronviaProgram), arguments);
    // Waits up to two minutes. EXPECT is used since the ASSERT macros of GoogleTest return without
    // a value and do not compile in a function that returns int.
    EXPECT_TRUE(process.waitForFinished(120000));
    if (output)
        *output = process.readAll().toStdString();
    // A crash gives -1, which matches neither of the expected codes 0 and 1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Tests edit this text by searching for entries and replacing fixed lengths, such as 23 characters
// for the first entry, 11 for the Accuracy line with its newline and 16 for VoxelLength. A change
// here has to be carried over to those numbers. There is no LogFileName, so tests that want a log
// add it.
const char* const fullDeck = "OutputFileName lung.tad\nThresholdValue 0.1\nAccuracy 8\nMinimum 0.1\n"
                             "Exclusion 2\nDiameterExponent 3\nChildLength 3\nRightLength 2\nLeftLength 0.5\n"
                             "VoxelLength 1e-5\n";

// Grows the same deck twice in one folder and compares the two files byte for byte, then reads the
// result back object by object through TadFile.
TEST(BronviaRunTest, WritesTheSameReadableTreeOnEveryRun)
{
    const fs::path folder = fs::current_path() / "tree";
    fs::create_directories(folder);
    std::ofstream(folder / "deck.txt") << fullDeck << "LogFileName run.log\n";
    // Text that a run appending to its log would keep; the check further down shows that the log
    // was started afresh.
    std::ofstream(folder / "run.log") << "an old log\n";
    std::string output;
    ASSERT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}, &output), 0) << output;
    const std::string first = readAll(folder / "lung.tad");
    ASSERT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}), 0);
    EXPECT_EQ(readAll(folder / "lung.tad"), first);
    const std::string log = readAll(folder / "run.log");
    EXPECT_EQ(log.find("an old log"), std::string::npos);
    // The padding is part of the match: 19 blanks before the 8 letters of Accuracy, beyond the
    // blank that ends the literal.
    EXPECT_NE(log.find("Value for key " + std::string(19, ' ') + "Accuracy is 8.\n"), std::string::npos);
    EXPECT_NE(log.find("End of bronvia"), std::string::npos);

    TadFile file(QString::fromStdString((folder / "lung.tad").string()));
    ASSERT_TRUE(file.open(1, 5)) << file.getErrorMessage().toStdString();
    const int objects = file.numberOfObjects();
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test: the count in the first line has to agree with the reader's.
    EXPECT_EQ(first.rfind("NumberOfObjects " + std::to_string(objects) + "\n", 0), 0u);
    // 67 is the segment count of a tree that stops right below the fixed generations, 1 + 32 + 34
    // as in AirwayGrowthTest. More objects show that the general rules grew branches as well.
    ASSERT_GT(objects, 67);
    const auto trachea = file.readObject(0);
    ASSERT_TRUE(trachea) << file.getErrorMessage().toStdString();
    // The trachea's diameter of 1.8 gives radius 0.9, which is 27 scaled units and, at 0.0003 m
    // per unit, 0.0081 m.
    EXPECT_NEAR(trachea->radius(), 0.9 * 30 * 0.0003, 1e-9);
    for (int i = 1; i < objects; ++i) {
        ASSERT_TRUE(file.readObject(i)) << "object " << i + 1 << ": " << file.getErrorMessage().toStdString();
        ASSERT_EQ(file.loadObjectBlock(i), 1);
    }
    file.close();
}

// Without "LogFileName" the run prints nothing but its progress lines and
// writes no file but the tree.
TEST(BronviaRunTest, RunWithoutLogFileIsSilentButForProgress)
{
    const fs::path folder = fs::current_path() / "quiet";
    fs::create_directories(folder);
    std::ofstream(folder / "deck.txt") << fullDeck;
    std::string output;
    ASSERT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}, &output), 0) << output;
    std::istringstream lines(output);
    int progressLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        EXPECT_EQ(line.rfind("###PROGRESS### ", 0), 0u) << line;
        ++progressLines;
    }
    // Without this count a run that printed nothing would pass the loop above.
    EXPECT_GT(progressLines, 0);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"deck.txt", "lung.tad"}));
}

// Each case expects its message twice, at the start of error.txt and somewhere in the console
// text.
TEST(BronviaRunTest, EndsErrorsWithErrorTxtAndExitCode1)
{
    const fs::path folder = fs::current_path() / "errors";
    fs::create_directories(folder);
    struct Case
    {
        const char* name;
        std::string deck; // empty: no deck file
        QStringList arguments;
        std::string message;
    };
    std::string noAccuracy = fullDeck;
    noAccuracy.erase(noAccuracy.find("Accuracy 8\n"), 11);
    std::string badOutput = fullDeck;
    badOutput.replace(0, 23, "OutputFileName no/such/dir/lung.tad");
    std::string noVoxelLength = fullDeck;
    noVoxelLength.replace(noVoxelLength.find("VoxelLength 1e-5"), 16, "VoxelLength 0");
    // The messages are compared as prefixes, so the last one can stop after the lower bound of the
    // range and leave the upper bound open.
    const Case cases[] = {
        {"no argument", "", {}, "No input file specified!\n"},
        {"no deck", "", {QStringLiteral("absent.txt")}, "Bronvia error: input file absent.txt not found!\n"},
        {"missing key", noAccuracy, {QStringLiteral("deck.txt")},
         "checkKey error: no key Accuracy in input file deck.txt.\n"},
        {"unwritable output", badOutput, {QStringLiteral("deck.txt")},
         "Bronvia error: cannot open output file no/such/dir/lung.tad for writing!\n"},
        {"zero voxel length", noVoxelLength, {QStringLiteral("deck.txt")},
         "getRDbl error: value 0.000000 for key VoxelLength not in range (0.000000,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so that the report of the case before cannot satisfy the check of this one.
        fs::remove(folder / "error.txt");
        if (!c.deck.empty())
            std::ofstream(folder / "deck.txt") << c.deck;
        std::string output;
        EXPECT_EQ(runBronvia(folder, c.arguments, &output), 1);
        EXPECT_EQ(readAll(folder / "error.txt").substr(0, c.message.size()), c.message);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(folder / "lung.tad"));
}

// A failure replaces "error.txt": a deck of that name is refused and kept.
TEST(BronviaRunTest, RefusesADeckNamedLikeItsErrorReportAndKeepsIt)
{
    const fs::path folder = fs::current_path() / "errorTxtDeck";
    fs::create_directories(folder);
    std::string deck = fullDeck;
    // A negative voxel length is an error in its own right. A run that got as far as checking it
    // would write its report to error.txt, over the deck.
    deck.replace(deck.find("VoxelLength 1e-5"), 16, "VoxelLength -1");
    std::ofstream(folder / "error.txt") << deck;
    std::string output;
    EXPECT_EQ(runBronvia(folder, {QStringLiteral("error.txt")}, &output), 1);
    EXPECT_NE(output.find("Bronvia error: the deck " + (folder / "error.txt").string() +
                          " is the run's error report error.txt; a deck of another name is expected!\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(readAll(folder / "error.txt"), deck);
    EXPECT_FALSE(fs::exists(folder / "lung.tad"));
}

// Names outside the run folder, the deck, or one file for both outputs are
// refused before the log is emptied or anything is written.
TEST(BronviaRunTest, RefusesOutputNamesThatLeaveTheRunFolderOrNameTheDeck)
{
    // The run folder lies one level down, so that names with "../" still end inside the area of
    // this test.
    const fs::path top = fs::current_path() / "names";
    const fs::path folder = top / "run";
    fs::create_directories(folder);
    const std::string outside = (top / "lung.tad").string();
    struct Case
    {
        const char* output;
        const char* log; // null: no LogFileName
        std::string message;
    };
    // The last case spells one file in two ways, so the names have to be compared as files and not
    // as text.
    const Case cases[] = {
        {"../lung.tad", nullptr, "Bronvia error: output file ../lung.tad (OutputFileName) lies outside the run folder "},
        {outside.c_str(), nullptr, "Bronvia error: output file " + outside + " (OutputFileName) lies outside"},
        {"deck.txt", nullptr, "Bronvia error: output file deck.txt (OutputFileName) is the deck "},
        {"lung.tad", "deck.txt", "Bronvia error: output file deck.txt (LogFileName) is the deck "},
        {"lung.tad", "../run.log", "Bronvia error: output file ../run.log (LogFileName) lies outside the run folder"},
        {"lung.tad", "./lung.tad",
         "Bronvia error: output file ./lung.tad (LogFileName) is also the output file lung.tad (OutputFileName)"},
    };
    // Drops the first line, since each case puts its own OutputFileName in front.
    std::string deckBody = fullDeck;
    deckBody.erase(0, deckBody.find('\n') + 1);
    for (const Case& c : cases) {
        // The log name is tested first because a std::string must not be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.output) + (c.log ? std::string(" / ") + c.log : std::string()));
        std::string deck = "OutputFileName " + std::string(c.output) + "\n" + deckBody;
        if (c.log)
            deck += "LogFileName " + std::string(c.log) + "\n";
        std::ofstream(folder / "deck.txt") << deck;
        // Written anew for each case. It shows that a refused log name did not empty the file it
        // points to.
        std::ofstream(top / "run.log") << "not ours\n";
        std::string output;
        EXPECT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}, &output), 1) << output;
        EXPECT_EQ(readAll(folder / "error.txt").rfind(c.message, 0), 0u) << readAll(folder / "error.txt");
        EXPECT_EQ(readAll(folder / "deck.txt"), deck);
        EXPECT_EQ(readAll(top / "run.log"), "not ours\n");
        EXPECT_FALSE(fs::exists(top / "lung.tad"));
        EXPECT_FALSE(fs::exists(folder / "lung.tad"));
    }
}

// A write that fails half-way (here a file-size limit, as a full disk)
// leaves the tree of the previous run whole and no temporary behind.
TEST(BronviaRunTest, KeepsThePreviousTreeWhenTheDiskIsFull)
{
    const fs::path folder = fs::current_path() / "full";
    fs::create_directories(folder);
    std::ofstream(folder / "deck.txt") << fullDeck;
    ASSERT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}), 0);
    const std::string previous = readAll(folder / "lung.tad");
    // The old tree has to be more than twice the 8192 bytes allowed below, so that a tree of
    // similar size breaks off in the middle of the write.
    ASSERT_GT(previous.size(), 16384u);

    std::string changed = fullDeck;
    // A different child length gives a different tree, so a replaced file would show in the
    // comparison with the previous one.
    changed.replace(changed.find("ChildLength 3"), 13, "ChildLength 3.2");
    std::ofstream(folder / "deck.txt") << changed;
    std::string output;
    EXPECT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}, &output, 8192), 1) << output;
    EXPECT_EQ(readAll(folder / "lung.tad"), previous);
    EXPECT_EQ(readAll(folder / "error.txt").rfind("Bronvia error: could not write output file lung.tad", 0), 0u);
    // The pattern ends in a dot: it matches a temporary such as lung.tad.x but not the tree
    // itself.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("lung.tad."), std::string::npos) << entry.path();
}

// Values the getters' full range lets through but that grow no tree: they
// are refused with key and deck, and no object file is written.
TEST(BronviaRunTest, RefusesGrowthValuesThatGiveNoTree)
{
    const fs::path folder = fs::current_path() / "values";
    fs::create_directories(folder);
    struct Case
    {
        const char* line;
        std::string message; // empty: accepted
    };
    const std::string range = " in input file deck.txt is out of range; ";
    // A nan exponent is stopped by the getter and so carries its message, while a nan sample count
    // reaches the program's own check.
    const Case cases[] = {
        {"Accuracy nan", "Bronvia error: value 'nan' of key Accuracy" + range + "a sample count of at least 1"},
        {"Accuracy 0", "Bronvia error: value '0' of key Accuracy" + range},
        {"Accuracy -3", "Bronvia error: value '-3' of key Accuracy" + range},
        {"DiameterExponent -1", "Bronvia error: value '-1' of key DiameterExponent" + range + "an exponent above 0"},
        {"DiameterExponent 0", "Bronvia error: value '0' of key DiameterExponent" + range},
        {"DiameterExponent nan", "getRDbl error: value nan for key DiameterExponent not in range"},
        {"ChildLength -1", "Bronvia error: value '-1' of key ChildLength" + range + "a length over diameter above 0"},
        {"ChildLength 0", "Bronvia error: value '0' of key ChildLength" + range},
        // Values the growth takes as they are.
        {"Minimum -1", ""},
        {"Exclusion 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The key is the text before the blank. The line of that key is replaced up to its
        // newline, so "Accuracy 8" becomes "Accuracy nan" and the other entries stay as they are.
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
        std::string deck = fullDeck;
        const std::size_t at = deck.find(key + " ");
        deck.replace(at, deck.find('\n', at) - at, c.line);
        std::ofstream(folder / "deck.txt") << deck;
        // Both files are cleared, since an accepted case leaves a tree and a refused one a report
        // that would mislead the next case.
        fs::remove(folder / "lung.tad");
        fs::remove(folder / "error.txt");
        std::string output;
        const int exitCode = runBronvia(folder, {QStringLiteral("deck.txt")}, &output);
        if (c.message.empty()) {
            EXPECT_EQ(exitCode, 0) << output;
            EXPECT_TRUE(fs::exists(folder / "lung.tad"));
            continue;
        }
        EXPECT_EQ(exitCode, 1) << output;
        EXPECT_EQ(readAll(folder / "error.txt").rfind(c.message, 0), 0u) << readAll(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "lung.tad"));
    }
}

} // namespace
} // namespace tessaro::airway
