#pragma once

#include "view/viewers/colormaps/ColorBarState.h"

#include <QImage>
#include <QPoint>

#include <vector>

namespace tessaro {

class TVFColorSettings;

// Tick values for lower..upper with about wanted ticks: nice steps 1, 2, 5
// times a power of ten, the first at or below lower, the last at or above
// upper (candidates outside the range are kept).
std::vector<double> niceTicks(double lower, double upper, int wanted);

// The colour bar of the 2D view: a cached picture of its colour strip, scale
// and range texts that the slice renderer places beside the slice.
class ColorBar2D : public ColorBarState
{
    Q_OBJECT

public:
    // settings and rangeSource may be null; neither is owned.
    ColorBar2D(TVFColorSettings* settings, VarBase* rangeSource, int steps, Vars* parent = nullptr);

    int length() const { return m_length; }
    int thickness() const { return m_thickness; }
    // The composed picture, rebuilt when something changed since the last.
    const QImage& image();
    // Where the slice renderer puts the bar in its image.
    QPoint position;
    // Fills the bar's panel with Background and centres the picture in it;
    // nothing unless Background holds three values.
    void drawOnSlice(QImage& target);

    VarBase* clone() const override;

public slots:
    void updateColorBarSize(int width, int height, int extraHeight);
    void updateColorBarSize();
    void slotColorBarChanged() { m_dirty = true; }
    void slotUpdate() { m_dirty = true; }

private:
    void rebuild();

    TVFColorSettings* m_settings;
    int m_steps;
    bool m_dirty = true;
    int m_length = 160;
    int m_thickness = 20;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_viewExtra = 0;
    QImage m_image;
};

}  // namespace tessaro
