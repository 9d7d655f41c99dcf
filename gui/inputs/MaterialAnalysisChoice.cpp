/*
 * Decides for a material ID whether an analysis includes it, and stores that choice in a settings
 * map. The mode string steers everything: it selects which of the two other fields write and read
 * use and which test isSelected applies. Maps from before Release2015 are turned into an explicit
 * ID list on reading, so the rest of the code knows only the four modes. Reading does not
 * validate; check does that separately.
 */
#include "gui/inputs/MaterialAnalysisChoice.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <algorithm>

namespace tessaro {

namespace {

const QString poreMode = QStringLiteral("Pore");
const QString solidMode = QStringLiteral("Solid");
const QString materialMode = QStringLiteral("ChosenMaterial");
const QString idsMode = QStringLiteral("ChosenMaterialIDs");

// A negative stored ID wraps to a large unsigned value, so -1 becomes 4294967295 and is later
// refused by the upper bound in check.
std::vector<unsigned int> toIds(const std::vector<std::int32_t>& values)
{
    return std::vector<unsigned int>(values.begin(), values.end());
}

}  // namespace

bool MaterialAnalysisChoice::check(QString& message) const
{
    if (analyzeMode != poreMode && analyzeMode != solidMode && analyzeMode != materialMode && analyzeMode != idsMode) {
        message = QStringLiteral("The 'AnalyzeMode' must be 'Pore', 'Solid', 'ChosenMaterial' or 'ChosenMaterialIDs'.");
        return false;
    }
    // The ID list counts only in this mode; in the other three an empty or out-of-range list
    // passes.
    if (analyzeMode == idsMode) {
        if (materialIDs.empty()) {
            message = QStringLiteral("Chose at least one 'MaterialID' for analysis.");
            return false;
        }
        if (std::any_of(materialIDs.begin(), materialIDs.end(), [](unsigned int id) { return id > 15; })) {
            message = QStringLiteral("Analyze materialID values must be in range [0:15].");
            return false;
        }
    }
    return true;
}

void MaterialAnalysisChoice::write(SettingsMap& map)
{
    map.put(keys::AnalyzeMode, analyzeMode);
    if (analyzeMode == materialMode) {
        material.write(map, keys::Material);
    } else if (analyzeMode == idsMode) {
        std::vector<std::int32_t> ids(materialIDs.begin(), materialIDs.end());
        map.put(keys::MaterialIDs, ids);
    }
}

void MaterialAnalysisChoice::read(SettingsMap& map, int release)
{
    // Just the field belonging to the stored mode is read; the other keeps what it held before.
    if (release >= Release2015) {
        analyzeMode = map.getString(keys::AnalyzeMode);
        if (analyzeMode == materialMode)
            material.read(map, release, keys::Material);
        else if (analyzeMode == idsMode)
            materialIDs = toIds(map.getIntVector(keys::MaterialIDs));
        return;
    }
    analyzeMode = idsMode;
    if (release == Release2014) {
        materialIDs = toIds(map.getIntVector(keys::Materials));
        return;
    }
    if (map.getBool(keys::UseViewMaterialVisibilitySettings))
        logMessage("WARNING: UseViewMaterialVisibility defined in macro which will be ignored!!!\n");
    // The single colour number becomes a list of one ID, so a stored 5 gives {5}.
    materialIDs = toIds({map.getInt(keys::Color)});
}

bool MaterialAnalysisChoice::isSelected(int id) const
{
    if (analyzeMode == poreMode)
        return structureMaterial(id).materialType == 0;
    if (analyzeMode == solidMode)
        return structureMaterial(id).materialType == 1;
    if (analyzeMode == materialMode)
        return structureMaterial(id) == material;
    // The sign is tested before the cast, since -1 would otherwise match a list entry that had
    // wrapped to 4294967295.
    if (analyzeMode == idsMode)
        return id >= 0 && std::find(materialIDs.begin(), materialIDs.end(), static_cast<unsigned int>(id)) != materialIDs.end();
    // An unknown mode selects nothing.
    return false;
}

// The caller provides room for 16 flags, and each is overwritten; the ID list {1, 3} sets just
// out[1] and out[3].
void MaterialAnalysisChoice::selectionMask(bool out[16]) const
{
    for (int i = 0; i < 16; ++i)
        out[i] = isSelected(i);
}

}  // namespace tessaro
