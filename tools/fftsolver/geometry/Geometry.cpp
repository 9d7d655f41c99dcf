/*
 * Implements the parts of the geometry that do not depend on how fractions and normals are stored:
 * adding fields to output files, computing volume shares, exchanging the colour tables and loading
 * orientations. Fractions and normals are obtained through the virtual getVolume and getNormal, so
 * the same code serves each derived geometry. Output and shares work on the solver grid, while
 * loading orientations may also need the structure as read.
 */
#include "tools/fftsolver/geometry/Geometry.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"

namespace tessaro::fft {

Geometry::Geometry()
    : m_originalVoxelImage("originalVoxelImage")
    , m_realVoxelImage("RealVoxelImage")
{
}

// Adds one scalar field per material colour and one vector field, each behind its own switch. The
// callbacks capture this, so the geometry must stay alive while the writer uses them.
void Geometry::addVolumeNormalInformationToFile(DataWriter& writer) const
{
    if (writeVolumeInformation) {
        for (unsigned char colour : m_materialColors) {
            // The cast to int makes the name carry the number, such as "Fraction_3" for colour 3,
            // instead of a character.
            writer.addField<double>(
                "Fraction_" + std::to_string(int(colour)), nullptr, nullptr,
                [this, colour](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t,
                               std::uint64_t, double* out) { out[0] = getVolume(x, y, z, colour); },
                {0}, "1", "");
        }
    }
    if (writeNormalInformation) {
        writer.addField<double>(
            "Normal", nullptr, nullptr,
            [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                   double* out) {
                for (int axis = 0; axis < 3; ++axis)
                    out[axis] = getNormal(x, y, z, axis);
            },
            {0, 1, 2}, "1,1,1", "");
    }
}

void Geometry::writeFields(DataWriter& writer) const
{
    m_realVoxelImage.addMaterialsField(writer);
    if (writeEulerAngles)
        addEulerAnglesToFile(writer);
    if (writeHybridMarker)
        m_realVoxelImage.addHybridMarkerField(writer, m_materialColors);
    addVolumeNormalInformationToFile(writer);
    // Comes last because the fields have to be registered before the export is announced.
    writer.announceExport();
}

// Does not announce the export, so the caller can add more fields and must announce it afterwards.
void Geometry::addFieldsToWriter(DataWriter& writer, bool fromStructure) const
{
    (fromStructure ? m_originalVoxelImage : m_realVoxelImage).addMaterialsField(writer);
    if (writeEulerAngles)
        addEulerAnglesToFile(writer);
}

void Geometry::writeVtiFile(const std::string& fileName, bool compress, bool pointData) const
{
    VtiWriter writer(fileName, compress, pointData, m_realVoxelImage.getGlobalExtentX(),
                     m_realVoxelImage.getGlobalExtentY(), m_realVoxelImage.getGlobalExtentZ());
    writeFields(writer);
}

void Geometry::writeVtkFile(const std::string& fileName, bool pointData) const
{
    VtkWriter writer(fileName, pointData, m_realVoxelImage.getGlobalExtentX(), m_realVoxelImage.getGlobalExtentY(),
                     m_realVoxelImage.getGlobalExtentZ());
    writeFields(writer);
}

// Carries just the fractions and normals, without materials or angles; with both switches off no
// field is added.
void Geometry::writeZurFile(const std::string& fileName) const
{
    ZurWriter writer(fileName, m_realVoxelImage.getVoxelLength(), m_realVoxelImage.getGlobalExtentX(),
                     m_realVoxelImage.getGlobalExtentY(), m_realVoxelImage.getGlobalExtentZ());
    addVolumeNormalInformationToFile(writer);
    writer.announceExport();
}

// Follows the order of the grid's present colours, in which a hybrid colour has its own entry. Use
// materialVolumeFractions to have hybrid voxels split among their materials.
std::vector<double> Geometry::getVolumeFractions() const
{
    const double voxels = double(m_realVoxelImage.getGlobalExtentX() * m_realVoxelImage.getGlobalExtentY()
                                 * m_realVoxelImage.getGlobalExtentZ());
    std::vector<double> fractions;
    for (unsigned char colour : m_realVoxelImage.getPresentColors())
        fractions.push_back(double(m_realVoxelImage.countColor(colour)) / voxels);
    return fractions;
}

std::vector<double> Geometry::materialVolumeFractions() const
{
    const Image& grid = m_realVoxelImage;
    // Each extent is converted before multiplying, so the product cannot wrap around in 64 bits.
    const double voxels =
        double(grid.getGlobalExtentX()) * double(grid.getGlobalExtentY()) * double(grid.getGlobalExtentZ());
    std::vector<double> fractions(m_materialColors.size(), 0.0);
    // An empty grid yields zero shares instead of a division by zero.
    if (voxels == 0.0)
        return fractions;
    // Maps a colour straight to its position in materialColors, with -1 for colours that are no
    // material, which avoids a search for each voxel.
    std::array<int, 256> slot;
    slot.fill(-1);
    for (std::size_t i = 0; i < m_materialColors.size(); ++i)
        slot[m_materialColors[i]] = int(i);
    for (std::uint64_t x = grid.getSlabStartX(); x < grid.getSlabEndX(); ++x)
        for (std::uint64_t y = 0; y < grid.getGlobalExtentY(); ++y)
            for (std::uint64_t z = 0; z < grid.getGlobalExtentZ(); ++z) {
                const unsigned char c = grid.at(x, y, z);
                // A material colour counts whole without asking getVolume. A colour that is
                // neither material nor hybrid adds nothing, so the shares can then sum to less
                // than 1.
                if (slot[c] >= 0)
                    fractions[std::size_t(slot[c])] += 1.0;
                else if (isHybridColor(c))
                    for (std::size_t i = 0; i < m_materialColors.size(); ++i)
                        fractions[i] += getVolume(x, y, z, m_materialColors[i]);
            }
    for (double& f : fractions)
        f /= voxels;
    return fractions;
}

void Geometry::getMaterialTables(std::map<unsigned char, std::uint64_t>& index,
                                 std::vector<unsigned char>& colours) const
{
    index = m_materialIndex;
    colours = m_materialColors;
}

// Both tables are replaced together and not checked: index must give each colour its position in
// colours, because materialIndexOf and colourMapEntry rely on it.
void Geometry::setMaterialTables(const std::map<unsigned char, std::uint64_t>& index,
                                 const std::vector<unsigned char>& colours)
{
    m_materialIndex = index;
    m_materialColors = colours;
}

void Geometry::getHybridTables(std::map<unsigned char, std::pair<unsigned char, unsigned char>>& pairs,
                               std::vector<unsigned char>& colours) const
{
    pairs = m_hybridPairs;
    colours = m_hybridColors;
}

// The colour list decides which voxels count as hybrid, so replacing it changes the answers of
// isHybrid at once.
void Geometry::setHybridTables(const std::map<unsigned char, std::pair<unsigned char, unsigned char>>& pairs,
                               const std::vector<unsigned char>& colours)
{
    m_hybridPairs = pairs;
    m_hybridColors = colours;
}

void Geometry::setRealVoxelImage(const Image& image)
{
    // Has to be read before the assignment, which overwrites the grid's resolutions.
    voxelLength = {m_realVoxelImage.getResolutionX(), m_realVoxelImage.getResolutionY(),
                   m_realVoxelImage.getResolutionZ()};
    m_realVoxelImage.assignKeepingLabel(image);
}

// When the grids differ, the structure as read is still needed, so call this before
// releaseOriginalVoxelImage.
void Geometry::readEulerAngles(const std::map<unsigned char, bool>& orientationFlags, const std::string& fileName,
                               const std::string& directory, bool twoAngles)
{
    if (fileName.empty())
        fatalInputError("Orientation file (*.tof) not specified but necessary for anisotropic material parameters.");
    const std::uint64_t nx = m_realVoxelImage.getGlobalExtentX();
    const std::uint64_t ny = m_realVoxelImage.getGlobalExtentY();
    const std::uint64_t nz = m_realVoxelImage.getGlobalExtentZ();
    const std::uint64_t components = twoAngles ? 2 : 3;
    // The temporary image is dropped at once and the file is not opened; the member image stays as
    // it was.
    if (estimateMemoryOnly) {
        EulerAnglesImage counted(components, nx, ny, nz, "EulerAnglesImageMemoryEstimate");
        return;
    }
    fetchOrientationFile(m_eulerAnglesImage, fileName, directory, nx, twoAngles);
    // With equal grids the file's angles already sit on the solver voxels, and the orientation
    // flags are not consulted.
    if (m_eulerAnglesImage.getExtentX() == m_realVoxelImage.getExtentX() &&
        m_eulerAnglesImage.fullExtentX() == nx && m_eulerAnglesImage.getExtentY() == ny &&
        m_eulerAnglesImage.getExtentZ() == nz)
        return;
    // A separate target is needed because the resampling reads the member image while it writes.
    // assignFrom then moves the layout over too and keeps the member's label.
    EulerAnglesImage resampled("EulerAnglesResampledFromTof");
    resampleEulerAngles(m_eulerAnglesImage, *this, orientationFlags, resampled);
    m_eulerAnglesImage.assignFrom(resampled);
}

}  // namespace tessaro::fft
