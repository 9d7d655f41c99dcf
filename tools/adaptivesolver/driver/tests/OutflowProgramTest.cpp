#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tessaro::Ramix {
namespace outflowprogram {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// An open n^3 structure (z fastest).
void writeOpenStructure(const fs::path& path, std::uint32_t n, std::uint32_t nz)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), n, n, nz);
    std::string runs;
    for (std::uint64_t left = std::uint64_t(n) * n * nz; left > 0; left -= std::min<std::uint64_t>(left, 255)) {
        runs += static_cast<char>(std::min<std::uint64_t>(left, 255));
        runs += '\0';
    }
    writeFile(path, readFile(path) + runs);
}

// A 16 x ny x nz structure (z fastest, x slowest); with walls its first
// and last y layers are the solid material 1.
void writeSlitStructure(const fs::path& path, std::uint32_t ny, std::uint32_t nz, bool walls)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), 16, ny, nz);
    std::string runs;
    for (std::uint32_t x = 0; x < 16; ++x) {
        for (std::uint32_t y = 0; y < ny; ++y) {
            runs += static_cast<char>(nz);
            runs += walls && (y == 0 || y == ny - 1) ? '\x01' : '\0';
        }
    }
    writeFile(path, readFile(path) + runs);
}

// The last entry of the result file's list of monitored values.
double lastConvergenceValue(const std::string& text)
{
    const auto at = text.find("\nConvergenceValues ");
    EXPECT_NE(at, std::string::npos);
    const auto end = text.find('\n', at + 1);
    const std::string list = text.substr(at, end - at);
    return std::stod(list.substr(list.rfind(',') + 1));
}

double resultValue(const std::string& text, const std::string& key)
{
    const auto at = text.find("\n" + key + " ");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 41));
}

class OutflowProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::absolute(std::string("outflow_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeOpenStructure(folder_ / "open16.tst", 16, 16);
        writeOpenStructure(folder_ / "open32.tst", 16, 32);
    }

    // Runs the deck (viscosity 1, flow along z) and gives the text of its
    // result key file.
    std::string run(const std::string& name, const std::string& extra, bool regular = true) const
    {
        writeFile(folder_ / (name + ".pde"), "ProjectDirectory " + folder_.string() +
                                                 (regular ? "\nRegular 1\n" : "\n") +
                                                 "PhysicalViscosity 1\nFlowDirection z\nDiscardTemporaryFiles 1\n"
                                                 "ResultsFileName " + name + ".txt\n" + extra);
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder_.string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(RAMIX_PROGRAM), {QString::fromStdString(name + ".pde")});
        process.waitForFinished(120000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        const std::string output = process.readAllStandardOutput().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output;
        return "\n" + readFile(folder_ / (name + ".txt"));
    }

    fs::path folder_;
};

// A slit between "NoSlip" walls across y, 16 voxels wide, fed along z
// with the plug inflow 1 and left through an outlet whose faces take the
// previous sweep's outflow, rescaled to the inflow: the outlet passes
// exactly the inflow, and past the entry the flow is the slit's Poiseuille
// flow, so the pressure drop grows with the length by L mu u / k, k the
// periodic deck's (h^2 + 2)/12. The difference of two lengths therefore
// gives the pressure-driven permeability (within 0.1 % here); the plug's
// entry costs the same extra drop at every length. One and four workers
// (other block grids, other barriers) agree, so do the index widths, the
// block forms and a cycle over a coarser level; nothing is NaN and the
// cross flows vanish.
TEST_F(OutflowProgramTest, OutletOfASlitPassesTheInflowAndGivesThePeriodicPermeability)
{
    const std::string slit = "TangentialBoundaryY NoSlip\n";
    const std::string periodic = run("periodic", slit + "GeometryDescriptionFile open16.tst\nPressureDifference 1\n"
                                                        "NumberOfThreads 2\n");
    const double k = resultValue(periodic, "PhysicalFlowPermeabilitiesZ");
    ASSERT_NEAR(k, 258.0 / 12.0, 1e-3 * 258.0 / 12.0);
    double drop[2][2] = {};
    const char* threads[2] = {"1", "4"};
    const std::uint32_t lengths[2] = {16, 32};
    for (int l = 0; l < 2; ++l) {
        for (int t = 0; t < 2; ++t) {
            const std::string name = "outflow" + std::to_string(lengths[l]) + "_" + threads[t];
            SCOPED_TRACE(name);
            const std::string result = run(name, slit + "GeometryDescriptionFile open" + std::to_string(lengths[l]) +
                                                     ".tst\nFlowBoundary VinPout\nMeanVelocity 1\nNumberOfThreads " +
                                                     threads[t] + "\n");
            drop[l][t] = resultValue(result, "PhysicalPressureDifference");
            EXPECT_TRUE(std::isfinite(drop[l][t]));
            EXPECT_GT(drop[l][t], 0.0);
            EXPECT_NEAR(resultValue(result, "PhysicalMeanVelocityZ"), 1.0, 1e-6);
            EXPECT_LT(std::abs(resultValue(result, "PhysicalMeanVelocityX")), 1e-3);
            EXPECT_LT(std::abs(resultValue(result, "PhysicalMeanVelocityY")), 1e-3);
            EXPECT_EQ(result.find("nan"), std::string::npos);
        }
        EXPECT_NEAR(drop[l][1], drop[l][0], 1e-4 * drop[l][0]);
    }
    // Both index widths, both block forms and a coarser level in the cycle
    // reach the same drop.
    for (const std::string variant : {"UseLongIndex 1\n", "UseSparseBlocks 0\n", "Levels 1\n"}) {
        SCOPED_TRACE(variant);
        const std::string result = run("variant", slit + "GeometryDescriptionFile open16.tst\nFlowBoundary VinPout\n"
                                                         "MeanVelocity 1\nNumberOfThreads 2\n" + variant);
        EXPECT_NEAR(resultValue(result, "PhysicalPressureDifference"), drop[0][0], 1e-4 * drop[0][0]);
    }
    for (int t = 0; t < 2; ++t) {
        const double slope = (drop[1][t] - drop[0][t]) / 16.0;
        EXPECT_NEAR(1.0 / slope, k, 0.01 * k);
        // The entry's drop is a fraction of the developed one's.
        EXPECT_GT(drop[0][t], 16.0 / k);
    }
}

// The same slit, 14 voxels wide, walled once by "NoSlip" sides and once
// by solid voxel layers of a 16 voxels wide structure: the solid voxels
// hold no cell, so both are one discrete system, the walled one with the
// superficial velocity 14/16 of the open one's at the same inflow. The
// outlet's rescaled outflow then passes exactly the inflow in both: the
// rescaling to the mean velocity 1 raises the walled deck's monitored drop
// by 16/14, and its reported drop is the open deck's times 16/14. Both give
// the periodic permeability from the difference of two lengths. (Normalised
// by the whole outlet plane, the walled outlet drew 16/14 of the inflow.)
TEST_F(OutflowProgramTest, SolidWallsInTheOutletPlaneKeepTheOutflowAtTheInflow)
{
    const double k = 198.0 / 12.0;
    double open[2] = {};
    double walled[2] = {};
    const std::uint32_t lengths[2] = {16, 32};
    for (int l = 0; l < 2; ++l) {
        const std::string n = std::to_string(lengths[l]);
        SCOPED_TRACE(n);
        writeSlitStructure(folder_ / ("slit" + n + ".tst"), 14, lengths[l], false);
        writeSlitStructure(folder_ / ("walled" + n + ".tst"), 16, lengths[l], true);
        const std::string deck = "FlowBoundary VinPout\nMeanVelocity 1\nNumberOfThreads 2\nShiftToCenter false\n";
        const std::string a = run("slit" + n, deck + "TangentialBoundaryY NoSlip\nGeometryDescriptionFile slit" + n +
                                                  ".tst\n");
        const std::string b = run("walled" + n, deck + "GeometryDescriptionFile walled" + n + ".tst\n");
        open[l] = resultValue(a, "PhysicalPressureDifference");
        walled[l] = resultValue(b, "PhysicalPressureDifference");
        EXPECT_NEAR(open[l], lastConvergenceValue(a), 1e-4 * open[l]);
        EXPECT_NEAR(walled[l], 16.0 / 14.0 * lastConvergenceValue(b), 1e-4 * walled[l]);
        EXPECT_NEAR(walled[l], 16.0 / 14.0 * open[l], 1e-3 * walled[l]);
    }
    EXPECT_NEAR(16.0 / (open[1] - open[0]), k, 0.01 * k);
    EXPECT_NEAR(16.0 / (walled[1] - walled[0]), 14.0 / 16.0 * k, 0.01 * k);
    // An adapted tree refined twice during the run (its value transfer runs
    // one pass, so it neither adds to the outlet sums nor reads them; the
    // stage rebuilt on the new tree sums its own outlet area) keeps the
    // outflow at the inflow within the adapted cells' 1 %.
    const std::string refined = run("refined", "FlowBoundary VinPout\nMeanVelocity 1\nNumberOfThreads 2\n"
                                               "GeometryDescriptionFile walled32.tst\nRefinement MANUAL\n"
                                               "NumberOfRefinements 2\nThreshold 0.1\n",
                                       false);
    const double drop = resultValue(refined, "PhysicalPressureDifference");
    EXPECT_NEAR(drop, 16.0 / 14.0 * lastConvergenceValue(refined), 0.01 * drop);
    // Its drop is the adapted cells' own: their side cells on the short
    // periodic x axis are thin only along x, and the tree holds 1,448
    // cells for the regular grid's 7,168 (about 10 % below its drop).
    EXPECT_NEAR(drop, walled[1], 0.12 * drop);
}

// At Re = rho U L / mu = 1.6e-4 the Navier-Stokes decks with an outlet
// give the Stokes deck's pressure drop within 0.1 %, also with
// "Equalization", which an outlet makes choose the set-up that shares the
// faces of a coarser neighbour and equalizes.
TEST_F(OutflowProgramTest, SlowNavierStokesOutflowDecksGiveTheStokesPressureDrop)
{
    const std::string deck = "TangentialBoundaryY NoSlip\nGeometryDescriptionFile open16.tst\nFlowBoundary VinPout\n"
                             "MeanVelocity 1\nNumberOfThreads 2\nPhysicalDensity 1e-5\nStoppingTolerance 1e-6\n";
    const double stokes = resultValue(run("stokes", deck + "Equation STOKES\n"), "PhysicalPressureDifference");
    ASSERT_GT(stokes, 0.0);
    for (const std::string word : {"0", "1"}) {
        SCOPED_TRACE(word);
        const std::string name = "navier" + word;
        const std::string result =
            run(name, deck + "Equation NAVIER_STOKES\nEqualization " + word + "\nLogFileName " + name + ".log\n");
        const std::string settings = readFile(folder_ / (name + ".xml"));
        EXPECT_EQ(settings.find("<navierstokesnew>") != std::string::npos, word == "1");
        EXPECT_NEAR(resultValue(result, "PhysicalPressureDifference"), stokes, 1e-3 * stokes);
        EXPECT_NEAR(resultValue(result, "PhysicalMeanVelocityZ"), 1.0, 1e-6);
    }
}

}  // namespace outflowprogram
}  // namespace tessaro::Ramix
