/*
 * Checks a contact angle with its optional solid curvature and moves both between the record and a
 * settings map. The owner's curvature flag steers the three methods: with it off, the curvature
 * keys are neither checked, read nor written, so it has to be set before read.
 */
#include "structure/materials/ContactAngleProperty.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

const QStringList& ContactAngleProperty::curvatureTypeNames()
{
    static const QStringList names{QStringLiteral("Curved"), QStringLiteral("Straight")};
    return names;
}

bool ContactAngleProperty::check(QString& message) const
{
    // Written as a negated range so that NaN, which fails both comparisons, is rejected as well.
    if (!(m_contactAngle >= 0.0 && m_contactAngle <= 90.0)) {
        message = QStringLiteral("Wetting phase contact angle must be in the interval [0,90].");
        return false;
    }
    if (!m_solidCurvature)
        return true;
    // read stores -1 for an unknown type text, and this test is where that gets reported.
    if (m_solidCurvatureType < 0 || m_solidCurvatureType >= curvatureTypeNames().size()) {
        message = QStringLiteral("Please choose one of the solid curvature types for the key \"SolidCurvatureRadius\": ") +
                  curvatureTypeNames().join(QStringLiteral(", ")) + QStringLiteral(" !");
        return false;
    }
    return true;
}

void ContactAngleProperty::read(SettingsMap& map, int /*release*/, const QString& prefix)
{
    using A = PropertyMapAccess;
    const QString angleKey = A::key(prefix, QStringLiteral("ContactAngle"));
    // An undefined angle also switches the curvature off, so the owner has to set the flag again
    // before a later read can fetch a curvature.
    if (A::text(map, angleKey) == QLatin1String("NotDefined")) {
        m_solidCurvature = false;
        m_solidCurvatureType = 0;
        m_solidCurvatureRadius = 0.0;
        m_contactAngle = 0.0;
        return;
    }
    m_contactAngle = A::number(map, angleKey);
    if (!m_solidCurvature) {
        m_solidCurvatureType = 0;
        m_solidCurvatureRadius = 0.0;
        return;
    }
    m_solidCurvatureType =
        std::int32_t(curvatureTypeNames().indexOf(A::text(map, A::key(prefix, QStringLiteral("SolidCurvatureType")))));
    // Only "Curved", index 0, has a radius; for "Straight" or an unknown text the key is not
    // looked up.
    m_solidCurvatureRadius =
        m_solidCurvatureType == 0 ? A::number(map, A::key(prefix, QStringLiteral("SolidCurvatureRadius"))) : 0.0;
}

void ContactAngleProperty::write(SettingsMap& map, const QString& prefix) const
{
    using A = PropertyMapAccess;
    map.put(A::key(prefix, QStringLiteral("ContactAngle")), m_contactAngle, QString());
    if (!m_solidCurvature)
        return;
    const QStringList& names = curvatureTypeNames();
    // An index outside the list, such as the -1 from read, gives an empty text instead of an
    // access beyond the names.
    const QString type =
        m_solidCurvatureType >= 0 && m_solidCurvatureType < names.size() ? names[m_solidCurvatureType] : QString();
    map.put(A::key(prefix, QStringLiteral("SolidCurvatureType")), type, QString());
    if (m_solidCurvatureType == 0)
        map.put(A::key(prefix, QStringLiteral("SolidCurvatureRadius")), m_solidCurvatureRadius, QString());
}

}  // namespace tessaro
