#include "core/startup/SettingsStore.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/resources/BuiltinDefaults.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace tessaro {

namespace {

SettingsStore* processStore = nullptr;

void destroyProcessStore()
{
    delete processStore;
    processStore = nullptr;
}

}  // namespace

SettingsStore& SettingsStore::instance()
{
    if (!processStore) {
        processStore = new SettingsStore;
        std::atexit(destroyProcessStore);
    }
    return *processStore;
}

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore()
{
    if (!m_writeAtExit)
        return;
    try {
        saveStartupSettings();
    } catch (...) {
        // The process is ending; a failed write must not turn into a crash.
    }
}

bool SettingsStore::loadBuiltinDefaults()
{
    return BuiltinDefaults::load(builtinDefaults);
}

bool SettingsStore::load()
{
    m_writeAtExit = false;
    if (!loadBuiltinDefaults())
        return false;
    startupSettings = builtinDefaults;

    m_startupFile = Config::instance().getStartupSettingsFile();
    SettingsMap stored;
    const bool existed = QFileInfo::exists(m_startupFile);
    const bool ok = stored.readFile(m_startupFile, false) && !stored.hasError();
    if (!ok)
        logDebug("Error while loading startup settings: %s\n", stored.errorText().toUtf8().constData());
    // What was read before a syntax error still counts; a read that stopped
    // inside a block leaves the prefix there, and merge renders from the prefix.
    stored.resetPrefix();
    startupSettings.merge(&stored);
    current = startupSettings;

    // A file that is there but does not read holds settings that are not in
    // the maps; writing the maps back would lose them.
    m_keepStoredFile = existed && !ok;
    m_writeAtExit = !m_keepStoredFile;
    return true;
}

bool SettingsStore::saveStartupSettings()
{
    if (m_startupFile.isEmpty())
        m_startupFile = Config::instance().getStartupSettingsFile();
    if (m_keepStoredFile) {
        const QString backup = m_startupFile + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::copy(m_startupFile, backup)) {
            startupSettings.addError(QStringLiteral("Could not keep a copy of '") + m_startupFile
                                     + QStringLiteral("' as '") + backup + QStringLiteral("'."));
            return false;
        }
        m_keepStoredFile = false;
        m_writeAtExit = true;
    }
    return startupSettings.writeFile(m_startupFile, false, true);
}

}  // namespace tessaro
