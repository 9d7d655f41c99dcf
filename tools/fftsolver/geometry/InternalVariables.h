#pragma once

#include "tools/fftsolver/images/Vector.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::fft {

class DataWriter;
class Geometry;

// Per-voxel state of the laws (history strains, damage, fractions of hybrid
// voxels) for a set of colours: K variables at each of the P quadrature
// points of every voxel of those colours on the solver grid, nothing for the
// other voxels. The columns of a colour are contiguous, in the order the
// point sweeps visit the voxels (z fastest, then y, then x over the slab),
// so a sweep reads each row front to back; colours follow ascending.
// Variable k of point p of column c is element (p K + k) V + c, so one
// variable at one point is one row of V values. The files keep the columns
// of a colour in the order of the x-fastest local index
// L = (x - slabStartX) + nxs y + nxs ny z.
//
// A voxel's column is its colour's offset plus its rank among the voxels of
// its colour, from a table shared by all stores and rebuilt whenever the
// solver grid changes. Access to a voxel of an unlisted colour throws
// std::out_of_range ("map::at").
class InternalVariables : public Vector<double>
{
public:
    using RulePtr = std::shared_ptr<QuadratureRule>;

    explicit InternalVariables(const std::string& label);
    InternalVariables(const Geometry& geometry, std::vector<unsigned char> colours, std::uint64_t variables,
                      RulePtr rule, const std::string& label);
    InternalVariables(const Geometry& geometry, unsigned char colour, std::uint64_t variables, RulePtr rule,
                      const std::string& label);

    // The owner colour is the last of the list as given; an empty list
    // changes nothing.
    void initialize(const Geometry& geometry, std::vector<unsigned char> colours, std::uint64_t variables,
                    RulePtr rule);
    void initialize(const Geometry& geometry, unsigned char colour, std::uint64_t variables, RulePtr rule)
    {
        initialize(geometry, std::vector<unsigned char>{colour}, variables, std::move(rule));
    }

    double* at(std::uint64_t p, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k);
    const double* at(std::uint64_t p, std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const;
    double* atColumn(std::uint64_t p, std::uint64_t c, std::uint64_t k) { return data() + (p * m_variableCount + k) * m_voxelCount + c; }
    const double* atColumn(std::uint64_t p, std::uint64_t c, std::uint64_t k) const
    {
        return data() + (p * m_variableCount + k) * m_voxelCount + c;
    }
    void setAtAllPoints(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k, double value);
    std::uint64_t linearIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    bool containsVoxel(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    // Asked per voxel by the hybrid laws: the offset table, not the map.
    bool hasColor(unsigned char colour) const { return m_offsetOf[colour] != kNoColumn; }
    std::uint64_t getVariableCount() const { return m_variableCount; }
    std::uint64_t getVoxelCount() const { return m_voxelCount; }
    std::uint64_t getPointCount() const { return m_pointCount; }
    unsigned char getOwnerColor() const { return m_ownerColor; }
    const std::vector<unsigned char>& getColors() const { return m_colors; }
    const std::map<unsigned char, std::uint64_t>& getColorOffsets() const { return m_colorOffset; }

    // Over the points of the voxel: weighted sum, weighted sum of squares,
    // smallest and largest value.
    double pointAverage(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const;
    double pointMeanSquare(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const;
    double pointMinimum(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const;
    double pointMaximum(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t k) const;

    // K, the colour count and the colours (8, 8 and n bytes, little-endian),
    // then the storage. A file is read back only by a store of the same K,
    // colours and size.
    void writeToFile(const std::string& fileName) override;
    void readFromFile(const std::string& fileName) override;
    // The named array of a VTI file: its first K components, or 9 of a
    // row-wise tensor into K = 6 Voigt variables; every point of a listed
    // voxel gets the value. An array of fewer than K components is fatal.
    void readFromVti(const std::string& fileName, const std::string& arrayName);
    // The same, under the name the laws' restarts use.
    void readFromImageFile(const std::string& fileName, const std::string& arrayName)
    {
        readFromVti(fileName, arrayName);
    }

    void addInternalVariableToFile(DataWriter& writer, const Geometry& geometry, const std::string& name,
                                   const std::string& unit, bool symmetricAsFullTensor, bool onOriginalGrid) const;
    void writeMinMax(std::ostream& out, const Geometry& geometry, const std::string& name) const;
    void writeAverage(std::ostream& out, const Geometry& geometry, const std::string& name) const;

    // Frees the shared per-colour voxel lists (the driver does so after the
    // laws are set up); the next layout rebuilds them.
    static void clearVoxelsOfColor();

    // The voxel's column (atColumn); stores laid out for the same colours
    // share it, so a law with several such stores looks a point up once.
    std::uint64_t columnOf(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;

private:
    // The column of each file position: the listed colours' voxels in the
    // x-fastest order of the files.
    std::vector<std::uint64_t> fileOrder() const;
    // The key of the rank table, z fastest as the sweeps go: a sweep reads
    // the table front to back.
    std::uint64_t sweepIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    // The weight of a listed voxel in averages and output fields: the owner's
    // fraction in it, or 1 when the owner is itself a hybrid code (the
    // geometry has no fraction for such a colour).
    double ownerWeight(const Geometry& geometry, std::uint64_t x, std::uint64_t y, std::uint64_t z) const;

    const Geometry* m_geometry = nullptr;
    unsigned char m_ownerColor = 0;
    std::uint64_t m_voxelCount = 0;
    std::uint64_t m_variableCount = 0;
    std::uint64_t m_pointCount = 0;
    RulePtr m_quadratureRule;
    std::map<unsigned char, std::uint64_t> m_colorOffset;
    // The offsets by colour byte, kNoColumn for unlisted colours: the point
    // access looks them up without searching the map.
    static constexpr std::uint64_t kNoColumn = ~std::uint64_t(0);
    std::array<std::uint64_t, 256> m_offsetOf{};
    std::vector<unsigned char> m_colors;
};

}  // namespace tessaro::fft
