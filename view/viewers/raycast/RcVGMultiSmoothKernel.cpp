#include "view/viewers/raycast/RcVGMultiSmoothKernel.h"

namespace tessaro {

RcVGMultiSmoothKernel::RcVGMultiSmoothKernel(Vars* parent)
    : RcIsovalueKernel(QStringLiteral("MultiColorSmooth"), parent),
      transparency(QStringLiteral("Transparency"), false, this),
      transparencyColor(QStringLiteral("TransparencyColor"), 0.8, this),
      color(QStringLiteral("Color"), 1, this),
      drawOutlines(QStringLiteral("DrawOutlines"), false, this),
      depthDarkening(QStringLiteral("DepthDarkening"), false, this),
      drawHalo(QStringLiteral("DrawHalo"), false, this),
      globalLight(QStringLiteral("GlobalLight"), false, this)
{
}

void RcVGMultiSmoothKernel::read(SettingsMap& map, int version)
{
    readWithNewerFlags(map, version, {&drawHalo, &globalLight});
}

}  // namespace tessaro
