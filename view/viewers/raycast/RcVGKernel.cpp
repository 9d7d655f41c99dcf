#include "view/viewers/raycast/RcVGKernel.h"

#include "view/viewers/raycast/RangeCheck.h"

namespace tessaro {

namespace {

constexpr std::size_t materialCount = 16;
constexpr double defaultOpacity = 0.5;

}  // namespace

RcVGKernel::RcVGKernel(Vars* parent)
    : RcKernel(QStringLiteral("Raycast"), parent),
      transparencyMethod(QStringLiteral("TransparencyMethod"), 0, RangeCheck<int>{0, 2}, this),
      transparencies(QStringLiteral("Transparencies"), std::vector<double>(materialCount, defaultOpacity),
                     RangeCheck<double>{0.0, 1.0}, this),
      transparencyScaling(QStringLiteral("TransparencyScaling"), 0.1, RangeCheck<double>{0.05, 1.0}, this),
      drawOutlines(QStringLiteral("DrawOutlines"), false, this),
      depthDarkening(QStringLiteral("DepthDarkening"), false, this),
      drawHalo(QStringLiteral("DrawHalo"), false, this),
      globalLight(QStringLiteral("GlobalLight"), false, this)
{
}

void RcVGKernel::read(SettingsMap& map, int version)
{
    readWithNewerFlags(map, version, {&drawHalo, &globalLight});
    std::vector<double> opacities = transparencies.value();
    if (opacities.size() != materialCount) {
        opacities.resize(materialCount, defaultOpacity);
        transparencies.set(opacities);
    }
}

}  // namespace tessaro
