#pragma once

#include "app/commands/Cmd.h"
#include "generators/grids/commands/GridMaterials.h"
#include "structure/objects/BaseTAD.h"

#include <memory>
#include <vector>

namespace tessaro {

class Voxelizer;

// "Cancelo:CylinderGrid": equal straight cylinders along z through the whole
// height of a box, on a grid of rows along x (DeltaX apart, each row shifted
// by ShiftX), rows DeltaY apart; round, square or regular-polygon profiles.
// The new structure replaces the one in memory.
class CanceloCylinderCmd : public Cmd
{
public:
    CanceloCylinderCmd();
    ~CanceloCylinderCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Cancelo:CylinderGrid"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // The material mode, and spacings, sizes and edge counts that would give
    // no grid or no profile.
    bool checkParameters() override;
    bool checkPreconditions() override;
    bool run() override;

private:
    // Places, voxelizes and lists every cylinder whose axis lies within r of
    // the domain box.
    void generateCylinders(int nz, int materialId);

    QString m_fileName;
    bool m_saveAsTad = false;
    double m_voxelLength = 0.0;
    double m_diameter = 0.0;
    double m_orientation = 0.0;
    int m_edges = 0;
    double m_lengths[3] = {0.0, 0.0, 0.0};
    double m_deltaX = 0.0;
    double m_deltaY = 0.0;
    double m_shiftX = 0.0;
    int m_profileMode = 0;
    GridMaterials m_materials;
    // The run's voxelizer stays until the command goes.
    std::unique_ptr<Voxelizer> m_voxelizer;
    std::vector<std::unique_ptr<BaseTAD>> m_objects;
    std::vector<int> m_ids;
};

const GridMaterialKeys& cylinderGridMaterialKeys();

}  // namespace tessaro
