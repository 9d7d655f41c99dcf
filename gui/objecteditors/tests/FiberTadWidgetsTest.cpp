/*
 * Checks the editors for straight, infinite and curved fibres by typing into their fields and
 * reading the written block back, either with the fibre object itself or with a second editor. The
 * editors show diameters in the chosen unit, while the profiles hold radii in metres and rosetta
 * amplitudes relative to the diameter, so many expected values are half or a fraction of the typed
 * ones. Fields are compared as text, so formatting and rounding count. Cross-section directions
 * are entered as a rotation from a reference perpendicular to the axis.
 */
#include "gui/objecteditors/CurvedFiberTadWidget.h"
#include "gui/objecteditors/GeneralCurvedFiberTadWidget.h"
#include "gui/objecteditors/InfiniteFiberTadWidget.h"
#include "gui/objecteditors/ShortFiberTadWidget.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/RosettaFiberProfile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using FibreTexts = std::array<std::string, 3>;

FibreTexts fibreTexts(const editorfields::Edits3& edits)
{
    return {edits[0]->text().toStdString(), edits[1]->text().toStdString(), edits[2]->text().toStdString()};
}

// Sets the components one after another, so an editor that reacts to each text sees the half-typed
// vectors in between. Changing (3e-5, 0, 0) to (0, 0, 3e-5) passes through (0, 0, 0).
void typeInto(const editorfields::Edits3& edits, const FibreTexts& values)
{
    for (int i = 0; i < 3; ++i)
        edits[i]->setText(QString::fromStdString(values[i]));
}

std::vector<std::string> sizeTexts(const ShortFiberTadWidget& w)
{
    std::vector<std::string> list;
    for (QLineEdit* edit : w.sizes)
        list.push_back(edit->text().toStdString());
    return list;
}

// A cell without an item reads as an empty string, so a test for empty text does not tell a
// missing item from a blank one.
std::string cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

template <class Widget>
std::string text(const Widget* widget)
{
    return widget->text().toStdString();
}

std::string blockOf(const SettingsMap& map)
{
    return map.toText(true, true).toStdString();
}

// What an editor wrote, read back by the object itself.
template <class Fibre, class... Args>
std::unique_ptr<Fibre> readBack(SettingsMap& map, Args... args)
{
    // The arguments go to the fibre's constructor and must match the written block. EXPECT records
    // a failed read without stopping, so the caller still gets an object and not a null pointer.
    auto fibre = std::make_unique<Fibre>(args...);
    QString errors;
    EXPECT_TRUE(fibre->readFromMap(map, errors)) << errors.toStdString();
    return fibre;
}

// The defaults are shown as diameters and stored as radii: 2e-5 becomes 1e-5. The cast to a
// reference throws if the profile is of another kind, so no null check follows it.
TEST(FiberTadWidgetsTest, DefaultShortFibresWriteTheirProfiles)
{
    ShortFiberTadWidget circular(0, "Circular");
    SettingsMap map;
    circular.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "ShortCircularFiber");
    const auto fibreHeld = readBack<FiniteFiberTAD>(map, QString("Circular"), false);
    const FiniteFiberTAD& fibre = *fibreHeld;
    EXPECT_EQ(fibre.getStartPoint(), (Vec3<double>{0, 0, 0}));
    EXPECT_EQ(fibre.getEndPoint(), (Vec3<double>{3e-5, 0, 0}));
    EXPECT_DOUBLE_EQ(dynamic_cast<const CircularFiberProfile&>(fibre.profile()).radius1(), 1e-5);
    EXPECT_EQ(fibre.endType1(), Flat);
    EXPECT_EQ(fibre.endType2(), Flat);

    ShortFiberTadWidget rosetta(0, "Rosetta");
    SettingsMap rosettaMap;
    rosetta.writeToMap(rosettaMap);
    const auto leafyHeld = readBack<FiniteFiberTAD>(rosettaMap, QString("Rosetta"), false);
    const FiniteFiberTAD& leafy = *leafyHeld;
    const auto& profile = dynamic_cast<const RosettaFiberProfile&>(leafy.profile());
    EXPECT_DOUBLE_EQ(profile.startSizes()[0], 1e-5);
    // The amplitude is stored as a share of the diameter: 0.5 of 2e-5 is 1e-5.
    EXPECT_DOUBLE_EQ(profile.startSizes()[1], 0.5);
    EXPECT_EQ(profile.numberOfLeaves(), 4);
}

// The profile name decides which of the eight size fields are shown, the label, and whether there
// is a rotation page, a count and a second rotation.
TEST(FiberTadWidgetsTest, ProfileNamesChooseTheInputsShown)
{
    struct Case
    {
        const char* profile;
        const char* shownSizes;  // 1a 1b 2a 2b 3a 3b 4a 4b
        const char* sizeLabel;
        bool rotationPage;
        bool count;
        bool second;
    };
    // A hollow fibre shows fields 1a and 3a, outer and inner diameter, and gives "10001000". The
    // fields in between stay hidden, so the position of a size does not depend on how many are
    // visible.
    const Case cases[] = {
        {"Circular", "10000000", "Diameter [m]", false, false, false},
        {"Hollow", "10001000", "Diameter [m]", false, false, false},
        {"Rectangular", "11000000", "Side Length [m]", true, false, false},
        {"Angular", "10000000", "Diameter [m]", true, true, false},
        {"Rosetta", "11000000", "Dia. and Amplitude [m]", true, true, false},
        {"Cellulose", "11001100", "Diameter [m]", true, false, false},
        {"GeneralHollow", "11001100", "Diameter [m]", false, false, false},
        {"GeneralElliptical", "11110000", "Diameter [m]", true, false, true},
        {"GeneralAngular", "11000000", "Diameter [m]", true, true, true},
        {"GeneralCellulose", "11111111", "Diameter [m]", true, false, true},
        // An unknown word is a circular fibre.
        {"Square", "10000000", "Diameter [m]", false, false, false},
    };
    for (const Case& c : cases) {
        ShortFiberTadWidget w(0, c.profile);
        std::string shown;
        // The editor itself is not shown, so isHidden is asked: it reports what the editor hid on
        // purpose.
        for (QLineEdit* edit : w.sizes)
            shown += edit->isHidden() ? '0' : '1';
        EXPECT_EQ(shown, c.shownSizes) << c.profile;
        EXPECT_EQ(w.sizeLabel->text(), c.sizeLabel) << c.profile;
        EXPECT_EQ(w.pages->count(), c.rotationPage ? 2 : 1) << c.profile;
        EXPECT_EQ(!w.count->isHidden(), c.count) << c.profile;
        EXPECT_EQ(!w.rotations[1]->isHidden(), c.second) << c.profile;
    }
    ShortFiberTadWidget angular(0, "Angular");
    EXPECT_EQ(text(angular.countLabel), "Number of Edges");
}

TEST(FiberTadWidgetsTest, ReadingShowsZeroInUnusedSizes)
{
    SettingsMap ellipse;
    // The block comes from the object and not from an editor, so reading is tested on its own.
    FiniteFiberTAD({0, 0, 0}, {1e-5, 0, 0}, Flat, Flat,
                   std::make_unique<EllipticalFiberProfile>(2e-6, 1e-6, Vec3<double>{0, 0, 1}))
        .writeToMap(ellipse);
    ShortFiberTadWidget elliptical(0, "Elliptical");
    elliptical.readFromMap(ellipse);
    // The radii 2e-6 and 1e-6 appear as diameters in the first two fields; the rest are filled
    // with 0.
    EXPECT_EQ(sizeTexts(elliptical), (std::vector<std::string>{"4e-06", "2e-06", "0", "0", "0", "0", "0", "0"}));

    SettingsMap tube;
    FiniteFiberTAD({0, 0, 0}, {1e-5, 0, 0}, Flat, Flat, std::make_unique<HollowFiberProfile>(3e-6, 1e-6))
        .writeToMap(tube);
    ShortFiberTadWidget hollow(0, "Hollow");
    hollow.readFromMap(tube);
    // The inner diameter goes to index 4, the field 3a, and not next to the outer one at index 0.
    EXPECT_EQ(sizeTexts(hollow), (std::vector<std::string>{"6e-06", "0", "0", "0", "2e-06", "0", "0", "0"}));
    // Profiles without a count show 4.
    hollow.count->setValue(9);
    hollow.readFromMap(tube);
    EXPECT_EQ(hollow.count->value(), 4);
}

TEST(FiberTadWidgetsTest, GeneralRosettaStoresAmplitudesRelativeToTheDiameter)
{
    ShortFiberTadWidget w(0, "GeneralRosetta");
    // The fields are start diameter, start amplitude, end diameter and end amplitude. The stored
    // shares are 4e-6 / 2e-5 = 0.2 and 1e-6 / 1e-5 = 0.1, and the end radius is 5e-6.
    for (auto [i, text] : {std::pair{0, "2e-5"}, {1, "4e-6"}, {2, "1e-5"}, {3, "1e-6"}})
        w.sizes[i]->setText(text);
    w.count->setValue(5);
    SettingsMap map;
    w.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "GeneralShortRosettaFiber");
    const auto fibreHeld = readBack<FiniteFiberTAD>(map, QString("Rosetta"), true);
    const FiniteFiberTAD& fibre = *fibreHeld;
    const auto& profile = dynamic_cast<const RosettaFiberProfile&>(fibre.profile());
    EXPECT_DOUBLE_EQ(profile.startSizes()[1], 0.2);
    EXPECT_DOUBLE_EQ(profile.endSizes()[1], 0.1);
    EXPECT_DOUBLE_EQ(profile.endSizes()[0], 5e-6);

    ShortFiberTadWidget copy(1, "GeneralRosetta");
    // Reading multiplies the shares by their diameters again, so the typed lengths come back.
    copy.readFromMap(map);
    const std::vector<std::string> shown = sizeTexts(copy);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4),
              (std::vector<std::string>{"2e-05", "4e-06", "1e-05", "1e-06"}));
    EXPECT_EQ(copy.count->value(), 5);

    // A zero diameter has no relative amplitude; no NaN reaches the block.
    w.sizes[0]->setText("0");
    SettingsMap zero;
    w.writeToMap(zero);
    EXPECT_FALSE(zero.toText(true, true).contains("nan", Qt::CaseInsensitive));
}

TEST(FiberTadWidgetsTest, RotationTurnsThePerpendicularAboutTheAxis)
{
    struct Case
    {
        FibreTexts point2;
        QString rotation;
        FibreTexts perpendicular;
    };
    // Along +x the reference is (0, -1, 0), so 90 degrees leads to (0, 0, -1) and 180 to (0, 1,
    // 0). Values such as -6.12323e-17 are rounding left over from the sine and cosine; as text is
    // compared, a different order of arithmetic can fail these rows.
    const Case cases[] = {
        {{"3e-5", "0", "0"}, "90", {"0", "-6.12323e-17", "-1"}},
        {{"3e-5", "0", "0"}, "180", {"0", "1", "-1.22465e-16"}},
        {{"0", "0", "1e-5"}, "0", {"0", "1", "0"}},
        {{"0", "0", "-1e-5"}, "0", {"0", "-1", "0"}},
        // Coinciding points: no axis, a zero perpendicular, never NaN.
        {{"0", "0", "0"}, "45", {"0", "0", "0"}},
    };
    for (const Case& c : cases) {
        ShortFiberTadWidget w(0, "GeneralElliptical");
        typeInto(w.point2, c.point2);
        w.rotations[0]->setText(c.rotation);
        w.rotations[1]->setText(c.rotation);
        EXPECT_EQ(fibreTexts(w.perpendiculars[0]), c.perpendicular) << c.rotation.toStdString();
        EXPECT_EQ(fibreTexts(w.perpendiculars[1]), c.perpendicular) << c.rotation.toStdString();
    }
}

TEST(FiberTadWidgetsTest, StoredPerpendicularReadsAsItsRotation)
{
    SettingsMap map;
    FiniteFiberTAD({0, 0, 0}, {3e-5, 0, 0}, Flat, Flat,
                   std::make_unique<EllipticalFiberProfile>(1e-5, 5e-6, Vec3<double>{0, 0, -1}))
        .writeToMap(map);
    ShortFiberTadWidget w(0, "Elliptical");
    QSignalSpy spy(&w, &TadSettingsWidget::objectEdited);
    w.readFromMap(map);
    // Filling the fields from a block is not an edit, so no signal may be sent although their
    // texts change.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(text(w.rotations[0]), "90");
    // The stored vector is shown as it was read. Computing it again from 90 degrees would leave a
    // rounding remainder in Y, and the block written below would differ from the one read.
    EXPECT_EQ(fibreTexts(w.perpendiculars[0]), (FibreTexts{"0", "0", "-1"}));
    SettingsMap again;
    w.writeToMap(again);
    EXPECT_EQ(blockOf(again), blockOf(map));

    // Coinciding points read with a zero reference: 90 degrees, not NaN.
    SettingsMap point;
    FiniteFiberTAD({1e-5, 0, 0}, {1e-5, 0, 0}, Flat, Flat,
                   std::make_unique<EllipticalFiberProfile>(1e-5, 5e-6, Vec3<double>{0, 1, 0}))
        .writeToMap(point);
    w.readFromMap(point);
    EXPECT_EQ(text(w.rotations[0]), "90");
}

// The two editors differ here: a short fibre keeps its rotations when an end point moves and turns
// the new reference by them, while an infinite fibre sets its rotation back to 0 when its
// direction changes.
TEST(FiberTadWidgetsTest, MovingAPointKeepsTheRotationsButADirectionResetsIt)
{
    ShortFiberTadWidget shortFibre(3, "GeneralRectangular");
    shortFibre.rotations[0]->setText("90");
    shortFibre.rotations[1]->setText("180");
    QSignalSpy spy(&shortFibre, &TadSettingsWidget::objectEdited);
    // The first component typed makes both points coincide for a moment. The rotations have to
    // survive this state without an axis.
    typeInto(shortFibre.point2, {"0", "0", "3e-5"});
    EXPECT_EQ(text(shortFibre.rotations[0]), "90");
    EXPECT_EQ(text(shortFibre.rotations[1]), "180");
    // Axis +z: reference (0, 1, 0); turned by 90 about z towards z × y = -x.
    EXPECT_EQ(fibreTexts(shortFibre.perpendiculars[0]), (FibreTexts{"-1", "6.12323e-17", "0"}));
    // Turning (0, 1, 0) by 180 degrees about z gives (0, -1, 0), apart from rounding.
    EXPECT_EQ(fibreTexts(shortFibre.perpendiculars[1]), (FibreTexts{"-1.22465e-16", "-1", "0"}));
    // Typing three components may report more than one edit, so at least one is required, and the
    // last must carry the object number 3.
    ASSERT_GE(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).toInt(), 3);

    InfiniteFiberTadWidget infinite(0, "Elliptical");
    infinite.rotation->setText("90");
    typeInto(infinite.direction, {"0", "0", "1"});
    EXPECT_EQ(text(infinite.rotation), "0");
    // With the rotation at 0 the perpendicular equals the reference for the new axis +z.
    EXPECT_EQ(fibreTexts(infinite.perpendicular), (FibreTexts{"0", "1", "0"}));
}

// The editor has one check box for both ends, so reading and writing a fibre with different ends
// makes them equal.
TEST(FiberTadWidgetsTest, EndTypesCollapseToTheFirstEnd)
{
    struct Case
    {
        int first;
        int second;
        bool checked;
        int written;
    };
    // The first end decides. A cutting plane there ticks the box and is written as rounded at both
    // ends, while flat followed by rounded becomes flat at both.
    for (const Case& c : {Case{CuttingPlane, Flat, true, Rounded}, Case{Rounded, Rounded, true, Rounded},
                          Case{Flat, Rounded, false, Flat}}) {
        SettingsMap map;
        FiniteFiberTAD({0, 0, 0}, {3e-5, 0, 0}, c.first, c.second, std::make_unique<CircularFiberProfile>(1e-5))
            .writeToMap(map);
        ShortFiberTadWidget w(0, "Circular");
        w.readFromMap(map);
        EXPECT_EQ(w.roundedEndings->isChecked(), c.checked) << c.first;
        SettingsMap again;
        w.writeToMap(again);
        const auto fibreHeld = readBack<FiniteFiberTAD>(again, QString("Circular"), false);
    const FiniteFiberTAD& fibre = *fibreHeld;
        EXPECT_EQ(fibre.endType1(), c.written);
        EXPECT_EQ(fibre.endType2(), c.written);
    }
}

TEST(FiberTadWidgetsTest, UnitChangeConvertsLengthsOnly)
{
    ShortFiberTadWidget w(0, "GeneralRosetta");
    w.rotations[0]->setText("30");
    const FibreTexts perpendicular = fibreTexts(w.perpendiculars[0]);
    QSignalSpy spy(&w, &TadSettingsWidget::objectEdited);
    // With the factor 1e6 the end point 3e-5 m reads 30 and the diameter 2e-5 reads 20. The object
    // has not changed, so no edit is reported; rotation and perpendicular are not lengths and keep
    // their texts.
    w.setUnit(1e6, "um");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(text(w.point2[0]), "30");
    EXPECT_EQ(text(w.sizes[0]), "20");
    EXPECT_EQ(text(w.sizes[5]), "5");
    EXPECT_EQ(text(w.rotations[0]), "30");
    EXPECT_EQ(fibreTexts(w.perpendiculars[0]), perpendicular);
    EXPECT_EQ(text(w.point1Label), "Point1 [um]");
    EXPECT_EQ(text(w.sizeLabel), "Dia. and Amplitude [um]");
    EXPECT_EQ(text(w.innerLabel), "Inner Diameter [um]");
    SettingsMap map;
    w.writeToMap(map);
    const auto fibreHeld = readBack<FiniteFiberTAD>(map, QString("Rosetta"), true);
    const FiniteFiberTAD& fibre = *fibreHeld;
    // The field shows 30, but the block still holds 3e-5 metres.
    EXPECT_DOUBLE_EQ(fibre.getEndPoint().x, 3e-5);

    InfiniteFiberTadWidget infinite(0, "Cellulose");
    typeInto(infinite.direction, {"0", "2", "0"});
    infinite.setUnit(1000, "mm");
    EXPECT_EQ(text(infinite.sizes[3]), "0.005");
    // A direction has no length unit, so it stays at 2 while the sizes are converted.
    EXPECT_EQ(fibreTexts(infinite.direction), (FibreTexts{"0", "2", "0"}));
    EXPECT_EQ(text(infinite.centerLabel), "Center [mm]");
}

TEST(FiberTadWidgetsTest, InfiniteAngularFibreRoundTripsWithItsCount)
{
    InfiniteFiberTadWidget w(0, "Angular");
    // An angular profile starts with three edges; the test then uses 6 so that a copy left at its
    // default would be noticed.
    EXPECT_EQ(w.count->value(), 3);
    w.count->setValue(6);
    typeInto(w.center, {"1e-5", "2e-5", "3e-5"});
    w.rotation->setText("45");
    SettingsMap map;
    w.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "InfiniteAngularFiber");

    InfiniteFiberTadWidget copy(0, "Angular");
    copy.readFromMap(map);
    EXPECT_EQ(copy.count->value(), 6);
    EXPECT_EQ(text(copy.rotation), "45");
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(blockOf(again), blockOf(map));
}

TEST(FiberTadWidgetsTest, DefaultCurvedFibreWritesThreeSegments)
{
    CurvedFiberTadWidget w(0, "Circular");
    SettingsMap map;
    w.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "CurvedCircularFiber");
    const auto fibreHeld = readBack<CurvedFiberTAD>(map, QString("Circular"));
    const CurvedFiberTAD& fibre = *fibreHeld;
    // Four points make three segments, and the ends are flat by default.
    const std::vector<Vec3<double>> expected = {{0, 0, 0}, {2.5e-5, 0, 0}, {5e-5, 1e-5, 0}, {7.5e-5, 2e-5, 1e-5}};
    EXPECT_EQ(fibre.getPoints(), expected);
    EXPECT_DOUBLE_EQ(dynamic_cast<const CircularFiberProfile&>(fibre.profile()).radius1(), 1e-5);
    EXPECT_EQ(fibre.endType1(), Flat);
    EXPECT_EQ(fibre.endType2(), Flat);
}

TEST(FiberTadWidgetsTest, MorePointsAddRowsOfZeros)
{
    CurvedFiberTadWidget curved(0, "Circular");
    curved.numberOfPoints->setValue(5);
    ASSERT_EQ(curved.points->rowCount(), 5);
    EXPECT_EQ(curved.points->verticalHeaderItem(4)->text(), "Point 5");
    SettingsMap map;
    curved.writeToMap(map);
    // The number of segments is one less than the number of points: 5 points give 4. The added
    // point is written as zeros.
    EXPECT_EQ(map.getInt("NumberOfSegments"), 4);
    EXPECT_EQ(map.getVec3("Point5"), (Vec3<double>{0, 0, 0}));

    GeneralCurvedFiberTadWidget general(0, "Elliptical");
    general.numberOfPoints->setValue(5);
    // The tables with one row per segment follow the number of points, with one row fewer: 4 rows
    // for 5 points and 1 row for 2. New size cells read as empty text.
    EXPECT_EQ(general.segments->rowCount(), 4);
    EXPECT_EQ(general.perpendiculars->rowCount(), 4);
    EXPECT_EQ(general.segments->verticalHeaderItem(3)->text(), "Seg. 4");
    EXPECT_EQ(cell(general.segments, 3, 0), "");
    general.numberOfPoints->setValue(2);
    EXPECT_EQ(general.segments->rowCount(), 1);
}

TEST(FiberTadWidgetsTest, GeneralCurvedRosettaSegmentRow)
{
    GeneralCurvedFiberTadWidget w(0, "Rosetta");
    // The columns hold both diameters first and then both amplitudes, unlike the short fibre's
    // fields, where each amplitude follows its diameter.
    EXPECT_EQ(w.segments->columnCount(), 4);
    EXPECT_EQ(w.segments->horizontalHeaderItem(2)->text(), "Amplitude 1 [m]");
    EXPECT_EQ(w.pages->count(), 4);
    for (int c = 0; c < 4; ++c)
        w.segments->item(1, c)->setText(QStringList{"2e-5", "1e-5", "4e-6", "2e-6"}[c]);
    SettingsMap map;
    w.writeToMap(map);
    EXPECT_EQ(map.getString("Type"), "GeneralCurvedRosettaFiber");
    const auto fibreHeld = readBack<GeneralFiberTAD>(map, QString("Rosetta"));
    const GeneralFiberTAD& fibre = *fibreHeld;
    ASSERT_EQ(fibre.numberOfSegments(), 3);
    const auto& profile = dynamic_cast<const RosettaFiberProfile&>(fibre.segment(1).profile());
    // Row 1 is the second segment. The diameters 2e-5 and 1e-5 become the radii 1e-5 and 5e-6, and
    // the amplitudes become 4e-6 / 2e-5 and 2e-6 / 1e-5, both 0.2.
    EXPECT_DOUBLE_EQ(profile.startSizes()[0], 1e-5);
    EXPECT_DOUBLE_EQ(profile.endSizes()[0], 5e-6);
    EXPECT_DOUBLE_EQ(profile.startSizes()[1], 0.2);
    EXPECT_DOUBLE_EQ(profile.endSizes()[1], 0.2);

    GeneralCurvedFiberTadWidget copy(0, "Rosetta");
    copy.readFromMap(map);
    EXPECT_EQ(cell(copy.segments, 1, 2), "4e-06");
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(blockOf(again), blockOf(map));

    GeneralCurvedFiberTadWidget round(0, "Hollow");
    // A hollow profile has one page fewer than the rosetta's four.
    EXPECT_EQ(round.pages->count(), 3);
}

TEST(FiberTadWidgetsTest, CurvedUnitChangeScalesPointsAndDiametersNotPerpendiculars)
{
    GeneralCurvedFiberTadWidget general(0, "Rectangular");
    SettingsMap map;
    general.writeToMap(map);
    // The editor reads its own block first, so the unit change is applied to values that came from
    // a map.
    general.readFromMap(map);
    general.setUnit(1e6, "um");
    EXPECT_EQ(cell(general.points, 1, 0), "25");
    EXPECT_EQ(cell(general.segments, 0, 3), "10");
    // Perpendiculars are directions and keep their numbers, while points and side lengths are
    // multiplied by 1e6.
    EXPECT_EQ(cell(general.perpendiculars, 2, 1), "1");
    EXPECT_EQ(general.points->horizontalHeaderItem(0)->text(), "X [um]");
    EXPECT_EQ(general.segments->horizontalHeaderItem(0)->text(), "Side Len. 1 [um]");
    SettingsMap again;
    general.writeToMap(again);
    EXPECT_EQ(blockOf(again), blockOf(map));

    CurvedFiberTadWidget curved(0, "Rosetta");
    curved.setUnit(1e6, "um");
    EXPECT_EQ(cell(curved.points, 3, 2), "10");
    EXPECT_EQ(text(curved.sizes[1]), "10");
    EXPECT_EQ(text(curved.sizeLabel), "Dia. and Amplitude [um]");
}

TEST(FiberTadWidgetsTest, CurvedRotationIsMeasuredAboutTheFirstSegment)
{
    CurvedFiberTadWidget source(0, "Elliptical");
    SettingsMap map;
    source.writeToMap(map);
    CurvedFiberTadWidget w(0, "Elliptical");
    w.readFromMap(map);
    // The first segment runs along +x, and (0, -1, 0) is the reference for that axis.
    EXPECT_EQ(w.reference, (Vec3<double>{0, -1, 0}));
    EXPECT_EQ(text(w.rotation), "0");
    w.rotation->setText("90");
    EXPECT_EQ(fibreTexts(w.perpendicular), (FibreTexts{"0", "-6.12323e-17", "-1"}));
    // Editing points leaves the reference alone.
    w.points->item(1, 0)->setText("0");
    w.points->item(1, 2)->setText("1e-5");
    // The first segment now runs along +z, for which a newly computed reference would be (0, 1,
    // 0).
    EXPECT_EQ(w.reference, (Vec3<double>{0, -1, 0}));
}

TEST(FiberTadWidgetsTest, OnePointCurvedFibreHasNoSegmentsAndNoNaN)
{
    CurvedFiberTadWidget w(0, "Rectangular");
    w.numberOfPoints->setValue(1);
    w.rotation->setText("30");
    // A single point gives no segment and so no axis; the perpendicular is zero whatever rotation
    // is typed.
    EXPECT_EQ(fibreTexts(w.perpendicular), (FibreTexts{"0", "0", "0"}));
    SettingsMap map;
    w.writeToMap(map);
    EXPECT_EQ(map.getInt("NumberOfSegments"), 0);

    CurvedFiberTadWidget copy(0, "Rectangular");
    copy.readFromMap(map);
    EXPECT_EQ(copy.points->rowCount(), 1);
    EXPECT_EQ(copy.numberOfPoints->value(), 1);
    // The block holds the perpendicular and not the typed angle, so the 30 is lost: a zero
    // perpendicular reads as 90 degrees.
    EXPECT_EQ(text(copy.rotation), "90");
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(blockOf(again), blockOf(map));
}

TEST(FiberTadWidgetsTest, CurvedEditsReportTheObject)
{
    CurvedFiberTadWidget curved(7, "Circular");
    QSignalSpy spy(&curved, &TadSettingsWidget::objectEdited);
    curved.points->item(0, 0)->setText("1e-6");
    curved.roundedEndings->setChecked(true);
    // Each of the two changes, a point cell and the check box, reports exactly once.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 7);

    GeneralCurvedFiberTadWidget general(8, "Circular");
    QSignalSpy generalSpy(&general, &TadSettingsWidget::objectEdited);
    general.segments->item(0, 0)->setText("2e-5");
    general.count->setValue(5);
    EXPECT_EQ(generalSpy.count(), 2);
    SettingsMap map;
    // Reading an empty map resets widgets but must not count as an edit, so the number of signals
    // stays at 2.
    general.readFromMap(map);
    EXPECT_EQ(generalSpy.count(), 2);
}

}  // namespace
}  // namespace tessaro
