/*
 * Builds the palettes that grey out labels, entry widgets and fixed displays. A builder starts
 * from a default-constructed palette and overrides brushes only for the modes it greys, so
 * applying its result for another mode also undoes an earlier greying.
 */
#include "gui/inputs/Palettes.h"

#include <QBrush>
#include <QColor>

namespace tessaro {

namespace {

void setForAllGroups(QPalette& palette, QPalette::ColorRole role, const QColor& colour)
{
    // A palette keeps a separate brush per colour group; with only one group set, the grey would
    // come and go as the window gains or loses focus or the widget is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, role, QBrush(colour, Qt::SolidPattern));
}

const QColor inactiveText(125, 125, 125);
const QColor inactiveBackground(210, 210, 210);

}  // namespace

QPalette makeInactivePalette(Mode mode)
{
    QPalette palette;
    if (mode == Inactive) {
        setForAllGroups(palette, QPalette::WindowText, inactiveText);
        setForAllGroups(palette, QPalette::Text, inactiveText);
    }
    return palette;
}

QPalette makeInactiveEditPalette(Mode mode)
{
    QPalette palette;
    if (mode == Inactive) {
        setForAllGroups(palette, QPalette::ButtonText, inactiveText);
        setForAllGroups(palette, QPalette::WindowText, inactiveText);
        setForAllGroups(palette, QPalette::Text, inactiveText);
        setForAllGroups(palette, QPalette::Button, inactiveBackground);
        setForAllGroups(palette, QPalette::Base, inactiveBackground);
    }
    return palette;
}

QPalette makeFixedPalette(Mode mode)
{
    QPalette palette;
    // Fixed is greyed here as well, whereas the two builders above return the default palette for
    // it.
    if (mode == Inactive || mode == Fixed) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            setForAllGroups(palette, role, inactiveText);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            setForAllGroups(palette, role, inactiveBackground);
    }
    return palette;
}

}  // namespace tessaro
