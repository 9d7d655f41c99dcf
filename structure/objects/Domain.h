#pragma once

#include "core/settings/Vec3.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class SettingsMap;

// The box in which analytic objects become voxels, with its voxel counts,
// voxel length, periodicity, background material and the overlap options the
// generators apply. A plain value; the voxelizer reads it from several threads
// while nobody changes it.
//
// DomainMode says how the size is given: 0 by the counts (lengths n·h), 1 by
// the lengths (counts round(L/h)), 2 by both independently, -1 undefined.
// OverlapMode: 0 overlap material, 1 new, 2 old, 3 given material, -1 undefined.
class Domain
{
public:
    Domain();
    Domain(const Domain& other);
    Domain& operator=(const Domain& other);
    void copy(const Domain& other);

    // Each also resets the overlap options and makes the matrix a pore.
    void setByVoxelNumber(const Vec3<double>& origin, std::int32_t nx, std::int32_t ny, std::int32_t nz, double h,
                          const std::array<bool, 3>& periodic);
    void setByLength(const Vec3<double>& origin, const Vec3<double>& lengths, double h,
                     const std::array<bool, 3>& periodic);
    void setAll(const Vec3<double>& origin, const Vec3<double>& lengths, std::int32_t nx, std::int32_t ny,
                std::int32_t nz, double h, const std::array<bool, 3>& periodic);
    // Takes the other's geometry the way its DomainMode gives it, then its
    // material and overlap options.
    void assignFrom(const Domain& other);

    // The count and the length of that axis become n and n·h.
    void setNX(std::int32_t n);
    void setNY(std::int32_t n);
    void setNZ(std::int32_t n);
    void setDomainMode(int mode);
    const ConstituentMaterial& getMatrixMaterial() const;
    void setMatrixMaterial(const ConstituentMaterial& material);

    double voxelLength() const;
    double inverseVoxelLength() const;
    // n·h in mode 0, the stored lengths otherwise.
    Vec3<double> lengths() const;
    // round(L/h) in mode 1, the stored counts otherwise.
    std::int32_t getNX() const;
    std::int32_t getNY() const;
    std::int32_t getNZ() const;
    std::int64_t voxelCount() const;
    Vec3<double> center() const;
    // The closed box origin .. origin + n·h.
    bool contains(const Vec3<double>& p) const;

    // p becomes (p - origin)/h. The upper face of a non-periodic axis belongs
    // to the last voxel; on a periodic axis it gives index n.
    Vec3<std::int32_t> toVoxelCoordinates(Vec3<double>& p) const;
    // As toVoxelCoordinates; true when every index lies in 0..n-1.
    bool voxelIndexChecked(Vec3<double>& p, Vec3<std::int32_t>& index) const;
    // As toVoxelCoordinates, with the offset of p inside its voxel in voxel units.
    Vec3<std::int32_t> voxelIndexAndOffset(Vec3<double>& p, Vec3<double>& offset) const;
    // Squared distance from a to the nearest periodic image of b.
    double periodicDistanceSquared(const Vec3<double>& a, const Vec3<double>& b) const;
    // The 6-, 18- or 26-neighbourhood (connectivity 0, 1, 2) of a voxel,
    // wrapped on periodic axes, without the voxels outside the others.
    void neighbours(std::int32_t x, std::int32_t y, std::int32_t z, int connectivity,
                    std::vector<Vec3<std::int32_t>>& list) const;

    // False when a position lies outside on a non-periodic axis; every axis is
    // treated even after a false.
    bool wrapIndex(Vec3<std::int32_t>& index) const;
    bool wrapIndexX(std::int32_t& i) const;
    bool wrapIndexY(std::int32_t& i) const;
    bool wrapIndexZ(std::int32_t& i) const;
    bool wrapPoint(Vec3<double>& p) const;
    // As wrapPoint; shift receives the opposite of every move applied to p.
    bool wrapPointWithShift(Vec3<double>& p, Vec3<double>& shift) const;

    // prefix "automatic" is "World" before release 2014 and "Domain" from it
    // on; an empty prefix reads and writes at the map's current prefix.
    // Reading reports nothing itself: check() judges what was read.
    void read(SettingsMap& map, int release, QString prefix);
    void write(SettingsMap& map, int release, QString prefix) const;
    // The first failing rule's message replaces errorText.
    bool check(QString& errorText) const;

    static QString domainModeName(int mode);
    static QString overlapModeName(int mode);

    Vec3<double> origin;
    std::array<bool, 3> periodic{};
    // Background material ID of files of releases 2013 and 2014; never written.
    std::int32_t legacyMaterialID = 0;
    // Given to overlapping voxels in OverlapMode 3.
    std::int32_t OverlapMaterialID = 1;
    // Written into the cavities of hollow objects.
    std::int32_t HollowMaterialID = 0;
    int DomainMode = 0;
    int OverlapMode = 0;

    // Only the voxel length (and its inverse); counts, lengths and the mode stay.
    void setVoxelLength(double h);

private:
    void resetOptions();
    std::int32_t count(int axis) const;
    double axisLength(int axis) const;
    bool wrapIndexAxis(std::int32_t& i, int axis) const;
    bool wrapAxis(double& p, double& shift, int axis) const;

    Vec3<double> m_lengths;
    std::array<std::int32_t, 3> m_counts{};
    double m_voxelLength = 0.0;
    double m_inverseVoxelLength = 0.0;
    ConstituentMaterial m_matrixMaterial;
};

}  // namespace tessaro
