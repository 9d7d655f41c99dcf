#pragma once

#include "tools/fftsolver/images/Image.h"
#include "tools/fftsolver/kernels/ImageViews.h"

#include <boost/rational.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessaro::fft {

class DataWriter;

// Index of voxel (x, y, z) in the x-fastest order of the .rek, .vti, legacy
// VTK and raw files, and its inverse. The images themselves keep x slowest;
// every structure reader and writer that meets an x-fastest file goes
// through these two.
inline std::uint64_t xFastestIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t nx,
                                   std::uint64_t ny)
{
    return x + nx * (y + ny * z);
}
inline std::array<std::uint64_t, 3> xFastestVoxel(std::uint64_t i, std::uint64_t nx, std::uint64_t ny)
{
    return {i % nx, (i / nx) % ny, i / (nx * ny)};
}

// The structure image: one colour (material index) per voxel over the slab
// [slabStartX, slabEndX) of x, all y and z; voxel (x, y, z) is element
// (x - slabStartX) * ny * nz + y * nz + z. Read from .tst, .rek, .vti/.pvti
// and legacy VTK files, downsampled, and exported as .tst, MetaImage, VTI and
// VTK. Every size a file gives is checked against the file before it sizes
// the image; a damaged file is a fatal input error naming it.
template <class T>
class ColorImage : public Image<T>
{
public:
    using Ratio = boost::rational<std::uint64_t>;

    explicit ColorImage(const std::string& label);
    ColorImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& label, T specialColor);
    ColorImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double voxelLength, const std::string& label,
               T specialColor);
    ColorImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double rx, double ry, double rz,
               const std::string& label, T specialColor);

    std::uint64_t getExtentX() const override { return m_slabEndX - m_slabStartX; }

    void setSize(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);
    // The slab covers this process's part of a reference grid of referenceNx
    // planes; the plain form when referenceNx is nx or 0 or the mode is "None".
    void setSize(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t referenceNx,
                 const std::string& resamplingMode);
    void setSizeAndSlab(std::uint64_t nx, std::uint64_t slabStart, std::uint64_t slabEnd, std::uint64_t ny,
                        std::uint64_t nz);

    void setResolution(double rx, double ry, double rz);
    void setOrigin(double ox, double oy, double oz);
    void setSpecialColor(T color) { m_specialColor = color; }
    void setHeaderText(const std::string& text) { m_headerText = text; }
    double getResolutionX() const { return m_resolution[0]; }
    double getResolutionY() const { return m_resolution[1]; }
    double getResolutionZ() const { return m_resolution[2]; }
    double getOriginX() const { return m_origin[0]; }
    double getOriginY() const { return m_origin[1]; }
    double getOriginZ() const { return m_origin[2]; }
    std::uint64_t getGlobalExtentX() const { return m_globalExtentX; }
    std::uint64_t getGlobalExtentY() const { return m_globalExtentY; }
    std::uint64_t getGlobalExtentZ() const { return m_globalExtentZ; }
    std::uint64_t getSlabStartX() const { return m_slabStartX; }
    std::uint64_t getSlabEndX() const { return m_slabEndX; }
    std::array<std::uint64_t, 3> getExtentStart() const { return {m_extentStartX, m_extentStartY, m_extentStartZ}; }
    T getSpecialColor() const { return m_specialColor; }
    std::string getHeaderText() const { return m_headerText; }
    // resolutionX; a warning first when the three differ.
    double getVoxelLength() const;

    void updateColorStatistics();
    // The same from the slab's voxels per colour byte, counted by the pass
    // that set them (the resampling), so that no second pass counts them.
    void updateColorStatistics(const std::array<std::uint64_t, 256>& slabCounts);
    std::uint64_t countColor(T color) const;
    std::uint64_t countNonSpecialVoxels() const;
    const std::vector<T>& getPresentColors() const { return m_presentColors; }
    std::uint64_t getNumberOfColors() const { return m_presentColors.size(); }
    bool colorStatisticsValid() const { return m_colorStatisticsValid; }

    // Everything of the other image but the label; statistics recounted.
    void assignKeepingLabel(const ColorImage& other)
    {
        const std::string label = this->label();
        *this = other;
        this->setLabel(label);
        updateColorStatistics();
    }

    // The slab as the kernels see it.
    ByteImageView byteView() const;

    // Every voxel of the slab; the statistics stay as they were.
    void fill(T color);

    ColorImage& readTst(const std::string& path, std::uint64_t referenceNx, const std::string& resamplingMode,
                        T specialColor);
    ColorImage& readRek(const std::string& path, std::uint64_t referenceNx, const std::string& resamplingMode,
                        T specialColor);
    ColorImage& readVti(const std::string& path, std::uint64_t referenceNx, const std::string& resamplingMode,
                        T specialColor);
    ColorImage& readVtk(const std::string& path, std::uint64_t referenceNx, const std::string& resamplingMode,
                        T specialColor);
    // Into the image as it is sized.
    void readTstVoxels(const std::string& path);
    void readVtiVoxels(const std::string& path);
    static std::array<std::uint64_t, 3> readTstSize(const std::string& path);
    static std::array<std::uint64_t, 3> readRekSize(const std::string& path);
    static std::array<std::uint64_t, 3> readVtkSize(const std::string& path);

    // Copy the file (makeAbsolutePath(folder, fileName)) into the folder
    // under its own name, then read the copy.
    ColorImage& loadTst(const std::string& fileName, const std::string& folder, std::uint64_t referenceNx,
                        const std::string& resamplingMode, T specialColor);
    ColorImage& loadRek(const std::string& fileName, const std::string& folder, std::uint64_t referenceNx,
                        const std::string& resamplingMode, T specialColor);
    ColorImage& loadVti(const std::string& fileName, const std::string& folder, std::uint64_t referenceNx,
                        const std::string& resamplingMode, T specialColor);
    ColorImage& loadVtk(const std::string& fileName, const std::string& folder, std::uint64_t referenceNx,
                        const std::string& resamplingMode, T specialColor);

    void exportTst(const std::string& path) const;
    void writeMhdHeader(const std::string& headerPath, const std::string& rawFileName) const;
    void exportRaw(const std::string& path) const;
    void exportVti(const std::string& path, bool pointData, bool compressed) const;
    void exportVtk(const std::string& path, bool pointData) const;
    void addMaterialsField(DataWriter& writer) const;
    void addMaterialsFieldOnOutputGrid(DataWriter& writer) const;
    // 1 where the voxel's colour is not listed, 0 where it is.
    void addHybridMarkerField(DataWriter& writer, const std::vector<T>& colors) const;

    // Majority rule: the most frequent colour of each block, ties to the
    // smaller colour.
    ColorImage downsample(Ratio fx, Ratio fy, Ratio fz) const;
    ColorImage downsample(Ratio f) const { return downsample(f, f, f); }
    // Neighbourhood rule: uniform blocks keep their colour, mixed blocks take
    // the colour their 26 neighbours vote for.
    ColorImage downsampleSophisticated(Ratio fx, Ratio fy, Ratio fz) const;
    ColorImage downsampleSophisticated(Ratio f) const { return downsampleSophisticated(f, f, f); }

private:
    ColorImage downsampleBy(const std::array<Ratio, 3>& factors, bool neighbourhood) const;
    void setOriginMembersForWriter(DataWriter& writer) const;
    std::uint64_t voxelIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return (x - m_slabStartX) * m_globalExtentY * m_globalExtentZ + y * m_globalExtentZ + z;
    }

    std::string m_headerText;
    // First extent index of a VTI source per axis (0 otherwise), and the
    // voxels along each axis.
    std::uint64_t m_extentStartX = 0, m_extentStartY = 0, m_extentStartZ = 0;
    std::uint64_t m_globalExtentX = 0, m_globalExtentY = 0, m_globalExtentZ = 0;
    std::uint64_t m_slabStartX = 0;
    std::uint64_t m_slabEndX = 0;
    std::array<double, 3> m_resolution{0.0, 0.0, 0.0};
    std::array<double, 3> m_origin{0.0, 0.0, 0.0};
    T m_specialColor = 0;
    std::vector<T> m_presentColors;
    std::unordered_map<T, std::uint64_t> m_colorCounts;
    bool m_colorStatisticsValid = false;
};

extern template class ColorImage<unsigned char>;

}  // namespace tessaro::fft
