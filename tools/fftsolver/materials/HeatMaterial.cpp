/*
 * Builds the isotropic heat law by reading its single conductivity value, kappa, from the
 * material's XML parameters as text and converting that text to a number.
 */
#include "tools/fftsolver/materials/HeatMaterial.h"

#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/input/TextConversions.h"

namespace tessaro::fft {

IsotropicLinearHeatMaterial::IsotropicLinearHeatMaterial(const std::string& name, const XmlNode& parameters,
                                                         unsigned char colour)
    : HeatMaterial(name, colour)
    , m_kappa(toDouble(readParameter(parameters, "kappa", true, "", "value", "values"), 0.0))
{
}

}  // namespace tessaro::fft
