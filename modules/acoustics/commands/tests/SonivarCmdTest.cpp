/*
 * Runs the absorber command in process on small voxel structures and checks its results, its
 * refusals and its settings round trip. The fixture gives each test its own project folder;
 * helpers build the structure from a function of the voxel position and put the command's settings
 * into the shared store. Tests that need results call prepare, then execute, and open the result
 * file from the project folder; the others stop after prepare or only read and write parameter
 * maps. Structure, settings and dialog mode live in singletons, so they outlast a command object
 * and carry over from one step of a test to the next.
 */
#include "modules/acoustics/commands/SonivarCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Sonivar {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

// Wraps a body in the tags of one material ID, padded to two digits, so ID 2 gives Material02. The
// body has to end with its own line break, because the closing tag follows it directly.
std::string block(int id, const std::string& body)
{
    char name[16];
    std::snprintf(name, sizeof name, "Material%02d", id);
    return "<" + std::string(name) + ">\n" + body + "</" + name + ">\n";
}

// Describes a fluid by its values instead of a library name.
std::string manualFluid(int id, double density, double viscosity)
{
    char values[96];
    // The fixed text takes 57 characters and a %g number at most 13, so both values fit into the
    // 96 bytes.
    std::snprintf(values, sizeof values, "<FluidProperties>\nDensity %g\nViscosity %g\n</FluidProperties>\n", density,
                  viscosity);
    return block(id, "Type Fluid\nName Manual\n" + std::string(values));
}

// In kg/(m s). The expected resistivities are computed from it, so it has to agree with the 1.8e-5
// spelled out in the ChosenFluid blocks.
const double mu = 1.8e-5;

// Air-like manual fluid in ID 0, solid ID 1.
const std::string airAndSolid = "Temperature 293.15\n" + manualFluid(0, 1.2, mu)
                                + block(1, "Type Solid\nName Manual\n")
                                + "<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n";

// Solver settings shared by the tests. They name neither a direction nor a result file: each test
// appends its own lines, which is why the text ends with a line break.
const std::string exactRun = "<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\nUseResidual true\n"
                             "Residual 1e-9\nUseTolerance true\nMaxNumberOfIterations 20000\nMaximalSolverRunTime 1\n"
                             "RestartSaveIntervalTime 6\n";

// The helpers are static and act on application-wide state, so a test may call them again midway
// to replace only the structure or only the settings.
class SonivarCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode is global and is therefore set before each test; the density test switches it
        // on around one prepare call and back again.
        Config::instance().setMode(false, false);
        static int counter = 0;
        // The counter is static because gtest creates a new fixture object for each test; a member
        // would start over and give every test the folder sonivar1.
        project = testDir() / ("sonivar" + std::to_string(++counter));
        fs::create_directories(project);
        static bool pathSet = false;
        if (!pathSet) {
            // PATH belongs to the whole process, so it is extended once and not again for each
            // test. The solver folder goes first, so its programs are found before others of the
            // same name.
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // The settings name result files without a path, and the tests look for them in this
        // folder, so the project folder and the working directory are both set to it.
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    // Replaces the structure in memory by a grid whose voxel IDs come from the given function.
    static void setStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        // The statistics have to follow the last voxel and precede the move below, after which vg
        // no longer owns the grid.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), h);
    }

    // Replaces all current settings by one flow block and one material block. A failed ASSERT_TRUE
    // leaves only this helper, not the test that called it.
    static void settings(const QString& command, const std::string& flow, const std::string& materials = airAndSolid)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        // The text holds no command name; the prefix set during the read files its keys under the
        // command. It is taken off at the end so that later accesses use full keys again.
        current.setPrefix(command);
        ASSERT_TRUE(current.readString(QString::fromStdString("<FlowSolverData>\n" + flow + "</FlowSolverData>\n"
                                                              "<ConstituentMaterials>\n" + materials
                                                              + "</ConstituentMaterials>\n")))
            << current.errorText().toStdString();
        current.resetPrefix();
    }

    // Voxel length in metres: a gap of 12 voxels is 1.2e-5 m wide.
    static constexpr double h = 1e-6;
    fs::path project;
};

// Solid plates normal to x, one voxel thick, gap w = 12, 128 voxels long:
// Poiseuille flow between plates gives k = phi w^2 / 12, so
// sigma = 12 mu / (phi w^2) (the entrance loss behind the 16-voxel inflow
// layer stays below 2 % at this length), alpha_inf = 1, and both
// characteristic lengths are w (the 13-direction surface estimate of a plane
// is 3.7 % low, which Lambda' and Lambda inherit). The solver averages |u|^2
// over the whole domain with its inflow layer, where the flow is a plug of
// the mean velocity: with f = 128 / 144 of the length in the slits,
// phi <|u|^2> / <u>^2 = f 6/5 + (1 - f) phi instead of the slits' 6/5.
TEST_F(SonivarCommand, AllardJohnsonOnSlitPoresGivesTheExactValues)
{
    const int w = 12;
    // The plate is x = 0 and the gap x = 1 to 12, so phi = 12/13 = 0.923. The single plate bounds
    // the gap on both sides only because the structure is taken as repeating in x.
    setStructure(w + 1, 2, 128, [](int x, int, int) { return x == 0 ? 1 : 0; });
    settings("Sonivar:AllardJohnson", exactRun + "DirectionEnabledZ 1\nFileName AJ.tsr\n");
    SonivarCmd cmd(1);
    EXPECT_EQ(cmd.name(), "Sonivar:AllardJohnson");
    // A failed prepare or execute ends the test here, as there would be no result file to read.
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();

    const ResultInfo info(QString::fromStdString((project / "AJ.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap r = info.getResultMap();
    const double phi = double(w) / (w + 1);
    const double gap = w * h;
    EXPECT_NEAR(r.getDouble("Porosity"), phi, 1e-9);
    // The exact value is 12 * 1.8e-5 / (0.923 * 1.44e-10) = 1.625e6 kg/(m^3 s).
    EXPECT_NEAR(r.getDouble("FlowResistivityZ"), 12 * mu / (phi * gap * gap), 0.02 * 12 * mu / (phi * gap * gap));
    EXPECT_NEAR(r.getDouble("TortuosityFactorZ"), 1.0, 1e-3);
    const double f = 128.0 / 144.0;
    // This gives 0.889 * 1.2 + 0.111 * 0.923 = 1.169, which is 2.6 % below the 1.2 of the slits
    // alone, so the 1 % tolerance below tells the two apart.
    const double alpha0 = f * 1.2 + (1 - f) * phi;
    EXPECT_NEAR(r.getDouble("Alpha0Z"), alpha0, 0.01 * alpha0);
    EXPECT_NEAR(r.getDouble("ThermalCharLength"), gap, 0.05 * gap);
    EXPECT_NEAR(r.getDouble("ViscousCharLengthZ"), gap, 0.05 * gap);
    EXPECT_EQ(r.getString("FlowFieldZ"), "StokesResult_z.vap");
    EXPECT_EQ(r.getString("DiffusionFieldZ"), "DiffusionResult_z.hht");
    EXPECT_EQ(r.getUnit("FlowResistivityZ"), "kg/(m^3s)");
    // A direction that was not computed must have no key at all, rather than a zero.
    EXPECT_FALSE(r.contains("FlowResistivityX"));
    // The solver files lie in a folder named after the result file without its suffix, while the
    // result map holds their bare names.
    EXPECT_TRUE(fs::exists(project / "AJ" / "DiffusionResult_z.hht"));
    const QString page = info.getInfoPage();
    // The page is compared as text, so its numbers are formatted from the result map and not from
    // the exact values. This part tests the layout; the values were checked above.
    const auto g6 = [&r](const char* key) { return QString::number(r.getDouble(key), 'g', 6); };
    const QString expected =
        "<h2> Allard-Johnson model </h2>\nPorosity: " + g6("Porosity") + " <br>\nVolume: " + g6("Volume")
        + " m&sup3; <br>\nSurface Area: " + g6("SurfaceArea") + " m&sup2; <br>\nThermal characteristic length: "
        + g6("ThermalCharLength") + " m<br>\n<h3>Z-direction </h3>\nFlow resistivity:  " + g6("FlowResistivityZ")
        + " kg /(m<sup>3</sup>s)<br>\nTortuosity (&alpha;<sub>o</sub>):  " + g6("Alpha0Z")
        + "<br>\nTortuosity (&alpha;<sub>&infin;</sub>):  " + g6("TortuosityFactorZ")
        + "<br>\n<br>\nFor cylindrical pores and slit pores:<br>\n  Viscous characteristic length:  "
        + g6("ViscousCharLengthZ")
        + " m <br>\n(For all other structural geometries, the calculated value may be up to a factor of 2 too "
          "large.)<br>\n<br>\n<h3> References </h3>\n";
    // Only the beginning is compared in full. Of the references it is enough that a first entry
    // follows.
    EXPECT_TRUE(page.startsWith(expected)) << page.toStdString() << "\n---\n" << expected.toStdString();
    EXPECT_TRUE(page.contains("<br>[1] ")) << page.toStdString();
}

// The same slits with the gap split between two pore IDs of one fluid:
// the surface and the Laplace field are measured on a pore grid in which
// both IDs are pore, so the interface between them adds no surface and the
// characteristic lengths stay those of the plain slit.
TEST_F(SonivarCommand, PoresOfSeveralIDsAreMeasuredAsOnePoreSpace)
{
    const int w = 12;
    // ID 0 fills x = 1 to 6 and ID 2 fills x = 7 to 12, so each has half of the gap.
    setStructure(w + 1, 2, 128, [](int x, int, int) { return x == 0 ? 1 : x <= w / 2 ? 0 : 2; });
    // ID 2 gets the values of ID 0, since a fluid with other values would count as a second one
    // and prepare would refuse the structure.
    settings("Sonivar:AllardJohnson", exactRun + "DirectionEnabledZ 1\nFileName AJ2.tsr\n",
             airAndSolid + manualFluid(2, 1.2, mu));
    SonivarCmd cmd(1);
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "AJ2.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap r = info.getResultMap();
    const double gap = w * h;
    EXPECT_NEAR(r.getDouble("Porosity"), double(w) / (w + 1), 1e-9);
    // Both halves together are 12 * 2 * 128 = 3072 voxels or 3.072e-15 m^3; counting one pore ID
    // alone would give half of that.
    EXPECT_NEAR(r.getDouble("Volume"), w * 2 * 128 * h * h * h, 0.01 * w * 2 * 128 * h * h * h);
    EXPECT_NEAR(r.getDouble("ThermalCharLength"), gap, 0.05 * gap);
    EXPECT_NEAR(r.getDouble("ViscousCharLengthZ"), gap, 0.05 * gap);
    EXPECT_NEAR(r.getDouble("TortuosityFactorZ"), 1.0, 1e-3);
}

// The command is called DelaneyBazley while its page is titled Delany-Bazley. Both spellings are
// compared literally, so changing either one breaks this test.
TEST_F(SonivarCommand, DelanyBazleyReportsOnlyPorosityAndResistivity)
{
    const int w = 12;
    setStructure(w + 1, 2, 128, [](int x, int, int) { return x == 0 ? 1 : 0; });
    settings("Sonivar:DelaneyBazley", exactRun + "DirectionEnabledZ 1\nFileName DB.tsr\nDiscardTemporaryFiles 1\n");
    SonivarCmd cmd(0);
    EXPECT_EQ(cmd.name(), "Sonivar:DelaneyBazley");
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "DB.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap r = info.getResultMap();
    const double phi = double(w) / (w + 1);
    EXPECT_NEAR(r.getDouble("FlowResistivityZ"), 12 * mu / (phi * w * w * h * h), 0.02 * 12 * mu / (phi * w * w * h * h));
    for (const char* k : {"SurfaceArea", "Volume", "ThermalCharLength", "TortuosityFactorZ", "Alpha0Z",
                          "ViscousCharLengthZ", "FlowFieldZ", "DiffusionFieldZ"})
        EXPECT_FALSE(r.contains(k)) << k;
    // The result file keeps the page without its last line end.
    EXPECT_EQ(info.getInfoPage().toStdString(),
              ("<h2> Delany-Bazley model </h2>\nPorosity: " + QString::number(r.getDouble("Porosity"), 'g', 6)
               + " <br>\n<h3>Z-direction </h3>\nFlow resistivity:  "
               + QString::number(r.getDouble("FlowResistivityZ"), 'g', 6) + " kg /(m<sup>3</sup>s)<br>\n<br>")
                  .toStdString());
    // The solver files are gone; only the structure saved afterwards stays.
    ASSERT_TRUE(fs::is_directory(project / "DB"));
    // Collects the names instead of a count, so that the remaining entry can be checked by name.
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(project / "DB"))
        left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    // With the start position 0, rfind can match only at the beginning, so this is a prefix test
    // that leaves the rest of the name open.
    EXPECT_EQ(left[0].rfind("structure", 0), 0u) << left[0];
}

TEST_F(SonivarCommand, OneFluidCheckCountsManualFluidsByTheirValues)
{
    // The layers x = 0, 1 and 2 to 3 hold the solid, ID 2 and ID 0, so both fluids really occur in
    // voxels.
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : x == 1 ? 2 : 0; });
    // The check reads the pore types of the structure's own material records.
    std::array<ConstituentMaterial, 16> records;
    records[0].makeFluid("Manual");
    records[1].makeSolid("Manual");
    records[2].makeFluid("Manual");
    TS::instance().setConstituentMaterials(records);
    struct Case
    {
        const char* name;
        double secondDensity;
        bool accepted;
    };
    // Both fluids are named Manual, and the number in a label tells distinct values apart: 1.2 and
    // 1.2 share Manual1, while 1.3 becomes Manual2 and is refused.
    for (const Case& c : {Case{"equal values", 1.2, true}, Case{"other density", 1.3, false}}) {
        SCOPED_TRACE(c.name);
        settings("Sonivar:DelaneyBazley", exactRun + "DirectionEnabledZ 1\nFileName L.tsr\n",
                 "Temperature 293.15\n" + manualFluid(0, 1.2, mu) + block(1, "Type Solid\nName Manual\n")
                     + manualFluid(2, c.secondDensity, mu)
                     + "<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n");
        SonivarCmd cmd(0);
        EXPECT_EQ(cmd.prepare(false), c.accepted) << cmd.getErrorMessage().toStdString();
        // The labels are expected in the refused case too, so they have to be built before the
        // fluid check fails.
        EXPECT_EQ(cmd.fluidLabels()[0], "Manual1");
        EXPECT_EQ(cmd.fluidLabels()[2], c.accepted ? "Manual1" : "Manual2");
        EXPECT_EQ(cmd.chosenFluid(), "Manual1");
        if (!c.accepted) {
            EXPECT_EQ(cmd.getErrorMessage(), "For Sonivar only structures with one fluid are allowed.");
        }
    }

    // A second fluid that occurs in no voxel does not count.
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    // The settings of the last case, with density 1.3 in ID 2, are still current. Only the
    // structure has changed, so acceptance can come only from ID 2 having no voxel.
    SonivarCmd absent(0);
    EXPECT_TRUE(absent.prepare(false)) << absent.getErrorMessage().toStdString();
}

// The chosen fluid is written under its numbered label: a chosen Manual2
// written as "Manual" would read back as the first inline fluid.
TEST_F(SonivarCommand, AChosenManualFluidKeepsItsNumberThroughWriteAndRead)
{
    // The manual fluids sit in IDs 0 and 3, which shows that the label number counts distinct
    // fluids and not material IDs. No structure is needed, as only parameters are read and
    // written.
    SettingsMap map;
    ASSERT_TRUE(map.readString(QString::fromStdString(
        "<FlowSolverData>\nDirectionEnabledZ 1\nFileName L.tsr\n</FlowSolverData>\n<ConstituentMaterials>\n"
        + manualFluid(0, 1.2, mu) + manualFluid(3, 1.3, mu)
        + "<ChosenFluid>\nFluid Manual2\nDensity 1.3\nViscosity 1.8e-5\n</ChosenFluid>\n</ConstituentMaterials>\n")));
    SonivarCmd first(1);
    ASSERT_TRUE(first.readParameters(map));
    ASSERT_EQ(first.chosenFluid(), "Manual2");
    SettingsMap out;
    ASSERT_TRUE(first.writeParameters(out));
    EXPECT_EQ(out.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual2");
    // A new object, so that nothing the first command still holds can hide a value lost in the
    // written map.
    SonivarCmd second(1);
    ASSERT_TRUE(second.readParameters(out));
    EXPECT_EQ(second.chosenFluid(), "Manual2");
    EXPECT_EQ(second.fluidLabels()[3], "Manual2");
}

// A fluid denser than 5 kg/m^3 asks whether to go on; exactly 5 does not.
TEST_F(SonivarCommand, DenseFluidAsksBeforeRunning)
{
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    struct Case
    {
        double density;
        unsigned answer;
        bool asked;
        bool prepared;
    };
    // The first case carries the answer No although no box is expected: a box opened by mistake at
    // exactly 5 would also make prepare fail.
    for (const Case& c : {Case{5.0, MsgNo, false, true}, Case{5.0001, MsgYes, true, true},
                          Case{5.0001, MsgNo, true, false}}) {
        SCOPED_TRACE(c.density);
        char chosen[96];
        // Six significant digits are just enough to keep 5.0001 apart from 5. The same density
        // goes into Material00, so the chosen fluid and the pore fluid agree.
        std::snprintf(chosen, sizeof chosen, "<ChosenFluid>\nFluid Manual\nDensity %.6g\nViscosity 1.8e-5\n</ChosenFluid>\n",
                      c.density);
        settings("Sonivar:DelaneyBazley", exactRun + "DirectionEnabledZ 1\nFileName D.tsr\n",
                 "Temperature 293.15\n" + manualFluid(0, c.density, mu) + block(1, "Type Solid\nName Manual\n")
                     + chosen);
        SonivarCmd cmd(0);
        QStringList boxes;
        QTimer poll;
        // The modal box blocks prepare in its own event loop, so the answer has to come from a
        // timer that fires inside that loop. The captured references stay valid because the timer
        // is stopped before the case ends.
        QObject::connect(&poll, &QTimer::timeout, [&boxes, &c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick may come before the box is shown; it is ignored and the next one, 10 ms
            // later, tries again.
            if (!box || !box->isVisible())
                return;
            // Title and text are recorded before the box is closed, joined by a colon as the check
            // below expects.
            boxes << box->windowTitle() + ": " + box->text();
            box->done(static_cast<int>(c.answer));
        });
        poll.start(10);
        // Polling already runs when the mode is switched on, so a box cannot wait unanswered. The
        // mode goes back before any check, since a failing ASSERT would leave the test.
        Config::instance().setMode(true, true);
        const bool prepared = cmd.prepare(false);
        Config::instance().setMode(false, false);
        poll.stop();
        EXPECT_EQ(prepared, c.prepared) << cmd.getErrorMessage().toStdString();
        // Has to be an ASSERT, because the next check reads the first element.
        ASSERT_EQ(boxes.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_TRUE(boxes[0].startsWith("Sonivar: The Sonivar models work for the fluid 'Air'!")) << boxes[0].toStdString();
        }
        if (!c.prepared) {
            EXPECT_EQ(cmd.getErrorMessage(), "Sonivar was stopped (fluid density to large).");
        }
    }
}

TEST_F(SonivarCommand, ChecksAndTheFluidOfOlderReleases)
{
    setStructure(4, 4, 4, [](int, int, int) { return 0; });
    // The command object starts with Z enabled, yet this refusal is expected: settings without a
    // direction key have to switch it off.
    settings("Sonivar:AllardJohnson", exactRun + "FileName N.tsr\n");
    SonivarCmd none(1);
    EXPECT_FALSE(none.prepare(false));
    EXPECT_EQ(none.getErrorMessage(), "No solver direction chosen.");

    TS::instance().deleteVG();
    // A direction is given now, so the missing structure is the reason left for refusing.
    settings("Sonivar:AllardJohnson", exactRun + "DirectionEnabledZ 1\nFileName N.tsr\n");
    SonivarCmd noStructure(1);
    EXPECT_FALSE(noStructure.prepare(false));
    EXPECT_EQ(noStructure.getErrorMessage(), "You need a structure in memory to do this.");

    // 2014: the fluid comes from the flow block, the materials are fixed.
    SettingsMap old;
    // The two blocks disagree on purpose: the materials say 1.2, 1.8e-5 and 293.15 K, the flow
    // block says 1.1, 2e-5 and 300 K. The values found after writing show that the flow block
    // wins.
    ASSERT_TRUE(old.readString("<FlowSolverData>\nAccuracy 0.01\nStoppingCriterion 1\nDirectionEnabledX 1\n"
                               "FileName Old.tsr\n</FlowSolverData>\n<FlowPhysParameters>\nFluidViscosity 2e-5\n"
                               "FluidDensity 1.1\nFluidTemperature 300\n</FlowPhysParameters>\n"
                               "<ConstituentMaterials>\n" + QString::fromStdString(airAndSolid)
                               + "</ConstituentMaterials>\n"));
    SonivarCmd cmd(1);
    // Has to come before the read, which picks the old layout by the release.
    cmd.setRelease(Release2014);
    ASSERT_TRUE(cmd.readParameters(old));
    EXPECT_EQ(cmd.chosenFluid(), "Manual1");
    EXPECT_EQ(cmd.fluidLabels()[0], "Manual1");
    EXPECT_EQ(cmd.fluidLabels()[1], "Undefined");
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // The single old Accuracy of 0.01 has to reappear as both the tolerance and the residual,
    // under the current keys.
    EXPECT_EQ(written.getString("FlowSolverData:Tolerance"), "0.01");
    EXPECT_EQ(written.getString("FlowSolverData:Residual"), "0.01");
    EXPECT_TRUE(written.getBool("FlowSolverData:UseResidual"));
    EXPECT_EQ(written.getString("FlowSolverData:DiscardTemporaryFiles"), "0");
    EXPECT_EQ(written.getString("ConstituentMaterials:Temperature"), "300");
    EXPECT_EQ(written.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual1");
    // Numbers are compared as text, hence the two-digit exponent.
    EXPECT_EQ(written.getString("ConstituentMaterials:ChosenFluid:Viscosity"), "2e-05");
    EXPECT_EQ(written.getString("ConstituentMaterials:Material00:FluidProperties:Density"), "1.1");
    EXPECT_EQ(written.getString("ConstituentMaterials:Material01:Type"), "Solid");

    // What is written reads back unchanged in the current release.
    SonivarCmd again(1);
    // This command keeps the current release, because the written map already uses the current
    // layout.
    ASSERT_TRUE(again.readParameters(written));
    SettingsMap twice;
    ASSERT_TRUE(again.writeParameters(twice));
    // Comparing the whole text also covers the keys that are not checked one by one above.
    EXPECT_EQ(twice.toText(false, false), written.toText(false, false));
}

}  // namespace
}  // namespace tessaro::Sonivar
