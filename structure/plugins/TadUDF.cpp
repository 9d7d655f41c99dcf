/*
 * Finds the object library under its fixed name in the plug-in folder, loads it and hands its
 * factory function to the object factory. The folder must be set before install runs; a missing
 * file or a failed load is logged and leaves the installed factory as it was.
 */
#include "structure/plugins/TadUDF.h"

#include "core/TSUtilityLib/Logger.h"

#include <QFileInfo>

namespace tessaro {

TadUDF& TadUDF::instance()
{
    static TadUDF plugin;
    return plugin;
}

bool TadUDF::resolveFunctions()
{
    m_factory = reinterpret_cast<ObjectPluginFactory>(symbol("makeTAD_UDF"));
    if (m_factory == nullptr)
        logMessage("TadUDF: - no function %s found\n", "makeTAD_UDF");
    // A library without the function still counts as loaded; install then passes on a null
    // factory.
    return true;
}

void TadUDF::install()
{
    logMessage("Searching for UDFs...\n");
    const QString path = pluginFolder() + QLatin1Char('/') + QLatin1String(libraryName);
    // An empty folder is tested separately, since the path would otherwise point into the root
    // directory.
    if (pluginFolder().isEmpty() || !QFileInfo::exists(path)) {
        logDebug("Udf file '%s' not found.\n", path.toLocal8Bit().constData());
        return;
    }
    if (load(path)) {
        setObjectPluginFactory(m_factory);
        logMessage("Installed UDF '%s'.\n", path.toLocal8Bit().constData());
    } else {
        logMessage("%s\n", errorText().toLocal8Bit().constData());
    }
}

}  // namespace tessaro
