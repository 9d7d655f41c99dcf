/*
 * Converts a length between metres and voxels and reads and writes its text form; the value stays
 * in the unit it was given in, and each conversion uses the voxel length set last.
 */
#include "core/settings/LengthValue.h"

#include <QStringList>

namespace tessaro {

void LengthValue::set(double value_, int unit_, double voxelLength_)
{
    value = value_;
    unit = unit_;
    voxelLength = voxelLength_;
}

void LengthValue::setVoxelLength(double voxelLength_)
{
    voxelLength = voxelLength_;
}

double LengthValue::inMetres() const
{
    return unit == Voxels ? value * voxelLength : value;
}

// With 1e-06 metres per voxel, 2.5e-06 metres give 2.5 voxels. Metres need a voxel length other
// than 0.
double LengthValue::inVoxels() const
{
    return unit == Voxels ? value : value / voxelLength;
}

void LengthValue::fromText(const QString& text, double voxelLength_)
{
    voxelLength = voxelLength_;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        // QString::toDouble reads the C locale's syntax.
        bool ok = false;
        const double number = parts[0].toDouble(&ok);
        value = ok ? number : 0.0;
    }
    // A number alone keeps the former unit; a second part other than exactly "vx" means metres.
    if (parts.size() >= 2)
        unit = parts[1] == QLatin1String("vx") ? Voxels : Metres;
}

QString LengthValue::toText(int precision) const
{
    return QString::number(value, 'g', precision)
           + (unit == Voxels ? QLatin1String(",vx") : QLatin1String(",m"));
}

}  // namespace tessaro
