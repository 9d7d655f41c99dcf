#pragma once

#include "view/video/InterpolationDescription.h"

#include "gui/plots/PlotTypes.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QWidget>

class QMenu;

namespace tessaro {

class View1D;
class View1D_Dot;
class View2D;
class View2D_Dot;
class View2D_Line;

// The curve plot of the timeline editor: the numeric properties over time,
// a time ruler above carrying the marker and the key-frame dots, a value
// ruler to the left. It hands out the dots and lines the property model and
// the key frames draw with, and keeps the rulers in step with the plot.
class Timeline_Metric : public QWidget
{
    Q_OBJECT

public:
    // The colour pool is not used here.
    Timeline_Metric(QList<QColor>* pool, QMenu* addPropertyMenu, QWidget* parent);
    ~Timeline_Metric() override;

    BoundingBox2d view() const;
    // The marker back to 0; the marker line stays until the next move.
    void clear();

    // The time of the last context menu of the time ruler or the plot.
    double contextPosition = 0.0;
    View2D* plot;
    View1D* timeRuler;
    View1D* valueRuler;
    View1D_Dot* marker;
    View2D_Line* markerLine;
    QMenu* addPropertyMenu;
    bool updatingView = false;

signals:
    void keyframeClicked(int Nr);
    void viewChanged(tessaro::BoundingBox2d NewView);
    void markerPositionChanged(int Pos);
    void PullKeyframe();
    void InterpolateKeyframe();

public slots:
    void markerPositionChanged_slot(int Position);
    void markerPositionChanged_slot(double Position);
    void markerPositionChanged_slot();
    void markerChanged_(tessaro::Vector2d Position);
    void addProperty(tessaro::InterpolationDescription prop);
    void getNewLine(tessaro::View2D_Line*& L);
    void getNewDot(tessaro::View2D_Dot*& D);
    void getNewDot1D(tessaro::View1D_Dot*& D);
    void viewChanged_slot(tessaro::BoundingBox2d View);
    void viewChanged_V(tessaro::Vector2d V);
    void viewChanged_H(tessaro::Vector2d V);
    void OpenContextMenu_General(double Position, QPoint globalpos);
    void OpenContextMenu_General(tessaro::Vector2d Position, QPoint globalpos);
    void OpenContextMenu_Left(double Position, QPoint globalpos);
    void PullKeyframe_slot();
    void InterpolateKeyframe_slot();

private:
    // The dots and lines handed out; the plot and rulers hold them, the
    // receivers dispose of them, the timeline frees what is left.
    QList<QObject*> m_handedOut;
};

}  // namespace tessaro
