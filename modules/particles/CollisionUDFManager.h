#pragma once

#include "modules/particles/CollisionUDF.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace tessaro {

// Loads each collision library once per file name and shares it. Safe to ask
// from several threads; the wrappers' functions are then called without
// locks. The manager owns the wrappers: they live as long as it does.
class CollisionUDFManager
{
public:
    // The loaded library, or null when it does not load (nothing is kept, so
    // a later call tries again).
    CollisionUDF* getCollisionUDF(const QString& fileName);

private:
    std::mutex m_mutex;
    std::map<QString, std::unique_ptr<CollisionUDF>> m_libraries;
};

}  // namespace tessaro
