#pragma once

#include "app/commands/Cmd.h"
#include "generators/pleat/PleatSupport.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Voxelizer;

// The pleat generator: one period of a pleated filter medium of one to five
// layers, optionally with an inner (inflow side) and an outer support, each a
// netting or a weave. Every layer becomes a band object and every wire a
// fibre object; all are voxelized into a new structure that replaces the one
// in memory, with an optional orientation file (.tof) and density file (.tsf)
// in the result folder. x runs across the period, y along the folds, z from
// the inflow side; metres, and degrees in the parameter map.
class RugavoCmd : public Cmd
{
public:
    RugavoCmd(int innerMode, int outerMode);
    ~RugavoCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override { return m_name; }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    void readExpertSettings(SettingsMap& map) override { writeExpertDefaults(map); }
    // Reads the expert key "SaveTsf" (default false).
    void writeExpertDefaults(SettingsMap& map);

    bool hasInner() const { return innerMode == PleatNetting || innerMode == PleatWeave; }
    bool hasOuter() const { return outerMode == PleatNetting || outerMode == PleatWeave; }
    bool hasSupport() const { return hasInner() || hasOuter(); }

    const int innerMode;
    const int outerMode;

    // Entry 0 pore, 1..N the layers, two per present support (inner first),
    // last the overlap material.
    ConstituentMaterials materials;
    // Two entries each: 0 inner support, 1 outer support.
    std::vector<double> innerWirePitch, outerWirePitch, tiltAngle, mediaNettingOverlap, wireOverlap,
        parInnerDiameter, perInnerDiameter, parOuterDiameter, perOuterDiameter, outerWireYShift, outerWireXShift,
        relativeBending, deformationShift, angle;
    std::vector<std::int32_t> weaveType;
    std::vector<double> thicknesses;
    int NX = 0, NY = 0, NZ = 0;
    int numberLayers = 0;
    double totalThickness = 0.0;
    double height = 0.0, voxelLength = 0.0, depth = 0.0, inflowRegion = 0.0, outflowRegion = 0.0, topLength = 0.0;
    double halfAngle = 0.0;  // radians
    double r1 = 0.0;         // profile bottom arc radius: "PleatRadius1" + t/2
    double r2 = 0.0;         // profile top arc radius: "PleatRadius2" - t/2
    QString resultName;
    bool saveAsTad = false, saveOrientation = false, saveTsf = false;
    QString materialMode, materialIDMode;
    std::vector<std::int32_t> objectMaterialIDs;
    std::vector<std::unique_ptr<BaseTAD>> objects;

private:
    PleatSupportParams supportParams(int s) const;
    void addObject(std::unique_ptr<BaseTAD> object, std::int32_t id);

    QString m_name;
    std::unique_ptr<Voxelizer> m_voxelizer;
};

}  // namespace tessaro
