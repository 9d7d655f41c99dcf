/*
 * Resolves the three motion functions of a plugin library by exported name and builds the error
 * text when some are missing. The support contact named in that text is shared by the whole
 * process and guarded by a mutex.
 */
#include "modules/particles/ParticleMotionUDF.h"

#include <mutex>

namespace tessaro {

namespace {

std::mutex g_contactMutex;
QString g_supportContact;

}  // namespace

void ParticleMotionUDF::setSupportContact(const QString& contact)
{
    const std::lock_guard lock(g_contactMutex);
    g_supportContact = contact;
}

QString ParticleMotionUDF::supportContact()
{
    // The returned copy is made while the lock is held, so a later setSupportContact cannot change
    // it under the caller.
    const std::lock_guard lock(g_contactMutex);
    return g_supportContact;
}

bool ParticleMotionUDF::resolveFunctions()
{
    bool ok = true;
    friction = reinterpret_cast<UdfFrictionFunction>(symbol("udf_friction"));
    diffusivity = reinterpret_cast<UdfDiffusivityFunction>(symbol("udf_diffusivity"));
    force = reinterpret_cast<UdfForceFunction>(symbol("udf_force"));
    for (const auto& [function, name] :
         {std::pair<void*, const char*>{reinterpret_cast<void*>(friction), "udf_friction"},
          {reinterpret_cast<void*>(diffusivity), "udf_diffusivity"},
          {reinterpret_cast<void*>(force), "udf_force"}}) {
        // Goes on after a miss, so the error text names every missing function.
        if (function == nullptr) {
            appendErrorText(QString("ParticleMotionUDF: - no function '%1' found.\n").arg(name));
            ok = false;
        }
    }
    // A library of the 2015 interface gets one message instead of a list of
    // functions it was never meant to have.
    if (!ok && symbol("udf_gamma") != nullptr) {
        // Reached only when a function is missing: a library that exports "udf_gamma" beside all
        // three functions is accepted.
        const QString contact = supportContact();
        setErrorText("ParticleMotionUDF: - found Tessaro 2015 syntax.\n"
                     "Please update your UDF to Tessaro 2017 syntax.\n"
                     "If you need help, ask " +
                     (contact.isEmpty() ? QString("your support contact") : contact) + " for details.\n");
    }
    return ok;
}

}  // namespace tessaro
