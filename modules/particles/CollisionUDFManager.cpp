/*
 * Looks up or loads a library under one lock, so threads asking for the same file name share one
 * wrapper.
 */
#include "modules/particles/CollisionUDFManager.h"

namespace tessaro {

CollisionUDF* CollisionUDFManager::getCollisionUDF(const QString& fileName)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_libraries.find(fileName);
    if (found != m_libraries.end())
        return found->second.get();
    auto library = std::make_unique<CollisionUDF>();
    if (!library->load(fileName))
        return nullptr;
    // Taken before the move leaves library null.
    CollisionUDF* stored = library.get();
    m_libraries.emplace(fileName, std::move(library));
    return stored;
}

}  // namespace tessaro
