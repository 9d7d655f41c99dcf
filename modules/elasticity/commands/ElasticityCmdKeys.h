#pragma once

#include <QLatin1String>
#include <QString>

// Settings keys that the elasticity commands of this folder share.
namespace tessaro::detail {

inline constexpr const char* const loadCaseWords[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
inline constexpr const char* const solutionKeys[6] = {
    "TensivarSolutionFileXX", "TensivarSolutionFileYY", "TensivarSolutionFileZZ",
    "TensivarSolutionFileYZ", "TensivarSolutionFileXZ", "TensivarSolutionFileXY"};

inline QString key(const char* text)
{
    return QLatin1String(text);
}

// The block of material id: "Material00", "Material01", ...
inline QString materialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

}  // namespace tessaro::detail
