/*
 * Offers two density units and reports name and factor on each change. The signal is connected
 * after the items are added, so the initial unit is not announced and must be queried.
 */
#include "gui/inputs/DensityUnitBox.h"

namespace tessaro {

DensityUnitBox::DensityUnitBox()
{
    addItem(getUnitName(0));
    addItem(getUnitName(1));
    setCurrentIndex(0);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    connect(this, &QComboBox::currentIndexChanged, this, &DensityUnitBox::unitIndexChanged);
}

double DensityUnitBox::getFactor(int index) const
{
    // Converts from kg/m³: 2700 times 0.001 is 2.7 g/cm³. Any index but 1, even -1, counts as
    // kg/m³.
    return index == 1 ? 0.001 : 1.0;
}

QString DensityUnitBox::getUnitName(int index) const
{
    const QString cubed(QChar(u'\u00B3'));
    return index == 1 ? QStringLiteral("g/cm") + cubed : QStringLiteral("kg/m") + cubed;
}

double DensityUnitBox::getCurrentFactor() const
{
    return getFactor(currentIndex());
}

QString DensityUnitBox::getCurrentUnitName() const
{
    return getUnitName(currentIndex());
}

void DensityUnitBox::unitIndexChanged(int index)
{
    emit unitChanged(getUnitName(index), getFactor(index));
}

}  // namespace tessaro
