/*
 * Checks the resident memory figure in two ways: the statm parser on fixed texts, then the live
 * reading against the kernel's VmRSS and against a block the test allocates and fills. The live
 * checks allow some slack because other memory of the process may change between readings.
 */
#include "tools/fftsolver/kernels/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using tessaro::fft::workingSetBytes;
using tessaro::fft::workingSetBytesFromStatm;

TEST(ProcessMemoryTest, ParsesResidentPagesOfStatm)
{
    struct Case { const char* text; std::uint64_t pageSize; std::uint64_t bytes; };
    // The second field times the page size is the result: 300 pages of 4096 bytes give 1228800.
    // Text that can't be used gives 0, as does 2^64 - 1 pages, which fits 64 bits until
    // multiplied.
    const Case cases[] = {
        {"2000 300 100 10 0 500 0\n", 4096, 300ull * 4096},
        {"2000 300", 65536, 300ull * 65536},
        {"7 0 0 0 0 0 0", 4096, 0},
        {"", 4096, 0},
        {"2000", 4096, 0},          // resident field missing
        {"2000 x 100", 4096, 0},    // not a number
        {"1 18446744073709551615 0", 4096, 0},  // product overflows
    };
    for (const Case& c : cases)
        EXPECT_EQ(workingSetBytesFromStatm(c.text, c.pageSize), c.bytes) << '"' << c.text << '"';
}

// VmRSS of /proc/self/status, in bytes: the kernel's own report of the
// same figure, written in KB.
std::uint64_t vmRssBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number starts after the six characters of the label; stoull skips the blanks before it
    // and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

TEST(ProcessMemoryTest, ReadsThisProcessAndSeesTouchedMemory)
{
    const std::uint64_t before = workingSetBytes();
    const std::uint64_t reference = vmRssBytes();
    ASSERT_GT(before, 0u);
    ASSERT_GT(reference, 0u);
    // Read at slightly different times: allow 2 MiB of drift.
    EXPECT_NEAR(static_cast<double>(before), static_cast<double>(reference), 2.0 * (1 << 20));

    constexpr std::size_t size = std::size_t(64) << 20;
    std::unique_ptr<char[]> block(new char[size]);
    // Fresh pages generally become resident only once written, so allocating alone might not raise
    // the figure.
    std::memset(block.get(), 1, size);
    const std::uint64_t after = workingSetBytes();
    // Of the 64 MiB at least 60 must show.
    EXPECT_GE(after, before + size - (std::uint64_t(4) << 20));
    EXPECT_EQ(block[size - 1], 1);
}

}  // namespace
