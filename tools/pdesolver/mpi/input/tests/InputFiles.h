#pragma once

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tessaro::pdesolver::mpi::testfiles {

// Only rank 0 reads input files: it alone writes them, in its own folder.
inline void writeOnRoot(const std::string& name, const std::string& bytes)
{
    if (worldRank() == 0)
        testing::writeFile(testing::testDir() / name, bytes);
    MPI_Barrier(MPI_COMM_WORLD);
}

// "thrown:" and the text every process gets from a collective error; "" when
// none was thrown.
template <typename F>
std::string collectiveErrorOf(F&& f)
{
    try {
        f();
    } catch (const CollectiveError& error) {
        return std::string("thrown:") + error.what();
    }
    return "";
}

template <typename T>
void appendLittleEndian(std::string& s, T value)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T)); // the build machine is little-endian, as the files are
    s.append(reinterpret_cast<const char*>(b), sizeof(T));
}

} // namespace tessaro::pdesolver::mpi::testfiles
