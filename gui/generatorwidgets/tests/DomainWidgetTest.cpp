/*
 * Tests the widget that edits a domain: voxel counts, voxel length, origin, periodicity, matrix
 * material and overlap handling. Values enter through the setters, readFromMap(), setDomain() or
 * useCurrentStructure() and leave through writeToMap(), getDomain() and check(), in metres
 * whatever unit is shown. An input that is fixed gives way to a read-only mirror, so many tests
 * ask which of the two is visible. The structure in TS and the data base are shared with the
 * widget, and the fixture sets both up before it builds one.
 */
#include "gui/generatorwidgets/DomainWidget.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/UintInput.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/objects/Domain.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// Each test has a data base of its own with a solid of constant density, one
// with a density table over 0..100 degC and one without density.
class DomainWidgetTest : public testing::DataBaseFixture
{
protected:
    // The order matters: materials and an empty TS come first, because the widget takes densities
    // and the current structure from them. The widget is shown at the end, since isVisible() is
    // false for each child of a window that is not shown.
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        addMaterial("Steel.txt", "Type Solid\nSolid:Parameter None\nSolid:Density 7850");
        addMaterial("Wax.txt", "Type Solid\nSolid:Temperature 0,100\nSolid:Density 1000,800");
        addMaterial("Stone.txt", "Type Solid");
        addMaterial("Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1000\nFlow:Viscosity 0.001");
        // Message boxes print and take their default answer.
        Config::instance().setMode(false, false);
        TS::instance().deleteVG();
        TS::instance().clearTAD();
        widget = std::make_unique<DomainWidget>(true, true);
        widget->show();
    }
    // The widget goes first, so that it is not left alive while the structure and the data base
    // below it are taken away.
    void TearDown() override
    {
        widget.reset();
        TS::instance().deleteVG();
        TS::instance().clearTAD();
        DataBaseFixture::TearDown();
    }

    static ConstituentMaterial solid(const QString& name)
    {
        ConstituentMaterial m;
        m.makeSolid(name);
        return m;
    }
    static ConstituentMaterial fluid(const QString& name)
    {
        ConstituentMaterial m;
        m.makeFluid(name);
        return m;
    }
    // A function that returns a value cannot use the ASSERT macros, so a text that does not parse
    // is reported and the test goes on with the map as it is.
    static SettingsMap block(const QString& text)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(text));
        return map;
    }
    // Two maps are compared as text, which covers each key without naming it.
    static QString text(SettingsMap& map)
    {
        QString out;
        map.toText(out, true, false);
        return out;
    }

    // Held by pointer because it can be built only after the data base is filled and must be
    // destroyed before the fixture is.
    std::unique_ptr<DomainWidget> widget;
};

TEST_F(DomainWidgetTest, WritesEveryRowOfTheDomainBlockAndReadsItBack)
{
    // Counts and origins differ from axis to axis, so that a mix-up of two axes would show.
    widget->setVoxelCounts(10, 20, 30);
    widget->setVoxelLength(2e-6);
    widget->setOrigin(-1e-5, 2e-5, 3e-5);
    widget->setPeriodic(true, false, true);
    widget->setMatrixMaterial(fluid("Water"));
    widget->setOverlapMode(3);
    widget->setOverlapMaterialID(5);
    widget->setHollowMaterialID(7);
    // Set after the material, since a change of material can fill in the density by itself.
    widget->matrixDensity->setValue(1.5);

    SettingsMap map;
    ASSERT_TRUE(widget->writeToMap(map));
    // The density lies beside the Domain block and not in it, so it is read before the prefix is
    // pushed.
    EXPECT_DOUBLE_EQ(map.getDouble("MatrixDensity"), 1.5);
    map.push("Domain");
    EXPECT_TRUE(map.getBool("PeriodicX"));
    EXPECT_FALSE(map.getBool("PeriodicY"));
    EXPECT_TRUE(map.getBool("PeriodicZ"));
    EXPECT_DOUBLE_EQ(map.getDouble("OriginX"), -1e-5);
    EXPECT_DOUBLE_EQ(map.getDouble("OriginY"), 2e-5);
    EXPECT_DOUBLE_EQ(map.getDouble("OriginZ"), 3e-5);
    EXPECT_DOUBLE_EQ(map.getDouble("VoxelLength"), 2e-6);
    // The widget holds counts, so it writes them with the mode that goes with them and leaves the
    // lengths to be derived.
    EXPECT_EQ(map.getString("DomainMode"), "VoxelNumber");
    EXPECT_EQ(map.getInt("NX"), 10);
    EXPECT_EQ(map.getInt("NY"), 20);
    EXPECT_EQ(map.getInt("NZ"), 30);
    EXPECT_EQ(map.getString("Material:Name"), "Water");
    EXPECT_EQ(map.getString("Material:Type"), "Fluid");
    EXPECT_EQ(map.getString("OverlapMode"), "GivenMaterial");
    EXPECT_EQ(map.getInt("OverlapMaterialID"), 5);
    EXPECT_EQ(map.getInt("HollowMaterialID"), 7);
    // Back to the top level, because readFromMap() looks for the Domain block from there.
    map.pop(1);

    DomainWidget other(true, true);
    ASSERT_TRUE(other.readFromMap(map));
    EXPECT_EQ(other.nx->value(), 10);
    EXPECT_EQ(other.nz->value(), 30);
    EXPECT_DOUBLE_EQ(other.getOrigin(0), -1e-5);
    EXPECT_TRUE(other.periodicZ->isChecked());
    EXPECT_EQ(other.getMatrixMaterial(), fluid("Water"));
    EXPECT_EQ(other.getOverlapMode(), 3);
    EXPECT_EQ(other.getOverlapMaterialID(), 5);
    EXPECT_EQ(other.getHollowMaterialID(), 7);
    EXPECT_DOUBLE_EQ(other.matrixDensity->getValue(), 1.5);
    // 20 voxels of 2e-6 m are 4e-5 m; the label must be brought up to date by reading too, not
    // just by typing.
    EXPECT_EQ(other.sizeLabels[1]->text(), lengthToText(4e-5));
    SettingsMap again;
    other.writeToMap(again);
    // Writing what was read must give the same text, which also covers rows that were not checked
    // one by one above.
    EXPECT_EQ(text(again), text(map));

    // Only the given-material mode writes its ID.
    other.setOverlapMode(1);
    SettingsMap newMaterial;
    other.writeToMap(newMaterial);
    EXPECT_EQ(newMaterial.getString("Domain:OverlapMode"), "NewMaterial");
    EXPECT_FALSE(newMaterial.contains("Domain:OverlapMaterialID"));
}

TEST_F(DomainWidgetTest, ReadsCountsOfALengthBlockAndDefaultsOfAnEmptyMap)
{
    SettingsMap lengths = block("<Domain>\nDomainMode Length\nLengthX 1.5e-4\nLengthY 2.5e-6\nLengthZ 1e-6\n"
                                "VoxelLength 1e-6\nOverlapMode OverlapMaterial\n</Domain>\n");
    widget->readFromMap(lengths);
    // The widget has no inputs for lengths, so they are turned into counts with the voxel length:
    // 1.5e-4 / 1e-6 = 150, and 2.5 becomes 3.
    EXPECT_EQ(widget->nx->value(), 150);
    EXPECT_EQ(widget->ny->value(), 3);  // halves round away from zero
    EXPECT_EQ(widget->nz->value(), 1);

    SettingsMap empty;
    widget->readFromMap(empty);
    // A missing key gives the default and does not keep the 150 read before.
    EXPECT_EQ(widget->nx->value(), 0);
    EXPECT_EQ(widget->getOverlapMode(), 0);
    // check() appends to the text it is given, so a caller can put its own heading in front.
    QString message = "Domain: ";
    EXPECT_FALSE(widget->check(message));
    EXPECT_EQ(message, "Domain: Domain dimensions must be larger than 0");
}

TEST_F(DomainWidgetTest, ChecksAppendTheDomainsMessage)
{
    struct Case
    {
        unsigned n;
        double h;
        QString solidName;
        const char* message;
    };
    // The first case is valid and each of the others breaks one thing, so its message cannot come
    // from another rule. A voxel length of 0 counts as not positive.
    const Case cases[] = {
        {4, 1e-6, "Undefined", ""},
        {0, 1e-6, "Undefined", "Domain dimensions must be larger than 0"},
        {4, 0.0, "Undefined", "Voxel length must be positive."},
        {4, -1e-6, "Undefined", "Voxel length must be positive."},
        {4, 1e-6, "", "No 'Solid' material specified."},
    };
    for (const Case& c : cases) {
        ConstituentMaterial matrix = fluid("Air");
        matrix.solidName = c.solidName;
        // Only the x count changes, as one count of 0 is enough to make the domain invalid.
        widget->setVoxelCounts(c.n, 4, 4);
        widget->setVoxelLength(c.h);
        widget->setMatrixMaterial(matrix);
        QString message = "before\n";
        EXPECT_EQ(widget->check(message), QString(c.message).isEmpty()) << c.message;
        // What stood in the message must survive, and a check that passes adds nothing to it.
        EXPECT_EQ(message, QString("before\n") + c.message);
    }
}

TEST_F(DomainWidgetTest, UnitChangesTheShownLengthsButNotTheWrittenMetres)
{
    widget->setVoxelLength(2e-6);
    widget->setOrigin(-5e-6, 0.0, 1e-6);
    // The factor converts metres to the shown unit: 2e-6 x 1e6 shows as 2 and -5e-6 as -5.
    widget->setUnit(micrometreText(), 1e6);
    EXPECT_EQ(widget->voxelLengthInput->text(), "2");
    EXPECT_EQ(widget->originX->text(), "-5");
    EXPECT_EQ(widget->voxelLengthInput->label->text(), "Voxel Length [" + micrometreText() + "]");
    // The cast reaches QLineEdit's own setText(), so the 3 arrives like typed text in the shown
    // unit and stands for 3 / 1e6 = 3e-6 m.
    static_cast<QLineEdit*>(widget->voxelLengthInput)->setText("3");
    SettingsMap map;
    widget->writeToMap(map);
    EXPECT_DOUBLE_EQ(map.getDouble("Domain:VoxelLength"), 3e-6);
    // The origin was not touched after the change of unit, so it must come out as the same number
    // of metres that went in.
    EXPECT_DOUBLE_EQ(map.getDouble("Domain:OriginX"), -5e-6);
    EXPECT_DOUBLE_EQ(map.getDouble("Domain:OriginZ"), 1e-6);

    // The typed value is the one converted back, which shows that the widget kept 3e-6 m and not
    // the former 2e-6.
    widget->setUnit("m", 1.0);
    EXPECT_EQ(widget->voxelLengthInput->text(), "3e-06");
    EXPECT_EQ(widget->originX->text(), "-5e-06");
}

TEST_F(DomainWidgetTest, VoxelUnitShowsTheVoxelLengthReadOnlyInMetres)
{
    widget->setVoxelLength(2e-6);
    // The factor is one over the voxel length. Measured in voxels the voxel length would read 1
    // whatever its size, so it is shown separately in metres and cannot be edited.
    widget->setUnit("Voxel", 1.0 / 2e-6);
    EXPECT_TRUE(widget->unitIsVoxel);
    EXPECT_FALSE(widget->voxelLengthInput->isVisible());
    EXPECT_TRUE(widget->voxelLengthShown->mirror->isVisible());
    EXPECT_EQ(widget->voxelLengthShown->mirror->text(), "2e-06");
    EXPECT_EQ(widget->voxelLengthShown->label->text(), "Voxel Length [m]");

    // The voxel length fixed meanwhile stays fixed when the unit comes back.
    widget->setInputModes(false, false, false, true, false, false);
    // The fourth flag fixes the voxel length. Under the voxel unit its input is hidden already, so
    // the flag has to be remembered until the unit changes.
    EXPECT_FALSE(widget->voxelLengthInput->isVisible());
    widget->setUnit("m", 1.0);
    EXPECT_FALSE(widget->unitIsVoxel);
    EXPECT_FALSE(widget->voxelLengthShown->label->isVisible());
    EXPECT_FALSE(widget->voxelLengthInput->isVisible());
    // The mirror takes the place of the input, as the flag set under the other unit still holds.
    EXPECT_TRUE(widget->voxelLengthInput->mirror->isVisible());
    widget->setInputModes(false, false, false, false, false, false);
    // Setting the same unit again must leave the released input editable.
    widget->setUnit("m", 1.0);
    EXPECT_TRUE(widget->voxelLengthInput->isVisible());
}

TEST_F(DomainWidgetTest, CenterButtonCentresTheDomainAndSizesFollowTheInputs)
{
    widget->setVoxelCounts(100, 10, 1);
    widget->setVoxelLength(1e-6);
    widget->centerButton->click();
    // The origin becomes minus half the size: 100 x 1e-6 / 2 = 5e-5 in x, and a single voxel in z
    // gives 5e-7.
    EXPECT_DOUBLE_EQ(widget->getOrigin(0), -5e-5);
    EXPECT_DOUBLE_EQ(widget->getOrigin(1), -5e-6);
    EXPECT_DOUBLE_EQ(widget->getOrigin(2), -5e-7);
    EXPECT_EQ(widget->sizeLabels[0]->text(), lengthToText(1e-4));

    widget->nx->setValue(50);
    // 50 x 1e-6 m; the label follows the count without a call from outside.
    EXPECT_EQ(widget->sizeLabels[0]->text(), lengthToText(5e-5));

    double emitted = 0.0;
    // The connection is direct, so the local variable is filled by the time setText() returns.
    QObject::connect(widget.get(), &DomainWidget::voxelLength, [&](double h) { emitted = h; });
    static_cast<QLineEdit*>(widget->voxelLengthInput)->setText("2e-06");
    EXPECT_DOUBLE_EQ(emitted, 2e-6);

    // The second flag fixes the origin. The button would change the origin, so it has to disappear
    // along with the editable inputs.
    widget->setInputModes(false, true, false, false, false, false);
    EXPECT_FALSE(widget->centerButton->isVisible());
    widget->setInputModes(false, false, false, false, false, false);
    EXPECT_TRUE(widget->centerButton->isVisible());
}

TEST_F(DomainWidgetTest, OptionalRowsAreHiddenUntilTheHostShowsThem)
{
    // The widget itself is shown here, so an invisible row was hidden by the widget and not by its
    // parent.
    EXPECT_FALSE(widget->matrixMaterial->isVisible());
    EXPECT_FALSE(widget->matrixDensity->isVisible());
    EXPECT_FALSE(widget->overlapMode->isVisible());
    EXPECT_FALSE(widget->overlapMaterialID->isVisible());
    EXPECT_FALSE(widget->hollowMaterialID->isVisible());
    EXPECT_FALSE(widget->voxelLengthShown->isVisible());
    EXPECT_TRUE(widget->nx->isVisible());
    EXPECT_TRUE(widget->periodicX->isVisible());

    widget->setOverlapVisible(true);
    EXPECT_TRUE(widget->overlapMode->isVisible());
    // Showing the overlap rows is not enough for the ID: it also needs mode 3, the mode whose ID
    // is written to the block.
    EXPECT_FALSE(widget->overlapMaterialID->isVisible());
    widget->setOverlapMode(3);
    EXPECT_TRUE(widget->overlapMaterialID->isVisible());
    widget->setOverlapMode(2);
    EXPECT_FALSE(widget->overlapMaterialID->isVisible());
    widget->setOverlapMode(3);
    widget->setInputModes(false, false, false, false, false, true);
    // The sixth flag makes the overlap rows read-only. They stay on show through their mirrors,
    // the ID included as the mode is still 3.
    EXPECT_TRUE(widget->overlapMode->mirror->isVisible());
    EXPECT_TRUE(widget->overlapMaterialID->mirror->isVisible());
    widget->setInputModes(false, false, false, false, false, false);
    EXPECT_TRUE(widget->overlapMaterialID->isVisible());
    widget->setOverlapVisible(false);
    EXPECT_FALSE(widget->overlapMode->isVisible());
    EXPECT_FALSE(widget->overlapMaterialID->isVisible());
    // The mode is still 3, so the slot would show the ID row if it looked at the mode alone; it
    // has to respect that the host hid the overlap rows.
    widget->ovModeChanged();
    EXPECT_FALSE(widget->overlapMaterialID->isVisible());

    widget->setHollowMaterialVisible(true);
    EXPECT_TRUE(widget->hollowMaterialID->isVisible());
    widget->setHollowMaterialVisible(false);
    EXPECT_FALSE(widget->hollowMaterialID->isVisible());

    widget->setInputModes(false, false, true, false, false, false);
    // The counts are fixed at this point, so the mirror is what would be on show. Hiding z must
    // take the input, the mirror and the size label together.
    widget->setNZVisible(false);
    EXPECT_FALSE(widget->nz->isVisible());
    EXPECT_FALSE(widget->nz->mirror->isVisible());
    EXPECT_FALSE(widget->sizeLabels[2]->isVisible());
    // The counts are released while z is hidden, so showing it afterwards has to bring back the
    // input and not the mirror.
    widget->setInputModes(false, false, false, false, false, false);
    widget->setNZVisible(true);
    EXPECT_TRUE(widget->nz->isVisible());

    // Periodicity can be fixed axis by axis: x and z turn into mirrors while y stays editable.
    widget->setPeriodicFixed(true, false, true);
    EXPECT_TRUE(widget->periodicX->mirror->isVisible());
    EXPECT_TRUE(widget->periodicY->isVisible());
    EXPECT_TRUE(widget->periodicZ->mirror->isVisible());

    int announced = 0;
    // Counts the announcements, so that a missing signal and a doubled one both fail below.
    QObject::connect(widget.get(), &DomainWidget::materialChanged, [&](const ConstituentMaterial&) { ++announced; });
    widget->setMaterialChooserVisible(true);
    EXPECT_TRUE(widget->materialChooserShown);
    EXPECT_TRUE(widget->matrixMaterial->isVisible());
    // Showing the chooser announces the present material once, so a host learns of it without a
    // change by the user.
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(widget->matrixDensity->isVisible());  // the density row waits for showDensity
    widget->setMaterialChooserVisible(false);
    EXPECT_FALSE(widget->matrixMaterial->isVisible());
}

TEST_F(DomainWidgetTest, DensityComesFromTheDataBaseOrIsEntered)
{
    widget->setMaterialChooserVisible(true);
    widget->showDensity(true);

    widget->setMatrixMaterial(solid("Steel"));
    // The data base holds 7850 and the widget shows a thousandth of it. A density that comes from
    // the data base cannot be edited, hence the mirror.
    EXPECT_EQ(widget->matrixDensity->mirror->text(), "7.85");
    EXPECT_TRUE(widget->matrixDensity->mirror->isVisible());
    EXPECT_FALSE(widget->matrixDensity->isVisible());

    widget->setMatrixMaterial(solid("Wax"));  // table over temperature, at 20 degC
    // Interpolated between 1000 at 0 degrees and 800 at 100: at 20 degrees 1000 - 0.2 x 200 = 960,
    // shown as 0.96.
    EXPECT_DOUBLE_EQ(widget->matrixDensity->getValue(), 0.96);
    widget->updateMatrixDensity(50.0);
    // Halfway through the table the density is 900; the row stays read-only because the data base
    // still supplies the value.
    EXPECT_DOUBLE_EQ(widget->matrixDensity->getValue(), 0.9);
    EXPECT_TRUE(widget->matrixDensity->mirror->isVisible());
    widget->updateMatrixDensity(150.0);  // outside the table: the user enters it
    // There is no extrapolation beyond 100 degrees: the value drops to 0 and the input opens.
    EXPECT_DOUBLE_EQ(widget->matrixDensity->getValue(), 0.0);
    EXPECT_TRUE(widget->matrixDensity->isVisible());

    // The temperature goes back into the range of the table, so that the input opens for Stone
    // because of its missing density alone.
    widget->updateMatrixDensity(20.0);
    widget->setMatrixMaterial(solid("Stone"));
    EXPECT_TRUE(widget->matrixDensity->isVisible());
    EXPECT_DOUBLE_EQ(widget->matrixDensity->getValue(), 0.0);
    // Valid counts and a valid voxel length, so that check() has nothing but the density to
    // refuse.
    widget->setVoxelCounts(4, 4, 4);
    widget->setVoxelLength(1e-6);
    QString message = "Domain: ";
    EXPECT_FALSE(widget->check(message));
    EXPECT_EQ(message, "Domain: 'Matrix Density' must be > 0");
    // An entered value above 0 is enough for a solid whose density the data base does not know.
    widget->matrixDensity->setValue(2.6);
    message.clear();
    EXPECT_TRUE(widget->check(message)) << message.toStdString();

    // A pore never runs the density check; a hidden density is not checked.
    widget->setMatrixMaterial(fluid("Air"));
    widget->matrixDensity->setValue(0.0);
    EXPECT_TRUE(widget->check(message)) << message.toStdString();
    widget->showDensity(false);
    EXPECT_FALSE(widget->matrixDensity->isVisible());
    // Stone has no density and would be refused if the row were shown; hiding the row switches the
    // rule off.
    widget->setMatrixMaterial(solid("Stone"));
    EXPECT_TRUE(widget->check(message)) << message.toStdString();

    // Read-only switching: a manual solid stays editable.
    widget->showDensity(true);
    ConstituentMaterial manual;
    manual.setManualSolid();
    widget->setMatrixMaterial(manual);
    // All flags ask for read-only, but a manual solid has no entry in the data base to take a
    // density from, so its input has to stay open.
    widget->setInputModes(true, true, true, true, true, true);
    EXPECT_TRUE(widget->matrixDensity->isVisible());
    widget->setMatrixMaterial(solid("Steel"));
    // The same flags with a material from the data base do lead to the mirror, so the material
    // decides for the density row.
    widget->setInputModes(true, true, true, true, true, true);
    EXPECT_TRUE(widget->matrixDensity->mirror->isVisible());
    EXPECT_TRUE(widget->matrixMaterial->fixedLabel->isVisible());
}

TEST_F(DomainWidgetTest, WithoutAStructureTheTakeOverShowsAnEmptyReadOnlyDomain)
{
    // These values differ from the empty domain expected next, and they are what the give-back
    // further down must restore.
    widget->setVoxelCounts(8, 9, 10);
    widget->setVoxelLength(3e-6);
    widget->setOrigin(1e-6, 2e-6, 3e-6);
    widget->setPeriodic(true, true, false);
    widget->setMatrixMaterial(solid("Steel"));

    // The first argument takes the structure over or gives the earlier values back; the second
    // says whether periodicity takes part.
    widget->useCurrentStructure(true, true);
    EXPECT_EQ(widget->nx->value(), 0);
    EXPECT_EQ(widget->nz->value(), 0);
    // The counts are 0 but the voxel length is not: it falls back to 1e-6 in place of the 3e-6 set
    // above.
    EXPECT_DOUBLE_EQ(widget->voxelLengthInput->getValue(), 1e-6);
    EXPECT_DOUBLE_EQ(widget->getOrigin(2), 0.0);
    EXPECT_FALSE(widget->periodicX->isChecked());
    EXPECT_EQ(widget->getMatrixMaterial().materialType, 0);
    EXPECT_TRUE(widget->nx->mirror->isVisible());
    EXPECT_TRUE(widget->originX->mirror->isVisible());
    EXPECT_TRUE(widget->voxelLengthInput->mirror->isVisible());
    EXPECT_TRUE(widget->periodicX->mirror->isVisible());
    QString message;
    // The empty domain is shown but not accepted, so a host that calls check() cannot go on with
    // it.
    EXPECT_FALSE(widget->check(message));
    EXPECT_EQ(message, "Domain dimensions must be larger than 0");

    // A second take-over keeps the first snapshot.
    widget->useCurrentStructure(true, true);
    // Had the second take-over stored the values shown at that time, this would bring back counts
    // of 0 instead of 8, 9 and 10.
    widget->useCurrentStructure(false, true);
    EXPECT_EQ(widget->nx->value(), 8);
    EXPECT_EQ(widget->nz->value(), 10);
    EXPECT_DOUBLE_EQ(widget->voxelLengthInput->getValue(), 3e-6);
    EXPECT_DOUBLE_EQ(widget->getOrigin(1), 2e-6);
    EXPECT_TRUE(widget->periodicY->isChecked());
    EXPECT_EQ(widget->getMatrixMaterial(), solid("Steel"));
    // Giving back also reopens the inputs, not just their values.
    EXPECT_TRUE(widget->nx->isVisible());
    EXPECT_TRUE(widget->periodicX->isVisible());
    EXPECT_TRUE(widget->voxelLengthInput->isVisible());

    // Without periodicity the flags stay as they were and read-only.
    widget->useCurrentStructure(true, false);
    // The flag is still the restored one; with periodicity included the missing structure would
    // have cleared it, as above.
    EXPECT_TRUE(widget->periodicX->isChecked());
    widget->useCurrentStructure(false, false);
    // A give-back without periodicity does not reopen those rows, so they stay read-only.
    EXPECT_TRUE(widget->periodicX->mirror->isVisible());
}

TEST_F(DomainWidgetTest, ReadingDropsTheSnapshotOfATakeOver)
{
    widget->setVoxelCounts(8, 9, 10);
    EXPECT_FALSE(widget->snapshotValid());
    widget->useCurrentStructure(true, true);
    // The snapshot is valid from the take-over until the values are given back or something is
    // read.
    EXPECT_TRUE(widget->snapshotValid());
    SettingsMap map;
    // An empty map is enough: the act of reading ends the take-over, whatever the map holds.
    widget->readFromMap(map);
    EXPECT_FALSE(widget->snapshotValid());
    widget->setVoxelCounts(4, 4, 4);
    // Nothing is given back any more.
    widget->useCurrentStructure(false, true);
    // The count set after reading stays; a snapshot still in force would have brought back 8.
    EXPECT_EQ(widget->nx->value(), 4);
}

TEST_F(DomainWidgetTest, TakeOverFollowsTheStructureInMemoryAndGivesTheValuesBack)
{
    Domain domain;
    // Differs from the widget's own values in each row checked below, so a row that is not taken
    // over shows up.
    domain.setByVoxelNumber({1e-6, 2e-6, 3e-6}, 6, 7, 8, 2e-6, {true, false, true});
    domain.setMatrixMaterial(fluid("Water"));
    domain.OverlapMode = 3;
    domain.OverlapMaterialID = 9;
    TS::createEmptyStructure(domain);
    // Assertions, because without a structure and its objects the take-over would follow the other
    // paths and the checks below would say nothing.
    ASSERT_NE(TS::instance().getVG(), nullptr);
    ASSERT_NE(TS::instance().getTADState(), 2);

    // The widget's own values, stored by the first take-over and expected again after the
    // give-back.
    widget->setVoxelCounts(20, 30, 40);
    widget->setVoxelLength(5e-6);
    widget->setOrigin(-1e-6, -1e-6, -1e-6);
    widget->setOverlapMode(1);
    widget->setHollowMaterialID(4);

    // With the structure's objects: origin and periodicity come along.
    widget->useCurrentStructure(true, true);
    EXPECT_EQ(widget->nx->value(), 6);
    EXPECT_EQ(widget->nz->value(), 8);
    EXPECT_DOUBLE_EQ(widget->voxelLengthInput->getValue(), 2e-6);
    // The origin comes from the structure as long as its objects are there, and it is then
    // read-only, so the button for centring goes as well.
    EXPECT_DOUBLE_EQ(widget->getOrigin(2), 3e-6);
    EXPECT_TRUE(widget->periodicZ->isChecked());
    EXPECT_EQ(widget->getMatrixMaterial(), fluid("Water"));
    EXPECT_EQ(widget->getOverlapMode(), 3);
    EXPECT_EQ(widget->getOverlapMaterialID(), 9);
    EXPECT_TRUE(widget->originX->mirror->isVisible());
    EXPECT_FALSE(widget->centerButton->isVisible());

    // Without objects the origin is zero and stays editable.
    TS::instance().clearTAD();
    // The objects are gone but the structure is still there, so the counts remain read-only. This
    // second take-over comes without a give-back in between, and the snapshot of the first one
    // must survive it.
    widget->useCurrentStructure(true, false);
    EXPECT_DOUBLE_EQ(widget->getOrigin(0), 0.0);
    EXPECT_TRUE(widget->originX->isVisible());
    EXPECT_TRUE(widget->nx->mirror->isVisible());
    EXPECT_TRUE(widget->periodicX->mirror->isVisible());

    widget->useCurrentStructure(false, true);
    // 20 is the widget's own count from before both take-overs, not the 6 it showed in between.
    EXPECT_EQ(widget->nx->value(), 20);
    EXPECT_EQ(widget->nz->value(), 40);
    EXPECT_DOUBLE_EQ(widget->voxelLengthInput->getValue(), 5e-6);
    EXPECT_DOUBLE_EQ(widget->getOrigin(0), -1e-6);
    EXPECT_FALSE(widget->periodicZ->isChecked());
    EXPECT_EQ(widget->getOverlapMode(), 1);
    EXPECT_EQ(widget->getHollowMaterialID(), 4);
    EXPECT_EQ(widget->getMatrixMaterial().materialType, 3);  // the widget's own, never set
    // The labels are recomputed on the way back: 20 voxels of 5e-6 m make 1e-4 m.
    EXPECT_EQ(widget->sizeLabels[0]->text(), lengthToText(1e-4));

    // Reading drops the snapshot: a give-back afterwards keeps what was read.
    widget->useCurrentStructure(true, true);
    SettingsMap map = block("<Domain>\nDomainMode VoxelNumber\nNX 3\nNY 3\nNZ 3\nVoxelLength 1e-6\n"
                            "OverlapMode OverlapMaterial\n</Domain>\n");
    widget->readFromMap(map);
    widget->useCurrentStructure(false, true);
    // 3 was read from the block; 20 would mean that the old snapshot was still used.
    EXPECT_EQ(widget->nx->value(), 3);
}

TEST_F(DomainWidgetTest, SetDomainFillsTheInputsFromARecord)
{
    Domain domain;
    // Given by lengths, so the record works out the counts itself: 1e-5 / 1e-6 = 10 in x, then 20
    // and 30.
    domain.setByLength({0.0, 1e-6, 0.0}, {1e-5, 2e-5, 3e-5}, 1e-6, {false, true, false});
    domain.setMatrixMaterial(solid("Steel"));
    domain.HollowMaterialID = 2;
    widget->setDomain(domain);
    EXPECT_EQ(widget->nx->value(), 10);
    EXPECT_EQ(widget->nz->value(), 30);
    // y is the one periodic axis here and the one with an origin other than 0, so a shift by one
    // axis would show.
    EXPECT_TRUE(widget->periodicY->isChecked());
    EXPECT_DOUBLE_EQ(widget->getOrigin(1), 1e-6);
    EXPECT_EQ(widget->getMatrixMaterial(), solid("Steel"));
    EXPECT_EQ(widget->getHollowMaterialID(), 2);
    const Domain back = widget->getDomain();
    // The record was made from lengths, but the widget keeps counts, so the one it builds has mode
    // 0.
    EXPECT_EQ(back.DomainMode, 0);
    EXPECT_EQ(back.getNY(), 20);
    // Worked out again from the count and the voxel length: 30 x 1e-6 m.
    EXPECT_DOUBLE_EQ(back.lengths().z, 3e-5);
}

}  // namespace
}  // namespace tessaro
