#pragma once

#include "core/settings/SettingsMap.h"
#include "core/settings/Vec3.h"
#include "structure/objects/BaseTAD.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessaro::testing {

using V = Vec3<double>;

// The object's block as the nested text form of a map, by default at full
// precision so that a round trip through the text reproduces every double.
// The writer pads keys to a column; the padding is collapsed to one blank so
// that tests can name lines as "Key value".
inline QString blockText(const BaseTAD& object, int precision = 17)
{
    SettingsMap map;
    map.precision = precision;
    map.push(QStringLiteral("Object1"));
    object.writeToMap(map);
    map.pop(1);
    QStringList lines = map.toText(true, true).split(QLatin1Char('\n'));
    static const QRegularExpression padding(QStringLiteral("(\\S)\\s{2,}(?=\\S)"));
    for (QString& line : lines)
        line.replace(padding, QStringLiteral("\\1 "));
    return lines.join(QLatin1Char('\n'));
}

// A map read from text, positioned at the object's block.
inline std::unique_ptr<SettingsMap> mapAtBlock(const QString& text, const QString& block = QStringLiteral("Object1"))
{
    auto map = std::make_unique<SettingsMap>();
    map->readString(text);
    map->push(block);
    return map;
}

// Points of a regular lattice around centre, for comparing inside tests.
inline std::vector<V> lattice(const V& centre, double halfWidth, int perAxis)
{
    std::vector<V> points;
    const double step = 2.0 * halfWidth / (perAxis - 1);
    for (int i = 0; i < perAxis; ++i)
        for (int j = 0; j < perAxis; ++j)
            for (int k = 0; k < perAxis; ++k)
                points.emplace_back(centre.x - halfWidth + i * step, centre.y - halfWidth + j * step,
                                    centre.z - halfWidth + k * step);
    return points;
}

// Restores the process-wide diameter flag after a test changed it.
class DiameterFlagScope
{
public:
    explicit DiameterFlagScope(bool on) : m_saved(BaseTAD::useDiameter()) { BaseTAD::setUseDiameter(on); }
    ~DiameterFlagScope() { BaseTAD::setUseDiameter(m_saved); }
    DiameterFlagScope(const DiameterFlagScope&) = delete;
    DiameterFlagScope& operator=(const DiameterFlagScope&) = delete;

private:
    bool m_saved;
};

}  // namespace tessaro::testing
