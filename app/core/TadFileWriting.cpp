/*
 * Saves the analytic objects with their domain and materials through one TadFile. The first
 * function gathers the inputs from the application core and hands them to the second, which does
 * all the writing. Domain and materials go first, then the objects in list order, while a progress
 * level is open; both exits after the push finish and pop that level.
 */
#include "app/core/TadFileWriting.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"


namespace tessaro {

bool writeTadFile(const QString& fileName, int release, QString& errorText)
{
    const TS& core = TS::instance();
    // Without a domain in the core, a default one is written instead.
    const Domain domain = core.getDomain() ? *core.getDomain() : Domain();
    return writeTadFileWithObjects(fileName, release, errorText, domain, core.getTADObjects(),
                                   core.getTADMaterialIDs(), core.getConstituentMaterials());
}

bool writeTadFileWithObjects(const QString& fileName, int release, QString& errorText, const Domain& domain,
                             const std::vector<BaseTAD*>& objects, const std::vector<int>& materialIDs,
                             const std::vector<ConstituentMaterial>& materials)
{
    TadFile file(fileName);
    const bool opened = file.open(0, release);
    // The chain stops at the first failure, but only a failed open keeps the loop below from
    // running.
    bool ok = opened && file.setDomain(domain) && file.setConstituentMaterials(materials);
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Save tad-file"), static_cast<std::int64_t>(objects.size()));
    // A failed object fails the save, but the objects after it are written.
    for (std::size_t i = 0; opened && i < objects.size(); ++i) {
        progress.setValue(static_cast<std::int64_t>(i));
        // Objects beyond the end of a shorter ID list get material 0: with 3 objects and 2 IDs,
        // the third is written with 0.
        const int id = i < materialIDs.size() ? materialIDs[i] : 0;
        if (id < 0 || id > 15 || !file.writeObject(*objects[i], static_cast<unsigned char>(id), true))
            ok = false;
        if (progress.isCancelled()) {
            errorText = QStringLiteral("Cancelled!");
            // A cancelled save leaves neither its file nor a change to the
            // previous file of that name.
            file.discard();
            progress.finish();
            progress.pop();
            return false;
        }
    }
    // Closing comes first in the condition so that it also runs when an earlier step has failed.
    if (!file.close() || !ok) {
        errorText = file.getErrorMessage();
        if (errorText.isEmpty())
            errorText = QStringLiteral("Could not write file '") + fileName + QStringLiteral("'.");
        ok = false;
    }
    progress.finish();
    progress.pop();
    return ok;
}

}  // namespace tessaro
