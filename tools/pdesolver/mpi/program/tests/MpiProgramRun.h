#pragma once

// Helpers of the MPI program's tests: a folder that rank 0 makes and every
// process knows, the program body run in it on every process, and a key of
// a results file.

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"

#include <mpi.h>

#include <filesystem>
#include <string>

namespace tessaro::pdesolver::mpi::testing {

// The value of "key value" on a line of its own, empty when absent.
inline std::string valueOf(const std::string& text, const std::string& key)
{
    std::size_t at = 0;
    while ((at = text.find(key + " ", at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            const std::size_t start = text.find_first_not_of(' ', at + key.size());
            return text.substr(start, text.find('\n', start) - start);
        }
        at += key.size();
    }
    return {};
}

// The NumberOfProcesses value of a deck for this job, as the launcher writes it.
inline std::string jobProcesses()
{
    return std::to_string(worldSize());
}

// Rank 0's fresh folder, known to every process.
inline std::string sharedFolder(const std::string& name)
{
    namespace fs = std::filesystem;
    std::string path;
    if (worldRank() == 0) {
        const fs::path folder = tessaro::testing::testDir() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = fs::absolute(folder).string();
    }
    int length = static_cast<int>(path.size());
    MPI_Bcast(&length, 1, MPI_INT, 0, MPI_COMM_WORLD);
    path.resize(static_cast<std::size_t>(length));
    MPI_Bcast(path.data(), length, MPI_CHAR, 0, MPI_COMM_WORLD);
    return path;
}

// Every process runs the program body on folder/d.pde in that folder, as
// mpirun started there would.
inline int runInFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    std::string program = "TS2017PdeSolver64MsMpi";
    std::string deck = (fs::path(folder) / "d.pde").string();
    char* argv[] = {program.data(), deck.data(), nullptr};
    const int code = runMpiPdeSolverRanks(2, argv);
    fs::current_path(before);
    return code;
}

} // namespace tessaro::pdesolver::mpi::testing
