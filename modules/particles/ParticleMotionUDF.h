#pragma once

#include "modules/particles/ParticleUDFRecords.h"
#include "structure/plugins/Plugin.h"

#include <QString>

namespace tessaro {

// A motion library: friction coefficient, per-material diffusivity and
// external force of a particle type. Libraries of the 2015 interface (they
// export "udf_gamma") are refused with a text that asks for an update.
class ParticleMotionUDF : public Plugin
{
public:
    // Whom the 2015-interface text tells the user to ask; empty gives
    // "your support contact". Process-wide, set from the configuration.
    static void setSupportContact(const QString& contact);
    static QString supportContact();

    UdfFrictionFunction friction = nullptr;
    UdfDiffusivityFunction diffusivity = nullptr;
    UdfForceFunction force = nullptr;

protected:
    bool resolveFunctions() override;
};

}  // namespace tessaro
