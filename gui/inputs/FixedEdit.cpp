/*
 * Builds a disabled line edit whose palette uses black text on the window colour in all three
 * colour groups, so being disabled does not grey it.
 */
#include "gui/inputs/FixedEdit.h"

#include <QPalette>

namespace tessaro {

FixedEdit::FixedEdit()
{
    setEnabled(false);
    QPalette p = palette();
    const QColor window = p.color(p.currentColorGroup(), QPalette::Window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::Base, window);
        p.setColor(group, QPalette::Shadow, window);
    }
    setPalette(p);
}

}  // namespace tessaro
