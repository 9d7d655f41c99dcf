#include "view/view3d/GLDrawable.h"

#include "view/view3d/GLWidget.h"

namespace tessaro {

GLDrawable::GLDrawable()
{
    GLWidget::instance()->addDrawable(this);
}

GLDrawable::~GLDrawable()
{
    // At shutdown the view may be gone before its drawables.
    if (GLWidget* view = GLWidget::existingInstance())
        view->removeDrawable(this);
}

bool GLDrawable::writePov(FILE* file)
{
    (void)file;
    return false;
}

bool GLDrawable::getBoundingBox(float min[3], float max[3])
{
    (void)min;
    (void)max;
    return false;
}

bool GLDrawable::writeStl(const QString& fileName, double lengthFactor)
{
    (void)fileName;
    (void)lengthFactor;
    return false;
}

void GLDrawable::setVisible(bool visible)
{
    // show and hide are overridable steps; equal values must not run them.
    if (visible == m_visible)
        return;
    if (visible)
        show();
    else
        hide();
}

}  // namespace tessaro
