#pragma once

#include "view/video/InterpolationDescription.h"

#include "gui/plots/PlotTypes.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QWidget>

class QCheckBox;
class QListWidget;
class QMenu;

namespace tessaro {

class Keyframe;
class SettingsMap;
class StringView;
class View1D_Dot;

namespace detail {

// Where a settings map keeps a row's key: the map makes no block of the empty
// part between "::", so "Color::0" is stored, and listed back, as "Color:0".
QString storedKeyPath(const QString& key);

}  // namespace detail

// Ties one key-frame dot of a nominal row to its key frame.
class Keyframe_Nominal : public QObject
{
    Q_OBJECT

public:
    Keyframe* keyframe = nullptr;
    View1D_Dot* dot = nullptr;

public slots:
    // The row's dot follows the key frame's whole-number time.
    void mainDotMoved();
};

// One row of the nominal timeline: the property's name and a text ruler with
// one dot per key frame whose "Content" is the value from that key frame on.
class TL_Nominal_ListItem : public QWidget
{
    Q_OBJECT

public:
    TL_Nominal_ListItem(const InterpolationDescription& description, QMenu* addPropertyMenu, QWidget* parent);
    ~TL_Nominal_ListItem() override;

    // The first component name: the row's identity.
    QString key() const;
    void addKeyframe(Keyframe* k);
    // Indexes count in time order and are not checked.
    QString keyframeValue(int index);
    void setKeyframeValue(int index, const QString& text);
    // The first key frame's text also holds before it.
    QString valueAt(double t);
    void writeValue(SettingsMap* map, double t);
    // -1 forgets the selection without recolouring.
    void selectKeyframe(int index);
    void setMarker(int t);
    void setView(const Vector2d& v);
    void setNameWidth(int w);

    InterpolationDescription description;
    int nameWidth = 300;
    StringView* stringView;
    QCheckBox* nameBox;
    bool updatingView = false;
    QList<Keyframe_Nominal*> entries;
    Keyframe_Nominal* selected = nullptr;
    View1D_Dot* mainDot;
    QMenu* addPropertyMenu;
    double contextPosition = 0.0;

signals:
    void viewChanged(tessaro::Vector2d View);
    void Selected();
    void Deselected();
    void pullKeyframe(double pos);
    void interpolateKeyframe(double pos);
    void removeProperty(QString s);

protected slots:
    void viewChanged_slot(tessaro::Vector2d View);
    void checkBoxStateChanged(int state);
    void removeKeyframe();
    void openContextMenu_General(double Position, QPoint GlobalPos);
    void removeProperty_contextMenu();
    void pullKeyframe_contextMenu();
    void interpolateKeyframe_contextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sortEntries();
};

// The non-numeric properties of the timeline editor, one row each, over the
// time range the curve plot shows.
class Timeline_Nominal : public QWidget
{
    Q_OBJECT

public:
    Timeline_Nominal(const BoundingBox2d& view, QMenu* addPropertyMenu, QWidget* parent);
    ~Timeline_Nominal() override;

    // Shared with the dialog, not owned; may be null.
    void setCurrentState(SettingsMap* state) { currentState = state; }
    void clear();
    // Rows are searched last first; empty when no row has the key.
    QString keyframeValue(const QString& name, int index);
    void setKeyframeValue(const QString& name, int index, const QString& text);
    void writeValues(SettingsMap* map, double t);

    int rowCount() const;
    TL_Nominal_ListItem* row(int index) const;

    QListWidget* rowList;
    BoundingBox2d view;
    int markerPosition = 0;
    int selectedKeyframe = -1;
    int nameWidth = 300;
    QList<Keyframe*> keyframes;
    SettingsMap* currentState = nullptr;
    QMenu* addPropertyMenu;

signals:
    void markerPositionChanged(int position);
    void viewChanged(tessaro::BoundingBox2d View);
    void setMarkerPos(int Pos);
    void removeProperty(QString Name);
    void pullKeyframe(double pos);
    void interpolateKeyframe(double pos);

public slots:
    void setWidth(int V, int dummy);
    void addKeyframe(tessaro::Keyframe* frame);
    void removeKeyframe();
    void removeProperty_slot(QString Name);
    void markerPositionChanged_slot(int Pos);
    void addProperty(tessaro::InterpolationDescription prop);
    void viewChanged_slot(tessaro::BoundingBox2d View);

protected slots:
    void _Selected();
    void _Deselected();
    void viewChanged_item(tessaro::Vector2d View);
    void customMenuRequested(QPoint p);

private:
    void removeRow(int index);
};

}  // namespace tessaro
