#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessaro {

// How a per-particle quantity is obtained. Stored as its index, written as its
// text; an unknown text reads as Unknown and is reported by the check.
enum class ParticleVarMode : std::int32_t
{
    Unknown = -1,
    None = 0,        // absent, or follows from the radius
    Calculated = 1,  // from a distribution-wide parameter and the radius
    PerType = 2,     // given in each particle type
    Const = 3,       // one distribution-level value for all types
};

// Unit of every type's "Probability".
enum class ProbabilityType : std::int32_t
{
    Unknown = -1,
    Mass = 0,
    Volume = 1,
    Count = 2,
};

// What a particle does when it touches a material.
enum class CollisionModel : std::int32_t
{
    Unknown = -1,
    Caught = 0,
    Hamaker = 1,
    Sieving = 2,
    Udf = 3,
};

// Whether a particle passes through a (partly permeable) material.
enum class PassThroughModel : std::int32_t
{
    Unknown = -1,
    AllPass = 0,
    Impassable = 1,
    ConstAbsorption = 2,
    Clogging = 3,
    ConstEfficiency = 4,
    VelocityDepEfficiency = 5,
    Udf = 6,
};

// Texts of each enumeration in index order.
const QStringList& particleVarModeTexts();
const QStringList& probabilityTypeTexts();
const QStringList& collisionModelTexts();
const QStringList& passThroughModelTexts();
// The 2015 names of the pass-through models ("AbsorptionModel").
const QStringList& absorptionModelTexts();

// Index of a text in a list, -1 when absent (case sensitive, whole text).
std::int32_t enumIndexOf(const QStringList& texts, const QString& text);
// The text of an index, empty for an index outside the list.
QString enumText(const QStringList& texts, std::int32_t index);

template <typename Enum>
Enum enumFromText(const QStringList& texts, const QString& text)
{
    return static_cast<Enum>(enumIndexOf(texts, text));
}

QString toText(ParticleVarMode mode);
QString toText(ProbabilityType type);
QString toText(CollisionModel model);
QString toText(PassThroughModel model);

// Models 2, 3 and 5 look the pass-through probability up in a table.
inline bool usesLookUpTable(PassThroughModel m)
{
    return m == PassThroughModel::ConstAbsorption || m == PassThroughModel::Clogging ||
           m == PassThroughModel::VelocityDepEfficiency;
}
// Models 4 and 5 take "PassThroughParameters".
inline bool usesPassThroughParameters(PassThroughModel m)
{
    return m == PassThroughModel::ConstEfficiency || m == PassThroughModel::VelocityDepEfficiency;
}

}  // namespace tessaro
