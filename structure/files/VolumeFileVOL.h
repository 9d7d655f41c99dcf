#pragma once

#include "structure/files/VolumeFile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tessaro {

// Headerless volumes of 32-bit little-endian floats, x fastest, after
// headerLength skipped bytes; the caller gives the extents. A read maps the
// floats linearly onto 16-bit values over the data range (or a narrower user
// range inside it), then classes them by thresholds into material IDs, or
// hands the 16-bit values to the stream targets. Written with each voxel's
// material ID as a float.
class VolumeFileVOL : public VolumeFile
{
public:
    explicit VolumeFileVOL(const QString& fileName);

    void setHeaderLength(std::uint32_t headerLength) { m_headerLength = headerLength; }
    void setValueRange(double min, double max);
    // Replaces the classes and clears the user range.
    void setThresholds(std::vector<std::uint32_t> thresholds, std::vector<std::uint32_t> materials);

    // 0 below min, 65535 above max, else (v - min) * 65535 / (max - min)
    // rounded half away from zero; 0 for an empty range.
    static std::uint16_t toSixteenBit(double v, double min, double max);
    // The material of the first threshold >= value; false when none is.
    bool classify(std::uint16_t value, std::uint32_t& material) const;

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }

    bool readFileExtents(int& nx, int& ny, int& nz) override;
    bool hasMaterialIDs() const override { return false; }
    bool read() override;
    bool write() override;

private:
    bool readRow(std::FILE* file, int y, int z, std::vector<unsigned char>& bytes, std::vector<float>& values) const;

    std::int64_t m_headerLength = 0;
    std::vector<std::uint32_t> m_thresholds;
    std::vector<std::uint32_t> m_materials;
    double m_minValue = 0.0;
    double m_maxValue = 0.0;
    double m_rangeMin = 0.0;
    double m_rangeMax = 0.0;
};

}  // namespace tessaro
