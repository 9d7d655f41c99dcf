// Writing and reading a 256^3 six-component double field: raw VTI against one
// fwrite of the same bytes (reading it back against one fread of the file),
// compressed VTI on all cores against one-thread zlib compress of its blocks,
// reading back against uncompress of its blocks.
// Each figure is the best of `repeats` runs, as the machine may be shared.
// Usage: tessaro_fftoutput_benchmark [folder] [edge] [repeats]

#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <omp.h>
#include <zlib.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    // Elapsed time rather than processor time, so work spread over several threads counts once.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Smooth values with noise in the low bits, as a solver field has them.
double value(std::uint64_t x, std::uint64_t y, std::uint64_t z, int c)
{
    // Mixes the indices into a repeatable 32-bit hash, so each run and each machine packs the same
    // noise.
    std::uint32_t h = static_cast<std::uint32_t>(x * 73856093u ^ y * 19349663u ^ z * 83492791u ^ c * 2654435761u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The hash scaled to 0 up to 1 raises the smooth value by less than one part in 10^4, which
    // keeps neighbours close but their low bits hard to compress.
    return (0.001 * x + 0.002 * y + 0.003 * z + c) * (1.0 + 1e-4 * (h / 4294967296.0));
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tessaro::fft;
    const std::string folder = argc > 1 ? argv[1] : ".";
    // The field has to fit one piece file, as the code below opens raw.vti and zlib.vti by name
    // and a split grid has other names. The default of 256 makes 402653184 bytes of values, well
    // under the limit of 2^31 - 2.
    const std::uint64_t n = argc > 2 ? std::stoull(argv[2]) : 256;
    // At least one run is needed: raw.vti must exist when its size is asked for below.
    const int repeats = argc > 3 ? std::stoi(argv[3]) : 3;
    const std::uint64_t voxels = n * n * n;
    // Four bytes per component, the size in the file, although the field in memory holds doubles
    // of eight.
    const std::uint64_t bytes = voxels * 6 * 4;
    std::filesystem::create_directories(folder);

    // The solver's field in memory; the accessor copies one voxel of it.
    std::vector<double> field(voxels * 6);
    // The same values narrowed to float, in file order. They feed the plain fwrite and zlib runs
    // and are the reference for the values read back.
    std::vector<float> image(voxels * 6);
    for (std::uint64_t z = 0, k = 0; z < n; ++z)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t x = 0; x < n; ++x)
                for (int c = 0; c < 6; ++c, ++k) {
                    field[k] = value(x, y, z, c);
                    image[k] = static_cast<float>(field[k]);
                }

    auto addField = [&](DataWriter& w) {
        // All six components are listed in order, so the bytes the writer produces follow the
        // layout of image. The lambdas capture field and n by reference, so both must outlive the
        // writers.
        w.addField<double>(
            "stress", nullptr, nullptr,
            [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                double* b) { std::memcpy(b, field.data() + 6 * (x + n * (y + n * z)), 6 * sizeof(double)); },
            {0, 1, 2, 3, 4, 5}, "", "");
    };
    std::cout.setf(std::ios::fixed);
    std::cout.precision(3);
    std::cout << "field " << n << "^3 x 6 components, " << bytes / 1048576.0 << " MiB as Float32, "
              << omp_get_max_threads() << " threads\n";

    Clock::time_point start;
    // Larger than any real time, so the first run replaces it.
    double fwriteTime = 1e300;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        {
            std::FILE* f = std::fopen((folder + "/plain.bin").c_str(), "wb");
            std::fwrite(image.data(), 1, bytes, f);
            // Closing belongs to the timed part, as it flushes what stdio still buffers.
            std::fclose(f);
        }
        fwriteTime = std::min(fwriteTime, seconds(start));
    }

    double rawTime = 1e300;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        {
            // The writer lives in a scope of its own, so its destruction is timed too.
            VtiWriter w(folder + "/raw.vti", false, false, n, n, n);
            addField(w);
            w.announceExport();
        }
        rawTime = std::min(rawTime, seconds(start));
    }

    // Reading the raw file back against one fread of its bytes.
    double freadTime = 1e300;
    const std::uint64_t rawBytes = std::filesystem::file_size(folder + "/raw.vti");
    {
        // Allocated once outside the timed runs, so that the figure covers opening, reading and
        // closing only.
        std::vector<char> buffer(rawBytes);
        for (int run = 0; run < repeats; ++run) {
            start = Clock::now();
            std::FILE* f = std::fopen((folder + "/raw.vti").c_str(), "rb");
            const std::size_t got = std::fread(buffer.data(), 1, rawBytes, f);
            std::fclose(f);
            freadTime = std::min(freadTime, seconds(start));
            if (got != rawBytes)
                return 1;
        }
    }
    // Every value taken out, as the compressed read below does.
    double rawReadTime = 1e300;
    bool rawExact = true;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        VtiReader r(folder + "/raw.vti");
        r.readField("stress");
        std::uint64_t k = 0;
        for (std::uint64_t z = 0; z < n; ++z)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t x = 0; x < n; ++x)
                    for (int c = 0; c < 6; ++c, ++k)
                        rawExact = rawExact && r.valueAt<double>(c, x, y, z) == image[k];
        rawReadTime = std::min(rawReadTime, seconds(start));
    }

    // One thread, the same 32768-byte blocks at the default level.
    double compressTime = 1e300;
    std::uint64_t packedBytes = 0;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        // compressBound gives the worst case for one block, so a block that does not shrink still
        // fits.
        std::vector<Bytef> packed(compressBound(32768));
        packedBytes = 0;
        const char* source = reinterpret_cast<const char*>(image.data());
        for (std::uint64_t at = 0; at < bytes; at += 32768) {
            // compress takes the room available in size and returns the packed length there, so it
            // is set afresh for each block.
            uLongf size = packed.size();
            // The last block may be shorter. At edge 256 the bytes divide evenly into 12288
            // blocks.
            compress(packed.data(), &size, reinterpret_cast<const Bytef*>(source + at),
                     static_cast<uLong>(std::min<std::uint64_t>(32768, bytes - at)));
            packedBytes += size;
        }
        compressTime = std::min(compressTime, seconds(start));
    }

    double zlibTime = 1e300;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        {
            VtiWriter w(folder + "/zlib.vti", true, false, n, n, n);
            addField(w);
            w.announceExport();
        }
        zlibTime = std::min(zlibTime, seconds(start));
    }

    // Uncompress of the file's blocks, one after another.
    const std::string file = [&] {
        std::ifstream in(folder + "/zlib.vti", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    double uncompressTime = 1e300;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        {
            // The marker is six characters long, so data is the first byte after the underscore
            // that opens the appended block.
            const std::size_t data = file.find("raw\">_") + 6;
            std::uint32_t blocks;
            std::memcpy(&blocks, file.data() + data, 4);
            // Three 32-bit words come first, the block count among them, then one packed size per
            // block. With 12288 blocks the packed bytes start 12 + 49152 = 49164 bytes after data.
            std::size_t at = data + 12 + 4 * std::size_t(blocks);
            std::vector<Bytef> plain(32768);
            for (std::uint32_t k = 0; k < blocks; ++k) {
                std::uint32_t size;
                // Copied with memcpy because the words follow text of arbitrary length and need
                // not be aligned.
                std::memcpy(&size, file.data() + data + 12 + 4 * k, 4);
                uLongf length = plain.size();
                uncompress(plain.data(), &length, reinterpret_cast<const Bytef*>(file.data() + at), size);
                // Packed blocks lie back to back, so each one's size leads to the next.
                at += size;
            }
        }
        uncompressTime = std::min(uncompressTime, seconds(start));
    }

    double readTime = 1e300;
    double sum = 0;
    bool exact = true;
    for (int run = 0; run < repeats; ++run) {
        start = Clock::now();
        // Cleared for every run, so the final value is the sum of one full read.
        sum = 0;
        {
            VtiReader r(folder + "/zlib.vti");
            r.readField("stress");
            std::uint64_t k = 0;
            for (std::uint64_t z = 0; z < n; ++z)
                for (std::uint64_t y = 0; y < n; ++y)
                    for (std::uint64_t x = 0; x < n; ++x)
                        for (int c = 0; c < 6; ++c, ++k) {
                            const double v = r.valueAt<double>(c, x, y, z);
                            exact = exact && v == image[k];
                            // Keeps the values in use, and the exit code below asks for a positive
                            // sum.
                            sum += v;
                        }
        }
        readTime = std::min(readTime, seconds(start));
    }

    // Ratios above 1 mean slower than the plain operation. The speed-up further down is the other
    // way round, one-thread time over writer time.
    std::cout << "raw VTI write        " << rawTime << " s   fwrite " << fwriteTime << " s   ratio "
              << rawTime / fwriteTime << "\n";
    std::cout << "raw VTI read         " << rawReadTime << " s   fread " << freadTime << " s   ratio "
              << rawReadTime / freadTime << (rawExact ? "   values exact" : "   VALUES DIFFER") << "\n";
    // The size shown is that of the one-thread blocks, without the file's header and size table.
    std::cout << "compressed VTI write " << zlibTime << " s   one-thread compress " << compressTime
              << " s   speed-up " << compressTime / zlibTime << "   (" << packedBytes / 1048576.0 << " MiB)\n";
    std::cout << "compressed VTI read  " << readTime << " s   uncompress " << uncompressTime << " s   ratio "
              << readTime / uncompressTime << (exact ? "   values exact" : "   VALUES DIFFER") << "\n";
    for (const char* name : {"/plain.bin", "/raw.vti", "/zlib.vti"})
        std::filesystem::remove(folder + name);
    // Only wrong values make the run fail; the times are printed but not judged.
    return exact && rawExact && sum > 0 ? 0 : 1;
}
