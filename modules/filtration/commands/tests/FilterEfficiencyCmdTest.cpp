/*
 * Checks the filter efficiency command piece by piece: counting particle fates, the report page,
 * loading and rescaling flow fields, parameter and precondition checks, solver decks, maps of
 * older releases, and a run up to the start of the tracker. The fixture gives each test a new
 * project folder, makes it the current folder and puts a small layered structure and a material
 * table into the TS singleton. That state belongs to the whole process, so a test that changes it
 * relies on the next SetUp to restore it. Helpers write the particle, field and result files that
 * the command then reads.
 */
#include "modules/filtration/commands/FilterEfficiencyCmd.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/text/TextFormat.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/VapImage.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <functional>
#include <numbers>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Two particle types caught by material 1; radii 1 and 2 um, densities
// 1000 and 2000 g/l, shares 0.25 and 0.75 by count.
const char* const kEffDistribution = R"(
<ParticleDistribution>
  NumberOfParticleTypes 2
  ProbabilityType COUNT
  MaterialIDs 1
  ParticleMaterialID 14
  Charge NONE
  Density PER_TYPE
  Radius PER_TYPE
  CollisionRadius CALCULATED
  DepositionRadius NONE
  Diffusivity CALCULATED
  CollisionRadiusFactor 1
  <MaterialID1>
    CollisionModel COLLISION_CAUGHT
    PassThroughModel IMPASSABLE
  </MaterialID1>
  <ParticleType1>
    Probability 0.25
    Radius 1e-6
    Density 1000
  </ParticleType1>
  <ParticleType2>
    Probability 0.75
    Radius 2e-6
    Density 2000
  </ParticleType2>
</ParticleDistribution>
)";

// Parses the text anew on each call and returns by value, so a test can cut or clear its own types
// without touching another test's.
ParticleDistribution effDistribution()
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(kEffDistribution)) << map.errorText().toStdString();
    ParticleDistribution d;
    d.read(map, Release2017, true);
    d.applyToTypes();
    return d;
}

// Writes particles of (type, status) pairs.
void writeFates(const QString& name, const ParticleDistribution& d, const std::vector<std::pair<int, int>>& fates)
{
    ParticleFile file(name, d);
    file.open(ParticleFile::writeMode, false);
    std::int64_t id = 0;
    for (const auto& [type, status] : fates) {
        // Value initialisation zeroes the fields that are not set below, so position and the rest
        // have defined contents in the file.
        ParticleRecord p{};
        p.id = id++;
        p.type = type;
        // The status is written as given, with no check, so a test can store any number it wants
        // judged.
        p.status = status;
        // One record stands for one particle, so the expected counts equal the number of pairs.
        p.multiplicity = 1;
        file.writeParticle(p);
    }
    file.close();
}

// The type counts from 0 here, so 0 means the block ParticleType1 and 1 means ParticleType2.
std::vector<std::pair<int, int>> repeated(int type, int status, int n)
{
    return std::vector<std::pair<int, int>>(std::size_t(n), {type, status});
}

// Fills the grid by asking the function for each voxel's material ID and gives it to the TS
// singleton with 1 um voxels. TS takes over ownership, so a test changes the structure by calling
// this again and not by editing the grid.
void setEffStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
    // Must follow the filling loop, so that the statistics describe the voxels just set.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// Air in the pores (ID 0) and a solid ID 1, or the pore given.
void setEffMaterials(int poreId)
{
    // The pore ID must be below 16 and must not be 1, because the next but one line makes ID 1
    // solid whatever was set before.
    std::vector<ConstituentMaterial> table(16);
    table[std::size_t(poreId)].makeFluid("Air");
    table[1].makeSolid("Glass");
    TS::instance().setConstituentMaterials(table);
}

// Writes a small flow field file in the number type T. Velocity holds three values per voxel, x, y
// and z side by side, so 3 * nx * ny * nz in all, and pressure one per voxel. The fatal checks
// inside are possible because the function returns nothing; after one fails the caller still goes
// on.
template <typename T>
void writeEffVap(const QString& path, int nx, int ny, int nz, const std::vector<T>& velocity,
                 const std::vector<T>& pressure)
{
    TufFile f(path);
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr) << f.getErrorMessage();
    f.put("Nx", std::to_string(nx).c_str());
    f.put("Ny", std::to_string(ny).c_str());
    f.put("Nz", std::to_string(nz).c_str());
    // An entry that the velocity and pressure data do not need. The rescale test looks for it to
    // see that the other header entries are carried over.
    f.put("Comment", "kept");
    TufStructArray v(3 * sizeof(T));
    v.addField<T>("VelocityX", "m/s");
    v.addField<T>("VelocityY", "m/s");
    v.addField<T>("VelocityZ", "m/s");
    auto w = f.makeImageWriter("Velocity", {v}, nx, ny, nz, {"left", "bottom", "front"}, true);
    // The count is in voxels, not in numbers, hence the division by 3. The writer takes pointers
    // to non-const data, so the const has to be cast away.
    w->write(velocity.size() / 3, {const_cast<T*>(velocity.data())});
    w->updateFileHeader();
    TufStructArray p(sizeof(T));
    p.addField<T>("Pressure", "Pa");
    auto wp = f.makeImageWriter("Pressure", {p}, nx, ny, nz, {"center"}, true);
    wp->write(pressure.size(), {const_cast<T*>(pressure.data())});
    wp->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Collects an image block by block into one vector. Values arrive as float whatever type the file
// holds, so comparisons made through this function have float precision, also for double files.
std::vector<float> readEffImage(const QString& path, const char* image, int components)
{
    std::vector<float> values;
    QString message;
    const bool ok = VapImage::read(
        path, image, components, [](const VapImage&, QString&) { return true; },
        [&values, components](std::int64_t, const float* v, std::int64_t n) {
            // The callback's count n is in voxels, so n * components numbers are appended.
            values.insert(values.end(), v, v + n * components);
        },
        message);
    EXPECT_TRUE(ok) << message.toStdString();
    return values;
}

class FilterEfficiencyCmdTest : public ::testing::Test
{
protected:
    // Also called by hand in the precondition test, to undo what the previous case changed. The
    // numbered folder keeps one test's files out of the next.
    void SetUp() override
    {
        // Static, because GoogleTest makes a new fixture object for each test and a plain member
        // would start again at zero.
        static int counter = 0;
        project = QString::fromStdString((testing::testDir() / ("eff" + std::to_string(++counter))).string());
        QDir().mkpath(project);
        QDir::setCurrent(project);
        TS::instance().setProjectFolder(project);
        // Slices 0 to 7 are pore and 8 to 11 solid, which leaves eight empty voxels in front. The
        // precondition test builds on that number.
        setEffStructure(6, 5, 12, [](int, int, int z) { return z >= 8 ? 1 : 0; });
        setEffMaterials(0);
    }

    // A flow result of the given command with a mean velocity, a pressure
    // drop and its field file.
    QString writeFlowResult(const QString& name, const QString& command, int release,
                            const std::function<void(ResultPage&)>& edit = {})
    {
        ResultPage page;
        page.resultFilePath = project + "/" + name + ".tsr";
        page.resultFolderPath = project + "/" + name;
        page.commandName = command;
        // The header is filled by parsing text, so the release name has to be one the parser
        // knows; the next check confirms the number that came out.
        page.header.parse(QString("Release %1\n").arg(QString::fromStdString(releaseName(release))));
        EXPECT_EQ(page.header.getReleaseNumber(), release);
        // The first three entries are the ones a flow result is read by, the next three those of
        // an efficiency result. Writing both sets lets one helper serve either command.
        page.resultMap.put("AverageVelocityZ3", 0.1);
        page.resultMap.put("PressureDropZ", 50.0);
        // The folder in this path does not exist on purpose. The loader has to keep the file name
        // and look in the result's own folder instead.
        page.resultMap.put("PdeSolutionFileZ", "elsewhere/FlowField.vap");
        page.resultMap.put("MeanVelocity", 0.1);
        page.resultMap.put("PressureDrop", 50.0);
        page.resultMap.put("MomentsFile", "FlowField.vap");
        // Runs after the defaults are in place, so a test can override them, for example set the
        // velocity to 0.
        if (edit)
            edit(page);
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        // Creates the folder but no field file. A test that reads the field has to write it there
        // itself.
        QDir().mkpath(page.resultFolderPath);
        return page.resultFilePath;
    }

    QString project;
};

TEST_F(FilterEfficiencyCmdTest, CountsTheFateOfEveryParticlePerType)
{
    const ParticleDistribution d = effDistribution();
    ASSERT_EQ(d.types.size(), 2u);
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> fates;
        std::vector<std::int64_t> inflow, deposited, timeout, outflow;
        std::vector<double> efficiency;
    };
    // The cases show how a status is judged: 8 is outflow, 32, 34 and 40 are deposited, 12 is a
    // time-out and not outflow, 9 has not entered, and 5 has entered without any of the three
    // fates.
    auto mixed = repeated(0, 8, 250);
    for (const auto& f : repeated(0, 32, 700))
        mixed.push_back(f);
    for (const auto& f : repeated(0, 12, 50))
        mixed.push_back(f);
    mixed.push_back({1, 9});  // not inflow: type 2 has none
    auto both = repeated(0, 8, 3);
    for (const auto& f : repeated(0, 34, 1))
        both.push_back(f);
    for (const auto& f : repeated(1, 40, 2))
        both.push_back(f);
    for (const auto& f : repeated(1, 5, 2))  // another status counts as inflow only
        both.push_back(f);
    // The efficiency is 1 - outflow / inflow, so particles that timed out count as held: 1 - 250 /
    // 1000 = 0.75, although only 700 were deposited. A type without inflow gets 1.0 and no
    // division by zero.
    const Case cases[] = {
        {"MixedAndNoInflow", mixed, {1000, 0}, {700, 0}, {50, 0}, {250, 0}, {0.75, 1.0}},
        {"BothTypes", both, {4, 4}, {1, 2}, {0, 0}, {3, 0}, {0.25, 1.0}},
    };
    for (const Case& c : cases) {
        writeFates("fates.tpp", d, c.fates);
        const FilterEfficiencyCounts got = FilterEfficiencyCmd::countParticles("fates.tpp", d);
        EXPECT_EQ(got.inflow, c.inflow) << c.name;
        EXPECT_EQ(got.deposited, c.deposited) << c.name;
        EXPECT_EQ(got.timeout, c.timeout) << c.name;
        EXPECT_EQ(got.outflow, c.outflow) << c.name;
        ASSERT_EQ(got.efficiencyPerType.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_DOUBLE_EQ(got.efficiencyPerType[k], c.efficiency[k]) << c.name;
        // By count: shares 0.25 and 0.75. By weight: m ~ r^3 rho, so type 2
        // weighs 8 x 2 = 16 times type 1.
        const double byCount = 0.25 * c.efficiency[0] + 0.75 * c.efficiency[1];
        // For the first case the count average is 0.1875 + 0.75 = 0.9375 and the weight average
        // 12.1875 / 12.25, about 0.995, so a mix-up of the two would be noticed.
        const double byWeight = (0.25 * 1.0 * c.efficiency[0] + 0.75 * 16.0 * c.efficiency[1]) / (0.25 + 0.75 * 16.0);
        EXPECT_NEAR(got.efficiencyByCount, byCount, 1e-12) << c.name;
        EXPECT_NEAR(got.efficiencyByWeight, byWeight, 1e-12) << c.name;
    }
}

TEST_F(FilterEfficiencyCmdTest, SingleTypeWithAQuarterPassingIsThreeQuartersEfficient)
{
    ParticleDistribution d = effDistribution();
    // The remaining type keeps its share of 0.25. The expected 0.75 therefore also shows that the
    // averages are divided by the sum of the shares; otherwise the result would be 0.1875.
    d.types.resize(1);
    auto fates = repeated(0, 8, 250);
    for (const auto& f : repeated(0, 33, 750))
        fates.push_back(f);
    writeFates("single.tpp", d, fates);
    const FilterEfficiencyCounts got = FilterEfficiencyCmd::countParticles("single.tpp", d);
    EXPECT_DOUBLE_EQ(got.efficiencyByCount, 0.75);
    EXPECT_DOUBLE_EQ(got.efficiencyByWeight, 0.75);
}

TEST_F(FilterEfficiencyCmdTest, ParticleOfAnUndefinedTypeFailsTheCount)
{
    const ParticleDistribution d = effDistribution();
    // Types count from 0, so with two types 2 is the first invalid number. A valid particle comes
    // before it, so the check has to look beyond the first record.
    writeFates("bad.tpp", d, {{0, 8}, {2, 8}});
    try {
        FilterEfficiencyCmd::countParticles("bad.tpp", d);
        FAIL() << "no error";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.getMessage(), fileReadErrorText("bad.tpp", "Found particle with type no 2 (but only 2 types defined)"));
    }
}

// The result page: the totals in percent with 3 digits, one table row per
// type with its diameter in micrometres, and the warning only when a
// computed flow missed its accuracy.
TEST_F(FilterEfficiencyCmdTest, ResultPageListsTheTotalsAndEveryType)
{
    FilterEfficiencyCmd cmd;
    cmd.particleDistribution = effDistribution();
    SettingsMap results;
    // Three significant digits, not three decimals: 0.123456 becomes 12.3 %, 1.0 becomes 100 % and
    // 2/3 becomes 66.7 %.
    results.put("FilterEfficiencyCount", 0.123456);
    results.put("FilterEfficiencyWeight", 1.0);
    results.put("FilterEfficiencyPerType", std::vector<double>{0.5, 2.0 / 3.0});
    // The page has no stored total per type. The Simulated column is the sum of the three fates: 4
    // + 1 + 5 = 10 and 6 + 0 + 3 = 9.
    results.put("NoOfDepositedParticles", std::vector<double>{4, 6});
    results.put("NoOfTimeoutParticles", std::vector<double>{1, 0});
    results.put("NoOfOutflowParticles", std::vector<double>{5, 3});
    const QString table = makeHtmlTable(3, 6,
                                        {"Particle Type", "Efficiency [%]", "Simulated\nParticles", "Deposited",
                                         "Time-Out", "Outflow", "1 (Diameter 2 &mu;m)", "50 %", "10", "4", "1", "5",
                                         "2 (Diameter 4 &mu;m)", "66.7 %", "9", "6", "0", "3"},
                                        false, 1, 2);
    const QString body = "<br>\n<h3> Results </h3>\nTotal efficiency by count:  12.3 % <br>\n"
                         "Total efficiency by weight: 100 % <br>\n"
                         "<h3> Filter Efficiencies per Particle Type </h3>\n" + table + "<br>\n";
    EXPECT_EQ(cmd.htmlReport(results), body);
    // The warning needs the entry to be present and 0. Without the entry, as above, or with 1, as
    // below, the page is the plain body.
    results.put("FlowAccuracyReached", 0);
    const QString page = cmd.htmlReport(results);
    EXPECT_TRUE(page.startsWith("<br>\n<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n"
                                "Requested accuracy may not be reached in flow calculation. <br>\n"));
    EXPECT_TRUE(page.endsWith(body));
    results.put("FlowAccuracyReached", 1);
    EXPECT_EQ(cmd.htmlReport(results), body);
}

TEST_F(FilterEfficiencyCmdTest, RescalesVelocityAndPressureLinearlyInTheirOwnType)
{
    const int n = 2 * 3 * 4;
    std::vector<double> vd(3 * n), pd(n);
    std::vector<float> vf(3 * n), pf(n);
    // The float velocities fall from 0.3 below zero, so a lost sign would show, and the two files
    // hold different data, so one cannot pass for the other.
    for (int i = 0; i < 3 * n; ++i) {
        vd[std::size_t(i)] = 0.1 + 0.01 * i;
        vf[std::size_t(i)] = float(0.3 - 0.02 * i);
    }
    for (int i = 0; i < n; ++i) {
        pd[std::size_t(i)] = 10.0 * i;
        pf[std::size_t(i)] = float(1.5 * i);
    }
    writeEffVap("d.vap", 2, 3, 4, vd, pd);
    writeEffVap("f.vap", 2, 3, 4, vf, pf);
    // Factor 1 has to come out as an unchanged copy. It also comes last, which the size check
    // after the loops depends on.
    for (const double factor : {2.0, 1.0}) {
        for (const char* source : {"d.vap", "f.vap"}) {
            FilterEfficiencyCmd::rescaleFlowFile(source, "out.vap", factor);
            const std::vector<float> v0 = readEffImage(source, "Velocity", 3);
            const std::vector<float> v1 = readEffImage("out.vap", "Velocity", 3);
            const std::vector<float> p0 = readEffImage(source, "Pressure", 1);
            const std::vector<float> p1 = readEffImage("out.vap", "Pressure", 1);
            ASSERT_EQ(v1.size(), v0.size());
            ASSERT_EQ(p1.size(), p0.size());
            for (std::size_t i = 0; i < v0.size(); ++i)
                EXPECT_FLOAT_EQ(v1[i], float(factor) * v0[i]) << source << " " << i;
            for (std::size_t i = 0; i < p0.size(); ++i)
                EXPECT_FLOAT_EQ(p1[i], float(factor) * p0[i]) << source << " " << i;
            // Opens the output directly to look at the header, which readEffImage does not return.
            TufFile out("out.vap");
            ASSERT_NE(out.openTyped(TufFile::readMode, "VAP1"), nullptr);
            EXPECT_EQ(out.getInt64("Nz", -1), 4);
            EXPECT_EQ(out.getStringVector("Comment", {}), std::vector<std::string>{"kept"});
        }
    }
    // The file left over is the one made from f.vap with factor 1. Equal sizes show that float
    // data stays float and is not widened to double.
    EXPECT_EQ(testing::readFile("out.vap").size(), testing::readFile("f.vap").size());
}

TEST_F(FilterEfficiencyCmdTest, RescaleRefusesIntegerFields)
{
    // Eight voxels with valid sizes and layout, so the number type is the one thing left to object
    // to.
    std::vector<std::int32_t> v(3 * 8, 1), p(8, 2);
    writeEffVap("int.vap", 2, 2, 2, v, p);
    try {
        FilterEfficiencyCmd::rescaleFlowFile("int.vap", "out.vap", 2.0);
        FAIL() << "no error";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.getMessage(), fileReadErrorText("int.vap", "Velocity is neither float or double."));
    }
}

TEST_F(FilterEfficiencyCmdTest, LoadsAndRescalesTheFlowOfAResult)
{
    // The file's pressure of 5 and the result's pressure drop of 50 are separate numbers, and both
    // have to be scaled.
    std::vector<float> v(3 * 8, 0.1f), p(8, 5.0f);
    const QString hydrelo = writeFlowResult("flow", "Hydrelo:SolveDORizize", Release2017);
    writeEffVap<float>(project + "/flow/FlowField.vap", 2, 2, 2, v, p);

    FilterEfficiencyCmd cmd;
    cmd.rescale = true;
    // The result's mean velocity is 0.1, so the factor is 0.2 / 0.1 = 2: the pressure drop goes
    // from 50 to 100 and the field's pressure from 5 to 10.
    cmd.rescaledVelocity = 0.2;
    cmd.loadFlowField(hydrelo);
    EXPECT_DOUBLE_EQ(cmd.meanVelocity, 0.2);
    EXPECT_DOUBLE_EQ(cmd.pressureDrop, 100.0);
    // The scaled field goes to a new file in the project folder, so the loaded result keeps its
    // own field.
    EXPECT_EQ(cmd.flowFieldFile, project + "/RescaledFlow.vap");
    EXPECT_FLOAT_EQ(readEffImage(cmd.flowFieldFile, "Pressure", 1)[3], 10.0f);

    // A fresh command without rescaling uses the result's field in place and takes over the
    // pressure drop as it is.
    FilterEfficiencyCmd plain;
    plain.loadFlowField(hydrelo);
    EXPECT_EQ(plain.flowFieldFile, project + "/flow/FlowField.vap") << "the folder of the result, the file's own name";
    EXPECT_DOUBLE_EQ(plain.pressureDrop, 50.0);
}

TEST_F(FilterEfficiencyCmdTest, RefusesFlowsItCannotUse)
{
    const QString other = writeFlowResult("other", "Lacuvar:GeometricPSD", Release2017);
    const QString old = writeFlowResult("old", "Hydrelo:SolveDORizize", Release2014);
    // The velocity is what the rescale factor is divided by, so 0 has to be refused before any
    // scaling.
    const QString still = writeFlowResult("still", "Hydrelo:SolveDORizize", Release2017,
                                          [](ResultPage& page) { page.resultMap.put("AverageVelocityZ3", 0.0); });
    const QString wrong = "Cannot load flow from given flow result file.\n"
                          "Only Hydrelo or Colamer result files from Tessaro 2015 or Tessaro 2017 can be used.";
    struct Case
    {
        QString file;
        bool rescale;
        QString message;
    };
    // The first two messages name the file, the third stands alone. No field file exists for any
    // of these results, so the refusal has to come from the result file itself.
    const Case cases[] = {{other, false, fileReadErrorText(other, wrong)},
                          {old, false, fileReadErrorText(old, wrong)},
                          {still, true, "Cannot rescale a flow field with mean velocity 0."}};
    for (const Case& c : cases) {
        FilterEfficiencyCmd cmd;
        cmd.rescale = c.rescale;
        cmd.rescaledVelocity = 0.2;
        try {
            cmd.loadFlowField(c.file);
            // Unlike FAIL, this lets the loop go on to the remaining cases.
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
    }
}

TEST_F(FilterEfficiencyCmdTest, OlderEfficiencyResultGivesItsFluid)
{
    // The helper's defaults put 0.1 and 50 into the result map. The test expects 0.05 and 7, so
    // the values must come from the parameters, where this release keeps them.
    const QString file = writeFlowResult("eff2015", "Colamer:Efficiency", Release2015, [](ResultPage& page) {
        page.parameterMap.put("Velocity", 0.05);
        page.parameterMap.put("PressureDrop", 7.0);
        page.parameterMap.put("Viscosity", 1.8e-5);
        page.parameterMap.put("Density", 1.2);
        page.inputMap.put("FlowSolver:Temperature", 300.0);
    });
    FilterEfficiencyCmd cmd;
    cmd.loadFlowField(file);
    // The result names no fluid, so the viscosity and density it gives are taken over under the
    // name "Manual".
    EXPECT_EQ(cmd.fluidName, "Manual");
    EXPECT_DOUBLE_EQ(cmd.viscosity, 1.8e-5);
    EXPECT_DOUBLE_EQ(cmd.density, 1.2);
    EXPECT_DOUBLE_EQ(cmd.temperature, 300.0);
    EXPECT_DOUBLE_EQ(cmd.meanVelocity, 0.05);
    EXPECT_DOUBLE_EQ(cmd.pressureDrop, 7.0);
}

// From 2017 on an efficiency result keeps its flow in the result map, not
// in the parameters; a 2015 one names its fluid when it has one.
TEST_F(FilterEfficiencyCmdTest, EfficiencyResultOfEachReleaseGivesItsOwnFlow)
{
    // Both maps carry a velocity and a pressure drop with different values, so the numbers that
    // come back tell which map was read.
    const QString recent = writeFlowResult("eff2017", "Colamer:Efficiency", Release2017, [](ResultPage& page) {
        page.resultMap.put("MeanVelocity", 0.3);
        page.resultMap.put("PressureDrop", 9.0);
        page.parameterMap.put("Velocity", 0.05);
        page.parameterMap.put("PressureDrop", 7.0);
        page.parameterMap.put("Fluid", "Air");
    });
    FilterEfficiencyCmd cmd;
    // Set beforehand to show that a 2017 result leaves the command's fluid alone, although its
    // parameters name one.
    cmd.fluidName = "Water";
    cmd.loadFlowField(recent);
    EXPECT_DOUBLE_EQ(cmd.meanVelocity, 0.3);
    EXPECT_DOUBLE_EQ(cmd.pressureDrop, 9.0);
    EXPECT_EQ(cmd.flowFieldFile, project + "/eff2017/FlowField.vap");
    EXPECT_EQ(cmd.fluidName, "Water");

    const QString named = writeFlowResult("eff2015", "Colamer:Efficiency", Release2015, [](ResultPage& page) {
        page.parameterMap.put("Velocity", 0.05);
        page.parameterMap.put("PressureDrop", 7.0);
        page.parameterMap.put("Fluid", "Air");
    });
    // The same object loads a second result, so values from the first must be replaced: the
    // velocity goes from 0.3 to 0.05 and the fluid from Water to Air.
    cmd.loadFlowField(named);
    EXPECT_EQ(cmd.fluidName, "Air");
    EXPECT_DOUBLE_EQ(cmd.meanVelocity, 0.05);
}

TEST_F(FilterEfficiencyCmdTest, ParameterChecksNameTheFault)
{
    struct Case
    {
        const char* block;
        bool passes;
        QString message;
    };
    // The third case passes although no flow.tsr was written: this check asks for a name, and
    // whether the file exists is left to the preconditions.
    const Case cases[] = {
        {"<FlowSolver>\nSolver FOO\n</FlowSolver>\n", false, "Solver must be in {LOAD,EJ,SIMPLE_FFT,Ramix}"},
        {"<FlowSolver>\nSolver LOAD\n</FlowSolver>\n", false, "No flow field chosen."},
        {"<FlowSolver>\nSolver LOAD\nTSRFileName flow.tsr\n</FlowSolver>\n", true, ""},
        {"<FlowSolver>\nSolver EJ\nMeanVelocity 0.1\n</FlowSolver>\n", true, ""},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(c.block));
        FilterEfficiencyCmd cmd;
        // Reading accepts even an unknown solver name; the complaint comes from checkParameters,
        // so the two calls belong together in this order.
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.checkParameters(), c.passes) << c.block;
        EXPECT_EQ(cmd.getErrorMessage(), c.message) << c.block;
    }
}

TEST_F(FilterEfficiencyCmdTest, PreconditionsGuardPoresInflowAndOutlet)
{
    struct Case
    {
        const char* name;
        std::function<void(FilterEfficiencyCmd&)> edit;
        QString message;
    };
    // Each edit breaks one rule of a setup that otherwise passes, and an empty message means the
    // command must accept it. The outlet length has to stay below the 12 slices of the structure,
    // so 11 is the largest value allowed.
    const Case cases[] = {
        {"Passes", [](FilterEfficiencyCmd&) {}, ""},
        {"NoParticleTypes", [](FilterEfficiencyCmd& c) { c.particleDistribution.types.clear(); },
         "No particle types defined: add at least one particle type to the particle definitions."},
        {"PoreId3", [](FilterEfficiencyCmd&) { setEffMaterials(3); },
         "Only material ID 0 is allowed to be 'Pore' in Colamer."},
        {"UnlistedMaterial",
         [](FilterEfficiencyCmd&) { setEffStructure(6, 5, 12, [](int, int, int z) { return z >= 8 ? 2 : 0; }); },
         "Collision model for material 2 not defined."},
        {"SolidInSliceZero",
         [](FilterEfficiencyCmd&) {
             // The bool becomes ID 1 or 0. Apart from the usual layer, a single solid voxel sits
             // in a corner of the first slice, which is enough to spoil the inflow region.
             setEffStructure(6, 5, 12, [](int x, int y, int z) { return z >= 8 || (x == 0 && y == 0 && z == 0); });
         },
         "Inflow region not large enough!\nMax. particle diameter is 4e-06 m\nand initial position is at 1e-06 m.\n"
         "\nAt minimum 7 voxels are required as inflow."},
        // d = 4 um + 1 um + 2 um = 7 voxels: slices 0 to 6 must be empty.
        {"SolidInSliceSix",
         [](FilterEfficiencyCmd&) { setEffStructure(6, 5, 12, [](int, int, int z) { return z >= 6 ? 1 : 0; }); },
         "Inflow region not large enough!\nMax. particle diameter is 4e-06 m\nand initial position is at 1e-06 m.\n"
         "\nAt minimum 7 voxels are required as inflow."},
        {"OutletAllOfZ", [](FilterEfficiencyCmd& c) { c.outletLength = 12; },
         "OutletLength to omit tracking is not suitable!"},
        {"OutletOneLess", [](FilterEfficiencyCmd& c) { c.outletLength = 11; }, ""},
    };
    for (const Case& c : cases) {
        // Builds structure, materials and folder anew, since the previous case may have replaced
        // them in the singleton.
        SetUp();
        FilterEfficiencyCmd cmd;
        cmd.particleDistribution = effDistribution();
        // A computed flow keeps the checks on a loaded result file out of these cases.
        cmd.flowSource = FilterEfficiencyCmd::EJ;
        c.edit(cmd);
        EXPECT_EQ(cmd.checkPreconditions(), c.message.isEmpty()) << c.name;
        EXPECT_EQ(cmd.getErrorMessage(), c.message) << c.name;
    }
    // Leaves TS without a structure. This has to come last here, and the next test's SetUp puts
    // one in again.
    TS::instance().deleteVG();
    FilterEfficiencyCmd none;
    EXPECT_FALSE(none.checkPreconditions());
    EXPECT_EQ(none.getErrorMessage(), "You need a structure in memory to do this.");
}

// A loaded flow must be a result of this structure, newer than 2014, of the
// same fluid (2017 results, and 2015 ones of the flow module) and, to be
// rescaled, a Stokes solution.
TEST_F(FilterEfficiencyCmdTest, LoadedFlowMustFitStructureReleaseFluidAndEquation)
{
    // Marks a result as made on the structure now in memory and gives it a fluid. The hash is
    // taken when the result is written, so the structure must not change before the checks.
    const auto withFluid = [](ResultPage& page) {
        page.hash = int(TS::instance().getStructureHash());
        page.inputMap.put("ConstituentMaterials:Temperature", 293.15);
        page.inputMap.put("ConstituentMaterials:ChosenFluid:Fluid", "Air");
        page.inputMap.put("ConstituentMaterials:ChosenFluid:Density", 1.2);
        page.inputMap.put("ConstituentMaterials:ChosenFluid:Viscosity", 1.8e-5);
    };
    const QString stokes = writeFlowResult("stokes", "Hydrelo:SolveDORizize", Release2017, withFluid);
    const QString flow2015 = writeFlowResult("flow2015", "Hydrelo:SolveDORizize", Release2015, withFluid);
    const QString eff2015 = writeFlowResult("eff2015", "Colamer:Efficiency", Release2015, withFluid);
    const QString old = writeFlowResult("old", "Hydrelo:SolveDORizize", Release2014, withFluid);
    const QString psd = writeFlowResult("psd", "Lacuvar:GeometricPSD", Release2017, withFluid);
    // Written without the hash and fluid above, so it counts as a result of another structure.
    const QString other = writeFlowResult("other", "Hydrelo:SolveDORizize", Release2017);
    // The message lists both sets of values, the command's first and the file's second, although
    // the density alone differs.
    const QString mismatch = "Fluid name, density, viscosity or temperature of the loaded flow field do not match "
                             "with the chosen fluid.\n"
                             "Chosen fluid: Air, Temperature: 293.15, Density: 1.25, Viscosity: 1.8e-05\n"
                             "Used in file: Air, Temperature: 293.15, Density: 1.2, Viscosity: 1.8e-05\n";
    // The result that is no flow result passes here when it is not rescaled; loadFlowField is what
    // turns it away, as tested above. The 2015 efficiency result passes with another density,
    // because its fluid is not compared.
    const struct
    {
        QString file;
        double density;
        bool rescale;
        QString message;
    } cases[] = {
        {stokes, 1.2, true, ""},
        {stokes, 1.25, false, mismatch},
        {flow2015, 1.25, false, mismatch},
        {eff2015, 1.25, false, ""},
        {old, 1.2, false, "Result files from Tessaro 2014 or earlier versions are not supported."},
        {psd, 1.2, false, ""},
        {psd, 1.2, true, "Only solutions of the Stokes equation can be rescaled."},
        {other, 1.2, false, "Flow field does not fit to current structure."},
        {project + "/none.tsr", 1.2, false, "Flow field result file '" + project + "/none.tsr' does not exist."},
    };
    for (const auto& c : cases) {
        FilterEfficiencyCmd cmd;
        cmd.particleDistribution = effDistribution();
        cmd.flowSource = FilterEfficiencyCmd::Load;
        cmd.flowResultFile = c.file;
        cmd.rescale = c.rescale;
        cmd.fluidName = "Air";
        cmd.temperature = 293.15;
        cmd.density = c.density;
        cmd.viscosity = 1.8e-5;
        EXPECT_EQ(cmd.checkPreconditions(), c.message.isEmpty()) << c.file.toStdString() << " " << c.density;
        EXPECT_EQ(cmd.getErrorMessage(), c.message) << c.file.toStdString();
    }
}

TEST_F(FilterEfficiencyCmdTest, ElectrostaticDecksCarryTheChargesPerMaterial)
{
    FilterEfficiencyCmd cmd;
    cmd.voxelLength = 1e-6;
    // The two lists pair up by position: ID 1 gets 1e-6 and ID 3 gets 2e-6. The material blocks in
    // the deck carry the ID with two digits.
    cmd.useSurfaceChargePerID = true;
    cmd.surfaceChargeIDList = "1,3";
    cmd.surfaceChargeList = "1e-6,2e-6";
    // Removed first, so that its absence afterwards is the work of the call under test.
    QFile::remove("DerozuvForce.pde");
    cmd.writeDerozuvDecks();
    EXPECT_FALSE(QFileInfo::exists("DerozuvForce.pde"));
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("Derozuv.pde"));
    EXPECT_DOUBLE_EQ(deck.getDouble("Material01:SurfaceChargeDensity"), 1e-6);
    EXPECT_DOUBLE_EQ(deck.getDouble("Material03:SurfaceChargeDensity"), 2e-6);
    // Charges per material replace the single value for the whole structure, so that entry must
    // not be there as well.
    EXPECT_FALSE(deck.contains("SurfaceChargeDensity"));
    EXPECT_FALSE(deck.contains("ForceFile"));
    EXPECT_EQ(deck.getString("SolutionOutputFile"), "Derozuv.est");
    EXPECT_EQ(deck.getInt("DirichletBoundaryOffset"), 50);

    cmd.useSurfaceChargePerID = false;
    // With the force asked for, both decks are written and name the same force file.
    cmd.derozuvForce = true;
    cmd.writeDerozuvDecks();
    SettingsMap force;
    ASSERT_TRUE(force.readFile("DerozuvForce.pde"));
    EXPECT_EQ(force.getString("ForceFile"), "Derozuv.esf");
    EXPECT_EQ(force.getString("LogFileName"), "DerozuvForce.log");
    EXPECT_DOUBLE_EQ(force.getDouble("SurfaceChargeDensity"), 1e-6);
    ASSERT_TRUE(deck.readFile("Derozuv.pde"));
    EXPECT_EQ(deck.getString("ForceFile"), "Derozuv.esf");
}

TEST_F(FilterEfficiencyCmdTest, SurfaceChargeListsMustPairUp)
{
    struct Case
    {
        const char* text;
        QString message;
    };
    // A comma at the end of the ID list adds no empty third entry: "1,3," still has two IDs and
    // matches the two charges.
    const Case cases[] = {
        {"SurfaceChargeIDList 1,3\n",
         "ExpertSettings: SurfaceChargeIDList and SurfaceChargeList must be present when UseSurfaceChargePerID is true!"},
        {"SurfaceChargeIDList 1,3\nSurfaceChargeList 1e-6\n",
         "ExpertSettings: the length of SurfaceChargeIDList and SurfaceChargeList are not identical!"},
        {"SurfaceChargeIDList 1,3,\nSurfaceChargeList 1e-6,2e-6\n", ""},
    };
    for (const Case& c : cases) {
        SettingsMap expert;
        ASSERT_TRUE(expert.readString(c.text));
        FilterEfficiencyCmd cmd;
        try {
            cmd.readSurfaceChargeLists(expert);
            // Reached when nothing was thrown, so a case that expects a message fails here.
            EXPECT_TRUE(c.message.isEmpty()) << c.text;
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), c.message) << c.text;
        }
    }
}

TEST_F(FilterEfficiencyCmdTest, FlowDeckOfTheExplicitJumpSolver)
{
    FilterEfficiencyCmd cmd;
    cmd.flowSource = FilterEfficiencyCmd::EJ;
    cmd.voxelLength = 1e-6;
    cmd.viscosity = 1.8e-5;
    cmd.density = 1.2;
    cmd.meanVelocity = 0.1;
    cmd.numberOfCheckPoints = 10;
    cmd.writeFlowDeck();
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("Flow.pde"));
    EXPECT_EQ(deck.getString("Equation"), "STOKES");
    EXPECT_EQ(deck.getString("GeometryDescriptionFile"), "Flow.tst");
    EXPECT_EQ(deck.getString("SolutionOutputFile"), "FlowField.vap");
    EXPECT_EQ(deck.getString("RUZeroriType"), "DORizize");
    EXPECT_EQ(deck.getInt("NumberOfCheckPoints"), 10);
    EXPECT_EQ(deck.getString("FlowDirection"), "z");
    EXPECT_EQ(deck.getInt("PressureDifference"), 666);
    EXPECT_DOUBLE_EQ(deck.getDouble("MeanVelocity"), 0.1);
    EXPECT_DOUBLE_EQ(deck.getDouble("PhysicalViscosity"), 1.8e-5);
    EXPECT_EQ(deck.getString("ProjectDirectory"), QDir::currentPath());
    EXPECT_EQ(deck.getString("WriteLayeredPressure"), "1");

    // The same command writes its deck again with another solver, which replaces Flow.pde.
    cmd.flowSource = FilterEfficiencyCmd::SimpleFFT;
    cmd.writeFlowDeck();
    ASSERT_TRUE(deck.readFile("Flow.pde"));
    EXPECT_EQ(deck.getString("Equation"), "STOKES_DUROZOZUV");
    EXPECT_EQ(deck.getString("DurozoZUVSolverType"), "SIMPLE");
    // The map held this entry from the first deck, so the check needs both a new file without it
    // and a readFile that drops the old contents.
    EXPECT_FALSE(deck.contains("RUZeroriType"));
}

TEST_F(FilterEfficiencyCmdTest, ParametersReadBackAsWritten)
{
    // Writes a command, reads it into a second one and writes that again. Comparing the two texts
    // covers every parameter written; the single checks below catch a value that is lost in both
    // texts alike.
    FilterEfficiencyCmd cmd;
    cmd.flowSource = FilterEfficiencyCmd::Load;
    cmd.flowResultFile = "flow.tsr";
    cmd.rescale = true;
    cmd.rescaledVelocity = 0.2;
    cmd.particlesPerType = 2000;
    cmd.brownianMotion = true;
    cmd.randomSeed = 7;
    cmd.fluidName = "Air";
    cmd.density = 1.2;
    cmd.viscosity = 1.8e-5;
    cmd.temperature = 293.15;
    cmd.particleDistribution = effDistribution();
    SettingsMap map;
    ASSERT_TRUE(cmd.writeParameters(map));
    FilterEfficiencyCmd back;
    ASSERT_TRUE(back.readParameters(map));
    SettingsMap again;
    ASSERT_TRUE(back.writeParameters(again));
    EXPECT_EQ(again.toText(true, false), map.toText(true, false));
    EXPECT_EQ(back.particlesPerType, 2000);
    EXPECT_EQ(back.flowResultFile, "flow.tsr");
    EXPECT_TRUE(back.rescale);
    EXPECT_EQ(back.particleDistribution.types.size(), 2u);
    EXPECT_EQ(map.getString("FlowSolver:Solver"), "LOAD");
}

// A 2015 map with a computed flow names its fluid in the flow block: the
// pore carries that fluid, with the given density and viscosity as its table.
TEST_F(FilterEfficiencyCmdTest, Release2015ComputedFlowGivesThePoreItsFluidTable)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(R"(
Temperature 300
ParticlesPerType 10
<FlowSolver>
  Solver EJ
  FluidType Water
  Viscosity 0.001
  Density 998
</FlowSolver>
)")) << map.errorText().toStdString();
    FilterEfficiencyCmd cmd;
    // The release decides which entries readParameters looks for, so it has to be set before the
    // call.
    cmd.setRelease(Release2015);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.fluidName, "Water");
    EXPECT_DOUBLE_EQ(cmd.density, 998.0);
    // The fluid arrives in three places that must agree: the command's own members, the pore's
    // material and the property table at the same index.
    EXPECT_EQ(cmd.materials[0].fluidName, "Water");
    EXPECT_DOUBLE_EQ(cmd.fluidProperties[0].density(), 998.0);
    EXPECT_DOUBLE_EQ(cmd.fluidProperties[0].viscosity(), 0.001);
}

// Maps before 2015 always load their flow, named at the top level, with the
// fluid "Manual"; the rescale exists from 2013 on. Their batch size is the
// particles per type and their surface charge also the particles'.
TEST_F(FilterEfficiencyCmdTest, MapsBefore2015LoadTheirFlowFromTheTopLevel)
{
    SettingsMap map;
    // The flow block asks for a computed flow on purpose. Releases this old have to ignore it and
    // load old.tsr.
    ASSERT_TRUE(map.readString(R"(
ParticlesPerBatch 10
ElectrostaticSurfaceCharge 2e-6
TSRFileName old.tsr
Rescale true
MeanVelocity 0.2
UseFilterUDF true
FilterUDFFileName motion.so
<FlowSolver>
  Solver EJ
</FlowSolver>
)")) << map.errorText().toStdString();
    // One release on either side of 2013, the point from which Rescale is honoured. For the older
    // one the same entries leave rescale off and the velocity at 0.
    for (int release : {Release2012R2, Release2014}) {
        SCOPED_TRACE(release);
        FilterEfficiencyCmd cmd;
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.flowSource, FilterEfficiencyCmd::Load);
        EXPECT_EQ(cmd.flowResultFile, "old.tsr");
        EXPECT_EQ(cmd.rescale, release >= Release2013);
        EXPECT_DOUBLE_EQ(cmd.rescaledVelocity, release >= Release2013 ? 0.2 : 0.0);
        EXPECT_EQ(cmd.particlesPerType, 10);
        // The map gives one surface charge for the electrostatics, and the particles take the same
        // 2e-6.
        EXPECT_DOUBLE_EQ(cmd.particleDistribution.surfaceCharge, 2e-6);
        EXPECT_EQ(cmd.fluidName, "Manual");
        EXPECT_EQ(cmd.materials[0].fluidName, "Manual");
        EXPECT_EQ(cmd.materials[15].solidName, "Manual");
        EXPECT_TRUE(cmd.useParticleMotionUDF);
        EXPECT_EQ(cmd.particleMotionUDFFileName, "motion.so");
    }
}

// Before 2013 the time-step scaling is a parameter of the tracker block;
// from then on it is an expert setting, which must not overwrite an older
// map's value with its default.
TEST_F(FilterEfficiencyCmdTest, TimeStepScalingComesFromTheTrackerBlockBefore2013)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(R"(
ParticlesPerBatch 10
<FilterSolver>
  TimeStepScaling 2.5
</FilterSolver>
)")) << map.errorText().toStdString();
    // Two releases before the change and two from it on. The later ones ignore the 2.5 in the
    // tracker block and start from 1.0.
    for (int release : {Release2012R1, Release2012R2, Release2013, Release2017}) {
        SCOPED_TRACE(release);
        FilterEfficiencyCmd cmd;
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        // Expert settings without the entry. For a release before 2013 this call must leave the
        // 2.5 alone, and so must the one with 0.5 further down.
        SettingsMap noExpertFile;
        cmd.readExpertSettings(noExpertFile);
        EXPECT_DOUBLE_EQ(cmd.timeStepScaling, release < Release2013 ? 2.5 : 1.0);
        SettingsMap expert;
        expert.put("TimeStepScaling", 0.5);
        cmd.readExpertSettings(expert);
        EXPECT_DOUBLE_EQ(cmd.timeStepScaling, release < Release2013 ? 2.5 : 0.5);
    }
}

// The tracker program is not part of the build yet: the run writes its
// inputs and stops with the dispatcher's message.
TEST_F(FilterEfficiencyCmdTest, RunWritesTheTrackerInputsAndStopsWithoutTheTracker)
{
    const QString dispatcher = Config::instance().getDispatcherScript();
    // The expected message comes from this script, so without it the test has nothing to compare.
    if (!QFileInfo::exists(dispatcher))
        GTEST_SKIP() << "no dispatcher beside the test program";
    // Sized for the fixture's structure of 6 x 5 x 12 = 360 voxels, because the run uses this
    // field together with that structure.
    std::vector<float> v(3 * 6 * 5 * 12, 0.1f), p(6 * 5 * 12, 1.0f);
    const QString flow = writeFlowResult("flow", "Hydrelo:SolveDORizize", Release2017);
    writeEffVap<float>(project + "/flow/FlowField.vap", 6, 5, 12, v, p);

    FilterEfficiencyCmd cmd;
    cmd.flowSource = FilterEfficiencyCmd::Load;
    cmd.flowResultFile = flow;
    cmd.particleDistribution = effDistribution();
    cmd.particlesPerType = 10;
    cmd.fluidName = "Air";
    cmd.density = 1.2;
    cmd.viscosity = 1.8e-5;
    cmd.randomSeed = 3;
    cmd.setResultFileName("Efficiency.tsr");
    ASSERT_TRUE(cmd.checkResultFile(false)) << cmd.getErrorMessage().toStdString();
    try {
        // Called without checkPreconditions, so the flow result needs no matching structure hash.
        cmd.run();
        FAIL() << "the run went on without a tracker";
    } catch (const CmdError& e) {
        // The message has to name the tracker, which shows that the run got past its earlier steps
        // and did not fail in one of them.
        EXPECT_TRUE(e.getMessage().contains("TS2017Tracker64")) << e.getMessage().toStdString();
    }
    const QString folder = cmd.getResultFolder();
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(folder + "/tracker.pde"));
    // Without rescaling the deck points at the loaded result's field and no copy is made.
    EXPECT_EQ(deck.getString("MomentsFileName"), project + "/flow/FlowField.vap");
    EXPECT_TRUE(QFileInfo::exists(folder + "/Tracker.tst"));

    ParticleFile start(folder + "/TrackerInitialParticles.tpp");
    start.open(ParticleFile::readMode, false);
    // Two types with 10 particles each.
    ASSERT_EQ(start.numberOfParticles(), 20u);
    ParticleRecord r{};
    // The loop ends when readParticle returns something other than 1. The count was asserted
    // before, so an empty file cannot pass by skipping the loop.
    for (std::int64_t i = 0; start.readParticle(r) == 1; ++i) {
        // Copies: the record is packed, so its members do not bind to references.
        const std::int64_t id = r.id;
        const std::int32_t type = r.type;
        const double x = r.position[0];
        const double y = r.position[1];
        const double z = r.position[2];
        const std::int32_t status = r.status;
        const std::int32_t multiplicity = r.multiplicity;
        EXPECT_EQ(id, i);
        // Particles are stored type by type: integer division gives type 0 for records 0 to 9 and
        // type 1 for 10 to 19.
        EXPECT_EQ(type, i / 10);
        // The start points are random, so the test checks their range: 6 voxels of 1 um along x
        // and 5 along y, with the upper edge excluded.
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 6e-6);
        EXPECT_GE(y, 0.0);
        EXPECT_LT(y, 5e-6);
        // All start in one plane at z = 1 um, a position this test does not set itself.
        EXPECT_DOUBLE_EQ(z, 1e-6);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(multiplicity, 1);
    }
    start.close();
}

}  // namespace
}  // namespace tessaro
