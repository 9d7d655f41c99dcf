#include "view/overlays/ArrowRendererState.h"

namespace tessaro {

ArrowRendererState::ArrowRendererState(const QString& name, int clipAxes, int directionComponents, Vars* parent)
    : ClipVars(name, false, parent),
      useDistance(QStringLiteral("UseDistance"), false, this),
      minDist(QStringLiteral("MinDist"), 0, this),
      maxDist(QStringLiteral("MaxDist"), 5, this),
      color(QStringLiteral("Color"), {0, 0, 0}, this),
      maxLength(QStringLiteral("MaxLength"), 3.0, this),
      colorField(QStringLiteral("ColorField"), 1, this),
      lengthField(QStringLiteral("LengthField"), 1, this),
      direction(QStringLiteral("Direction"), directionComponents, this),
      materialIDs(QStringLiteral("MaterialIDs"), {0}, this),
      m_clipAxes(clipAxes),
      m_directionComponents(directionComponents)
{
    shown().set(false);
    m_buildTimer.setSingleShot(true);
    connect(&m_buildTimer, &QTimer::timeout, this, &ArrowRendererState::buildDisplayList);
}

void ArrowRendererState::read(SettingsMap& map, int version)
{
    if (version >= 4) {
        ClipVars::read(map, version);
        return;
    }
    shown().set(map.getBool(name() + QStringLiteral("Shown"), false));
    if (!isShown())
        return;
    map.push(name());
    readChildren(map, version);
    map.pop(1);
}

VarBase* ArrowRendererState::clone() const
{
    auto* copy = new ArrowRendererState(name(), m_clipAxes, m_directionComponents);
    copy->copyFrom(*this);
    return copy;
}

void ArrowRendererState::buildDisplayList() { emit signalBuild(); }

}  // namespace tessaro
