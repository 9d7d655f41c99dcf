// Analytic-object files (.tad): the header, the preamble and every object.
#include "fuzz/FuzzSupport.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "tad");
    try {
        TadFile file(path);
        if (!file.open(1, 0))
            return 0;
        file.domain();
        bool found = false;
        file.constituentMaterials(found);
        for (int i = 0; i < std::min(file.numberOfObjects(), 200); ++i) {
            file.readObject(i);
            file.loadObjectBlock(i);
        }
    } catch (const SettingsMap::Exception&) {
    }
    return 0;
}
