// A material data-base file: the folder read as the data base (the file is
// its one material), then every property block of the entry through the
// readers the physics dialogs use.
#include "fuzz/FuzzSupport.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString file = fuzz::scratchFile("MaterialDataBase/Material.txt", data, size);
    static const bool pointed = [] {
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        startup.resetPrefix();
        startup.put(QStringLiteral("MaterialDataBase:Path"), fuzz::scratchFolder() + QStringLiteral("/MaterialDataBase"));
        return true;
    }();
    (void)pointed;
    setMaterialDataBaseLoaded(false);
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    for (int number = 1; number <= dataBase.entryCount(); ++number) {
        std::unique_ptr<SettingsMap> entry = dataBase.entry(number);
        if (!entry)
            continue;
        QString type;
        readMaterialType(entry.get(), type);
        std::vector<std::int32_t> rgb;
        readMaterialColor(entry.get(), rgb);
        FluidProperties fluid;
        readFlowFromDataBase(entry.get(), fluid);
        DensityProperty density;
        readSolidDensityFromDataBase(entry.get(), density);
        PermeabilityProperty permeability;
        readPermeabilityFromDataBase(entry.get(), permeability);
        DiffusivityProperty diffusivity;
        readDiffusionFromDataBase(entry.get(), diffusivity);
        for (const char* block : {"Thermal", "Electrical"}) {
            ConductivityList conductivities;
            readConductivityFromDataBase(QLatin1String(block), entry.get(), conductivities, 5, type);
        }
        MechanicalProperties mechanics;
        readMechanicsFromDataBase(entry.get(), mechanics);
    }
    return 0;
}
