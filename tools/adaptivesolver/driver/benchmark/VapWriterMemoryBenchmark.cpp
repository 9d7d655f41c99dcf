// The velocity/pressure writer's peak memory. Per size n (default 64, 128
// and 256), in a process of its own, a uniform periodic tree of n^3 voxel
// cells is written to a velocity/pressure file; the growth of the peak
// resident set during the write (VmHWM after it less VmRSS before it, with
// free heap handed back first and the peak reset through clear_refs) is
// set against the slab buffer of the plan - the largest slab box and its
// extra layer, 16 bytes a cell - and against the size of the file. Blocks
// of 128 KiB and more are mapped afresh, so that the buffer's pages count.
// The kernel keeps its resident counts per CPU in batches, off by up to a
// few MiB on many cores: the 1 MiB buffer of 64^3 shows only roughly.
// Meant: the growth about one slab plus one layer, whatever the file size.
// usage: tessaro_ramixvap_benchmark [sizes, comma separated] [threads] [voxel limit of a slab]

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"
#include "tools/adaptivesolver/driver/benchmark/SweepRates.h"
#include "tools/adaptivesolver/driver/benchmark/UniformTree.h"

#include "tools/adaptivesolver/driver/WriteVap.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using namespace tessaro::Ramix;
using benchmark::Clock;
using benchmark::seconds;
using benchmark::UniformTree;

constexpr double MiB = 1024.0 * 1024.0;

// A line of /proc/self/status in bytes; -1 when missing.
double statusBytes(const char* key)
{
    std::FILE* in = std::fopen("/proc/self/status", "r");
    if (in == nullptr) {
        return -1.0;
    }
    double bytes = -1.0;
    char line[256];
    const std::size_t length = std::strlen(key);
    while (std::fgets(line, sizeof(line), in) != nullptr) {
        if (std::strncmp(line, key, length) == 0 && line[length] == ':') {
            bytes = 1024.0 * std::strtod(line + length + 1, nullptr);
        }
    }
    std::fclose(in);
    return bytes;
}

// The peak resident set back to the current one; false when refused.
bool resetPeak()
{
    std::FILE* out = std::fopen("/proc/self/clear_refs", "w");
    if (out == nullptr) {
        return false;
    }
    const bool put = std::fputs("5", out) >= 0;
    return std::fclose(out) == 0 && put;
}

// Swallows the writer's log lines without keeping them in memory.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The bytes of the largest slab buffer: a slab box of the plan with the
// layer above it (none when the slab is the whole box), 16 bytes a cell.
std::uint64_t slabBufferBytes(const NarrowTree& tree, std::uint64_t voxelLimit, std::uint64_t& slabs, int& thickness)
{
    const std::uint64_t p = ParallelSweep<NarrowTree>::layersFor(
        tree.blockGrid, tree.domain, blockEdgeOf(tree), voxelLimit);
    const std::int32_t edge = tree.cube.extent(2) / tree.blockCube.extent(2);
    const std::uint64_t items = static_cast<std::uint64_t>(tree.blockGrid.extent(2)) * p;
    std::uint64_t largest = 0;
    slabs = 0;
    thickness = 0;
    for (std::uint64_t i = 0; i < items; ++i) {
        const Box slab = slabItemBox(tree.domain, tree.blockGrid, edge, p, i);
        if (detail::boxEmpty(slab)) {
            continue;
        }
        ++slabs;
        thickness = std::max<int>(thickness, slab.extent(2));
        const std::uint64_t layers = static_cast<std::uint64_t>(slab.extent(2)) + (slab == tree.domain ? 0 : 1);
        largest = std::max(largest, layers * static_cast<std::uint64_t>(slab.extent(0)) *
                                        static_cast<std::uint64_t>(slab.extent(1)) * 16u);
    }
    return largest;
}

// One size in this process: 0 when the file was written at its size.
int measure(int n, int threads, std::uint64_t voxelLimit)
{
    // Large blocks mapped afresh: free heap left resident by the build
    // cannot stand in for the buffer and hide it from the peak.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::string structure = "open" + std::to_string(n) + ".tst";
    // In a folder, so that the disk check has one to ask about.
    const std::string vap = "./memory" + std::to_string(n) + ".vap";
    benchmark::writeOpen(structure, n);
    const auto buildStart = Clock::now();
    UniformTree u(structure, n, threads);
    const double build = seconds(buildStart);
    u.startValues();
    NarrowTree& tree = *u.tree;
    std::uint64_t slabs = 0;
    int thickness = 0;
    const std::uint64_t buffer = slabBufferBytes(tree, voxelLimit, slabs, thickness);
    const std::string box = "(0,0,0)(" + std::to_string(n) + "," + std::to_string(n) + "," + std::to_string(n) + ")";
    const SettingsNode node(
        "vap", "<name>" + vap + "</name><interval>" + box + "</interval><headerlength>2048</headerlength>"
               "<direction>0</direction><images>2</images>"
               "<image1><name>Velocity</name><fields>3</fields><field1>VelocityX</field1><field2>VelocityY</field2>"
               "<field3>VelocityZ</field3><enabled>true</enabled></image1>"
               "<image2><name>Pressure</name><fields>1</fields><field1>Pressure</field1><enabled>true</enabled></image2>"
               "<experiment>PressureDrop</experiment>");
    std::filesystem::remove(vap);
    const EquationTerms<TermsKind::Stokes> terms(SettingsNode("terms", "<voxellength>1e-6</voxellength>"));

    malloc_trim(0);
    const bool reset = resetPeak();
    const double before = statusBytes("VmRSS");
    NullBuffer null;
    auto* old = std::cout.rdbuf(&null);
    const double cpu = benchmark::processSeconds();
    const auto start = Clock::now();
    const bool ok = WriteVAP(node, tree, *u.interpolation, tree.maxLevel, terms, voxelLimit);
    const double wall = seconds(start);
    const double busy = (benchmark::processSeconds() - cpu) / wall;
    std::cout.rdbuf(old);
    const double peak = statusBytes("VmHWM");

    std::error_code error;
    const std::uint64_t fileBytes = std::filesystem::file_size(vap, error);
    const std::uint64_t expected = 2048u + 16u * static_cast<std::uint64_t>(n) * n * n;
    const double growth = peak - before;
    std::printf("%4d %3d %5llu %5d %10.1f %9.1f %9.1f %7.3f %7.3f %9.1f %7.2f %6.1f %5.1f %7.1f%s\n", n, threads,
                static_cast<unsigned long long>(slabs), thickness, buffer / MiB, fileBytes / MiB, growth / MiB,
                growth / static_cast<double>(buffer), growth / static_cast<double>(fileBytes), before / MiB, wall,
                fileBytes / MiB / wall, busy, build, reset ? "" : "  (peak not reset: growth includes the build)");
    std::fflush(stdout);
    std::filesystem::remove(vap, error);
    std::filesystem::remove(structure, error);
    if (!ok || fileBytes != expected) {
        std::printf("%d^3: %s, %llu bytes where %llu were expected\n", n, ok ? "written" : "NOT WRITTEN",
                    static_cast<unsigned long long>(fileBytes), static_cast<unsigned long long>(expected));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<int> sizes = benchmark::parseCounts(argc > 1 ? argv[1] : "64,128,256");
    const int threads = argc > 2 ? std::stoi(argv[2]) : 4;
    const std::uint64_t voxelLimit = argc > 3 ? std::stoull(argv[3]) : 100000000u;
    std::printf("voxel limit of a slab %llu; sizes in MiB; growth = peak resident set during the write less the "
                "resident set before it\n",
                static_cast<unsigned long long>(voxelLimit));
    std::printf("%4s %3s %5s %5s %10s %9s %9s %7s %7s %9s %7s %6s %5s %7s\n", "n", "thr", "slabs", "thick",
                "slab+layer", "file", "growth", "/buffer", "/file", "tree RSS", "write s", "MiB/s", "busy", "build s");
    std::fflush(stdout);
    int failed = 0;
    for (const int n : sizes) {
        // A process per size: its peak is its own, nothing left from the last.
        const pid_t child = fork();
        if (child == 0) {
            const int result = measure(n, threads, voxelLimit);
            std::fflush(stdout);
            std::_Exit(result);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("%d^3: the measuring process failed\n", n);
            failed = 1;
        }
    }
    return failed;
}
