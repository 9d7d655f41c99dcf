#pragma once

#include <QString>

namespace tessaro {

// A length given either in metres or in voxels of the current structure, with
// the voxel length that converts between the two. Text form: the number, a
// comma and "m" or "vx" (for example "2.5e-06,m" or "10,vx").
struct LengthValue
{
    enum Unit { Metres = 0, Voxels = 1 };

    double value = 0.0;
    int unit = Metres;
    double voxelLength = 1.0;  // metres per voxel

    void set(double value, int unit, double voxelLength);
    void setVoxelLength(double voxelLength);

    double inMetres() const;
    double inVoxels() const;

    // Sets the voxel length, then reads "number[,unit]". A part that is no
    // number gives 0; without any part value and unit stay as they were.
    void fromText(const QString& text, double voxelLength);
    // 'g' format with precision significant digits, then ",vx" or ",m".
    QString toText(int precision) const;
};

}  // namespace tessaro
