#pragma once

#include "app/commands/Cmd.h"
#include "generators/grids/commands/GridMaterials.h"

#include <memory>

namespace tessaro {

class Voxelizer;

// "Cancelo:FoilGrid": a plate in the x-y plane between empty inlet and outlet
// layers, perforated by a grid of square or elliptical holes whose width runs
// from the bottom to the top size along straight or curved walls; one
// combined object, the plate minus one hole slice per foil layer and hole.
// Periodic foils are whole hole cells; free foils may turn their hole grid.
class CanceloFoilCmd : public Cmd
{
public:
    CanceloFoilCmd();
    ~CanceloFoilCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Cancelo:FoilGrid"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // The material mode, and sizes that would give no voxels.
    bool checkParameters() override;
    bool checkPreconditions() override;
    bool run() override;

private:
    // Builds, voxelizes and installs the foil.
    bool buildFoil();

    QString m_fileName;
    bool m_saveAsTad = false;
    bool m_periodic = true;
    int m_cells[2] = {0, 0};
    double m_rotationAngle = 0.0;
    double m_lengthX = 0.0;
    double m_lengthY = 0.0;
    double m_layerHeight = 0.0;
    double m_inlet = 0.0;
    double m_outlet = 0.0;
    double m_deltaX = 0.0;
    double m_deltaY = 0.0;
    double m_shiftX = 0.0;
    double m_top[2] = {0.0, 0.0};
    double m_bottom[2] = {0.0, 0.0};
    bool m_square = false;
    bool m_curved = false;
    double m_voxelLength = 0.0;
    GridMaterials m_materials;
    std::unique_ptr<Voxelizer> m_voxelizer;
};

const GridMaterialKeys& foilGridMaterialKeys();

}  // namespace tessaro
