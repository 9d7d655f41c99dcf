#pragma once

#include "modules/particles/ParticleUDFRecords.h"
#include "structure/plugins/Plugin.h"

namespace tessaro {

// An enter-particle library: puts a trapped particle into the deposit of a
// life-time run in place of the built-in deposit update.
class EnterParticleUDF : public Plugin
{
public:
    UdfEnterParticleFunction enterParticle = nullptr;

protected:
    bool resolveFunctions() override;
};

}  // namespace tessaro
