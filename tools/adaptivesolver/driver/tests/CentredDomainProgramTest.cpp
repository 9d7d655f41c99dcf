#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace tessaro::Ramix {
namespace centreddomain {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// An open n x ny x n structure (z fastest, x slowest; n at most 255);
// with walls its first and last y layers are the solid material 1.
void writeOpenSlit(const fs::path& path, std::uint32_t ny, bool walls = false, std::uint32_t n = 16)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), n, ny, n);
    std::string runs;
    for (std::uint32_t row = 0; row < n * ny; ++row) {
        const std::uint32_t y = row % ny;
        runs += static_cast<char>(n);
        runs += walls && (y == 0 || y == ny - 1) ? '\x01' : '\0';
    }
    writeFile(path, readFile(path) + runs);
}

double resultValue(const std::string& text, const std::string& key)
{
    const auto at = text.find("\n" + key + " ");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 41));
}

class CentredDomainProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = fs::absolute("centred_" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // Runs the deck (regular grid unless told, viscosity 1, pressure drop 1
    // along z) and gives the program's output and the text of its result
    // key file.
    std::pair<std::string, std::string> run(const std::string& name, const std::string& extra,
                                            bool regular = true) const
    {
        writeFile(folder_ / (name + ".pde"), "ProjectDirectory " + folder_.string() +
                                                 (regular ? "\nRegular 1\n" : "\n") +
                                                 "PhysicalViscosity 1\nFlowDirection z\n"
                                                 "PressureDifference 1\nDiscardTemporaryFiles 1\nResultsFileName " +
                                                 name + ".txt\n" + extra);
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder_.string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(RAMIX_PROGRAM), {QString::fromStdString(name + ".pde")});
        process.waitForFinished(120000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        const std::string output = process.readAllStandardOutput().toStdString();
        EXPECT_EQ(process.exitCode(), 0) << output;
        return {output, "\n" + readFile(folder_ / (name + ".txt"))};
    }

    fs::path folder_;
};

// A slit h voxels wide between "NoSlip" y sides, periodic along x and z.
// A width that is no power of two makes the centring move the domain off
// the cube's corner, and the cells beside each side are halves of
// one-sided parents; a width of 32 fills its cube and stays in place. The
// plane Poiseuille flow of the staggered grid gives the permeability
// (h^2 + 2)/12 exactly, with and without the centring, on one and four
// workers, in both index widths and with sparse and full blocks; at
// h = 32 that is within 1 % of the continuum's h^2/12. (Before, the sides
// were closed faces of the cells' own images, no walls at all: the flow
// grew without bound.)
TEST_F(CentredDomainProgramTest, NoSlipSidesOfACentredSlitGiveThePoiseuillePermeability)
{
    struct Case {
        std::uint32_t width;
        const char* domain;
        bool shifted;
        std::uint32_t depth;
    };
    // The widest slit is 4 voxels deep along x and z: the flow does not
    // vary along them, and it keeps the run short.
    const Case cases[] = {{14, "domain (0,1,0)(16,15,16)", true, 16},
                          {13, "domain (0,1,0)(16,14,16)", true, 16},
                          {32, "domain (0,0,0)(4,32,4)", false, 4}};
    for (const Case& c : cases) {
        const std::string file = "slit" + std::to_string(c.width) + ".tst";
        writeOpenSlit(folder_ / file, c.width, false, c.depth);
        const double k = (c.width * c.width + 2.0) / 12.0;
        const std::string deck = "TangentialBoundaryY NoSlip\nGeometryDescriptionFile " + file + "\n";
        for (const char* variant :
             {"NumberOfThreads 1\n", "NumberOfThreads 4\n", "NumberOfThreads 2\nUseLongIndex 1\n",
              "NumberOfThreads 2\nShiftToCenter false\n", "NumberOfThreads 2\nUseSparseBlocks 0\n"}) {
            SCOPED_TRACE(file + " " + variant);
            const auto [output, result] = run("slit", deck + variant);
            const bool centred = std::string(variant).find("ShiftToCenter") == std::string::npos;
            EXPECT_EQ(output.find(c.domain) != std::string::npos, centred || !c.shifted) << output.substr(0, 2000);
            const double kz = resultValue(result, "PhysicalFlowPermeabilitiesZ");
            EXPECT_NEAR(kz, k, 1e-3 * k);
            if (c.width == 32) {
                EXPECT_NEAR(kz, 32.0 * 32.0 / 12.0, 1e-2 * 32.0 * 32.0 / 12.0);
            }
            EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesX")), 1e-3 * k);
            EXPECT_LT(std::abs(resultValue(result, "PhysicalFlowPermeabilitiesY")), 1e-3 * k);
        }
    }
}

// On adapted trees the centred NoSlip slit, 14 voxels wide, and a 16-wide
// structure walled by solid layers (it fills its cube: no shift) hold the
// same cells, since solid voxels hold none: the superficial permeability
// of the walled deck is 14/16 of the slit's, to rounding, for the plain
// adapted tree and with cells of at most two voxels. Neither tree refines
// to voxels at the walls; the solution-driven refinement then reaches the
// regular grid's value.
TEST_F(CentredDomainProgramTest, NoSlipSidesOnAdaptedTreesMatchSolidWalls)
{
    writeOpenSlit(folder_ / "slit14.tst", 14);
    writeOpenSlit(folder_ / "walled16.tst", 16, true);
    for (const char* cells : {"", "MaxCellSize 5\n"}) {
        SCOPED_TRACE(cells);
        const std::string common = std::string("NumberOfThreads 2\n") + cells;
        const auto slit =
            run("slit", common + "TangentialBoundaryY NoSlip\nGeometryDescriptionFile slit14.tst\n", false);
        const auto walled = run("walled", common + "GeometryDescriptionFile walled16.tst\n", false);
        const double k = resultValue(slit.second, "PhysicalFlowPermeabilitiesZ");
        EXPECT_NEAR(resultValue(walled.second, "PhysicalFlowPermeabilitiesZ"), 14.0 / 16.0 * k, 1e-4 * k);
        EXPECT_GT(k, 198.0 / 12.0);
        EXPECT_LT(k, 1.1 * 198.0 / 12.0);
    }
    const auto refined = run("refined", "NumberOfThreads 2\nMaxCellSize 5\nTangentialBoundaryY NoSlip\n"
                                        "GeometryDescriptionFile slit14.tst\nRefinement MANUAL\n"
                                        "NumberOfRefinements 2\nThreshold 0.1\n",
                             false);
    EXPECT_NEAR(resultValue(refined.second, "PhysicalFlowPermeabilitiesZ"), 198.0 / 12.0, 1e-3 * 198.0 / 12.0);
}

}  // namespace centreddomain
}  // namespace tessaro::Ramix
