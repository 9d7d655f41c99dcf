#include "tools/adaptivesolver/setup/ParallelDomain.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::Ramix {
namespace {

TEST(ParallelDomainTest, BlocksShrinkUntilADiagonalClassHoldsTwiceTheThreads)
{
    struct Case {
        const char* domain;
        std::uint64_t threads;
        const char* partition;
        const char* cube;
    };
    const Case cases[] = {
        {"(0,0,0)(100,100,100)", 1, "(0,0,0)(1,1,1)", "(0,0,0)(1,1,1)"},
        // Edge 64 gives 4, edge 32 gives 7 (the fourth layer is mostly outside), edge 16 reaches 8.
        {"(0,0,0)(100,100,100)", 4, "(0,0,0)(7,7,7)", "(0,0,0)(8,8,8)"},
        {"(0,0,0)(64,64,64)", 4, "(0,0,0)(4,4,4)", "(0,0,0)(4,4,4)"},
        {"(0,0,0)(1,1,1)", 8, "(0,0,0)(1,1,1)", "(0,0,0)(1,1,1)"},
        // Blocks of single voxels end the halving.
        {"(0,0,0)(2,1,1)", 8, "(0,0,0)(2,1,1)", "(0,0,0)(2,2,2)"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        const Box part = parallelDomain(fromString<Box>(c.domain), c.threads);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(toString(part), c.partition) << c.domain << " " << c.threads;
        EXPECT_EQ(out, std::string("parallel_domain ") + c.partition + "\nparallel_domain_ceil_pow " + c.cube + "\n");
    }
}

TEST(ParallelDomainTest, NestedPointVisitTakesTheFirstAxisOutermost)
{
    std::string visited;
    std::array<int, 3> point{};
    constexpr int order[3] = {2, 0, 1};
    forEachPointNested(std::array<int, 3>{0, 5, 1}, std::array<int, 3>{2, 7, 2}, order, point,
                       [&](const std::array<int, 3>& p) {
                           visited += std::to_string(p[0]) + std::to_string(p[1]) + std::to_string(p[2]) + " ";
                       });
    EXPECT_EQ(visited, "051 061 151 161 ");
    // An empty axis visits nothing.
    int calls = 0;
    forEachPointNested(std::array<int, 3>{0, 0, 0}, std::array<int, 3>{3, 0, 3}, order, point,
                       [&](const std::array<int, 3>&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tessaro::Ramix
