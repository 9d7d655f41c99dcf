/*
 * Holds the 3D view as its child and places it centred, at the chosen ratio, again on each resize
 * of the frame and each change of mode.
 */
#include "view/view3d/AspectRatioWidget.h"

#include "gui/windowhost/WindowHost.h"
#include "view/view3d/GLWidget.h"

#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace tessaro {

AspectRatioWidget::AspectRatioWidget(QWidget* parent, QWidget* view)
    : QFrame(parent), m_view(view)
{
    setFrameStyle(QFrame::StyledPanel);
    if (m_view)
        m_view->setParent(this);
    layoutView();
}

AspectRatioWidget* AspectRatioWidget::instance()
{
    // The QPointer turns null when the main window deletes the frame, so a later call makes a new
    // one instead of returning a dangling pointer.
    static QPointer<AspectRatioWidget> frame;
    if (!frame && WindowHost::instance())
        frame = new AspectRatioWidget(WindowHost::instance(), GLWidget::instance());
    return frame;
}

void AspectRatioWidget::setAspectMode(int mode)
{
    m_mode = mode;
    layoutView();
}

QRect AspectRatioWidget::childRect(int mode, int w, int h, int fw)
{
    // The corner points of a QRect are both inside it, hence the extra -1.
    if (mode == 0)
        return QRect(QPoint(fw, fw), QPoint(w - 1 - fw, h - 1 - fw));
    const double q = mode == 2 ? 1.3333334 : mode == 3 ? 1.7777778 : 1.0;
    const int innerW = w - 2 * fw;
    const int innerH = h - 2 * fw;
    int wc = innerW;
    int hc = static_cast<int>(innerW / q);
    // Full width is tried first. For 800 x 400 inside the frame, 4:3 would need a height of 599,
    // so the height of 400 rules and the width becomes 533, with 133 pixels free on the left.
    if (innerH < hc) {
        wc = std::min(innerW, static_cast<int>(innerH * q));
        hc = innerH;
    }
    return QRect(fw + (innerW - wc) / 2, fw + (innerH - hc) / 2, wc, hc);
}

void AspectRatioWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layoutView();
}

void AspectRatioWidget::layoutView()
{
    if (m_view)
        m_view->setGeometry(childRect(m_mode, width(), height(), frameWidth()));
}

}  // namespace tessaro
