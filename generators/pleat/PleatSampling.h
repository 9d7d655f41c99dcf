#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class BaseTAD;

// The medium's local orientation (three Euler angles, radians) and relative
// density (1 undeformed, above 1 compressed, below 1 stretched, 0 outside)
// sampled at voxel centres, x fastest, for the pleat orientation file (.tof)
// and the density file (.tsf). The density measures the distance from the
// fold centres of the pleat.
class PleatSampling
{
public:
    // The pleat as the density needs it: metres, radians.
    struct Fold
    {
        double t = 0.0;        // total medium thickness
        double r1 = 0.0;       // profile bottom arc radius
        double r2 = 0.0;       // profile top arc radius
        double inflow = 0.0;   // inflow region
        double height = 0.0;   // pleat height
    };

    PleatSampling(int nx, int ny, int nz, double voxelLength, bool withDensity, const Fold& fold);

    // Samples the voxels of the layer's box (inclusive voxel indices, clipped
    // to the grid); later layers replace earlier values. A pleat band is asked
    // segment by segment, each segment about the voxels it can reach; any
    // other object once per voxel of the box. On the preference's threads.
    void sampleLayer(const BaseTAD& layer, int x0, int x1, int y0, int y1, int z0, int z1);
    // Voxels whose density came out negative (fold radius below half the
    // thickness); counted once per sample.
    std::int64_t negativeDensityCount() const { return m_negative; }

    const std::vector<float>& phi() const { return m_phi; }
    const std::vector<float>& theta() const { return m_theta; }
    const std::vector<float>& psi() const { return m_psi; }
    const std::vector<float>& density() const { return m_density; }

    // False with the container's message when the file cannot be written.
    bool writeOrientation(const QString& path, QString& error) const;
    bool writeDensity(const QString& path, QString& error) const;

private:
    float densityAt(int x, int z, double theta) const;
    void store(int x, int y, int z, double phi, double theta, double psi, std::int64_t& negative);

    int m_nx, m_ny, m_nz;
    double m_v;
    bool m_withDensity;
    Fold m_fold;
    std::int64_t m_negative = 0;
    std::vector<float> m_phi, m_theta, m_psi, m_density;
};

}  // namespace tessaro
