// A manufacturing data-base item file. The first byte picks its kind folder
// (machine type, material type, material); the store reads the folder, then
// the item goes through the readers of its kind.
#include "fuzz/FuzzSupport.h"

#include "core/settings/SettingsMap.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/TypeValues.h"

#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    if (size < 1)
        return 0;
    static const char* const kinds[] = {"MachineTypes", "MaterialTypes", "Materials"};
    const int kind = data[0] % 3;
    fuzz::scratchFile(std::string("Manufacturing/") + kinds[kind] + "/Item.txt", data + 1, size - 1);
    ManufacturingDataBase store;
    store.setPath(fuzz::scratchFolder() + QStringLiteral("/Manufacturing"));
    try {
        store.readKind(kind, store.path() + QLatin1Char('/') + QLatin1String(kinds[kind]));
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (const SettingsMap& item : store.itemsOf(kind)) {
        SettingsMap map = item;
        map.resetPrefix();
        if (kind == 0) {
            TypeValues machine;
            machine.readMachineType(map);
        } else if (kind == 1) {
            TypeValues functional;
            functional.readMaterialTypeFunctional(map);
            map.resetPrefix();
            TypeValues structural;
            structural.readMaterialTypeStructural(map);
        } else {
            ObjectValues web(0);
            web.readMaterial(map);
            map.resetPrefix();
            map.push(QStringLiteral("Material"));
            ObjectValues machine(1);
            try {
                machine.readMachine(map);
            } catch (const std::logic_error&) {  // how it names the item it could not read
            }
        }
    }
    return 0;
}
