/*
 * Keeps one loaded library per file name behind a mutex.
 */
#include "modules/particles/PassThruUDFManager.h"

#include "core/TSUtilityLib/Logger.h"

namespace tessaro {

PassThruUDF* PassThruUDFManager::getPassThruUDF(const QString& fileName)
{
    // Held during the load too, so two threads asking for the same new file cannot both load it.
    const std::lock_guard lock(m_mutex);
    const auto found = m_libraries.find(fileName);
    if (found != m_libraries.end())
        return found->second.get();
    auto library = std::make_unique<PassThruUDF>();
    if (!library->load(fileName)) {
        logDebug("PassThruUDFManager::getPassThruUDF: could not load UDF.\n");
        return nullptr;
    }
    PassThruUDF* stored = library.get();
    // Moving the owner leaves the object in place, so stored remains valid.
    m_libraries.emplace(fileName, std::move(library));
    return stored;
}

}  // namespace tessaro
