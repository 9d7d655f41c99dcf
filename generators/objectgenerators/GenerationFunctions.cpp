#include "generators/objectgenerators/GenerationFunctions.h"

#include "structure/voxelizer/StructureHost.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/text/TextFormat.h"
#include "generators/objectgenerators/TADGenerator.h"
#include "core/text/TextFormat.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"

#include <QFileInfo>

#include <bit>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr int kNoObjects = 2;

bool writeObjects(TadFile& file, const Domain& domain, const std::vector<ConstituentMaterial>& materials,
                  const std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs,
                  int release, bool withProgress)
{
    if (!file.open(0, release))
        return false;
    file.setDomain(domain);
    file.setConstituentMaterials(materials);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int id = i < materialIDs.size() ? materialIDs[i] : 0;
        file.writeObject(*objects[i], static_cast<unsigned char>(id), true);
        if (withProgress)
            ProgressData::instance().setValue(std::int64_t(i) + 1);
    }
    return file.close();
}

// Truncates toward zero; a non-number or an out-of-range value has no integer.
int truncatedPercent(double x)
{
    if (!std::isfinite(x))
        return x > 0 ? 100 : 0;
    if (x >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

int ratioPercent(double numerator, double denominator)
{
    if (denominator == 0.0)
        return 100;
    return truncatedPercent(numerator * 100.0 / denominator);
}

QString fixed(double x, int decimals)
{
    return QString::number(x, 'f', decimals);
}

double relativeError(double realized, double target)
{
    return (realized - target) / target * 100.0;
}

}  // namespace

void adoptCoreDomain(Domain& domain)
{
    StructureHost& core = StructureHost::current();
    if (core.getTADState() == kNoObjects || !core.getDomain()) {
        if (const VG* vg = core.getVG()) {
            // Setting the counts resets the overlap options and the matrix.
            const int overlapMode = domain.OverlapMode;
            const std::int32_t overlapID = domain.OverlapMaterialID;
            const std::int32_t hollowID = domain.HollowMaterialID;
            const ConstituentMaterial matrix = domain.getMatrixMaterial();
            domain.setByVoxelNumber(domain.origin, std::int32_t(vg->nx()), std::int32_t(vg->ny()),
                                    std::int32_t(vg->nz()), core.getVoxelLength(), domain.periodic);
            domain.OverlapMode = overlapMode;
            domain.OverlapMaterialID = overlapID;
            domain.HollowMaterialID = hollowID;
            domain.setMatrixMaterial(matrix);
        }
        return;
    }
    const int overlapMode = domain.OverlapMode;
    const std::int32_t overlapID = domain.OverlapMaterialID;
    const std::int32_t hollowID = domain.HollowMaterialID;
    domain.assignFrom(*core.getDomain());
    domain.OverlapMode = overlapMode;
    domain.OverlapMaterialID = overlapID;
    domain.HollowMaterialID = hollowID;
}

int copyCoreTADObjects(std::vector<std::unique_ptr<BaseTAD>>& objects, std::vector<int>& materialIDs)
{
    objects.clear();
    materialIDs.clear();
    StructureHost& core = StructureHost::current();
    const int state = core.getTADState();
    if (state == kNoObjects)
        return state;
    materialIDs = core.getTADMaterialIDs();
    const std::vector<BaseTAD*> source = core.getTADObjects();
    ProgressScope progress(QStringLiteral("Copy TAD-Data..."), std::int64_t(source.size()));
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (i % 100 == 0)
            ProgressData::instance().setValue(std::int64_t(i) + 1);
        objects.push_back(source[i]->clone());
    }
    return state;
}

std::unique_ptr<Domain> copyCoreDomain()
{
    StructureHost& core = StructureHost::current();
    if (core.getTADState() == kNoObjects || !core.getDomain())
        return nullptr;
    return std::make_unique<Domain>(*core.getDomain());
}

std::unique_ptr<VoxelStacks> copyCoreTADStats()
{
    StructureHost& core = StructureHost::current();
    const VoxelStacks* stats = core.getTADStats();
    const Domain* domain = core.getDomain();
    if (core.getTADState() != 0 || !stats || !domain)
        return nullptr;
    auto copy = std::make_unique<VoxelStacks>(domain->getNX(), domain->getNY(), domain->getNZ());
    copy->copyFrom(*stats);
    return copy;
}

std::unique_ptr<VG> createGenerationGrid(int nx, int ny, int nz, bool layDownPlane, bool inExisting)
{
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    int height = nz;
    if (layDownPlane && nz > 0) {
        logDebug("Add lay-down plane.\n");
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                grid->set(x, y, nz - 1, 8);
        height = nz - 1;
    }
    const VG* existing = StructureHost::current().getVG();
    if (inExisting && existing) {
        // Only where the structure in memory has these voxels at all.
        const int ex = std::min<int>(nx, int(existing->nx()));
        const int ey = std::min<int>(ny, int(existing->ny()));
        const int ez = std::min<int>(height, int(existing->nz()));
        for (int z = 0; z < ez; ++z)
            for (int y = 0; y < ey; ++y)
                for (int x = 0; x < ex; ++x)
                    if (existing->get(x, y, z) != 0)
                        grid->set(x, y, z, 8);
    }
    // A voxelizer starts from the grid's voxel counts, so the marks must be
    // counted before one is made on it.
    if (layDownPlane || (inExisting && existing))
        grid->gatherStatistics();
    return grid;
}

std::vector<double> countProbabilities(int percentageType, const std::vector<double>& probabilities,
                                       const std::vector<double>& specificWeights)
{
    std::vector<double> out = probabilities;
    if (percentageType != 2)
        return out;
    std::vector<double> converted(out.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double w = i < specificWeights.size() ? specificWeights[i] : 0.0;
        if (!(w > 0.0))
            return out;  // the checks refuse such weights; keep the given fractions
        converted[i] = out[i] / w;
        sum += converted[i];
    }
    if (!(sum > 0.0) || !std::isfinite(sum))
        return out;
    for (double& p : converted)
        p /= sum;
    return converted;
}

int chooseObjectType(int percentageType, const std::vector<double>& probabilities,
                     const std::vector<double>& volumeShares, const std::vector<double>& countProbabilities)
{
    const int n = static_cast<int>(probabilities.size());
    if (percentageType == 0) {
        std::vector<double> copy = probabilities;
        return drawIndexByProbability(copy);
    }
    for (int i = 0; i + 1 < n; ++i) {
        const double share = std::size_t(i) < volumeShares.size() ? volumeShares[std::size_t(i)] : 0.0;
        const double target = std::size_t(i) < countProbabilities.size() ? countProbabilities[std::size_t(i)] : 0.0;
        if (target > share)
            return i;
    }
    return std::max(n - 1, 0);
}

std::vector<double> volumeShares(const std::array<double, 16>& f, int n, bool existingMarked, bool threeTypes,
                                 double& matrixFraction)
{
    matrixFraction = f[0];
    std::vector<double> shares(std::size_t(std::max(n, 0)), 0.0);
    const double solid = 1.0 - f[0];
    if (threeTypes) {
        if (solid != 0.0) {
            const double s[3] = {f[1] + (f[5] + f[3]) * 0.5 + f[7] / 3, f[2] + (f[6] + f[3]) * 0.5 + f[7] / 3,
                                 f[4] + (f[6] + f[5]) * 0.5 + f[7] / 3};
            for (int i = 0; i < n && i < 3; ++i)
                shares[std::size_t(i)] = s[i];
        }
    } else if (!existingMarked) {
        if (solid != 0.0) {
            // Each code spreads its voxels evenly over the bits it holds.
            for (int i = 0; i < n && i < 4; ++i)
                for (int v = 1; v < 16; ++v)
                    if (v & (1 << i))
                        shares[std::size_t(i)] += f[std::size_t(v)] / std::popcount(unsigned(v));
        }
    } else {
        const double s[3] = {
            f[9] + f[1] + (f[13] + (f[11] + (f[5] + f[3]))) * 0.5 + (f[15] + f[7]) / 3,
            f[10] + f[2] + (f[14] + (f[11] + (f[6] + f[3]))) * 0.5 + (f[15] + f[7]) / 3,
            f[12] + f[4] + (f[14] + (f[13] + (f[6] + f[5]))) * 0.5 + (f[15] + f[7]) / 3};
        for (int i = 0; i < n && i < 3; ++i)
            shares[std::size_t(i)] = s[i];
    }
    double sum = 0.0;
    for (double s : shares)
        sum += s;
    // Nothing solid yet: the shares stay 0 instead of 0/0.
    if (sum > 0.0)
        for (double& s : shares)
            s /= sum;
    return shares;
}

std::vector<double> countShares(const std::vector<std::int64_t>& counts, std::int64_t total)
{
    std::vector<double> out(counts.size(), 0.0);
    if (total == 0)
        return out;
    for (std::size_t i = 0; i < counts.size(); ++i)
        out[i] = double(counts[i]) / double(total);
    return out;
}

void weightShares(int n, const std::vector<double>& volumeShares, const std::vector<double>& specificWeights,
                  std::vector<double>& volumeOut, std::vector<double>& weightOut)
{
    volumeOut.assign(std::size_t(std::max(n, 0)), 0.0);
    weightOut.assign(std::size_t(std::max(n, 0)), 0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < volumeOut.size(); ++i) {
        volumeOut[i] = i < volumeShares.size() ? volumeShares[i] : 0.0;
        weightOut[i] = (i < specificWeights.size() ? specificWeights[i] : 0.0) * volumeOut[i];
        sum += weightOut[i];
    }
    if (sum > 0.0)
        for (double& w : weightOut)
            w /= sum;
}

double realizedDensity(double svp, const std::vector<double>& volumeShares, const std::vector<double>& specificWeights,
                       double matrixFraction, double matrixDensity)
{
    double d = matrixFraction * matrixDensity;
    for (std::size_t i = 0; i < volumeShares.size() && i < specificWeights.size(); ++i)
        d += svp * volumeShares[i] / 100.0 * specificWeights[i];
    return d;
}

double realizedGrammage(double svp, const std::vector<double>& volumeShares, double thickness,
                        const std::vector<double>& specificWeights, double matrixFraction, double matrixDensity)
{
    double g = matrixFraction * 1e6 * matrixDensity * thickness;
    for (std::size_t i = 0; i < volumeShares.size() && i < specificWeights.size(); ++i)
        g += svp * volumeShares[i] / 100.0 * 1e6 * specificWeights[i] * thickness;
    return g;
}

int generationProgress(const QString& criterion, std::int64_t count, std::int64_t targetCount, double svp,
                       double targetSvp, double grammage, double targetGrammage, double startGrammage, double density,
                       double targetDensity, double startDensity)
{
    if (criterion == QLatin1String("SolidVolumePercentage"))
        return ratioPercent(svp, targetSvp);
    if (criterion == QLatin1String("FillToRim"))
        return truncatedPercent(svp);
    if (criterion == QLatin1String("Grammage"))
        return ratioPercent(grammage - startGrammage, targetGrammage - startGrammage);
    if (criterion == QLatin1String("Density"))
        return ratioPercent(density - startDensity, targetDensity - startDensity);
    if (targetCount == 0)
        return 100;
    return truncatedPercent(double(count * 100 / targetCount));
}

QString intermediateResultName(const QString& resultFile, int k)
{
    const QFileInfo info(resultFile);
    return info.absolutePath() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("_IntermediateResult")
           + QString::number(k) + QStringLiteral(".tad");
}

void writeIntermediateResult(const QString& resultFile, const Domain& domain,
                             const std::vector<ConstituentMaterial>& materials,
                             const std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs,
                             int release, int k)
{
    TadFile file(intermediateResultName(resultFile, k));
    writeObjects(file, domain, materials, objects, materialIDs, release, false);
}

bool writeResultTadFile(const QString& fileName, const Domain& domain,
                        const std::vector<ConstituentMaterial>& materials,
                        const std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs,
                        int release, QString& errorText)
{
    ProgressScope progress(QStringLiteral("Write tad-file ..."), std::int64_t(objects.size()));
    TadFile file(fileName);
    if (!writeObjects(file, domain, materials, objects, materialIDs, release, true)) {
        errorText = file.getErrorMessage();
        return false;
    }
    StructureHost::current().setStructureFile(QStringLiteral("CreateTad"), fileName);
    return true;
}

void installGeneratedObjects(int state, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                             const std::vector<int>& materialIDs, std::unique_ptr<VoxelStacks> statistics,
                             const VoxelStacks* newStacks)
{
    std::vector<std::unique_ptr<BaseTAD>> copies;
    copies.reserve(objects.size());
    for (const auto& o : objects)
        copies.push_back(o->clone());
    StructureHost::current().setCurrentTad(std::move(copies), materialIDs, std::make_unique<Domain>(domain), state == kNoObjects ? 1 : state);
    if (state != 0)
        return;
    if (!statistics)
        statistics = std::make_unique<VoxelStacks>(domain.getNX(), domain.getNY(), domain.getNZ());
    if (newStacks)
        statistics->add(*newStacks);
    StructureHost::current().setTADStats(std::move(statistics));
}

QString deviationColour(double x)
{
    const double a = std::abs(x);
    if (a <= 1.0)
        return QStringLiteral("#00C000");
    if (a <= 5.0)
        return QStringLiteral("#DBA901");
    return QStringLiteral("#FF0000");
}

QString relativeDeviationColour(double realized, double target)
{
    return deviationColour(relativeError(realized, target));
}

namespace {

QString cellText(const QString& r, const QString& t, const QString& e)
{
    return QStringLiteral("realized: ") + r + QStringLiteral("<br>") + QStringLiteral("target:   ") + t
           + QStringLiteral("<br>") + QStringLiteral("error:    ") + e;
}

QString errorText(double realized, double target, bool showTarget, bool relative, int decimals)
{
    if (!showTarget)
        return QStringLiteral("---");
    const double d = relative ? relativeError(realized, target) : realized - target;
    return QStringLiteral("<font color=") + relativeDeviationColour(realized, target) + QStringLiteral(">")
           + fixed(d, decimals) + (relative ? QStringLiteral("%") : QString()) + QStringLiteral("</font>");
}

}  // namespace

QString reportCell(double realized, double target, bool showRealized, bool showTarget, bool relative, int precision)
{
    return cellText(showRealized ? fixed(realized, precision) : QStringLiteral("---"),
                    showTarget ? fixed(target, precision) : QStringLiteral("---"),
                    errorText(realized, target, showTarget, relative, precision));
}

QString reportCountCell(std::int64_t realized, std::int64_t target, bool showRealized, bool showTarget, bool relative)
{
    return cellText(showRealized ? QString::number(realized) : QStringLiteral("---"),
                    showTarget ? QString::number(target) : QStringLiteral("---"),
                    errorText(double(realized), double(target), showTarget, relative, 2));
}

void writeCreationReport(QString& html, const QString& criterion, std::int64_t count, std::int64_t targetCount,
                         double svp, double targetSvp, double grammage, double targetGrammage, double density,
                         double targetDensity, int n, int percentageType, const std::vector<double>& countShares,
                         const std::vector<double>& volumeShares, const std::vector<double>& weightShares,
                         const std::vector<double>& targetProbabilities)
{
    auto at = [](const std::vector<double>& v, int i) { return std::size_t(i) < v.size() ? v[std::size_t(i)] : 0.0; };
    const bool byCount = criterion == QLatin1String("NumberOfObjects");
    const bool bySvp = criterion == QLatin1String("SolidVolumePercentage");
    const bool byGrammage = criterion == QLatin1String("Grammage");
    const bool byDensity = criterion == QLatin1String("Density");
    const bool massShown = byGrammage || byDensity || percentageType == 2;

    html += QStringLiteral("<h3>Absolute Object Distribution: </h3>");
    QStringList cells{QString(), QStringLiteral("Count [1]"), QStringLiteral("Volume [%]"),
                      QStringLiteral("Grammage [g/m<sup>2</sup>]"), QStringLiteral("Density [g/cm<sup>3</sup>]")};
    cells << QStringLiteral("Total") << reportCountCell(count, targetCount, true, byCount, false)
          << reportCell(svp, targetSvp, true, bySvp, false, 2)
          << reportCell(grammage, targetGrammage, massShown, byGrammage, false, 2)
          << reportCell(density, targetDensity, massShown, byDensity, false, 4);
    for (int i = 0; i < n; ++i) {
        const double tp = at(targetProbabilities, i);
        cells << QStringLiteral("Object Type ") + QString::number(i + 1)
              << reportCountCell(std::int64_t(double(count) * at(countShares, i)),
                                 std::int64_t(double(targetCount) * tp), true, byCount && percentageType == 0, false)
              << reportCell(svp * at(volumeShares, i), targetSvp * tp, true, bySvp && percentageType == 1, false, 2)
              << reportCell(grammage * at(weightShares, i), targetGrammage * tp, massShown,
                            byGrammage && percentageType == 2, false, 2)
              << reportCell(density * at(weightShares, i), targetDensity * tp, massShown,
                            byDensity && percentageType == 2, false, 4);
    }
    html += makeHtmlTable(n + 2, 5, cells, false, 1, 5);

    if (byCount || byGrammage || bySvp || byDensity) {
        double L = 0.0;
        if (byCount)
            L = relativeError(double(count), double(targetCount));
        else if (byGrammage)
            L = relativeError(grammage, targetGrammage);
        else if (bySvp)
            L = relativeError(svp, targetSvp);
        else
            L = relativeError(density, targetDensity);
        html += QStringLiteral("<br><font color=") + deviationColour(L)
                + QStringLiteral(">Stopping Criterion Error: ") + QString::number(L, 'g', 2)
                + QStringLiteral(" %</font>");
    }

    html += QStringLiteral("<h3>Relative Object Distribution: </h3>");
    QStringList relative{QString(), QStringLiteral("Count [%]"), QStringLiteral("Volume [%]"),
                         QStringLiteral("Weight [%]")};
    for (int i = 0; i < n; ++i) {
        const double tp = at(targetProbabilities, i);
        relative << QStringLiteral("Object Type ") + QString::number(i + 1)
                 << reportCell(at(countShares, i), tp, true, percentageType == 0, true, 2)
                 << reportCell(at(volumeShares, i), tp, true, percentageType == 1, true, 2)
                 << reportCell(at(weightShares, i), tp, massShown, percentageType == 2, true, 2);
    }
    html += makeHtmlTable(n + 1, 4, relative, false, 1, 5);

    double M = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::vector<double>& shares =
            percentageType == 0 ? countShares : (percentageType == 1 ? volumeShares : weightShares);
        const double e = relativeError(at(shares, i), at(targetProbabilities, i));
        if (i == 0 || std::abs(e) > std::abs(M) || (std::isnan(e) && !std::isnan(M)))
            M = e;
    }
    html += QStringLiteral("<font color=") + deviationColour(M) + QStringLiteral(">Maximal Probability Error: ")
            + QString::number(M, 'g', 2) + QStringLiteral("%</font>");
}

}  // namespace tessaro
