// main() of the MPI test executables: every rank runs all tests in its own
// private folder; the job fails when any rank fails or when it does not have
// the rank count its ctest entry asks for (--expected-ranks=N).

#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    tessaro::setLogRank(rank);
    ::testing::InitGoogleTest(&argc, argv);

    int code = 0;
    const char* expected = "--expected-ranks=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], expected, std::strlen(expected)) == 0 &&
            std::atoi(argv[i] + std::strlen(expected)) != size) {
            std::fprintf(stderr, "The job has %d ranks, not %s\n", size, argv[i] + std::strlen(expected));
            code = 1;
        }
    }
    if (code == 0)
        code = tessaro::testing::runInPrivateTestDir([] { return RUN_ALL_TESTS(); });

    int worst = 0;
    MPI_Allreduce(&code, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    MPI_Finalize();
    return worst;
}
