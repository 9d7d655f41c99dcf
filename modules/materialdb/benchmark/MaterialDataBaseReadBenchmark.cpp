// Reading the material data base of a folder of N material files (default
// 2000) against parsing the same files with SettingsMap::readFile alone, in
// the same run, and a cached read against both. The reader should stay within
// twice the plain parse and a cached read at 1 % of it or less. The last line
// is a cached read that a caller turns into its own SettingsMap (to change
// it), for comparison.
// Usage: materialdb_read_benchmark [N] [REPEATS]

#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/benchmark/MaterialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <stdexcept>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename Work>
double fastest(int repeats, Work work)
{
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < repeats; ++r)
        best = std::min(best, work());
    return best;
}

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    qputenv("TESSARO_SETTINGS_DIR", work.path().toUtf8());
    QCoreApplication app(argc, argv);
    Config::instance().setMode(false, false);

    const QString folder = work.path() + QStringLiteral("/MaterialDataBase");
    QDir().mkpath(folder);
    const QStringList paths = benchmark::writeMaterialFiles(folder, n);
    SettingsStore::instance().startupSettings.put(QStringLiteral("MaterialDataBase:Path"), folder);

    const double parse = fastest(repeats, [&] {
        const auto start = Clock::now();
        for (const QString& path : paths) {
            SettingsMap map;
            if (!map.readFile(path))
                throw std::runtime_error("a material file did not parse");
        }
        return seconds(start);
    });
    int entries = 0;
    const double read = fastest(repeats, [&] {
        setMaterialDataBaseLoaded(false);
        const auto start = Clock::now();
        const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
        const double t = seconds(start);
        entries = 0;
        while (dataBase.map().contains(QStringLiteral("Material") + QString::number(entries + 1)))
            ++entries;
        return t;
    });
    if (entries != n)
        throw std::runtime_error("the data base lost entries");
    // Many calls per sample: one cached call is below the clock's resolution.
    constexpr int cachedCalls = 1000;
    int seen = 0;
    const double cached = fastest(repeats, [&] {
        const auto start = Clock::now();
        for (int i = 0; i < cachedCalls; ++i) {
            const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
            seen += dataBase.entryCount();
        }
        return seconds(start) / cachedCalls;
    });
    if (seen != cachedCalls * repeats * n)
        throw std::runtime_error("a cached read lost entries");
    const double owned = fastest(repeats, [&] {
        const auto start = Clock::now();
        SettingsMap dataBase = readMaterialDataBase(false);
        return seconds(start);
    });

    std::printf("material files:              %d\n", n);
    std::printf("SettingsMap::readFile alone: %.4f s\n", parse);
    std::printf("readMaterialDataBase:        %.4f s  (%.2f x the parse, limit 2)\n", read, read / parse);
    std::printf("cached readMaterialDataBase: %.9f s  (%.5f %% of the parse, limit 1 %%)\n", cached,
                100.0 * cached / parse);
    std::printf("cached, as an own SettingsMap: %.4f s  (%.1f %% of the parse)\n", owned, 100.0 * owned / parse);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "materialdb_read_benchmark: %s\n", e.what());
        return 1;
    }
}
