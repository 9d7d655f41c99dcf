#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QLineEdit;

namespace tessaro {

// Metrics of the font a label takes and of a line edit (GUI thread only).
int getLabelHeight();
int getLabelTextWidth(const QString& text);
int getLineEditHeight();
QSize getIdLabelSize();
QSize getNumberLabelSize();
int getLabelFontPixelSize();

// Smallest width at which a line edit shows the whole of a text, reckoned as
// the line edit reckons its own size hint; the second form takes its current text.
int lineEditWidthFor(const QLineEdit* line, const QString& text);
int lineEditWidthForText(const QLineEdit* line);

// Black or white text, whichever reads better on the background.
QColor contrastTextColor(const QColor& background);

}  // namespace tessaro
