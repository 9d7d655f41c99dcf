#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"

#include <QString>

namespace tessaro {

// Grows a sediment coating on the grains: the objects are voxelized into a
// structure and a label grid, and every empty voxel within a squared
// distance threshold of the grains takes the material and label of its
// nearest grain. The threshold comes from a coating thickness or is read off
// the histogram of squared distances for a target solid volume percentage.
// Grain boundaries get the interface material (the sinter command's rule).
class TadSedimentationGrowthCmd : public Cmd
{
public:
    explicit TadSedimentationGrowthCmd(const QString& module = QStringLiteral("Psammel"));

    int modifiesStructure() override { return 1; }
    QString name() override { return m_name; }
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    int interfaceMaterialID() const { return m_interfaceID; }

private:
    QString m_name;
    int m_growthMode = 0;
    double m_exceedSVF = 0.0;
    double m_coatingThickness = 0.0;
    ConstituentMaterial m_interfaceMaterial;
    int m_interfaceID = 1;
    bool m_writeVG32 = false;
    QString m_vg32FileName;
    bool m_markInterface = false;
    int m_tadMode = 1;
    QString m_tadFileName;
    Domain m_domain;
};

}  // namespace tessaro
