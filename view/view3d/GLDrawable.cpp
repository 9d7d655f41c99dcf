#include "view/view3d/GLDrawable.h"

#include "view/view3d/GLWidget.h"

#include <algorithm>

namespace tessaro {

GLDrawable::GLDrawable()
{
    GLWidget::instance()->addDrawable(this);
}

GLDrawable::~GLDrawable()
{
    // At shutdown the view may be gone before its drawables.
    GLWidget* view = GLWidget::existingInstance();
    if (!view)
        return;
    view->removeDrawable(this);
    // A drawable added twice is listed twice; no entry may outlive it.
    const auto& list = view->drawables();
    while (std::find(list.begin(), list.end(), this) != list.end())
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
