/*
 * Offers the user's plug-in libraries to the particle panel by trying every ".so" file of one
 * folder as a collision model and as a pass-through model. Both lists are rebuilt from empty on a
 * scan, so a file can end up in one, in both or in neither. A file that does not fit is logged and
 * skipped, and the scan goes on.
 */
#include "modules/particles/widgets/ParticleTab.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/Config.h"
#include "modules/particles/CollisionUDF.h"
#include "modules/particles/PassThruUDF.h"

#include <QDir>

#include <cstring>

namespace tessaro {

namespace {

// The table has one block of 16 columns per material and kind.
constexpr int kMaxUdfParameters = ParticleTab::kBlock;

// Appends to found only after loading and the count check succeed, so a refused library leaves the
// list untouched. A count of 0 or 16 is accepted, 17 is refused because its values would run into
// the next block.
template <typename Udf>
bool scanLibrary(Udf& udf, const QString& path, const char* kind, std::vector<ParticleTab::UdfLibrary>& found)
{
    const QByteArray local = path.toLocal8Bit();
    if (!udf.load(path)) {
        logDebug("UDF '%s' is not for %s because: ", local.constData(), kind);
        logDebug("%s\n", udf.errorText().toLocal8Bit().constData());
        return false;
    }
    logDebug(std::strcmp(kind, "Collision") == 0 ? "Found UDF for Collision:'%s'\n"
                                                  : "Found UDF for PassThrough model:'%s'\n",
             local.constData());
    const int count = udf.numberOfParameters();
    logDebug("UDF has %d material parameters.\n", count);
    if (count < 0 || count > kMaxUdfParameters) {
        logDebug("UDF '%s' is not for %s because: ", local.constData(), kind);
        logDebug("%s\n", QStringLiteral("it takes %1 material parameters, at most %2 are possible.")
                             .arg(count)
                             .arg(kMaxUdfParameters)
                             .toLocal8Bit()
                             .constData());
        return false;
    }
    ParticleTab::UdfLibrary library;
    library.path = path;
    library.parameterCount = count;
    // Names are optional. A null name becomes an empty string, so that entry i still belongs to
    // parameter i.
    if (udf.hasParameterNames && udf.nameOfParameter != nullptr) {
        for (int i = 0; i < count; ++i) {
            const char* name = udf.nameOfParameter(std::uint32_t(i));
            library.parameterNames << QString::fromUtf8(name != nullptr ? name : "");
        }
    }
    found.push_back(library);
    return true;
}

}  // namespace

void ParticleTab::findUDF()
{
    // Without clearing, a second scan would list the same libraries twice.
    m_collisionLibraries.clear();
    m_passThroughLibraries.clear();
    QString folder = Config::instance().getUdfFolder();
    if (folder.isEmpty() || !Config::makeFolder(folder))
        folder = QStringLiteral(".");
    // Libraries are bound only from the plug-in folder, which is this one.
    if (folder != QStringLiteral("."))
        Plugin::setPluginFolder(folder);
    const QDir dir(folder);
    // Sorting by name without regard to case fixes the order in which libraries are appended to
    // both lists.
    const QStringList entries =
        dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        const QString path = dir.absoluteFilePath(entry);
        // Both kinds stay loaded until the entry is done; then both let go.
        CollisionUDF collision;
        PassThruUDF passThrough;
        scanLibrary(collision, path, "Collision", m_collisionLibraries);
        scanLibrary(passThrough, path, "PassThrough model", m_passThroughLibraries);
    }
}

}  // namespace tessaro
