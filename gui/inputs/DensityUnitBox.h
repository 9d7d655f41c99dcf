#pragma once

#include <QComboBox>
#include <QString>

namespace tessaro {

// kg/m³ (factor 1) or g/cm³ (factor 0.001) for density inputs.
class DensityUnitBox : public QComboBox
{
    Q_OBJECT

public:
    DensityUnitBox();

    double getCurrentFactor() const;
    double getFactor(int index) const;
    QString getCurrentUnitName() const;
    QString getUnitName(int index) const;

signals:
    void unitChanged(const QString& unit, double factor);

private slots:
    void unitIndexChanged(int index);
};

}  // namespace tessaro
