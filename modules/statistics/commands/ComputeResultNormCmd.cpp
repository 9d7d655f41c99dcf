/*
 * Walks the volume field slots, reduces the values of each filled slot to six numbers and writes
 * them twice, as keys of the result map and as rows of one HTML table. The structure supplies the
 * extents of the walk, and the field supplies the values. Nothing is kept between runs except the
 * result file name, which the two parameter methods carry in and out of the settings.
 */
#include "modules/statistics/commands/ComputeResultNormCmd.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "structure/fields/VolumeField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessaro {

namespace {

// The extremes start inverted, at the largest double for min and its negative for max, so the
// first ordinary value replaces both. A field without values keeps these start numbers, with zeros
// in the sums.
struct Norms
{
    double norm2 = 0.0;
    double norm1 = 0.0;
    double maxAbs = 0.0;
    double mean = 0.0;
    double min = std::numeric_limits<double>::max();
    double max = -std::numeric_limits<double>::max();
};

// Sums in double over float values. For the values 3 and -4 on a 2 x 1 x 1 grid norm2 is 5, norm1
// 3.5, maxAbs 4 and mean -0.5: the 2-norm is not divided by the voxel count, the 1-norm and the
// mean are.
Norms fieldNorms(const VolumeField& field, std::int64_t nx, std::int64_t ny, std::int64_t nz)
{
    Norms n;
    double s2 = 0.0, s1 = 0.0, s0 = 0.0;
    const float* values = field.values.get();
    // A field without values has nothing to clamp into.
    if (values && field.nx > 0 && field.ny > 0 && field.nz > 0) {
        for (std::int64_t z = 0; z < nz; ++z) {
            // Clamping keeps the index inside the field's own array. With 2 field planes and 4
            // structure planes, z = 0, 1, 2, 3 reads planes 0, 1, 1, 1. Planes of the field beyond
            // the structure are not read.
            const std::int64_t zf = std::min(z, field.nz - 1);
            for (std::int64_t y = 0; y < ny; ++y) {
                const std::int64_t yf = std::min(y, field.ny - 1);
                for (std::int64_t x = 0; x < nx; ++x) {
                    const std::int64_t xf = std::min(x, field.nx - 1);
                    const double v = values[(zf * field.ny + yf) * field.nx + xf];
                    // A NaN value spreads through the three sums into norm2, norm1 and mean, while
                    // the comparisons below pass over it.
                    s2 += v * v;
                    s1 += std::abs(v);
                    s0 += v;
                    // Strict: equal values and NaN never replace.
                    if (std::abs(v) > n.maxAbs)
                        n.maxAbs = std::abs(v);
                    if (v < n.min)
                        n.min = v;
                    // Not an else branch of the minimum: the first value has to set both extremes.
                    if (v > n.max)
                        n.max = v;
                }
            }
        }
    }
    const auto count = static_cast<double>(static_cast<std::uint64_t>(nx * ny * nz));
    n.norm2 = std::sqrt(s2);
    n.norm1 = s1 / count;
    n.mean = s0 / count;
    return n;
}

// Six significant digits for the table only; the result keys receive the unrounded doubles.
QString cell(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

bool ComputeResultNormCmd::readParameters(SettingsMap& map)
{
    // A block without the key (a hand-written macro) keeps the built-in name.
    setResultFileName(map.getString(QStringLiteral("ResultFileName"), QStringLiteral("ResultNorm.tsr")));
    return true;
}

bool ComputeResultNormCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName(), QString());
    return true;
}

bool ComputeResultNormCmd::run()
{
    SettingsMap result;
    const std::int64_t nx = TS::getVGDim(0);
    const std::int64_t ny = TS::getVGDim(1);
    const std::int64_t nz = TS::getVGDim(2);
    QStringList cells{QStringLiteral("Fields"),
                      QStringLiteral("2-Norm \n sqrt(sum(u_ijk)^2)"),
                      QStringLiteral("1-Norm \n sum(abs(u_ijk))/(nx*ny*nz)"),
                      QStringLiteral("Inf-Norm \n max(abs(u_ijk))"),
                      QStringLiteral("Mean \n sum(u_ijk)/(nx*ny*nz)"),
                      QStringLiteral("Min \n min(u_ijk)"),
                      QStringLiteral("Max \n max(u_ijk)")};
    int rows = 1;
    // An empty slot adds neither a row nor keys, so the table holds the heading row plus one row
    // per loaded field.
    for (int slot = 0; slot < TS::VolumeFieldSlots; ++slot) {
        const VolumeField* field = TS::getVolumeField(slot);
        if (!field)
            continue;
        const Norms n = fieldNorms(*field, nx, ny, nz);
        const QString name = field->getName();
        // Seven cells in the order of the headings; rows times 7 must stay equal to the length of
        // the list handed to makeHtmlTable.
        cells << name << cell(n.norm2) << cell(n.norm1) << cell(n.maxAbs) << cell(n.mean) << cell(n.min)
              << cell(n.max);
        ++rows;
        result.put(name + QStringLiteral("_Norm2"), n.norm2);
        result.put(name + QStringLiteral("_Norm1"), n.norm1);
        result.put(name + QStringLiteral("_NormInf"), n.maxAbs);
        result.put(name + QStringLiteral("_Mean"), n.mean);
        result.put(name + QStringLiteral("_Min"), n.min);
        result.put(name + QStringLiteral("_Max"), n.max);
    }
    const QString page = makeHtmlTable(rows, 7, cells, true, 1, 5);
    return writeResultFile(result, page);
}

}  // namespace tessaro
