#pragma once

#include <QComboBox>
#include <QString>

namespace tessaro {

// The length units m, mm, micrometre and nm, optionally Inch and Voxel. The
// factor converts metres into the chosen unit; dialogs connect unitChanged to
// the setUnit slot of their real-valued inputs.
class LengthUnitBox : public QComboBox
{
    Q_OBJECT

public:
    LengthUnitBox(bool withVoxel, bool withInch);

    double getCurrentFactor() const;
    double getFactor(int index) const;
    QString getCurrentUnitName() const;
    QString getUnitName(int index) const;

    double voxelLength = 1e-6;  // metres per voxel
    const bool withVoxel;
    const bool withInch;

signals:
    void unitChanged(const QString& unit, double factor);

public slots:
    // Emits nothing: inputs shown in voxels keep their factor until the next
    // unit change.
    void setVoxelLength(double metresPerVoxel);

private slots:
    void unitIndexChanged(int index);

private:
    // The row of the unit table for a combo index; -1 when there is none.
    int tableRow(int index) const;
};

}  // namespace tessaro
