/*
 * Looks up the three entry points of a pass-through library by symbol name. The load counts as
 * good only if the two required ones exist; the parameter-name function may be missing and merely
 * sets a flag.
 */
#include "modules/particles/PassThruUDF.h"

#include "core/TSUtilityLib/Logger.h"

namespace tessaro {

bool PassThruUDF::resolveFunctions()
{
    bool ok = true;
    passThrough = reinterpret_cast<UdfPassThroughFunction>(symbol("udf_passThrough"));
    numberOfParameters = reinterpret_cast<UdfParameterCountFunction>(symbol("udf_numberOfMaterialParameters"));
    nameOfParameter = reinterpret_cast<UdfParameterNameFunction>(symbol("udf_nameOfMaterialParameters"));
    // Both required functions are checked before returning, so a library lacking both reports two
    // errors.
    for (const auto& [function, name] :
         {std::pair<void*, const char*>{reinterpret_cast<void*>(passThrough), "udf_passThrough"},
          {reinterpret_cast<void*>(numberOfParameters), "udf_numberOfMaterialParameters"}}) {
        if (function == nullptr) {
            appendErrorText(QString("PassThroughUDF: - no function '%1' found.\n").arg(name));
            ok = false;
        }
    }
    hasParameterNames = nameOfParameter != nullptr;
    if (!hasParameterNames)
        logDebug("PassThruUDF: - no function '%s' found.\n", "udf_nameOfMaterialParameters");
    return ok;
}

}  // namespace tessaro
