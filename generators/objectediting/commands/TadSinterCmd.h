#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"

#include <QString>

namespace tessaro {

class VG;
class VG32;

// Sinters a packing of grains: the objects are voxelized into a label grid
// and then scaled by 1.005 per step, in a random order per step, into the
// same grid, where a voxel keeps the first label that reached it. The steps
// end at a solid volume percentage or at a linear shrinkage; the structure
// installed has the objects' material IDs (grain boundaries optionally an
// interface material) and the voxel length shrunk by 1/1.005 per step.
// The module word comes first in the name ("Psammel:SinterTAD").
class TadSinterCmd : public Cmd
{
public:
    explicit TadSinterCmd(const QString& module = QStringLiteral("Psammel"));

    int modifiesStructure() override { return m_tadMode == 0 ? 2 : 1; }
    QString name() override { return m_name; }
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    int interfaceMaterialID() const { return m_interfaceID; }

    // Whether the voxel is a grain-boundary voxel: a face neighbour (wrapped
    // along periodic axes, left out along the others) holds another label
    // and the voxel's label is above the smallest such label.
    static bool isInterfaceVoxel(const VG32& labels, const Domain& domain, int x, int y, int z);

    // The smallest ID 1 to 15 absent from the structure in memory, 16 when
    // all occur, 1 without a structure.
    static int firstFreeMaterialID();

    // Steps beyond this end a run in which the objects stop growing.
    static constexpr int maxSteps = 10000;
    // Steps in a row without a new voxel that end a run by percentage: the
    // grains have grown 1.005^1000, about 146 times, meanwhile.
    static constexpr int maxStalledSteps = 1000;

private:
    QString m_name;
    QString m_sinterMode;
    double m_exceedSVP = 0.0;
    double m_shrinkage = 0.0;
    bool m_markInterface = false;
    ConstituentMaterial m_interfaceMaterial;
    int m_interfaceID = 1;
    bool m_writeVG32 = false;
    QString m_vg32FileName;
    bool m_orientation = false;
    QString m_tofFileName;
    bool m_excludeMaterial = false;
    int m_materialToExclude = 1;
    bool m_excludeType = false;
    QString m_typeToExclude;
    int m_randomSeed = 0;
    int m_tadMode = 1;
    QString m_tadFileName;
    Domain m_domain;
};

}  // namespace tessaro
