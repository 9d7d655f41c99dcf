/*
 * Supplies the explanatory texts for the stiffness switches as plain functions, so that panels
 * with the same switch show the same wording.
 */
#include "gui/results/postprocessing/KestraneStiffnessInputs.h"

namespace tessaro {

QString directionStiffnessToolTip()
{
    return QStringLiteral("Compute the direction dependent stiffness in the XY-, XZ- and YZ-plane.\n"
                          "This analysis is done in the original coordinate system.\n"
                          "This is only possible if all six load cases are computed.");
}

QString pmaToolTip()
{
    return QStringLiteral("Find the 'Principal Material Axes' (PMA) of the material.\n"
                          "Compute the engineering parameters and elasticity-tensor approximations in the PMA system.\n"
                          "This is only possible if all six load cases are computed.");
}

// Unlike the other three texts, this one names no load case condition, which matches
// KestraneVOXWidget: it leaves this switch active when load cases are missing. A change to that
// rule has to be made in both places.
QString originalSystemToolTip()
{
    return QStringLiteral(
        "Compute the engineering parameters and elasticity-tensor approximations in the original coordinate system.");
}

QString norrisToolTip()
{
    return QStringLiteral("Compute the cubic elasticity-tensor approximation using:\n"
                          "('Elastic Moduli Approximation', J. Acoust. Soc. Am. Vol 119 No. 4 04/2006)\n"
                          "This is only possible if all six load cases are computed.");
}

}  // namespace tessaro
