/*
 * Drives VideoDialog2016 through its own methods and checks what comes out as key frame times,
 * settings maps and files. A test either calls show(), whose first call fills the dialog with key
 * frames at 0, 20 and 40 and six properties, or starts from an empty dialog and adds what it
 * needs. Tests that load a file queue the path, and the button to press if a box is expected,
 * before clickedLoad(), because the scripted dialogs hand these out during that call.
 */
#include "view/video/widgets/VideoDialog2016.h"

#include "view/video/Keyframe.h"
#include "view/video/PropertyManager.h"
#include "view/video/tests/VideoTestSupport.h"
#include "view/video/widgets/CreateVideoDialog.h"
#include "view/video/widgets/Timeline_Metric.h"
#include "view/video/widgets/Timeline_Nominal.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "gui/plots/View1D.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

namespace tessaro {
namespace {

// The helpers read the dialog in two ways that can differ in order: times() walks the key frame
// objects as the list holds them, while values() goes through keyframeMaps(), which yields them by
// time. After a key frame at 5 is inserted into 0, 20, 40, the first gives 0, 20, 40, 5, but the
// second has the value for 5 in second place.
class VideoDialog2016Test : public testing::DefaultsProjectTest
{
protected:
    // As at program start: the start-up settings fall back to the built-ins.
    void SetUp() override
    {
        // The base class sets up first, so the assignment below has the last word on the start-up
        // settings before a test builds its dialog.
        DefaultsProjectTest::SetUp();
        SettingsStore::instance().startupSettings = SettingsStore::instance().builtinDefaults;
    }

    static QList<int> times(const VideoDialog2016& dialog)
    {
        QList<int> list;
        for (Keyframe* frame : dialog.keyframes)
            list << frame->getTime();
        return list;
    }
    static QStringList values(VideoDialog2016& dialog, const QString& key)
    {
        // The key is the path inside a key frame's map, so a renderer property needs the
        // RendererData: prefix that the dialog's own property names leave out. A property of
        // several components comes back as one string, such as 3,4.
        QStringList list;
        for (const auto& map : dialog.keyframeMaps())
            list << map->getString(key);
        return list;
    }
    // The entries of a menu by text.
    static QAction* entry(QMenu* menu, const QString& text)
    {
        // Looks only at this menu's own actions, not into submenus, so a nested entry has to be
        // reached one level at a time. The first match wins, and a text that is not found gives
        // null.
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    const QString localZ = QStringLiteral("RendererData:Camera:LocalRotationZ");
};

TEST_F(VideoDialog2016Test, FirstShowTurnsOnceAboutLocalZAndGenerateVideoHandsThatOver)
{
    VideoDialog2016 dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Video Dialog"));
    EXPECT_EQ(dialog.commandName(), QStringLiteral("VideoDialog"));
    dialog.show();
    EXPECT_FALSE(dialog.firstShow);
    EXPECT_EQ(times(dialog), (QList<int>{0, 20, 40}));
    EXPECT_EQ(dialog.addedProperties.keys().size(), 6);

    QList<int> frames;
    QStringList rotations;
    QStringList modes;
    // generateVideo() blocks in a modal dialog, so the check is queued beforehand and runs from
    // that dialog's event loop. The values are copied into locals to be compared after the dialog
    // has gone, and reject() ends the loop so that generateVideo() returns.
    QTimer::singleShot(0, qApp, [&] {
        auto* create = qobject_cast<CreateVideoDialog*>(QApplication::activeModalWidget());
        if (!create)
            return;
        frames = create->frames;
        for (SettingsMap* map : create->keyFrames) {
            rotations << map->getString(localZ);
            modes << map->getString(QStringLiteral("FrameMode"));
        }
        create->reject();
    });
    dialog.generateVideo();
    // Intervals are handed over, not times: three key frames give the two gaps 20 - 0 and 40 - 20.
    EXPECT_EQ(frames, (QList<int>{20, 20}));
    EXPECT_EQ(rotations, (QStringList{"0", "360", "0"}));
    EXPECT_EQ(modes, (QStringList{"Standard", "Standard", "Standard"}));
}

TEST_F(VideoDialog2016Test, RotationAboutZAddsAFullTurnThirtyFramesAfterTheLastKeyFrame)
{
    VideoDialog2016 dialog(nullptr);
    dialog.show();
    // Uneven spacing shows that the new time is counted from the last key frame, 40 + 30 = 70, and
    // does not repeat an earlier interval.
    dialog.keyframes[1]->setTime(10);
    // The index counts key frames from 0, so only the one at 40 gets 15. The added key frame must
    // show 15 too, since the rotation changes local Z and carries the other values on.
    dialog.setPropertyValue(QStringLiteral("Camera:HDG"), 2, QStringLiteral("15"));
    dialog.ZRotation_PreDef();
    EXPECT_EQ(times(dialog), (QList<int>{0, 10, 40, 70}));
    EXPECT_EQ(values(dialog, localZ), (QStringList{"0", "360", "0", "360"}));
    EXPECT_EQ(values(dialog, QStringLiteral("RendererData:Camera:HDG")), (QStringList{"0", "0", "15", "15"}));

    dialog.clear_context();
    EXPECT_TRUE(dialog.keyframes.isEmpty());
    EXPECT_TRUE(dialog.addedProperties.isEmpty());
    // With nothing to continue from, the rotation has to supply its own start: a key frame at 0
    // besides the one at 30, and the one property that it turns.
    dialog.ZRotation_PreDef();
    EXPECT_EQ(times(dialog), (QList<int>{0, 30}));
    EXPECT_EQ(values(dialog, localZ), (QStringList{"0", "360"}));
    EXPECT_EQ(dialog.addedProperties.keys(), QStringList{QStringLiteral("Camera:LocalRotationZ")});
}

TEST_F(VideoDialog2016Test, StandardRotationTurnsAboutAllThreeAxesInNinetyFrames)
{
    VideoDialog2016 dialog(nullptr);
    // The dialog has not been shown, so there are no key frames or camera properties yet and the
    // rotation must add both.
    dialog.StdRotation_PreDef();
    EXPECT_EQ(times(dialog), (QList<int>{0, 90}));
    for (const char* axis : {"X", "Y", "Z"})
        EXPECT_EQ(values(dialog, QStringLiteral("RendererData:Camera:LocalRotation") + QLatin1String(axis)),
                  (QStringList{"0", "360"}))
            << axis;
    // The model's intervals follow the moved key frame.
    EXPECT_EQ(dialog.propertyModel->keyframeIntervals(), QList<int>{90});
}

TEST_F(VideoDialog2016Test, PropertyMenuNestsByColonAndAddingTwiceChangesNothing)
{
    VideoDialog2016 dialog(nullptr);
    QMenu* raycast = entry(dialog.addPropertyMenu, QStringLiteral("Raycast"))->menu();
    QMenu* smooth = entry(dialog.addPropertyMenu, QStringLiteral("MultiColorSmooth"))->menu();
    ASSERT_TRUE(raycast && smooth);
    QAction* clipping = entry(raycast, QStringLiteral("ClippingX"));
    ASSERT_TRUE(clipping);
    // An entry shows only the last part of its name. fullNameOf() puts the parent menu back in
    // front, which keeps the two ClippingX entries apart; a top-level entry has no parent to add.
    EXPECT_EQ(VideoDialog2016::fullNameOf(clipping), QStringLiteral("Raycast:ClippingX"));
    EXPECT_EQ(VideoDialog2016::fullNameOf(entry(smooth, QStringLiteral("ClippingX"))),
              QStringLiteral("MultiColorSmooth:ClippingX"));
    EXPECT_EQ(VideoDialog2016::fullNameOf(entry(dialog.addPropertyMenu, QStringLiteral("StructureShown"))),
              QStringLiteral("StructureShown"));

    // The name addProperty is overloaded, so the spy must pick the signal by its argument type. A
    // count of 1 after two triggers means that the second one emitted nothing.
    QSignalSpy added(&dialog, qOverload<InterpolationDescription>(&VideoDialog2016::addProperty));
    clipping->trigger();
    clipping->trigger();
    EXPECT_EQ(added.count(), 1);
    // Two components, each a property of the model.
    EXPECT_EQ(dialog.propertyModel->properties.keys(),
              (QStringList{"Raycast:ClippingX::0", "Raycast:ClippingX::1"}));
}

TEST_F(VideoDialog2016Test, ValueOfSeveralPartsSetsEachComponent)
{
    VideoDialog2016 dialog(nullptr);
    dialog.addPropertyByName(QStringLiteral("Raycast:ClippingX"));
    dialog.createKeyframe(0);
    dialog.createKeyframe(10);
    // The text is split at the comma and each part goes to the component with the matching suffix,
    // 3 to ::0 and 4 to ::1. Key frame 0 is left alone and still reads 0,0 when the components are
    // joined again.
    dialog.setPropertyValue(QStringLiteral("Raycast:ClippingX"), 1, QStringLiteral("3,4"));
    EXPECT_EQ(dialog.propertyModel->keyframeValue(QStringLiteral("Raycast:ClippingX::0"), 1), 3.0);
    EXPECT_EQ(dialog.propertyModel->keyframeValue(QStringLiteral("Raycast:ClippingX::1"), 1), 4.0);
    EXPECT_EQ(values(dialog, QStringLiteral("RendererData:Raycast:ClippingX")), (QStringList{"0,0", "3,4"}));
}

TEST_F(VideoDialog2016Test, FilePropertiesStandInTheFileBlockAndReadBack)
{
    VideoDialog2016 dialog(nullptr);
    dialog.addPropertyByName(QStringLiteral("File:TstFile"));
    dialog.createKeyframe(0);
    dialog.createKeyframe(25);
    dialog.setPropertyValue(QStringLiteral("File:TstFile"), 1, QStringLiteral("fibres.tst"));
    const auto maps = dialog.keyframeMaps();
    ASSERT_EQ(maps.size(), 2u);
    // The block name File is put in front of the full property name, which itself begins with
    // File:, hence the doubled part.
    EXPECT_EQ(maps[1]->getString("File:File:TstFile"), QStringLiteral("fibres.tst"));
    EXPECT_FALSE(maps[1]->contains("RendererData:File:TstFile"));

    SettingsMap saved;
    // The prefix pushed here stays in force for both the write and the read below, so the two meet
    // on the same keys.
    saved.push(QStringLiteral("VideoDialog"));
    ASSERT_TRUE(dialog.writeToMap(saved));
    VideoDialog2016 other(nullptr);
    ASSERT_TRUE(other.readFromMap(saved));
    EXPECT_EQ(times(other), (QList<int>{0, 25}));
    EXPECT_EQ(other.nominalTimeline->keyframeValue(QStringLiteral("File:TstFile"), 1), QStringLiteral("fibres.tst"));
}

// A nominal value holding commas (a colour's three components in the row of
// its first component, a list of material IDs) comes back whole from a
// saved file, in the row that wrote it.
TEST_F(VideoDialog2016Test, SavedFileRestoresNominalValuesThatHoldCommas)
{
    // The row key can differ from the property name: a colour has three components but a single
    // nominal row, filed under its first component, while the material list has one component and
    // its row bears the plain name.
    struct Case
    {
        const char* property;
        const char* rowKey;
        const char* value;
    };
    const Case cases[] = {
        {"BoundingBox:Color", "BoundingBox:Color::0", "255,0,128"},
        {"ArrowRenderer:MaterialIDs", "ArrowRenderer:MaterialIDs", "1,2,7"},
    };
    // Declared ahead of the dialogs, so both helpers are destroyed after them and a box shown by a
    // dialog's destructor would still be recorded.
    testing::ScriptedFileDialogs files;
    testing::RecordedBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        VideoDialog2016 dialog(nullptr);
        dialog.addPropertyByName(QString::fromLatin1(c.property));
        dialog.createKeyframe(0);
        dialog.createKeyframe(30);
        // One value without commas beside one with them: if the saved list were cut at the wrong
        // commas, the entries would shift and both checks after the load would notice.
        dialog.nominalTimeline->setKeyframeValue(QString::fromLatin1(c.rowKey), 0, QStringLiteral("9"));
        dialog.nominalTimeline->setKeyframeValue(QString::fromLatin1(c.rowKey), 1, QString::fromLatin1(c.value));
        const QString file = project + QStringLiteral("/nominal.tps");
        ASSERT_TRUE(dialog.saveSettingsFile(file));

        VideoDialog2016 other(nullptr);
        files.answers << file;
        other.clickedLoad();
        // No box at all means that the file was neither refused nor met with the question about a
        // previous version.
        EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.titles.join(',').toStdString();
        ASSERT_EQ(times(other), (QList<int>{0, 30}));
        // The parts of a colour must not come back as rows of their own.
        ASSERT_EQ(other.nominalTimeline->rowCount(), 1);
        EXPECT_EQ(other.nominalTimeline->keyframeValue(QString::fromLatin1(c.rowKey), 0), QStringLiteral("9"));
        EXPECT_EQ(other.nominalTimeline->keyframeValue(QString::fromLatin1(c.rowKey), 1), QString::fromLatin1(c.value));
        // Saved again, the key frames read as they were written.
        const auto written = dialog.keyframeMaps();
        const auto reread = other.keyframeMaps();
        ASSERT_EQ(reread.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            QString before, after;
            written[i]->toText(before, false, true);
            reread[i]->toText(after, false, true);
            EXPECT_EQ(after, before);
        }
    }
}

// The row of a colour takes over the value in force at an interpolated key
// frame, as a row of one component does.
TEST_F(VideoDialog2016Test, InterpolatedKeyFrameKeepsTheColourInForce)
{
    VideoDialog2016 dialog(nullptr);
    dialog.addPropertyByName(QStringLiteral("BoundingBox:Color"));
    dialog.addPropertyByName(QStringLiteral("StructureRenderer"));
    dialog.createKeyframe(0);
    dialog.createKeyframe(30);
    const QString colour = QStringLiteral("BoundingBox:Color::0");
    dialog.nominalTimeline->setKeyframeValue(colour, 0, QStringLiteral("255,0,128"));
    dialog.nominalTimeline->setKeyframeValue(colour, 1, QStringLiteral("1,2,3"));
    dialog.nominalTimeline->setKeyframeValue(QStringLiteral("StructureRenderer"), 0, QStringLiteral("Surface"));
    // Names and colours are not blended like numbers. The key frame at 10 takes what holds since
    // 0, here 255,0,128 and Surface, and not the 1,2,3 that starts at 30.
    dialog.metricTimeline->contextPosition = 10;
    dialog.interpolateKeyframe();
    // The list has the new key frame at its end, whereas the timeline counts by time, so index 1
    // in the checks below means frame 10.
    ASSERT_EQ(times(dialog), (QList<int>{0, 30, 10}));
    EXPECT_EQ(dialog.nominalTimeline->keyframeValue(colour, 1), QStringLiteral("255,0,128"));
    EXPECT_EQ(dialog.nominalTimeline->keyframeValue(QStringLiteral("StructureRenderer"), 1), QStringLiteral("Surface"));
}

TEST_F(VideoDialog2016Test, SavedSettingsFileRestoresTheDialogAndOlderFilesAskFirst)
{
    testing::ScriptedFileDialogs files;
    testing::RecordedBoxes boxes;
    VideoDialog2016 dialog(nullptr);
    dialog.show();
    dialog.resize(900, 640);
    // Index 2 is the key frame at 40. Moving it to 55 makes the saved times differ from those a
    // first show produces, so matching times after the load can only come from the file.
    dialog.keyframes[2]->setTime(55);
    const QString file = project + QStringLiteral("/video.tps");
    ASSERT_TRUE(dialog.saveSettingsFile(file));
    SettingsMap written;
    ASSERT_TRUE(written.readFile(file));
    EXPECT_EQ(written.getString("VideoDialog:Dialog:Height"), QStringLiteral("640"));
    EXPECT_EQ(written.getString("VideoDialog:Keyframes"), QStringLiteral("0,20,55"));

    VideoDialog2016 other(nullptr);
    files.answers << file;
    other.clickedLoad();
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.titles.join(',').toStdString();
    EXPECT_EQ(other.height(), 640);
    EXPECT_EQ(times(other), (QList<int>{0, 20, 55}));
    EXPECT_EQ(files.filters, QStringList{QStringLiteral("Tessaro Project Settings (*.tps)")});

    // A file of release 2015: the question comes first, No keeps the dialog.
    written.put(QStringLiteral("Header:Release"), QStringLiteral("2015"));
    // The times 5,6 serve as a marker: they appear in the dialog only if the load went ahead.
    written.put(QStringLiteral("VideoDialog:Keyframes"), QStringLiteral("5,6"));
    ASSERT_TRUE(written.writeFile(project + QStringLiteral("/old.tps"), true, false));
    files.answers << project + QStringLiteral("/old.tps");
    boxes.answers << MsgNo;
    other.clickedLoad();
    // The load before this one left no box, so the single title is the question. The assertion
    // also guards the two index accesses that follow.
    ASSERT_EQ(boxes.titles.size(), 1);
    EXPECT_EQ(boxes.titles[0], QStringLiteral("Tessaro"));
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("This .tps file was saved in a previous Tessaro version.")));
    EXPECT_EQ(times(other), (QList<int>{0, 20, 55}));
    files.answers << project + QStringLiteral("/old.tps");
    boxes.answers << MsgYes;
    other.clickedLoad();
    EXPECT_EQ(times(other), (QList<int>{5, 6}));
}

// A file that does not parse is refused before anything is asked or cleared.
TEST_F(VideoDialog2016Test, CorruptSettingsFileIsRefusedAndTheDialogKeepsItsKeyFrames)
{
    testing::ScriptedFileDialogs files;
    testing::RecordedBoxes boxes;
    VideoDialog2016 dialog(nullptr);
    dialog.show();
    const QString file = project + QStringLiteral("/corrupt.tps");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // If any of this text were applied before the error was found, the times 5,6 would turn up
        // in the dialog.
        out.write("<VideoDialog>\n  Keyframes 5,6\n");
    }
    files.answers << file;
    dialog.clickedLoad();
    // Exactly one title: the error is reported and no question comes with it.
    ASSERT_EQ(boxes.titles, QStringList{QStringLiteral("Cannot load settings")});
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("StringMap is corrupt:\n"))) << boxes.texts[0].toStdString();
    EXPECT_EQ(times(dialog), (QList<int>{0, 20, 40}));
    EXPECT_EQ(dialog.addedProperties.size(), 6);
}

TEST_F(VideoDialog2016Test, InterpolatedKeyFrameTakesTheValuesBetweenItsNeighbours)
{
    VideoDialog2016 dialog(nullptr);
    dialog.show();
    // The position is cut to a whole frame, not rounded, so this gives 5. Rounding to 6 would make
    // the rotation 6 / 20 * 360 = 108 instead of 90.
    dialog.metricTimeline->contextPosition = 5.9;
    dialog.interpolateKeyframe();
    EXPECT_EQ(times(dialog), (QList<int>{0, 20, 40, 5}));
    // A quarter of the way from 0 to 360.
    EXPECT_EQ(values(dialog, localZ), (QStringList{"0", "90", "360", "0"}));
    EXPECT_EQ(dialog.markerPosition, 30);

    // Overwriting puts a fresh key frame at the same time.
    dialog.contextKeyframe = dialog.keyframes[1];
    dialog.OverwriteKeyframe_context();
    EXPECT_EQ(times(dialog), (QList<int>{0, 20, 40, 5}));
    EXPECT_EQ(dialog.markerPosition, 35);
}

TEST_F(VideoDialog2016Test, PushWritesTheValuesAtTheMarkerForTheViewCommand)
{
    VideoDialog2016 dialog(nullptr);
    dialog.show();
    // Frame 30 lies halfway between 20, where the rotation is 360, and 40, where it is back at 0,
    // so 180 is expected.
    dialog.markerPositionChanged_slot(30);
    dialog.pushKeyframe();
    SettingsMap pushed;
    ASSERT_TRUE(pushed.readFile(project + QStringLiteral("/pviewstatus.tsr")));
    EXPECT_EQ(pushed.getString(localZ), QStringLiteral("180"));
    EXPECT_EQ(SettingsStore::instance().current.getString(QStringLiteral("Tessaro:Set3dViewStatus:") + localZ),
              QStringLiteral("180"));
}

TEST_F(VideoDialog2016Test, SavingWithoutKeyFramesWritesNothing)
{
    VideoDialog2016 dialog(nullptr);
    SettingsMap map;
    // The false result tells the caller that there is nothing to save, and the map must not be
    // left with a partly written block.
    EXPECT_FALSE(dialog.writeToMap(map));
    EXPECT_TRUE(map.keys(false).isEmpty());
}

TEST_F(VideoDialog2016Test, MarkerMoveOnOneTimelineReachesTheOtherOnceAndPullPlacesTheNextKeyFrame)
{
    VideoDialog2016 dialog(nullptr);
    // Gives the nominal timeline its row 0, whose dot is checked further down.
    dialog.addPropertyByName(QStringLiteral("StructureShown"));
    QSignalSpy relayed(&dialog, &VideoDialog2016::markerPositionChanged);
    dialog.metricTimeline->markerPositionChanged_slot(12.0);
    // The dialog passes the move on once; the guard ends the echo.
    EXPECT_EQ(relayed.count(), 1);
    EXPECT_EQ(dialog.markerPosition, 12);
    EXPECT_EQ(dialog.nominalTimeline->markerPosition, 12);
    EXPECT_EQ(dialog.nominalTimeline->row(0)->mainDot->position, 12.0);

    // No 3D view here: the key frame is made without a recorded state.
    dialog.pullKeyframe();
    EXPECT_EQ(times(dialog), QList<int>{12});
    EXPECT_EQ(dialog.markerPosition, 42);
    EXPECT_EQ(dialog.metricTimeline->marker->position, 42.0);
    EXPECT_EQ(dialog.nominalTimeline->keyframeValue(QStringLiteral("StructureShown"), 0), QStringLiteral("undef"));
    // Pulling from the timeline uses the context position instead of the marker, again cut to a
    // whole frame: 20.7 becomes 20.
    dialog.metricTimeline->contextPosition = 20.7;
    dialog.pullKeyframe_Timeline_Metric();
    EXPECT_EQ(times(dialog), (QList<int>{12, 20}));

    // Removing through the key frame's context menu drops it everywhere.
    dialog.contextKeyframe = dialog.keyframes[0];
    dialog.RemoveKeyframe_context();
    EXPECT_EQ(times(dialog), QList<int>{20});
    EXPECT_EQ(dialog.nominalTimeline->row(0)->entries.size(), 1);
    EXPECT_EQ(dialog.propertyModel->keyframes.size(), 1);
}

}  // namespace
}  // namespace tessaro
