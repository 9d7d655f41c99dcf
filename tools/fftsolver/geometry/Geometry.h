#pragma once

#include "tools/fftsolver/geometry/EulerAnglesImage.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <boost/rational.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

class DataWriter;

using OverlapRatio = boost::rational<std::uint64_t>;

// The structure voxels that solver voxel X covers along each axis, [lo, hi),
// with the exact length of each one's overlap with [X r, (X + 1) r).
void computeOverlapWeights(const std::array<std::uint64_t, 3>& X, const std::array<OverlapRatio, 3>& ratios,
                           std::array<std::uint64_t, 3>& lo, std::array<std::uint64_t, 3>& hi,
                           std::array<std::vector<OverlapRatio>, 3>& weights);

// The solver's view of the structure: the structure as read
// (originalVoxelImage), the grid the solver computes on (realVoxelImage) and,
// for voxels with a hybrid colour (a code above the material colours that
// several materials share), their volume fractions, dominating colour and
// interface normal. Laws, stores and writers ask through this interface;
// StaticGeometry and DynamicGeometry store the answers differently.
class Geometry
{
public:
    using Image = ColorImage<unsigned char>;

    Geometry();
    virtual ~Geometry() = default;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // The fraction of the colour in the voxel (1 or 0 for an ordinary voxel).
    virtual double getVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const = 0;
    // One component (axis 0, 1, 2) of the interface normal.
    virtual double getNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis) const = 0;
    virtual unsigned char getDominatingColor(std::uint64_t x, std::uint64_t y, std::uint64_t z) const = 0;
    virtual void setVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char slot, double value) = 0;
    virtual void setNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis, double value) = 0;
    virtual void setNormalVector(std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                 const std::array<double, 3>& normal) = 0;
    virtual void initVolumeInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel) = 0;
    virtual void initNormalInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel) = 0;

    Image& originalVoxelImage() { return m_originalVoxelImage; }
    const Image& originalVoxelImage() const { return m_originalVoxelImage; }
    Image& realVoxelImage() { return m_realVoxelImage; }
    const Image& realVoxelImage() const { return m_realVoxelImage; }

    // Whether the voxel of the solver grid holds a hybrid colour.
    bool isHybrid(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return !m_hybridColors.empty() && isHybridColor(m_realVoxelImage.at(x, y, z));
    }
    bool isHybridColor(unsigned char colour) const
    {
        for (unsigned char c : m_hybridColors)
            if (c == colour)
                return true;
        return false;
    }

    void addVolumeNormalInformationToFile(DataWriter& writer) const;
    void addMaterialsToFile(DataWriter& writer) const { m_realVoxelImage.addMaterialsField(writer); }
    // "EulerAngles" of the solver grid's orientations.
    void addEulerAnglesToFile(DataWriter& writer) const { m_eulerAnglesImage.write(writer); }
    void addOriginalMaterialsToFile(DataWriter& writer) const { m_originalVoxelImage.addMaterialsField(writer); }
    // "Materials", "HybridMarker" when asked, the fraction and normal fields;
    // then the file is announced and written.
    void writeFields(DataWriter& writer) const;
    void addFieldsToWriter(DataWriter& writer, bool fromStructure) const;
    void writeVtiFile(const std::string& fileName, bool compress, bool pointData) const;
    void writeVtkFile(const std::string& fileName, bool pointData) const;
    void writeZurFile(const std::string& fileName) const;
    void writeStructureFile(const std::string& fileName) const { m_realVoxelImage.exportTst(fileName); }

    // Per colour of the solver grid's list, its share of the voxels.
    std::vector<double> getVolumeFractions() const;
    // Per entry of materialColors its share of the solver grid's volume:
    // an ordinary voxel counts whole for its colour, a hybrid voxel by its
    // fractions, so that the shares are those of the structure.
    std::vector<double> materialVolumeFractions() const;
    std::uint64_t getMaterialColorCount() const { return m_materialColors.size(); }
    std::map<unsigned char, std::pair<unsigned char, unsigned char>> getHybridPairs() const { return m_hybridPairs; }
    void getMaterialTables(std::map<unsigned char, std::uint64_t>& index, std::vector<unsigned char>& colours) const;
    void setMaterialTables(const std::map<unsigned char, std::uint64_t>& index,
                           const std::vector<unsigned char>& colours);
    void getHybridTables(std::map<unsigned char, std::pair<unsigned char, unsigned char>>& pairs,
                         std::vector<unsigned char>& colours) const;
    void setHybridTables(const std::map<unsigned char, std::pair<unsigned char, unsigned char>>& pairs,
                         const std::vector<unsigned char>& colours);
    const std::vector<unsigned char>& materialColors() const { return m_materialColors; }
    const std::vector<unsigned char>& hybridColors() const { return m_hybridColors; }

    unsigned char setColor(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour)
    {
        return m_realVoxelImage.at(x, y, z) = colour;
    }
    unsigned char* colorAddress(std::uint64_t x, std::uint64_t y, std::uint64_t z)
    {
        return &m_realVoxelImage.at(x, y, z);
    }
    void setResolution(double rx, double ry, double rz) { m_realVoxelImage.setResolution(rx, ry, rz); }
    void setOrigin(double ox, double oy, double oz) { m_realVoxelImage.setOrigin(ox, oy, oz); }
    void setSpecialColor(unsigned char c) { m_realVoxelImage.setSpecialColor(c); }
    void setSize(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz) { m_realVoxelImage.setSize(nx, ny, nz); }
    // Reads the structure file (folder and name; .rek, .tst, .vti or .pvti,
    // copied into the folder first) into originalVoxelImage and numbers its
    // colours as materials.
    void readOriginalVoxelImage(const std::string& directory, const std::string& fileName,
                                std::uint64_t resamplingNx, const std::string& resamplingMode, int threads);
    // The solver grid Nx x Ny x Nz (0: the structure's size) from the
    // structure: "None", "Naive" (the material filling most of a voxel) or
    // "HybridVoxels" (a voxel of several materials gets the code of its two
    // largest, with all fractions and an interface normal recorded).
    void resample(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::string& mode);
    // The solver grid with every hybrid voxel replaced by its dominating colour.
    std::shared_ptr<Image> createDominatingColorImage() const;

    // voxelLength takes the resolution the solver grid has now, then the grid
    // takes everything of the image but its label.
    void setRealVoxelImage(const Image& image);
    void releaseOriginalVoxelImage() { m_originalVoxelImage.release(); }

    // The orientation file ("input/Mesh/InputTofFile", copied into the
    // directory) on the solver grid; resampled when the grids differ, with
    // the angles of the first flagged colour of each block. A memory estimate
    // only counts an image of the solver grid's size.
    void readEulerAngles(const std::map<unsigned char, bool>& orientationFlags, const std::string& fileName,
                         const std::string& directory, bool twoAngles);
    EulerAnglesImage& eulerAnglesImage() { return m_eulerAnglesImage; }
    const EulerAnglesImage& eulerAnglesImage() const { return m_eulerAnglesImage; }

    // Read-only views of the colour image, the hybrid list and the
    // orientations for laws, fields and writers.
    unsigned char colourAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return m_realVoxelImage.at(x, y, z);
    }
    bool isHybridVoxel(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return isHybrid(x, y, z); }
    bool isHybridColour(unsigned char colour) const { return isHybridColor(colour); }
    // The geometry's own entry for a material colour (its material index);
    // "map::at" for a colour that is not a key.
    std::uint64_t colourMapEntry(unsigned char colour) const { return m_materialIndex.at(colour); }
    const std::vector<unsigned char>& coloursPresent() const { return m_realVoxelImage.getPresentColors(); }
    std::uint64_t coloursPresentCount() const { return m_realVoxelImage.getNumberOfColors(); }
    // Voxels of the colour (0 when it does not occur).
    std::uint64_t colourEntry(unsigned char colour) const { return m_realVoxelImage.countColor(colour); }
    std::uint64_t solidVoxelCount() const { return m_realVoxelImage.countNonSpecialVoxels(); }
    unsigned char fluidColour() const { return m_realVoxelImage.getSpecialColor(); }
    std::uint64_t globalSizeX() const { return m_realVoxelImage.getGlobalExtentX(); }
    std::uint64_t sizeY() const { return m_realVoxelImage.getExtentY(); }
    std::uint64_t sizeZ() const { return m_realVoxelImage.getExtentZ(); }
    std::uint64_t slabBeginX() const { return m_realVoxelImage.getSlabStartX(); }
    std::uint64_t slabEndX() const { return m_realVoxelImage.getSlabEndX(); }
    std::uint64_t slabSizeX() const { return slabEndX() - slabBeginX(); }
    double voxelLengthX() const { return m_realVoxelImage.getResolutionX(); }
    double voxelLengthY() const { return m_realVoxelImage.getResolutionY(); }
    double voxelLengthZ() const { return m_realVoxelImage.getResolutionZ(); }
    double originX() const { return m_realVoxelImage.getOriginX(); }
    double originY() const { return m_realVoxelImage.getOriginY(); }
    double originZ() const { return m_realVoxelImage.getOriginZ(); }
    // rx; warns on standard output when the voxel is not a cube.
    double getVoxelLength() const { return m_realVoxelImage.getVoxelLength(); }
    std::string colourImageName() const { return m_realVoxelImage.label(); }
    // The embedded colour image's sizes (global x, then y and z) and voxels.
    std::array<std::uint64_t, 3> colourImageSizes() const { return {globalSizeX(), sizeY(), sizeZ()}; }
    unsigned char colourImageValueAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return colourAt(x, y, z);
    }
    // Orientation angle 0, 1 or 2 of the voxel; 0 when the orientation
    // image has fewer components.
    double eulerAngle0(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return eulerAngle(0, x, y, z); }
    double eulerAngle1(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return eulerAngle(1, x, y, z); }
    double eulerAngle2(std::uint64_t x, std::uint64_t y, std::uint64_t z) const { return eulerAngle(2, x, y, z); }

    std::array<double, 3> voxelLength{1.0, 1.0, 1.0};
    bool writeVolumeInformation = false;
    bool writeNormalInformation = false;
    bool writeHybridMarker = false;
    bool writeEulerAngles = false;

protected:
    double eulerAngle(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        if (m_eulerAnglesImage.getComponents() <= c || m_eulerAnglesImage.size() == 0)
            return 0.0;
        return m_eulerAnglesImage.at(c, x, y, z);
    }

    // The slot under which setVolume keeps the fraction of material index k:
    // k itself, or the material's colour where the queries look by colour.
    virtual unsigned char fractionSlot(std::uint64_t k) const { return static_cast<unsigned char>(k); }

    // The position of the colour in materialColors; "map::at" without one.
    std::uint64_t materialIndexOf(unsigned char colour) const { return m_materialIndex.at(colour); }

    Image m_originalVoxelImage;
    Image m_realVoxelImage;
    EulerAnglesImage m_eulerAnglesImage{"EulerAnglesImage"};
    std::map<unsigned char, std::pair<unsigned char, unsigned char>> m_hybridPairs;
    std::vector<unsigned char> m_hybridColors;
    std::map<unsigned char, std::uint64_t> m_materialIndex;
    std::vector<unsigned char> m_materialColors;
};

}  // namespace tessaro::fft
