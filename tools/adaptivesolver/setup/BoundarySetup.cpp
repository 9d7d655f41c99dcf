/*
 * Turns the text settings of a node into a flow axis, a box and six numeric face codes, and
 * records the texts derived from them. Both constructors store faces in the order lower, upper per
 * axis, so that face 2a + side belongs to axis a; wrapPoint relies on that layout to find the face
 * a point has crossed. The first constructor records every axis, the second only what the node's
 * keys touch. wrapPoint reads the stored box and codes and changes nothing but the point.
 */
#include "tools/adaptivesolver/setup/BoundarySetup.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/InputStage.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

namespace tessaro::Ramix {

int boundaryTypeOf(const std::string& name)
{
    // The match is exact, so a name in another case or spelling ends up as 0, which a caller
    // cannot tell from a real "Periodic".
    for (std::size_t k = 0; k < boundaryTypeNames.size(); ++k) {
        if (name == boundaryTypeNames[k]) {
            return static_cast<int>(k);
        }
    }
    return 0;
}

BoundarySetup::BoundarySetup(const SettingsNode& cells)
{
    flowDirection = fromString<std::uint64_t>(readSetting(cells, "dir", "0"));
    box = fromString<Box>(cells.value("domain", recordedSetting("domain")));
    for (int f = 0; f < 6; ++f) {
        const int type = boundaryTypeOf(cells.value(toString(faceDirection(f)), "Periodic"));
        faceType[static_cast<std::size_t>(f)] = type;
        if (type == static_cast<int>(BoundaryType::VinPoutOut)) {
            vinPoutOutFace = static_cast<std::uint64_t>(f) + 1;
        }
        const std::string letter = axisLetter(f / 2);
        // Faces 2a and 2a + 1 write the same key; the upper face comes second, so its family is
        // the one that stays.
        recordSetting("BoundaryCondition" + letter, boundaryFamilyNames[static_cast<std::size_t>(type)]);
        recordSetting("InletLength" + letter, "0");
        recordSetting("OutletLength" + letter, "0");
    }
    // Only the low two bits pick the axis: 4 gives axis 0 and 5 gives axis 1. The lengths must be
    // written after the loop, which sets them to zero on every axis.
    const std::string flowLetter = axisLetter(static_cast<int>(flowDirection & 3));
    recordSetting("InletLength" + flowLetter, readSetting(cells, "inlet", "0"));
    recordSetting("OutletLength" + flowLetter, readSetting(cells, "outlet", "0"));
}

BoundarySetup::BoundarySetup(const SettingsNode& node, HeldKeysOnly)
{
    // A node with its own "dir" may move the flow to another axis, so the lengths of all three are
    // then reset; without it the recorded axis and lengths stay.
    const bool newAxis = node.hasChild("dir");
    const std::string recordedDir = recordedSetting("dir");
    flowDirection = fromString<std::uint64_t>(newAxis ? readSetting(node, "dir", "0")
                                                      : (recordedDir.empty() ? "0" : recordedDir));
    box = fromString<Box>(node.value("domain", recordedSetting("domain")));
    std::array<bool, 6> held{};
    for (int f = 0; f < 6; ++f) {
        const std::string key = toString(faceDirection(f));
        held[static_cast<std::size_t>(f)] = node.hasChild(key);
        const int type = boundaryTypeOf(node.value(key, "Periodic"));
        faceType[static_cast<std::size_t>(f)] = type;
        if (type == static_cast<int>(BoundaryType::VinPoutOut)) {
            vinPoutOutFace = static_cast<std::uint64_t>(f) + 1;
        }
    }
    for (int a = 0; a < 3; ++a) {
        const std::string letter = axisLetter(a);
        const auto upper = static_cast<std::size_t>(2 * a + 1);
        // One held face of the pair is enough to record the axis; with neither, the earlier text
        // stays.
        if (held[upper - 1] || held[upper]) {
            recordSetting("BoundaryCondition" + letter, boundaryFamilyNames[static_cast<std::size_t>(faceType[upper])]);
        }
        if (newAxis) {
            recordSetting("InletLength" + letter, "0");
            recordSetting("OutletLength" + letter, "0");
        }
    }
    const std::string flowLetter = axisLetter(static_cast<int>(flowDirection & 3));
    // After a reset the length is written even without its key, as "0"; otherwise only a held key
    // replaces it.
    if (newAxis || node.hasChild("inlet")) {
        recordSetting("InletLength" + flowLetter, readSetting(node, "inlet", "0"));
    }
    if (newAxis || node.hasChild("outlet")) {
        recordSetting("OutletLength" + flowLetter, readSetting(node, "outlet", "0"));
    }
}

bool BoundarySetup::wrapPoint(std::array<std::int16_t, 3>& point) const
{
    for (std::size_t a = 0; a < 3; ++a) {
        const std::int16_t lo = box.lower[a];
        const std::int16_t hi = box.upper[a];
        std::int16_t& p = point[a];
        int type;
        // The box is half-open: lower belongs to it, upper does not.
        if (p < lo) {
            type = faceType[2 * a];
        } else if (p >= hi) {
            type = faceType[2 * a + 1];
        } else {
            continue;
        }
        const bool low = p < lo;
        // Codes 0 to 2 are the periodic names. With lo 0 and hi 8, -1 moves to 7 and 8 moves to 0.
        if (type <= 2) {
            p = static_cast<std::int16_t>(low ? p + (hi - lo) : p - (hi - lo));
        } else if (type == 3) {
            // The mirror plane lies between two cells, hence the 1: with lo 0 and hi 8, -1 becomes
            // 0 and 8 becomes 7. Codes 4 and 5 do not mirror.
            p = static_cast<std::int16_t>(low ? 2 * lo - p - 1 : 2 * hi - p - 1);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace tessaro::Ramix
