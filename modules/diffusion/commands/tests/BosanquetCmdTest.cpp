/*
 * Checks how BosanquetCmd combines a bulk and a wall diffusivity, read from two result files, into
 * one overall tensor. No solver runs: a fake command writes small input files with chosen numbers,
 * under the names of the Laplace and Knudsen commands, into a folder made for the test. The
 * command then reads them, and its own result file is read back and compared with a closed form.
 * The input files are tied to the structure current when they are written, so the structure has to
 * be set first, and changing it makes them stale.
 */
#include "modules/diffusion/commands/BosanquetCmd.h"

#include "app/commands/tests/FakeCmd.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

void setCube(int n, int solid)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                vg->set(x, y, z, x < solid ? 1 : 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// Writes in the current directory, which the fixture has pointed at the test's folder, and returns
// the absolute path, because the refusal texts quote the path just as it was given to the command.
QString writeResult(const char* command, const char* file, SettingsMap results)
{
    testing::FakeCmd source(QString::fromLatin1(command));
    source.setResultFileName(QString::fromLatin1(file));
    source.writeResultFile(results, "page");
    return QDir::current().absoluteFilePath(QString::fromLatin1(file));
}

// Entries count row by row from 0, so 5 becomes row 5 / 3 + 1 = 2 and column 5 % 3 + 1 = 3, the
// key Diffusivity23. An entry that is not listed stays absent, which is different from being 0.
SettingsMap tensorMap(const BosanquetCmd::Tensor& t, std::initializer_list<int> entries)
{
    SettingsMap map;
    for (int e : entries)
        map.put(QStringLiteral("Diffusivity%1%2").arg(e / 3 + 1).arg(e % 3 + 1), t[std::size_t(e)]);
    return map;
}

class BosanquetCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter gives each test of the process its own folder, so a result left by one test
        // cannot be read by another.
        static int counter = 0;
        const auto dir = testing::testDir() / ("bosanquet" + std::to_string(++counter));
        std::filesystem::create_directories(dir);
        QDir::setCurrent(QString::fromStdString(dir.string()));
        setProjectFolder(QString::fromStdString(dir.string()));
        setCube(4, 1);
    }
};

// With K = 2 B for any (full) B the Bosanquet tensor is (B^-1 + B^-1 / 2)^-1 = 2 B / 3.
TEST_F(BosanquetCmdTest, FullTensorsAddTheirInverses)
{
    const BosanquetCmd::Tensor b{0.8, 0.1, 0.05, 0.1, 0.6, -0.02, 0.05, -0.02, 0.7};
    const double lambda = 6.8e-8;
    const double length = 2e-6;
    BosanquetCmd::Tensor k;
    // The command scales the bulk tensor by the mean free path and the wall tensor by the
    // characteristic length. The factor lambda / length cancels that difference, so that the wall
    // diffusivity in m^2/s is exactly twice the bulk one.
    for (std::size_t i = 0; i < 9; ++i)
        k[i] = 2.0 * b[i] * lambda / length;
    SettingsMap knudsen = tensorMap(k, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    knudsen.put("CharacteristicLength", length);
    BosanquetCmd cmd;
    cmd.laplaceFileName = writeResult("Osmivar:LaplaceDiffusion", "bulk.tsr", tensorMap(b, {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    cmd.knudsenFileName = writeResult("Osmivar:KnudsenDiffusion", "walk.tsr", knudsen);
    cmd.meanFreePath = lambda;
    cmd.meanThermalVelocity = 464.0;
    cmd.setResultFileName("Bos.tsr");
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run());
    SettingsMap results = ResultInfo(QDir::current().absoluteFilePath("Bos.tsr")).getResultMap();
    for (int e = 0; e < 9; ++e) {
        const QString key = QStringLiteral("Diffusivity%1%2").arg(e / 3 + 1).arg(e % 3 + 1);
        // The first 2/3 is the combination and the / 3 belongs to D = b lambda v / 3. For b = 0.8
        // this gives 0.5333 / 3 * 6.8e-8 * 464 = 5.61e-6 m^2/s.
        const double expected = 2.0 / 3.0 * b[std::size_t(e)] / 3.0 * lambda * 464.0;
        // The tolerance needs the absolute value, since the entries from -0.02 are negative.
        EXPECT_NEAR(results.getDouble(key), expected, 1e-9 * std::abs(expected)) << key.toStdString();
        EXPECT_EQ(results.getUnit(key), "m^2/s");
    }
}

// A bulk result of z alone has only the third column: the diagonal rule.
TEST_F(BosanquetCmdTest, BulkOfOneDirectionCombinesItsDiagonalOnly)
{
    const BosanquetCmd::Tensor b{0, 0, 0.01, 0, 0, 0.02, 0, 0, 0.75};
    const BosanquetCmd::Tensor k{0.4, 0, 0, 0, 0.4, 0, 0, 0, 0.5};
    SettingsMap knudsen = tensorMap(k, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    knudsen.put("CharacteristicLength", 1e-6);
    BosanquetCmd cmd;
    cmd.laplaceFileName = writeResult("Osmivar:LaplaceDiffusion", "z.tsr", tensorMap(b, {2, 5, 8}));
    cmd.knudsenFileName = writeResult("Osmivar:KnudsenDiffusion", "k.tsr", knudsen);
    cmd.setResultFileName("Z.tsr");
    ASSERT_TRUE(cmd.run());
    const ResultInfo info(QDir::current().absoluteFilePath("Z.tsr"));
    SettingsMap results = info.getResultMap();
    // Mean free path and velocity are not set on this command, so 6.8e-8 and 464 must be its
    // defaults. Bulk is 7.888e-6 and wall 7.733e-5, which combine to about 7.158e-6 m^2/s.
    const double bulk = 0.75 / 3.0 * 6.8e-8 * 464.0;
    const double wall = 0.5 / 3.0 * 1e-6 * 464.0;
    // The result file keeps ten significant digits.
    EXPECT_NEAR(results.getDouble("Diffusivity33"), 1.0 / (1.0 / bulk + 1.0 / wall), 1e-9 * bulk);
    for (const char* key : {"Diffusivity11", "Diffusivity22", "Diffusivity13"})
        EXPECT_FALSE(results.contains(key)) << key;
    EXPECT_TRUE(info.getInfoPage().contains("unknown"));
    EXPECT_TRUE(info.getInfoPage().contains("Knudsen number: 0.068 <br>")) << info.getInfoPage().toStdString();

    // A singular tensor falls back to the diagonal as well.
    const BosanquetCmd::Tensor singular{1, 0, 0, 0, 0, 0, 0, 0, 1};
    // With diag(1, 0, 1) for both parts the first entry is 1 / (1 + 1) = 0.5. The zero on the
    // diagonal and the entries off it have no combined value and come back as -1.
    const BosanquetCmd::Tensor o = BosanquetCmd::combine(singular, singular, true, singular, singular);
    EXPECT_EQ(o[0], 0.5);
    EXPECT_EQ(o[4], -1.0);
    EXPECT_EQ(o[1], -1.0);
    EXPECT_FALSE(BosanquetCmd::invert3x3(singular).has_value());
}

// A Knudsen result without a characteristic length reads it as 0: the wall
// diffusivity is then 0, and so is the overall one, not unknown.
TEST_F(BosanquetCmdTest, ZeroCharacteristicLengthGivesZeroOverallDiffusivity)
{
    const BosanquetCmd::Tensor b{0, 0, 0, 0, 0, 0, 0, 0, 0.75};
    const BosanquetCmd::Tensor k{0, 0, 0, 0, 0, 0, 0, 0, 0.5};
    BosanquetCmd cmd;
    cmd.laplaceFileName = writeResult("Osmivar:LaplaceDiffusion", "z0.tsr", tensorMap(b, {8}));
    cmd.knudsenFileName = writeResult("Osmivar:KnudsenDiffusion", "k0.tsr", tensorMap(k, {8}));
    cmd.setResultFileName("Z0.tsr");
    ASSERT_TRUE(cmd.run());
    SettingsMap results = ResultInfo(QDir::current().absoluteFilePath("Z0.tsr")).getResultMap();
    // The key must be present before its value counts, as the point is to tell a known 0 from an
    // unknown entry.
    ASSERT_TRUE(results.contains("Diffusivity33"));
    EXPECT_EQ(results.getDouble("Diffusivity33"), 0.0);
    EXPECT_FALSE(results.contains("Diffusivity11"));
}

TEST_F(BosanquetCmdTest, RefusesFilesOfOtherCommandsOrStructures)
{
    const BosanquetCmd::Tensor t{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const QString laplace = writeResult("Osmivar:LaplaceDiffusion", "l.tsr", tensorMap(t, {0, 4, 8}));
    const QString knudsen = writeResult("Osmivar:KnudsenDiffusion", "n.tsr", tensorMap(t, {0, 4, 8}));
    const QString other = writeResult("Hydrelo:SolveDORizize", "f.tsr", {});
    // From here the two results above belong to a former structure, with 16 solid voxels of 64
    // instead of 32. Only the Laplace file written next matches the current one.
    setCube(4, 2);
    const QString newLaplace = writeResult("Osmivar:LaplaceDiffusion", "l2.tsr", tensorMap(t, {0, 4, 8}));
    // The rows also fix the order of the checks. The Laplace file is judged before the Knudsen
    // file, so the last three rows need the fresh Laplace result to get that far. The command name
    // is judged before the structure, as the foreign file is stale too but is refused for its
    // name.
    const struct
    {
        QString laplace;
        QString knudsen;
        QString message;
    } cases[] = {
        {"none.tsr", knudsen, "Could not read Laplace diffusion result file."},
        {other, knudsen, "'" + other + "' is not a Laplace diffusion results file."},
        {laplace, knudsen, "'" + laplace + "' does not belong to current structure."},
        {newLaplace, "none.tsr", "Could not read Knudsen diffusion result file."},
        {newLaplace, other, "'" + other + "' is not a Knudsen diffusion results file."},
        {newLaplace, knudsen, "'" + knudsen + "' does not belong to current structure."},
    };
    for (const auto& c : cases) {
        BosanquetCmd cmd;
        cmd.laplaceFileName = c.laplace;
        cmd.knudsenFileName = c.knudsen;
        EXPECT_FALSE(cmd.checkPreconditions());
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message.toStdString());
    }
}

}  // namespace
}  // namespace tessaro
