/*
 * Drives a list of object generators through its widgets and its settings block, and checks that
 * both tell the same story. Most of the storage tests follow one path: fill a widget, write it to
 * a SettingsMap, read that map into a fresh widget, write again and compare the two texts, so that
 * a lost or altered key shows up without naming it. Other tests act on combo boxes, check boxes
 * and buttons and then look at hidden flags, labels and row numbers. Message boxes are caught by a
 * replaced global host, which must be in place before the call that may ask something.
 */
#include "gui/generatorwidgets/TadObjectWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "generators/distributions/widgets/CoupledDistributionWidget.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"
#include "gui/generatorwidgets/BoxGeneratorWidget.h"
#include "gui/generatorwidgets/CombinedGeneratorWidget.h"
#include "gui/generatorwidgets/ConvexPolyhedronGeneratorWidget.h"
#include "gui/generatorwidgets/EllipsoidGeneratorWidget.h"
#include "gui/generatorwidgets/HollowSphereGeneratorWidget.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "gui/generatorwidgets/GeneratorSettingsWidget.h"
#include "gui/generatorwidgets/GeneratorTableWidget.h"
#include "gui/generatorwidgets/GeneratorWidgetFactory.h"
#include "gui/generatorwidgets/SphereGeneratorWidget.h"
#include "gui/generatorwidgets/PyramidGeneratorWidget.h"
#include "gui/generatorwidgets/PlanarPolyhedronGeneratorWidget.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// Answers every box with OK, as a user who accepts the offer.
class AcceptingHost : public MessageBoxHost
{
public:
    // The host is global state, so the constructor remembers the one it replaces and the
    // destructor puts it back. Several of these objects must therefore be destroyed in reverse
    // order of creation, which block scope gives.
    AcceptingHost() : m_previous(MessageBoxHost::instance()) { MessageBoxHost::install(this); }
    ~AcceptingHost() override { MessageBoxHost::install(m_previous); }
    bool canShowBox() const override { return true; }
    // Opens no window and returns at once, so a test cannot hang on a box. Only the title is kept;
    // text, kind and buttons are dropped.
    unsigned int showBox(int, QWidget*, const QString& title, const QString&, unsigned int, unsigned int,
                         bool) override
    {
        titles << title;
        return MsgOk;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}
    // Titles in the order shown. Comparing the whole list also proves how many boxes came up.
    QStringList titles;

private:
    // Not owned, and it has to outlive this object because the destructor installs it again.
    MessageBoxHost* m_previous;
};

// Gives null when the row holds another kind of settings widget. The callers dereference the
// result directly, so they may ask only for rows that they added as spheres.
SphereGeneratorWidget* sphereRow(TadObjectWidget& list, int row)
{
    return qobject_cast<SphereGeneratorWidget*>(list.settingsWidget(row));
}

// Appends one row of type 0 for each text and counts rows from 0, so the list has to be empty on
// entry. The ASSERT inside ends this helper but not the calling test, which would go on with fewer
// rows.
void setPercentages(TadObjectWidget& list, std::initializer_list<const char*> texts)
{
    int row = 0;
    for (const char* text : texts) {
        ASSERT_TRUE(list.addGenerator(0));
        list.rowWidget(row++)->percentageEdit->setText(QString::fromLatin1(text));
    }
}

TEST(TadObjectWidgetTest, ListRoundTripsAndShowsLengthsInTheUnit)
{
    // The stored length is 2.5e-5 m in all three cases and the factor turns it into the shown
    // number: 2.5e-5 * 1000 = 0.025 and 2.5e-5 * 1e6 = 25.
    struct Case
    {
        double factor;
        const char* shown;
    };
    for (int mode : {0, 1}) {
        for (const Case& c : {Case{1.0, "2.5e-05"}, Case{1000.0, "0.025"}, Case{1e6, "25"}}) {
            TadObjectWidget source(mode);
            ASSERT_TRUE(source.addGenerator(0));
            ASSERT_TRUE(source.addGenerator(0));
            ValueDistribution d;
            d.setConstant(2.5e-5);
            // The distribution is given in metres whatever unit is displayed. Row 1 is changed and
            // row 0 left alone, so mixing up the two rows would be noticed.
            sphereRow(source, 1)->diameter->setDistribution(d);
            source.rowWidget(0)->percentageEdit->setText("25");
            source.rowWidget(1)->percentageEdit->setText("75");
            source.percentageKindBox->setCurrentIndex(1);
            // Here the unit changes after the values are in, so the existing summary has to be
            // redrawn. The copy below takes the other order, unit first and values second.
            source.setUnit("u", c.factor);
            EXPECT_EQ(sphereRow(source, 1)->diameter->summaryLine->text(), c.shown);

            SettingsMap map;
            map.push("Gen");
            source.writeToMap(map);
            // Returns to the root so that the keys below can be given with their full path, and so
            // that both texts are taken from the same level.
            map.resetPrefix();
            const QString first = map.toText(true, true);
            // Percentages are stored as fractions: the text 25 becomes 0.25. Keys count generators
            // from 1 while rows count from 0, so Generator1 is row 0.
            EXPECT_DOUBLE_EQ(map.getDouble("Gen:Generator1:Probability"), 0.25);
            EXPECT_EQ(map.getString("Gen:Generator2:Type"), "SphereGenerator");

            TadObjectWidget copy(mode);
            copy.setUnit("u", c.factor);
            // The reader expects its keys relative to the current prefix, so the prefix that was
            // open while writing is entered again.
            map.push("Gen");
            QString error;
            ASSERT_TRUE(copy.readFromMap(map, error)) << error.toStdString();
            EXPECT_EQ(copy.rowWidget(0)->percentageEdit->text(), "25");
            EXPECT_EQ(sphereRow(copy, 1)->diameter->summaryLine->text(), c.shown);
            SettingsMap again;
            again.push("Gen");
            copy.writeToMap(again);
            again.resetPrefix();
            // Equal texts for all factors mean that the display unit has not leaked into the
            // stored lengths.
            EXPECT_EQ(again.toText(true, true), first) << "mode " << mode << " factor " << c.factor;
        }
    }
}

// Every solid type with a settings widget, in both solid modes and units:
// write, read into a fresh list, write again gives the same block.
TEST(TadObjectWidgetTest, EverySolidTypeRoundTrips)
{
    // The loop adds eight or more types even in mode 0, although addGenerator() without an index
    // stops at 4 rows there. The limit belongs to that call and not to adding by index.
    for (int mode : {0, 1}) {
        for (double factor : {1.0, 1000.0, 1e6}) {
            TadObjectWidget source(mode);
            QStringList built;
            for (int i = 0; i < source.generatorNames().size(); ++i) {
                // Names that the list refuses are skipped, so an index into built is a row number
                // and need not be the index in generatorNames().
                if (source.addGenerator(i))
                    built << source.generatorNames()[i];
            }
            // Without this check a list that refused every type would pass, because two empty
            // blocks are equal too.
            for (const char* name : {"SphereGenerator", "HollowSphereGenerator", "EllipsoidGenerator", "BoxGenerator", "PyramidGenerator",
                                     "PlanarPolyhedronGenerator", "ConvexPolyhedronGenerator",
                                     "CombinedGenerator"})
                EXPECT_TRUE(built.contains(name)) << name;
            source.setUnit("u", factor);
            SettingsMap map;
            source.writeToMap(map);
            // Row k is stored as Generator k + 1, so the third accepted type must appear under
            // Generator3:Type.
            for (int k = 0; k < built.size(); ++k)
                EXPECT_EQ(map.getString(QStringLiteral("Generator%1:Type").arg(k + 1)), built[k]);

            TadObjectWidget copy(mode);
            copy.setUnit("u", factor);
            QString error;
            ASSERT_TRUE(copy.readFromMap(map, error)) << error.toStdString();
            // An ASSERT, because a differing row count would make the text comparison below fail
            // with a long and unhelpful difference.
            ASSERT_EQ(copy.rowCount(), built.size());
            SettingsMap again;
            copy.writeToMap(again);
            EXPECT_EQ(again.toText(true, true), map.toText(true, true)) << "mode " << mode << " factor " << factor;
        }
    }
}

TEST(TadObjectWidgetTest, HollowSphereKeepsAChangedCentre)
{
    HollowSphereGeneratorWidget source(0);
    // Starts from the widget's own distribution and changes just the mode and the box, so the
    // remaining fields keep valid defaults.
    CenterDistribution box = source.center->getDistribution();
    box.mode = CenterDistribution::InBox;
    // Six different numbers, so that swapped bounds or axes would change the written text.
    box.setBox(1e-6, 4e-6, 2e-6, 5e-6, 3e-6, 6e-6);
    source.center->setDistribution(box);
    SettingsMap map;
    source.writeToMap(map);
    HollowSphereGeneratorWidget copy(0);
    copy.readFromMap(&map);
    EXPECT_EQ(copy.center->getDistribution().mode, CenterDistribution::InBox);
    SettingsMap again;
    copy.writeToMap(again);
    EXPECT_EQ(again.toText(true, true), map.toText(true, true));
    // Equal texts alone would also come out if both writes left the centre away, hence the search
    // for its key.
    EXPECT_NE(map.toText(true, true).indexOf("CenterDistribution"), -1);
}

TEST(TadObjectWidgetTest, CoupledLengthsReplaceTheSeparateOnes)
{
    BoxGeneratorWidget box(0);
    // isHidden() reports the widget's own hidden flag and works although the window is never
    // shown. isVisible() would be false for every child here and could tell nothing.
    EXPECT_TRUE(box.coupledInput->isHidden());
    // setChecked() emits its signal directly, so the rows have been switched by the time the next
    // line runs.
    box.coupleBox->setChecked(true);
    EXPECT_FALSE(box.coupledInput->isHidden());
    EXPECT_TRUE(box.sizeInputs[0]->isHidden());
    SettingsMap map;
    box.writeToMap(map);
    EXPECT_TRUE(map.getBool("LengthCoupling"));
    EXPECT_TRUE(map.contains("CoupledLengthDistribution"));

    // The copy is built with another constructor argument than the source, and the coupling still
    // has to come from the block.
    BoxGeneratorWidget copy(1);
    copy.readFromMap(&map);
    // Reading must both set the check box and switch the rows. A check box set with its signals
    // blocked and no further update would leave the coupled row hidden.
    EXPECT_TRUE(copy.coupleBox->isChecked());
    EXPECT_FALSE(copy.coupledInput->isHidden());
}

TEST(TadObjectWidgetTest, ConvexPolyhedronKeepsItsEnclosingObject)
{
    // Goes through the four choices of enclosing object. The index itself must survive the map,
    // and the rows must fit the index after reading, not just after a click.
    for (int index = 0; index < 4; ++index) {
        ConvexPolyhedronGeneratorWidget source(0);
        source.enclosingBox->setCurrentIndex(index);
        SettingsMap map;
        source.writeToMap(map);
        ConvexPolyhedronGeneratorWidget copy(0);
        copy.readFromMap(&map);
        EXPECT_EQ(copy.enclosingBox->currentIndex(), index);
        // The second size is shown for choices 1 and 2, the length for choice 3 alone. Choice 0
        // shows neither, as one diameter describes it.
        EXPECT_EQ(copy.sizeInputs[1]->isHidden(), index == 0 || index == 3) << index;
        EXPECT_EQ(copy.lengthInput->isHidden(), index != 3) << index;
        SettingsMap again;
        copy.writeToMap(again);
        EXPECT_EQ(again.toText(true, true), map.toText(true, true)) << index;
    }
}

// A coupled block fills only the coupled row; the separate rows keep what
// they held and their keys stay out of the block written again.
TEST(TadObjectWidgetTest, CoupledBlockLeavesTheSeparateRowsAndKeys)
{
    // This covers the reading side of coupling: the target already holds a value of its own when
    // the coupled block arrives.
    EllipsoidGeneratorWidget source(0);
    source.coupleBox->setChecked(true);
    SettingsMap map;
    source.writeToMap(map);

    EllipsoidGeneratorWidget copy(0);
    ValueDistribution kept;
    kept.setConstant(7e-6);
    // Set before reading. If the read filled the separate rows from defaults, this 7e-6 would be
    // gone.
    copy.sizeInputs[0]->setDistribution(kept);
    copy.readFromMap(&map);
    EXPECT_TRUE(copy.coupleBox->isChecked());
    EXPECT_DOUBLE_EQ(copy.sizeInputs[0]->getDistribution().value, 7e-6);
    SettingsMap again;
    copy.writeToMap(again);
    const QString text = again.toText(true, true);
    EXPECT_EQ(text, map.toText(true, true));
    EXPECT_NE(text.indexOf("CoupledDiameterDistribution"), -1);
    // A plain text search is enough, since the digit keeps these names from matching inside
    // CoupledDiameterDistribution.
    for (const char* key : {"Diameter1Distribution", "Diameter2Distribution", "Diameter3Distribution"})
        EXPECT_EQ(text.indexOf(key), -1) << key;
}

// What the widgets cannot show is written as fixed: an enclosing pyramid has
// four edges and a box no rounded corners, whatever the block held.
TEST(TadObjectWidgetTest, FixedValuesReplaceWhatTheBlockHeld)
{
    ConvexPolyhedronGeneratorWidget convex(0);
    convex.enclosingBox->setCurrentIndex(3);
    SettingsMap map;
    convex.writeToMap(map);
    // Changes the written block by hand to a value that the widget has no field for, so the 6 can
    // reach the copy only through the map.
    map.put(QStringLiteral("EnclosingObjectGenerator:NumberOfEdges"), 6);
    ConvexPolyhedronGeneratorWidget convexCopy(0);
    convexCopy.readFromMap(&map);
    // If the choice were not taken over, the copy would write the block of another enclosing
    // object and the check of the edges would mean nothing.
    ASSERT_EQ(convexCopy.enclosingBox->currentIndex(), 3);
    SettingsMap convexAgain;
    convexCopy.writeToMap(convexAgain);
    EXPECT_EQ(convexAgain.getInt(QStringLiteral("EnclosingObjectGenerator:NumberOfEdges")), 4);

    BoxGeneratorWidget box(0);
    SettingsMap boxMap;
    box.writeToMap(boxMap);
    // The same idea for the box: mode 1 and radius 1e-6 go in, and 0 and 0.0 must come out.
    boxMap.put(QStringLiteral("CornerMode"), 1);
    boxMap.put(QStringLiteral("CornerRadius"), 1e-6);
    BoxGeneratorWidget boxCopy(0);
    boxCopy.readFromMap(&boxMap);
    SettingsMap boxAgain;
    boxCopy.writeToMap(boxAgain);
    EXPECT_EQ(boxAgain.getInt(QStringLiteral("CornerMode")), 0);
    EXPECT_EQ(boxAgain.getDouble(QStringLiteral("CornerRadius")), 0.0);
}

TEST(TadObjectWidgetTest, EnclosingObjectRowsAndUnitsFollowTheChoice)
{
    ConvexPolyhedronGeneratorWidget widget(0);
    // Coupling is switched on under choice 2 and the choice then changed to 1. The coupling must
    // survive the change while its texts are replaced by those for diameters.
    widget.enclosingBox->setCurrentIndex(2);
    widget.coupleBox->setChecked(true);
    widget.enclosingBox->setCurrentIndex(1);
    EXPECT_FALSE(widget.coupledInput->isHidden());
    // With coupling on, changing the choice must not bring the separate rows back, although that
    // same step decides which of them the choice needs.
    for (ValueDistributionWidget* input : widget.sizeInputs)
        EXPECT_TRUE(input->isHidden());
    EXPECT_EQ(widget.coupleBox->text(), "Couple Diameters");
    EXPECT_EQ(widget.coupledInput->names, QStringList({"Diameter 1", "Diameter 2", "Diameter 3"}));
    EXPECT_EQ(widget.sizeInputs[2]->nameLabel->text(), "Enclosing Object Diameter 3 [m]");

    // Choice 0 has a single diameter, so there is nothing to couple. The first size row returns
    // although coupling was switched on before, and its label loses the number.
    widget.enclosingBox->setCurrentIndex(0);
    EXPECT_FALSE(widget.sizeInputs[0]->isHidden());
    EXPECT_FALSE(widget.pointCount->isHidden());
    EXPECT_EQ(widget.sizeInputs[0]->nameLabel->text(), "Enclosing Object Diameter [m]");
    // The casts give the braced list one element type. Pointers to different widget classes would
    // not let the compiler deduce it.
    for (QWidget* part : {static_cast<QWidget*>(widget.sizeInputs[1]), static_cast<QWidget*>(widget.sizeInputs[2]),
                          static_cast<QWidget*>(widget.lengthInput), static_cast<QWidget*>(widget.coupleBox),
                          static_cast<QWidget*>(widget.coupledInput), static_cast<QWidget*>(widget.orientation)})
        EXPECT_TRUE(part->isHidden());

    // Hidden inputs must follow the unit as well, since a later choice may show them: the length
    // and the coupled row are hidden here and are still relabelled. The point count has no unit
    // and keeps its label.
    widget.setUnit(1000.0, "mm");
    EXPECT_EQ(widget.sizeInputs[0]->nameLabel->text(), "Enclosing Object Diameter [mm]");
    EXPECT_EQ(widget.lengthInput->nameLabel->text(), "Enclosing Object Length [mm]");
    EXPECT_EQ(widget.coupledInput->unitFactors, QList<double>({1000.0, 1000.0, 1000.0}));
    EXPECT_EQ(widget.coupledInput->unitLabels, QStringList({"mm", "mm", "mm"}));
    EXPECT_EQ(widget.pointCount->nameLabel->text(), "Number of Random Points");

    CombinedGeneratorWidget combined(0);
    combined.setUnit(1000.0, "mm");
    // A scaling factor is a pure number, so the change to mm must leave its unit at 1.
    EXPECT_EQ(combined.scale->nameLabel->text(), "Scaling Factor [1]");
}

// Without current objects the centre cannot be drawn on them.
TEST(TadObjectWidgetTest, SolidCentresOfferCurrentObjectsOnlyWhenThereAreSome)
{
    SphereGeneratorWidget sphere(0);
    HollowSphereGeneratorWidget hollow(0);
    EllipsoidGeneratorWidget ellipsoid(0);
    BoxGeneratorWidget box(0);
    PyramidGeneratorWidget pyramid(0);
    PlanarPolyhedronGeneratorWidget planar(0);
    ConvexPolyhedronGeneratorWidget convex(0);
    // Pairs each widget with its own centre input, because the loop switches the option through
    // the common base type but has to look at the field of the concrete class.
    const std::pair<GeneratorSettingsWidget*, CenterDistributionWidget*> rows[] = {
        {&sphere, sphere.center},   {&hollow, hollow.center}, {&ellipsoid, ellipsoid.center},
        {&box, box.center},         {&pyramid, pyramid.center}, {&planar, planar.center},
        {&convex, convex.center}};
    for (const auto& [widget, centre] : rows) {
        // Adds the class name to a failure, which would otherwise not tell which of the seven
        // widgets broke.
        SCOPED_TRACE(widget->metaObject()->className());
        // Bit 2 of the mask stands for the choice that SetOCS(true) takes away. Masking leaves the
        // other bits out of the comparison: 7 & 2 is 2, while 5 & 2 is 0.
        EXPECT_EQ(centre->mask & 2, 2);
        widget->SetOCS(true);
        EXPECT_EQ(centre->mask & 2, 0);
        // Switching back must restore the choice, so SetOCS may not remove it for good.
        widget->SetOCS(false);
        EXPECT_EQ(centre->mask & 2, 2);
    }
}

TEST(TadObjectWidgetTest, AddButtonKeepsTheLimitOfTheMode)
{
    struct Case
    {
        int mode;
        int limit;
        const char* text;
    };
    // Each mode has its own limit and its own text. The rows are filled up to the limit first,
    // then one more is tried.
    for (const Case& c : {Case{0, 4, "Only 4 object types are allowed."},
                          Case{1, 14, "Only 14 object types are allowed."},
                          Case{3, 3, "Only 3 fiber types are allowed in Chartane."}}) {
        // Has to exist before the list is used, so that a box raised by addGenerator() is logged.
        BoxLog log;
        TadObjectWidget list(c.mode);
        for (int i = 0; i < c.limit; ++i)
            list.addGenerator();
        ASSERT_EQ(list.rowCount(), c.limit);
        // Reaching the limit is still silent; the message belongs to the attempt that goes beyond
        // it.
        EXPECT_TRUE(log.text().isEmpty());
        list.addGenerator();
        // The refused call must leave the table as it was and not add a row before it reports.
        EXPECT_EQ(list.rowCount(), c.limit);
        EXPECT_EQ(log.text(), BoxLog::box("Information", "Add Object Type", c.text));
    }
    TadObjectWidget list(1);
    // Valid indices run from 0 to 14, so -1 and 15 are the nearest values outside. Both are
    // refused without adding a row.
    EXPECT_EQ(list.generatorNames().size(), 15);
    EXPECT_FALSE(list.addGenerator(-1));
    EXPECT_FALSE(list.addGenerator(15));
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(TadObjectWidgetTest, PercentagesAreCheckedAndNormalisedOnRequest)
{
    {
        TadObjectWidget list(0);
        // The sum is 100.0005, which is near enough to 100 to be accepted without a question or a
        // change.
        setPercentages(list, {"50", "50.0005"});
        QString message;
        EXPECT_TRUE(list.check(message));
        EXPECT_TRUE(message.isEmpty());
    }
    {
        BoxLog log;
        TadObjectWidget list(0);
        // The sum is 90 and the offer to adjust is not accepted here. The check fails and the
        // entries stay as typed.
        setPercentages(list, {"50", "40"});
        QString message;
        EXPECT_FALSE(list.check(message));
        EXPECT_EQ(message, "Percentages do not add to to 100. Correct values.");
        EXPECT_EQ(list.rowWidget(0)->percentageEdit->text(), "50");
    }
    {
        // Same entries, but now the offer is accepted. Each value is divided by the sum and scaled
        // to 100: 50 / 90 gives 55.5556 and 40 / 90 gives 44.4444, written with six significant
        // digits.
        AcceptingHost host;
        TadObjectWidget list(0);
        setPercentages(list, {"50", "40"});
        QString message;
        EXPECT_TRUE(list.check(message));
        // One title means that the question was asked once for the list and not once for each row.
        EXPECT_EQ(host.titles, QStringList{"Create Tad"});
        EXPECT_EQ(list.rowWidget(0)->percentageEdit->text(), "55.5556");
        EXPECT_EQ(list.rowWidget(1)->percentageEdit->text(), "44.4444");
    }
    {
        // Accepting the adjustment of all-zero percentages would divide by 0.
        AcceptingHost host;
        TadObjectWidget list(0);
        setPercentages(list, {"0", "0"});
        QString message;
        // The check has to fail even though the host would accept, and the zeros must remain.
        EXPECT_FALSE(list.check(message));
        EXPECT_EQ(message, "Percentages do not add to to 100. Correct values.");
        EXPECT_EQ(list.rowWidget(0)->percentageEdit->text(), "0");
    }
    {
        TadObjectWidget list(0);
        list.percentageKindBox->setCurrentIndex(2);
        // The sum of 49 is wrong as well, yet the message names the negative entry, so signs are
        // judged before the sum. Messages count types from 1: row 1 is type 2.
        setPercentages(list, {"50", "-1"});
        QString message;
        EXPECT_FALSE(list.check(message));
        EXPECT_EQ(message, "The weight percentage of object type 2 must be positive.");
    }
    {
        TadObjectWidget list(0);
        setPercentages(list, {"100"});
        // A density of zero is tolerated until the caller declares densities required. The
        // percentage is a correct 100, so the second check can fail on the density alone.
        list.rowWidget(0)->setSpecificWeight(0.0);
        QString message;
        EXPECT_TRUE(list.check(message));
        list.setDensityRequired(true);
        EXPECT_FALSE(list.check(message));
        EXPECT_EQ(message, "The 'Density' of object type 1 must be greater zero.");
    }
}

TEST(TadObjectWidgetTest, UnknownGeneratorStopsReadingAndKeepsThePrefix)
{
    SettingsMap map;
    // The prefix stays open during the read, so the keys below lie in Block and the list has to
    // work relative to it.
    map.push("Block");
    map.put("NumberOfGenerators", 2);
    map.put("Generator1:Type", "SphereGenerator");
    map.put("Generator1:Probability", 1.0);
    // A generator name that mode 4 accepts in a later test, but that a list of mode 0 cannot
    // build.
    map.put("Generator2:Type", "ShortCircularPaperFiberGenerator");
    const QString before = map.currentPrefix();
    TadObjectWidget list(0);
    QString error;
    EXPECT_FALSE(list.readFromMap(map, error));
    EXPECT_EQ(error, "Generator number 2 could not be initialized");
    // Reading is not undone on failure: the row built before the bad entry remains, and a caller
    // that goes on has a partly filled list.
    EXPECT_EQ(list.rowCount(), 1);
    // The early return must leave the prefix as it was, or the caller's next keys would be looked
    // up inside Generator2.
    EXPECT_EQ(map.currentPrefix(), before);

    SettingsMap empty;
    // A block without a count is an empty list and no error. The row left from the failed read
    // must go, so reading replaces the rows and does not append.
    EXPECT_TRUE(list.readFromMap(empty, error));
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(TadObjectWidgetTest, RemovingARowRenumbersTheOthers)
{
    TadObjectWidget list(0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list.addGenerator(0));
    // Removes the first row, so the two behind it move up. click() runs its slots directly, and
    // the count is checked without an event loop in between.
    list.rowWidget(0)->removeButton->click();
    ASSERT_EQ(list.rowCount(), 2);
    // A row that kept its old number would speak for the wrong line of the table: the last one
    // would still claim index 2 in a table of two rows.
    EXPECT_EQ(list.rowWidget(0)->row(), 0);
    EXPECT_EQ(list.rowWidget(1)->row(), 1);
    // Clicks the row that began as number 2, which shows that its button works with the new
    // number.
    list.rowWidget(1)->removeButton->click();
    EXPECT_EQ(list.rowCount(), 1);
}

TEST(TadObjectWidgetTest, WeightPercentagesShowTheDensity)
{
    TadObjectWidget list(0);
    ASSERT_TRUE(list.addGenerator(0));
    EXPECT_TRUE(list.rowWidget(0)->densityInput->isHidden());
    // Connected after the row was added, so the count holds just what the change of kind emits.
    QSignalSpy spy(&list, &TadObjectWidget::ShowTemp);
    list.percentageKindBox->setCurrentIndex(2);
    ASSERT_EQ(spy.count(), 1);
    // The first index picks the emission, the second its argument. True goes along with densities
    // being needed.
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(list.rowWidget(0)->densityInput->isHidden());
    EXPECT_EQ(list.rowWidget(0)->percentageLabel->text(), "Weight [%]");
    // Collapsing hides it even while densities are needed.
    list.rowWidget(0)->viewButton->click();
    EXPECT_TRUE(list.rowWidget(0)->densityInput->isHidden());
    // Collapsing must also shrink the table row, not merely hide its contents.
    EXPECT_EQ(list.table->rowHeight(0), list.collapsedRowHeight);
    list.rowWidget(0)->viewButton->click();
    EXPECT_FALSE(list.rowWidget(0)->densityInput->isHidden());
    // A need that arises while the row is collapsed shows the input there.
    list.percentageKindBox->setCurrentIndex(0);
    // Kind 0 needs no density and the row is now collapsed as well, so the input is hidden for two
    // reasons. The switch to kind 2 then has to show it despite the collapse.
    list.rowWidget(0)->viewButton->click();
    EXPECT_TRUE(list.rowWidget(0)->densityInput->isHidden());
    list.percentageKindBox->setCurrentIndex(2);
    EXPECT_FALSE(list.rowWidget(0)->densityInput->isHidden());
}

// The thickness kind and the centre option reach every row, rows added later
// included, and the kind is stored with the list.
TEST(TadObjectWidgetTest, ThicknessKindAndCentreOptionReachEveryRow)
{
    TadObjectWidget list(2);
    ASSERT_TRUE(list.addGenerator(0));
    ASSERT_TRUE(list.addGenerator(1));
    // Gives null for a row that is not a fibre type, which is why the loop below asserts on it
    // before use.
    const auto fibre = [&list](int row) { return qobject_cast<BaseFiberGeneratorWidget*>(list.settingsWidget(row)); };
    list.thicknessKindBox->setCurrentIndex(1);
    // The list takes a number where a row's SetOCS takes a flag of the opposite sense: 0 removes
    // the choice from the centres and 2 brings it back.
    list.UseOCS(0);
    // Added after both settings were made, so this row receives them while it is built and not
    // through a change signal.
    ASSERT_TRUE(list.addGenerator(2));
    for (int row = 0; row < 3; ++row) {
        ASSERT_NE(fibre(row), nullptr) << row;
        // Thickness kind 1 needs a density just as weight percentages do, so the density input
        // appears without touching the percentage kind.
        EXPECT_FALSE(list.rowWidget(row)->densityInput->isHidden()) << row;
        EXPECT_EQ(fibre(row)->thicknessKind(), 1) << row;
        EXPECT_EQ(fibre(row)->center->mask & 2, 0) << row;
    }
    list.UseOCS(2);
    list.thicknessKindBox->setCurrentIndex(0);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(list.rowWidget(row)->densityInput->isHidden()) << row;
        EXPECT_EQ(fibre(row)->thicknessKind(), 0) << row;
        EXPECT_EQ(fibre(row)->center->mask & 2, 2) << row;
    }

    // Set back to 1 because the loop above ended at 0. A block with 0 could not be told from one
    // that never stored the kind.
    list.thicknessKindBox->setCurrentIndex(1);
    SettingsMap map;
    list.writeToMap(map);
    EXPECT_EQ(map.getInt("GUI:DiameterUnit"), 1);
    TadObjectWidget copy(2);
    QString error;
    ASSERT_TRUE(copy.readFromMap(map, error)) << error.toStdString();
    EXPECT_EQ(copy.thicknessKindBox->currentIndex(), 1);
    ASSERT_EQ(copy.rowCount(), 3);
    // Selecting the stored kind is not enough; the rows created by reading must also show what
    // that kind needs.
    EXPECT_FALSE(copy.rowWidget(2)->densityInput->isHidden());
}

// The row's selector offers pore (fluid), solid and porous materials, but no
// "Undefined" one: a generated type needs a real material.
TEST(TadObjectWidgetTest, RowMaterialSelectorOffersNoUndefinedMaterial)
{
    // Tries lists of three different modes, since the row builds its selector in each of them.
    for (int mode : {0, 2, 4}) {
        TadObjectWidget list(mode);
        ASSERT_TRUE(list.addGenerator(0));
        const MaterialChooserInput* chooser = list.rowWidget(0)->materialChooser;
        EXPECT_FALSE(chooser->allowUndefined) << mode;
        EXPECT_TRUE(chooser->allowPoreFluid) << mode;
        EXPECT_TRUE(chooser->allowSolid) << mode;
        EXPECT_TRUE(chooser->allowPorous) << mode;
    }
}

// Shown at its smallest, the fibre list leaves every distribution field of
// every fibre type its room: no summary runs under its edit button, and the
// thickness and orientation fields hold their longest summaries.
TEST(TadObjectWidgetTest, FibreRowsKeepTheirFieldsApartAtTheSmallestSize)
{
    TadObjectWidget list(2);
    // Adds by index, so that one list holds a row of every fibre type and one layout pass measures
    // them together.
    for (int type = 0; type < list.displayNames().size(); ++type)
        ASSERT_TRUE(list.addGenerator(type)) << list.displayNames()[type].toStdString();
    list.resize(list.minimumSize());
    list.show();
    // Geometry is settled only once the window is shown and the pending layout events have run.
    // Measured earlier, the fields would still have provisional positions.
    QCoreApplication::processEvents();
    // Compares a summary line with its edit button, whose positions are relative to their parents,
    // so both must share one. Fields hidden by the current choice have no useful geometry and are
    // skipped. A null longest text leaves out the width check.
    const auto fits = [&list](QWidget* line, QWidget* button, const QString& name, const char* longest) {
        if (!line->isVisibleTo(&list))
            return;
        // QRect::right() is the last pixel inside. A line at 10 with width 100 ends at 109, so a
        // button at 110 passes and one at 109 overlaps.
        EXPECT_LT(line->geometry().right(), button->geometry().left()) << name.toStdString();
        if (longest) {
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(QString::fromLatin1(longest)))
                << name.toStdString();
        }
    };
    for (int row = 0; row < list.rowCount(); ++row) {
        QWidget* settings = list.settingsWidget(row);
        // The column holding the settings widgets must be at least as wide as the widest of them
        // needs, otherwise the table would clip it.
        EXPECT_GE(list.table->columnWidth(2), settings->minimumSizeHint().width()) << row;
        for (ValueDistributionWidget* value : settings->findChildren<ValueDistributionWidget*>()) {
            const QString name = value->nameLabel->text();
            // Only thickness fields must hold the long distribution text. They are recognised by
            // their label, so renaming that label would silently drop the width check.
            const bool thickness = name.startsWith(QLatin1String("Diameter")) || name.startsWith(QLatin1String("Dtex"));
            fits(value->summaryLine, value->editButton, name, thickness ? "<Probability Distribution>" : nullptr);
        }
        for (OrientationDistributionWidget* orientation : settings->findChildren<OrientationDistributionWidget*>())
            fits(orientation->summaryLine, orientation->editButton, orientation->objectName(),
                 "<Anisotropic Orientation>");
    }
}

// A density that the data base gives for the row's material fixes the input
// while the temperature lies in the table; outside it the last value stays
// and may be edited again. The table leaves out the temperature a property
// starts at, so that it reads as out of range until the row's is applied.
class TadObjectDataBaseTest : public testing::DataBaseFixture
{
};

TEST_F(TadObjectDataBaseTest, DataBaseDensityFollowsTheTemperatureTable)
{
    // Two table points, 200 with 2500 and 400 with 2300. Values between them are interpolated, and
    // the row shows them divided by 1000.
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter Temperature\nSolid:Temperature 200,400\n"
                             "Solid:Density 2500,2300");
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    TadObjectWidget list(0);
    // Set before any row exists, so a row added later has to take over the list's temperature.
    list.updateTemperature(300.0);
    list.percentageKindBox->setCurrentIndex(2);
    ASSERT_TRUE(list.addGenerator(0));
    GeneratorTableWidget* row = list.rowWidget(0);
    EXPECT_FALSE(row->densityFromDataBase());
    // Without a material from the data base the row keeps its own starting density.
    EXPECT_DOUBLE_EQ(row->density(), 1.37);
    QSignalSpy changed(&list, &TadObjectWidget::materialChanged);
    row->setMaterial(glass);
    EXPECT_TRUE(row->densityFromDataBase());
    // 300 lies halfway, so 2400 / 1000 = 2.4. The tolerance allows for rounding in the
    // interpolation.
    EXPECT_NEAR(row->density(), 2.4, 1e-12);
    // At least one signal is required. The exact number is left open, as setting a material may
    // notify more than once.
    EXPECT_GE(changed.count(), 1);
    // 500 lies beyond the last point. The table is not extrapolated: 2.4 stays, but no longer
    // counts as coming from the data base.
    list.updateTemperature(500.0);
    EXPECT_FALSE(row->densityFromDataBase());
    EXPECT_NEAR(row->density(), 2.4, 1e-12);
    // 200 is the first point itself and belongs to the range, giving 2500 / 1000 = 2.5.
    list.updateTemperature(200.0);
    EXPECT_TRUE(row->densityFromDataBase());
    EXPECT_NEAR(row->density(), 2.5, 1e-12);
}

// The stored density wins over the data base in generator blocks, the data
// base over it in fibre-type blocks (their material is read after it).
TEST_F(TadObjectDataBaseTest, StoredDensityYieldsToTheDataBaseOnlyInFibreTypeBlocks)
{
    // This density does not depend on a parameter, so it applies without setting a temperature
    // first.
    addMaterial("Glass.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 2500");
    ConstituentMaterial glass;
    glass.makeSolid(QStringLiteral("Glass"));
    struct Case
    {
        int mode;
        const char* block;
        const char* count;
        const char* type;
        double density;
    };
    // Both blocks store 1.1 while the data base gives 2500 / 1000 = 2.5, so the resulting density
    // tells which source won.
    for (const Case& c : {Case{0, "Generator1", "NumberOfGenerators", "SphereGenerator", 1.1},
                          Case{4, "FiberType1", "NumberOfFiberTypes", "ShortCircularPaperFiberGenerator", 2.5}}) {
        SettingsMap map;
        // The count lies beside the blocks and not inside them, so it is written before the prefix
        // is entered.
        map.put(QString::fromLatin1(c.count), 1);
        map.push(QString::fromLatin1(c.block));
        map.put("Type", QString::fromLatin1(c.type));
        map.put("Probability", 0.25);
        map.put("SpecificWeight", 1.1);
        glass.write(map, QStringLiteral("Material"));
        // Leaves the block again, because the list itself looks for the count and the numbered
        // blocks from the root.
        map.pop(1);
        TadObjectWidget list(c.mode);
        QString error;
        ASSERT_TRUE(list.readFromMap(map, error)) << error.toStdString();
        ASSERT_EQ(list.rowCount(), 1);
        EXPECT_NEAR(list.rowWidget(0)->density(), c.density, 1e-12) << c.mode;
        EXPECT_EQ(list.rowWidget(0)->percentageEdit->text(), "25") << c.mode;
        // The material must arrive in both modes. Otherwise the stored 1.1 could win simply
        // because there was no material to look up.
        EXPECT_EQ(list.getMaterial(0), glass) << c.mode;
    }
}

TEST(TadObjectWidgetTest, IconTableNamesThePictures)
{
    // Different names may share a picture, as the two cellulose types do, and an unknown name gets
    // the default one instead of an empty path.
    const std::pair<const char*, const char*> cases[] = {
        {"SphereGenerator", ":/Sphere"},
        {"HollowSphereGenerator", ":/HollowSphere"},
        {"ShortArbitraryFiberGenerator", ":/ShortArbitrary"},
        {"InfiniteRosettaFiberGenerator", ":/RosettaCrossSection"},
        {"GeneralCurvedCelluloseFiberGenerator", ":/CelluloseCrossSection"},
        {"BundleShortEllipticalFiberGenerator", ":/EllipticalBundle"},
        {"InfiniteCellulosePaperFiberGenerator", ":/CelluloseCrossSection"},
        {"NoSuchGenerator", ":/DefaultObject"},
    };
    for (const auto& [name, icon] : cases) {
        EXPECT_EQ(generatorIcon(name), icon) << name;
        // Loads the picture from the resources, so a path that is spelled as expected but has no
        // valid SVG behind it fails as well.
        EXPECT_TRUE(QSvgRenderer(generatorIcon(name)).isValid()) << name;
    }
}

}  // namespace
}  // namespace tessaro
