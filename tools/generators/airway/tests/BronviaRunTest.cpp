#include "structure/objects/BaseTAD.h"
#include "structure/tadfile/TadFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tessaro::airway {
namespace {

namespace fs = std::filesystem;

const char* const bronviaProgram = TESSARO_BRONVIA_PROGRAM;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int runBronvia(const fs::path& folder, const QStringList& arguments, std::string* output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(bronviaProgram), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    if (output)
        *output = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

const char* const fullDeck = "OutputFileName lung.tad\nThresholdValue 0.1\nAccuracy 8\nMinimum 0.1\n"
                             "Exclusion 2\nDiameterExponent 3\nChildLength 3\nRightLength 2\nLeftLength 0.5\n"
                             "VoxelLength 1e-5\n";

TEST(BronviaRunTest, WritesTheSameReadableTreeOnEveryRun)
{
    const fs::path folder = fs::current_path() / "tree";
    fs::create_directories(folder);
    std::ofstream(folder / "deck.txt") << fullDeck << "LogFileName run.log\n";
    std::ofstream(folder / "run.log") << "an old log\n";
    std::string output;
    ASSERT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}, &output), 0) << output;
    const std::string first = readAll(folder / "lung.tad");
    ASSERT_EQ(runBronvia(folder, {QStringLiteral("deck.txt")}), 0);
    EXPECT_EQ(readAll(folder / "lung.tad"), first);
    const std::string log = readAll(folder / "run.log");
    EXPECT_EQ(log.find("an old log"), std::string::npos);
    EXPECT_NE(log.find("Value for key " + std::string(19, ' ') + "Accuracy is 8.\n"), std::string::npos);
    EXPECT_NE(log.find("End of bronvia"), std::string::npos);

    TadFile file(QString::fromStdString((folder / "lung.tad").string()));
    ASSERT_TRUE(file.open(1, 5)) << file.getErrorMessage().toStdString();
    const int objects = file.numberOfObjects();
    EXPECT_EQ(first.rfind("NumberOfObjects " + std::to_string(objects) + "\n", 0), 0u);
    ASSERT_GT(objects, 67);
    const auto trachea = file.readObject(0);
    ASSERT_TRUE(trachea) << file.getErrorMessage().toStdString();
    EXPECT_NEAR(trachea->radius(), 0.9 * 30 * 0.0003, 1e-9);
    for (int i = 1; i < objects; ++i) {
        ASSERT_TRUE(file.readObject(i)) << "object " << i + 1 << ": " << file.getErrorMessage().toStdString();
        ASSERT_EQ(file.loadObjectBlock(i), 1);
    }
    file.close();
}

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

} // namespace
} // namespace tessaro::airway
