#include "view/view2d/RenderModel2D.h"

namespace tessaro {

RenderModel2D::RenderModel2D()
    : Vars(QString()), structure(QStringLiteral("Structure"))
{
    addChild(&contourView);
    addChild(&structure);
    addChild(&state);
}

bool RenderModel2D::check(QString& message)
{
    return checkValue(message) && checkCondition(message);
}

}  // namespace tessaro
