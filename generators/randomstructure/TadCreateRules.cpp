/*
 * Decides, by comparing names and numbers, how a random generation behaves: which command it
 * serves, how overlaps are tested, whether placing goes on and whether the last object is taken
 * back. The functions hold no state and change none of their arguments, so they can be asked in
 * any order. continueGeneration ends the placing loop and removeLastObject then judges its final
 * step; both expect the name that normalizedStopCriterion returns, since neither knows the older
 * ones.
 */
#include "generators/randomstructure/TadCreateRules.h"

#include <cmath>

namespace tessaro {

QString tadCreateCommandName(int variant)
{
    switch (variant) {
    case static_cast<int>(TadCreateVariant::Psammel): return QStringLiteral("Psammel:CreateTAD");
    case static_cast<int>(TadCreateVariant::Nemavo): return QStringLiteral("Nemavo:CreateTAD");
    case static_cast<int>(TadCreateVariant::Chartane): return QStringLiteral("Chartane:Random");
    default: return {};
    }
}

int voxelizerOverlapCheck(const QString& overlapMode)
{
    if (overlapMode == QLatin1String("AllowOverlap") || overlapMode == QLatin1String("RemoveOverlap")
        || overlapMode == QLatin1String("ForceConnection"))
        return 0;
    if (overlapMode == QLatin1String("ProhibitOverlap"))
        return 1;
    if (overlapMode == QLatin1String("IsolationDistance"))
        return 2;
    if (overlapMode == QLatin1String("ProhibitWithExisting"))
        return 3;
    return -1;
}

QString normalizedStopCriterion(const QString& criterion)
{
    if (criterion == QLatin1String("SVP"))
        return QStringLiteral("SolidVolumePercentage");
    if (criterion == QLatin1String("Number"))
        return QStringLiteral("NumberOfObjects");
    // An unknown name passes through unchanged; continueGeneration then answers false for it.
    return criterion;
}

bool needsExistingStructure(bool keepStructure, bool inExisting, const QString& overlapMode)
{
    return keepStructure || (inExisting && overlapMode == QLatin1String("ProhibitOverlap"));
}

int tadCreateModifiesStructure(bool inExisting, bool keepStructure)
{
    return (inExisting || keepStructure) ? 1 : 2;
}

bool continueGeneration(const QString& criterion, const GenerationQuantities& now,
                        const GenerationTargets& target, bool denser)
{
    // The sign lets one comparison serve both directions. With denser false, a target of 0.5 and
    // 1.0 reached give -0.5 > -1.0, so the run goes on until the value has fallen to 0.5.
    const double d = denser ? 1.0 : -1.0;
    if (criterion == QLatin1String("SolidVolumePercentage"))
        return now.svp < target.svp;
    if (criterion == QLatin1String("NumberOfObjects"))
        return now.count < target.count;
    if (criterion == QLatin1String("Grammage"))
        return d * target.grammage > d * now.grammage;
    if (criterion == QLatin1String("Density"))
        return d * target.density > d * now.density;
    return false;
}

bool removeLastObject(const QString& criterion, const QString& overlapMode, std::int64_t count,
                      const GenerationQuantities& now, const GenerationQuantities& before,
                      const GenerationTargets& target)
{
    if (overlapMode == QLatin1String("ForceConnection") || count <= 1)
        return false;
    // A tie keeps the object. With target 10, 9.8 before and 10.3 now, 0.3 > 0.2 removes it; at
    // 10.1 it stays.
    if (criterion == QLatin1String("SolidVolumePercentage"))
        return std::abs(now.svp - target.svp) > std::abs(before.svp - target.svp);
    if (criterion == QLatin1String("Grammage"))
        return std::abs(now.grammage - target.grammage) > std::abs(before.grammage - target.grammage);
    if (criterion == QLatin1String("Density"))
        return std::abs(now.density - target.density) > std::abs(before.density - target.density);
    return false;
}

bool isSafeResultName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    return !name.contains(QLatin1String(".."));
}

} // namespace tessaro
