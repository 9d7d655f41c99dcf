#include "tools/adaptivesolver/setup/BoundarySetup.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

namespace tessaro::Ramix {

int boundaryTypeOf(const std::string& name)
{
    for (std::size_t k = 0; k < boundaryTypeNames.size(); ++k) {
        if (name == boundaryTypeNames[k]) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

BoundarySetup::BoundarySetup(const SettingsNode& cells)
{
    flowAxis = fromString<std::uint64_t>(readSetting(cells, "dir", "0"));
    domain = fromString<Box>(cells.value("domain", recordedSetting("domain")));
    for (int f = 0; f < 6; ++f) {
        const int type = boundaryTypeOf(cells.value(toString(faceDirection(f)), "Periodic"));
        faceTypes[static_cast<std::size_t>(f)] = type;
        if (type == static_cast<int>(BoundaryType::VinPoutOut)) {
            vinPoutOutFace = static_cast<std::uint64_t>(f) + 1;
        }
        const std::string letter = axisLetter(f / 2);
        recordSetting("BoundaryCondition" + letter, boundaryFamilyNames[static_cast<std::size_t>(type)]);
        recordSetting("InletLength" + letter, "0");
        recordSetting("OutletLength" + letter, "0");
    }
    const std::string flowLetter = axisLetter(static_cast<int>(flowAxis & 3));
    recordSetting("InletLength" + flowLetter, readSetting(cells, "inlet", "0"));
    recordSetting("OutletLength" + flowLetter, readSetting(cells, "outlet", "0"));
}

}  // namespace tessaro::Ramix
