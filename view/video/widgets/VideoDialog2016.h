#pragma once

#include "view/video/InterpolationDescription.h"

#include "gui/dialogs/TDialog.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPoint>

#include <memory>

class QGridLayout;
class QMenu;
class QMenuBar;
class QSplitter;

namespace tessaro {

class Keyframe;
class Property;
class PropertyManager;
class PropertyView;
class SettingsMap;
class Timeline_Metric;
class Timeline_Nominal;

// "Video Dialog", the key-frame editor of the video export. The user picks
// view properties of the 3D view from the interpolation map, records the
// view as key frames on a time axis counted in frames, edits the values per
// key frame on the two timelines, previews any moment in the 3D view and
// hands the key frames to the create-video dialog. The dialog computes
// nothing of the video: it wires the property list, the property model and
// the timelines together and translates between them and view-state maps.
// Its settings block is "VideoDialog".
class VideoDialog2016 : public TDialog
{
    Q_OBJECT

public:
    explicit VideoDialog2016(QWidget* parent);
    ~VideoDialog2016() override;

    QString commandName() override { return QStringLiteral("VideoDialog"); }
    bool readFromMap(SettingsMap& map) override;
    // False, writing nothing, without a key frame.
    bool writeToMap(SettingsMap& map) override;

    // The present 3D view state with every renderer's block, or none when
    // the 3D view is not the current view. The caller owns it.
    std::unique_ptr<SettingsMap> recordViewState();
    Keyframe* createKeyframe(int t);
    void addPropertyByName(const QString& name);
    // The values of every added property at time t.
    std::unique_ptr<SettingsMap> valuesAt(double t);
    // A text of several ","-separated parts sets the components name::i.
    void setPropertyValue(const QString& name, int index, const QString& text);
    void addRotationKeyframe(const QStringList& names);
    void clearAll();
    // One map per key frame in time order; the list is sorted afterwards.
    std::vector<std::unique_ptr<SettingsMap>> keyframeMaps();
    // The "FullName" of an entry of the add-property menu, for tests and
    // callers that walk the menu.
    static QString fullNameOf(const QAction* action);

    PropertyView* propertyList = nullptr;
    PropertyManager* propertyModel = nullptr;
    Timeline_Nominal* nominalTimeline = nullptr;
    Timeline_Metric* metricTimeline = nullptr;
    bool firstShow = true;
    int markerPosition = 0;
    QMap<QString, InterpolationDescription> descriptions;
    QList<InterpolationDescription> descriptionList;
    QMap<QString, bool> addedProperties;
    QMenuBar* menuBar = nullptr;
    QSplitter* lowerSplitter = nullptr;
    QSplitter* upperSplitter = nullptr;
    bool relayGuard = false;
    QList<Keyframe*> keyframes;
    QMenu* addPropertyMenu = nullptr;
    QList<QColor> colourPool;
    Keyframe* contextKeyframe = nullptr;
    Property* contextProperty = nullptr;

signals:
    void addProperty(tessaro::InterpolationDescription description);
    void addKeyframe(tessaro::Keyframe* keyframe);
    void keyframeClicked(int index);
    void markerPositionChanged(int position);
    void removeProperty(QString name);

public slots:
    void show() override;
    void addProperty();
    void removeProperty_slot(QString name);
    void selectAll();
    void deselectAll();
    void pullKeyframe();
    void pullKeyframe_Timeline_Metric();
    void interpolateKeyframe();
    void pushKeyframe();
    void generateVideo();
    void OpenMenu_Keyframe(QPoint position);
    void RemoveKeyframe_context();
    void OverwriteKeyframe_context();
    void openContextMenu_PropertyPoint(QPoint position, tessaro::Property* property);
    void RemoveProperty_context();
    void clear_context();
    void keyframeClicked_slot(int index);
    void markerPositionChanged_slot(int position);
    void interpolateKeyframe_nom_contextmenu(double time);
    void pullKeyframe_nom_contextmenu(double time);
    void clickedLoad() override;
    void clickedOk() override;
    void StdRotation_PreDef();
    void XRotation_PreDef();
    void YRotation_PreDef();
    void ZRotation_PreDef();
    void AxisRotation_PreDef();

protected:
    QLayout* buildWidgets() override;

private:
    void loadInterpolationMap();
    void buildMenus();
    void buildPredefinedMenu();
    void insertPropertyAction(QMenu* menu, const QString& name, const QString& prefix,
                              QMap<QString, QMenu*>& submenus);
    void addPropertyWithState(const QString& name, bool recordState);
    Keyframe* createKeyframe(int t, SettingsMap* content);
    void removeKeyframe(Keyframe* keyframe);
    void sortKeyframes();
    void relayMarker(int position);
    // The key of the nominal row whose values a map holds under storedKey;
    // empty when no row wrote it.
    QString nominalRowKey(const QString& storedKey) const;
};

}  // namespace tessaro
