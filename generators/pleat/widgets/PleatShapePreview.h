#pragma once

#include "gui/plots/GraphWidget.h"

#include <QString>

#include <utility>
#include <vector>

namespace tessaro {

// The to-scale drawing of one pleat period beside the pleat shape fields:
// the medium band as one curve with fixed ranges and a fixed width-to-height
// ratio, or the red note "Drawing not possible" when the values cannot form
// a pleat. It keeps no pleat values; the dialog hands it what to draw.
class PleatShapePreview : public GraphWidget
{
    Q_OBJECT

public:
    PleatShapePreview();

    // The outline as the only curve, x from 0 to width and y from 0 to
    // height; ratio is width over height of the drawn frame.
    void showOutline(const std::vector<std::pair<double, double>>& outline, double width, double height,
                     double ratio);
    // The note in place of a drawing: ranges 0 to 1, no fixed ratio.
    void showNotPossible();
    // "width [unit]" and "height [unit]" in black, point size 10.
    void setUnitText(const QString& unit);

    bool noteShown() const { return m_noteShown; }
    QString xCaption() const { return m_xCaption; }
    QString yCaption() const { return m_yCaption; }

private:
    void replaceCurve(const Curve& curve);

    bool m_noteShown = false;
    QString m_xCaption = QStringLiteral("width [m]");
    QString m_yCaption = QStringLiteral("height [m]");
};

}  // namespace tessaro
