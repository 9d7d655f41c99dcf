/*
 * Binds the library's single entry point by name; a missing symbol fails the step and leaves an
 * error text.
 */
#include "modules/particles/EnterParticleUDF.h"

namespace tessaro {

bool EnterParticleUDF::resolveFunctions()
{
    enterParticle = reinterpret_cast<UdfEnterParticleFunction>(symbol("udf_enterParticle"));
    if (enterParticle == nullptr) {
        setErrorText("EnterParticleUDF: - no function 'udf_enterParticle' found.\n");
        return false;
    }
    return true;
}

}  // namespace tessaro
