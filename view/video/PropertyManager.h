#pragma once

#include "view/video/InterpolationDescription.h"

#include "gui/plots/PlotTypes.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>

namespace tessaro {

class Keyframe;
class SettingsMap;
class View2D_Dot;
class View2D_Line;

// A numeric property's value at one key frame: the dot that holds the value
// in the metric plot and the line from the point before.
class Property_Point : public QObject
{
    Q_OBJECT
public:
    Property_Point(Keyframe* keyframe, View2D_Dot* dot, View2D_Line* line, bool limited, double limitLow,
                   double limitSpan);

    void updateDot();
    void updateLine(const Vector2d& previous, bool first);
    void setValueText(const QString& text);
    void setColour(const QColor& colour);
    void setVisible(bool visible);
    Vector2d position() const;
    void disposeGraphics();

    Keyframe* keyframe;
    View2D_Dot* dot;
    View2D_Line* line;
    bool limited;
    double limitLow;
    double limitSpan;

signals:
    void moved();

public slots:
    void KeyframeMoved();
    void PointMoved();
};

// One numeric component of a view property, one point per key frame; the
// value is held flat outside the key frames and linear between them.
class Property : public QObject
{
    Q_OBJECT
public:
    Property(const InterpolationDescription& description, int componentIndex);
    ~Property() override;

    QString name() const;
    double valueAt(double time);
    void writeValue(SettingsMap& map, double time);
    double keyframeValue(int index);
    void setKeyframeValue(int index, const QString& text);
    void setColour(const QColor& colour);
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    bool isInteger() const { return m_description.dataType == 0; }
    void clearGraphics();

    QList<Property_Point*> points;
    int componentIndex;

signals:
    void getNewLine(View2D_Line*& line);
    void getNewDot(View2D_Dot*& dot);
    void openContextMenu(QPoint position);
    void UpdateKeyframes();

public slots:
    void UpdateGraphic();
    void openContextMenu_slot(QPoint position);
    void AddKeyframe(Keyframe* keyframe);
    void RemoveKeyframe();

private:
    void sortPoints();

    InterpolationDescription m_description;
    bool m_visible = false;
    QColor m_colour = QColor(0, 0, 0, 255);
};

// The numeric properties of the timeline editor by component name, and the
// key frames they all carry a point for.
class PropertyManager : public QObject
{
    Q_OBJECT
public:
    PropertyManager();
    ~PropertyManager() override;

    void setCurrentState(SettingsMap* state);
    void clear();
    double keyframeValue(const QString& name, int index);
    void setKeyframeValue(const QString& name, int index, const QString& text);
    QList<int> keyframeIntervals();
    void writeValues(SettingsMap* map, double time);

    SettingsMap* currentState = nullptr;
    QMap<QString, Property*> properties;
    QList<Keyframe*> keyframes;

signals:
    void getNewLine(View2D_Line*& line);
    void getNewDot(View2D_Dot*& dot);
    void OpenContextMenu(QPoint position, Property* property);

public slots:
    void addProperty(tessaro::InterpolationDescription description);
    void removeProperty_slot(QString text);
    void addKeyframe(Keyframe* keyframe);
    void removeKeyframe();
    void selected(QString name, QColor colour);
    void deselected(QString name);
    void openContextMenu_slot(QPoint position);
};

}  // namespace tessaro
