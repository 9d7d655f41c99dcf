#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessaro {

class SettingsMap;

// Contact angle of the wetting phase at the solid (degrees), with an optional
// curvature of the solid surface that the owner switches on.
class ContactAngleProperty {
public:
    static const QStringList& curvatureTypeNames();  // "Curved", "Straight"

    ContactAngleProperty() = default;

    bool solidCurvature() const { return m_solidCurvature; }
    void setSolidCurvature(bool on) { m_solidCurvature = on; }
    std::int32_t solidCurvatureType() const { return m_solidCurvatureType; }
    void setSolidCurvatureType(std::int32_t type) { m_solidCurvatureType = type; }
    double solidCurvatureRadius() const { return m_solidCurvatureRadius; }
    void setSolidCurvatureRadius(double radius) { m_solidCurvatureRadius = radius; }
    double contactAngle() const { return m_contactAngle; }
    void setContactAngle(double angle) { m_contactAngle = angle; }

    bool check(QString& message) const;

    // The curvature flag is never stored: readers keep the owner's choice
    // (except for an undefined angle) and writers only follow it.
    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix) const;

private:
    bool m_solidCurvature = false;
    std::int32_t m_solidCurvatureType = 0;  // index into curvatureTypeNames()
    double m_solidCurvatureRadius = 0.0;    // only meaningful for "Curved"
    double m_contactAngle = 0.0;
};

}  // namespace tessaro
