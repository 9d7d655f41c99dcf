#include "generators/pleat/widgets/PleatShapePreview.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace tessaro {

namespace {

const QString notPossibleText = QStringLiteral("Drawing not possible");
constexpr int notePointSize = 15;
constexpr int notePosition = 100;

}  // namespace

PleatShapePreview::PleatShapePreview()
    : GraphWidget(QStringLiteral("width [m]"), QStringLiteral("height [m]"), 8, 0, 10, QStringLiteral("adapted"),
                  QStringLiteral("adapted"))
{
    // A placeholder until the dialog has read its values.
    addCurve({{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}});
}

void PleatShapePreview::showOutline(const std::vector<std::pair<double, double>>& outline, double width,
                                    double height, double ratio)
{
    m_noteShown = false;
    setAnnotation(false, QString(), 15, Qt::red, 100, 100);
    setRanges(false, false, 0.0, width, 0.0, height);
    // Mode 1 derives the width from the height: pleats are tall and narrow.
    setAspectRatio(true, 1, ratio);
    Curve curve;
    curve.reserve(outline.size());
    for (const auto& [x, y] : outline)
        curve.push_back({x, y});
    replaceCurve(curve);
}

void PleatShapePreview::showNotPossible()
{
    m_noteShown = true;
    setAnnotation(true, notPossibleText, notePointSize, Qt::red, notePosition, notePosition);
    setRanges(false, false, 0.0, 1.0, 0.0, 1.0);
    setAspectRatio(false, 1, 1.0);
    // Without its ratio the graph would shrink to its bare axes and cut the
    // note after a few letters; the dialog opens at its smallest size.
    QFont noteFont(QStringLiteral("Arial"));
    noteFont.setPointSize(notePointSize);
    const QFontMetrics metrics(noteFont);
    setMinimumSize(std::max(minimumWidth(), notePosition + metrics.horizontalAdvance(notPossibleText) + 10),
                   std::max(minimumHeight(), notePosition + metrics.descent() + 10));
    replaceCurve({{0.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}});
}

void PleatShapePreview::setUnitText(const QString& unit)
{
    m_xCaption = QStringLiteral("width [") + unit + QLatin1Char(']');
    m_yCaption = QStringLiteral("height [") + unit + QLatin1Char(']');
    setAxisCaptions(true, m_xCaption, m_yCaption, 10, Qt::black);
}

void PleatShapePreview::replaceCurve(const Curve& curve)
{
    clearCurves();
    addCurve(curve);
    update();
}

}  // namespace tessaro
