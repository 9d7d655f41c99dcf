#pragma once

// The text formats themselves are in core, so that layers without widgets can
// use them; this header adds what needs the widgets.
#include "core/TSUtilityLib/TextFormat.h"

#include <QColor>
#include <QSize>
#include <QString>

namespace tessaro {

// Metrics of the application's default font, measured with temporary widgets
// (GUI thread only).
int getLabelHeight();
int getLabelTextWidth(const QString& text);
int getLineEditHeight();
QSize getIdLabelSize();
QSize getNumberLabelSize();
int getLabelFontPixelSize();

// Black or white text, whichever reads better on the background.
QColor contrastTextColor(const QColor& background);

}  // namespace tessaro
