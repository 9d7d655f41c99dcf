#pragma once

#include "app/commands/Cmd.h"
#include "generators/distributions/CenterDistribution.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class TADGenerator;
class VG;
class Voxelizer;

// "Chartane:LayDown": lays paper fibres of up to three types, one after the
// other, against a lay-down plane at the top of a work grid (or onto the
// structure in memory) until a target grammage (g/m^2) or fibre count is
// reached. The work grid starts at most 200 slices high and doubles, with its
// content moved into the upper half, when a fibre finds no room; shares and
// grammage come from the work voxelizer's running counts, never from a grid
// scan. The result is cropped to the paper height and installed as structure
// and analytic objects. Same seed and parameters, same paper.
class ChartaneCmd : public Cmd
{
public:
    ChartaneCmd();
    ~ChartaneCmd() override;

    // 1 (changed in place) with InExisting or KeepStructure, else 2.
    int modifiesStructure() override;
    QString name() override { return QStringLiteral("Chartane:LayDown"); }
    bool run() override;
    bool checkPreconditions() override;
    // Materials, then the periodicity the lay-down needs (x, y periodic; z not).
    bool adjustParameters() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    const Domain& domain() const { return m_domain; }
    const ConstituentMaterials& constituentMaterials() const { return m_constituentMaterials; }
    // The material ID of fibre type i (from 0) in the result.
    int fiberMaterialID(int type) const;

    // Grid housekeeping of the run, public for their tests.
    // Without InExisting the domain's nz becomes round((Lx + Ly) / 4 / v), at
    // most 200.
    void initDomainHeight();
    // Doubles the domain's nz; the new grid holds its plane (8) on top and,
    // with InExisting, the old grid's 8-voxels below its plane moved up by the
    // old nz. The old grid is consumed.
    std::unique_ptr<VG> enlargeGrid(std::unique_ptr<VG> grid);
    // Removes the plane and the empty slices under the paper, sets the
    // domain's nz and moves the objects down by the removed slices.
    void cropToPaperHeight(VG& grid, const std::vector<BaseTAD*>& objects);
    // The heights a new fibre of type i may start at: a box one voxel length
    // wide along z, as the density table (0, 0), (z1, 0), (z1, 1), (z2, 1),
    // (z2, 0), (Lz, 0) with z1 = R - v/2 - Lz, z2 = R + v/2 - Lz, R the
    // largest half size the type can draw and Lz the domain's height.
    // Positions below 0 count down from the top face, so the box holds the
    // centres of fibres that just clear the bottom face, where the pile
    // starts them.
    CenterDistribution layerCenterDistribution(int type) const;
    // Mode 1: drops previous and returns a new fibre of type i with its
    // centre drawn in the layer window. Any other mode: generator i gives
    // previous a new place and hands it back. Null with the error text set
    // when no object results.
    std::unique_ptr<BaseTAD> createFiber(std::unique_ptr<BaseTAD> previous, int type, int mode);

private:
    void clearGenerators();
    void setUpLayDownMaterials();
    void checkDataBaseMaterials();
    std::unique_ptr<Voxelizer> createVoxelizer(VG& grid) const;
    std::unique_ptr<BaseTAD> pileFiber(std::unique_ptr<BaseTAD> fibre, int type, VG& grid);
    bool inExisting() const { return m_inExisting; }

    QString m_materialMode;
    QString m_materialIDMode;
    Domain m_domain;
    std::int32_t m_domainMaterialID = 0;
    bool m_saveStructure = true;
    bool m_recordIntermediateResult = true;
    int m_saveTadStep = 5;
    int m_percentageType = 1;
    int m_randomSeed = 203;
    int m_numberOfFiberTypes = 0;
    double m_isolationDistance = 0.0;
    double m_grammage = 0.0;
    int m_numberOfObjects = 0;
    QString m_overlapMode;
    QString m_stoppingCriterion;
    bool m_inExisting = false;
    bool m_keepStructure = false;
    bool m_deformFibers = true;
    int m_numberOfShifts = 0;
    int m_numberOfRotations = 0;
    int m_numberOfDeformations = 0;
    double m_shiftMaxAngle = 0.0;
    double m_rotationMaxAngle = 0.0;
    double m_targetSvp = 0.0;
    ConstituentMaterial m_overlapMaterial;

    std::vector<ConstituentMaterial> m_materials;
    std::vector<int> m_materialIDs;
    std::vector<double> m_probabilities;
    std::vector<double> m_specificWeights;
    std::vector<std::unique_ptr<TADGenerator>> m_generators;

    ConstituentMaterials m_constituentMaterials;
    int m_materialIdOffset = 0;
    bool m_innerMaterial = false;
};

// The drop rule of a lay-down to a grammage: the last of at least two fibres
// goes when the grammage before it was strictly closer to the target.
bool removesLastFiber(double previous, double current, double target, int fibres);

}  // namespace tessaro
