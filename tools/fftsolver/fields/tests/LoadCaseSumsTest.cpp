// The case sums' dual of a strain under plain isotropic laws, formed from the
// stiffness entries instead of the law's call: the same bits as the field's
// own law dual, and refused where a law is anything else.

#include "tools/fftsolver/fields/LoadCaseSums.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::SchemeGrid;

// Three laws far apart in stiffness and Poisson ratio, in a grid of every
// colour; strains over many magnitudes and both signs, where a product or
// sum taken in another order changes low bits.
TEST(LoadCaseSumsTest, IsotropicDualIsTheLawDualBitForBit)
{
    const auto keywords = keywordsOf("input:Scheme Basic\n");
    SchemeGrid g(5, 3, 7);
    g.laws.push_back(isotropic(1.0, 0.3));
    g.laws.push_back(isotropic(100.0, 0.2));
    g.laws.push_back(isotropic(0.37, 0.4999));
    for (std::uint64_t i = 0; i < g.nx; ++i)
        for (std::uint64_t j = 0; j < g.ny; ++j)
            for (std::uint64_t k = 0; k < g.nz; ++k)
                g.at(i, j, k) = static_cast<unsigned char>((i + 2 * j + 3 * k) % 3);
    g.finish(*keywords);
    auto field = g.field(*keywords);
    auto& strain = dynamic_cast<StrainStressImage&>(*field);

    std::vector<IsotropicRowEntries> table;
    ASSERT_TRUE(plainIsotropicStiffness(g.context, table));
    std::mt19937_64 random(94);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 3);
    std::uint64_t differing = 0;
    for (std::uint64_t i = 0; i < g.nx; ++i)
        for (std::uint64_t j = 0; j < g.ny; ++j)
            for (std::uint64_t k = 0; k < g.nz; ++k)
                for (int repeat = 0; repeat < 40; ++repeat) {
                    double e[6];
                    for (double& v : e)
                        v = mantissa(random) * std::ldexp(1.0, exponent(random));
                    double expected[6], got[6];
                    strain.materialResponseWithIncrementAtVoxel(g.context, 0, i, j, k, e, expected);
                    isotropicStress(table[g.at(i, j, k)], e, got);
                    ASSERT_EQ(std::memcmp(expected, got, sizeof got), 0)
                        << "voxel " << i << " " << j << " " << k << " colour " << int(g.at(i, j, k));
                    // The naive sum in another order: the data must be able to tell.
                    const IsotropicRowEntries& c = table[g.at(i, j, k)];
                    if (c.normal[0] * e[0] + (c.normal[1] * e[1] + c.normal[2] * e[2]) != got[0])
                        ++differing;
                }
    EXPECT_GT(differing, 0u);
}

TEST(LoadCaseSumsTest, IsotropicTableRefusesOtherLaws)
{
    const auto keywords = keywordsOf("input:Scheme Basic\n");
    // The same stiffness through a derived class, which may answer otherwise.
    struct Derived : IsotropicLinearElasticMaterial
    {
        bool isSoft() const override { return false; }
    };
    SchemeGrid g(2, 2, 2);
    g.laws.push_back(isotropic(1.0, 0.3));
    auto derived = std::make_unique<Derived>();
    derived->setLameParameters(0.5, 0.8);
    g.laws.push_back(std::move(derived));
    g.at(1, 1, 1) = 1;
    g.finish(*keywords);
    std::vector<IsotropicRowEntries> table;
    EXPECT_FALSE(plainIsotropicStiffness(g.context, table));
    // A colour outside the present ones still answers its voxels (a
    // composite voxel's law).
    g.context.presentColours = {0};
    EXPECT_FALSE(plainIsotropicStiffness(g.context, table));
    // Colours without a law do not count.
    g.context.laws[1] = nullptr;
    EXPECT_TRUE(plainIsotropicStiffness(g.context, table));
}

// The stored duals' transfers: each thread writing its own range of the
// file in parts whose last one is short, then reading it back in parts of
// another size, give the values' bytes on one thread and on four; a range
// past the file's end (a short read) and a full device fail naming the file.
TEST(LoadCaseSumsTest, TransfersInPartsKeepTheBytesAndReportFailures)
{
    const std::string name = (tessaro::testing::testDir() / "parts.dual").string();
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> values(6 * 1237);
    for (double& v : values)
        v = value(random);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
#pragma omp parallel num_threads(threads)
        {
            const Block b = staticBlock(0, values.size(), omp_get_thread_num(), omp_get_num_threads());
            // 1000 bytes a part: no range is a whole number of parts.
            transferInParts(fd, name, reinterpret_cast<char*>(values.data() + b.begin),
                            (b.end - b.begin) * sizeof(double), b.begin * sizeof(double), true, 1000);
        }
        const std::string bytes = tessaro::testing::readFile(name);
        ASSERT_EQ(bytes.size(), values.size() * sizeof(double));
        EXPECT_EQ(std::memcmp(bytes.data(), values.data(), bytes.size()), 0);
        std::vector<double> back(values.size(), 0.0);
        transferInParts(fd, name, reinterpret_cast<char*>(back.data()), back.size() * sizeof(double), 0, false, 4096);
        EXPECT_EQ(std::memcmp(back.data(), values.data(), bytes.size()), 0);
        try {
            transferInParts(fd, name, reinterpret_cast<char*>(back.data()), back.size() * sizeof(double), 8, false);
            ADD_FAILURE() << "a read past the end of the file went unreported";
        } catch (const KernelFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), "Failed to read the file " + name);
        }
        ::close(fd);
    }
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    try {
        transferInParts(full, "case.dual", reinterpret_cast<char*>(values.data()), values.size() * sizeof(double), 0,
                        true);
        ADD_FAILURE() << "a failed write went unreported";
    } catch (const KernelFailure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Failed to write the file case.dual");
    }
    ::close(full);
}

// A case's own dual written by plain calls and through the mapping: the
// same file bytes and the same record, on one thread and on four, on an
// odd grid whose slices the threads share unevenly.
TEST(LoadCaseSumsTest, OwnDualByCallsAndThroughTheMappingAgree)
{
    const auto keywords = keywordsOf("input:Scheme Basic\noutput:ComputeAllLoadCases 1\n"
                                     "input:MacroscopicLoad 0,0,0,0,0,0\n");
    SchemeGrid g(7, 5, 6);
    g.laws.push_back(isotropic(1.0, 0.3));
    g.laws.push_back(isotropic(100.0, 0.2));
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (unsigned char& c : g.colours)
        c = value(random) > 0.2 ? 1 : 0;
    g.finish(*keywords);
    auto field = g.field(*keywords);
    for (std::uint64_t e = 0; e < field->size(); ++e)
        field->data()[e] = value(random);
    const std::string folder = tessaro::testing::testDir().string();
    const int threads = omp_get_max_threads();
    std::string first;
    for (int t : {1, 4})
        for (std::uint64_t limit : {std::uint64_t(1) << 40, std::uint64_t(1)}) {
            SCOPED_TRACE(::testing::Message() << t << " threads, " << (limit == 1 ? "mapped" : "plain calls"));
            omp_set_num_threads(t);
            LoadCaseSums::setPlainWriteLimit(limit);
            const std::string stem = folder + "/road" + std::to_string(t) + std::to_string(limit == 1);
            LoadCaseSums sums(*keywords, [&](int k) { return stem + "_" + std::to_string(k); });
            sums.addCase(dynamic_cast<ElasticityImage&>(*field), g.context, 0);
            const std::string bytes = tessaro::testing::readFile(sums.dualFile(0));
            ASSERT_EQ(bytes.size(), field->voxelCount() * 6 * sizeof(double));
            std::string record = tessaro::testing::readFile(sums.recordFile(0));
            if (first.empty())
                first = bytes + record;
            EXPECT_TRUE(bytes + record == first);
        }
    LoadCaseSums::setPlainWriteLimit(0);
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace tessaro::fft
