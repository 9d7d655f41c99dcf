#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

class QMenu;

#include <array>
#include <utility>
#include <vector>

namespace tessaro {

// How one curve of a GraphWidget is drawn.
struct CurveStyle
{
    int mode = 0;  // 0 polyline, otherwise bars (histogram steps)
    QColor markerColor = Qt::transparent;  // transparent: automatic
    QColor lineColor = Qt::transparent;    // transparent: automatic
    int markerSize = 3;  // half the size of the X marker, px
    bool showMarkers = true;
    bool showLine = true;
    bool useColorTable = false;
    QString name;  // empty: "Graph " and the curve number from 1
    std::vector<std::array<unsigned char, 3>> colorTable;
};

// The x-y chart of the application: curves as polylines or bars with
// automatic or fixed, linear or logarithmic axes, ticks, captions, a legend
// and a free text. A point is a list of doubles: x, y and unused further entries.
class GraphWidget : public QWidget
{
    Q_OBJECT
    friend class GraphWidgetSettingsDialog;

public:
    using Point = std::vector<double>;
    using Curve = std::vector<Point>;

    GraphWidget(const QString& xCaption, const QString& yCaption, int tickFontSize, int labelGap,
                int captionFontSize, const QString& xLabelFormat, const QString& yLabelFormat);

    void addCurve(const Curve& points);
    void addStyledCurve(const Curve& points, const CurveStyle& style);
    // The ranges stay as they were.
    void clearCurves();
    Curve& curve(int index);
    int curveCount() const { return static_cast<int>(m_curves.size()); }
    const CurveStyle& curveStyle(int index) const { return m_styles[static_cast<std::size_t>(index)]; }
    // The x extent of a curve as drawn in the given mode (bars reach half a
    // step beyond the first and last point).
    static std::pair<double, double> curveXRange(const Curve& points, int mode);

    void setAxisCaptions(bool show, const QString& xCaption, const QString& yCaption);
    void setAxisCaptions(bool show, const QString& xCaption, const QString& yCaption, int captionFontSize,
                         const QColor& captionColor);
    void setRanges(bool autoX, bool autoY, double xMin, double xMax, double yMin, double yMax);
    void setLogScaleX(bool log, bool repaint);
    void setLogScaleY(bool log, bool repaint);
    void setXTickCount(int count);
    void setYTickCount(int count);
    void setXTicks(const std::vector<double>& values);
    void setYTicks(const std::vector<double>& values);
    void setDefaultCurveStyle(const CurveStyle& style);
    void setCurveName(int index, const QString& name);
    void setCurveLine(int index, const QColor& color, bool show);
    void setCurveMarkers(int index, bool show, const QColor& color, int size);
    void setGridColor(const QColor& color);
    // Whether the legend is drawn (it is only ever drawn for two or more
    // curves); schedules a repaint.
    void setLegendVisible(bool visible);
    void setAnnotation(bool show, const QString& text, int fontSize, const QColor& color, int x, int y);
    void setAspectRatio(bool lock, int mode, double ratio);

    void updateAutoRanges();
    void computeMargins();
    QString tickLabel(double value, bool isX) const;
    // True when the printf format takes exactly one floating-point value;
    // any other format is replaced by "adapted".
    static bool isSingleDoubleFormat(const QString& format);
    QPoint toPixel(double x, double y) const;
    // The tick values of both axes for the current size.
    void computeTicks(std::vector<double>& xTicks, std::vector<double>& yTicks) const;

    // The automatic colour of curve k for a style colour.
    static QColor automaticColor(const QColor& styleColor, const CurveStyle& style, int k);
    static double niceNumber(double x, bool nearest);
    static std::vector<double> linearTicks(double min, double max, int count, bool automatic);
    static std::vector<double> logTicks(double min, double max, int count, bool automatic);

    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }
    double xAxisY() const { return m_xAxisY; }
    double yAxisX() const { return m_yAxisX; }
    bool autoX() const { return m_autoX; }
    bool autoY() const { return m_autoY; }
    bool logX() const { return m_logX; }
    bool logY() const { return m_logY; }
    int marginTop() const { return m_top; }
    int marginLeft() const { return m_left; }
    int marginRight() const { return m_right; }
    int marginBottom() const { return m_bottom; }
    // The curves in the text format ("// ..." header, "%e " columns) or as a
    // comma-separated table with one scale for x and one per listed curve;
    // 0 on success, 1 when the file cannot be written.
    int writeGraph(const QString& fileName, const std::vector<int>& curveIndices);
    int writeGraphTable(const QString& fileName, const std::vector<int>& curveIndices,
                        const std::vector<double>& scales);
    // "Graph n" for a curve without a name.
    QString legendName(int index) const;

    // Whether the last paint drew the legend.
    bool legendDrawn() const { return m_legendDrawn; }

    // When false the settings dialog disables its automatic-scaling boxes.
    bool autoScaleEditable = true;
    // Whether a box frames the title; result plot definitions carry it as
    // "DrawTitleBox".
    bool drawTitleBox = false;

signals:
    void editChangedLogScaleX(bool log);
    void editChangedLogScaleY(bool log);
    void editChangedRange(double xMin, double xMax, double yMin, double yMax);

public slots:
    void slot_saveGraphAsTextFile();
    void slot_saveImage();
    void slot_editSettings();
    void slot_logScaleXChanged(bool log);
    void slot_logScaleYChanged(bool log);
    void slot_scaleRangeChanged(double xMin, double xMax, double yMin, double yMax);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Any button opens the context menu.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintGraph();
    double askScale(const QString& label);

    QString m_xCaption;
    QString m_yCaption;
    bool m_showCaptions = true;
    QFont m_captionFont;
    QColor m_captionColor = Qt::red;

    QFont m_tickFont;
    QString m_xLabelFormat;
    QString m_yLabelFormat;
    int m_tickLength = 5;
    int m_labelGap;
    int m_captionGap = 5;

    int m_xTickCount = 0;
    int m_yTickCount = 0;
    std::vector<double> m_xTicks;
    std::vector<double> m_yTicks;

    bool m_autoX = true;
    bool m_autoY = true;
    double m_xMin = 0.0;
    double m_xMax = 1.0;
    double m_yMin = 0.0;
    double m_yMax = 1.0;
    bool m_logX = false;
    bool m_logY = false;
    double m_xAxisY = 0.0;
    double m_yAxisX = 0.0;

    QColor m_background = Qt::white;
    QColor m_gridColor = QColor(192, 192, 192);
    bool m_showLegend = true;

    std::vector<Curve> m_curves;
    std::vector<CurveStyle> m_styles;
    CurveStyle m_defaultStyle;

    bool m_showAnnotation = false;
    QString m_annotation;
    QFont m_annotationFont;
    QColor m_annotationColor = Qt::black;
    QPoint m_annotationPosition;

    bool m_lockAspect = false;
    int m_aspectMode = 0;
    double m_aspectRatio = 1.0;

    int m_top = 0;
    int m_left = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_xLabelWidth = 0;
    int m_yLabelWidth = 0;
    bool m_legendDrawn = false;

    QMenu* m_menu = nullptr;
    QString m_lastTextFolder;
    QString m_lastImageFolder;
};

}  // namespace tessaro
