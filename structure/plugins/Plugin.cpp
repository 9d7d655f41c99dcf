/*
 * Binds a shared library and runs its optional hooks, after making sure that the file sits
 * directly in the configured folder. The folder is one value for the whole process and has to be
 * set before load is called. Loading checks the file, then its place, opens it, looks up the
 * hooks, lets the derived class find its functions and last calls the entry hook.
 */
#include "structure/plugins/Plugin.h"

#include "core/TSUtilityLib/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace tessaro {

namespace {

QString g_pluginFolder;

}  // namespace

void Plugin::setPluginFolder(const QString& folder)
{
    g_pluginFolder = folder;
}

QString Plugin::pluginFolder()
{
    return g_pluginFolder;
}

Plugin::~Plugin()
{
    // The library is not released: objects it made may outlive the loader.
    if (m_exitHook != nullptr)
        m_exitHook();
}

// Gives null both before a library is bound and for a name it does not export.
void* Plugin::symbol(const char* name) const
{
    return m_library != nullptr ? ::dlsym(m_library, name) : nullptr;
}

bool Plugin::load(const QString& path)
{
    m_errorText.clear();
    const QString failure = QStringLiteral("Could not load plugin '") + path + QStringLiteral("'\n");
    const QFileInfo file(path);
    if (!file.exists()) {
        m_errorText = failure + QStringLiteral("  file not found.\n");
        return false;
    }
    // Only a library directly in the configured folder is bound; a relative
    // folder would follow the current folder, which the user does not see.
    const QFileInfo folder(g_pluginFolder);
    // Both paths are resolved through symbolic links, so a link in the folder counts by where its
    // target lies. A missing folder resolves to an empty string and is refused below. A file in a
    // subfolder fails too, as its parent differs.
    const QString canonicalFolder = folder.isAbsolute() ? folder.canonicalFilePath() : QString();
    const QString canonicalPath = file.canonicalFilePath();
    if (canonicalFolder.isEmpty() || QFileInfo(canonicalPath).absolutePath() != canonicalFolder) {
        m_errorText = failure + QStringLiteral("  not in the plug-in folder '") + g_pluginFolder +
                      QStringLiteral("'.\n");
        return false;
    }
    logMessage("Loading plugin '%s'.\n", canonicalPath.toLocal8Bit().constData());
    ::dlerror();
    // Immediate binding makes unresolved symbols fail here and not at a later call; local scope
    // keeps the library's symbols from serving libraries loaded afterwards.
    m_library = ::dlopen(canonicalPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        // Read once and kept, because reading clears the message.
        const char* reason = ::dlerror();
        m_errorText = failure + QStringLiteral("  dlerror(): ") +
                      QString::fromLocal8Bit(reason != nullptr ? reason : "unknown error") + QStringLiteral("\n");
        return false;
    }
    m_entryHook = reinterpret_cast<Hook>(symbol("udf_entryMessage"));
    m_exitHook = reinterpret_cast<Hook>(symbol("udf_exitMessage"));
    const bool resolved = resolveFunctions();
    // Runs after the lookup and regardless of its result.
    if (m_entryHook != nullptr)
        m_entryHook();
    return resolved;
}

}  // namespace tessaro
