/*
 * Turns settings entries into materials, cut checks and voxel lengths, and back again. The read
 * and write functions work on the map they are given, whereas the two record functions write to
 * the store's current settings, which a command does once its structure is installed. The two
 * checks fill the error text only when they return false.
 */
#include "modules/import/commands/ImportParameters.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "structure/materials/ConstituentMaterials.h"

namespace tessaro::importparams {

// Interval 3 gives "Material03".
QString materialKey(int interval)
{
    return QStringLiteral("Material") + zeroPaddedNumber(interval, 2);
}

void readMaterials(SettingsMap& map, int release, std::size_t thresholdCount,
                   std::vector<ConstituentMaterial>& materials, std::vector<std::int32_t>& materialIDs)
{
    materials.clear();
    materialIDs.clear();
    if (release >= Release2015) {
        // The bound is inclusive because n thresholds make n + 1 intervals: two thresholds read
        // Material00 to Material02 and give the IDs 0, 1 and 2.
        for (std::size_t k = 0; k <= thresholdCount; ++k) {
            ConstituentMaterial material;  // undefined until the block says otherwise
            material.read(map, release, materialKey(int(k)));
            materials.push_back(material);
            materialIDs.push_back(std::int32_t(k));
        }
        return;
    }
    // Here the ID list sets the number of materials, not thresholdCount, so the commands compare
    // the two sizes in checkParameters.
    materialIDs = map.getIntVector(QStringLiteral("ThresholdColor"));
    for (std::size_t i = 0; i < materialIDs.size(); ++i) {
        ConstituentMaterial material;
        if (i == 0)
            material.setPore();
        else
            material.setManualSolid();
        materials.push_back(material);
    }
}

void writeMaterials(SettingsMap& map, std::size_t thresholdCount, std::vector<ConstituentMaterial>& materials)
{
    // The second bound stops at the end of a list that is shorter than the number of intervals.
    for (std::size_t k = 0; k <= thresholdCount && k < materials.size(); ++k)
        materials[k].write(map, materialKey(int(k)));
}

bool thresholdsAscending(const std::vector<std::uint32_t>& thresholds, QString& error)
{
    // Empty and single-entry lists pass, and so do equal neighbours: with 10, 10, 20 the middle
    // interval takes no grey value.
    for (std::size_t i = 1; i < thresholds.size(); ++i)
        if (thresholds[i] < thresholds[i - 1]) {
            error = QStringLiteral("The thresholds values must increase monoton from top to botton (th1<=th2<=..).");
            return false;
        }
    return true;
}

bool cutInside(std::uint32_t start, std::uint32_t length, std::uint32_t extent, const QString& lengthText,
               QString& error)
{
    // From here on start - 1 cannot wrap below zero. With extent 100 and start 91 a length of 10
    // still fits, as 90 + 10 = 100. Length 0 passes too, so a caller that needs voxels must test
    // for it.
    if (start < 1 || start > extent) {
        error = QStringLiteral("Cutting start out of range");
        return false;
    }
    // Summed in 64 bits: a length near 2^32 would wrap back into the extent
    // and hand the reader a cut far larger than the volume.
    if (std::uint64_t(start) - 1u + length > extent) {
        error = lengthText;
        return false;
    }
    return true;
}

void readVoxelLength(SettingsMap& map, bool& given, double& voxelLength)
{
    // Read as text first, because the entry holds either a word or a number.
    const QString text = map.getString(QStringLiteral("VoxelLength"));
    given = text != QLatin1String("FILE");
    voxelLength = given ? map.getDouble(QStringLiteral("VoxelLength")) : TS::instance().getVoxelLength();
}

void writeVoxelLength(SettingsMap& map, bool given, double voxelLength)
{
    if (given)
        map.put(QStringLiteral("VoxelLength"), voxelLength);
    else
        map.put(QStringLiteral("VoxelLength"), QStringLiteral("FILE"));
}

void recordVoxelLength(double voxelLength)
{
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:SetVoxelLength:VoxelLength"), voxelLength);
}

void recordMaterials(const std::vector<ConstituentMaterial>& materials, const std::vector<std::int32_t>& materialIDs)
{
    ConstituentMaterials model;
    model.setMaterials(materials, materialIDs);
    model.writeToSettings();
}

}  // namespace tessaro::importparams
