/*
 * Keeps a ruler dot and a vertical plot line at one moment in time. The dot's position is the
 * stored time, and the line is placed again from it whenever the dot moves, setTime runs or the
 * view changes. Dot clicks and moves are passed on as this object's own signals, and removeMe
 * makes both graphics announce their disposal.
 */
#include "view/video/Keyframe.h"

#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"

#include <cmath>

namespace tessaro {

Keyframe::Keyframe(View1D_Dot* dot, View2D_Line* line, int time, const BoundingBox2d& view)
    : QObject(nullptr)
    , dot(dot)
    , line(line)
{
    dot->position = double(time);
    line->color = QColor(0, 0, 0, 255);
    line->shown = true;
    dot->color = QColor(0, 0, 0, 255);
    dot->snap = true;
    connect(dot, &View1D_Dot::moved, this, &Keyframe::mainDotMoved_slot);
    connect(dot, &View1D_Dot::clicked, this, &Keyframe::mainDotClicked_slot);
    connect(dot, &View1D_Dot::rightClick, this, &Keyframe::rightClick);
    connect(this, &Keyframe::removeMe, this, &Keyframe::dispose);
    viewChanged(view);
    content = nullptr;
}

int Keyframe::getTime() const
{
    // Truncation goes toward zero, so a dot dragged to 12.9 counts as time 12.
    return int(std::trunc(dot->position));
}

void Keyframe::setTime(int t)
{
    dot->position = double(t);
    line->p1.x = t;
    line->p2.x = getTime();
    emit mainDotMoved();
}

void Keyframe::setColor(const QColor& c)
{
    dot->color = c;
}

void Keyframe::mainDotMoved_slot()
{
    line->p1.x = getTime();
    line->p2.x = getTime();
    emit mainDotMoved();
}

void Keyframe::mainDotClicked_slot()
{
    emit mainDotClicked();
}

void Keyframe::dispose()
{
    emit dot->disposeMe();
    emit line->disposeMe();
}

void Keyframe::viewChanged(BoundingBox2d bb)
{
    line->p1 = Vector2d{double(getTime()), bb.y0 - 5000.0};
    line->p2 = Vector2d{double(getTime()), bb.y0 + bb.height + 5000.0};
}

}  // namespace tessaro
