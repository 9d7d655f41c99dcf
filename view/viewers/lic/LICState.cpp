#include "view/viewers/lic/LICState.h"

namespace tessaro {

LICState::LICState(TVFColorSettings* colorSettings, Vars* parent)
    : ClipVars(QStringLiteral("LIC"), false, parent),
      colorField(QStringLiteral("ColorField"), 1, this),
      velocity(QStringLiteral("Velocity"), 3, this),
      direction(QStringLiteral("Direction"), 2, this),
      position(QStringLiteral("Position"), 10, this),
      normalize(QStringLiteral("Normalize"), true, this),
      resolution(QStringLiteral("Resolution"), 1, this),
      type(QStringLiteral("Type"), 4, this),
      length(QStringLiteral("Length"), 25, this),
      colorize(QStringLiteral("Colorize"), true, this),
      m_colorSettings(colorSettings)
{
}

LICState::~LICState() = default;

}  // namespace tessaro
