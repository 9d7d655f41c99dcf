#pragma once

#include "core/settings/Vec3.h"

#include <QString>
#include <QTabWidget>

namespace tessaro {

class SettingsMap;

// The base of every analytic-object editor. An editor shows the parameters
// of one object in metres times its unit factor and keeps no object between
// calls: writing builds one from the inputs, reading goes through a
// temporary. The object id only travels back in objectEdited.
class TadSettingsWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit TadSettingsWidget(int id);

    // The object's parameter block, "Type" included, at the map's prefix.
    virtual void writeToMap(SettingsMap& map) = 0;
    // Emits nothing; the values are shown in metres afterwards.
    virtual void readFromMap(SettingsMap& map) = 0;
    // The inputs' own blocking; the editor object's stays as it is.
    virtual void blockInputSignals(bool block) = 0;
    // factor: display units per metre.
    virtual void setUnit(double factor, const QString& unit);
    virtual void setViewMode(bool expanded) = 0;

    int objectId() const { return m_id; }
    double unitFactor() const { return m_unitFactor; }

signals:
    void objectEdited(int id);

public slots:
    virtual void emitObEdited();

protected:
    double m_unitFactor = 1.0;

private:
    const int m_id;
};

// Turns reference about direction by angle (radians) towards
// direction × reference; zero vectors where a length vanishes, never NaN.
Vec3<double> rotatePerpendicular(const Vec3<double>& direction, const Vec3<double>& reference, double angle);

}  // namespace tessaro
