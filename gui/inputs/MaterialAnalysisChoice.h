#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

// Which material IDs of the current structure an analysis looks at: the pore
// space ("Pore"), all solid materials ("Solid"), the IDs holding one chosen
// material ("ChosenMaterial") or an explicit list ("ChosenMaterialIDs").
struct MaterialAnalysisChoice
{
    QString analyzeMode;
    ConstituentMaterial material;
    std::vector<unsigned int> materialIDs;

    // On failure the message names the problem; otherwise it is untouched.
    bool check(QString& message) const;
    void write(SettingsMap& map);
    // Maps of release 2014 hold "Materials", earlier ones a single "Color".
    void read(SettingsMap& map, int release);
    bool isSelected(int id) const;
    void selectionMask(bool out[16]) const;
};

}  // namespace tessaro
