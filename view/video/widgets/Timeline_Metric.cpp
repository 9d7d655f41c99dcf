/*
 * Keeps a plot, its two rulers and a marker in step. Marker moves from a dragged dot, a click or a
 * slot call end in markerPositionChanged_slot(int), which sets the dot and the line and emits the
 * signal. A view change on a ruler is merged into the plot's view, and viewChanged_slot() carries
 * the plot's view to both rulers, with updatingView breaking the circle. Dots and lines given out
 * are tracked in m_handedOut until they are destroyed.
 */
#include "view/video/widgets/Timeline_Metric.h"

#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <QGridLayout>
#include <QMenu>

#include <cmath>

namespace tessaro {

Timeline_Metric::Timeline_Metric(QList<QColor>*, QMenu* menu, QWidget* parent)
    : QWidget(parent)
    , addPropertyMenu(menu)
{
    auto* layout = new QGridLayout(this);
    updatingView = false;
    plot = new View2D(this);
    timeRuler = new View1D(0, this);
    marker = new View1D_Dot(0.0);
    marker->movable = true;
    marker->color = QColor(0, 255, 0, 255);
    timeRuler->addDot(marker);
    markerLine = new View2D_Line(Vector2d{0, 0}, Vector2d{0, 0});
    markerLine->color = QColor(0, 255, 0, 255);
    plot->addLine(markerLine);
    valueRuler = new View1D(1, this);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(timeRuler, 0, 1);
    layout->addWidget(valueRuler, 1, 0);
    layout->addWidget(plot, 1, 1);

    // The overload without arguments reads the new position from the marker itself, while a click
    // on the ruler passes its position along.
    connect(marker, &View1D_Dot::moved, this, qOverload<>(&Timeline_Metric::markerPositionChanged_slot));
    connect(timeRuler, &View1D::clicked, this, qOverload<double>(&Timeline_Metric::markerPositionChanged_slot));
    connect(plot, &View2D::clicked, this, &Timeline_Metric::markerChanged_);
    connect(plot, &View2D::viewChanged, this, &Timeline_Metric::viewChanged_slot);
    connect(timeRuler, &View1D::viewChanged, this, &Timeline_Metric::viewChanged_H);
    connect(valueRuler, &View1D::viewChanged, this, &Timeline_Metric::viewChanged_V);
    connect(plot, &View2D::rightClick, this,
            qOverload<Vector2d, QPoint>(&Timeline_Metric::OpenContextMenu_General));
    connect(timeRuler, &View1D::rightClick, this,
            qOverload<double, QPoint>(&Timeline_Metric::OpenContextMenu_General));
    connect(valueRuler, &View1D::rightClick, this, &Timeline_Metric::OpenContextMenu_Left);
    setMinimumWidth(100);
}

Timeline_Metric::~Timeline_Metric()
{
    // The views go with their parent; the elements they held go here.
    timeRuler->removeAllDots();
    plot->clear();
    delete marker;
    delete markerLine;
    qDeleteAll(m_handedOut);
}

BoundingBox2d Timeline_Metric::view() const
{
    return plot->view();
}

void Timeline_Metric::clear()
{
    marker->position = 0.0;
}

void Timeline_Metric::markerPositionChanged_slot(int Position)
{
    const BoundingBox2d box = plot->view();
    const double x = double(int(std::trunc(Position + 0.5)));
    marker->position = x;
    // The line spans just the visible height of the plot, so its ends are computed anew on each
    // marker move and again in viewChanged_slot().
    markerLine->p1 = Vector2d{x, box.y0};
    markerLine->p2 = Vector2d{x, box.y0 + box.height};
    timeRuler->update();
    plot->update();
    emit markerPositionChanged(Position);
    update();
}

// The fraction is cut off, so a click at 7.9 puts the marker on 7.
void Timeline_Metric::markerPositionChanged_slot(double Position)
{
    markerPositionChanged_slot(int(std::trunc(Position)));
}

// A drag can leave the marker between two frames. The int overload writes the whole position back,
// so a dot dropped at 12.6 ends at 12.
void Timeline_Metric::markerPositionChanged_slot()
{
    markerPositionChanged_slot(int(std::trunc(marker->position)));
}

void Timeline_Metric::markerChanged_(Vector2d Position)
{
    markerPositionChanged_slot(int(std::trunc(Position.x)));
}

void Timeline_Metric::addProperty(InterpolationDescription)
{
}

// The new line goes to the caller through the reference parameter. It starts hidden with both ends
// at the origin, so it has to be placed and shown before it can be seen.
void Timeline_Metric::getNewLine(View2D_Line*& L)
{
    L = new View2D_Line(Vector2d{0, 0}, Vector2d{0, 0});
    L->shown = false;
    plot->addLine(L);
    m_handedOut.append(L);
    // A line deleted by its receiver leaves the list here, so that the list names only objects
    // that still exist. With `this` as context the connection ends together with the timeline.
    connect(L, &QObject::destroyed, this, [this, L] { m_handedOut.removeOne(L); });
}

void Timeline_Metric::getNewDot(View2D_Dot*& D)
{
    D = new View2D_Dot(Vector2d{0, 0});
    D->shown = false;
    plot->addDot(D);
    m_handedOut.append(D);
    connect(D, &QObject::destroyed, this, [this, D] { m_handedOut.removeOne(D); });
}

// Unlike the two methods above, this puts the dot on the time ruler and does not hide it: it
// stands at 0 until the caller moves it.
void Timeline_Metric::getNewDot1D(View1D_Dot*& D)
{
    D = new View1D_Dot(0.0);
    D->movable = true;
    D->snap = false;
    D->color = QColor(0, 0, 0);
    timeRuler->addDot(D);
    m_handedOut.append(D);
    connect(D, &QObject::destroyed, this, [this, D] { m_handedOut.removeOne(D); });
}

void Timeline_Metric::viewChanged_slot(BoundingBox2d View)
{
    // A ruler that reports its new view leads through viewChanged_H() or viewChanged_V() back to
    // the plot; while the flag is set, such a round ends here instead of recursing.
    if (updatingView)
        return;
    updatingView = true;
    plot->setView(View);
    // Read back from the plot, so the rulers and the marker line follow the view it really holds;
    // the signal below carries the requested one.
    const BoundingBox2d box = plot->view();
    markerLine->p1 = Vector2d{marker->position, box.y0};
    markerLine->p2 = Vector2d{marker->position, box.y0 + box.height};
    // A ruler's view is a start and a length: x0 = 10 and width = 50 become {10, 50}, the range
    // from 10 to 60.
    timeRuler->setView(Vector2d{box.x0, box.width});
    valueRuler->setView(Vector2d{box.y0, box.height});
    update();
    emit viewChanged(View);
    updatingView = false;
}

// Takes over the vertical range, V.x as start and V.y as height, and keeps the horizontal one;
// viewChanged_H() does the reverse.
void Timeline_Metric::viewChanged_V(Vector2d V)
{
    BoundingBox2d box = plot->view();
    box.y0 = V.x;
    box.height = V.y;
    plot->setView(box);
}

void Timeline_Metric::viewChanged_H(Vector2d V)
{
    BoundingBox2d box = plot->view();
    box.x0 = V.x;
    box.width = V.y;
    plot->setView(box);
}

void Timeline_Metric::OpenContextMenu_General(double Position, QPoint globalpos)
{
    // Stored before exec(), which blocks until the menu closes: PullKeyframe and
    // InterpolateKeyframe carry no time, so a receiver has to find it here already.
    contextPosition = Position;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Pull Keyframe"), this, &Timeline_Metric::PullKeyframe_slot);
    menu.addAction(QStringLiteral("Interpolate Keyframe"), this, &Timeline_Metric::InterpolateKeyframe_slot);
    if (addPropertyMenu)
        menu.addMenu(addPropertyMenu);
    menu.exec(globalpos);
}

void Timeline_Metric::OpenContextMenu_General(Vector2d Position, QPoint globalpos)
{
    OpenContextMenu_General(Position.x, globalpos);
}

void Timeline_Metric::OpenContextMenu_Left(double, QPoint globalpos)
{
    if (addPropertyMenu)
        addPropertyMenu->exec(globalpos);
}

void Timeline_Metric::PullKeyframe_slot()
{
    emit PullKeyframe();
}

void Timeline_Metric::InterpolateKeyframe_slot()
{
    emit InterpolateKeyframe();
}

}  // namespace tessaro
