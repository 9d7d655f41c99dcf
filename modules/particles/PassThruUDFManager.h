#pragma once

#include "modules/particles/PassThruUDF.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace tessaro {

// Loads each pass-through library once per file name and shares it; thread
// safe like CollisionUDFManager.
class PassThruUDFManager
{
public:
    // The loaded library, or null (with a debug-log line) when it does not
    // load; a later call tries again.
    PassThruUDF* getPassThruUDF(const QString& fileName);

private:
    std::mutex m_mutex;
    std::map<QString, std::unique_ptr<PassThruUDF>> m_libraries;
};

}  // namespace tessaro
