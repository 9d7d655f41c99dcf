#include "tools/adaptivesolver/driver/ConfigurationRun.h"
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace nsprogram {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// Structures of n^3 voxels, z fastest: solid where the predicate holds.
void writeStructure(const fs::path& path, std::uint32_t n,
                    const std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t)>& solid)
{
    tessaro::Ramix::testing::writeTstHeader(path.string(), n, n, n);
    std::string runs;
    for (std::uint32_t x = 0; x < n; ++x) {
        for (std::uint32_t y = 0; y < n; ++y) {
            for (std::uint32_t z = 0; z < n; ++z) {
                runs += '\x01';
                runs += solid(x, y, z) ? '\x01' : '\x00';
            }
        }
    }
    writeFile(path, readFile(path) + runs);
}

void writeUniformResistivity(const fs::path& path, int n, float value)
{
    TufFile file(path.string());
    file.put("Nx", std::int32_t(n));
    file.put("Ny", std::int32_t(n));
    file.put("Nz", std::int32_t(n));
    file.put("NumberOfImages", "1");
    file.put("Image1:Types", "float");
    std::FILE* stream = file.openTyped(TufFile::writeMode, "TFR1");
    ASSERT_NE(stream, nullptr) << file.getErrorMessage();
    const std::vector<float> values(static_cast<std::size_t>(n) * n * n, value);
    std::fwrite(values.data(), sizeof(float), values.size(), stream);
    ASSERT_TRUE(file.close()) << file.getErrorMessage();
}

double resultValue(const std::string& text, const std::string& key)
{
    const auto at = text.find("\n" + key + " ");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 41));
}

struct Flow {
    double permeability = 0.0;
    double meanVelocity = 0.0;
    double cross = 0.0;
};

// A velocity/pressure file read from its header and layout: x, y, z
// velocity per voxel interleaved, image after image, x fastest.
struct FlowField {
    int n[3] = {};
    std::vector<float> velocity;
    std::vector<float> pressure;

    std::size_t at(int x, int y, int z) const { return (static_cast<std::size_t>(z) * n[1] + y) * n[0] + x; }
    double w(int x, int y, int z) const { return velocity[3 * at(x, y, z) + 2]; }
};

FlowField readField(const fs::path& path)
{
    FlowField field;
    const std::string raw = readFile(path);
    const auto key = [&](const std::string& name) {
        const auto at = raw.find(name + " ");
        EXPECT_NE(at, std::string::npos) << name;
        return at == std::string::npos ? 0 : std::stoi(raw.substr(at + 40));
    };
    const auto header = static_cast<std::size_t>(key("HeaderLength"));
    field.n[0] = key("Nx");
    field.n[1] = key("Ny");
    field.n[2] = key("Nz");
    const std::size_t cells = static_cast<std::size_t>(field.n[0]) * field.n[1] * field.n[2];
    EXPECT_EQ(raw.size(), header + 16 * cells);
    if (cells == 0 || raw.size() != header + 16 * cells) {
        return FlowField{};
    }
    field.velocity.resize(3 * cells);
    field.pressure.resize(cells);
    std::memcpy(field.velocity.data(), raw.data() + header, 12 * cells);
    std::memcpy(field.pressure.data(), raw.data() + header + 12 * cells, 4 * cells);
    return field;
}

Flow flowOf(const fs::path& result)
{
    const std::string text = "\n" + readFile(result);
    return {resultValue(text, "PhysicalFlowPermeabilitiesZ"), resultValue(text, "PhysicalMeanVelocityZ"),
            std::max(std::abs(resultValue(text, "PhysicalFlowPermeabilitiesX")),
                     std::abs(resultValue(text, "PhysicalFlowPermeabilitiesY")))};
}

// Pressure-driven flow along z, viscosity 1, pressure difference 1.
class NavierStokesProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::absolute(std::string("ns_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeStructure(folder_ / "slit.tst", 16, [](auto, auto, auto) { return false; });
        // Simple-cubic spheres of solid fraction 1/8, two coarser levels.
        const double n = 16.0;
        const double radius = std::cbrt(3.0 * 0.125 * n * n * n / (4.0 * 3.14159265358979323846));
        writeStructure(folder_ / "spheres.tst", 16, [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
            const double dx = x + 0.5 - n / 2.0;
            const double dy = y + 0.5 - n / 2.0;
            const double dz = z + 0.5 - n / 2.0;
            return dx * dx + dy * dy + dz * dz < radius * radius;
        });
        // Walls of solid voxels across y on an adapted tree: level jumps
        // beside the walls, coarser and finer faces both.
        writeStructure(folder_ / "walled.tst", 32, [](auto, std::uint32_t y, auto) { return y == 0 || y == 31; });
        writeUniformResistivity(folder_ / "r.tfr", 16, 1.0f / 16.0f);
    }

    std::string deck(const std::string& name, const std::string& structure, const std::string& equation,
                     const std::string& density, const std::string& extra) const
    {
        return "ProjectDirectory " + folder_.string() + "\nGeometryDescriptionFile " + structure +
               "\nEquation " + equation + "\nPhysicalDensity " + density +
               "\nPhysicalViscosity 1\nPressureDifference 1\nFlowDirection z\nDiscardTemporaryFiles 1\n"
               "ResultsFileName " + name + ".txt\nLogFileName " + name + ".log\n" + extra;
    }

    // Runs the program on the deck and gives the result file's flow.
    Flow run(const std::string& name, const std::string& text) const
    {
        writeFile(folder_ / (name + ".pde"), text);
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder_.string()));
        process.start(QString::fromUtf8(RAMIX_PROGRAM), {QString::fromStdString(name + ".pde")});
        process.waitForFinished(120000);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
        return flowOf(folder_ / (name + ".txt"));
    }

    fs::path folder_;
};

// The Reynolds number of a run on the domain edge L: rho U L / mu.
double reynolds(const Flow& flow, double density, double length) { return density * flow.meanVelocity * length; }

// At Re <= 1e-3 the convection is negligible: the Navier-Stokes set-ups
// give the Stokes permeability of the same structure and tree within
// 0.1 %, on a regular slit, on the sphere array with two coarser levels
// (one and four workers, both index widths), on the adapted tree of the
// walled slit, and, with the Brinkman term, on a slit filled with a medium
// of permeability 16. The convective terms do act here: unlike the
// straight slits, the flow around the spheres is not parallel.
TEST_F(NavierStokesProgramTest, LowReynoldsNumbersGiveTheStokesPermeability)
{
    struct Case {
        std::string name;
        std::string structure;
        std::string stokes;
        std::string navier;
        std::string extra;
        double length;
    };
    const std::string slit = "Regular 1\nNumberOfThreads 2\nTangentialBoundaryY NoSlip\n";
    const std::string spheres = "Regular 1\nLevels 2\n";
    const Case cases[] = {
        {"slit", "slit.tst", "STOKES", "NAVIER_STOKES", slit, 16},
        {"spheres1", "spheres.tst", "STOKES", "NAVIER_STOKES", spheres + "NumberOfThreads 1\n", 16},
        {"spheres4", "spheres.tst", "STOKES", "NAVIER_STOKES", spheres + "NumberOfThreads 4\n", 16},
        {"spheres4wide", "spheres.tst", "STOKES", "NAVIER_STOKES", spheres + "NumberOfThreads 4\nUseLongIndex 1\n",
         16},
        {"adapted", "walled.tst", "STOKES", "NAVIER_STOKES", "MaxCellSize 5\nNumberOfThreads 2\n", 32},
        {"brinkman", "slit.tst", "STOKES_BRINKMAN", "NAVIER_STOKES_BRINKMAN", slit + "FlowResistivityFile r.tfr\n",
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flow stokes = run(c.name + "_stokes", deck(c.name + "_stokes", c.structure, c.stokes, "1", c.extra));
        const Flow navier = run(c.name + "_navier", deck(c.name + "_navier", c.structure, c.navier, "1e-5", c.extra));
        ASSERT_GT(stokes.permeability, 0.0);
        EXPECT_LE(reynolds(navier, 1e-5, c.length), 1e-3);
        EXPECT_NEAR(navier.permeability, stokes.permeability, 1e-3 * stokes.permeability);
        EXPECT_LT(navier.cross, 1e-3 * navier.permeability);
    }
}

// At Re of order 10 the convection slows the flow through the sphere
// array (the drag grows with the Reynolds number), more so at a higher
// density; the runs stay finite, keep to the z axis by symmetry, and one
// and four workers agree.
TEST_F(NavierStokesProgramTest, ConvectionLowersThePermeabilityOfTheSphereArray)
{
    const std::string spheres = "Regular 1\nLevels 2\n";
    const Flow stokes = run("stokes", deck("stokes", "spheres.tst", "STOKES", "1", spheres + "NumberOfThreads 2\n"));
    std::vector<double> previous;
    for (const std::string threads : {"1", "4"}) {
        SCOPED_TRACE(threads + " threads");
        double last = stokes.permeability;
        std::vector<double> ks;
        for (const std::string density : {"1", "10"}) {
            SCOPED_TRACE("density " + density);
            const std::string name = "navier_" + density + "_" + threads;
            const std::string extra = spheres + "NumberOfThreads " + threads + "\n";
            const Flow navier = run(name, deck(name, "spheres.tst", "NAVIER_STOKES", density, extra));
            ASSERT_TRUE(std::isfinite(navier.permeability));
            EXPECT_GT(reynolds(navier, std::stod(density), 16), 1.0);
            EXPECT_LT(navier.permeability, 0.99 * last);
            EXPECT_GT(navier.permeability, 0.5 * stokes.permeability);
            EXPECT_LT(navier.cross, 1e-3 * navier.permeability);
            last = navier.permeability;
            ks.push_back(navier.permeability);
        }
        if (!previous.empty()) {
            for (std::size_t k = 0; k < ks.size(); ++k) {
                EXPECT_NEAR(ks[k], previous[k], 1e-3 * previous[k]);
            }
        }
        previous = ks;
    }
}

// A deck chooses the "new" twins and equalization only together with an
// outlet; without one, the program's own configuration runner runs them
// here from the settings tree that a deck run records (its log's ".xml"),
// renamed or with "equalization" set. On
// the adapted tree, whose cells beside the walls have coarser neighbours,
// and on the Brinkman slit they give the Stokes permeability at Re <= 1e-3
// within 0.1 %, equalization on four workers included.
TEST_F(NavierStokesProgramTest, TheNewTwinsAndEqualizationGiveTheStokesPermeability)
{
    struct Case {
        std::string name;
        std::string structure;
        std::string stokes;
        std::string navier;
        std::string extra;
        std::string word;
        bool equalization;
    };
    const std::string slit = "Regular 1\nNumberOfThreads 2\nTangentialBoundaryY NoSlip\nFlowResistivityFile r.tfr\n";
    const Case cases[] = {
        {"adaptednew", "walled.tst", "STOKES", "NAVIER_STOKES", "MaxCellSize 5\nNumberOfThreads 2\n",
         "navierstokesnew", false},
        {"adaptedequal", "walled.tst", "STOKES", "NAVIER_STOKES", "MaxCellSize 5\nNumberOfThreads 4\n",
         "navierstokes", true},
        {"brinkmannew", "slit.tst", "STOKES_BRINKMAN", "NAVIER_STOKES_BRINKMAN", slit, "navierstokesbrinkmannew",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Flow stokes = run(c.name + "_stokes", deck(c.name + "_stokes", c.structure, c.stokes, "1", c.extra));
        const std::string recorded = c.name + "_recorded";
        run(recorded, deck(recorded, c.structure, c.navier, "1e-5", c.extra));
        std::ifstream xml(folder_ / (recorded + ".xml"));
        ASSERT_TRUE(xml);
        SettingsNode settings(xml);
        ASSERT_EQ(settings.children().size(), 1u);
        std::ostringstream inner;
        for (const auto& child : settings.children()[0]->children()) {
            child->writeTagged(inner, "");
        }
        SettingsNode equation(c.word, inner.str());
        equation.ensureChild("solver").valueRef("equalization") = c.equalization ? "true" : "false";
        equation.ensureChild("termination").valueRef("filename") = (folder_ / (c.name + ".txt")).string();
        runConfiguration(configurationNumber(false, true, c.word), equation);
        const Flow navier = flowOf(folder_ / (c.name + ".txt"));
        EXPECT_NEAR(navier.permeability, stokes.permeability, 1e-3 * stokes.permeability);
        EXPECT_LT(navier.cross, 1e-3 * navier.permeability);
    }
}

// A deck without "PhysicalDensity" writes an empty "density", which the
// terms read as the empty text, not as their default: density 0, the
// Stokes limit. On the sphere array, where density 1 lowers the
// permeability by some 5 %, the run gives the Stokes deck's.
TEST_F(NavierStokesProgramTest, ADeckWithoutDensityRunsTheStokesLimit)
{
    const std::string spheres = "Regular 1\nLevels 2\nNumberOfThreads 2\n";
    const Flow stokes = run("stokes", deck("stokes", "spheres.tst", "STOKES", "1", spheres));
    std::string text = deck("navier", "spheres.tst", "NAVIER_STOKES", "", spheres);
    const auto line = text.find("PhysicalDensity");
    ASSERT_NE(line, std::string::npos);
    text.erase(line, text.find('\n', line) + 1 - line);
    const Flow navier = run("navier", text);
    EXPECT_NE(readFile(folder_ / "navier.xml").find("<density/>"), std::string::npos);
    ASSERT_GT(stokes.permeability, 0.0);
    EXPECT_NEAR(navier.permeability, stokes.permeability, 1e-4 * stokes.permeability);
}

// A Navier-Stokes-Brinkman deck with an outlet and "Equalization" runs the
// "new" Brinkman twin with equalization; at Re <= 1e-3 it gives the
// Stokes-Brinkman deck's pressure drop within 0.1 %, with both index widths
// (the wide one is the 64-bit Brinkman tree).
TEST_F(NavierStokesProgramTest, BrinkmanOutletDeckRunsTheNewTwinAtTheStokesBrinkmanDrop)
{
    const std::string outlet = "Regular 1\nNumberOfThreads 2\nTangentialBoundaryY NoSlip\nFlowResistivityFile r.tfr\n"
                               "FlowBoundary VinPout\nMeanVelocity 1\nEqualization 1\nStoppingTolerance 1e-6\n";
    for (const std::string index : {"UseLongIndex 0\n", "UseLongIndex 1\n"}) {
        SCOPED_TRACE(index);
        const auto drop = [&](const std::string& name) {
            return resultValue("\n" + readFile(folder_ / (name + ".txt")), "PhysicalPressureDifference");
        };
        run("stokes", deck("stokes", "slit.tst", "STOKES_BRINKMAN", "1", outlet + index));
        const Flow navier = run("navier", deck("navier", "slit.tst", "NAVIER_STOKES_BRINKMAN", "1e-5", outlet + index));
        const std::string settings = readFile(folder_ / "navier.xml");
        EXPECT_NE(settings.find("<navierstokesbrinkmannew>"), std::string::npos);
        EXPECT_NE(settings.find("<equalization>true</equalization>"), std::string::npos);
        const double stokes = drop("stokes");
        ASSERT_GT(stokes, 0.0);
        EXPECT_LE(reynolds(navier, 1e-5, 16), 1e-3);
        EXPECT_NEAR(drop("navier"), stokes, 1e-3 * stokes);
        EXPECT_NEAR(navier.meanVelocity, 1.0, 1e-6);
        EXPECT_LT(navier.cross, 1e-3 * navier.permeability);
    }
}

// The walled slit's adapted tree (cells of two voxels, each written
// through its interpolated children) with an outlet, "Equalization" and
// the field kept: the region rule marks the same-size faces at the block
// edges as seen by several cells, whose values the writer takes from that
// one neighbour. The file holds the run's flow: finite, zero in the wall
// layers, uniform along the periodic x axis without flow along it,
// mirrored about the slit's midplane (the entry's flow towards the middle
// reversed), its mean the result's mean velocity 1 within the
// interpolation's 0.5 %, and the field of the same deck without
// equalization (whose faces are all plain) to 1e-4 of the peak velocity
// and of the pressure drop; one worker and four with the wide index alike.
TEST_F(NavierStokesProgramTest, OutletDeckWithEqualizationWritesItsVelocityField)
{
    const std::string outlet = "MaxCellSize 5\nFlowBoundary VinPout\nMeanVelocity 1\nSolutionOutputFile ";
    const auto runKept = [&](const std::string& name, const std::string& extra) {
        std::string text = deck(name, "walled.tst", "NAVIER_STOKES", "1", outlet + name + ".vap\n" + extra);
        const auto discard = text.find("DiscardTemporaryFiles 1");
        EXPECT_NE(discard, std::string::npos);
        text.replace(discard, 23, "DiscardTemporaryFiles 0");
        const Flow flow = run(name, text);
        EXPECT_EQ(resultValue("\n" + readFile(folder_ / (name + ".txt")), "VolumeFieldNotSaved"), 0.0);
        return std::pair{flow, readField(folder_ / (name + ".vap"))};
    };
    const auto [plainFlow, plain] = runKept("plain", "Equalization 0\nNumberOfThreads 1\n");
    ASSERT_EQ(plain.pressure.size(), 32u * 32u * 32u);
    EXPECT_NEAR(plainFlow.meanVelocity, 1.0, 1e-6);
    const double drop = resultValue("\n" + readFile(folder_ / "plain.txt"), "PhysicalPressureDifference");
    ASSERT_GT(drop, 0.0);
    double peak = 0.0;
    for (std::size_t k = 0; k < plain.pressure.size(); ++k) {
        peak = std::max(peak, static_cast<double>(plain.velocity[3 * k + 2]));
    }
    ASSERT_GT(peak, 1.0);
    for (const std::string extra : {"NumberOfThreads 1\n", "NumberOfThreads 4\nUseLongIndex 1\n"}) {
        SCOPED_TRACE(extra);
        const auto [flow, field] = runKept("equalized", "Equalization 1\n" + extra);
        EXPECT_NE(readFile(folder_ / "equalized.xml").find("<navierstokesnew>"), std::string::npos);
        ASSERT_EQ(field.pressure.size(), plain.pressure.size());
        double sum = 0.0;
        double cross = 0.0;
        double alongX = 0.0;
        double mirror = 0.0;
        double velocityDifference = 0.0;
        double pressureDifference = 0.0;
        std::size_t finite = 0;
        for (int z = 0; z < 32; ++z) {
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const std::size_t k = field.at(x, y, z);
                    for (int a = 0; a < 3; ++a) {
                        const double v = field.velocity[3 * k + a];
                        finite += std::isfinite(v) ? 1 : 0;
                        velocityDifference = std::max(velocityDifference, std::abs(v - plain.velocity[3 * k + a]));
                    }
                    cross = std::max(cross, std::abs(static_cast<double>(field.velocity[3 * k])));
                    // The y velocity sits on the low y face: face y mirrors
                    // to face 32 - y.
                    mirror = std::max(mirror, std::abs(field.w(x, y, z) - field.w(x, 31 - y, z)));
                    if (y > 0) {
                        mirror = std::max(mirror, std::abs(static_cast<double>(field.velocity[3 * k + 1]) +
                                                           field.velocity[3 * field.at(x, 32 - y, z) + 1]));
                    }
                    finite += std::isfinite(field.pressure[k]) ? 1 : 0;
                    pressureDifference = std::max(pressureDifference,
                                                  std::abs(static_cast<double>(field.pressure[k]) - plain.pressure[k]));
                    sum += field.w(x, y, z);
                    alongX = std::max(alongX, std::abs(field.w(x, y, z) - field.w(0, y, z)));
                    if (y == 0 || y == 31) {
                        EXPECT_EQ(field.w(x, y, z), 0.0f) << x << " " << y << " " << z;
                    }
                }
            }
        }
        EXPECT_EQ(finite, 4u * plain.pressure.size());
        EXPECT_NEAR(flow.meanVelocity, 1.0, 1e-6);
        EXPECT_NEAR(sum / static_cast<double>(plain.pressure.size()), flow.meanVelocity, 5e-3);
        EXPECT_LT(cross, 1e-4 * peak);
        EXPECT_LT(alongX, 1e-4 * peak);
        EXPECT_LT(mirror, 1e-4 * peak);
        EXPECT_LT(velocityDifference, 1e-4 * peak);
        EXPECT_LT(pressureDifference, 1e-4 * drop);
    }
}

}  // namespace nsprogram
}  // namespace tessaro::Ramix
