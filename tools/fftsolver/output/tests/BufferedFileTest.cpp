#include "tools/fftsolver/output/BufferedFile.h"

#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::fft {
namespace {

using testing::contents;

// Writes of every size around the 1 MiB buffers (text and bytes mixed)
// reach the file whole and in order, whichever thread writes them.
TEST(BufferedFile, WritesEveryByteInOrder)
{
    std::string expected;
    {
        BufferedFile file("big.bin");
        ASSERT_TRUE(file.is_open());
        std::uint32_t state = 1;
        for (const std::size_t size : {std::size_t(1), std::size_t(7), std::size_t(1) << 20, std::size_t(65535),
                                       (std::size_t(1) << 20) + 3, std::size_t(3) << 20, std::size_t(12)}) {
            std::string chunk(size, '\0');
            for (char& c : chunk) {
                state = state * 1664525u + 1013904223u;
                c = static_cast<char>(state >> 24);
            }
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            file << "|" << size << "|";
            expected += chunk + "|" + std::to_string(size) + "|";
        }
        file.close();
        EXPECT_FALSE(file.fail());
    }
    EXPECT_EQ(contents("big.bin"), expected);
    // A small file is complete at close too, and a second open truncates.
    BufferedFile file("big.bin");
    file << "short";
    file.close();
    EXPECT_FALSE(file.fail());
    EXPECT_EQ(contents("big.bin"), "short");
}

// A file that cannot be opened, or whose writes fail, is reported: not open
// and failed, or failed after close.
TEST(BufferedFile, ReportsFilesThatCannotBeWritten)
{
    BufferedFile missing("no/such/folder/file.bin");
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
    if (std::filesystem::exists("/dev/full")) {
        BufferedFile full("/dev/full");
        ASSERT_TRUE(full.is_open());
        const std::string chunk(3 << 20, 'x');
        full.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        full.close();
        EXPECT_TRUE(full.fail());
    }
}

}  // namespace
}  // namespace tessaro::fft
