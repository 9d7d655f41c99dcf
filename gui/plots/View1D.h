#pragma once

#include "gui/plots/PlotTypes.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <QRectF>
#include <QString>

#include <set>
#include <vector>

namespace tessaro {

// A marker on a View1D; owned by the caller, who emits disposeMe() to take
// it off its views and repaintMe() after changing it.
class View1D_Dot : public QObject
{
    Q_OBJECT

public:
    explicit View1D_Dot(double position);

    bool movable = true;
    // A dragged position becomes truncate(position + 0.5).
    bool snap = false;
    double position;
    QColor color = QColor(0, 0, 0);

signals:
    void clicked();
    void moved();
    void disposeMe();
    void repaintMe();
    void rightClick(const QPoint& globalPosition);
};

// A ruler along one axis (0 horizontal, otherwise vertical) showing the
// values min .. min + span, with draggable dots; the wheel zooms about the pointer.
class View1D : public QWidget
{
    Q_OBJECT

public:
    View1D(int orientation, QWidget* parent);

    // std::logic_error when the dot is already there or, on removal, absent.
    virtual void addDot(View1D_Dot* dot);
    virtual void removeDot(View1D_Dot* dot);
    virtual void removeAllDots();
    // (minimum, span).
    virtual void setView(const Vector2d& view);

    Vector2d view() const { return {m_min, m_span}; }
    bool showScale() const { return m_showScale; }
    void setShowScale(bool show) { m_showScale = show; }
    const std::set<View1D_Dot*>& dots() const { return m_dots; }

    QPointF toPixel(double value) const;
    double toValue(const QPointF& pixel) const;
    // The major and minor steps of the scale for a span.
    static double majorStep(double span);
    // A number of the scale and the box its text takes, in widget pixels.
    struct ScaleLabel
    {
        QRectF rect;
        QString text;
        bool major;
    };
    // The numbers the scale shows: every major tick's, then the minor ticks'
    // where they are more than 10 px apart, each only where it overlaps no
    // number already placed.
    std::vector<ScaleLabel> scaleLabels() const;

signals:
    void viewChanged(const tessaro::Vector2d& view);
    void clicked(double value);
    void rightClick(double value, const QPoint& globalPosition);

public slots:
    void disposeDot();
    void repaint_slot();
    virtual void UpdateElements();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    View1D_Dot* hitDot(const QPointF& pixel) const;

    int m_orientation;
    double m_min = 0.0;
    double m_span = 100.0;
    bool m_showScale = true;
    std::set<View1D_Dot*> m_dots;
    int m_dotSize = 8;
    int m_tickHalfLength = 4;
    int m_dragState = 2;  // 2 idle, 0 right button pressed, 1 dragging a dot
    View1D_Dot* m_dragged = nullptr;
    bool m_moved = false;
};

}  // namespace tessaro
