/*
 * Shows an SVG picture at a fixed size; minimising changes only the height, so the width can
 * restore the square.
 */
#include "gui/objecteditors/TadImageWidget.h"

namespace tessaro {

TadImageWidget::TadImageWidget(int typeIndex, const QString& file, int width, int height)
    : QSvgWidget(file), m_typeIndex(typeIndex), m_file(file)
{
    setFixedSize(width, height);
}

void TadImageWidget::setViewMode(bool expanded)
{
    setFixedHeight(expanded ? width() : 0);
}

}  // namespace tessaro
