/*
 * Orders the entries so that adding 3 reverses a direction: 0 is "X+", 3 is "X-".
 */
#include "gui/widgets/DirectionBox.h"

namespace tessaro {

DirectionBox::DirectionBox(int index)
{
    addItems({QStringLiteral("X+"), QStringLiteral("Y+"), QStringLiteral("Z+"), QStringLiteral("X-"),
              QStringLiteral("Y-"), QStringLiteral("Z-")});
    setCurrentIndex(index);
}

}  // namespace tessaro
