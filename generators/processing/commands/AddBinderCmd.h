#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"

#include <array>

namespace tessaro {

class VG;

// moduleWord + ":AddBinder": fills the narrow parts of the pore space (gaps
// and corners between fibres) with binder until it makes up the aim: a solid
// volume percentage, a weight percentage of the fibres or a grammage, never
// more than the pore space. Cavities of hollow objects and pore objects get
// no binder. The binder takes its own material ID ("Material": the first ID
// of the materials model without voxels; "MaterialID": the given one).
// Objects in memory stay, not matching.
class AddBinderCmd : public Cmd
{
public:
    explicit AddBinderCmd(const QString& moduleWord);

    int modifiesStructure() override { return 1; }
    QString name() override { return moduleWord + QStringLiteral(":AddBinder"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // The aim in percent of the structure's volume, from the criterion and
    // the pore fraction of the structure in memory; sets the three lengths.
    double aimPercentage();

    double lengthX = 0.0;
    double lengthY = 0.0;
    double lengthZ = 0.0;
    QString stoppingCriterion;
    double grammage = 0.0;
    double solidVolumePercentage = 0.0;
    double weightPercentage = 0.0;
    double binderDensity = 0.0;
    double materialDensity = 0.0;
    std::array<bool, 3> periodic{false, false, false};
    ConstituentMaterials materials;
    QString materialMode;
    int binderMaterialId = 0;
    ConstituentMaterial binderMaterial;
    QString moduleWord;
};

// The binder aim in percent of the volume: for "SolidVolumePercentage" the
// percentage; for "WeightPercentage" w the solid volume percentage times
// w / (100 - w) (w without that factor when plainWeight is set) times
// materialDensity / binderDensity; for "Grammage" the binder volume of
// grammage per area over the box; at most the pore percentage 100 poreFraction.
struct BinderAim
{
    QString criterion;
    double solidVolumePercentage = 0.0;
    double weightPercentage = 0.0;
    double grammage = 0.0;
    double materialDensity = 0.0;
    double binderDensity = 0.0;
    bool plainWeight = false;

    double percentage(double lengthX, double lengthY, double lengthZ, double poreFraction) const;
};

// The old criterion texts: "grammage", and "svp" in three spellings.
QString currentStoppingCriterion(const QString& criterion);

// The solid grid of the binder: every object whose material is not pore
// (for hollow objects their filled body, cavity included) and every voxel of
// a non-pore material are 1, the rest 0. With anyMaterial every object
// counts and every voxel whose ID is not 0.
void buildBinderSolid(VG& solid, bool anyMaterial);

}  // namespace tessaro
