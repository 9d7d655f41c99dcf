#pragma once

#include "tools/fftsolver/images/Image.h"
#include "tools/fftsolver/kernels/ImageViews.h"

#include <cstdint>
#include <map>
#include <string>

namespace tessaro::fft {

class DataWriter;
class Geometry;

// One material orientation per voxel: two or three Euler angles (radians) of
// the X-Z-X convention, z fastest. The image covers the file columns of this
// process's slab; fullExtentX is the file's x extent.
class EulerAnglesImage : public Image<double>
{
public:
    explicit EulerAnglesImage(const std::string& label)
        : Image<double>(label)
    {
    }
    EulerAnglesImage(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                     const std::string& label)
        : Image<double>(c, nx, ny, nz, label)
        , m_fullExtentX(nx)
    {
    }
    EulerAnglesImage(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double value,
                     const std::string& label)
        : Image<double>(c, nx, ny, nz, value, label)
        , m_fullExtentX(nx)
    {
    }

    // Reads an orientation file (.tof): a text header of "key value" lines
    // ("HeaderLength", default 512; "Nx", "Ny", "Nz", "EntriesOfImages",
    // "Image1:Types", "Image1:Format", "Image1:ReferenceSystem" "XYZ",
    // "Image1:ObjectSystem" "TP1P2"), then three binary values per voxel, x
    // fastest. Z-X-Z angles are converted to X-Z-X. Every failure is fatal.
    void readOrientationFile(const std::string& path, std::uint64_t solverNx, bool twoComponents);

    // Setters of one voxel's angles; nothing happens when the image holds
    // too few angles.
    void setFirstAngle(std::uint64_t x, std::uint64_t y, std::uint64_t z, double value)
    {
        if (getComponents() > 0)
            at(0, x, y, z) = value;
    }
    void setThirdAngle(std::uint64_t x, std::uint64_t y, std::uint64_t z, double value)
    {
        if (getComponents() > 2)
            at(2, x, y, z) = value;
    }

    // "EulerAngles": three components per voxel, 0 for angles not held.
    void write(DataWriter& writer) const;

    std::uint64_t fullExtentX() const { return m_fullExtentX; }
    // The angles as the kernels and the laws read them: one point of C
    // values per voxel, over the image's slab.
    FieldView fieldView() const;
    // Takes data and layout of another image; the label stays.
    void assignFrom(const EulerAnglesImage& other);
    void setSlab(std::uint64_t firstColumn, std::uint64_t fullExtentX)
    {
        setOffsetX(firstColumn);
        m_fullExtentX = fullExtentX;
    }

private:
    std::uint64_t m_fullExtentX = 0;
};

// Copies the orientation file into the folder (rank 0; nothing when it is
// there already), waits for all processes and reads the copy.
void fetchOrientationFile(EulerAnglesImage& target, const std::string& fileName, const std::string& folder,
                          std::uint64_t solverNx, bool twoComponents);

// Fills target on the geometry's solver grid: each voxel takes the angles of
// the first source cell of its block whose colour (in the structure as read)
// is flagged; a colour missing from the table counts as not flagged.
void resampleEulerAngles(const EulerAnglesImage& source, const Geometry& geometry,
                         const std::map<unsigned char, bool>& flagged, EulerAnglesImage& target);

}  // namespace tessaro::fft
