#pragma once

#include "app/commands/Cmd.h"
#include "core/settings/Vec3.h"
#include "structure/materials/ConstituentMaterials.h"
#include "structure/objects/BaseTAD.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaro {

class Voxelizer;
class VG;

// "Cancelo:UserDefinedGrid": a unit cell of analytic objects repeated on the
// lattice of three basis vectors. Cubic mode: the axes' components only, a
// whole number of cells, periodic along x and y (and z without inlet and
// outlet). General mode: an oblique lattice filling a box. Every translated
// object that sets a voxel becomes an object of the result; cavities of
// hollow objects take a pore material when the matrix is not a pore.
class GridUnitCellCmd : public Cmd
{
public:
    GridUnitCellCmd();
    ~GridUnitCellCmd() override;

    int modifiesStructure() override { return 2; }
    QString name() override { return QStringLiteral("Cancelo:UserDefinedGrid"); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;
    bool checkParameters() override;
    bool checkPreconditions() override;
    bool run() override;

    bool hasHollowObjects() const { return m_hasHollowObjects; }
    const ConstituentMaterials& materials() const { return m_model; }
    // The lattice indices whose cells may reach the box of the given lengths:
    // the floors and ceilings of the lattice coordinates of the corners of the
    // box enlarged by two basis lengths per side.
    static void latticeIndexRange(const std::array<Vec3<double>, 3>& basis, const Vec3<double>& lengths,
                                  std::array<int, 3>& min, std::array<int, 3>& max);

private:
    void placeUnitCell(const Vec3<double>& p, Voxelizer& voxelizer);

    std::array<Vec3<double>, 3> m_basis;
    double m_voxelLength = 0.0;
    Vec3<double> m_lengths;
    bool m_cubic = false;
    int m_cells[3] = {0, 0, 0};
    double m_inlet = 0.0;
    double m_outlet = 0.0;
    bool m_saveAsTad = false;
    QString m_fileName;
    QString m_materialMode;
    QString m_materialIdMode;
    std::vector<std::unique_ptr<BaseTAD>> m_unitCell;
    bool m_hasHollowObjects = false;
    ConstituentMaterials m_model;
    std::vector<std::unique_ptr<BaseTAD>> m_objects;
    std::vector<int> m_ids;
};

}  // namespace tessaro
