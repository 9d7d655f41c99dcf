/*
 * Converts between enum values and their text keywords through ordered lists. A text's position in
 * its list is the number of its enum value, so reordering a list or inserting into it changes what
 * existing numbers mean. Each list is built on the first call and then shared by reference.
 */
#include "modules/particles/ParticleVarMode.h"

namespace tessaro {

const QStringList& particleVarModeTexts()
{
    static const QStringList texts{"NONE", "CALCULATED", "PER_TYPE", "CONST"};
    return texts;
}

const QStringList& probabilityTypeTexts()
{
    static const QStringList texts{"MASS", "VOLUME", "COUNT"};
    return texts;
}

const QStringList& collisionModelTexts()
{
    static const QStringList texts{"COLLISION_CAUGHT", "COLLISION_HAMAKER", "COLLISION_SIEVING", "COLLISION_UDF"};
    return texts;
}

const QStringList& passThroughModelTexts()
{
    static const QStringList texts{"ALL_PASS",         "IMPASSABLE", "CONST_ABSORPTION",        "CLOGGING",
                                   "CONST_EFFICIENCY", "VELOCITY_DEP_EFFICIENCY", "UDF"};
    return texts;
}

// Runs parallel to passThroughModelTexts: index 3, for example, is the clogging model in both, so
// the two lists must keep the same order.
const QStringList& absorptionModelTexts()
{
    static const QStringList texts{"ABSORPTION_NONE",     "ABSORPTION_IMPASSABLE", "ABSORPTION_CONST",
                                   "ABSORPTION_CLOGGING", "ABSORPTION_CONST_EFF",  "ABSORPTION_VELDEP_EFF",
                                   "ABSORPTION_UDF"};
    return texts;
}

// The match is exact and case-sensitive: "VOLUME" gives 1 among the probability types, "volume"
// gives -1.
std::int32_t enumIndexOf(const QStringList& texts, const QString& text)
{
    return static_cast<std::int32_t>(texts.indexOf(text));
}

QString enumText(const QStringList& texts, std::int32_t index)
{
    // An index outside the list, such as the -1 of a failed search, gives a null string instead of
    // an out-of-range access.
    return index >= 0 && index < texts.size() ? texts.at(index) : QString();
}

QString toText(ParticleVarMode mode)
{
    return enumText(particleVarModeTexts(), static_cast<std::int32_t>(mode));
}

QString toText(ProbabilityType type)
{
    return enumText(probabilityTypeTexts(), static_cast<std::int32_t>(type));
}

QString toText(CollisionModel model)
{
    return enumText(collisionModelTexts(), static_cast<std::int32_t>(model));
}

QString toText(PassThroughModel model)
{
    return enumText(passThroughModelTexts(), static_cast<std::int32_t>(model));
}

}  // namespace tessaro
