#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// Parameter pieces shared by the import commands.
namespace importparams {

// The largest 32-bit unsigned grey value: the catch-all upper bound that the
// readers need after the last threshold.
constexpr std::uint32_t kCatchAllThreshold = 4294967295u;

// "Material" + two-digit interval number.
QString materialKey(int interval);

// The materials of thresholdCount + 1 grey intervals: from release 2015 one
// block per interval and the IDs 0..n; older blocks take "ThresholdColor" and
// make the first a pore and the others manual solids.
void readMaterials(SettingsMap& map, int release, std::size_t thresholdCount,
                   std::vector<ConstituentMaterial>& materials, std::vector<std::int32_t>& materialIDs);
void writeMaterials(SettingsMap& map, std::size_t thresholdCount, std::vector<ConstituentMaterial>& materials);

// False with the monotony text when a threshold is smaller than its predecessor.
bool thresholdsAscending(const std::vector<std::uint32_t>& thresholds, QString& error);

// 1-based start and length of one axis against the extent, in 32-bit
// unsigned arithmetic. lengthText is the text of a length out of range.
bool cutInside(std::uint32_t start, std::uint32_t length, std::uint32_t extent, const QString& lengthText,
               QString& error);

// "FILE" leaves the length to the file or to the structure in memory; the
// provisional value is the core's voxel length.
void readVoxelLength(SettingsMap& map, bool& given, double& voxelLength);
void writeVoxelLength(SettingsMap& map, bool given, double voxelLength);

// The voxel length under "Tessaro:SetVoxelLength:VoxelLength" in the current
// settings, in the map's number format.
void recordVoxelLength(double voxelLength);

// The grey intervals' materials into the "ConstituentMaterials" section of
// the current settings.
void recordMaterials(const std::vector<ConstituentMaterial>& materials, const std::vector<std::int32_t>& materialIDs);

}  // namespace importparams
}  // namespace tessaro
