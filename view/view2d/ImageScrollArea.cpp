#include "view/view2d/ImageScrollArea.h"

#include "gui/windowhost/WindowHost.h"
#include "view/view2d/Renderer2D.h"

#include <QPixmap>
#include <QPointer>

namespace tessaro {

ImageLabel::ImageLabel(ImageScrollArea* area)
    : QLabel(area), m_area(area)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

ImageScrollArea::ImageScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameStyle(QFrame::StyledPanel);
    connect(&Renderer2D::instance(), &Renderer2D::signalImageChanged, this, &ImageScrollArea::slotImageChanged);
}

ImageScrollArea::~ImageScrollArea() = default;

ImageScrollArea* ImageScrollArea::instance()
{
    static QPointer<ImageScrollArea> area;
    if (!area && WindowHost::instance())
        area = new ImageScrollArea(WindowHost::instance());
    return area;
}

void ImageScrollArea::setMode(int mode)
{
    m_mode = mode;
    if (m_label)
        m_label->setMode(mode);
}

void ImageScrollArea::slotImageChanged()
{
    m_imageCurrent = false;
    if (isVisible())
        updatePixmap();
}

void ImageScrollArea::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (!m_imageCurrent)
        updatePixmap();
}

void ImageScrollArea::updatePixmap()
{
    const QImage* image = Renderer2D::instance().render();
    if (!image)
        return;
    const QPixmap pixmap = QPixmap::fromImage(*image);
    if (m_label) {
        if (m_label->size() != pixmap.size())
            m_label->resize(pixmap.size());
        m_label->setPixmap(pixmap);
    } else {
        m_label = new ImageLabel(this);
        m_label->setMode(m_mode);
        m_label->setPixmap(pixmap);
        m_label->resize(pixmap.size());
        setWidget(m_label);
    }
    m_imageCurrent = true;
}

}  // namespace tessaro
