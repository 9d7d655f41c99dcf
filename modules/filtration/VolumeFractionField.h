#pragma once

#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class ResistivityModel;
class VG;

// The deposit volume fraction of every voxel of a structure (1 = deposited
// particle volume equal to the voxel volume), x fastest. A life-time run adds
// each deposited particle to the voxels its sphere covers, caps the
// fractions, and turns them through the deposit model into the structures
// the tracker and the flow solver see next.
//
// One float per voxel and nothing else per voxel; sums are taken in double,
// in index order. The grid and the model are not owned and must outlive the
// field. Not thread safe: one command run uses it.
class VolumeFractionField
{
public:
    using MaterialList = std::array<ConstituentMaterial, 16>;

    VolumeFractionField(const VG& grid, const Domain& domain, const ResistivityModel& model,
                        const MaterialList& materials);

    // Adds multiplicity times the volume of a sphere (centre and radius in m)
    // to the voxels it covers, sampled n³ per voxel (n = 5, 4 or 3 as the
    // sphere grows); a sphere below a quarter voxel goes whole into the voxel
    // of its centre. Parts outside a non-periodic side are lost.
    void addParticle(const Vec3<double>& centre, double radius, int multiplicity);
    void removeParticle(const Vec3<double>& centre, double radius);

    // Caps every fraction at the limit (at the model's maxFraction per voxel)
    // and returns the sum cut off, in voxel volumes.
    double clampTo(double limit);
    double clampToModel();

    double sum() const;
    double totalVolume() const;  // m³
    double sliceSum(std::int32_t z) const;
    std::vector<double> sliceSums() const;

    int collisionStateAt(std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Diameter (m) of the largest sphere that passes the clogged structure
    // along z, x and y periodic.
    double maxPercolationDiameter() const;

    // Structure files (.tst) of the tracker's and the flow solver's voxel
    // states; FileWriteError when they cannot be written.
    void writeCollisionStructure(const QString& fileName) const;
    void writeFlowStructure(const QString& fileName) const;

    // The volume-fraction file (TVF1) and the scalar resistivity file (TFR1)
    // of the deposit model, viscosity in Pa s.
    void writeVolumeFractionFile(const QString& fileName) const;
    void readVolumeFractionFile(const QString& fileName);
    void writeResistivityFile(const QString& fileName, double viscosity) const;

    std::int64_t index(std::int32_t x, std::int32_t y, std::int32_t z) const
    {
        return x + static_cast<std::int64_t>(nx) * (y + static_cast<std::int64_t>(ny) * z);
    }
    float fraction(std::int32_t x, std::int32_t y, std::int32_t z) const
    {
        return fractions[static_cast<std::size_t>(index(x, y, z))];
    }
    int materialAt(std::int32_t x, std::int32_t y, std::int32_t z) const;

    const VG* grid;
    const ResistivityModel* model;
    std::vector<float> fractions;
    Domain domain;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::uint64_t count = 0;
    MaterialList materials;

private:
    void deposit(const Vec3<double>& centre, double radius, double multiplicity);
    void writeStates(const QString& fileName, bool forFlow) const;
};

}  // namespace tessaro
