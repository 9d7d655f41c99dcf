#pragma once

#include "app/commands/Cmd.h"
#include "generators/grids/SphereLattice.h"
#include "generators/grids/commands/GridMaterials.h"

namespace tessaro {

// "Cancelo:SphereGrid": a lattice of equal spheres (SC, BCC, FCC, HCP, or the
// free lattice of old blocks) of a number of unit cells, voxelized into a new
// structure that replaces the one in memory; overlapping neighbours of the
// cubic lattices are cut to their cells.
class CanceloSphereCmd : public Cmd
{
public:
    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Cancelo:SphereGrid"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    // The material mode, and sizes that would give no voxels or no lattice.
    bool checkParameters() override;
    bool checkPreconditions() override;
    bool run() override;

    const SphereLattice& lattice() const { return m_lattice; }
    const GridMaterials& materials() const { return m_materials; }

private:
    // Places every sphere of the lattice with addSphere; nothing is voxelized.
    void generateSpheres();
    // The lattice sphere at the position (cut to its cell when neighbours
    // overlap) and its ID, appended to the run's lists.
    void addSphere(const Vec3<double>& position, int materialId);

    double m_diameter = 0.0;
    QString m_fileName;
    bool m_saveAsTad = false;
    double m_gridSpacing = 0.0;
    Vec3<double> m_lengths;
    int m_cells[3] = {0, 0, 0};
    int m_voxelsPerCell = 0;
    double m_inlet = 0.0;
    double m_outlet = 0.0;
    SphereLattice m_lattice;
    GridMaterials m_materials;
    // The objects of a run and their IDs, handed to the core at its end.
    std::vector<std::unique_ptr<BaseTAD>> m_objects;
    std::vector<int> m_ids;
};

// The keys of the four sphere kinds and the overlap material.
const GridMaterialKeys& sphereGridMaterialKeys();

}  // namespace tessaro
