// Throughput of the TUF image writer and reader next to a plain fwrite/fread of
// the same bytes, in the same run and on the same disk: a 256^3 image of three
// double columns and one of a single float column.
//
// Usage: tuf_benchmark [folder]   (default: the system's temporary folder)

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "core/TSTufLib/TufImageWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t n = 256;
// 16777216 elements: 384 MiB for three doubles each and 64 MiB for one float. run() holds that
// amount twice in memory.
constexpr std::uint64_t elements = n * n * n;
constexpr int repeats = 5;

double seconds(const std::function<void()>& action)
{
    // The steady clock cannot be set back during a run, so a duration is never negative.
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best times of two actions, run alternately so that both meet the same state
// of the page cache and of its write-back. Files are removed before each
// timed write: neither side pays for freeing an older file inside its time.
std::pair<double, double> bestOfBoth(const std::function<void()>& prepare, const std::function<void()>& plain,
                                     const std::function<void()>& tuf)
{
    // Larger than any real duration, so the first round replaces it.
    double a = 1e300;
    double b = 1e300;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        a = std::min(a, seconds(plain));
        prepare();
        b = std::min(b, seconds(tuf));
    }
    return {a, b};
}

void plainWrite(const std::string& path, const void* data, std::size_t bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // fclose belongs to the check and to the measured time, since it writes out what the C library
    // still buffers and can fail doing so.
    if (!f || std::fwrite(data, 1, bytes, f) != bytes || std::fclose(f) != 0)
        throw std::runtime_error("plain write of " + path + " failed");
}

void plainRead(const std::string& path, void* data, std::size_t bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(data, 1, bytes, f) != bytes)
        throw std::runtime_error("plain read of " + path + " failed");
    std::fclose(f);
}

template <typename T>
void run(const char* title, const fs::path& folder, std::size_t columns)
{
    std::vector<T> data(elements * columns);
    // The values repeat after 1000003 elements, a period that does not divide the image size.
    // Element 3 holds 1.5, and the largest value, 500001, is exact in float as well.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<T>(i % 1000003) * static_cast<T>(0.5);
    std::vector<T> back(data.size());
    const std::size_t bytes = data.size() * sizeof(T);

    // Equals the sum of the fields, so the records have no gaps: three doubles lie at offsets 0, 8
    // and 16 of 24 bytes.
    TufStructArray record(columns * sizeof(T));
    for (std::size_t c = 0; c < columns; ++c)
        record.addField<T>("C" + std::to_string(c), "1");
    const std::vector<std::string> grids(columns, "center");

    const std::string plainPath = (folder / "plain.raw").string();
    const std::string tufPath = (folder / "image.tuf").string();

    const auto removeBoth = [&] {
        // Removing a file that does not exist is no error, so this also works before the first
        // write.
        fs::remove(plainPath);
        fs::remove(tufPath);
    };
    const auto [plainW, tufW] = bestOfBoth(removeBoth, [&] { plainWrite(plainPath, data.data(), bytes); }, [&] {
        // Opening, header and close() lie inside the timed part, so the TUF figure includes their
        // cost, as the plain one includes fopen and fclose.
        TufFile f(tufPath);
        f.setHeaderLength(1024);
        if (!f.openTyped(0, "BNC1"))
            throw std::runtime_error(f.getErrorMessage());
        auto w = f.makeImageWriter("Image", {record}, n, n, n, grids, true);
        w->write(elements, {data.data()});
        // Has to follow write(), because it records the number of rows written so far.
        w->updateFileHeader();
        if (!f.close())
            throw std::runtime_error(f.getErrorMessage());
    });
    // The last preparation above removed both files and only the TUF write followed, so the plain
    // file must be made again before it can be read.
    plainWrite(plainPath, data.data(), bytes);
    // Clearing before each read keeps bytes left by the other reader from passing as a successful
    // read.
    const auto clearBack = [&] { std::fill(back.begin(), back.end(), T(0)); };
    const auto [plainR, tufR] = bestOfBoth(clearBack, [&] { plainRead(plainPath, back.data(), bytes); }, [&] {
        TufFile f(tufPath);
        if (!f.openTyped(1, "BNC1"))
            throw std::runtime_error(f.getErrorMessage());
        f.makeImageReader("Image", {record})->read({back.data()});
    });
    // The TUF read is the last action of each round, so back holds its result here and not that of
    // the plain read.
    if (std::memcmp(back.data(), data.data(), bytes) != 0)
        throw std::runtime_error("the image read back differs from the one written");

    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::printf("%s: %.0f MiB, best of %d, page cache\n", title, mib, repeats);
    // The last column is a ratio of times: 2.00 means that TUF took twice as long as the plain
    // write.
    std::printf("  write  plain %8.0f MiB/s   TUF %8.0f MiB/s   TUF/plain time %.2f\n", mib / plainW, mib / tufW,
                tufW / plainW);
    std::printf("  read   plain %8.0f MiB/s   TUF %8.0f MiB/s   TUF/plain time %.2f\n", mib / plainR, mib / tufR,
                tufR / plainR);
    // The second run uses the same two names, so it starts with an empty folder.
    fs::remove(plainPath);
    fs::remove(tufPath);
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    try {
        const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
        // mkdtemp replaces the six X in place and creates the folder, so the string must be
        // writable and holds the real name only afterwards. A folder of its own keeps parallel
        // runs apart and limits remove_all to what this program made.
        std::string pattern = (base / "tuf-benchmark-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        const fs::path folder = pattern;
        tessaro::run<double>("256^3 voxels, three double columns", folder, 3);
        tessaro::run<float>("256^3 voxels, one float column", folder, 1);
        fs::remove_all(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tuf_benchmark: %s\n", e.what());
        return 1;
    }
    return 0;
}
