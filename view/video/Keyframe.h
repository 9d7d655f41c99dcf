#pragma once

#include "gui/plots/PlotTypes.h"

#include <QObject>
#include <QPoint>

class QColor;

namespace tessaro {

class SettingsMap;
class View1D_Dot;
class View2D_Line;

// One key frame of the timeline editor: a snapping dot on the time ruler and
// a vertical line through the curve plot, kept at the dot's time. It owns
// neither of them nor the recorded view state.
class Keyframe : public QObject
{
    Q_OBJECT
public:
    Keyframe(View1D_Dot* dot, View2D_Line* line, int time, const BoundingBox2d& view);

    int getTime() const;
    void setTime(int t);
    void setColor(const QColor& c);

    View1D_Dot* dot;
    View2D_Line* line;
    SettingsMap* content = nullptr;

signals:
    void mainDotClicked();
    void mainDotMoved();
    void rightClick(QPoint);
    void removeMe();

public slots:
    void mainDotMoved_slot();
    void mainDotClicked_slot();
    void dispose();
    void viewChanged(tessaro::BoundingBox2d bb);
};

}  // namespace tessaro
