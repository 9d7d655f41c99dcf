/*
 * Supplies number handling for voxel fields: the range of the finite values, rounding to round
 * numbers, boundary conditions from a header, and reading raw binary values. The reader fills the
 * values of a VolumeField and tracks its range in the same pass, so that array must already have
 * room for the whole count. The range scan runs in parallel and, like the callback at the end,
 * reports through the shared ProgressData instance.
 */
#include "structure/fields/FieldValues.h"

#include "structure/fields/VolumeField.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <omp.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace tessaro {

// NaN and infinite values are skipped. With no finite value, or a count of 0, min stays at the
// largest float and max at its negative, so min > max tells the caller that nothing was found.
void computeFiniteMinMax(const float* values, std::int64_t count, float& min, float& max,
                         const QString& progressSwitch)
{
    constexpr std::int64_t step = 1000000;
    min = std::numeric_limits<float>::max();
    // The negative of max is needed here, because min() of a float type is the smallest positive
    // normal number and would hide negative data.
    max = -std::numeric_limits<float>::max();
    const bool report = !progressSwitch.isEmpty() && count > step;
    if (report)
        ProgressData::instance().push(QStringLiteral("Analizing Volume Field"), count / step);
    float globalMin = min;
    float globalMax = max;
#pragma omp parallel
    {
        // Each thread keeps its own range, so the loop needs no locking; the ranges are merged
        // once per thread in the critical section.
        float localMin = std::numeric_limits<float>::max();
        float localMax = -std::numeric_limits<float>::max();
        // Just thread 0 talks to ProgressData, so no two threads call it at the same time.
        const bool first = omp_get_thread_num() == 0;
        std::int64_t counter = 0;
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < count; ++i) {
            if (report && first && i % step == 0)
                ProgressData::instance().setValue(counter++);
            const float v = values[i];
            if (!std::isfinite(v))
                continue;
            if (v < localMin)
                localMin = v;
            if (v > localMax)
                localMax = v;
        }
#pragma omp critical(tessaroFiniteMinMax)
        {
            if (localMin < globalMin)
                globalMin = localMin;
            if (localMax > globalMax)
                globalMax = localMax;
        }
    }
    min = globalMin;
    max = globalMax;
    if (report) {
        ProgressData::instance().finish();
        ProgressData::instance().pop();
    }
}

double niceNumber(double x, bool nearest)
{
    // The negated test also catches NaN, which like zero, negative and infinite input comes back
    // unchanged and never reaches the logarithm.
    if (!(x > 0.0) || !std::isfinite(x))
        return x;
    const int e = static_cast<int>(std::floor(std::log10(x)));
    // 10^|e| by repeated squaring, inverted for a negative exponent.
    double power = 1.0;
    double base = 10.0;
    // Each bit of the exponent decides whether the current square is used: 5 is binary 101, so 10
    // * 10^4 gives 10^5.
    for (unsigned k = static_cast<unsigned>(e < 0 ? -e : e); k != 0; k >>= 1) {
        if (k & 1u)
            power *= base;
        base *= base;
    }
    if (e < 0)
        power = 1.0 / power;
    const double f = x / power;
    double n;
    if (nearest)
        n = f < 1.5 ? 1.0 : f < 3.0 ? 2.0 : f < 7.0 ? 5.0 : 10.0;
    else
        n = f < 1.0 ? 1.0 : f < 2.0 ? 2.0 : f < 5.0 ? 5.0 : 10.0;
    return n * power;
}

std::array<int, 3> readBoundaryConditions(const StringMap& header)
{
    // The index in this list is the returned value. The search stops at the first match, so the
    // text "Periodic" gives 0 and never 1, and unknown text stays -1.
    static const char* const list[] = {"Periodic", "Periodic", "Symmetric", "NoSlip", "VinPout"};
    static const char* const axes[] = {"X", "Y", "Z"};
    std::array<int, 3> result{};
    for (int axis = 0; axis < 3; ++axis) {
        const std::string suffix = axes[axis];
        const std::string text = header.get(("BoundaryCondition" + suffix).c_str(), "Periodic");
        const std::int32_t inlet = header.getLong(("InletLength" + suffix).c_str(), 0);
        const std::int32_t outlet = header.getLong(("OutletLength" + suffix).c_str(), 0);
        int value = -1;
        for (int i = 0; i < 5; ++i) {
            if (text == list[i]) {
                value = i;
                break;
            }
        }
        // A non-zero inlet or outlet length overrides the text, even an unknown one.
        if (inlet != 0 || outlet != 0)
            value = VolumeField::PERIODIC_INLET_OUTLET;
        result[axis] = value;
    }
    auto text = [&](int v) { return v >= 0 && v < 5 ? list[v] : "Unknown"; };
    logDebug("Boundary Conditions are %s %s %s\n", text(result[0]), text(result[1]), text(result[2]));
    return result;
}

// Reads count values of type T, converts them to float and sets the field's min and max. With a
// count of 0 the field is left untouched.
template <class T>
void readRawValues(VolumeField& field, std::FILE* file, std::int64_t count, bool foldNegatives)
{
    // Read in blocks: one fread per element would dominate large fields.
    constexpr std::int64_t block = 1 << 16;
    // Holds one block at most, and at least one element so that data() is usable for a count of 0.
    std::vector<T> buffer(static_cast<std::size_t>(std::min<std::int64_t>(block, std::max<std::int64_t>(count, 1))));
    float* out = field.values.get();
    for (std::int64_t start = 0; start < count; start += block) {
        const std::int64_t n = std::min(block, count - start);
        const std::size_t got = std::fread(buffer.data(), sizeof(T), static_cast<std::size_t>(n), file);
        // If the file ends early, the rest of the block becomes zeros, including a partly read
        // last element, instead of keeping values from the block before.
        std::memset(static_cast<void*>(buffer.data() + got), 0, (static_cast<std::size_t>(n) - got) * sizeof(T));
        for (std::int64_t k = 0; k < n; ++k) {
            T element = buffer[static_cast<std::size_t>(k)];
            if constexpr (std::is_floating_point_v<T>) {
                // Folding turns -3 into 3 but maps exactly -10 to 0. It applies to floating-point
                // types; the integer types used here are unsigned.
                if (foldNegatives && element < 0)
                    element = element == T(-10) ? T(0) : -element;
            }
            const float f = static_cast<float>(element);
            const std::int64_t i = start + k;
            if (i == 0) {
                field.min = f;
                field.max = f;
            } else {
                // Zeros after the first element do not lower min: 3, 0, 5 gives min 3 and max 5.
                if (element != 0)
                    field.min = std::min(field.min, f);
                field.max = std::max(field.max, f);
            }
            out[i] = f;
        }
    }
}

// The template body is in this source file, so other files can link just the types listed here; a
// new one needs its own line.
template void readRawValues<std::uint8_t>(VolumeField&, std::FILE*, std::int64_t, bool);
template void readRawValues<std::uint16_t>(VolumeField&, std::FILE*, std::int64_t, bool);
template void readRawValues<std::uint32_t>(VolumeField&, std::FILE*, std::int64_t, bool);
template void readRawValues<float>(VolumeField&, std::FILE*, std::int64_t, bool);
template void readRawValues<double>(VolumeField&, std::FILE*, std::int64_t, bool);

// Stores the progress in the caller's counter as well as showing it, and returns false once the
// user has cancelled.
bool progressCallback(std::uint64_t& counter, std::uint64_t n)
{
    counter = n;
    ProgressData& progress = ProgressData::instance();
    progress.setValue(static_cast<std::int64_t>(n));
    return !progress.isCancelled();
}

}  // namespace tessaro
