#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QString>

#include <array>

namespace tessaro {

// "ConstituentMaterials": the 16 constituent materials of the structure with
// their property records, as the material panels fill them. Running it
// brings them into line with the material data base and installs the
// materials in the application core; the voxels are not touched.
class SetPhysicsCmd : public Cmd
{
public:
    static constexpr int MaterialCount = 16;
    template <typename T>
    using Table = std::array<T, MaterialCount>;

    SetPhysicsCmd() = default;

    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("ConstituentMaterials"); }
    // One error line per material with an invalid record; the mechanical
    // laws are not checked.
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool run() override;

    // "Material" and the two-digit number, the block of material n.
    static QString materialKey(int n);

    double temperature = 293.15;  // kelvin
    Table<ConstituentMaterial> materials;
    Table<DensityProperty> density;  // of the solid
    Table<FluidProperties> fluid;
    Table<MechanicalProperties> mechanics;
    Table<PermeabilityProperty> permeability;
    Table<ConductivityProperty> thermalConductivity;
    Table<ConductivityProperty> electricalConductivity;
    Table<DiffusivityProperty> diffusivity;

private:
    void markUndefined(int n);
    void readProperties(SettingsMap& map, int n);
};

}  // namespace tessaro
