#pragma once

#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/DensityProperty.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;
class VG;

// The material block of the statistics commands: "ConstituentMaterials" with
// "Temperature" and one block "MaterialNN" per material ID, holding the
// material and, under "SolidProperties", its solid density. Shared by the
// commands so that they read, store and check the block alike.
struct StatisticsMaterials
{
    // Undefined materials ("Undefined" names) with constant density 0.
    StatisticsMaterials();

    // The block of the command, the map positioned at the command's block;
    // release: the block's release. Blocks before 2015 carry a "Density" list
    // of 16 values beside the command's keys and get manual solids at 293.15 K.
    void read(SettingsMap& map, int release);
    void write(SettingsMap& map);
    // Stores the materials (without density blocks) in the current settings
    // and installs them in the application core.
    void adjust();
    // The checks before a run over the IDs present in vg: an undefined
    // material, or a solid whose density is not defined or out of range,
    // fails with its message; then the data-base check of the current
    // settings. False with error set.
    bool check(const VG& vg, QString& error);

    // "Pore" for a pore, the solid name for a solid or porous material,
    // "Undefined" otherwise.
    static QString groupName(const ConstituentMaterial& material);

    double temperature = 293.15;
    MaterialTable materials;
    std::array<DensityProperty, 16> densities;
};

}  // namespace tessaro
