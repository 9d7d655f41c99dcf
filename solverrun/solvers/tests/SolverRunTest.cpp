/*
 * Runs the diffusion, conductivity and flow solvers from start to finish against small bash
 * scripts that stand in for the solver programs. The fixture puts a structure, a project folder
 * and a script directory in place. A test then writes a script, sets up a solver record and calls
 * a Solver::run method, which writes the input files, starts the script and reads the results back
 * into the record. Other tests call the file writers directly, and those first make the project
 * folder the current directory. The structure lives in the TS singleton, so tests also check that
 * a run leaves it as it was.
 */
#include "solverrun/solvers/DiffusionSolver.h"
#include "solverrun/solvers/HeatSolver.h"
#include "solverrun/solvers/StokesSolver.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// A 4 x 3 x 10 structure of pore (0) with one voxel of material 1 at (1, 1, 1);
// console solvers are fakes on PATH that answer with a result key file.
class SolverRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance();
        project = testDir() / "project";
        bin = testDir() / "bin";
        fs::create_directories(project);
        fs::create_directories(bin);
        // The script directory goes in front of the old PATH, so a fake wins over an installed
        // program of the same name, while bash, grep and printf are still found.
        qputenv("PATH", QByteArray(bin.c_str()) + ':' + qgetenv("PATH"));
        auto vg = std::make_unique<VG>();
        vg->resize(4, 3, 10);
        // One solid voxel among 4 * 3 * 10 = 120 gives a porosity of 119 / 120, which the
        // diffusion test relies on.
        vg->set(1, 1, 1, 1);
        vg->gatherStatistics();
        TS& core = TS::instance();
        core.setVG(std::move(vg), 1e-6);
        ConstituentMaterial air;
        air.makeFluid(QStringLiteral("Air"));
        core.setConstituentMaterial(0, air);
        core.setProjectFolder(QString::fromStdString(project.string()));
    }

    // Writes an executable script into the PATH directory. Its first argument is taken to be the
    // .pde input file, and $base is that name without the ending, so a body can check "$base.tst"
    // or write its results to "$base.txt".
    void fakeSolver(const std::string& name, const std::string& body)
    {
        const fs::path path = bin / name;
        writeFile(path, "#!/usr/bin/env bash\nbase=\"${1%.pde}\"\n" + body);
        // Without the execute bit the script could not be started as a program.
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path project;
    fs::path bin;
};

TEST_F(SolverRun, DiffusionReadsResultsAndPorosityOverCoefficient)
{
    // The script answers only if the structure file exists and the input file names the right
    // equation. Otherwise it exits with 9 and leaves no results, so badly written input shows up
    // as a failed test.
    fakeSolver("TS2017PdeSolver64", R"(
[ -f "$base.tst" ] && grep -q '^Equation *DIFFUSION' "$1" || exit 9
echo "###PROGRESS### 100"
printf 'EffectiveCoefficient0 0.25\nEffectiveCoefficient1 0.5\nEffectiveCoefficient2 0.75\nIterations 17\nStoppingCriteriaFlag 2\n' > "$base.txt"
)");
    DiffusionSolver solver;
    solver.baseName = QStringLiteral("Diff");
    solver.direction = DirectionY;
    Solver::runDiffusion(solver);
    EXPECT_DOUBLE_EQ(solver.results[0], 0.25);
    EXPECT_DOUBLE_EQ(solver.results[1], 0.5);
    EXPECT_DOUBLE_EQ(solver.results[2], 0.75);
    // Porosity divided by the coefficient of the chosen direction, here y with 0.5: (119 / 120) /
    // 0.5 = 1.98.
    EXPECT_DOUBLE_EQ(solver.results[4], (119.0 / 120.0) / 0.5);
    // The script writes nothing that belongs in this slot, so it must stay 0.
    EXPECT_EQ(solver.results[3], 0.0);
    EXPECT_EQ(solver.iterations, 17);
    EXPECT_EQ(solver.stoppingCriteriaFlag, 2);
    EXPECT_EQ(solver.volumeFieldNotSaved, 0);
    // A sequential run needs no machine file, so none may appear in the project folder.
    EXPECT_FALSE(fs::exists(project / "machines.txt"));
    // The run makes the project folder the current directory and leaves it so.
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(project.string()));
}

TEST_F(SolverRun, PotentialRunWritesCoefficientsAndReadsResistivity)
{
    // This script also insists on the .cff coefficient file, so the run has to write it before the
    // solver starts.
    fakeSolver("TS2017PdeSolver64", R"(
grep -q '^Equation *POTENTIAL' "$1" && [ -f "$base.cff" ] || exit 9
printf 'EffectiveCoefficient2 0.125\nElectricalResistivity 8\nFormationFactor 3.5\nIterations 4\n' > "$base.txt"
)");
    HeatSolver solver;
    solver.baseName = QStringLiteral("Pot");
    solver.setEquation(HeatSolver::POTENTIAL);
    solver.conductivities[1].setIsotropic(2.5);
    solver.conductivities[15].setOrthotropic(4, 5, 6);
    Solver::runConductivity(solver);
    EXPECT_DOUBLE_EQ(solver.effectiveCoefficients[2], 0.125);
    EXPECT_DOUBLE_EQ(solver.electricalResistivity, 8);
    EXPECT_DOUBLE_EQ(solver.formationFactor, 3.5);
    EXPECT_EQ(solver.iterations, 4);

    SettingsMap cff;
    ASSERT_TRUE(cff.readFile(QString::fromStdString((project / "Pot.cff").string())));
    EXPECT_EQ(cff.getString("Materials"), QStringLiteral("16"));
    EXPECT_EQ(cff.getString("Beta1"), QStringLiteral("2.5"));
    // Of the three orthotropic values 4, 5 and 6, the file carries the first.
    EXPECT_EQ(cff.getString("Beta15"), QStringLiteral("4"));
    EXPECT_TRUE(cff.contains("Beta0"));
    // One Materials key plus Beta0 to Beta15 makes 17. Materials that were never set get an entry
    // too.
    EXPECT_EQ(cff.keys(false).size(), 17);
}

TEST_F(SolverRun, ConcentrationCoefficientsAreDiffusivities)
{
    // writeMaterialBetaFile is called here without a run around it, so nothing else has switched
    // to the project folder in which the relative name is to land.
    QDir::setCurrent(QString::fromStdString(project.string()));
    HeatSolver solver;
    solver.baseName = QStringLiteral("Conc");
    solver.setEquation(HeatSolver::CONCENTRATION);
    solver.diffusivities[3].setValue(1.5e-9);
    // A conductivity on the same material would show up as 7 in the file if the writer picked the
    // wrong table for this equation.
    solver.conductivities[3].setIsotropic(7);
    solver.writeMaterialBetaFile();
    SettingsMap cff;
    ASSERT_TRUE(cff.readFile(QStringLiteral("Conc.cff")));
    EXPECT_EQ(cff.getString("Beta3"), QStringLiteral("1.5e-09"));
}

TEST_F(SolverRun, FlowWithLayersScalesResultsAndRestoresTheStructure)
{
    fakeSolver("TS2017PdeSolver64", R"(
printf 'PhysicalFlowPermeabilitiesX 3\nPhysicalFlowPermeabilitiesY 6\nPhysicalFlowPermeabilitiesZ 9\n' > "$base.txt"
printf 'PhysicalFlowResistivity 4\nPhysicalMeanVelocityZ 0.5\nMemoryUsage 123456789012\n' >> "$base.txt"
)");
    StokesSolver solver;
    solver.baseName = QStringLiteral("Flow");
    solver.layers = 5;
    Solver::runFlow(solver);

    // The 5 layers lengthen the domain from 10 to 15 voxels. Permeability is scaled back by 10 /
    // 15 and resistivity by the inverse, so the solver's 3, 6 and 9 become 2, 4 and 6, and its 4
    // becomes 6. The mean velocity is taken over unscaled.
    const double x = 10.0 / 15.0;
    EXPECT_DOUBLE_EQ(solver.permeability[0], 3 * x);
    EXPECT_DOUBLE_EQ(solver.permeability[1], 6 * x);
    EXPECT_DOUBLE_EQ(solver.permeability[2], 9 * x);
    EXPECT_DOUBLE_EQ(solver.flowResistivity, 4 / x);
    EXPECT_DOUBLE_EQ(solver.FlowSolver::meanVelocity[2], 0.5);
    // This value does not fit into 32 bits, so it shows that the memory figure is read and stored
    // in a wider type.
    EXPECT_EQ(solver.memoryUsage, 123456789012u);
    EXPECT_EQ(solver.estimatedPermeability, 0.0);
    EXPECT_TRUE(solver.layeredPressure.empty());

    int nx = 0, ny = 0, nz = 0;
    VolumeFileTST written(QString::fromStdString((project / "Flow.tst").string()));
    ASSERT_TRUE(written.readFileExtents(nx, ny, nz));
    // The solver's input file has the added layers, while the structure in TS is back at 10 voxels
    // with its solid voxel in place.
    EXPECT_EQ(nz, 15);
    EXPECT_EQ(TS::instance().getVG()->nz(), 10);
    EXPECT_EQ(TS::instance().getVG()->get(1, 1, 1), 1);
}

TEST_F(SolverRun, FailedFlowRunIsACommandErrorAndStillRestoresTheStructure)
{
    // The script leaves its reason in error.txt and exits with 1. The text has to reach the
    // message of the CmdError.
    fakeSolver("TS2017PdeSolver64", "echo 'Deck broken' > error.txt\nexit 1\n");
    StokesSolver solver;
    solver.baseName = QStringLiteral("Flow");
    solver.direction = DirectionX;
    solver.layers = 3;
    try {
        Solver::runFlow(solver);
        FAIL() << "no error";
    } catch (const CmdError& error) {
        EXPECT_TRUE(error.getMessage().contains(QStringLiteral("Deck broken")));
    }
    // With 3 layers along x the structure would be 7 voxels long during the run. Finding 4 shows
    // that it is restored on the error path as well.
    EXPECT_EQ(TS::instance().getVG()->nx(), 4);
}

TEST_F(SolverRun, AdaptiveTreeIgnoresMpiAndEstimateOnlyReadsNoResults)
{
    // The estimates come from marker lines on standard output. The script writes no result file,
    // as an estimate needs none.
    fakeSolver("Ramix", R"(
echo "###EstimatedMemoryRequirement### 2048 KB"
echo "###EstimatedDiskSpace### 512 KB"
)");
    StokesSolver solver;
    solver.baseName = QStringLiteral("Tree");
    solver.solverType = FlowSolverAdaptiveTree;
    solver.parallel.setMode(LOCAL_MPI);
    solver.parallel.setNumberOfProcesses(2);
    solver.estimateOnly = true;
    // Marker values: an estimate must not overwrite permeabilities already in the record, so 7 is
    // expected afterwards.
    solver.permeability = {7, 7, 7};
    Solver::runFlow(solver);
    EXPECT_DOUBLE_EQ(solver.memoryEstimate, 2048);
    EXPECT_EQ(solver.memoryEstimateUnit, QStringLiteral("KB"));
    EXPECT_DOUBLE_EQ(solver.diskEstimate, 512);
    EXPECT_EQ(solver.diskEstimateUnit, QStringLiteral("KB"));
    EXPECT_EQ(solver.permeability[0], 7.0);
    // The machine file is still written from the parallel settings, with one line for each of the
    // 2 processes.
    EXPECT_EQ(readFile(project / "machines.txt"), hostName() + "\n" + hostName() + "\n");
}

// MPI runs go through mpirun: the machine file only when the options wrote
// one, "SCRIPT" (no host file) for a cluster without a node file.
TEST_F(SolverRun, MpiRunsPassTheMachineFileOnlyWhenOneWasWritten)
{
    // This mpirun starts nothing. It stores its arguments one per line, which lets the checks
    // below match an option together with its value, and writes the result file itself.
    fakeSolver("mpirun", "printf '%s\\n' \"$@\" > mpirun-args.txt\n"
                         "printf 'EffectiveCoefficient1 0.5\\n' > Diff.txt\n");
    // The program only has to be found on PATH. Were it started directly, it would exit with 9 and
    // the run would fail.
    fakeSolver("TS2017PdeSolver64MsMpi", "exit 9\n");
    writeFile(Config::instance().getHostsFile().toStdString(),
              "NumberOfClusters 1\n<Cluster1>\nName plain\nNodeFileEnvVar NONE\n</Cluster1>\n");
    ParallelData local;
    local.setMode(LOCAL_MPI);
    local.setNumberOfProcesses(2);
    ParallelData cluster;
    cluster.setMode(CLUSTER);
    cluster.setClusterName(QStringLiteral("plain"));
    cluster.setNumberOfNodes(1);
    cluster.setProcessesPerNode(2);
    const struct
    {
        const ParallelData* parallel;
        bool hostFile;
    } cases[] = {{&local, true}, {&cluster, false}};
    for (const auto& c : cases) {
        // Removes the file left by the previous case, so that its presence after the run says
        // something about this run alone.
        fs::remove(project / "machines.txt");
        DiffusionSolver solver;
        solver.baseName = QStringLiteral("Diff");
        solver.direction = DirectionY;
        solver.parallel = *c.parallel;
        Solver::runDiffusion(solver);
        const std::string args = readFile(project / "mpirun-args.txt");
        EXPECT_EQ(args.find("--hostfile\nmachines.txt\n") != std::string::npos, c.hostFile) << args;
        // Both cases come to 2 processes: 2 set directly for the local run, and 1 node times 2 per
        // node for the cluster.
        EXPECT_NE(args.find("-np\n2\n"), std::string::npos) << args;
        EXPECT_NE(args.find("TS2017PdeSolver64MsMpi\nDiff.pde\n"), std::string::npos) << args;
        EXPECT_EQ(fs::exists(project / "machines.txt"), c.hostFile);
        EXPECT_DOUBLE_EQ(solver.results[1], 0.5);
    }
    // The hosts file is shared through Config, so the cluster entry is taken away again before
    // other tests read it.
    QFile::remove(Config::instance().getHostsFile());
}

// Reads the float image of a flow-resistivity file.
std::vector<float> resistivities(int entries, TufFile& tuf)
{
    // Expects the file type "TFR1". The stream is checked with EXPECT and an if, because the
    // ASSERT macros cannot be used in a function that returns a value. If opening fails, the
    // caller gets zeros of the right size.
    std::FILE* stream = tuf.openTyped(TufFile::readMode, "TFR1");
    EXPECT_NE(stream, nullptr) << tuf.getErrorMessage();
    std::vector<float> values(static_cast<std::size_t>(4 * 3 * 10 * entries));
    if (stream) {
        EXPECT_EQ(std::fread(values.data(), sizeof(float), values.size(), tuf.seekToImage(1)), values.size());
    }
    return values;
}

TEST_F(SolverRun, FlowResistivityFileIsotropicAndTensor)
{
    QDir::setCurrent(QString::fromStdString(project.string()));
    StokesSolver solver;
    solver.setMaterialPermeability(1, 1e-10, 1e-10, 1e-10);
    // Material IDs run from 0 to 15, so 16 is out of range, and the call must not disturb the
    // values checked below.
    solver.setMaterialPermeability(16, 5, 5, 5);
    // Neither the pore nor a material absent from the structure decides the
    // file's form; the pore, not permeable in all three directions, gets 0.
    solver.setMaterialPermeability(0, 0, 1e-10, 0);
    solver.setMaterialPermeability(2, 1e-10, 2e-10, 3e-10);
    const VG& grid = *TS::instance().getVG();
    solver.writeFlowResistivityFile(grid, 1e-6, QStringLiteral("Iso"));
    {
        TufFile tuf(QString::fromStdString((project / "Iso.tfr").string()));
        const std::vector<float> values = resistivities(1, tuf);
        EXPECT_STREQ(tuf.get("EntriesOfImages"), "1");
        EXPECT_STREQ(tuf.get("Image1:Names"), "Isotropic Flow Resistivity");
        EXPECT_STREQ(tuf.get("Image1:Meaning"), "scalar");
        EXPECT_STREQ(tuf.get("Nz"), "10");
        EXPECT_STREQ(tuf.get("VoxelLength"), "1e-06");
        EXPECT_STREQ(tuf.get("Info:Viscosity"), "1.84e-05");
        // x runs fastest, then y, then z: voxel (1, 1, 1) has index 1 + 4 * (1 + 3 * 1) = 17.
        const std::size_t solidIndex = 1 + 4 * (1 + 3 * 1);
        // Resistivity is viscosity over permeability: 1.84e-5 / 1e-10 = 184000.
        EXPECT_FLOAT_EQ(values[solidIndex], static_cast<float>(1.84e-5 / 1e-10));
        EXPECT_EQ(values[0], 0.0f);
        tuf.close();
    }

    // Material 1 is in the structure and now differs along y, so a single value per voxel no
    // longer suffices and the file switches to six entries.
    solver.setMaterialPermeability(1, 1e-10, 2e-10, 1e-10);
    solver.writeFlowResistivityFile(grid, 1e-6, QStringLiteral("Tensor"));
    TufFile tuf(QString::fromStdString((project / "Tensor.tfr").string()));
    const std::vector<float> values = resistivities(6, tuf);
    EXPECT_STREQ(tuf.get("Image1:Names"), "XX,YY,ZZ,YZ,XZ,XY");
    EXPECT_STREQ(tuf.get("Image1:Types"), "float,float,float,float,float,float");
    EXPECT_STREQ(tuf.get("Image1:Units"), "kg/s/m^3,kg/s/m^3,kg/s/m^3,kg/s/m^3,kg/s/m^3,kg/s/m^3");
    EXPECT_STREQ(tuf.get("Image1:Grids"), "center,center,center,center,center,center");
    EXPECT_STREQ(tuf.get("Image1:Meaning"), "tensor");
    EXPECT_STREQ(tuf.get("EntriesOfImages"), "6");
    // The six entries of a voxel lie next to each other, so voxel 17 starts at float 6 * 17 = 102.
    const std::size_t solid = 6 * (1 + 4 * (1 + 3 * 1));
    const double mu = 1.84e-5;
    // An entry off the diagonal is the mean of the two diagonal entries it joins, in the order YZ,
    // XZ, XY. With XX = ZZ = 184000 and YY = 92000 this gives 138000, 184000 and 138000.
    const double expected[6] = {mu / 1e-10, mu / 2e-10, mu / 1e-10, (mu / 1e-10 + mu / 2e-10) / 2,
                                mu / 1e-10, (mu / 2e-10 + mu / 1e-10) / 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(values[solid + static_cast<std::size_t>(i)], static_cast<float>(expected[i])) << i;
    tuf.close();
}

// A given resistivity file is copied as it stands, next to no computed one;
// a target already there stays, and a given file that cannot be opened is a
// file error naming it.
TEST_F(SolverRun, GivenResistivityFileIsCopied)
{
    QDir::setCurrent(QString::fromStdString(project.string()));
    writeFile(project / "given.tfr", "given bytes");
    writeFile(project / "Kept.tfr", "kept bytes");
    StokesSolver solver;
    // A usable permeability is set, so a file could be computed as well. The given file must win
    // over it.
    solver.setMaterialPermeability(1, 1e-10, 1e-10, 1e-10);
    solver.resistivityFromFile = true;
    solver.resistivityFile = QStringLiteral("given.tfr");
    const VG& grid = *TS::instance().getVG();
    solver.writeFlowResistivityFile(grid, 1e-6, QStringLiteral("Copy"));
    EXPECT_EQ(readFile(project / "Copy.tfr"), "given bytes");
    solver.writeFlowResistivityFile(grid, 1e-6, QStringLiteral("Kept"));
    EXPECT_EQ(readFile(project / "Kept.tfr"), "kept bytes");

    solver.resistivityFile = QStringLiteral("absent.tfr");
    try {
        solver.writeFlowResistivityFile(grid, 1e-6, QStringLiteral("None"));
        FAIL() << "no error";
    } catch (const FileOpenError& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("Could not open file 'absent.tfr'."));
    }
    // The failed copy must not leave an empty or partial target behind.
    EXPECT_FALSE(fs::exists(project / "None.tfr"));
}

TEST_F(SolverRun, DensityFileScalesAndItsEntryCountIsChecked)
{
    QDir::setCurrent(QString::fromStdString(project.string()));
    // Writes a density file for the 4 x 3 x 10 grid with the same value in each entry. The header
    // keys are put in before the file is opened for writing. A failed ASSERT leaves only this
    // lambda, not the test that calls it.
    const auto writeDensity = [](const char* name, int entries, double value) {
        TufFile file(name);
        file.put("Nx", 4);
        file.put("Ny", 3);
        file.put("Nz", 10);
        file.put("NumberOfImages", "1");
        file.put("EntriesOfImages", static_cast<std::int32_t>(entries));
        file.put("Image1:Types", entries == 1 ? "double" : "double,double");
        std::FILE* stream = file.open(TufFile::writeMode);
        ASSERT_NE(stream, nullptr);
        for (int i = 0; i < 4 * 3 * 10 * entries; ++i)
            std::fwrite(&value, sizeof value, 1, stream);
        ASSERT_TRUE(file.close());
    };
    writeDensity("half.tsf", 1, 0.5);
    StokesSolver solver;
    solver.setMaterialPermeability(1, 1e-10, 1e-10, 1e-10);
    solver.loadDensity = true;
    solver.densityFile = QStringLiteral("half.tsf");
    // Half density gives exp(-5), about 0.0067, as the factor on the resistivity.
    EXPECT_DOUBLE_EQ(solver.densityFactor(0.5), std::exp(-5.0));
    solver.writeFlowResistivityFile(*TS::instance().getVG(), 1e-6, QStringLiteral("Dense"));
    TufFile tuf(QString::fromStdString((project / "Dense.tfr").string()));
    const std::vector<float> values = resistivities(1, tuf);
    // The factor is rounded to float before it is multiplied in double, and the expected value
    // repeats that order. The result is about 0.0067 * 184000 = 1240.
    EXPECT_FLOAT_EQ(values[1 + 4 * (1 + 3 * 1)],
                    static_cast<float>(static_cast<double>(static_cast<float>(std::exp(-5.0))) * 1.84e-5 / 1e-10));
    tuf.close();

    // Two doubles per voxel do not match the single density expected, so reading has to stop with
    // error code 3 and name the file.
    writeDensity("two.tsf", 2, 1.0);
    solver.densityFile = QStringLiteral("two.tsf");
    try {
        solver.writeFlowResistivityFile(*TS::instance().getVG(), 1e-6, QStringLiteral("Bad"));
        FAIL() << "no error";
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("Error reading two.tsf with error code 3"));
    }
}

}  // namespace
}  // namespace tessaro
