/*
 * Combines two finished diffusion results into one overall diffusivity tensor by adding their
 * inverses. checkPreconditions accepts the two files by readability, command name and structure
 * hash; run then opens them again without repeating those tests, so it relies on that call coming
 * first. run scales the dimensionless entries to m^2/s, lets combine merge them and writes both a
 * result map and an HTML report. Tensors are row by row, entry (r, c) at 3 * r + c, and -1 stands
 * for an unknown value from input to output.
 */
#include "modules/diffusion/commands/BosanquetCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/text/TextFormat.h"

#include <cmath>

namespace tessaro {

namespace {

// The order matches the tensor layout, so index i names the same entry here and in a Tensor; 0, 4
// and 8 are the diagonal.
const QString bosanquetKeys[9] = {
    QStringLiteral("Diffusivity11"), QStringLiteral("Diffusivity12"), QStringLiteral("Diffusivity13"),
    QStringLiteral("Diffusivity21"), QStringLiteral("Diffusivity22"), QStringLiteral("Diffusivity23"),
    QStringLiteral("Diffusivity31"), QStringLiteral("Diffusivity32"), QStringLiteral("Diffusivity33")};

QString bosanquetTable(const BosanquetCmd::Tensor& t)
{
    // The exact comparison works because -1 is passed along as a marker and not scaled.
    QStringList cells;
    for (double v : t)
        cells << (v == -1.0 ? QStringLiteral("unknown") : QString::number(v, 'g', 6));
    return makeHtmlTable(3, 3, cells, false, 1, 5);
}

// Reads the nine entries; false when any is missing (it then reads 0).
bool readTensor(SettingsMap& map, BosanquetCmd::Tensor& t)
{
    bool complete = true;
    for (std::size_t i = 0; i < 9; ++i) {
        // A missing key does not end the loop, so the remaining entries are still read for the
        // diagonal.
        complete = complete && map.contains(bosanquetKeys[i]);
        t[i] = map.contains(bosanquetKeys[i]) ? map.getDouble(bosanquetKeys[i], 0.0) : 0.0;
    }
    return complete;
}

}  // namespace

BosanquetCmd::BosanquetCmd()
{
    setResultFileName(QStringLiteral("BosanquetResults"));
}

BosanquetCmd::~BosanquetCmd() = default;

bool BosanquetCmd::readParameters(SettingsMap& map)
{
    setResultFileName(map.getString(QStringLiteral("FileName"), QStringLiteral("BosanquetResults")));
    laplaceFileName = map.getString(QStringLiteral("LaplaceFileName"), QString());
    knudsenFileName = map.getString(QStringLiteral("KnudsenFileName"), QString());
    // The fallbacks here repeat the member initialisers in the class and should change with them.
    meanFreePath = map.getDouble(QStringLiteral("MeanFreePath"), 6.8e-08);
    meanThermalVelocity = map.getDouble(QStringLiteral("MeanThermalVelocity"), 464.0);
    return true;
}

bool BosanquetCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), getResultFileName());
    map.put(QStringLiteral("LaplaceFileName"), laplaceFileName);
    map.put(QStringLiteral("KnudsenFileName"), knudsenFileName);
    map.put(QStringLiteral("MeanFreePath"), meanFreePath, QStringLiteral("m"));
    map.put(QStringLiteral("MeanThermalVelocity"), meanThermalVelocity, QStringLiteral("m/s"));
    return true;
}

bool BosanquetCmd::checkPreconditions()
{
    // Both hashes are compared as unsigned 32-bit values; the cast below keeps a stored value with
    // the top bit set from differing merely by its sign.
    const std::uint32_t hash = TS::instance().getStructureHash();
    const auto check = [&](const QString& file, const char* command, const char* what) {
        const ResultInfo info(file);
        if (!info.isValid()) {
            m_errorMessage = QStringLiteral("Could not read ") + QLatin1String(what) +
                             QStringLiteral(" diffusion result file.");
            return false;
        }
        if (info.getCommandName() != QLatin1String(command)) {
            m_errorMessage = QLatin1Char('\'') + file + QStringLiteral("' is not a ") + QLatin1String(what) +
                             QStringLiteral(" diffusion results file.");
            return false;
        }
        if (std::uint32_t(info.getGeometryHash()) != hash) {
            m_errorMessage = QLatin1Char('\'') + file + QStringLiteral("' does not belong to current structure.");
            return false;
        }
        return true;
    };
    // The Laplace file is tested first and && stops at a failure, so m_errorMessage describes the
    // first file that is refused.
    return check(laplaceFileName, "Osmivar:LaplaceDiffusion", "Laplace")
           && check(knudsenFileName, "Osmivar:KnudsenDiffusion", "Knudsen");
}

std::optional<BosanquetCmd::Tensor> BosanquetCmd::invert3x3(const Tensor& m)
{
    const auto a = [&](int r, int c) { return m[std::size_t(3 * r + c)]; };
    Tensor cof{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns cyclically builds the sign into each cofactor,
            // so no factor of -1 is needed. For r = 0, c = 1 it gives a(1,2) * a(2,0) - a(1,0) *
            // a(2,2), which is the minor already negated.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[std::size_t(3 * r + c)] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    const double det = a(0, 0) * cof[0] + a(0, 1) * cof[1] + a(0, 2) * cof[2];
    // Only an exact 0 counts as singular. NaN or infinite entries that reach the determinant are
    // caught by isfinite.
    if (det == 0.0 || !std::isfinite(det))
        return std::nullopt;
    // The inverse is the transposed cofactor matrix over the determinant.
    Tensor inverse{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse[std::size_t(3 * r + c)] = cof[std::size_t(3 * c + r)] / det;
    return inverse;
}

BosanquetCmd::Tensor BosanquetCmd::combine(const Tensor& bulk, const Tensor& knudsen, bool full, const Tensor& b,
                                           const Tensor& k)
{
    Tensor overall;
    // Entries that nothing below fills stay unknown, so the diagonal path leaves the six others at
    // -1.
    overall.fill(-1.0);
    if (full) {
        const std::optional<Tensor> bi = invert3x3(bulk);
        const std::optional<Tensor> ki = invert3x3(knudsen);
        if (bi && ki) {
            Tensor sum{};
            for (std::size_t i = 0; i < 9; ++i)
                sum[i] = (*bi)[i] + (*ki)[i];
            // The sum can be singular even when both inverses exist; that case also falls through
            // to the diagonal.
            if (const std::optional<Tensor> o = invert3x3(sum))
                return *o;
        }
        // A singular tensor (a direction without a path): the diagonal only.
    }
    for (std::size_t d = 0; d < 3; ++d) {
        // 4 * d gives 0, 4 and 8. The test looks at the dimensionless b and k, not at the scaled
        // values: a b of 0, which is also how a missing entry reads, leaves -1, while a K of 0
        // from a zero length passes and yields 0.
        const std::size_t i = 4 * d;
        // 1 / 0 is infinite, so a zero diffusivity of one kind gives 0.
        if (b[i] != 0.0 && k[i] != 0.0 && b[i] != -1.0 && k[i] != -1.0)
            overall[i] = 1.0 / (1.0 / bulk[i] + 1.0 / knudsen[i]);
    }
    return overall;
}

bool BosanquetCmd::run()
{
    SettingsMap laplace = ResultInfo(laplaceFileName).getResultMap();
    SettingsMap knudsen = ResultInfo(knudsenFileName).getResultMap();
    Tensor b{};
    Tensor k{};
    // Only the bulk result decides whether the full tensor is tried; missing Knudsen entries count
    // as 0.
    const bool complete = readTensor(laplace, b);
    readTensor(knudsen, k);
    const double length = knudsen.getDouble(QStringLiteral("CharacteristicLength"), 0.0);
    const double lambda = meanFreePath;
    const double v = meanThermalVelocity;
    Tensor bulk;
    Tensor wall;
    for (std::size_t i = 0; i < 9; ++i) {
        // With b = 0.5 and the default gas values this is 0.5 / 3 * 6.8e-08 * 464, about 5.26e-06
        // m^2/s. If K is the same, as for k = 0.5 and a length of 6.8e-08, the overall diagonal
        // entry is half of it, about 2.63e-06. The marker -1 is carried over unscaled.
        bulk[i] = b[i] == -1.0 ? -1.0 : b[i] / 3.0 * lambda * v;
        wall[i] = k[i] == -1.0 ? -1.0 : k[i] / 3.0 * length * v;
    }
    const Tensor overall = combine(bulk, wall, complete, b, k);

    SettingsMap results;
    for (std::size_t i = 0; i < 9; ++i)
        if (overall[i] != -1.0)
            results.put(bosanquetKeys[i], overall[i], QStringLiteral("m^2/s"));
    QString text = QStringLiteral("<br>\n");
    text += QStringLiteral("<h3> Dimensionless diffusivity (bulk) from input file </h3>\n") + bosanquetTable(b);
    text += QStringLiteral("<h3> Dimensionless diffusivity (Knudsen) from input file </h3>\n") + bosanquetTable(k);
    text += QStringLiteral("<br>Characteristic length: %1 <br>").arg(lengthToHtml(length));
    text += QStringLiteral("Mean free path: %1 <br>").arg(lengthToHtml(lambda));
    text += QStringLiteral("Knudsen number: %1 <br>").arg(QString::number(lambda / length, 'g', 6));
    text += QStringLiteral("<h3> Bulk diffusivity (particle collisions) , unit: m<sup>2</sup>/s</h3>\n") +
            bosanquetTable(bulk);
    text += QStringLiteral("<h3> Knudsen diffusivity (wall collisions), unit: m<sup>2</sup>/s</h3>\n") +
            bosanquetTable(wall);
    text += QStringLiteral("<h3> Overall diffusivity (Bosanquet formula), unit: m<sup>2</sup>/s</h3>\n") +
            bosanquetTable(overall);
    return writeResultFile(results, text);
}

}  // namespace tessaro
