/*
 * Runs a key-frame editor for videos of the 3D view: properties are added as rows or curves, key
 * frames are placed on a time axis, and the result goes to a creation dialog, the 3D view or a
 * settings map. The dialog is the hub between a property list, two timelines and a property model,
 * which learn of changes through its signals. Values live in the model and the nominal timeline,
 * so reading or writing them means asking both. The marker position is shared by the timelines and
 * decides where a pulled key frame lands. Key frames are addressed by index, so they must exist
 * before values are set.
 */
#include "view/video/widgets/VideoDialog2016.h"

#include "view/video/Keyframe.h"
#include "view/video/PropertyManager.h"
#include "view/video/PropertyView.h"
#include "view/video/widgets/CreateVideoDialog.h"
#include "view/video/widgets/TimelinePositions.h"
#include "view/video/widgets/Timeline_Metric.h"
#include "view/video/widgets/Timeline_Nominal.h"

#include "app/commands/Cmd.h"
#include "app/viewcommands/ViewHost.h"
#include "app/viewcommands/ViewImageCmds.h"
#include "core/results/FileHeader.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "gui/plots/View1D.h"
#include "gui/plots/View2D.h"
#include "gui/windowhost/WindowHost.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Block name under which key-frame values are stored. Writing and reading share it, so changing it
// would leave the values in saved projects unread.
const QString rendererData = QStringLiteral("RendererData");

using detail::truncated;

// False as well when there is no main window or it has no 3D view action, so callers need no check
// of their own.
bool is3DViewCurrent()
{
    WindowHost* window = WindowHost::instance();
    return window && window->show3DViewAction() && window->show3DViewAction()->isChecked();
}

}  // namespace

VideoDialog2016::VideoDialog2016(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Video Dialog"));
    createButtons();
}

// Only the model is deleted by hand because it is created without a Qt parent; the timelines and
// the list are child widgets and go with the dialog.
VideoDialog2016::~VideoDialog2016()
{
    // The model's dots and lines live in the plot that goes with the widgets.
    clearAll();
    delete propertyModel;
}

// The full name travels as a dynamic property of the menu action, because the visible text holds
// only the last part of the path. A null action gives an empty name.
QString VideoDialog2016::fullNameOf(const QAction* action)
{
    return action ? action->property("FullName").toString() : QString();
}

// The order matters: the descriptions are loaded before the menus that list them, and the menus
// are built before the timelines and the property list, which take addPropertyMenu in their
// constructors. The signals are connected last, when the widgets and the model exist.
QLayout* VideoDialog2016::buildWidgets()
{
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    markerPosition = 0;
    auto* layout = new QGridLayout;
    menuBar = new QMenuBar(this);
    loadInterpolationMap();
    buildMenus();
    lowerSplitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(menuBar, 0, 0);
    layout->addWidget(lowerSplitter, 1, 0);
    upperSplitter = new QSplitter(Qt::Horizontal, lowerSplitter);
    lowerSplitter->addWidget(upperSplitter);
    nominalTimeline = new Timeline_Nominal(BoundingBox2d{0, 0, 100, 100}, addPropertyMenu, lowerSplitter);
    lowerSplitter->addWidget(nominalTimeline);
    lowerSplitter->setStretchFactor(1, 1);
    // The metric timeline and the property list get a pointer to the same pool, so it is emptied
    // before either is created.
    colourPool.clear();
    metricTimeline = new Timeline_Metric(&colourPool, addPropertyMenu, upperSplitter);
    propertyList = new PropertyView(&colourPool, addPropertyMenu, upperSplitter);
    // These two calls fix the pane order: the list is pane 0 and the metric timeline pane 1,
    // although the timeline was created first. The stretch factor and the saved splitter size rely
    // on these indices.
    upperSplitter->addWidget(propertyList);
    upperSplitter->addWidget(metricTimeline);
    upperSplitter->setStretchFactor(1, 1);
    propertyModel = new PropertyManager;

    // Qt calls slots in the order of their connection, so the model has taken the new selection
    // before the repaint connected further down draws it.
    connect(propertyList, &PropertyView::selected, propertyModel, &PropertyManager::selected);
    connect(propertyList, &PropertyView::deselected, propertyModel, &PropertyManager::deselected);
    connect(propertyList, &PropertyView::selected, this, qOverload<>(&QWidget::repaint));
    connect(propertyList, &PropertyView::deselected, this, qOverload<>(&QWidget::repaint));
    // addProperty is both a slot without arguments and a signal carrying a description; the
    // overload has to be picked explicitly.
    auto addSignal = qOverload<InterpolationDescription>(&VideoDialog2016::addProperty);
    connect(this, addSignal, metricTimeline, &Timeline_Metric::addProperty);
    connect(this, addSignal, propertyList, &PropertyView::addProperty);
    connect(this, addSignal, propertyModel, &PropertyManager::addProperty);
    connect(this, addSignal, nominalTimeline, &Timeline_Nominal::addProperty);
    connect(this, &VideoDialog2016::addKeyframe, nominalTimeline, &Timeline_Nominal::addKeyframe);
    connect(this, &VideoDialog2016::addKeyframe, propertyModel, &PropertyManager::addKeyframe);
    // Removal takes two steps: a widget only asks for it through removeProperty_slot, which then
    // emits removeProperty to the list, the nominal timeline and the model. This keeps
    // addedProperties in step with what they show.
    connect(propertyList, &PropertyView::RemoveProperty, this, &VideoDialog2016::removeProperty_slot);
    connect(nominalTimeline, &Timeline_Nominal::removeProperty, this, &VideoDialog2016::removeProperty_slot);
    connect(this, &VideoDialog2016::removeProperty, propertyList, &PropertyView::removeProperty_slot);
    connect(this, &VideoDialog2016::removeProperty, nominalTimeline, &Timeline_Nominal::removeProperty_slot);
    connect(this, &VideoDialog2016::removeProperty, propertyModel, &PropertyManager::removeProperty_slot);
    connect(nominalTimeline, &Timeline_Nominal::pullKeyframe, this, &VideoDialog2016::pullKeyframe_nom_contextmenu);
    connect(nominalTimeline, &Timeline_Nominal::interpolateKeyframe, this,
            &VideoDialog2016::interpolateKeyframe_nom_contextmenu);
    connect(propertyModel, &PropertyManager::getNewDot, metricTimeline, &Timeline_Metric::getNewDot);
    connect(propertyModel, &PropertyManager::getNewLine, metricTimeline, &Timeline_Metric::getNewLine);
    // The visible range is kept equal in both directions, so scrolling or zooming one timeline
    // moves the other.
    connect(metricTimeline, &Timeline_Metric::viewChanged, nominalTimeline, &Timeline_Nominal::viewChanged_slot);
    connect(nominalTimeline, &Timeline_Nominal::viewChanged, metricTimeline, &Timeline_Metric::viewChanged_slot);
    // Marker moves from either timeline pass through the dialog, which stores the position and
    // sends it to both. The relay guard stops the echo that this causes.
    connect(metricTimeline, &Timeline_Metric::markerPositionChanged, this,
            &VideoDialog2016::markerPositionChanged_slot);
    connect(nominalTimeline, &Timeline_Nominal::markerPositionChanged, this,
            &VideoDialog2016::markerPositionChanged_slot);
    connect(this, &VideoDialog2016::markerPositionChanged, metricTimeline,
            qOverload<int>(&Timeline_Metric::markerPositionChanged_slot));
    connect(this, &VideoDialog2016::markerPositionChanged, nominalTimeline,
            &Timeline_Nominal::markerPositionChanged_slot);
    connect(metricTimeline, &Timeline_Metric::PullKeyframe, this, &VideoDialog2016::pullKeyframe_Timeline_Metric);
    connect(metricTimeline, &Timeline_Metric::InterpolateKeyframe, this, &VideoDialog2016::interpolateKeyframe);
    connect(propertyModel, &PropertyManager::OpenContextMenu, this, &VideoDialog2016::openContextMenu_PropertyPoint);
    connect(upperSplitter, &QSplitter::splitterMoved, nominalTimeline, &Timeline_Nominal::setWidth);
    return layout;
}

// Fills two containers from the same entries: the list is walked to build the menus, the map finds
// a description by its property name.
void VideoDialog2016::loadInterpolationMap()
{
    SettingsMap& current = SettingsStore::instance().current;
    current.resetPrefix();
    current.push(QStringLiteral("KeyFrameVideoCMD:InterpolationMap:Current"));
    std::unique_ptr<SettingsMap> copy = current.makeSubMap();
    // The pushed path has three parts, so three levels have to come off again; otherwise later
    // users of the shared current settings would start from the wrong prefix.
    current.pop(3);
    for (const QString& key : copy->keys(false)) {
        const InterpolationDescription description(copy->getString(key), key);
        descriptionList.append(description);
        descriptions.insert(key, description);
    }
}

void VideoDialog2016::buildMenus()
{
    QMenu* properties = menuBar->addMenu(QStringLiteral("Properties"));
    addPropertyMenu = properties->addMenu(QStringLiteral("Add Property"));
    properties->addAction(QStringLiteral("Select All"), this, &VideoDialog2016::selectAll);
    properties->addAction(QStringLiteral("Deselect All"), this, &VideoDialog2016::deselectAll);
    // Shared by the insertions below, so that properties with a common first part end up in one
    // submenu instead of each opening its own.
    QMap<QString, QMenu*> submenus;
    // A hidden description gets no menu entry but stays in the lookup map, so a loaded project can
    // still add it by name.
    for (const InterpolationDescription& description : descriptionList)
        if (!description.hidden)
            insertPropertyAction(addPropertyMenu, description.name, QString(), submenus);
    QMenu* frames = menuBar->addMenu(QStringLiteral("Keyframes"));
    frames->addAction(QStringLiteral("From Tessaro"), this, &VideoDialog2016::pullKeyframe);
    frames->addAction(QStringLiteral("To Tessaro"), this, &VideoDialog2016::pushKeyframe);
    menuBar->addAction(QStringLiteral("Clear"), this, &VideoDialog2016::clear_context);
    buildPredefinedMenu();
    menuBar->addAction(QStringLiteral("GenerateVideo"), this, &VideoDialog2016::generateVideo);
}

void VideoDialog2016::buildPredefinedMenu()
{
    QMenu* predefined = menuBar->addMenu(QStringLiteral("Add Predefined"));
    predefined->addAction(QStringLiteral("Standard Rotation"), this, &VideoDialog2016::StdRotation_PreDef);
    predefined->addAction(QStringLiteral("Rotation X Axis"), this, &VideoDialog2016::XRotation_PreDef);
    predefined->addAction(QStringLiteral("Rotation Y Axis"), this, &VideoDialog2016::YRotation_PreDef);
    predefined->addAction(QStringLiteral("Rotation Z Axis"), this, &VideoDialog2016::ZRotation_PreDef);
    predefined->addAction(QStringLiteral("Rotation given Axis"), this, &VideoDialog2016::AxisRotation_PreDef);
}

// Works down the name one colon at a time. "Camera:LocalRotationX" first finds or creates the
// submenu "Camera", then calls itself with "LocalRotationX" and the prefix "Camera", where no
// colon is left and an action with the full name "Camera:LocalRotationX" is added.
void VideoDialog2016::insertPropertyAction(QMenu* menu, const QString& name, const QString& prefix,
                                           QMap<QString, QMenu*>& submenus)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        QAction* action = menu->addAction(name, this, qOverload<>(&VideoDialog2016::addProperty));
        action->setProperty("FullName", prefix.isEmpty() ? name : prefix + QLatin1Char(':') + name);
        return;
    }
    const QString head = name.left(colon);
    QString key = prefix + QLatin1Char(':') + head;
    // At the top level the prefix is empty and the key would start with a colon, as in ":Camera";
    // it is dropped so that the key is also the right prefix for the full name.
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    QMenu* submenu = submenus.value(key);
    if (!submenu) {
        submenu = menu->addMenu(head);
        submenus.insert(key, submenu);
    }
    insertPropertyAction(submenu, name.mid(colon + 1), key, submenus);
}

void VideoDialog2016::addProperty()
{
    // sender() is only valid while the slot runs on behalf of a menu action, so the name is
    // fetched here and passed on as text.
    addPropertyWithState(fullNameOf(qobject_cast<QAction*>(sender())), true);
}

void VideoDialog2016::addPropertyByName(const QString& name)
{
    // Used when loading and by the predefined rotations: no view state is recorded, since the
    // values are set explicitly afterwards.
    addPropertyWithState(name, false);
}

// Adding a property twice has no effect, which lets callers add by name without asking first. With
// recordState the present 3D view supplies the values; without it, or when no 3D view is current,
// the listeners get a null state.
void VideoDialog2016::addPropertyWithState(const QString& name, bool recordState)
{
    const InterpolationDescription description = descriptions.value(name);
    if (addedProperties.contains(name))
        return;
    addedProperties.insert(name, true);
    // The new property takes its present value at the existing key frames.
    SettingsMap* state = recordState ? recordViewState().release() : nullptr;
    // Both holders of values need the state before the signal goes out, because their slots run
    // inside the emit.
    propertyModel->setCurrentState(state);
    nominalTimeline->setCurrentState(state);
    emit addProperty(description);
    // Comes after the signal, since the list only has an entry to select once its own slot has
    // run.
    propertyList->selectMatching(name);
    repaint();
}

void VideoDialog2016::removeProperty_slot(QString name)
{
    // Forgetting the name first allows the property to be added again later; addPropertyWithState
    // would otherwise return early.
    addedProperties.remove(name);
    emit removeProperty(name);
}

void VideoDialog2016::selectAll()
{
    propertyList->selectAll();
}

void VideoDialog2016::deselectAll()
{
    propertyList->deselectAll();
}

// Returns null when the 3D view is not the current one or there is no view host. Callers pass that
// null on, so a key frame can be created without content.
std::unique_ptr<SettingsMap> VideoDialog2016::recordViewState()
{
    ViewHost* host = ViewHost::instance();
    if (!is3DViewCurrent() || !host)
        return nullptr;
    auto map = std::make_unique<SettingsMap>();
    logDebug("Record a 3D key-frame.\n");
    host->writeViewState(true, *map, true);
    map->put(QStringLiteral("FrameMode"), QStringLiteral("Standard"));
    return map;
}

Keyframe* VideoDialog2016::createKeyframe(int t)
{
    return createKeyframe(t, nullptr);
}

// Takes its dot and line from the metric timeline and joins the dialog's list before the signal is
// emitted, so listeners find it there. The content stays the caller's and has to live only until
// this call returns.
Keyframe* VideoDialog2016::createKeyframe(int t, SettingsMap* content)
{
    View1D_Dot* dot = nullptr;
    View2D_Line* line = nullptr;
    metricTimeline->getNewDot1D(dot);
    metricTimeline->getNewLine(line);
    auto* keyframe = new Keyframe(dot, line, t, metricTimeline->view());
    connect(dot, &View1D_Dot::moved, this, qOverload<>(&QWidget::repaint));
    keyframes.append(keyframe);
    // The listeners take their values from the content while it is emitted;
    // it refers to nothing afterwards.
    keyframe->content = content;
    emit addKeyframe(keyframe);
    keyframe->content = nullptr;
    connect(keyframe, &Keyframe::rightClick, this, &VideoDialog2016::OpenMenu_Keyframe);
    return keyframe;
}

// Stores and announces a position chosen by the dialog itself. While the guard is set, a timeline
// that answers with its own marker signal is ignored by markerPositionChanged_slot.
void VideoDialog2016::relayMarker(int position)
{
    markerPosition = position;
    relayGuard = true;
    emit markerPositionChanged(position);
    relayGuard = false;
}

void VideoDialog2016::pullKeyframe()
{
    const int t = markerPosition;
    std::unique_ptr<SettingsMap> state = recordViewState();
    createKeyframe(t, state.get());
    // Moving on by 30 keeps repeated pulls from landing on the same time: starting at 0, three
    // pulls give key frames at 0, 30 and 60 and leave the marker at 90.
    relayMarker(t + 30);
    repaint();
}

void VideoDialog2016::pullKeyframe_Timeline_Metric()
{
    // pullKeyframe works at the marker, so the marker has to be moved to the clicked time first.
    relayMarker(truncated(metricTimeline->contextPosition));
    pullKeyframe();
}

void VideoDialog2016::pullKeyframe_nom_contextmenu(double time)
{
    relayMarker(truncated(time));
    pullKeyframe();
}

// Collects a complete set of values for one time, since the model and the nominal timeline each
// know only their own properties.
std::unique_ptr<SettingsMap> VideoDialog2016::valuesAt(double t)
{
    auto map = std::make_unique<SettingsMap>();
    propertyModel->writeValues(map.get(), t);
    nominalTimeline->writeValues(map.get(), t);
    return map;
}

void VideoDialog2016::interpolateKeyframe()
{
    const int t = truncated(metricTimeline->contextPosition);
    std::unique_ptr<SettingsMap> values = valuesAt(t);
    SettingsMap content;
    // The values are nested under the renderer block so that the listeners can read them in the
    // layout of a key-frame state; the prefix is reset before the map is handed over.
    content.push(rendererData);
    content.merge(values.get());
    content.resetPrefix();
    createKeyframe(t, &content);
    relayMarker(markerPosition + 30);
    repaint();
}

void VideoDialog2016::interpolateKeyframe_nom_contextmenu(double time)
{
    // Moving the marker first makes the later step count from the clicked time: a click at 75
    // gives a key frame at 75 and a marker at 105.
    relayMarker(truncated(time));
    // The nominal rows have no context time of the metric timeline: the
    // key frame is made at the chosen time.
    metricTimeline->contextPosition = time;
    interpolateKeyframe();
}

// Shows the video's state at the marker in the 3D view. The view's present state forms the base
// and the interpolated values are merged into its renderer block, so settings that are not
// animated are carried along unchanged.
void VideoDialog2016::pushKeyframe()
{
    std::unique_ptr<SettingsMap> values = valuesAt(markerPosition);
    SettingsMap map;
    if (ViewHost* host = ViewHost::instance())
        host->writeViewState(true, map, false);
    map.push(rendererData);
    map.merge(values.get());
    map.pop(1);
    map.writeFile(QStringLiteral("pviewstatus.tsr"), true, false);
    SettingsMap& current = SettingsStore::instance().current;
    // The command takes its input from its own block of the current settings, so the state is
    // merged there, and the prefix reset, before the command runs.
    current.setPrefix(QStringLiteral("Tessaro:Set3dViewStatus"));
    current.merge(&map);
    current.resetPrefix();
    Set3dViewStatus command;
    Cmd::runInGui(command, true, QString());
}

void VideoDialog2016::removeKeyframe(Keyframe* keyframe)
{
    keyframes.removeOne(keyframe);
    // Emitted while the key frame, its dot and its line still exist, so that listeners can let go
    // of them.
    emit keyframe->removeMe();
    // Both pointers are read before the key frame is deleted, because they are needed afterwards
    // to delete the plot items.
    View1D_Dot* dot = keyframe->dot;
    View2D_Line* line = keyframe->line;
    delete keyframe;
    delete dot;
    delete line;
}

void VideoDialog2016::OpenMenu_Keyframe(QPoint position)
{
    // Remembered here because the menu's slots are called by an action, where sender() no longer
    // names the key frame.
    contextKeyframe = qobject_cast<Keyframe*>(sender());
    QMenu menu(this);
    menu.addAction(QStringLiteral("Remove Keyframe"), this, &VideoDialog2016::RemoveKeyframe_context);
    menu.addAction(QStringLiteral("Overwrite Keyframe"), this, &VideoDialog2016::OverwriteKeyframe_context);
    menu.exec(position);
}

void VideoDialog2016::RemoveKeyframe_context()
{
    // The pointer is only compared with the list, not followed, so a key frame that has been
    // removed in the meantime is left alone.
    if (!contextKeyframe || !keyframes.contains(contextKeyframe))
        return;
    removeKeyframe(contextKeyframe);
    contextKeyframe = nullptr;
    repaint();
}

// Replaces the key frame instead of changing it: the old one is deleted and the present 3D view is
// pulled at the same time. The new one goes to the end of the list, and the marker ends 30 further
// on.
void VideoDialog2016::OverwriteKeyframe_context()
{
    if (!contextKeyframe || !keyframes.contains(contextKeyframe))
        return;
    // Must be read before the removal, which deletes the key frame.
    const int t = contextKeyframe->getTime();
    removeKeyframe(contextKeyframe);
    contextKeyframe = nullptr;
    relayMarker(t);
    pullKeyframe();
}

void VideoDialog2016::openContextMenu_PropertyPoint(QPoint position, Property* property)
{
    contextProperty = property;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Remove Property"), this, &VideoDialog2016::RemoveProperty_context);
    menu.exec(position);
}

void VideoDialog2016::RemoveProperty_context()
{
    if (!contextProperty)
        return;
    // A point may belong to one component, such as "Name::1". Cutting at the double colon gives
    // "Name", so the whole property is removed and not just that component.
    const QString name = contextProperty->name().section(QStringLiteral("::"), 0, 0);
    // Cleared before the signal, as the removal may destroy the property it points to.
    contextProperty = nullptr;
    addedProperties.remove(name);
    emit removeProperty(name);
}

void VideoDialog2016::clearAll()
{
    // There is nothing to clear until buildWidgets has run; the destructor relies on this check
    // too.
    if (!propertyModel)
        return;
    propertyList->clear();
    nominalTimeline->clear();
    metricTimeline->clear();
    // The loop works on a copy because removeKeyframe takes entries out of the member list, which
    // would disturb the iteration.
    const QList<Keyframe*> frames = keyframes;
    keyframes.clear();
    for (Keyframe* keyframe : frames)
        removeKeyframe(keyframe);
    propertyModel->clear();
    addedProperties.clear();
}

void VideoDialog2016::clear_context()
{
    clearAll();
}

void VideoDialog2016::keyframeClicked_slot(int index)
{
    if (relayGuard)
        return;
    relayGuard = true;
    emit keyframeClicked(index);
    relayGuard = false;
}

void VideoDialog2016::markerPositionChanged_slot(int position)
{
    // Also reached as an echo of the dialog's own announcement. Without this return, the dialog
    // and the timelines could keep signalling each other.
    if (relayGuard)
        return;
    markerPosition = position;
    relayGuard = true;
    emit markerPositionChanged(position);
    relayGuard = false;
}

// A text with commas is spread over the components: "1,2,3" for "Name" sets "Name::0" to 1,
// "Name::1" to 2 and "Name::2" to 3. Without a comma the value goes to the name itself. The model
// and the nominal timeline are both told, so the caller need not know which one holds the
// property.
void VideoDialog2016::setPropertyValue(const QString& name, int index, const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() == 1) {
        propertyModel->setKeyframeValue(name, index, text);
        nominalTimeline->setKeyframeValue(name, index, text);
        return;
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QString component = name + QStringLiteral("::") + QString::number(i);
        propertyModel->setKeyframeValue(component, index, parts[i]);
        nominalTimeline->setKeyframeValue(component, index, parts[i]);
    }
}

// Appends a key frame 30 after the last one in the list and turns the named angles by a full
// circle up to it. An empty dialog first gets a start at 0, so there are at least two key frames
// and the index n - 2 is valid.
void VideoDialog2016::addRotationKeyframe(const QStringList& names)
{
    int base = 0;
    if (keyframes.isEmpty())
        createKeyframe(0);
    else
        base = keyframes.last()->getTime();
    createKeyframe(base + 30);
    const int n = int(keyframes.size());
    // The new key frame starts as a copy of the one before.
    for (auto it = addedProperties.cbegin(); it != addedProperties.cend(); ++it) {
        const InterpolationDescription d = descriptions.value(it.key());
        // Values of this kind are one text in the nominal timeline, kept under the first component
        // name. The others are numbers in the model, copied component by component with six
        // significant digits.
        if (d.interpolation == 0 || (d.dataType != 0 && d.dataType != 4)) {
            const QString key = d.componentNames().value(0);
            nominalTimeline->setKeyframeValue(key, n - 1, nominalTimeline->keyframeValue(key, n - 2));
        } else {
            for (const QString& component : d.componentNames())
                propertyModel->setKeyframeValue(
                    component, n - 1, QString::number(propertyModel->keyframeValue(component, n - 2), 'g', 6));
        }
    }
    for (const QString& name : names) {
        // Adding 360 instead of keeping the angle is what makes the view turn: from 45 to 405 the
        // interpolation runs through the whole circle, while 45 to 45 would stand still.
        const double x = propertyModel->keyframeValue(name, n - 2) + 360.0;
        addPropertyByName(name);
        setPropertyValue(name, n - 1, QString::number(x, 'g', 6));
    }
    repaint();
}

void VideoDialog2016::StdRotation_PreDef()
{
    addRotationKeyframe({QStringLiteral("Camera:LocalRotationX"), QStringLiteral("Camera:LocalRotationY"),
                         QStringLiteral("Camera:LocalRotationZ")});
    // The list cannot be empty here, as the call above has just added to it. The extra 60
    // stretches the turn from 30 to 90: in an empty dialog the key frames end up at 0 and 90.
    Keyframe* last = keyframes.last();
    last->setTime(last->getTime() + 60);
}

void VideoDialog2016::XRotation_PreDef()
{
    addRotationKeyframe({QStringLiteral("Camera:LocalRotationX")});
}

void VideoDialog2016::YRotation_PreDef()
{
    addRotationKeyframe({QStringLiteral("Camera:LocalRotationY")});
}

void VideoDialog2016::ZRotation_PreDef()
{
    addRotationKeyframe({QStringLiteral("Camera:LocalRotationZ")});
}

void VideoDialog2016::AxisRotation_PreDef()
{
    messageBoxCritical(this, QStringLiteral("Not implemented yet"), QStringLiteral("Not implemented yet!"));
}

// Key frames are appended as they are made, whatever their time, so the list has to be sorted
// before it is used as a sequence. Those with equal times keep their order.
void VideoDialog2016::sortKeyframes()
{
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const Keyframe* a, const Keyframe* b) { return a->getTime() < b->getTime(); });
}

// Gives one map per key frame in time order, and sorts the dialog's own list on the way, so
// indices into it may change.
std::vector<std::unique_ptr<SettingsMap>> VideoDialog2016::keyframeMaps()
{
    sortKeyframes();
    std::vector<std::unique_ptr<SettingsMap>> maps;
    for (Keyframe* keyframe : keyframes) {
        std::unique_ptr<SettingsMap> values = valuesAt(keyframe->getTime());
        auto map = std::make_unique<SettingsMap>();
        for (const QString& key : values->keys(false)) {
            bool found = false;
            const QString text = values->valueText(key, found);
            // Keys starting with "File" go to the block "File", the rest to the renderer block:
            // "Camera:LocalRotationX" becomes "RendererData:Camera:LocalRotationX". readFromMap
            // looks for these same two blocks.
            const QString block = key.startsWith(QLatin1String("File")) ? QStringLiteral("File") : rendererData;
            map->put(block + QLatin1Char(':') + key, text);
        }
        map->put(QStringLiteral("FrameMode"), QStringLiteral("Standard"));
        maps.push_back(std::move(map));
    }
    return maps;
}

void VideoDialog2016::generateVideo()
{
    std::vector<std::unique_ptr<SettingsMap>> maps = keyframeMaps();
    CreateVideoDialog::Input input;
    // The input holds plain pointers, so the maps must stay alive until the creation dialog is
    // done; exec blocks, and the vector is released after it.
    for (auto& map : maps)
        input.keyFrames.append(map.get());
    input.frames = propertyModel->keyframeIntervals();
    CreateVideoDialog dialog(input, nullptr);
    dialog.setModal(true);
    dialog.exec();
}

// Returns false and leaves the map untouched when there are no key frames.
bool VideoDialog2016::writeToMap(SettingsMap& map)
{
    if (keyframes.isEmpty())
        return false;
    const BoundingBox2d box = metricTimeline->view();
    map.put(QStringLiteral("View"), std::vector<double>{box.x0, box.y0, box.width, box.height});
    QVector<int> times;
    for (Keyframe* keyframe : keyframes)
        times << keyframe->getTime();
    map.put(QStringLiteral("Keyframes"), times);
    map.put(QStringLiteral("Properties"), QStringList(addedProperties.keys()));
    map.put(QStringLiteral("Dialog:DialogDefined"), QStringLiteral("1"));
    // One pane size is enough for each splitter: the property list for the upper one, the nominal
    // timeline for the lower one. The other pane gets the rest when loading.
    map.put(QStringLiteral("Dialog:UpperSplitter"), upperSplitter->sizes().value(0));
    map.put(QStringLiteral("Dialog:LowerSplitter"), lowerSplitter->sizes().value(1));
    map.put(QStringLiteral("Dialog:Width"), width());
    map.put(QStringLiteral("Dialog:Height"), height());
    std::vector<std::unique_ptr<SettingsMap>> maps = keyframeMaps();
    for (std::size_t i = 0; i < maps.size(); ++i) {
        map.push(QStringLiteral("Keyframe") + QString::number(i));
        map.merge(maps[i].get());
        map.pop(1);
    }
    return true;
}

// Replaces the dialog's contents. Key frames come first, then the properties, then the values,
// because a value is set by property name and key-frame index and needs both to exist.
bool VideoDialog2016::readFromMap(SettingsMap& map)
{
    clearAll();
    const std::vector<double> view = map.getDoubleVector(QStringLiteral("View"));
    // A view that is missing or does not have four numbers leaves the plot's range as it is.
    if (view.size() == 4)
        metricTimeline->plot->setView(BoundingBox2d{view[0], view[1], view[2], view[3]});
    const std::vector<std::int32_t> times = map.getIntVector(QStringLiteral("Keyframes"));
    for (std::int32_t t : times)
        createKeyframe(t);
    for (const QString& name : map.getStringList(QStringLiteral("Properties")))
        addPropertyByName(name);
    for (std::size_t j = 0; j < times.size(); ++j) {
        const QString block = QStringLiteral("Keyframe") + QString::number(j);
        for (const QString& part : {rendererData, QStringLiteral("File")}) {
            if (!map.contains(block + QLatin1Char(':') + part))
                continue;
            map.push(block);
            map.push(part);
            for (const QString& key : map.keys(false)) {
                if (key == QLatin1String("FrameMode"))
                    continue;
                bool found = false;
                const QString text = map.valueText(key, found);
                // A row's value is one text, commas and all, under the key
                // the row wrote.
                if (const QString rowKey = nominalRowKey(key); !rowKey.isEmpty())
                    nominalTimeline->setKeyframeValue(rowKey, int(j), text);
                else
                    setPropertyValue(key, int(j), text);
            }
            // Takes back both pushes, so that the next block is looked up from the same level
            // again.
            map.pop(2);
        }
    }
    if (map.contains(QStringLiteral("Dialog:DialogDefined"))) {
        map.push(QStringLiteral("Dialog"));
        if (map.getBool(QStringLiteral("DialogDefined"))) {
            // The dialog is resized before the splitters, whose totals are read from their current
            // sizes.
            resize(map.getInt(QStringLiteral("Width")), map.getInt(QStringLiteral("Height")));
            const int upper = map.getInt(QStringLiteral("UpperSplitter"));
            const int lower = map.getInt(QStringLiteral("LowerSplitter"));
            const QList<int> upperSizes = upperSplitter->sizes();
            const int upperTotal = upperSizes.value(0) + upperSizes.value(1);
            // With a saved width of 200 and a total of 800 the panes become 200 and 600. The lower
            // splitter is the other way round, since its second pane was saved: 300 of 900 gives
            // 600 and 300.
            upperSplitter->setSizes({upper, upperTotal - upper});
            const QList<int> lowerSizes = lowerSplitter->sizes();
            const int lowerTotal = lowerSizes.value(0) + lowerSizes.value(1);
            lowerSplitter->setSizes({lowerTotal - lower, lower});
            const QList<int> sizes = upperSplitter->sizes();
            // setSizes does not raise splitterMoved, so the nominal timeline has to be told the
            // new widths here.
            nominalTimeline->setWidth(sizes.value(0), sizes.value(1));
        }
        map.pop(1);
    }
    repaint();
    return true;
}

// Finds the row whose key, in its stored form, equals the given one and returns the key as the row
// knows it. The search starts at the last row, so that one wins if several match; an empty result
// tells the caller to treat the key as an ordinary property.
QString VideoDialog2016::nominalRowKey(const QString& storedKey) const
{
    for (int i = nominalTimeline->rowCount() - 1; i >= 0; --i)
        if (TL_Nominal_ListItem* row = nominalTimeline->row(i); row && detail::storedKeyPath(row->key()) == storedKey)
            return row->key();
    return QString();
}

void VideoDialog2016::clickedLoad()
{
    const QString fileName =
        selectFile(QStringLiteral("VideoDialog"), QStringLiteral("Tessaro Project Settings (*.tps)"), nullptr, this);
    if (fileName.isEmpty())
        return;
    SettingsStore::instance().current.clearError();
    SettingsMap fileMap;
    // Reading goes on to clear the dialog: a file that does not parse must
    // stop here, before the present key frames are lost.
    if (!fileMap.readFile(fileName)) {
        messageBoxWarning(this, QStringLiteral("Cannot load settings"),
                          QStringLiteral("StringMap is corrupt:\n") + fileMap.errorText());
        return;
    }
    fileMap.resetPrefix();
    // Stays at -1 for a file without a header, which therefore counts as old: -1 and 4 bring up
    // the question below, 5 does not.
    int release = -1;
    if (fileMap.contains(QStringLiteral("Header"))) {
        fileMap.push(QStringLiteral("Header"));
        QString headerText;
        fileMap.toText(headerText, false, true);
        FileHeader header;
        header.parse(headerText);
        release = header.getReleaseNumber();
        fileMap.pop(1);
    }
    if (release < 5
        && messageBoxQuestion(
               this, QStringLiteral("Tessaro"),
               QStringLiteral("This .tps file was saved in a previous Tessaro version.\nPossibly some data cannot be "
                              "read due to a modified syntax.\n\nHint: if the data cannot be read, open the old .tps "
                              "file in a text editor.\nRetrieve the missing values and manually enter them into the "
                              "dialog.\nThen save a new .tps file for further use.\nTry loading the file anyway?"),
               MsgYes | MsgNo, MsgYes)
               == MsgNo)
        return;
    // readFromMap uses keys relative to this command's block, so the prefix has to be set before
    // the call.
    fileMap.setPrefix(commandName());
    if (!readFromMap(fileMap))
        messageBoxWarning(this, QStringLiteral("Cannot load settings"),
                          QStringLiteral("StringMap is corrupt:\n") + fileMap.errorText());
}

void VideoDialog2016::clickedOk()
{
}

void VideoDialog2016::show()
{
    TDialog::show();
    raise();
    setVisible(true);
    // The startup settings are restored only on the first show; showing the dialog again keeps the
    // key frames that are in it.
    if (firstShow)
        clickedRestoreStartup();
    firstShow = false;
}

}  // namespace tessaro
