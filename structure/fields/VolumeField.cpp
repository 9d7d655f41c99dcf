/*
 * Holds one scalar field on a voxel grid and derives value ranges, interpolated samples and a
 * cell-centre dump from it. The constructor fixes the extents and the value count that the loops
 * over the array rely on. sample() adds gridOffset to a position to get an index, so
 * setComponent() has to run first for centred and staggered fields. computeDisplayRange() finds
 * the minimum and maximum anew but takes smallestNonZero as it stands, so that must be current
 * when lowerBoundFromSmallestNonZero is set.
 */
#include "structure/fields/VolumeField.h"

#include "structure/fields/FieldValues.h"

#include "core/TSUtilityLib/ProgressScope.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace tessaro {

namespace {

constexpr float largestFloat = std::numeric_limits<float>::max();

// Lower index, upper index and the upper weight of one axis of a sample.
struct AxisSample
{
    std::int64_t i0;
    std::int64_t i1;
    float w1;
};

// Example with n = 10 and offset -0.5: position 0.2 gives u = -0.3. A periodic axis turns that
// into 9.7, so i0 = 9, i1 = 0 and w1 = 0.7; any other axis clamps to 0 and takes value 0 alone.
AxisSample axisSample(float position, float offset, std::int64_t n, bool periodic)
{
    float u = position + offset;
    const float extent = static_cast<float>(n);
    // NaN fails every comparison below and would reach the integer conversion, which is undefined
    // for it.
    if (std::isnan(u))
        u = 0.0f;
    if (u < 0.0f)
        u = periodic ? u + extent : 0.0f;
    // Far-away positions wrap or clamp here, so the weights stay in 0..1 and
    // no position reaches the integer conversion out of range.
    if (periodic && (u < 0.0f || u >= extent)) {
        u = std::fmod(u, extent);
        if (u < 0.0f)
            u += extent;
    } else if (!periodic && u > extent - 1.0f) {
        u = extent - 1.0f;
    }
    // For n above 2^24 the float extent can be rounded up past n, so a u below it could still
    // truncate to an index outside the grid.
    std::int64_t i0 = std::min(static_cast<std::int64_t>(u), n - 1);
    std::int64_t i1 = i0 + 1;
    // On a clamped axis both indices become n - 1, which keeps the read inside the array; a
    // periodic axis blends the last value with the first.
    if (i1 >= n)
        i1 = periodic ? 0 : n - 1;
    return {i0, i1, u - static_cast<float>(i0)};
}

}  // namespace

VolumeField::VolumeField(int cellsX, int cellsY, int cellsZ, int type) : gridType(type)
{
    // The extents and count keep their initial 0 and values stays null.
    if (cellsX <= 0 || cellsY <= 0 || cellsZ <= 0)
        return;
    nx = cellsX;
    ny = cellsY;
    nz = cellsZ;
    std::int64_t n = 0;
    // Staggered fields hold as many values as cells, so the layer of faces at the far end of the
    // component's axis has no entry of its own.
    if (type == CENTERED || type == STAGGERED)
        n = nx * ny * nz;
    else if (type == CORNER)
        n = (nx + 1) * (ny + 1) * (nz + 1);
    // int extents keep the product inside 64 bits; the byte size may not be.
    if (n > static_cast<std::int64_t>(std::numeric_limits<std::size_t>::max() / sizeof(float)))
        throw std::bad_alloc();
    count = n;
    if (count > 0)
        values = std::make_unique<float[]>(static_cast<std::size_t>(count));
}

// The values go before the signal, and the signal carries null, so receivers are not handed a
// pointer to a field under destruction.
VolumeField::~VolumeField()
{
    values.reset();
    emit signalChanged(nullptr);
}

QString VolumeField::getGridTypeAsString() const
{
    switch (gridType) {
    case CENTERED:
        return QStringLiteral("CENTERED");
    case STAGGERED:
        return QStringLiteral("STAGGERED");
    case CORNER:
        return QStringLiteral("CORNER");
    default:
        throw std::logic_error("VolumeField::getGridTypeAsString(): Unexpected grid type!");
    }
}

std::array<QString, 3> VolumeField::getBoundaryConditionsAsStrings() const
{
    // Indexed by the BoundaryCondition value, so the order must follow the enum. The -1 of an
    // unknown text is rejected below.
    static const char* const texts[] = {"PERIODIC", "PERIODIC_INLET_OUTLET", "SYMMETRIC",
                                        "NO_SLIP",  "VIN_POUT",              "UNDEFINED"};
    std::array<QString, 3> result;
    for (int axis = 0; axis < 3; ++axis) {
        const int bc = boundaryCondition[axis];
        if (bc < PERIODIC || bc > UNDEFINED)
            throw std::logic_error("VolumeField::getBoundaryConditionsAsStrings(): Unexpected boundary condition!");
        result[axis] = QString::fromLatin1(texts[bc]);
    }
    return result;
}

void VolumeField::setComponent(int c)
{
    component = c;
    // Centred value i sits at i + 0.5, so -0.5 maps its position back to index i. A staggered
    // component lies on the faces at whole numbers along its own axis and needs no shift there.
    if (gridType == STAGGERED && c >= 1 && c <= 3) {
        gridOffset = {-0.5f, -0.5f, -0.5f};
        gridOffset[c - 1] = 0.0f;
    } else if (gridType == CENTERED) {
        gridOffset = {-0.5f, -0.5f, -0.5f};
    }
}

void VolumeField::fill(float value)
{
    for (std::int64_t i = 0; i < count; ++i)
        values[i] = value;
}

void VolumeField::updateRange()
{
    // Without a finite value these starting limits remain, leaving min above max.
    min = largestFloat;
    max = -largestFloat;
    smallestNonZero = largestFloat;
    for (std::int64_t i = 0; i < count; ++i) {
        const float v = values[i];
        if (!std::isfinite(v))
            continue;
        if (v < min)
            min = v;
        if (v > max)
            max = v;
        // The comparison is signed: values -3, 0 and 2 give -3, not the value closest to zero.
        if (v != 0.0f && v < smallestNonZero)
            smallestNonZero = v;
    }
}

void VolumeField::computeSmallestNonZero()
{
    if (count <= 0) {
        smallestNonZero = 0.0f;
        return;
    }
    // NaN is not skipped: once s is NaN no comparison replaces it.
    float s = values[0];
    for (std::int64_t i = 1; i < count; ++i) {
        const float v = values[i];
        // Replaces leading zeros: 0, 4, 0, 2 takes s through 4 to 2. If all values are zero the
        // result is 0.
        if (s == 0.0f)
            s = v;
        if (s != 0.0f && v != 0.0f)
            s = std::min(s, v);
    }
    smallestNonZero = s;
}

void VolumeField::computeDisplayRange()
{
    computeFiniteMinMax(values.get(), count, min, max, QString());
    double lower = lowerBoundFromSmallestNonZero ? static_cast<double>(smallestNonZero) * 0.5 : min;
    double upper = max;
    // Negating the comparison also catches a NaN bound, which a plain upper < lower would let
    // through.
    if (!(upper >= lower) || !std::isfinite(upper - lower)) {
        // No finite value: no span to round, and log10 of it would be undefined.
        displayMin = 0.0f;
        displayMax = 1.0f;
        return;
    }
    if (lower == upper) {
        lower -= 1e-9;
        upper += 1e-9;
    }
    const double span = niceNumber(upper - lower, false);
    const double step = niceNumber(span / 5.0, false);
    // Rounding outwards to multiples of step keeps both bounds inside the range: with a step of
    // 0.2, 0.13 to 0.87 becomes 0 to 1.
    displayMin = static_cast<float>(std::floor(lower / step) * step);
    displayMax = static_cast<float>(std::ceil(upper / step) * step);
}

float VolumeField::mean() const
{
    float sum = 0.0f;
    for (std::int64_t i = 0; i < count; ++i)
        sum += values[i];
    return sum / static_cast<float>(count);
}

float VolumeField::sample(float x, float y, float z) const
{
    if (!values)
        return 0.0f;
    const std::int64_t mx = valueNx();
    const std::int64_t my = valueNy();
    const std::int64_t mz = valueNz();
    const AxisSample sx = axisSample(x, gridOffset[0], mx, boundaryCondition[0] == PERIODIC);
    const AxisSample sy = axisSample(y, gridOffset[1], my, boundaryCondition[1] == PERIODIC);
    const AxisSample sz = axisSample(z, gridOffset[2], mz, boundaryCondition[2] == PERIODIC);
    const float* v = values.get();
    // Strides use the value extents, not the cell counts, because corner fields have one more
    // value per row and column.
    auto at = [&](std::int64_t i, std::int64_t j, std::int64_t k) { return v[i + mx * (j + my * k)]; };
    const float wx0 = 1.0f - sx.w1;
    const float wy0 = 1.0f - sy.w1;
    const float wz0 = 1.0f - sz.w1;
    // Blends along x, then y, within one z plane; the two planes are blended last.
    const float lowerPlane = wy0 * (wx0 * at(sx.i0, sy.i0, sz.i0) + sx.w1 * at(sx.i1, sy.i0, sz.i0))
                             + sy.w1 * (wx0 * at(sx.i0, sy.i1, sz.i0) + sx.w1 * at(sx.i1, sy.i1, sz.i0));
    const float upperPlane = wy0 * (wx0 * at(sx.i0, sy.i0, sz.i1) + sx.w1 * at(sx.i1, sy.i0, sz.i1))
                             + sy.w1 * (wx0 * at(sx.i0, sy.i1, sz.i1) + sx.w1 * at(sx.i1, sy.i1, sz.i1));
    return wz0 * lowerPlane + sz.w1 * upperPlane;
}

bool VolumeField::writeCellCentreValues(std::FILE* stream) const
{
    if (gridType == CENTERED) {
        return std::fwrite(values.get(), sizeof(float), static_cast<std::size_t>(count), stream)
               == static_cast<std::size_t>(count);
    }
    ProgressScope progress(QStringLiteral("Saving interpolated volume field"), nz);
    bool ok = true;
    std::vector<float> row(static_cast<std::size_t>(nx));
    for (std::int64_t k = 0; k < nz; ++k) {
        for (std::int64_t j = 0; j < ny; ++j) {
            // For a staggered x component, x = i + 0.5 averages faces i and i + 1, while y and z
            // fall exactly on a value.
            for (std::int64_t i = 0; i < nx; ++i)
                row[i] = sample(i + 0.5f, j + 0.5f, k + 0.5f);
            // After a failed write the short circuit stops further writes, though the loops still
            // run to the end.
            ok = ok && std::fwrite(row.data(), sizeof(float), row.size(), stream) == row.size();
        }
        ProgressData::instance().setValue(k + 1);
    }
    return ok;
}

}  // namespace tessaro
