/*
 * Checks the round trip of a solution field through a raw file: written once, overwritten in
 * memory, then read back over the same field. A StoredCopies record carries the file names, the
 * unwritten flag and the state between the two calls, so the write has to come before the reload.
 * The second test drives three file failures to a fatal exit and matches the message.
 */
#include "tools/fftsolver/kernels/HyperelasticKernels.h"

#include "tools/fftsolver/images/Vector.h"
#include "tools/fftsolver/images/tests/FatalExit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using namespace tessaro::fft;
using kernels::ElasticityHyperelasticityImage;
using kernels::StoredCopies;

// Reads unformatted bytes, so none is skipped as white space. A file that can't be opened gives an
// empty vector, which the caller's size check catches.
std::vector<char> bytesOf(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first copy is the field's raw doubles; a residual written over the
// field is replaced by the solution again, and the state says so.
TEST(StoredCopiesTest, FirstCopyIsWrittenRawAndReloadedOverTheResidual)
{
    Vector<double> field(37, "solution");
    for (std::uint64_t n = 0; n < field.size(); ++n)
        field[n] = std::sin(0.7 * double(n)) * 1e5 + 1.0 / 3.0;
    // Copied now because the field itself is overwritten further down.
    const std::vector<double> solution(field.data(), field.data() + field.size());

    StoredCopies copies;
    copies.firstFile = "storedFirst.raw";
    copies.secondFile = "storedSecond.raw";
    ASSERT_TRUE(copies.firstUnwritten);
    ElasticityHyperelasticityImage::writeFirstStoredCopy(field, copies);
    EXPECT_FALSE(copies.firstUnwritten);
    const std::vector<char> bytes = bytesOf("storedFirst.raw");
    // Has to stop the test on a mismatch: the memcmp below reads this many bytes from the buffer.
    ASSERT_EQ(bytes.size(), 37 * sizeof(double));
    EXPECT_EQ(std::memcmp(bytes.data(), solution.data(), bytes.size()), 0);

    field.fill(-2.5);  // the residual
    // A value other than 0, so that the 0 expected below must come from the reload.
    copies.state = 2;
    EXPECT_TRUE(ElasticityHyperelasticityImage::reloadFirstStoredCopy(field, copies));
    EXPECT_EQ(copies.state, 0);
    EXPECT_EQ(std::vector<double>(field.data(), field.data() + field.size()), solution);
    EXPECT_FALSE(std::ifstream("storedSecond.raw").good());  // the second copy is the field's own business
}

TEST(StoredCopiesTest, MissingShortOrUnwritableFilesEndTheRun)
{
    Vector<double> field(8, 1.0, "solution");
    StoredCopies copies;
    copies.firstFile = "never-written.raw";
    EXPECT_FATAL_EXIT(ElasticityHyperelasticityImage::reloadFirstStoredCopy(field, copies),
                      "^File never-written.raw can not be opened\n$");
    // Eight bytes are one double where the field needs eight: the file opens, but the read falls
    // short. The temporary stream closes at the end of the statement, so the bytes are on file
    // before the reload.
    std::ofstream("short.raw", std::ios::binary).write("\0\0\0\0\0\0\0\0", 8);
    copies.firstFile = "short.raw";
    EXPECT_FATAL_EXIT(ElasticityHyperelasticityImage::reloadFirstStoredCopy(field, copies),
                      "^Failed to read the file short.raw\n$");
    copies.firstFile = "no-such-folder/first.raw";
    EXPECT_FATAL_EXIT(ElasticityHyperelasticityImage::writeFirstStoredCopy(field, copies),
                      "^File no-such-folder/first.raw can not be opened\n$");
}

}  // namespace
