#pragma once

#include "core/settings/vocabulary/KeyPath.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/commands/DirectionWords.h"

#include <QLatin1Char>
#include <QString>

// Key parts and number texts that several flow commands of this folder share.
namespace tessaro::detail {

inline QString letter(int d)
{
    return QString::fromLatin1(letters[d]);
}

// Six significant digits, as the flow reports and result keys give them.
inline QString g6(double value)
{
    return QString::number(value, 'g', 6);
}

inline const QString chosenFluidBlock = keys::path(keys::ConstituentMaterials, keys::ChosenFluid);

// The block of material id: "ConstituentMaterials:Material00", ...
inline QString materialBlock(int id)
{
    return keys::path(keys::ConstituentMaterials,
                      keys::Material + QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0')));
}

}  // namespace tessaro::detail
