#pragma once

#include "structure/grid/VGBase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaro::Sonivar {

// The viscous characteristic length of a pore space from the potential field
// of an explicit-jump diffusion solve ("HHT1" field file, or the older raw
// file): Lambda = 2 int_V |E|^2 dV / int_S |E_t|^2 dS, E the potential's
// gradient, V the pore voxels (value 0 in the pore grid), S the solid-pore
// voxel faces with the field component tangential to each face. The
// staircase surface is corrected by sqrt(alpha_inf) times the estimated real
// surface over the voxel-face area. Units: voxel length h in metres, the
// estimated surface in m^2, Lambda in metres when the field is dimensionless
// per grid spacing. Neighbours wrap periodically in every axis.
//
// Memory: one byte and seven doubles per voxel; the passes are plain loops on
// the calling thread.
class ViscousLengthEstimator
{
public:
    // Loads the field and computes the gradients. Throws FileOpenError when
    // the file cannot be opened as a field, FileReadError when its extents
    // differ from the pore grid's or its data end early.
    ViscousLengthEstimator(const QString& fieldFile, const VGBase<unsigned char>& poreGrid, double voxelLength,
                           double estimatedSurface, double tortuosityFactor);

    // Empty without pore surface (the surface integral is 0).
    std::optional<double> viscousLength() const;
    double volumeIntegral() const;
    double surfaceIntegral() const;
    double faceWeight() const;
    double voxelSurfaceArea() const { return m_voxelSurface; }
    int gradientDirection() const { return m_gradientDirection; }

    // Forward differences with the jump corrections +J/2 and -J/2.
    const std::vector<double>& upperGradient(int axis) const { return m_upper[std::size_t(axis)]; }
    const std::vector<double>& lowerGradient(int axis) const { return m_lower[std::size_t(axis)]; }

private:
    void loadField(const QString& path);
    void loadTuf(const QString& path);
    void loadRaw(const QString& path);
    void computeGradients();
    void countVoxelSurface();
    bool isPore(std::int64_t i) const { return m_poreMask[std::size_t(i)] == 0; }
    // Index of the neighbour of (x, y, z) shifted by step along axis, wrapping.
    std::int64_t neighbour(int x, int y, int z, int axis, int step) const;

    double m_voxelLength;
    double m_estimatedSurface;
    double m_tortuosityFactor;
    double m_voxelSurface = 0.0;
    int m_nx = 0;
    int m_ny = 0;
    int m_nz = 0;
    std::vector<unsigned char> m_poreMask;
    std::vector<double> m_potential;
    std::array<std::vector<double>, 3> m_upper;
    std::array<std::vector<double>, 3> m_lower;
    int m_gradientDirection = 2;
    std::array<std::uint32_t, 3> m_jumpCount{0, 0, 0};
    std::vector<std::int32_t> m_jumpIndex;
    std::vector<double> m_jumpValue;
    std::array<double, 3> m_spacing{1.0, 1.0, 1.0};
};

}  // namespace tessaro::Sonivar
