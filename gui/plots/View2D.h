#pragma once

#include "gui/plots/PlotTypes.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <set>

namespace tessaro {

// A draggable marker of a View2D, owned by the caller.
class View2D_Dot : public QObject
{
    Q_OBJECT

public:
    explicit View2D_Dot(const Vector2d& position);

    // moved(), unless the emitting guard is set.
    void emitMoved();

    bool movable = true;
    Vector2d position;
    QColor color = QColor(0, 0, 0);
    int sizeMode = 1;  // 1: size in data units of x; otherwise pixels
    double size = 5.0;
    bool shown = true;
    BoundingBox2d bounds;
    bool clampX = false;
    bool clampY = false;
    bool snap = false;
    bool emitting = false;

signals:
    void clicked();
    void moved();
    void disposeMe();
    void repaintMe();
    void rightClick(const QPoint& globalPosition);
};

// A straight line of a View2D, owned by the caller.
class View2D_Line : public QObject
{
    Q_OBJECT

public:
    View2D_Line(const Vector2d& p1, const Vector2d& p2);

    Vector2d p1;
    Vector2d p2;
    QColor color = QColor(0, 0, 0);
    double width = 2.0;
    bool shown = true;

signals:
    void disposeMe();
    void repaintMe();
};

// A plane with draggable dots and lines; the right button pans, the wheel zooms.
class View2D : public QWidget
{
    Q_OBJECT

public:
    explicit View2D(QWidget* parent);

    // std::logic_error when a marker is added twice or removed while absent.
    void addDot(View2D_Dot* dot);
    void addLine(View2D_Line* line);
    void removeDot(View2D_Dot* dot);
    void removeLine(View2D_Line* line);
    void clear();

    BoundingBox2d view() const { return m_view; }
    void setView(const BoundingBox2d& view);
    bool showAxes() const { return m_showAxes; }
    void setShowAxes(bool show) { m_showAxes = show; }

    QPointF toPixel(const Vector2d& point) const;
    Vector2d toData(const QPointF& pixel) const;

signals:
    void viewChanged(const tessaro::BoundingBox2d& view);
    void clicked(const tessaro::Vector2d& point);
    void rightClick(const tessaro::Vector2d& point, const QPoint& globalPosition);

public slots:
    void disposeDot();
    void disposeLine();
    void repaint_slot();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The hit dot emits clicked().
    View2D_Dot* hitDot(const QPointF& pixel) const;

    BoundingBox2d m_view{0, 0, 100, 100};
    bool m_showAxes = true;
    std::set<View2D_Dot*> m_dots;
    std::set<View2D_Line*> m_lines;
    int m_dragState = 2;  // 2 idle, 0 right button pressed, 1 dragging a dot
    QPointF m_lastPointer;
    View2D_Dot* m_dragged = nullptr;
    bool m_moved = false;
};

}  // namespace tessaro
