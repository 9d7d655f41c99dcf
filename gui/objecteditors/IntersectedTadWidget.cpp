/*
 * Sets up the shared composite form for the type name IntersectedObject.
 */
#include "gui/objecteditors/IntersectedTadWidget.h"

namespace tessaro {

IntersectedTadWidget::IntersectedTadWidget(int id) : CompositeTadWidget(id, QStringLiteral("IntersectedObject"), false)
{
}

}  // namespace tessaro
