#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tessaro {

// One scalar quantity as 32-bit floats on the voxel grid of the structure in
// memory: at cell centres, on cell faces (one component per face normal) or at
// cell corners. Value (i, j, k) is at i + nx' * (j + ny' * k), where nx', ny'
// are nx, ny, or nx + 1, ny + 1 for corner fields. Positions are in voxel
// units, cell (i, j, k) covering [i, i + 1] x [j, j + 1] x [k, k + 1].
//
// The loaders, display conversions and viewers read and write the data
// members directly; the member functions hold what they share.
class VolumeField : public QObject
{
    Q_OBJECT

public:
    enum GridType : int
    {
        CENTERED = 0,
        STAGGERED = 1,
        CORNER = 2
    };
    // Stored as int: the header reader yields -1 for a text it does not know,
    // which sampling clamps like every non-periodic axis.
    enum BoundaryCondition : int
    {
        PERIODIC = 0,
        PERIODIC_INLET_OUTLET = 1,
        SYMMETRIC = 2,
        NO_SLIP = 3,
        VIN_POUT = 4,
        UNDEFINED = 5
    };

    // Values all 0. An extent of 0 (or below) gives a field without values.
    // Throws std::bad_alloc when the array cannot be had, also for a count
    // whose byte size does not fit in 64 bits.
    VolumeField(int nx, int ny, int nz, int gridType);
    ~VolumeField() override;

    VolumeField(const VolumeField&) = delete;
    VolumeField& operator=(const VolumeField&) = delete;

    QString getName() const { return name; }
    void setName(const QString& text) { name = text; }
    QString getUnit() const { return unit; }
    void setUnit(const QString& text) { unit = text; }
    void setBoundaryConditions(const std::array<int, 3>& conditions) { boundaryCondition = conditions; }
    void setMainDirection(int direction) { mainDirection = direction; }
    int getGridType() const { return gridType; }
    // std::logic_error for a value outside the tables.
    QString getGridTypeAsString() const;
    std::array<QString, 3> getBoundaryConditionsAsStrings() const;

    // Stores the component and places the grid offsets: -0.5 on every axis for
    // centred fields; for components 1..3 of staggered fields 0 on the
    // component's own axis and -0.5 on the others; otherwise unchanged.
    void setComponent(int c);
    void fill(float value);
    // min, max and smallestNonZero over the finite values.
    void updateRange();
    void computeSmallestNonZero();
    void computeDisplayRange();
    float mean() const;

    // Trilinear interpolation at a position in voxel units; periodic axes
    // wrap, the others clamp. Read-only, safe inside parallel loops.
    float sample(float x, float y, float z) const;
    // Value extents: the cell counts, plus one per axis for corner fields.
    std::int64_t valueNx() const { return gridType == CORNER ? nx + 1 : nx; }
    std::int64_t valueNy() const { return gridType == CORNER ? ny + 1 : ny; }
    std::int64_t valueNz() const { return gridType == CORNER ? nz + 1 : nz; }
    // Index x + nx (y + ny z) of a value after each index is clamped into the
    // value grid; callers that look up near the border need no test of
    // their own.
    std::int64_t clampedIndex(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        const auto clamp = [](std::int64_t i, std::int64_t n) {
            return i >= n ? (n > 0 ? n - 1 : 0) : i < 0 ? 0 : i;
        };
        const std::int64_t mx = valueNx();
        const std::int64_t my = valueNy();
        return clamp(x, mx) + mx * (clamp(y, my) + my * clamp(z, valueNz()));
    }

    // One 32-bit float per cell centre in value order; non-centred fields are
    // sampled there. False when the stream reports a write error.
    bool writeCellCentreValues(std::FILE* stream) const;

    // 16-bit display volumes, the range lo..hi mapped onto 1..65535 (NaN 0).
    // Corner layout (nx + 1)(ny + 1)(nz + 1), cell layout nx ny nz; null for a
    // field without values.
    std::unique_ptr<std::uint16_t[]> toCornerGrid16(float lo, float hi) const;
    std::unique_ptr<std::uint16_t[]> toCornerGrid16() const { return toCornerGrid16(min, max); }
    std::unique_ptr<std::uint16_t[]> toCellGrid16(float lo, float hi) const;
    std::unique_ptr<std::uint16_t[]> toCellGrid16() const { return toCellGrid16(min, max); }

    int component = 0;
    int gridType = CENTERED;
    std::array<int, 3> boundaryCondition{UNDEFINED, UNDEFINED, UNDEFINED};
    bool lowerBoundFromSmallestNonZero = false;
    std::unique_ptr<float[]> values;
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    std::int64_t nz = 0;
    std::int64_t count = 0;
    float min = 0.0f;
    float max = 0.0f;
    float smallestNonZero = 0.0f;
    float displayMin = 0.0f;
    float displayMax = 0.0f;
    QString name;
    QString unit;
    // -1 not set; 0, 1, 2 for +x, +y, +z; 3, 4, 5 for -x, -y, -z.
    int mainDirection = -1;
    std::array<float, 3> gridOffset{0.0f, 0.0f, 0.0f};

signals:
    void signalChanged(VolumeField* field);
};

}  // namespace tessaro
