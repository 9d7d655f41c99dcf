#include "view/controls/TabWidget2D.h"

#include "view/controls/ViewControl2D.h"
#include "view/overlays/pages/ArrowViewControl.h"
#include "view/overlays/pages/ContourViewControl.h"
#include "view/overlays/pages/TensorViewControl.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/view2d/Renderer2D.h"

namespace tessaro {

TabWidget2D::TabWidget2D(ImageScrollArea* area, QWidget* parent) : QTabWidget(parent)
{
    m_control = new ViewControl2D(area ? area : ImageScrollArea::instance(), this);
    Renderer2D& r = Renderer2D::instance();
    new ContourViewControl(r.contourView(), QStringLiteral("Result"), this);
    new ArrowViewControl(r.arrowRenderer(), QStringLiteral("Arrows"), this);
    new TensorViewControl(r.tensorRenderer(), QStringLiteral("Tensors"), this);
    setCurrentIndex(0);
}

}  // namespace tessaro
