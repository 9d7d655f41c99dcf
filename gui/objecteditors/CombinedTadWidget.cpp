/*
 * Sets up the composite editor with operations, so parts carry add or subtract.
 */
#include "gui/objecteditors/CombinedTadWidget.h"

namespace tessaro {

CombinedTadWidget::CombinedTadWidget(int id) : CompositeTadWidget(id, QStringLiteral("CombinedObject"), true) {}

}  // namespace tessaro
