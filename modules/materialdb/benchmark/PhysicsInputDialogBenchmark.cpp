// Opening the CFD options dialog in its flow mode (the constituent-materials
// panel built, its data-base view read, a map of 16 materials read) with a
// data base of LARGE entries (default 500) against the same with SMALL
// entries (default 5), in the same run; the larger should stay within three
// times the smaller. Both with the data base cached, as after its first use,
// and cold, with the folder read on each opening.
// Usage: physicsinput_dialog_benchmark [LARGE] [SMALL] [REPEATS]

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PhysicsSelection.h"
#include "modules/materialdb/benchmark/MaterialFiles.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QApplication>
#include <QDir>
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

// The 16 IDs alternate between the first fluid and the first solid entry,
// which every data base here holds, as pores and solids.
void storeMaterials()
{
    SettingsMap& current = SettingsStore::instance().current;
    current = SettingsStore::instance().builtinDefaults;
    current.resetPrefix();
    current.push(QStringLiteral("Emitrex:FluentFlow:ConstituentMaterials"));
    current.put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
    current.put(QStringLiteral("TemperatureUnit"), 1);
    MaterialTable table;
    for (int id = 0; id < 16; ++id) {
        if (id % 2 == 0)
            table[std::size_t(id)].makeFluid(QStringLiteral("Material00000"));
        else
            table[std::size_t(id)].makeSolid(QStringLiteral("Material00001"));
        table[std::size_t(id)].write(current, QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
    }
    // With the blocks the data base gives, as a dialog wrote them before.
    MaterialIdSet ids;
    ids.set();
    writeConstituentMaterials(current, table, ids, PhysicsSelection::all());
    current.put(QStringLiteral("ChosenFluid:Fluid"), QStringLiteral("Material00000"));
    current.resetPrefix();
}

double openingTime(const QString& folder, bool cold, int repeats)
{
    SettingsStore::instance().startupSettings.put(QStringLiteral("MaterialDataBase:Path"), folder);
    setMaterialDataBaseLoaded(false);
    if (!cold)
        readMaterialDataBase(false);
    double best = std::numeric_limits<double>::max();
    for (int r = 0; r < repeats; ++r) {
        storeMaterials();
        if (cold)
            setMaterialDataBaseLoaded(false);
        const auto start = Clock::now();
        {
            EmitrexFluentSolverOptionDLG dialog(0, 0);
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

int run(int argc, char** argv)
{
    const int large = argc > 1 ? std::max(2, std::atoi(argv[1])) : 500;
    const int small = argc > 2 ? std::max(2, std::atoi(argv[2])) : 5;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    qputenv("TESSARO_SETTINGS_DIR", work.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Config::instance().setMode(false, false);
    if (!SettingsStore::instance().loadBuiltinDefaults())
        throw std::runtime_error("the built-in defaults did not load");
    const QString project = work.path() + QStringLiteral("/project");
    QDir().mkpath(project);
    setProjectFolder(project);

    const QString largeFolder = work.path() + QStringLiteral("/large");
    const QString smallFolder = work.path() + QStringLiteral("/small");
    QDir().mkpath(largeFolder);
    QDir().mkpath(smallFolder);
    benchmark::writeMaterialFiles(largeFolder, large);
    benchmark::writeMaterialFiles(smallFolder, small);

    std::printf("data base entries: %d against %d, fastest of %d openings\n", large, small, repeats);
    for (bool cold : {false, true}) {
        const double tSmall = openingTime(smallFolder, cold, repeats);
        const double tLarge = openingTime(largeFolder, cold, repeats);
        std::printf("%s: %.4f s against %.4f s  (%.2f x, limit 3)\n", cold ? "cold  " : "cached", tLarge, tSmall,
                    tLarge / tSmall);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "physicsinput_dialog_benchmark: %s\n", e.what());
        return 1;
    }
}
