#pragma once

#include "view/viewers/colormaps/ColorBar.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

namespace tessaro {

// Tick values for lower..upper with about wanted ticks: nice steps 1, 2, 5
// times a power of ten, the first at or below lower, the last at or above
// upper (candidates outside the range are kept).
std::vector<double> niceTicks(double lower, double upper, int wanted);

// The colour bar of the 2D view: a cached picture of its colour strip, scale
// and range texts that the slice renderer places beside the slice.
class ColorBar2D : public ColorBar
{
    Q_OBJECT

public:
    // One tick label of the scale: its value, its text and where the text
    // lies in the composed picture (before clipping to the scale).
    struct Label
    {
        double value = 0.0;
        QString text;
        QRect rect;
    };

    // settings and field may be null; neither is owned. The field gives the
    // title's name and unit.
    ColorBar2D(TVFColorSettings* settings, VarField* field, int steps, Vars* parent = nullptr);

    int length() const { return m_length; }
    int thickness() const { return m_thickness; }
    // The composed picture, rebuilt when something changed since the last.
    const QImage& image();
    // Where the slice renderer puts the bar in its image.
    QPoint position;
    // Fills the bar's panel with Background and centres the picture in it;
    // nothing unless Background holds three values.
    void drawOnSlice(QImage& target);

    // The parts of the picture image() last composed, besides the title.
    const std::vector<Label>& labels() const { return m_labels; }
    const QString& minText() const { return m_minText; }
    const QString& maxText() const { return m_maxText; }
    QRect titleRect() const { return m_titleRect; }
    QRect stripRect() const { return m_stripRect; }
    QRect rangeRect() const { return m_rangeRect; }

    // The point size of the title and scale texts: the 3D colour bar's
    // TextSize, which the window hands over; below 1 the bar's own. The
    // range texts and every spacing keep the bar's own TextSize.
    void setLabelTextSize(int points);
    int labelTextSize() const { return m_labelPoints > 0 ? m_labelPoints : textSize.value(); }

    VarBase* clone() const override;

public slots:
    void updateColorBarSize(int width, int height, int extraHeight);
    void updateColorBarSize();

private:
    void rebuild();
    std::vector<QRect> labelAndTitleRects() const;

    int m_labelPoints = 0;
    int m_length = 160;
    int m_thickness = 20;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_viewExtra = 0;
    QImage m_image;
    std::vector<Label> m_labels;
    QString m_minText;
    QString m_maxText;
    QRect m_titleRect;
    QRect m_stripRect;
    QRect m_rangeRect;
};

}  // namespace tessaro
