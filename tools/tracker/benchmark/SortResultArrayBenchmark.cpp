// The external sort of a particle file against the in-memory way: 5e6 rows
// of 104 bytes (they fit in memory) sorted by sortResultArray with its own
// run buffer, and the same rows read whole, put in order by std::sort and
// written back. Both files must come out byte for byte the same. Each way
// runs twice on a fresh unsorted copy; the better time counts.
//
// Usage: sort_benchmark [rows, default 5000000] [folder, default TMPDIR]
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/sortResultArray.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using namespace tessaro::tracker;
namespace fs = std::filesystem;

double seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TufStructArray particleColumns()
{
    TufStructArray a;
    a.addField<std::int64_t>("ID", "1");
    a.addField<std::int32_t>("Type", "1");
    for (const char* v : {"Position", "Velocity", "Collision Normal"})
        for (const char* axis : {" X", " Y", " Z"})
            a.addField<double>(std::string(v) + axis, "m");
    a.addField<double>("Time", "s");
    a.addField<std::int32_t>("Collision Count", "1");
    a.addField<std::int32_t>("Status", "1");
    a.addField<std::int32_t>("Multiplicity", "1");
    return a;
}

// Rows as a run leaves them: several rows per particle ID, in no order.
std::vector<ParticlePositionRow> randomRows(std::size_t n)
{
    std::mt19937_64 random(46110);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<ParticlePositionRow> rows(n);
    for (ParticlePositionRow& r : rows) {
        r.id = static_cast<std::int64_t>(random() % (n / 4 + 1));
        r.type = static_cast<std::int32_t>(random() % 3);
        for (int k = 0; k < 3; ++k) {
            r.position[k] = unit(random);
            r.velocity[k] = unit(random);
            r.collisionNormal[k] = 0.0;
        }
        r.time = unit(random);
        r.collisionCount = static_cast<std::int32_t>(random() % 4);
        r.status = 1;
        r.multiplicity = 1;
    }
    return rows;
}

bool writeContainer(const std::string& path, const std::vector<ParticlePositionRow>& rows)
{
    TufFile f(path);
    f.setHeaderLength(4096);
    if (!f.openTyped(TufFile::writeMode, "TPP1"))
        return false;
    auto w = f.makeArrayWriter("ParticlePositions", {particleColumns()});
    w->write(rows.size(), {const_cast<ParticlePositionRow*>(rows.data())});
    w->updateFileHeader();
    return f.close();
}

// Reads the rows whole, sorts them and writes them back in place.
bool sortInMemory(const std::string& path, std::size_t n)
{
    TufFile f(path);
    if (!f.openTyped(TufFile::readMode, "TPP1"))
        return false;
    std::FILE* at = f.seekToArray(1);
    if (!at)
        return false;
    const long long offset = ::ftello(at);
    std::vector<ParticlePositionRow> rows(n);
    if (std::fread(rows.data(), sizeof(ParticlePositionRow), n, at) != n)
        return false;
    f.close();
    std::sort(rows.begin(), rows.end(), particleRowLess<ParticlePositionRow>);
    std::FILE* out = std::fopen(path.c_str(), "r+b");
    if (!out || ::fseeko(out, offset, SEEK_SET) != 0)
        return false;
    const bool written = std::fwrite(rows.data(), sizeof(ParticlePositionRow), n, out) == n;
    return std::fclose(out) == 0 && written;
}

bool sameFiles(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

double loadAverage()
{
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5000000;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const std::string source = (folder / "sort_benchmark_source.tpp").string();
    const std::string external = (folder / "sort_benchmark_external.tpp").string();
    const std::string memory = (folder / "sort_benchmark_memory.tpp").string();
    if (!writeContainer(source, randomRows(n))) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }
    std::printf("Sort of %zu rows of %zu bytes (%.0f MB), run buffer %zu bytes; load %.1f\n", n,
                sizeof(ParticlePositionRow), static_cast<double>(n * sizeof(ParticlePositionRow)) / 1e6,
                sortRunBufferBytes, loadAverage());
    double bestExternal = 1e300, bestMemory = 1e300;
    for (int round = 0; round < 2; ++round) {
        fs::copy_file(source, memory, fs::copy_options::overwrite_existing);
        double t = seconds();
        if (!sortInMemory(memory, n)) {
            std::fprintf(stderr, "in-memory sort of %s failed\n", memory.c_str());
            return 1;
        }
        const double inMemory = seconds() - t;
        fs::copy_file(source, external, fs::copy_options::overwrite_existing);
        t = seconds();
        sortResultArray(external, "TPP1", 1, ResultRowKind::ParticleWithNormals);
        const double onDisk = seconds() - t;
        std::printf("round %d: read + std::sort + write %.3f s, sortResultArray %.3f s, ratio %.2f; load %.1f\n",
                    round + 1, inMemory, onDisk, onDisk / inMemory, loadAverage());
        bestExternal = std::min(bestExternal, onDisk);
        bestMemory = std::min(bestMemory, inMemory);
    }
    const bool same = sameFiles(external, memory);
    std::printf("best: read + std::sort + write %.3f s, sortResultArray %.3f s, ratio %.2f (goal <= 2); files %s\n",
                bestMemory, bestExternal, bestExternal / bestMemory, same ? "identical" : "DIFFER");
    fs::remove(source);
    fs::remove(external);
    fs::remove(memory);
    return same ? 0 : 1;
}
