/*
 * Decides whether the parameters and the starting state of a generation run are acceptable, and
 * words the refusals, questions and warnings. The functions keep no state: they work on their
 * arguments and report a problem as a text, where an empty string means that the check passed.
 * checkTadCreateSettings stops at the first failure and also finds out whether the objects are
 * denser or lighter than the matrix, which the grammage and density criteria need. Normalizing the
 * probabilities is the one step here that changes its input.
 */
#include "generators/randomstructure/TadCreateChecks.h"

#include "generators/randomstructure/TadCreateRules.h"

#include <cmath>

namespace tessaro {

namespace {

bool isChartane(int variant) { return variant == static_cast<int>(TadCreateVariant::Chartane); }

} // namespace

QString checkTadCreateGeneratorCount(const TadCreateCheckInput& in)
{
    // The fourth generator bit marks the current structure.
    if (in.keepStructure && in.generatorCount > 3)
        return QStringLiteral("It is not possible to use more than 3 generators when adding to current structure.");
    if (in.generatorCount < 1 || in.generatorCount > 4)
        return QStringLiteral("Number of generators must be between 1 and 4.");
    return {};
}

QString checkTadCreateSettings(const TadCreateCheckInput& in, bool& denser)
{
    const bool chartane = isChartane(in.variant);
    if (QString count = checkTadCreateGeneratorCount(in); !count.isEmpty())
        return count;

    const QString& c = in.stoppingCriterion;
    // Density is a valid criterion for the other variants only, so the Chartane messages leave it
    // out as well.
    const bool criterionKnown = c == QLatin1String("NumberOfObjects") || c == QLatin1String("SolidVolumePercentage")
        || c == QLatin1String("Grammage") || (!chartane && c == QLatin1String("Density"));
    if (!criterionKnown) {
        return chartane
            ? QStringLiteral("The stopping criterium must be 'NumberOfObjects', 'SolidVolumePercentage' or 'Grammage'.")
            : QStringLiteral("The stopping criterium must be 'NumberOfObjects', 'SolidVolumePercentage', "
                             "'Grammage' or 'Density'.");
    }

    const QString& m = in.overlapMode;
    const bool modeKnown = m == QLatin1String("AllowOverlap") || m == QLatin1String("ProhibitOverlap")
        || m == QLatin1String("IsolationDistance") || m == QLatin1String("ProhibitWithExisting")
        || m == QLatin1String("ForceConnection") || (!chartane && m == QLatin1String("RemoveOverlap"));
    if (!modeKnown) {
        return chartane
            ? QStringLiteral("The overlap mode must be 'AllowOverlap', 'ProhibitOverlap', 'IsolationDistance', "
                             "'ProhibitWithExisting' or 'ForceConnection'.")
            : QStringLiteral("The overlap mode must be 'AllowOverlap', 'ProhibitOverlap', 'RemoveOverlap', "
                             "'IsolationDistance', 'ProhibitWithExisting' or 'ForceConnection'.");
    }

    if (in.materialIDMode != QLatin1String("MaterialIDPerObjectType")
        && in.materialIDMode != QLatin1String("MaterialIDPerMaterial"))
        return QStringLiteral("The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'.");
    if (in.materialMode != QLatin1String("MaterialID") && in.materialMode != QLatin1String("Material"))
        return QStringLiteral("The 'MaterialMode' must be 'Material' or 'MaterialID'.");
    // A target of NaN is never reached and one above 100 never either: the
    // run would spend its whole time and report success.
    if (c == QLatin1String("SolidVolumePercentage") && !(in.svpTarget > 0.0 && in.svpTarget <= 100.0))
        return QStringLiteral("The 'SolidVolumePercentage' must be above 0 and at most 100, not %1.")
            .arg(in.svpTarget);

    // The block runs only if there is a probability for each counted generator, which keeps the
    // index below inside the vector.
    if (static_cast<int>(in.probabilities.size()) >= in.generatorCount) {
        double sum = 0.0;
        for (int i = 0; i < in.generatorCount; ++i) {
            const double p = in.probabilities[static_cast<std::size_t>(i)];
            // The negated comparison also catches NaN, for which p >= 0.0 is false; isfinite then
            // rejects infinity.
            if (!(p >= 0.0) || !std::isfinite(p))
                return QStringLiteral("Probabilities must be non-negative with a positive sum.");
            sum += p;
        }
        if (!(sum > 0.0))
            return QStringLiteral("Probabilities must be non-negative with a positive sum.");
    }

    // denser is written only from here on, so a failure above leaves the caller's value as it was.
    // For the object number and solid volume criteria it stays true.
    denser = true;
    if (c != QLatin1String("Grammage") && c != QLatin1String("Density"))
        return {};
    if (in.keepStructure)
        return QStringLiteral("To 'Keep Current Structure' is not allowed if the 'StoppingCriterion' is 'Density' "
                              "or 'Grammage'.");
    const double md = in.matrixDensity;
    // The first weight sets the direction and the others must agree with it. With a matrix density
    // of 1.0, weights 2.58 and 0.9 fail: the first keeps denser true, the second is lighter than
    // the matrix. With 3.0, weights 2.58 and 2.0 pass and denser becomes false.
    for (std::size_t i = 0; i < in.specificWeights.size() && static_cast<int>(i) < in.generatorCount; ++i) {
        const double w = in.specificWeights[i];
        // An object exactly as dense as the matrix gives no direction, so equality is refused
        // before the comparisons below.
        if (w == md)
            return QStringLiteral("If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of the objects "
                                  "is not allowed to be equal to the 'MatrixDensity'.");
        if (i == 0) {
            if (md > w)
                denser = false;
        } else if ((md > w && denser) || (w > md && !denser)) {
            return QStringLiteral("If the 'StoppingCriterion' is 'Density' or 'Grammage' the density of all objects "
                                  "must be larger or smaller than the 'MatrixDensity'.");
        }
    }
    return {};
}

QString domainGridProblem(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::uint64_t memoryBytes)
{
    // In floating point: the product of three counts of up to 2^31 overflows
    // 64-bit integers.
    const double voxelBytes = std::ceil(double(nx) / 2.0) * double(ny) * double(nz);
    const double countBytes = 16.0 * 8.0 * (double(nx) + double(ny) + double(nz));
    const double need = voxelBytes + countBytes;
    if (need <= double(memoryBytes))
        return QString();
    constexpr double MB = 1024.0 * 1024.0;
    return QStringLiteral("The domain of %1 x %2 x %3 voxels (NX x NY x NZ) is too large: its grid needs %4 MB, "
                          "expected at most the %5 MB of memory of this machine.")
        .arg(nx)
        .arg(ny)
        .arg(nz)
        .arg(QString::number(std::ceil(need / MB), 'f', 0),
             QString::number(std::floor(double(memoryBytes) / MB), 'f', 0));
}

QString checkTadCreateStart(int variant, double layerHeight, bool inExisting, const QString& overlapMode,
                            bool structurePresent)
{
    // Written as a negated comparison so that a height of NaN is refused too. The other variants
    // have no layer, and their value is ignored.
    if (isChartane(variant) && !(layerHeight > 0.0))
        return QStringLiteral("The height of the paper-layer must be positive.");
    if (inExisting && !structurePresent)
        return QStringLiteral("'Create in Current Domain' cannot be chosen because no structure is present.");
    // This mode compares new objects with the current structure, which the generation command
    // passes to the voxelizer as its check mask, so there must be one.
    if (overlapMode == QLatin1String("ProhibitWithExisting") && !structurePresent)
        return QStringLiteral(
            "'Prohibit Overlap with Current Objects' cannot be chosen because no structure is present.");
    return {};
}

QString minimalSizeQuestion(int generatorNumber, const QString& reason)
{
    return QStringLiteral("Objects of type ") + QString::number(generatorNumber)
        + QStringLiteral(" are too small for the given voxel length:\n") + reason + QStringLiteral("\n")
        + QStringLiteral("Do you still want to create the geometry (not recommended)?");
}

QString maximalSizeQuestion(const QString& reason, const QString& overlapMode)
{
    QString q = reason + QStringLiteral("\n");
    if (overlapMode == QLatin1String("RemoveOverlap"))
        q += QStringLiteral("The overlap of an object with itself will not be removed!\n");
    return q + QStringLiteral("Do you still want to create the geometry?");
}

QString minimalSizeRefusal() { return QStringLiteral("The creation of the geometry was stopped."); }

QString maximalSizeRefusal() { return QStringLiteral("The creation of the geometry was stopped!"); }

bool normalizeProbabilities(std::vector<double>& probabilities, QString& warning)
{
    warning.clear();
    double sum = 0.0;
    // This loop only reads. The values are changed after all of them have passed, so a return of
    // false leaves the vector untouched.
    for (double p : probabilities) {
        if (!(p >= 0.0) || !std::isfinite(p))
            return false;
        sum += p;
    }
    if (!(sum > 0.0))
        return false;
    // A sum such as 1.000005 counts as rounding and the values stay exactly as given, without a
    // warning.
    if (std::abs(sum - 1.0) <= 1e-5)
        return true;
    warning = QStringLiteral("Probabilities did not sum up to 1.0, adjusted them to\n(");
    // Scaling keeps the ratios: 0.5 and 1.5 sum to 2.0 and become 0.25 and 0.75. The warning lists
    // the new values with up to six significant digits, while the vector keeps full precision.
    for (double& p : probabilities) {
        p /= sum;
        warning += QLatin1Char(' ') + QString::number(p, 'g', 6) + QLatin1Char(' ');
    }
    warning += QStringLiteral(").\n");
    return true;
}

QString nonPeriodicWarning(int variant, const QString& overlapMode, bool periodicX, bool periodicY,
                           bool periodicZ, QString& title)
{
    const bool chartane = isChartane(variant);
    // Set before the early returns, so the caller gets a title even when there is no warning.
    title = chartane ? QStringLiteral("Chartane:Random") : QStringLiteral("CreateTAD");
    if (overlapMode != QLatin1String("ProhibitOverlap"))
        return {};
    // A paper layer lies in the xy plane, so only x and y periodicity matter.
    const bool periodic = chartane ? (periodicX && periodicY) : (periodicX && periodicY && periodicZ);
    if (periodic)
        return {};
    return QStringLiteral("Generating non-overlapping structures in non-periodic domains may lead to unwanted "
                          "boundary effects.");
}

} // namespace tessaro
