/*
 * Offers length units in a combo box and supplies the name of the chosen unit and the factor that
 * turns metres into it. Which entries exist depends on the constructor's flags, so tableRow first
 * maps a combo position to a fixed row, and the name and factor are looked up by that row. The
 * voxel factor also depends on the length last accepted by setVoxelLength.
 */
#include "gui/inputs/LengthUnitBox.h"

#include "core/text/TextFormat.h"

#include <cmath>

namespace tessaro {

namespace {

// Rows as they stand when both optional entries are present; the order must match the addItem
// calls.
enum Row
{
    Metre = 0,
    Millimetre = 1,
    Micrometre = 2,
    Nanometre = 3,
    Inch = 4,
    Voxel = 5
};

}  // namespace

LengthUnitBox::LengthUnitBox(bool withVoxelEntry, bool withInchEntry)
    : withVoxel(withVoxelEntry)
    , withInch(withInchEntry)
{
    addItem(QStringLiteral("m"));
    addItem(QStringLiteral("mm"));
    addItem(micrometreText());
    addItem(QStringLiteral("nm"));
    if (withInch)
        addItem(QStringLiteral("Inch"));
    if (withVoxel)
        addItem(QStringLiteral("Voxel"));
    // Done before the connect below, so construction sends no unitChanged.
    setCurrentIndex(0);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    connect(this, &QComboBox::currentIndexChanged, this, &LengthUnitBox::unitIndexChanged);
}

int LengthUnitBox::tableRow(int index) const
{
    // Without the Inch entry, Voxel sits at combo position 4.
    if (withVoxel && !withInch && index > Nanometre)
        ++index;
    // With Voxel but no Inch, position 4 has become 5 by now, passes over this test and the Inch
    // test, and returns Voxel.
    if (index >= Metre && index <= Nanometre)
        return index;
    if (index == Inch && withInch)
        return Inch;
    if (index == Voxel && withVoxel)
        return Voxel;
    // Reached for example by -1, the index of a combo box with no selection; the lookups then fall
    // back to metres.
    return -1;
}

double LengthUnitBox::getFactor(int index) const
{
    switch (tableRow(index)) {
    case Millimetre:
        return 1000.0;
    case Micrometre:
        return 1e6;
    case Nanometre:
        return 1e9;
    case Inch:
        // Inches per metre: 0.0254 m times this factor is 1 inch.
        return 39.37007874015748;
    case Voxel:
        // A voxel length of 0.001 m gives 1000 voxels per metre.
        return 1.0 / voxelLength;
    default:
        return 1.0;
    }
}

QString LengthUnitBox::getUnitName(int index) const
{
    switch (tableRow(index)) {
    case Millimetre:
        return QStringLiteral("mm");
    case Micrometre:
        return micrometreText();
    case Nanometre:
        return QStringLiteral("nm");
    case Inch:
        return QStringLiteral("Inch");
    case Voxel:
        return QStringLiteral("Voxel");
    default:
        return QStringLiteral("m");
    }
}

double LengthUnitBox::getCurrentFactor() const
{
    return getFactor(currentIndex());
}

QString LengthUnitBox::getCurrentUnitName() const
{
    return getUnitName(currentIndex());
}

void LengthUnitBox::setVoxelLength(double metresPerVoxel)
{
    // The voxel factor is 1 / length: keep the last usable one.
    if (!(metresPerVoxel > 0) || !std::isfinite(metresPerVoxel))
        return;
    // No signal is sent, so with Voxel selected a caller has to ask for the new factor itself.
    voxelLength = metresPerVoxel;
}

void LengthUnitBox::unitIndexChanged(int index)
{
    emit unitChanged(getUnitName(index), getFactor(index));
}

}  // namespace tessaro
