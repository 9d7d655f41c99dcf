// The homogenisation of an unloaded linear run taken from each load case's
// field in memory: the matrices of the stored-solution homogenisation (which
// a run with per-case field files still takes), no stored solution per case,
// and a stopped run that resumes from the cases' records.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::kLaminatePhases;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::runProgramStoppedAt;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeSphereComposite;

const char* const kCaseKeys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                              "input:StoppingTolerance 1e-6\ninput:MaxIterationNumber 2000\n"
                              "output:WriteEffectiveMatrix 1\noutput:EquivalencePrinciple EnergyAndStrain\n";

// Largest entry difference relative to the largest entry of b.
double relativeDifference(const Matrix6& a, const Matrix6& b)
{
    return (a - b).cwiseAbs().maxCoeff() / b.cwiseAbs().maxCoeff();
}

fs::path compositeRun(const std::string& name, const std::string& keys, const std::string& threads = "2")
{
    fs::remove_all(name);
    const fs::path folder = twoPhaseRun(name, "VOX", threads, kLaminatePhases, keys + kCaseKeys);
    writeSphereComposite(folder / "structure.tst", 12, 0.30);
    return folder;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Per-case VTI output keeps the stored solutions (the writers reload the
// case's field from them); the same run without it takes the sums from
// memory. Both give the same matrices for every formulation, load kind,
// window and case list, the per-case files are written and read, and the
// run without them leaves nothing of its cases behind.
TEST(CaseSumsProgram, MatricesWithAndWithoutCaseFieldFilesAgree)
{
    const struct
    {
        const char* name;
        const char* keys;
        std::vector<const char*> matrices;
        int vtiFiles;
    } cases[] = {
        {"strain", "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain", "Matrix:Compliance:Strain"},
         6},
        {"stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                   "output:ComputeAllLoadCases 1\n",
         {"Matrix:Compliance:Energy", "Matrix:Stiffness:Energy", "Matrix:Compliance:Strain", "Matrix:Stiffness:Strain"},
         6},
        {"stressload", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Stress\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6},
        // Mixed control: the strain-controlled components of the list, the
        // others stress-controlled, every case unloaded.
        {"mixedload", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ\n"
                      "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6},
        {"windowcases", "output:ComputeLoadCaseList 1 4 6\ninput:UseSubvolumeForHomogenization 1\n"
                        "input:SubvolumeForHomogenizationSizeX 0.5\ninput:SubvolumeForHomogenizationSizeY 0.75\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path stored = compositeRun(std::string("sums-stored-") + c.name,
                                             std::string(c.keys) +
                                                 "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName case.vti\n");
        const fs::path memory = compositeRun(std::string("sums-memory-") + c.name, c.keys);
        fs::copy_file(stored / "structure.tst", memory / "structure.tst", fs::copy_options::overwrite_existing);
        ASSERT_EQ(runProgram(stored, {(stored / "deck.pde").string()}), 0) << readFile(stored / "error.txt");
        ASSERT_EQ(runProgram(memory, {(memory / "deck.pde").string()}), 0) << readFile(memory / "error.txt");
        const auto a = matricesOf(readFile(stored / "matrix.krf"));
        const auto b = matricesOf(readFile(memory / "matrix.krf"));
        for (const char* key : c.matrices) {
            ASSERT_TRUE(a.count(key) && b.count(key)) << key << "\n" << readFile(memory / "matrix.krf");
            EXPECT_GT(b.at(key).cwiseAbs().maxCoeff(), 0.1) << key;
            EXPECT_LT(relativeDifference(b.at(key), a.at(key)), 1e-12) << key;
        }
        int vti = 0;
        for (const std::string& name : namesIn(stored))
            if (name.size() > 4 && name.substr(name.size() - 4) == ".vti") {
                ++vti;
                tessaro::fft::VtiReader reader((stored / name).string());
                reader.readField("StrainXX");
                EXPECT_TRUE(std::isfinite(reader.getValue<double>(0, 3, 4, 5))) << name;
            }
        EXPECT_EQ(vti, c.vtiFiles);
        for (const std::string& name : namesIn(memory))
            for (const char* kind : {".zuz", ".vti", ".finished", ".sums", ".dual"})
                EXPECT_EQ(name.find(kind), std::string::npos) << name;
    }
}

// Started, stopped by the stop file while it solves case 4 and started again:
// the stopped run keeps markers and records of cases 1 to 3, and the duals
// the later cases pair with, but no stored solution; the resumed run skips
// the cases with a record, solves one whose record is gone again and writes
// the uninterrupted run's matrices.
TEST(CaseSumsProgram, StoppedRunResumesFromTheCaseRecords)
{
    const std::string keys = "input:Solution:PlannerFlag Measure\noutput:ComputeAllLoadCases 1\n"
                             "input:StoppingTolerance 1e-12\n";
    const fs::path whole = compositeRun("sums-whole", keys);
    ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");
    const fs::path folder = compositeRun("sums-stopped", keys);
    fs::copy_file(whole / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
    bool stopped = false;
    EXPECT_EQ(runProgramStoppedAt(folder, {(folder / "deck.pde").string()}, "Loadcase = 4", stopped), 0);
    ASSERT_TRUE(stopped);
    int markers = 0, records = 0, duals = 0;
    for (const std::string& name : namesIn(folder)) {
        markers += name.size() > 9 && name.substr(name.size() - 9) == ".finished";
        records += name.size() > 5 && name.substr(name.size() - 5) == ".sums";
        duals += name.size() > 5 && name.substr(name.size() - 5) == ".dual";
        EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".zuz") << name;
    }
    ASSERT_EQ(markers, 3) << readFile(folder / "stdout.txt").substr(0, 2000);
    EXPECT_EQ(records, 3);
    // Case 4 may have stored its dual before the stop took it.
    EXPECT_GE(duals, 3);
    EXPECT_FALSE(fs::exists(folder / "matrix.krf"));

    // Case 2 loses its record: it is solved again, cases 1 and 3 are not.
    fs::path record;
    for (const std::string& name : namesIn(folder))
        if (name.find("_yy") != std::string::npos && name.size() > 5 && name.substr(name.size() - 5) == ".sums")
            record = folder / name;
    ASSERT_FALSE(record.empty());
    fs::remove(record);
    fs::remove(folder / "stop");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "stdout.txt");
    EXPECT_EQ(log.find("Loadcase = 1\n"), std::string::npos);
    EXPECT_NE(log.find("Loadcase = 2\n"), std::string::npos);
    EXPECT_EQ(log.find("Loadcase = 3\n"), std::string::npos);
    EXPECT_NE(log.find("Loadcase = 4\n"), std::string::npos);
    const auto resumed = matricesOf(readFile(folder / "matrix.krf"));
    const auto reference = matricesOf(readFile(whole / "matrix.krf"));
    for (const char* key : {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}) {
        ASSERT_TRUE(resumed.count(key) && reference.count(key)) << key;
        EXPECT_LT(relativeDifference(resumed.at(key), reference.at(key)), 1e-12) << key;
    }
    for (const std::string& name : namesIn(folder))
        for (const char* kind : {".zuz", ".finished", ".sums", ".dual"})
            EXPECT_EQ(name.find(kind), std::string::npos) << name;
}

}  // namespace
