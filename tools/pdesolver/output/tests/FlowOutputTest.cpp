/*
 * Runs the flow writer on tiny structures with handmade numerical fields and compares what comes
 * out with values worked out by hand. A test usually builds a structure from text, fills the
 * fields, hands both to the writer through a common set of inputs, and calls writeFlowField before
 * writeResults, since the second reports the scales and means of the first. Results are checked
 * through the accessors, the captured log, the keys of the results file and the bytes of the
 * stored fields. The writer only borrows the fields and may rewrite the pressure in place, so some
 * tests also look at the pressure field after the run.
 */
#include "tools/pdesolver/output/FlowOutput.h"

#include "tools/pdesolver/IntVector.h"
#include "tools/pdesolver/MemoryTracker.h"

#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/solvers/FieldInfo.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// A structure from its text form; values in file order (x outermost, z innermost).
std::unique_ptr<s_field> structure(int nx, int ny, int nz, const std::string& values)
{
    // Every call writes the same file name, so the text is read back before the function returns
    // and a later call may overwrite it.
    const fs::path name = testDir() / "flow.leS";
    writeFile(name, std::to_string(nx) + " " + std::to_string(ny) + " " + std::to_string(nz) + "\n" + values);
    auto s = std::make_unique<s_field>();
    s->read(name.string(), 0);
    return s;
}

// Owns the four solver fields that the inputs point to, so it must outlive the writer. Tests that
// leave a component unfilled count on it being zero, for example those with periodic pressure 0.
struct Fields
{
    explicit Fields(std::uint64_t n)
        : p(n), u(n), v(n), w(n)
    {
    }
    Vector p, u, v, w;
};

// The baseline that tests vary: a pressure-driven run with 1 Pa along z, where the numerical force
// 0.01 on the third axis sets the flow direction. Only addresses of the fields and the structure
// are stored, so both must stay alive as long as a writer uses the result.
FlowOutput::Inputs inputs(Fields& f, const s_field& s)
{
    FlowOutput::Inputs in;
    in.creatorName = "SFTStokes";
    in.p = &f.p;
    in.u = &f.u;
    in.v = &f.v;
    in.w = &f.w;
    in.stoppingFlag = 1;
    in.iterations = 7;
    in.runtime = 2.5;
    // Larger than 32 bits can hold, so a narrowed counter would show in the results file.
    in.memoryUsage = 5000000000ULL;
    in.structure = &s;
    in.force = {0.0, 0.0, 0.01};
    in.voxelLength = 1e-6;
    in.viscosity = 1e-3;
    in.density = 1000.0;
    in.pressureDifference = 1.0;
    return in;
}

// Looks up a key in the text of a results file and returns the rest of its line. The first match
// counts. A key that is absent gives a marker instead of an empty string, so tests can also assert
// that a key was not written.
std::string value(const std::string& text, const std::string& key)
{
    // The blank belongs to the search so that a key does not match a longer one that merely begins
    // with it.
    const std::size_t at = text.find(key + " ");
    if (at == std::string::npos)
        return "<missing>";
    // Values may be padded with several blanks after the key; they are skipped.
    const std::size_t begin = text.find_first_not_of(' ', at + key.size());
    return text.substr(begin, text.find('\n', begin) - begin);
}

// Pore everywhere but one solid voxel; uniform numerical flow along z.
TEST(FlowOutputTest, PressureDrivenRunScalesBackToPhysicalUnits)
{
    // Each text line is one x column, so the last 1 is voxel (1, 0, 3). In the fields, where x
    // runs fastest, that is index 1 + 2 * (0 + 1 * 3) = 7.
    const auto s = structure(2, 1, 4, "0 0 0 0\n0 0 0 1\n");
    Fields f(s->size());
    f.w.fill(1.0);
    *f.w.at(7) = 0.0; // the solid voxel (1, 0, 3)
    f.u.fill(0.25);
    FlowOutput out(inputs(f, *s));
    EXPECT_EQ(out.flowDirection(), 2);
    testing::LogCapture log;
    // The free space of 0 turns the disk check off, and the name with another extension makes the
    // writer log its line about the format.
    out.writeFlowField((testDir() / "field.dat").string(), false, 0, false, 0.0, false, false, 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("field.dat Flow output file is written in VAP format!\n"), std::string::npos);
    ASSERT_TRUE(fs::exists(testDir() / "field.vap"));
    EXPECT_EQ(out.fileStatus(), 0);

    // c = sqrt(dP / F / rho / n); means over all 8 voxels.
    const double c = std::sqrt(1.0 / 0.01 / 1000.0 / 4.0);
    // With the numbers put in, c = sqrt(0.025), about 0.158.
    EXPECT_DOUBLE_EQ(out.velocityScale(), c);
    // The solid voxel counts in the divisor: seven ones over eight voxels give 0.875.
    EXPECT_DOUBLE_EQ(out.numericalMeans()[2], 7.0 / 8.0);
    EXPECT_DOUBLE_EQ(out.pressureDifference(), 1.0);

    FieldInfo history;
    history.xCaption = "Iterations";
    history.yCaption = "Permeability";
    history.iterations = {1, 2};
    history.values = {0.5, 0.25};
    const std::string results = (testDir() / "results.txt").string();
    out.writeResults(results, false, &history, nullptr);
    const std::string lines = log.take();
    // Mean velocity times viscosity times sample length over pressure drop. The length is 4 voxels
    // of 1e-6 m, which makes k about 5.53e-10 m^2.
    const double k = c * 7.0 / 8.0 * 1e-3 / 1.0 * 1e-6 * 4.0;
    char expected[256];
    // The cross-flow u of 0.25 gets its own x permeability, computed with the drop and length of
    // the flow direction; v is zero and gives 0.
    std::snprintf(expected, sizeof expected, "Physical permeabilities:   %14.6e %14.6e %14.6e m^2\n",
                  c * 0.25 * 1e-3 * 1e-6 * 4.0, 0.0, k);
    EXPECT_NE(lines.find(expected), std::string::npos) << lines;
    // Resistivity is viscosity over permeability and is given for the flow axis alone; the other
    // two columns stay 0.
    std::snprintf(expected, sizeof expected, "Physical flow resistivity: %14.6e %14.6e %14.6e kg/m^3s\n", 0.0, 0.0,
                  1e-3 / k);
    EXPECT_NE(lines.find(expected), std::string::npos) << lines;

    const std::string file = readFile(results);
    EXPECT_EQ(value(file, "Direction"), "2");
    EXPECT_NEAR(std::stod(value(file, "PhysicalFlowPermeabilitiesZ")), k, 1e-9 * k);
    EXPECT_NEAR(std::stod(value(file, "PhysicalMeanVelocityZ")), c * 7.0 / 8.0, 1e-9);
    // w adds seven ones and u adds 0.25^2 = 0.0625 in all eight voxels, the solid one included, so
    // the mean is 7.5 / 8 = 0.9375 times c^2.
    EXPECT_NEAR(std::stod(value(file, "PhysicalMeanSquaredVelocityMagnitude")),
                c * c * (7.0 + 8 * 0.0625) / 8.0, 1e-12);
    EXPECT_EQ(value(file, "MemoryUsage"), "5000000000");
    EXPECT_EQ(value(file, "Iterations"), "7");
    EXPECT_EQ(value(file, "StoppingCriteriaFlag"), "1");
    EXPECT_EQ(value(file, "VolumeFieldNotSaved"), "0");
    EXPECT_EQ(value(file, "ConvergenceSteps"), "1,2");
}

TEST(FlowOutputTest, VelocityPressureFileReadsBackFromItsHeader)
{
    // The only 1 stands in the fourth line, which is x = 1, y = 1, and is its second value, so
    // voxel (1, 1, 1) is solid.
    const auto s = structure(3, 2, 2, "0 0\n0 0\n0 0\n0 1\n0 0\n0 0\n");
    Fields f(s->size());
    // Every voxel gets its own value in all four fields, so a swapped axis or a shifted row shows
    // up as a wrong number.
    for (std::uint64_t i = 0; i < s->size(); ++i) {
        *f.u.at(i) = 0.01 * i;
        *f.v.at(i) = -0.02 * i;
        *f.w.at(i) = 1.0 + i;
        *f.p.at(i) = 3.0 * i;
    }
    auto in = inputs(f, *s);
    in.noSlip = {false, true, false}; // the wall row y = 0 is not stored
    FlowOutput out(in);
    const fs::path name = testDir() / "read.vap";
    out.writeFlowField(name.string(), false, 0, false, 0.0, false, false, 0);

    TufFile tuf(name.string());
    std::FILE* file = tuf.openTyped(TufFile::readMode, "VAP1");
    ASSERT_NE(file, nullptr) << tuf.getErrorMessage();
    // The sizes are those of the stored box: Ny falls from 2 to 1 without the wall row.
    EXPECT_STREQ(tuf.get("Nx"), "3");
    EXPECT_STREQ(tuf.get("Ny"), "1");
    EXPECT_STREQ(tuf.get("Nz"), "2");
    EXPECT_STREQ(tuf.get("FlowDirection"), "BottomToTopZ");
    EXPECT_STREQ(tuf.get("BoundaryConditionY"), "NoSlip");
    EXPECT_STREQ(tuf.get("Experiment"), "PressureDrop");
    EXPECT_STREQ(tuf.get("Info:PressureIsPeriodic"), "true");
    EXPECT_STREQ(tuf.get("Image1:Types"), "double,double,double");
    EXPECT_STREQ(tuf.get("Image1:Grids"), "left,front,bottom");
    EXPECT_STREQ(tuf.get("VoxelLength"), "1e-06,1e-06,1e-06");
    EXPECT_STREQ(tuf.get("NameOfCreator"), "SFTStokes");
    // The header length is taken while the file is open; the data must start right there for the
    // size check to add up.
    const std::uint64_t header = static_cast<std::uint64_t>(tuf.getHeaderLength());
    tuf.close();
    // Exactly 32 bytes per stored voxel in double precision.
    EXPECT_EQ(fs::file_size(name), header + 32 * 6);

    // The checks above have already run by now; only the independent reading with Python depends
    // on numpy.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy not available";
    // The script uses none of the project's reading code. It finds HeaderLength in the first 512
    // bytes, then parses the whole header and takes the data behind it as z, y, x arrays. Grid row
    // y = 1 is stored row 0, hence the index [1, 0, 2].
    const fs::path script = testDir() / "readvap.py";
    writeFile(script, R"(import sys, numpy as np
data = open(sys.argv[1], 'rb').read()
head = dict(l.split(' ', 1) for l in data[:512].split(b'\0')[0].decode().split('\n') if ' ' in l)
n = int(head['HeaderLength'])
head = dict(l.split(' ', 1) for l in data[:n].split(b'\0')[0].decode().split('\n') if ' ' in l)
nx, ny, nz = (int(head[k]) for k in ('Nx', 'Ny', 'Nz'))
kind = np.float64 if head['Image1:Types'].startswith('double') else np.float32
values = np.frombuffer(data, dtype=kind, offset=n)
vel = values[:3 * nx * ny * nz].reshape(nz, ny, nx, 3)
p = values[3 * nx * ny * nz:].reshape(nz, ny, nx)
s = float(head['MeanVelocityOutput'])
# voxel (x=2, y=1, z=1) of the grid is index 2 + 3 * (1 + 2 * 1) = 11
print('%.12g %.12g %.12g %.12g' % (vel[1, 0, 2, 0], vel[1, 0, 2, 2], p[1, 0, 2], s))
)");
    const std::string command = std::string(TESSARO_PYTHON) + " " + script.string() + " " + name.string() + " > "
                                + (testDir() / "readvap.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Voxel 11 holds u = 0.11, w = 12 and p = 33. The velocities are stored times the velocity
    // scale, while the pressure of this run comes back unscaled.
    const double c = out.velocityScale();
    char expected[256];
    // The header holds ten significant digits.
    std::snprintf(expected, sizeof expected, "%.12g %.12g %.12g %.10g\n", 0.11 * c, 12.0 * c, 33.0,
                  c * out.numericalMeans()[2]);
    EXPECT_EQ(readFile(testDir() / "readvap.txt"), expected);
}

TEST(FlowOutputTest, MeanVelocityExperimentHitsTheTarget)
{
    // One solid voxel in four leaves a numerical mean of 0.3 * 3 / 4 = 0.225.
    const auto s = structure(1, 1, 4, "0 1 0 0\n");
    Fields f(s->size());
    f.w.fill(0.3);
    *f.w.at(1) = 0.0;
    FlowOutput out(inputs(f, *s));
    testing::LogCapture log;
    // A target mean of 2e-3 m/s with the experiment flag set: the velocity scale must now come
    // from the target, 2e-3 / 0.225, instead of the pressure drop.
    out.writeFlowField("", false, 0, false, 2e-3, true, false, 0);
    EXPECT_NEAR(out.velocityScale() * out.numericalMeans()[2], 2e-3, 1e-18);
    // The reported drop is the input of 1 Pa divided by the numerical mean, about 4.44 Pa here.
    EXPECT_DOUBLE_EQ(out.pressureDifference(), 1.0 / out.numericalMeans()[2]);
    const std::string text = log.take();
    EXPECT_NE(text.find("Rescaled Mean of W: 2.0000000000e-03\n"), std::string::npos) << text;
    // An empty name does not end in ".vap" either.
    EXPECT_EQ(text.rfind("[DEBUG]  Flow output file is written in VAP format!\n", 0), 0u) << text;
    EXPECT_EQ(out.fileStatus(), 1); // no name: nothing written
}

TEST(FlowOutputTest, FieldNamesTakeTheVapExtensionAndOnlyALowerCaseOneIsQuiet)
{
    // The last member says whether the log line about the format is expected. An upper-case
    // extension is replaced and reported like a foreign one, and only the text after the last dot
    // is exchanged.
    const struct
    {
        std::string given;
        std::string written;
        bool line;
    } cases[] = {
        {"a.dat", "a.vap", true},
        {"a.VAP", "a.vap", true},
        {"a", "a.vap", true},
        {"a.b.vap", "a.b.vap", false},
    };
    const auto s = structure(1, 1, 2, "0 0\n");
    for (const auto& c : cases) {
        Fields f(s->size());
        f.w.fill(1.0);
        FlowOutput out(inputs(f, *s));
        const fs::path folder = testDir() / "names";
        // A fresh folder for each case, so that the listing below shows the files of this run
        // alone.
        fs::remove_all(folder);
        fs::create_directories(folder);
        testing::LogCapture log;
        out.writeFlowField((folder / c.given).string(), false, 0, false, 0.0, false, false, 0);
        EXPECT_EQ(log.take().find(" Flow output file is written in VAP format!\n") != std::string::npos, c.line)
            << c.given;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename().string());
        // Comparing the whole listing also proves that neither the given name nor a temporary file
        // is left beside the result.
        EXPECT_EQ(files, std::vector<std::string>{c.written}) << c.given;
    }
}

TEST(FlowOutputTest, ForceDrivenRunsReportNoDropDirectionOrResistivity)
{
    const auto s = structure(1, 1, 4, "0 1 0 0\n");
    Fields f(s->size());
    f.w.fill(0.5);
    FlowOutput::Inputs in = inputs(f, *s);
    // A force file name alone turns the run into a force-driven one; force and pressure difference
    // keep their baseline values, yet the drop must not be reported.
    in.forceFile = "force.tuf";
    FlowOutput out(in);
    testing::LogCapture log;
    out.writeFlowField("", false, 0, false, 0.0, false, false, 0);
    const fs::path results = testDir() / "forced.txt";
    out.writeResults(results.string(), false, nullptr, nullptr);
    const std::string lines = log.take();
    EXPECT_EQ(lines.find("Physical flow resistivity:"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Physical mean velocity:"), std::string::npos) << lines;
    const std::string file = readFile(results);
    // These keys must be absent altogether, not written as 0, while mean velocities and
    // permeabilities are still reported.
    for (const char* key : {"Direction", "PhysicalPressureDifference", "PhysicalFlowResistivity"})
        EXPECT_EQ(value(file, key), "<missing>") << key;
    EXPECT_NE(value(file, "PhysicalMeanVelocityZ"), "<missing>");
    EXPECT_NE(value(file, "PhysicalFlowPermeabilitiesZ"), "<missing>");
}

TEST(FlowOutputTest, EmptyAndPorelessStructures)
{
    // Without any solid voxel there is no resistance, so the drop is reported as 0 and the
    // permeability as infinite, even though the inputs ask for 1 Pa.
    const auto empty = structure(1, 1, 2, "0 0\n");
    Fields f(empty->size());
    f.w.fill(1.0);
    FlowOutput open(inputs(f, *empty));
    testing::LogCapture log;
    open.writeFlowField("", false, 0, false, 0.0, false, false, 0);
    const fs::path results = testDir() / "empty.txt";
    open.writeResults(results.string(), false, nullptr, nullptr);
    const std::string lines = log.take();
    EXPECT_NE(lines.find("Physical pressure drop:      0.000000e+00 Pa\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Physical permeabilities:   inf           inf           inf            m^2\n"),
              std::string::npos);
    // Read before the second run, which writes its results under the same name.
    const std::string file = readFile(results);
    EXPECT_EQ(value(file, "PhysicalFlowPermeabilitiesZ"), "inf");
    EXPECT_EQ(value(file, "PhysicalFlowResistivity"), "0");

    // All solid: zero fields, permeability 0, never NaN.
    const auto solid = structure(1, 1, 2, "1 1\n");
    Fields g(solid->size());
    FlowOutput closed(inputs(g, *solid));
    // The mean velocity is prescribed although nothing can flow. With no pore space this is only
    // logged and the results become 0; with pore space and zero flow it is fatal, as the next test
    // shows.
    closed.writeFlowField("", false, 0, false, 1e-3, true, false, 0);
    closed.writeResults(results.string(), false, nullptr, nullptr);
    EXPECT_NE(log.take().find("structure has no pore space\n"), std::string::npos);
    const std::string none = readFile(results);
    EXPECT_EQ(value(none, "PhysicalFlowPermeabilitiesZ"), "0");
    EXPECT_EQ(value(none, "PhysicalMeanVelocityZ"), "0");
    EXPECT_EQ(none.find("nan"), std::string::npos);
}

TEST(FlowOutputTest, NoFlowThroughPoreSpaceIsFatalWhenTheMeanIsPrescribed)
{
    const auto s = structure(1, 1, 2, "0 1\n");
    // The fields stay at zero although voxel (0, 0, 0) is pore, so no scale can turn the mean into
    // the target.
    Fields f(s->size());
    FlowOutput out(inputs(f, *s));
    // Makes the fatal error throw instead of ending the test process. It is switched back right
    // after the call, since the setting is shared with the other tests.
    setExitOnError(false);
    testing::LogCapture log;
    EXPECT_THROW(out.writeFlowField("", false, 0, false, 1e-3, true, false, 0), std::runtime_error);
    setExitOnError(true);
    // The format line comes first because the file name is settled before the scales are computed.
    EXPECT_EQ(log.take(), "[DEBUG]  Flow output file is written in VAP format!\nno flow through the structure\n");
    // The fatal message also ends up in error.txt in the test directory.
    EXPECT_EQ(readFile(testDir() / "error.txt"), "no flow through the structure\n");
}

TEST(FlowOutputTest, InletAndOutletRegionsGoToCompanionFiles)
{
    // Flow along x, 6 voxels: inlet 2, outlet 1.
    const auto s = structure(6, 1, 1, "0\n0\n0\n1\n0\n0\n");
    Fields f(s->size());
    f.u.fill(1.0);
    auto in = inputs(f, *s);
    // Moves the flow to the x axis, along which the inlet and outlet layers are then counted.
    in.force = {0.01, 0.0, 0.0};
    in.inletOutlet = true;
    in.inletLength = 2;
    in.outletLength = 1;
    FlowOutput out(in);
    out.writeFlowField((testDir() / "reg.vap").string(), true, 0, false, 0.0, false, false, 0);
    struct Region
    {
        const char* file;
        const char* nx;
    };
    // The main file keeps the inner 6 - 2 - 1 = 3 voxels. All three files carry both layer
    // lengths, and the axes across the flow get 0.
    for (const Region& r : {Region{"reg.vap", "3"}, Region{"reg.ivap", "2"}, Region{"reg.ovap", "1"}}) {
        SCOPED_TRACE(r.file);
        TufFile tuf((testDir() / r.file).string());
        ASSERT_NE(tuf.openTyped(TufFile::readMode, "VAP1"), nullptr);
        EXPECT_STREQ(tuf.get("Nx"), r.nx);
        EXPECT_STREQ(tuf.get("InletLengthX"), "2");
        EXPECT_STREQ(tuf.get("OutletLengthX"), "1");
        EXPECT_STREQ(tuf.get("InletLengthY"), "0");
        EXPECT_STREQ(tuf.get("Image2:Types"), "float");
        // Single precision: 16 bytes per voxel.
        EXPECT_EQ(fs::file_size(testDir() / r.file),
                  static_cast<std::uintmax_t>(tuf.getHeaderLength()) + 16 * std::stoul(r.nx));
        tuf.close();
    }
    // The permeability counts only the region between the layers.
    testing::LogCapture log;
    out.writeResults((testDir() / "reg.txt").string(), false, nullptr, nullptr);
    const double c = std::sqrt(1.0 / 0.01 / 1000.0 / 6.0);
    // The scale c still uses the full length of 6 voxels, but the permeability is reduced by the
    // inner share of 3 / 6 = 0.5.
    const double k = c * 1.0 * 1e-3 * 1e-6 * 6.0 * 0.5;
    EXPECT_NEAR(std::stod(value(readFile(testDir() / "reg.txt"), "PhysicalFlowPermeabilitiesX")), k, 1e-9 * k);
}

TEST(FlowOutputTest, LayersOfLengthZeroGiveNoKeysAndNoCompanions)
{
    const auto s = structure(4, 1, 1, "0\n0\n1\n0\n");
    Fields f(s->size());
    f.u.fill(1.0);
    auto in = inputs(f, *s);
    in.force = {0.01, 0.0, 0.0};
    // The layers are switched on, but both lengths keep their default of 0, which must act as if
    // there were none: the main file holds all four voxels.
    in.inletOutlet = true;
    FlowOutput out(in);
    out.writeFlowField((testDir() / "bare.vap").string(), false, 0, false, 0.0, false, false, 0);
    TufFile tuf((testDir() / "bare.vap").string());
    ASSERT_NE(tuf.openTyped(TufFile::readMode, "VAP1"), nullptr);
    EXPECT_STREQ(tuf.get("Nx"), "4");
    // The keys are missing on every axis, unlike in a run with real layers, where the axes across
    // the flow are written as 0.
    for (const char* key : {"InletLengthX", "InletLengthY", "InletLengthZ", "OutletLengthX", "OutletLengthY",
                            "OutletLengthZ"})
        EXPECT_FALSE(tuf.contains(key)) << key;
    tuf.close();
    EXPECT_FALSE(fs::exists(testDir() / "bare.ivap"));
    EXPECT_FALSE(fs::exists(testDir() / "bare.ovap"));
}

TEST(FlowOutputTest, DiskCheckAllowsExactlyTheNeededSpace)
{
    const auto s = structure(2, 1, 1, "0\n0\n");
    Fields f(s->size());
    f.w.fill(1.0);
    // Two voxels with four doubles each plus 1024 bytes: 1088. The check must pass at this number
    // and fail at 1087.
    const std::uint64_t need = 8 * 2 * 4 + 1024;
    {
        FlowOutput out(inputs(f, *s));
        out.writeFlowField((testDir() / "fits.vap").string(), false, 0, false, 0.0, false, false, need);
        EXPECT_EQ(out.fileStatus(), 0);
        EXPECT_TRUE(fs::exists(testDir() / "fits.vap"));
    }
    // A named file that does not fit is skipped and the run goes on: the
    // status says why (the results carry it), and no file is written.
    writeFile(testDir() / "short.vap", "previous");
    {
        FlowOutput out(inputs(f, *s));
        testing::LogCapture log;
        out.writeFlowField((testDir() / "short.vap").string(), false, 0, false, 0.0, false, false, need - 1);
        EXPECT_EQ(out.fileStatus(), 2);
        // A line of its own: the next log line does not join it.
        EXPECT_NE(log.take().find("Not enough disk space for storing .vap!\n"), std::string::npos);
        // The check comes before the target is touched, so an older file of that name keeps its
        // content.
        EXPECT_EQ(readFile(testDir() / "short.vap"), "previous");
        out.writeResults((testDir() / "short.txt").string(), false, nullptr, nullptr);
        // The status reaches the results file under this key, which is how a user learns that the
        // field is missing.
        EXPECT_EQ(value(readFile(testDir() / "short.txt"), "VolumeFieldNotSaved"), "2");
    }
    // Without a name nothing is asked for: the status says why nothing was written.
    FlowOutput unnamed(inputs(f, *s));
    // The lack of space takes precedence: the status is 2, not the 1 that an unnamed run has
    // without a disk check.
    testing::LogCapture log;
    unnamed.writeFlowField("", false, 0, false, 0.0, false, false, need - 1);
    EXPECT_EQ(unnamed.fileStatus(), 2);
    EXPECT_NE(log.take().find("Not enough disk space for storing .vap!"), std::string::npos);
}

// Values of one stored voxel of a double-precision file.
std::vector<double> storedVoxel(const fs::path& name, std::uint64_t i, std::uint64_t count)
{
    // Opening the file leaves the stream behind the header, so the read starts at the first
    // velocity. A file that does not open or is too short gives an empty vector, which callers
    // catch by checking for size 4.
    TufFile tuf(name.string());
    std::FILE* file = tuf.openTyped(TufFile::readMode, "VAP1");
    std::vector<double> all(4 * count);
    if (!file || std::fread(all.data(), 8, all.size(), file) != all.size())
        return {};
    // Velocity triples come first, then all pressures. For i = 2 and count = 4 these are the
    // values 6, 7, 8 and 14.
    return {all[3 * i], all[3 * i + 1], all[3 * i + 2], all[3 * count + i]};
}

TEST(FlowOutputTest, CentreAndCornerValues)
{
    // 2 x 1 x 2, flow along z; W of voxel i is i + 1.
    const auto s = structure(2, 1, 2, "0 0\n1 0\n");
    Fields f(s->size());
    for (std::uint64_t i = 0; i < 4; ++i) {
        *f.u.at(i) = 10.0 * (i + 1);
        *f.w.at(i) = i + 1.0;
    }
    auto in = inputs(f, *s);
    FlowOutput periodic(in);
    periodic.writeFlowField((testDir() / "centre.vap").string(), false, 1, false, 0.0, false, false, 0);
    const double c = periodic.velocityScale();
    // Voxel (0, 0, 1): W averages with the wrapped z = 0 neighbour, U with x = 1.
    const std::vector<double> top = storedVoxel(testDir() / "centre.vap", 2, 4);
    ASSERT_EQ(top.size(), 4u);
    // Voxel 2 has W = 3 and its wrapped neighbour, voxel 0, has W = 1, so the centre value is 2
    // times the scale.
    EXPECT_DOUBLE_EQ(top[2], 0.5 * (3.0 + 1.0) * c);
    EXPECT_DOUBLE_EQ(top[0], 0.5 * (30.0 + 40.0) * c);

    in.vinPout = {false, false, true};
    in.force = {0.0, 0.0, 0.01};
    FlowOutput inflow(in);
    inflow.writeFlowField((testDir() / "vin.vap").string(), false, 1, false, 0.0, false, false, 0);
    const std::vector<double> last = storedVoxel(testDir() / "vin.vap", 2, 4);
    ASSERT_EQ(last.size(), 4u);
    // With a velocity inlet the flow axis does not wrap: the last layer has no neighbour behind it
    // and keeps its own W = 3. The scale is taken from this writer because the inlet changes it.
    EXPECT_DOUBLE_EQ(last[2], 3.0 * inflow.velocityScale());

    FlowOutput corner(inputs(f, *s));
    corner.writeFlowField((testDir() / "corner.vap").string(), false, 2, true, 0.0, false, false, 0);
    // Every corner touches the solid voxel (1, 0, 0) through the periodic wrap.
    for (std::uint64_t i = 0; i < 4; ++i) {
        // On a grid of 2 x 1 x 2 the eight corners of one solid voxel wrap onto all four stored
        // corners, so zeroing leaves nothing.
        const std::vector<double> v = storedVoxel(testDir() / "corner.vap", i, 4);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[2], 0.0);
    }
    // The same output without zeroing gives the plain average of the four W values around the
    // corner, here 14 / 4 = 3.5 times the scale.
    FlowOutput plain(inputs(f, *s));
    plain.writeFlowField((testDir() / "corner2.vap").string(), false, 2, false, 0.0, false, false, 0);
    const std::vector<double> v = storedVoxel(testDir() / "corner2.vap", 3, 4);
    ASSERT_EQ(v.size(), 4u);
    // z-component of (1, 0, 1): W at c, c - x, c - y (= c), c - x - y.
    EXPECT_DOUBLE_EQ(v[2], 0.25 * (4.0 + 3.0 + 4.0 + 3.0) * plain.velocityScale());
}

// Corner flags on a 4 x 3 x 2 grid with solid voxels (1, 2, 0) and (3, 0, 1):
// each flags the eight corners x..x+1, y..y+1, z..z+1, wrapping past the last
// layer; the corner output zeroes exactly the flagged corners.
TEST(FlowOutputTest, CornerFlagsMarkTheCornersOfSolidVoxels)
{
    const std::uint64_t nx = 4, ny = 3, nz = 2, n = nx * ny * nz;
    const auto solidVoxel = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return (x == 1 && y == 2 && z == 0) || (x == 3 && y == 0 && z == 1);
    };
    // The text runs with x outermost, the flags and the mask with x fastest, so the two loops nest
    // in opposite order.
    std::string values;
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                values += solidVoxel(x, y, z) ? "1 " : "0 ";
    const auto s = structure(nx, ny, nz, values);
    Fields f(n);
    // Constant non-zero velocities keep every corner average away from zero, so a stored zero can
    // only come from a flag.
    f.u.fill(1.0);
    f.v.fill(2.0);
    f.w.fill(3.0);
    FlowOutput out(inputs(f, *s));

    std::vector<std::uint8_t> mask(n);
    for (std::uint64_t i = 0; i < n; ++i)
        mask[i] = s->at(i) != 0 ? 7 : 0; // any non-zero byte is solid
    IntVector flags;
    out.cornerFlags(mask.data(), flags);
    ASSERT_EQ(flags.count(), n);
    // The tracker is keyed by the address of the vector. One byte per voxel makes the registered
    // size equal to the voxel count.
    const MemoryTracker::Entry& entry = MemoryTracker::instance().entries().at(&flags);
    EXPECT_STREQ(entry.label, "IntVector");
    EXPECT_EQ(entry.bytes, n);
    std::vector<bool> expected(n, false);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                if (solidVoxel(x, y, z))
                    for (std::uint64_t c = 0; c < 8; ++c)
                        expected[(x + (c & 1)) % nx + nx * ((y + (c >> 1 & 1)) % ny + ny * ((z + (c >> 2)) % nz))] =
                            true;
    std::uint64_t flagged = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        EXPECT_EQ(*flags.at(i) != 0, expected[i]) << i;
        flagged += expected[i] ? 1 : 0;
    }
    // The first voxel flags columns x = 1 and 2, the second x = 3 and 0, so no corner is counted
    // twice: 8 + 8 = 16.
    EXPECT_EQ(flagged, 16u); // the two sets lie in different x columns
    flags.clear();
    // Clearing the vector must also remove its entry from the tracker.
    EXPECT_EQ(MemoryTracker::instance().entries().count(&flags), 0u);

    out.writeFlowField((testDir() / "corners.vap").string(), false, 2, true, 0.0, false, false, 0);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::vector<double> v = storedVoxel(testDir() / "corners.vap", i, n);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0] == 0.0, expected[i]) << i;
        EXPECT_EQ(v[2] == 0.0, expected[i]) << i;
    }
}

TEST(FlowOutputTest, LayeredPressureFallsLinearlyToTheLastLayer)
{
    // A pore column and a solid column of 4 voxels along z; periodic pressure 0.
    const auto s = structure(2, 1, 4, "0 0 0 0\n1 1 1 1\n");
    Fields f(s->size());
    f.w.fill(1.0);
    FlowOutput out(inputs(f, *s));
    // The layer values are wanted without a file: the name is empty and only the layered flag is
    // set.
    out.writeFlowField("", false, 0, false, 0.0, false, true, 0);
    // dP = 1 Pa: layers 0..3 hold 0.75, 0.5, 0.25, 0 after the shift to the last layer.
    ASSERT_EQ(out.layerPressure().size(), 4u);
    // Each layer falls by 1 Pa / 4 = 0.25. The solid column holds pressure 0 and would halve the
    // 0.75 if it counted, so a layer's mean covers its pore voxels alone.
    EXPECT_DOUBLE_EQ(out.layerPressure()[0], 0.75);
    EXPECT_DOUBLE_EQ(out.layerPressure()[3], 0.0);
    // The writer replaces the numerical pressure in the borrowed field by the physical one, layer
    // drop included.
    EXPECT_DOUBLE_EQ(*f.p.at(2), 0.5); // pore voxel (0, 0, 1)
    EXPECT_DOUBLE_EQ(*f.p.at(3), 0.0); // solid voxel (1, 0, 1)
    out.writeResults((testDir() / "layers.txt").string(), true, nullptr, nullptr);
    EXPECT_EQ(value(readFile(testDir() / "layers.txt"), "LayeredPressureValues"), "0.75,0.5,0.25,0");
}

TEST(FlowOutputTest, LayersBetweenInletAndOutletAreShiftedToTheLastInnerLayer)
{
    // A pore and a solid column of 100 voxels along z, inlet 10 and outlet
    // 20; periodic pressure 0.
    std::string pore = "0", solid = "1";
    // Both strings already hold their first value, so the loop adds the other 99 to make one full
    // column along z.
    for (int i = 1; i < 100; ++i) {
        pore += " 0";
        solid += " 1";
    }
    const auto s = structure(2, 1, 100, pore + "\n" + solid + "\n");
    Fields f(s->size());
    f.w.fill(1.0);
    auto in = inputs(f, *s);
    in.inletOutlet = true;
    in.inletLength = 10;
    in.outletLength = 20;
    FlowOutput out(in);
    out.writeFlowField("", false, 0, false, 0.0, false, true, 0);
    // b = dP / n = 0.01; the reference is layer 100 - 20 - 1 = 79.
    ASSERT_EQ(out.layerPressure().size(), 100u);
    // Layer 0 becomes 0.79, layer 10 becomes 0.69, and layers behind the reference go negative,
    // down to -0.2 at layer 99.
    for (int l : {0, 10, 79, 99})
        EXPECT_NEAR(out.layerPressure()[std::size_t(l)], (79 - l) * 0.01, 1e-12) << l;
    out.writeResults((testDir() / "inner.txt").string(), true, nullptr, nullptr);
    const std::string file = readFile(testDir() / "inner.txt");
    const std::string list = value(file, "LayeredPressureValues");
    // All 100 layers stay available through the accessor, but the results file lists just the 100
    // - 10 - 20 = 70 inner ones.
    EXPECT_EQ(std::count(list.begin(), list.end(), ',') + 1, 70) << "layers 10 to 79";
    EXPECT_EQ(list.substr(0, 5), "0.69,");
    EXPECT_EQ(list.substr(list.size() - 2), ",0");
    const double c = std::sqrt(1.0 / 0.01 / 1000.0 / 100.0);
    // The factor 0.7 is that inner share, 70 of 100 layers; the numerical mean velocity is 1.
    const double k = c * 1e-3 / 1.0 * 1e-6 * 100.0 * 0.7;
    EXPECT_NEAR(std::stod(value(file, "PhysicalFlowPermeabilitiesZ")), k, 1e-9 * k);
}

TEST(FlowOutputTest, VelocityInletScalesThePressureByTheDynamicPressure)
{
    // A pore and a solid column along z with a velocity inlet: the
    // numerical mean 2 is the inlet velocity c, and the drop is the mean of
    // layer 0.
    const auto s = structure(2, 1, 4, "0 0 0 0\n1 1 1 1\n");
    Fields f(s->size());
    f.w.fill(2.0);
    // The pressure falls from 3 to 0 along z in both columns, so the last layer is already the
    // zero reference and the shift to it changes nothing.
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 2; ++x)
            *f.p.at(std::uint64_t(x + 2 * z)) = 3.0 - z;
    auto in = inputs(f, *s);
    in.vinPout = {false, false, true};
    FlowOutput out(in);
    out.writeFlowField("", false, 0, false, 0.0, false, true, 0);
    const double c = std::sqrt(1.0 / 0.01 / 1000.0 / 4.0);
    const double sv = c / 2.0;
    // Density times the squared velocity scale: c^2 = 0.025, so sv^2 = 0.00625 and sp = 6.25.
    // Layer 1 is then 12.5 Pa.
    const double sp = 1000.0 * sv * sv;
    EXPECT_DOUBLE_EQ(out.velocityScale(), sv);
    EXPECT_DOUBLE_EQ(out.pressureScale(), sp);
    ASSERT_EQ(out.layerPressure().size(), 4u);
    EXPECT_NEAR(out.layerPressure()[1], 2.0 * sp, 1e-12 * sp);
    EXPECT_NEAR(out.layerPressure()[3], 0.0, 1e-12 * sp);
    // The drop is taken from the computed field, 3 * 6.25 = 18.75 Pa, and replaces the 1 Pa of the
    // inputs.
    EXPECT_NEAR(out.pressureDifference(), 3.0 * sp, 1e-12 * sp);
    EXPECT_NEAR(*f.p.at(2), 2.0 * sp, 1e-12 * sp) << "pore voxel (0, 0, 1) holds the physical pressure";
    // This voxel was filled with 2 beforehand; the writer sets the pressure in solid voxels to
    // exactly 0.
    EXPECT_EQ(*f.p.at(3), 0.0) << "solid voxel (1, 0, 1)";
}

TEST(FlowOutputTest, FatalErrorWhileWritingLeavesNoTemporaryAndThePreviousFile)
{
    // More data than the container's 16 MB stream buffer, so that the write
    // fails inside the loop, while the temporary is open: 48 x 48 x 96 cells
    // of four doubles are 7 MB each.
    const int nz = 96;
    std::string values;
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 48; ++y)
            for (int z = 0; z < nz; ++z)
                values += x == 0 && y == 0 && z == 0 ? "1 " : "0 ";
    const auto s = structure(48, 48, nz, values);
    Fields f(s->size());
    f.w.fill(1.0);
    FlowOutput out(inputs(f, *s));
    const fs::path folder = testDir() / "midwrite";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "big.vap";
    // An older result under the target name, which must survive a failed write.
    writeFile(target, "previous result\n");

    // Files may not grow beyond 1 MB: the buffered write fails with EFBIG
    // instead of a signal.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the size limit is hit; ignored, it lets the
    // write return an error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        out.writeFlowField(target.string(), false, 0, false, 0.0, false, false, 0);
    } catch (const FatalError& error) {
        message = error.what();
    }
    // The limit and the handler are restored before the first expectation, so that reporting and
    // later tests can write files normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // The message names the target the caller asked for, not a temporary file.
    EXPECT_EQ(message, "Error occurred writing " + target.string() + "\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The listing must show the target alone, and its old content shows that the new data never
    // replaced it.
    EXPECT_EQ(names, std::vector<std::string>{"big.vap"});
    EXPECT_EQ(readFile(target), "previous result\n");
}

} // namespace
} // namespace tessaro::pdesolver
