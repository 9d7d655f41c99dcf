/*
 * Holds four colours and sends every write through setColor(), so the slots with a fixed index
 * notify listeners too.
 */
#include "generators/weaves/layered/widgets/MaterialColors.h"

#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

MaterialColors::MaterialColors(QObject* parent) : QObject(parent) {}

QColor MaterialColors::color(std::size_t i) const
{
    return colors.at(i);
}

void MaterialColors::setColor(std::size_t i, const QColor& color)
{
    // An index above 3 throws before the emit, so nothing changes and no listener is called.
    colors.at(i) = color;
    emit changed();
}

void MaterialColors::setColor0(QColor color)
{
    setColor(0, color);
}

void MaterialColors::setColor1(QColor color)
{
    setColor(1, color);
}

void MaterialColors::setColor2(QColor color)
{
    setColor(2, color);
}

void MaterialColors::setColor3(QColor color)
{
    setColor(3, color);
}

}  // namespace tessaro::Textavo::NewWeave
