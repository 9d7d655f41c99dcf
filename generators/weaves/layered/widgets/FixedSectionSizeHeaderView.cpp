/*
 * Pins the sections by answering Qt's size query with one stored size.
 */
#include "generators/weaves/layered/widgets/FixedSectionSizeHeaderView.h"

namespace tessaro::Textavo::NewWeave {

FixedSectionSizeHeaderView::FixedSectionSizeHeaderView(Qt::Orientation orientation, int width, int height,
                                                       QWidget* parent)
    : QHeaderView(orientation, parent), _sectionSize(width, height)
{
    // ResizeToContents makes the header ask sectionSizeFromContents() for its sizes and keeps the
    // user from dragging them.
    setSectionResizeMode(QHeaderView::ResizeToContents);
}

QSize FixedSectionSizeHeaderView::sectionSizeFromContents(int) const
{
    return _sectionSize;
}

}  // namespace tessaro::Textavo::NewWeave
