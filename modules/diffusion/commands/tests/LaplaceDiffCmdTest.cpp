/*
 * Checks the Laplace diffusion command from its settings text to its result file. The fixture puts
 * a small structure and an empty project folder in place, a helper loads settings text into the
 * store, and a test then calls prepare, which reads and checks them, and execute, which runs the
 * external solver. Results are compared with geometries of known diffusivity. Other tests cover
 * refusals, questions to the user, older settings, the memory estimate and, in a separate process,
 * the application itself. Settings, structure and current directory are shared by the process, so
 * each fixture test sets them again.
 */
#include "modules/diffusion/commands/LaplaceDiffCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

const QString command = "Osmivar:LaplaceDiffusion";

// The ID is padded to two digits, so 1 gives the tag Material01. The body has to end with a line
// break, because the closing tag follows directly.
std::string block(int id, const std::string& body)
{
    char name[16];
    std::snprintf(name, sizeof name, "Material%02d", id);
    return "<" + std::string(name) + ">\n" + body + "</" + name + ">\n";
}

// A manual fluid in ID 0 and a manual solid in ID 1, that fluid chosen.
const std::string airAndSolid = block(0, "Type Fluid\nName Manual\n") + block(1, "Type Solid\nName Manual\n")
                                + "<ChosenFluid>\nFluid Manual\n</ChosenFluid>\n";

// The boundary keys the built-in defaults give; a later key of the same name
// replaces them.
const std::string periodic = "TangentialBcYInX Periodic\nTangentialBcZInX Periodic\nTangentialBcXInY Periodic\n"
                             "TangentialBcZInY Periodic\nTangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\n";

// Converges to machine precision well within the limits on 8^3 grids.
const std::string exactRun = periodic + "UseResidual true\nResidual 1e-11\nUseTolerance true\nMaxNumberOfIterations 4000\n"
                             "MaximalSolverRunTime 1\nRestartSaveIntervalTime 6\n<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n";

class LaplaceDiffusion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A box test switches this mode on for a moment; here the tests start with it off.
        Config::instance().setMode(false, false);
        static int counter = 0;
        project = testDir() / ("laplace" + std::to_string(++counter));
        fs::create_directories(project);
        // PATH belongs to the whole process, so the solver's folder is put in front once and not
        // again for each test.
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // The default structure is pore throughout. Tests that need walls replace it.
        setStructure([](int, int, int) { return 0; });
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    static void setStructure(const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(8, 8, 8);
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    static void settings(const std::string& body, const std::string& materials = airAndSolid, int release = 2017)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Keys of an earlier test would otherwise remain and act as settings of this one.
        current.clear();
        current.setPrefix(command);
        ASSERT_TRUE(current.readString(QString::fromStdString(body + "<ConstituentMaterials>\n" + materials
                                                              + "</ConstituentMaterials>\n")))
            << current.errorText().toStdString();
        // The prefix is a state of the shared map. Left in place, it would apply to later reads of
        // full key names.
        current.resetPrefix();
        (void)release;
    }

    fs::path project;
};

// Solid plates normal to x (x = 0 of every 8): along y and z the pores are
// straight channels, so D_eff / D_0 = porosity 7/8 and kappa = tau = 1;
// along x nothing passes.
TEST_F(LaplaceDiffusion, PlatesGivePorosityAlongThemAndNoPathAcross)
{
    setStructure([](int x, int, int) { return x == 0 ? 1 : 0; });
    // Y is switched off on purpose: the results must tell a direction that was not asked for from
    // one that was asked for but is blocked.
    settings(exactRun + "DirectionEnabledX 1\nDirectionEnabledY 0\nDirectionEnabledZ 1\nFileName Plates.tsr\n"
                        "ConcentrationIn 1\nConcentrationOut 0\n");
    LaplaceDiffCmd cmd;
    // The order matters: prepare takes the settings from the store into the command, and execute
    // runs with them.
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();

    const ResultInfo info(QString::fromStdString((project / "Plates.tsr").string()));
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getCommandName(), command);
    SettingsMap results = info.getResultMap();
    const double porosity = 7.0 / 8.0;
    EXPECT_NEAR(results.getDouble("Diffusivity33"), porosity, 1e-3);
    EXPECT_NEAR(results.getDouble("Diffusivity13"), 0.0, 1e-6);
    EXPECT_NEAR(results.getDouble("Diffusivity23"), 0.0, 1e-6);
    EXPECT_NEAR(results.getDouble("TortuosityFactorZ"), 1.0, 1e-3);
    EXPECT_NEAR(results.getDouble("GeometricTortuosityZ"), 1.0, 1e-3);
    EXPECT_EQ(results.getUnit("Diffusivity33"), "1");
    EXPECT_EQ(results.getUnit("RuntimeZ"), "ms");
    EXPECT_EQ(results.getString("StoppingCriteriaZ"), "tolerance");
    EXPECT_EQ(results.getString("PdeSolutionFileZ"), "Plates_z.hht");
    EXPECT_EQ(results.getString("SolverResultFileZ"), "Plates_z.txt");
    // X was asked for but is blocked by the plates, so its column is a known zero, written as
    // exactly "0" and with a unit.
    for (const char* k : {"Diffusivity11", "Diffusivity21", "Diffusivity31"}) {
        EXPECT_EQ(results.getString(k), "0") << k;
        EXPECT_EQ(results.getUnit(k), "1") << k;
    }
    // No solver ran for x, so there are no iterations, and a tortuosity would need a division by
    // zero. Diffusivity12 belongs to the direction y that was not requested, so it is missing
    // rather than 0.
    for (const char* k : {"IterationsX", "TortuosityFactorX", "GeometricTortuosityX", "Diffusivity12"})
        EXPECT_FALSE(results.contains(k)) << k;
    EXPECT_FALSE(fs::exists(project / "Plates" / "Plates_x.txt"));
    EXPECT_TRUE(fs::exists(project / "Plates" / "Plates_z.txt"));

    const QString page = info.getInfoPage();
    // A blocked direction is announced ahead of the tables, and it gets no section of its own
    // further down.
    EXPECT_TRUE(page.trimmed().startsWith("<b>No conduction computed in x direction because no through path "
                                          "exists!</b><br>\n\n<h3> Effective diffusivity [%] </h3>\n"))
        << page.toStdString();
    EXPECT_TRUE(page.contains("<h3>Z-direction </h3>\n---  Iterations: ")) << page.toStdString();
    EXPECT_FALSE(page.contains("W A R N I N G"));
    EXPECT_FALSE(page.contains("<h3>X-direction"));

    SettingsMap plots = info.getPostProcessingMap();
    // The straight channels converge at once, so no convergence history
    // and only the layered plot.
    EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 1);
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Layered Concentration Z-Direction");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisUnit"), "1");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisLabel"), "Concentration");
}

// Layers normal to z of two conducting pore IDs would need their own
// diffusivities; a simpler closed form: a checkerboard-free straight duct of
// 4 x 4 pore voxels in 8 x 8 gives porosity 1/4 and again kappa = 1, while
// the cross directions have no path.
TEST_F(LaplaceDiffusion, DuctAlongYReportsItsColumnOnly)
{
    // The pore is 4 * 4 = 16 of the 64 voxels of a cross-section, and the wall at x or z from 4 on
    // closes the other two directions.
    setStructure([](int x, int, int z) { return x < 4 && z < 4 ? 0 : 1; });
    settings(exactRun + "DirectionEnabledY 1\nDirectionEnabledZ 0\nFileName Duct.tsr\nDiscardTemporaryFiles 1\n"
                        "ConcentrationIn 1\n");
    LaplaceDiffCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Duct.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("Diffusivity22"), 0.25, 1e-3);
    EXPECT_NEAR(results.getDouble("TortuosityFactorY"), 1.0, 1e-3);
    // The run fills column 2 of the tensor, not row 2.
    for (const char* k : {"Diffusivity12", "Diffusivity32"})
        EXPECT_NEAR(results.getDouble(k), 0.0, 1e-6) << k;
    for (const char* k : {"Diffusivity21", "Diffusivity23"})
        EXPECT_FALSE(results.contains(k)) << k;
    // With the temporary files discarded, the result must not name files that are gone, nor offer
    // plots.
    EXPECT_FALSE(results.contains("SolverResultFileY"));
    EXPECT_FALSE(results.contains("PdeSolutionFileY"));
    EXPECT_FALSE(info.getPostProcessingMap().contains("Plots:NumberOfPlots"));
    const fs::path folder = project / "Duct";
    // The folder may be missing or left empty; either way no solver file remains.
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
}

// A simple cubic array of insulating spheres (one sphere per 24^3 cell) at a
// solid fraction near 0.1: the array's diffusivity lies within 2 % of the
// Hashin-Shtrikman bound 2 eps / (3 - eps) of the porosity eps, and the
// cubic symmetry gives the same value in all three directions.
TEST_F(LaplaceDiffusion, SphereArrayMeetsHashinShtrikmanInEveryDirection)
{
    const int n = 24;
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    // With n = 24 the radius is 6.91 voxels, below the half cell of 12, so the spheres stay apart.
    const double radius = 0.2879 * n;  // (4/3) pi R^3 = 0.1 n^3
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x + 0.5 - n / 2.0;
                const double dy = y + 0.5 - n / 2.0;
                const double dz = z + 0.5 - n / 2.0;
                vg->set(x, y, z, dx * dx + dy * dy + dz * dz < radius * radius ? 1 : 0);
            }
    vg->gatherStatistics();
    // The voxel sphere only comes near the nominal fraction, so the bound is built from the
    // counted porosity. It must be read here, as the grid is moved away two lines on.
    const double porosity = vg->volumeFraction(0);
    ASSERT_NEAR(porosity, 0.9, 0.01);
    TS::instance().setVG(std::move(vg), 1e-6);
    settings(exactRun + "DirectionEnabledX 1\nDirectionEnabledY 1\nDirectionEnabledZ 1\nFileName HS.tsr\n"
                        "ConcentrationIn 1\nDiscardTemporaryFiles 1\n");
    LaplaceDiffCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "HS.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    // For a porosity of 0.9 this is 1.8 / 2.1 = 0.857.
    const double bound = 2 * porosity / (3 - porosity);
    const double d33 = results.getDouble("Diffusivity33");
    EXPECT_NEAR(d33, bound, 0.02 * bound);
    // The bound is an upper one, so the result must be close to it and still below.
    EXPECT_LT(d33, bound);
    EXPECT_NEAR(results.getDouble("Diffusivity11"), d33, 1e-3);
    EXPECT_NEAR(results.getDouble("Diffusivity22"), d33, 1e-3);
    EXPECT_NEAR(results.getDouble("Diffusivity12"), 0.0, 1e-3);
    // The factor is porosity over diffusivity, and the geometric tortuosity is its root. At the
    // bound itself they would be 0.9 / 0.857 = 1.05 and 1.025. The tight tolerances hold because
    // both sides come from the same result.
    EXPECT_NEAR(results.getDouble("TortuosityFactorX"), porosity / results.getDouble("Diffusivity11"), 1e-6);
    EXPECT_NEAR(results.getDouble("GeometricTortuosityY"), std::sqrt(results.getDouble("TortuosityFactorY")), 1e-9);
}

TEST_F(LaplaceDiffusion, ReportMarksMissingValuesUnknown)
{
    // The map is filled by hand with column z only, so the report text can be checked without a
    // run.
    SettingsMap results;
    results.put("Diffusivity13", 0.0125);
    results.put("Diffusivity23", 0.0);
    results.put("Diffusivity33", 0.5);
    results.put("TortuosityFactorZ", 1.6);
    results.put("GeometricTortuosityZ", std::sqrt(1.6));
    results.put("IterationsZ", 12);
    results.put("RuntimeZ", 40);
    // This criterion has two effects on the page: it is set in bold and it brings the warning
    // about the accuracy.
    results.put("StoppingCriteriaZ", "max. iterations");
    results.put("VolumeFieldNotSavedZ", 2);
    const QString page = LaplaceDiffCmd::reportText(results);
    // Row by row: the first two columns unknown, the third in percent.
    EXPECT_TRUE(page.contains("unknown</td><td>unknown</td><td>1.25</td>") || page.contains(">1.25<"))
        << page.toStdString();
    // Six tensor entries are missing, three rows in the columns x and y, and four tortuosities,
    // two kinds for x and y. The 0 in Diffusivity23 is a known value and must not be counted.
    EXPECT_EQ(page.count("unknown"), 6 + 4);
    EXPECT_TRUE(page.contains(">50<"));
    EXPECT_TRUE(page.contains(">1.26491<"));
    EXPECT_TRUE(page.contains("<h3>Z-direction </h3>\n---  Iterations: 12, Runtime: 40 ms, and stopped for "
                              "<b>max. iterations</b> ---<br>\n"));
    EXPECT_TRUE(page.contains("!!! Requested accuracy may not be reached!!!<br>\n"));
    EXPECT_TRUE(page.contains("!!! Volume field .hht file is not written due to not enough disk !!!<br>\n"));
    EXPECT_TRUE(page.contains("Chemical Engineering Science, Vol 44, No. 3, pp. 777-779, 1989.<br>"));
}

TEST_F(LaplaceDiffusion, RefusedSettingsGiveTheirTexts)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::string materials;
        const char* error;
    };
    // Shared by the cases that must get past the check for a direction, so that the refusal comes
    // from what the case adds.
    const std::string z = "DirectionEnabledZ 1\nFileName R.tsr\n";
    const Case cases[] = {
        {"no direction", "DirectionEnabledZ 0\nFileName R.tsr\n", airAndSolid,
         "You need to chose at least one diffusion direction."},
        {"no chosen fluid in the structure", z,
         block(0, "Type Fluid\nName Water\n") + "<ChosenFluid>\nFluid Air\n</ChosenFluid>\n",
         "Set at least one 'Material' to the chosen fluid."},
        {"missing restart file", z + "Restart 1\nRestartFileName gone.tsr\n", airAndSolid,
         "Chosen restart file 'gone.tsr' does not exist."},
        {"no-slip on the enabled direction", z + "TangentialBcXInZ Periodic\nTangentialBcYInZ NoSlip\n", airAndSolid,
         "TangentialBcYInZ is not supported!"},
        {"unknown boundary text", z + "TangentialBcXInZ Sticky\nTangentialBcYInZ Periodic\n", airAndSolid,
         "TangentialBcXInZ is not supported!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's text follows the periodic defaults, so a boundary key in it replaces the
        // default.
        settings(periodic + c.body, c.materials);
        LaplaceDiffCmd cmd;
        EXPECT_FALSE(cmd.prepare(false));
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }

    // No-slip on a disabled direction is ignored.
    setStructure([](int, int, int) { return 0; });
    // Here X is not enabled, so its no-slip keys do no harm, while the enabled Z takes one
    // periodic and one symmetric boundary.
    settings(periodic + z + "TangentialBcYInX NoSlip\nTangentialBcZInX NoSlip\nTangentialBcXInZ Periodic\n"
                 "TangentialBcYInZ Symmetric\n");
    LaplaceDiffCmd cmd;
    EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
}

// The chosen fluid is checked against the data base in the parameter check:
// its two conflicts fail the check with their texts and store nothing; a
// chosen fluid that can become "Manual" passes and is stored so.
TEST_F(LaplaceDiffusion, ChosenFluidConflictsFailTheCheckAndStoreNothing)
{
    const fs::path dataBase = project / "MaterialDataBase";
    fs::create_directories(dataBase);
    {
        // The inner block closes the file, so its content is on disk before the command loads the
        // data base.
        QFile oil(QString::fromStdString((dataBase / "Oil.txt").string()));
        ASSERT_TRUE(oil.open(QIODevice::WriteOnly));
        oil.write("<Header>\nRelease 2017\n</Header>\n<Material>\nType Fluid\n<Flow>\nParameter None\n"
                  "Density 900 [kg/m^3]\nViscosity 0.1 [kg/(ms)]\n</Flow>\n</Material>\n");
    }
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    startup.put("MaterialDataBase:Path", QString::fromStdString(dataBase.string()));
    // The test later asks whether this section exists, so a section left by an earlier test must
    // go first.
    startup.remove("ConstituentMaterials");

    struct Case
    {
        const char* name;
        std::string materials;
        const char* error;  // empty: the check passes
    };
    const std::string z = "DirectionEnabledZ 1\nFileName R.tsr\n";
    // Oil is in the data base written above, and Gas is not. The last case differs from the one
    // before it in ID 1, a solid instead of a manual fluid, which is what lets Gas turn into
    // "Manual".
    const Case cases[] = {
        // The porous ID's solid is unknown, so it changes; ID 0 keeps Oil.
        {"chosen fluid also in an unchanged ID",
         block(0, "Type Fluid\nName Oil\n") + block(1, "Type Porous\nName Felt\nFluid Oil\n")
             + "<ChosenFluid>\nFluid Oil\n</ChosenFluid>\n",
         "The 'ChosenFluid' 'Oil' is assigned to more than one 'MaterialID'\nand has values for 'Density' and/or "
         "'Viscosity' which do not agree with each other."},
        {"unknown chosen fluid beside a manual one",
         block(0, "Type Fluid\nName Gas\n") + block(1, "Type Fluid\nName Manual\n")
             + "<ChosenFluid>\nFluid Gas\n</ChosenFluid>\n",
         "The 'ChosenFluid' Gas does not agree with the data-base.\nIt is not set it to 'Manual', because other "
         "'Manual' fluids exist."},
        {"unknown chosen fluid alone",
         block(0, "Type Fluid\nName Gas\n") + block(1, "Type Solid\nName Manual\n")
             + "<ChosenFluid>\nFluid Gas\n</ChosenFluid>\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the data base load again for each case, from the path set above and without what
        // the previous case did to it.
        setMaterialDataBaseLoaded(false);
        settings(periodic + z, c.materials);
        // The check works on the section an earlier run's adjustment left in
        // the current settings.
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix("ConstituentMaterials");
        ASSERT_TRUE(current.readString(QString::fromStdString(c.materials)));
        current.resetPrefix();
        LaplaceDiffCmd cmd;
        // The capture must exist before prepare runs, as the log is how the test sees whether the
        // adjusted section was reported.
        testing::LogCapture log;
        const bool passed = cmd.prepare(false);
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.error);
        startup.resetPrefix();
        // An empty text marks the case that passes. In that case the changed section is logged
        // once and stored in the startup settings; in the others neither may happen.
        if (*c.error) {
            EXPECT_FALSE(passed);
            EXPECT_EQ(log.qtext().count(QStringLiteral("Constituent Materials\n")), 0) << log.text();
            EXPECT_FALSE(startup.contains("ConstituentMaterials"));
        } else {
            EXPECT_TRUE(passed);
            EXPECT_EQ(log.qtext().count(QStringLiteral("Constituent Materials\n")), 1) << log.text();
            EXPECT_EQ(startup.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual");
            EXPECT_EQ(startup.getString("ConstituentMaterials:Material00:Name"), "Manual");
        }
    }
    // The startup settings outlive the test, so the path to its private data base and the stored
    // section are taken out again. Resetting the flag keeps later tests from working with the Oil
    // entry.
    startup.remove("ConstituentMaterials");
    startup.remove("MaterialDataBase:Path");
    setMaterialDataBaseLoaded(false);
}

// Answers every box in turn (the default once the list is used up) and
// notes title and text.
struct AnsweredBoxes : MessageBoxHost
{
    // The former host is saved in the initialiser list, before this object takes its place, so
    // that the destructor can put it back.
    AnsweredBoxes()
        : saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    ~AnsweredBoxes() override
    {
        // Returns to the mode that the fixture sets, then gives the place back to the former host,
        // so no pointer to this destroyed object remains.
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);
    }
    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int, unsigned int fallback,
                         bool) override
    {
        // Title and text are joined with a colon, which is why the expected question begins with
        // "Osmivar: ".
        boxes << title + ": " + text;
        return answers.empty() ? fallback : answers.takeFirst();
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}
    MessageBoxHost* saved;
    QList<unsigned int> answers;
    QStringList boxes;
};

// The x faces line up as pore in 21 of 64 lines, the z faces in 16 of 64:
// both enabled directions are named in one question; No cancels, and a
// mirrored domain asks nothing.
TEST_F(LaplaceDiffusion, PoorlyConnectedPeriodicFacesAskBeforeTheRun)
{
    // At x = 0 there is pore everywhere, and at x = 7 only for y < 3 and z < 7, which gives 3 * 7
    // = 21 lines or 33%. At z = 7 pore remains for x < 2, which gives 2 * 8 = 16 lines or 25%.
    setStructure([](int x, int y, int z) { return (x == 7 && y >= 3) || (z == 7 && x >= 2) ? 1 : 0; });
    const QString question =
        "Osmivar: In computation direction (X,Z) less than 50% (33%,25%) of the pore-space connects for 'Periodic' "
        "boundary conditions, 'Dirichlet' boundary conditions might be more accurate!\nDo you want to proceed "
        "with 'Periodic' boundary conditions?";
    struct Case
    {
        const char* extra;
        QList<unsigned int> answers;
        QStringList boxes;
        QString error;  // empty: accepted
    };
    // In the last case the answer No is prepared but never used: if the question were asked after
    // all, the run would be cancelled and the case would fail.
    const Case cases[] = {
        {"", {MsgNo}, {question}, "Cancelled."},
        {"", {MsgYes}, {question}, ""},
        {"MirrorVolume 1\n", {MsgNo}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        settings(periodic + "DirectionEnabledX 1\nDirectionEnabledZ 1\nFileName R.tsr\n" + c.extra);
        LaplaceDiffCmd cmd;
        bool prepared = false;
        QStringList boxes;
        {
            // The host lives for the call to prepare only. Its record is copied out before it is
            // destroyed, and the checks run with the former host back in place.
            AnsweredBoxes host;
            host.answers = c.answers;
            prepared = cmd.prepare(false);
            boxes = host.boxes;
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(prepared, c.error.isEmpty()) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }
}

TEST_F(LaplaceDiffusion, NoStructureIsRefused)
{
    // The fixture has already set a structure, so it has to be removed here.
    TS::instance().deleteVG();
    settings(periodic + "DirectionEnabledZ 1\nFileName R.tsr\n");
    LaplaceDiffCmd cmd;
    EXPECT_FALSE(cmd.prepare(false));
    EXPECT_EQ(cmd.getErrorMessage(), "No geometry created yet.");
}

TEST_F(LaplaceDiffusion, ReadsOlderReleasesAndWritesTheCurrentKeys)
{
    struct Case
    {
        int release;
        const char* body;
        // Expected written keys.
        const char* tolerance;
        // Releases before 2017 have a single "Accuracy", which must fill both the tolerance and
        // the residual.
        const char* residual;
        // In the older releases StoppingCriterion 1 selects the residual and overrides
        // UseMaxIterations 1, as the 2014 case shows. With criterion 0, as in the 2015 case, the
        // iteration switch counts.
        bool useResidual;
        bool useMaxIterations;
        // For 2013 the input 3 must be ignored and 1 written, while from 2014 on the value is
        // taken over.
        const char* concentrationIn;
        // The 2014 case gives NoSlip and must still write Periodic, because the key is not read
        // for that release.
        const char* boundary;
        // Before 2015 every boundary is periodic; later a missing key is no
        // boundary at all.
        const char* missingBoundary;
        const char* fluid;
    };
    const Case cases[] = {
        // 2014: one accuracy, the old criterion switch, no tangential keys.
        {Release2014, "Accuracy 0.02\nStoppingCriterion 1\nUseMaxIterations 1\nConcentrationIn 3\n"
                      "TangentialBcXInZ NoSlip\n",
         "0.02", "0.02", true, false, "3", "Periodic", "Periodic", "Manual"},
        // 2013: concentrations fixed at 1 and 0.
        {Release2013, "Accuracy 0.5\nConcentrationIn 3\n", "0.5", "0.5", false, false, "1", "Periodic", "Periodic", "Manual"},
        // 2015: "UseAccuracy" and the criterion switch; tangential keys read.
        {Release2015, "Accuracy 0.1\nUseAccuracy 0\nStoppingCriterion 0\nUseMaxIterations 1\n"
                      "TangentialBcXInZ Symmetric\nConcentrationIn 2\n",
         "0.1", "0.1", false, true, "2", "Symmetric", "", "Manual"},
        {Release2017, "Tolerance 0.004\nResidual 0.003\nUseResidual 1\nUseTolerance 1\nUseMaxIterations 0\n"
                      "TangentialBcXInZ Symmetric\nConcentrationIn 0.25\n",
         "0.004", "0.003", true, false, "0.25", "Symmetric", "", "Manual"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        SettingsMap in;
        ASSERT_TRUE(in.readString(QString::fromStdString(
            std::string(c.body) + "DirectionEnabledZ 1\nFileName Old.tsr\n<ConstituentMaterials>\n" + airAndSolid
            + "</ConstituentMaterials>\n")));
        LaplaceDiffCmd cmd;
        // The release decides how the keys are understood, so it is set before the parameters are
        // read.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(in));
        SettingsMap out;
        cmd.writeParameters(out);
        EXPECT_EQ(out.getString("Tolerance"), c.tolerance);
        EXPECT_EQ(out.getString("Residual"), c.residual);
        EXPECT_EQ(out.getBool("UseResidual"), c.useResidual);
        EXPECT_EQ(out.getBool("UseMaxIterations"), c.useMaxIterations);
        EXPECT_EQ(out.getString("ConcentrationIn"), c.concentrationIn);
        EXPECT_EQ(out.getString("TangentialBcXInZ"), c.boundary);
        EXPECT_EQ(out.getString("TangentialBcYInX"), c.missingBoundary);
        EXPECT_EQ(out.getString("ConstituentMaterials:ChosenFluid:Fluid"), c.fluid);
        EXPECT_EQ(out.getString("FileName"), "Old.tsr");
        EXPECT_EQ(out.getUnit("MaximalSolverRunTime"), "h");

        // What is written reads back into the same keys.
        LaplaceDiffCmd again;
        // No release is set on this command, so it reads with its default one. Equal texts at the
        // end show that writing loses nothing that reading needs.
        ASSERT_TRUE(again.readParameters(out));
        SettingsMap twice;
        again.writeParameters(twice);
        EXPECT_EQ(twice.toText(false, false), out.toText(false, false));
    }
}

TEST_F(LaplaceDiffusion, EstimateLeavesNoResultAndNamesNoFileName)
{
    settings(exactRun + "DirectionEnabledZ 1\nDirectionEnabledX 1\nFileName Big.tsr\nEstimateMemory 1\nConcentrationIn 1\n");
    LaplaceDiffCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    // The suffix goes before the extension, so an estimate cannot overwrite the result of a real
    // run with the same name.
    EXPECT_EQ(cmd.getResultFileName(), "Big_MemoryEstimate.tsr");
    SettingsMap written;
    cmd.writeParameters(written);
    EXPECT_FALSE(written.contains("FileName"));
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    // Neither the name of the estimate nor the plain name may appear, although execute succeeds.
    EXPECT_FALSE(fs::exists(project / "Big_MemoryEstimate.tsr"));
    EXPECT_FALSE(fs::exists(project / "Big.tsr"));
    const fs::path folder = project / "Big_MemoryEstimate";
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
}

// The desktop application in command-line mode runs a macro that makes an
// empty structure and computes its diffusivity in z: an open box gives
// D33 = 1 and kappa = 1.
TEST(LaplaceDiffusionProgram, MacroRunsTheCommandOnTheCommandLine)
{
    const QString folder = QString::fromStdString((testDir() / "laplaceprogram").string());
    QDir().mkpath(folder);
    QFile macro(folder + "/Laplace.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The macro makes its own 6^3 pore structure, so the test needs no input file. Only z is
    // enabled by name, and just the two boundaries that belong to z are given.
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:MakeEmptyGeometry {\n  <Domain>\n"
                "    VoxelLength 1e-06\n    DomainMode VoxelNumber\n    NX 6\n    NY 6\n    NZ 6\n"
                "    <Material>\n      Name Manual\n      Type Fluid\n    </Material>\n    HollowMaterialID 0\n"
                "  </Domain>\n}\nOsmivar:LaplaceDiffusion {\n  FileName Open.tsr\n  UseResidual true\n"
                "  Residual 1e-11\n  Tolerance 0.001\n  UseTolerance true\n  MaxNumberOfIterations 2000\n"
                "  MaximalSolverRunTime 1 [h]\n  RestartSaveIntervalTime 6 [h]\n  DirectionEnabledZ 1\n"
                "  ConcentrationIn 1\n  ConcentrationOut 0\n  TangentialBcXInZ Periodic\n"
                "  TangentialBcYInZ Periodic\n  <Parallelization>\n    Mode SEQUENTIAL\n  </Parallelization>\n"
                "  <ConstituentMaterials>\n"
                "    <ChosenFluid>\n      Fluid Manual\n    </ChosenFluid>\n    <Material00>\n      Type Fluid\n"
                "      Name Manual\n    </Material00>\n  </ConstituentMaterials>\n}\n</Macro>\n");
    macro.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program gets a settings folder of its own, so the user's settings neither influence the
    // run nor are changed by it. The offscreen platform lets it start without a display.
    environment.insert("TESSARO_SETTINGS_DIR", folder + "/settings");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    // The macro is passed by its bare name, so the process has to start in its folder. The result
    // is expected there too.
    process.setWorkingDirectory(folder);
    // Error output is merged into the normal output, so the text printed on a failure holds both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(TESSARO_APP_PROGRAM), {"-s", "Laplace.tmc"});
    // Waits at most 60 seconds. The exit code and the output are complete only once the process
    // has ended.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Successfully executed Osmivar:LaplaceDiffusion.")) << output.toStdString();
    const ResultInfo info(folder + "/Open.tsr");
    // Stops here if there is no readable result, since the comparisons below would then only add
    // misleading failures.
    ASSERT_TRUE(info.isValid()) << output.toStdString();
    EXPECT_EQ(info.getCommandName(), "Osmivar:LaplaceDiffusion");
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("Diffusivity33"), 1.0, 1e-6);
    EXPECT_NEAR(results.getDouble("TortuosityFactorZ"), 1.0, 1e-6);
    EXPECT_EQ(results.getString("SolverResultFileZ"), "Open_z.txt");
    // X was not requested, so its entry is absent even though the open box would conduct along x
    // just as well.
    EXPECT_FALSE(results.contains("Diffusivity11"));
}

}  // namespace
}  // namespace tessaro
