#pragma once

#include <QColor>
#include <QSize>
#include <QString>

namespace tessaro {

// Metrics of the font a label takes and of a line edit (GUI thread only).
int getLabelHeight();
int getLabelTextWidth(const QString& text);
int getLineEditHeight();
QSize getIdLabelSize();
QSize getNumberLabelSize();
int getLabelFontPixelSize();

// Black or white text, whichever reads better on the background.
QColor contrastTextColor(const QColor& background);

}  // namespace tessaro
