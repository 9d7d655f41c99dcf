#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/explicitjump/benchmark/FibreStructure.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

namespace fs = std::filesystem;

struct Finished
{
    int exitCode = -1;
    std::string output;
};

// Starts a program in the folder; mpirun takes the root, oversubscription
// and leak-check settings from this environment.
std::unique_ptr<QProcess> start(const fs::path& folder, const QString& program, const QStringList& arguments)
{
    auto started = std::make_unique<QProcess>();
    QProcess& process = *started;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    environment.insert("OMPI_MCA_rmaps_base_oversubscribe", "1");
    environment.insert("OMP_NUM_THREADS", "1");
    environment.insert("OMP_WAIT_POLICY", "PASSIVE");
    // The MPI library keeps allocations past its end.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return started;
}

Finished finish(QProcess& process)
{
    Finished finished;
    if (!process.waitForFinished(600000))
        return finished;
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.output = QString::fromUtf8(process.readAll()).toStdString();
    return finished;
}

Finished run(const fs::path& folder, const QString& program, const QStringList& arguments)
{
    return finish(*start(folder, program, arguments));
}

// "key value" lines of a results file.
std::vector<std::pair<std::string, std::string>> keyLines(const fs::path& file)
{
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(testing::readFile(file));
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos && blank > 0)
            lines.emplace_back(line.substr(0, blank), line.substr(line.find_first_not_of(' ', blank)));
    }
    return lines;
}

double resultOf(const fs::path& file, const std::string& key)
{
    for (const auto& [k, v] : keyLines(file))
        if (k == key)
            return std::stod(v);
    return 0.0;
}

// The keys of a results file, dates, times and memory aside.
std::set<std::string> stableKeys(const fs::path& file)
{
    std::set<std::string> keys;
    for (const auto& [k, v] : keyLines(file))
        if (k.find("Date") == std::string::npos && k.find("Time") == std::string::npos
            && k.find("Memory") == std::string::npos && k.find("Runtime") == std::string::npos)
            keys.insert(k);
    return keys;
}

// A flow-resistivity container over the n^3 structure: every third solid
// voxel permeable (1e11 per m^2 along all axes), the rest of the fibres
// impermeable, the pore free.
void writeResistivity(const fs::path& name, const std::vector<std::uint8_t>& voxels, std::int64_t n)
{
    TufFile tuf(name.string());
    tuf.setVersion("TFR1");
    tuf.put("Nx", std::to_string(n));
    tuf.put("Ny", std::to_string(n));
    tuf.put("Nz", std::to_string(n));
    tuf.put("Image1:Types", "float,float,float");
    tuf.put("EntriesOfImages", "3");
    tuf.put("Info:Viscosity", "1e-3");
    tuf.put("VoxelLength", "1e-6");
    std::FILE* file = tuf.open(TufFile::writeMode);
    ASSERT_NE(file, nullptr) << tuf.getErrorMessage();
    for (std::size_t l = 0; l < voxels.size(); ++l) {
        const float r = voxels[l] != 0 && l % 3 == 0 ? 1e11f : 0.0f;
        const float triple[3] = {r, r, r};
        std::fwrite(triple, sizeof(float), 3, file);
    }
    ASSERT_TRUE(tuf.close());
}

struct Case
{
    const char* name;
    const char* equation;
    const char* variant;
    bool brinkman;
    const char* axis;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MpiSerialAgreementTest : public ::testing::TestWithParam<Case>
{
};

// On a 24^3 random fibre structure, flow along x and z, the MPI program on 1,
// 2 and 4 processes stops on the permeability (relative change 1e-6 over 5
// check points) where the serial program does: within 1e-4 of it and within
// 1e-5 of each other, with the same result keys and VAP1 header keys and the
// same field within 1e-3 of the largest speed (numpy reading both files from
// their headers). Stokes SIMPLE and SIMPLEC, Navier-Stokes SIMPLE and
// Brinkman with a resistivity container.
TEST_P(MpiSerialAgreementTest, FibreStructureGivesTheSerialPermeabilityOnEveryProcessCount)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
        GTEST_SKIP() << "mpirun is not installed";
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not installed";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build looks for memory faults of the same runs on a
    // smaller box; the 24^3 comparison is the release build's. On 12 planes
    // the slabs are 3 planes thin and the pressure, which the permeability
    // test does not converge as far, differs by up to about 1 % of its
    // largest value.
    const std::int64_t n = 12;
    const char* pressureTolerance = "2e-2";
#else
    const std::int64_t n = 24;
    const char* pressureTolerance = "1e-3";
#endif
    const std::vector<std::uint8_t> voxels = benchmark::fibreStructure(n, 10);
    const Case& c = GetParam();
    const char* axis = c.axis;
        {
            const std::string name = std::string(c.name) + "_" + axis;
            const std::string key = std::string("PhysicalFlowPermeabilities") + (axis[0] == 'x' ? "X" : "Z");
            std::vector<fs::path> folders;
            std::vector<std::unique_ptr<QProcess>> running;
            for (int processes : {0, 1, 2, 4}) {
                const fs::path folder = testing::testDir() / (name + "_" + std::to_string(processes));
                fs::remove_all(folder);
                fs::create_directories(folder);
                benchmark::writeTst((folder / "s.tst").string(), voxels, static_cast<std::uint64_t>(n));
                std::string deck = std::string("Equation ") + c.equation + "\nDurozoZUVSolverType " + c.variant
                                   + "\nGeometryDescriptionFile s.tst\nFlowDirection " + axis
                                   + "\nStoppingToleranceType Permeability\nStoppingTolerance 1e-6\n"
                                     "NumberOfCheckPoints 5\nMaxIterationNumber 20000\nUseMaxIterations true\n"
                                     "VoxelLength 1e-6\nPhysicalViscosity 1e-3\nPhysicalDensity 1000\n"
                                     "PressureDifference 0.2\nOutputPrecisionFloat 1\nSolutionOutputFile out.vap\n"
                                     "ResultsFileName results.txt\nNumberOfProcesses "
                                   + std::to_string(std::max(processes, 1)) + "\n";
                if (c.brinkman) {
                    writeResistivity(folder / "k.tfr", voxels, n);
                    deck += "FlowResistivityFile k.tfr\nKappaAverageType HARMONIC\n";
                }
                testing::writeFile(folder / "d.pde", deck);
                // The four runs go side by side; no job binds its ranks, so
                // they do not pile onto the same cores.
                running.push_back(
                    processes == 0
                        ? start(folder, QString::fromUtf8(TESSARO_PDESOLVER_PROGRAM), {"d.pde"})
                        : start(folder, QStringLiteral("mpirun"),
                                {"--bind-to", "none", "-np", QString::number(processes),
                                 QString::fromUtf8(TESSARO_PDESOLVER_MPI_PROGRAM), "d.pde"}));
                folders.push_back(folder);
            }
            for (std::size_t i = 0; i < running.size(); ++i) {
                const Finished done = finish(*running[i]);
                ASSERT_EQ(done.exitCode, 0) << folders[i] << ":\n" << done.output;
                EXPECT_EQ(resultOf(folders[i] / "results.txt", "StoppingCriteriaFlag"), 0.0) << folders[i];
                EXPECT_EQ(done.output.find("No flow path"), std::string::npos) << folders[i];
            }
            const double serial = resultOf(folders[0] / "results.txt", key);
            const double one = resultOf(folders[1] / "results.txt", key);
            EXPECT_GT(serial, 1e-14);
            for (std::size_t i = 1; i < folders.size(); ++i) {
                SCOPED_TRACE(folders[i].filename().string());
                const double k = resultOf(folders[i] / "results.txt", key);
                EXPECT_NEAR(k, serial, 1e-4 * serial);
                EXPECT_NEAR(k, one, 1e-5 * one);
                EXPECT_EQ(stableKeys(folders[i] / "results.txt"), stableKeys(folders[0] / "results.txt"));
                const Finished check =
                    run(folders[i], QString::fromUtf8(TESSARO_PYTHON),
                        {QString::fromUtf8(TESSARO_SOURCE_DIR) + "/tools/pdesolver/mpi/program/tests/vap_agree.py",
                         QString::fromStdString((folders[0] / "out.vap").string()), "out.vap", "1e-3", pressureTolerance});
                EXPECT_EQ(check.exitCode, 0) << check.output;
            }
        }
}

// 8 x 6 x 16 voxels with a solid layer across the flow (z = 3 to 12): the
// fluid stands still. Stopped on the permeability's relative change, which
// never settles on a zero permeability, the run ends on 1, 2 and 3
// processes once the residual has settled, with the permeability zero to
// rounding (the voxel length squared is 1e-12 m^2).
TEST(MpiBlockedStructureTest, EndsWithZeroPermeabilityOnEveryProcessCount)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
        GTEST_SKIP() << "mpirun is not installed";
    std::string structure = "8 6 16\n";
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 6; ++y) {
            for (int z = 0; z < 16; ++z)
                structure += z >= 3 && z <= 12 ? "1 " : "0 ";
            structure += "\n";
        }
    std::vector<fs::path> folders;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int processes : {1, 2, 3}) {
        const fs::path folder = testing::testDir() / ("blocked_" + std::to_string(processes));
        fs::remove_all(folder);
        fs::create_directories(folder);
        testing::writeFile(folder / "s.leS", structure);
        testing::writeFile(folder / "d.pde",
                           "Equation STOKES_DUROZOZUV\nGeometryDescriptionFile s.leS\nFlowDirection z\n"
                           "StoppingToleranceType Permeability\nStoppingTolerance 1e-3\nMaxIterationNumber 100000\n"
                           "VoxelLength 1e-6\nPhysicalViscosity 1e-3\nPhysicalDensity 1000\nPressureDifference 0.2\n"
                           "SolutionOutputFile out.vap\nResultsFileName results.txt\nNumberOfProcesses "
                               + std::to_string(processes) + "\n");
        running.push_back(start(folder, QStringLiteral("mpirun"),
                                {"--bind-to", "none", "-np", QString::number(processes),
                                 QString::fromUtf8(TESSARO_PDESOLVER_MPI_PROGRAM), "d.pde"}));
        folders.push_back(folder);
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
        SCOPED_TRACE(folders[i].filename().string());
        QProcess& process = *running[i];
        // A run that goes on is the fault: it is ended, not waited for.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the run did not end";
            continue;
        }
        const std::string output = QString::fromUtf8(process.readAll()).toStdString();
        ASSERT_EQ(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, 0) << output;
        EXPECT_NE(output.find("No flow path: "), std::string::npos) << output;
        EXPECT_EQ(resultOf(folders[i] / "results.txt", "StoppingCriteriaFlag"), 0.0);
        EXPECT_GT(resultOf(folders[i] / "results.txt", "Iterations"), 100.0);
        EXPECT_LT(std::fabs(resultOf(folders[i] / "results.txt", "PhysicalFlowPermeabilitiesZ")), 1e-24);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FlowVariants, MpiSerialAgreementTest,
    ::testing::Values(Case{"StokesX", "STOKES_DUROZOZUV", "SIMPLE", false, "x"},
                      Case{"StokesZ", "STOKES_DUROZOZUV", "SIMPLE", false, "z"},
                      Case{"SimplecX", "STOKES_DUROZOZUV", "SIMPLEC", false, "x"},
                      Case{"SimplecZ", "STOKES_DUROZOZUV", "SIMPLEC", false, "z"},
                      Case{"NavierStokesX", "NAVIERSTOKES_DUROZOZUV", "SIMPLE", false, "x"},
                      Case{"NavierStokesZ", "NAVIERSTOKES_DUROZOZUV", "SIMPLE", false, "z"},
                      Case{"BrinkmanX", "STOKES_BRINKMAN_DUROZOZUV", "SIMPLE", true, "x"},
                      Case{"BrinkmanZ", "STOKES_BRINKMAN_DUROZOZUV", "SIMPLE", true, "z"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tessaro::pdesolver::mpi
