/*
 * Looks up the functions of a user-supplied collision library by their exported names and keeps
 * the pointers. The collision function and the parameter count are required; the function for
 * parameter names is optional.
 */
#include "modules/particles/CollisionUDF.h"

#include "core/TSUtilityLib/Logger.h"

namespace tessaro {

bool CollisionUDF::resolveFunctions()
{
    bool ok = true;
    collision = reinterpret_cast<UdfCollisionFunction>(symbol("udf_collision"));
    numberOfParameters = reinterpret_cast<UdfParameterCountFunction>(symbol("udf_numberOfMaterialParameters"));
    nameOfParameter = reinterpret_cast<UdfParameterNameFunction>(symbol("udf_nameOfMaterialParameters"));
    // The loop does not stop at the first gap, so the error text names both functions when both
    // are absent.
    for (const auto& [function, name] : {std::pair<void*, const char*>{reinterpret_cast<void*>(collision), "udf_collision"},
                                         {reinterpret_cast<void*>(numberOfParameters), "udf_numberOfMaterialParameters"}}) {
        if (function == nullptr) {
            appendErrorText(QString("CollisionUDF: - no function '%1' found.\n").arg(name));
            ok = false;
        }
    }
    // A missing name function is only logged and leaves the result true.
    hasParameterNames = nameOfParameter != nullptr;
    if (!hasParameterNames)
        logDebug("CollisionUDF: - no function '%s' found.\n", "udf_nameOfMaterialParameters");
    return ok;
}

}  // namespace tessaro
