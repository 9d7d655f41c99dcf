#pragma once

#include <QString>

#include <vector>

namespace tessaro {

class BaseTAD;
class ConstituentMaterial;
class Domain;

// Writes the core's analytic objects, their material IDs, the domain and the
// constituent materials as an analytic-object file of the given release.
bool writeTadFile(const QString& fileName, int release, QString& errorText);

// The same for given objects. Shows a progress level "Save tad-file"; a
// cancel leaves no file behind and reports "Cancelled!".
bool writeTadFileWithObjects(const QString& fileName, int release, QString& errorText, const Domain& domain,
                             const std::vector<BaseTAD*>& objects, const std::vector<int>& materialIDs,
                             const std::vector<ConstituentMaterial>& materials);

}  // namespace tessaro
