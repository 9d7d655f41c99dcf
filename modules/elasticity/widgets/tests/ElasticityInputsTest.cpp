/*
 * Drives the inputs of the elasticity dialogs through their accessors and compares field values,
 * captions and settings keys with expected ones. Each input is built inside a page widget that is
 * never shown, or without any parent, and is changed the way a user would change it, so the signal
 * connections are tested too. Round trips write one input to a map and read it into a second one.
 * Message boxes are closed by a polling timer, since they would otherwise block the run.
 */
#include "modules/elasticity/widgets/BoundaryInput.h"
#include "modules/elasticity/widgets/LoadCasesInput.h"
#include "modules/elasticity/widgets/LoadLDWidget.h"
#include "modules/elasticity/widgets/OutputInput.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/DoubleVecInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"
#include "gui/inputs/UintInput.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/SphereTAD.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

// A page holding one input, laid out as the dialogs lay it out.
struct Page
{
    // The widget stands first because the grid and the group are built on it. Members are
    // destroyed in reverse order, so it also goes last and deletes the grid, which it owns. Inputs
    // declared after the page in a test are gone before that, so the widget does not delete them a
    // second time.
    QWidget widget;
    QGridLayout* grid = new QGridLayout(&widget);
    InputGroup group{&widget};
};

// With only the middle flag set, the outer buttons are disabled and the middle one is checked;
// with no flag set, the choice falls on button 2.
TEST(BoundaryInputTest, AllowedButtonsAndReading)
{
    Page page;
    BoundaryInput periodic(&page.group, &page.widget, false, true, false);
    periodic.addToLayout(page.grid, 0, 0);
    EXPECT_FALSE(periodic.button(0)->isEnabled());
    EXPECT_FALSE(periodic.button(2)->isEnabled());
    EXPECT_TRUE(periodic.button(1)->isChecked());
    BoundaryInput none(nullptr, &page.widget, false, false, false);
    EXPECT_TRUE(none.button(2)->isChecked());

    SettingsMap map;
    map.put(QStringLiteral("BoundaryConditionType"), QStringLiteral("Dirichlet"));
    BoundaryInput all(nullptr, &page.widget, true, true, true);
    all.read(map);
    EXPECT_EQ(all.checkedText(), QStringLiteral("Dirichlet"));
    // A type from the map that this input does not offer must not displace its only choice, and
    // write has to give out the choice shown, not the text that was read.
    map.put(QStringLiteral("BoundaryConditionType"), QStringLiteral("Open"));
    periodic.read(map);
    EXPECT_EQ(periodic.checkedText(), QStringLiteral("Periodic"));
    SettingsMap out;
    periodic.write(out);
    EXPECT_EQ(out.getString(QStringLiteral("BoundaryConditionType")), QStringLiteral("Periodic"));
}

// Checks that the field box follows the geometry switch, both by toggling and by reading, and that
// each mode writes its own keys.
TEST(OutputInputTest, DeformedGeometryRuleAndModeKeys)
{
    Page page;
    OutputInput ld(&page.group, &page.widget, true);
    ld.addToLayout(page.grid, 0, 0);
    ld.writeDeformedGeometry()->setChecked(true);
    ld.writeDeformedField()->setChecked(true);
    // Switching the geometry off unchecks the field box, and switching it on again must bring the
    // earlier choice back.
    ld.writeDeformedGeometry()->setChecked(false);
    EXPECT_FALSE(ld.writeDeformedField()->isChecked());
    ld.writeDeformedGeometry()->setChecked(true);
    EXPECT_TRUE(ld.writeDeformedField()->isChecked());

    SettingsMap map;
    map.put(QStringLiteral("WriteDeformedGeometry"), false);
    // The two entries contradict each other on purpose: the field is on although its geometry is
    // off.
    map.put(QStringLiteral("WriteDeformedField"), true);
    // Read with the geometry switch on before (it toggles) and off before
    // (it does not): both end unchecked and grey, and restore the read state.
    OutputInput fresh(nullptr, &page.widget, true);
    // Colour of a disabled input, used to tell whether the box is greyed out and not merely
    // unchecked.
    const QColor grey = makeInactiveEditPalette(Inactive).color(QPalette::WindowText);
    // At this point the geometry is on in the first input and off in the second.
    for (OutputInput* input : {&ld, &fresh}) {
        input->read(map);
        EXPECT_FALSE(input->writeDeformedField()->isChecked());
        EXPECT_EQ(input->writeDeformedField()->palette().color(QPalette::WindowText), grey);
        input->writeDeformedGeometry()->setChecked(true);
        EXPECT_TRUE(input->writeDeformedField()->isChecked());
        EXPECT_NE(input->writeDeformedField()->palette().color(QPalette::WindowText), grey);
    }

    ld.checkAll();
    // The export is not one of the field boxes, so checking all of them must leave it off.
    EXPECT_FALSE(ld.exportVtk()->isChecked());
    for (QCheckBox* box : ld.fieldBoxes())
        EXPECT_TRUE(box->isChecked());
    SettingsMap ldMap;
    ld.write(ldMap);
    EXPECT_TRUE(ldMap.contains(QStringLiteral("WriteDeformedGeometry")));
    EXPECT_FALSE(ldMap.contains(QStringLiteral("DiscardTemporaryFiles")));
    EXPECT_TRUE(ldMap.getBool(QStringLiteral("StrainEnabledVonMises")));

    OutputInput vox(nullptr, &page.widget, false);
    vox.uncheckAll();
    SettingsMap voxMap;
    vox.write(voxMap);
    EXPECT_FALSE(voxMap.contains(QStringLiteral("WriteDeformedGeometry")));
    EXPECT_TRUE(voxMap.contains(QStringLiteral("DiscardTemporaryFiles")));
    EXPECT_FALSE(voxMap.getBool(QStringLiteral("DisplacementEnabledU")));
}

// Closes every box that opens during the action and returns their texts.
QStringList closingBoxes(const std::function<void()>& action)
{
    // Declared before the timer, so it outlives the lambda that refers to it.
    QStringList texts;
    QTimer poll;
    // A modal box runs its own event loop inside the action. The timer fires in that loop, which
    // is the only way to reach the box before the action returns.
    QObject::connect(&poll, &QTimer::timeout, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // There may be no modal widget, one of another kind, or a box that is not on screen yet;
        // the next tick tries again.
        if (!box || !box->isVisible())
            return;
        texts << box->windowTitle() + ": " + box->text();
        // Ends the loop of the box as if OK had been pressed, so the action goes on.
        box->done(QMessageBox::Ok);
    });
    poll.start(10);
    action();
    poll.stop();
    return texts;
}

// Column 0 holds the times of the load curve, column 1 the load values.
std::vector<double> column(const LoadCasesInput& input, int c)
{
    return input.tableColumn(c);
}

// Checks the generated table against curves worked out by hand, for the sawtooth and the sine, and
// that unsuitable amplitude lists are refused.
TEST(LoadCasesInputTest, GeneratedLoadCurves)
{
    Page page;
    LoadCasesInput input(&page.group, &page.widget, false, true, false);
    input.addToLayout(page.grid, 0, 0);
    // The built-in curve: sawtooth, two repetitions of five steps.
    input.shape()->setCurrentIndex(1);
    input.repetitions()->setValue(2);
    input.steps()->setValue(5);
    input.length1()->setValue(5.0);
    input.length2()->setValue(2.0);
    input.amplitude()->setValues({10.0});
    input.minimalAmplitude()->setValues({0.0});
    input.preToTable();
    const auto t = column(input, 0), f = column(input, 1);
    ASSERT_EQ(t.size(), 10u);
    // One repetition lasts 5 + 2 = 7 s, so five steps are 1.4 s each. The load rises by 2 per
    // second to 10 at 5 s: 2.8, 5.6, 8.4. It then falls by 5 per second: 10 - 0.6 * 5 = 7 at 5.6 s
    // and 0 at 7 s.
    const double loads[5] = {2.8, 5.6, 8.4, 7.0, 0.0};
    for (int k = 0; k < 10; ++k) {
        EXPECT_NEAR(t[k], 1.4 * (k + 1), 1e-12) << k;
        EXPECT_NEAR(f[k], loads[k % 5], 1e-12) << k;
    }
    EXPECT_EQ(input.table()->getCellText(3, 2), QStringLiteral("0.0"));

    // Three maxima for two repetitions are refused and keep the table; one
    // maximum with two minima is accepted.
    input.amplitude()->setValues({10.0, 20.0, 30.0});
    // The call does not return until its message box is closed, so it has to run inside the
    // helper.
    const QStringList boxes = closingBoxes([&] { input.preToTable(); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Tensivar: The number of amplitude values does not agree")));
    // Still the ten rows of the curve before: the refusal comes without clearing the table.
    EXPECT_EQ(column(input, 0).size(), 10u);
    input.amplitude()->setValues({10.0});
    input.minimalAmplitude()->setValues({1.0, 2.0});
    input.length2()->setValue(3.0);
    input.preToTable();
    // The repetition now lasts 5 + 3 = 8 s, and 8 / 5 = 1.6. The changed first time shows that the
    // table was really built anew.
    EXPECT_NEAR(column(input, 0)[0], 1.6, 1e-12);

    // Sine: c 2, d 4, L1 5, A 10.
    input.shape()->setCurrentIndex(2);
    input.steps()->setValue(4);
    input.amplitude()->setValues({10.0});
    input.preToTable();
    const auto ts = column(input, 0), fs = column(input, 1);
    ASSERT_EQ(ts.size(), 8u);
    // A repetition of 5 s in four steps gives 1.25 s per step, and the two repetitions set above
    // end at 10 s after eight steps.
    EXPECT_NEAR(ts.front(), 1.25, 1e-12);
    EXPECT_NEAR(ts.back(), 10.0, 1e-12);
    // The steps fall on the quarters of the period: maximum, zero, minimum, zero.
    const double sine[4] = {10.0, 0.0, -10.0, 0.0};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(fs[k], sine[k % 4], 1e-4) << k;

    // Sawtooth to linear cuts the amplitude list to its first value.
    input.shape()->setCurrentIndex(1);
    input.amplitude()->setValues({10.0, 20.0});
    input.shape()->setCurrentIndex(0);
    EXPECT_EQ(input.amplitude()->getValues(), (std::vector<double>{10.0}));
}

// The shown captions of the load-curve box, in row order.
QStringList shapeCaptions(QWidget& page)
{
    // The page is never shown, so isVisible would be false for each label. isHidden picks out just
    // the labels that were hidden themselves.
    QStringList shown;
    for (QGroupBox* box : page.findChildren<QGroupBox*>())
        if (box->title() == QStringLiteral("Predefined Shape"))
            for (QLabel* label : box->findChildren<QLabel*>())
                if (!label->isHidden())
                    shown << label->text();
    return shown;
}

// Shape 0 is linear, 1 sawtooth and 2 sine. Each must show its own captions and hide those of the
// others.
TEST(LoadCasesInputTest, ShapeCaptionsFollowTheShape)
{
    Page page;
    LoadCasesInput input(&page.group, &page.widget, false, true, false);
    input.addToLayout(page.grid, 0, 0);
    // Called directly, as no change of shape has happened yet that could set the captions.
    input.preShapeChanged();
    // A new dialog opens on the linear shape.
    EXPECT_EQ(shapeCaptions(page.widget),
              (QStringList{"Shape", "Magnitude [%]", "Length [s]", "Number of Steps"}));
    input.shape()->setCurrentIndex(1);
    EXPECT_EQ(shapeCaptions(page.widget),
              (QStringList{"Shape", "Repetitions", "Amplitudes Max. [%]", "Amplitudes Min. [%]",
                           "Ascending Length [s]", "Descending Length [s]", "Steps per Repetition"}));
    input.shape()->setCurrentIndex(2);
    EXPECT_EQ(shapeCaptions(page.widget),
              (QStringList{"Shape", "Repetitions", "Amplitude [%]", "Repetition Length [s]",
                           "Steps per Repetition"}));
    // Force control changes the amplitude units and keeps the shape's captions.
    input.shape()->setCurrentIndex(0);
    input.loadType()->setCurrentIndex(1);
    EXPECT_EQ(shapeCaptions(page.widget),
              (QStringList{"Shape", "Magnitude [GPa]", "Length [s]", "Number of Steps"}));
}

// Checks the order rule for the end times, the number of load tabs and the reset of loads that
// fall out of the sequence.
TEST(LoadCasesInputTest, ComplexLoadSequences)
{
    Page page;
    LoadCasesInput input(&page.group, &page.widget, false, true, false);
    input.addToLayout(page.grid, 0, 0);
    input.experiment()->setCurrentIndex(1);
    input.timeStepMode()->setCurrentIndex(1);
    input.sequenceLength()->setValue(3);
    ASSERT_EQ(input.loadTabs()->count(), 3);
    EXPECT_EQ(input.loadTabs()->tabText(2), QStringLiteral("Load 3"));
    // The last two are equal, which breaks a strictly increasing order.
    const double ends[3] = {1.0, 2.0, 2.0};
    for (int i = 0; i < 3; ++i)
        input.loadWidgets()[i]->endTime()->setValue(ends[i]);
    QString message;
    EXPECT_FALSE(input.check(message));
    EXPECT_EQ(message, QStringLiteral("The load step end times must strictly increase (time1<time2<..)."));
    // In the one-step mode the end times are hidden and do not count, so the same loads pass.
    input.timeStepMode()->setCurrentIndex(0);
    // The text of the failed check is still in here and would be printed if this one failed.
    message.clear();
    EXPECT_TRUE(input.check(message)) << message.toStdString();

    // Shortening and lengthening again resets the loads beyond.
    input.timeStepMode()->setCurrentIndex(1);
    input.sequenceLength()->setValue(5);
    input.loadWidgets()[4]->endTime()->setValue(9.0);
    input.loadWidgets()[3]->temperature()->setValue(3.0);
    // Loads 4 and 5 drop out here and come back with the next line. They must then show end time 1
    // and temperature change 0, not the 9 and 3 set before.
    input.sequenceLength()->setValue(3);
    input.sequenceLength()->setValue(5);
    EXPECT_EQ(input.loadWidgets()[4]->endTime()->getValue(), 1.0);
    EXPECT_EQ(input.loadWidgets()[3]->temperature()->getValue(), 0.0);

    SettingsMap map;
    input.write(map);
    // The keys count the loads from 1, so the fifth load is the last one written.
    EXPECT_TRUE(map.contains(QStringLiteral("LoadCase5:Time")));
    EXPECT_EQ(map.getString(QStringLiteral("Experiment")), QStringLiteral("ComplexLoad"));
    // Reading must create the tabs as well: five loads come from the map, whatever number the
    // second input starts with.
    LoadCasesInput again(nullptr, &page.widget, false, true, false);
    again.addToLayout(page.grid, 20, 0);
    again.read(map);
    EXPECT_EQ(again.loadTabs()->count(), 5);
    EXPECT_EQ(again.sequenceLength()->value(), 5);
}

// End times and step counts come back from the one-step mode as they were
// before it; a pass through the uniaxial page or a second one-step pass must
// not replace them.
TEST(LoadCasesInputTest, OneStepRemembersTheTimesOnce)
{
    Page page;
    LoadCasesInput input(&page.group, &page.widget, false, true, false);
    input.addToLayout(page.grid, 0, 0);
    input.experiment()->setCurrentIndex(1);
    input.timeStepMode()->setCurrentIndex(1);
    input.sequenceLength()->setValue(2);
    input.loadWidgets()[0]->endTime()->setValue(2.0);
    input.loadWidgets()[1]->endTime()->setValue(3.0);
    input.loadWidgets()[1]->timeSteps()->setValue(4);
    // Leaves the complex load and returns to it, with the time step mode untouched.
    input.experiment()->setCurrentIndex(0);
    input.experiment()->setCurrentIndex(1);
    EXPECT_EQ(input.loadWidgets()[0]->endTime()->getValue(), 2.0);
    EXPECT_EQ(input.loadWidgets()[1]->endTime()->getValue(), 3.0);
    EXPECT_EQ(input.loadWidgets()[1]->timeSteps()->value(), 4);

    SettingsMap map;
    input.write(map);
    // Turns the written map into a one-step sequence that still carries an end time of 5 and seven
    // steps.
    map.put(QStringLiteral("TimeStepMode"), QStringLiteral("OneStep"));
    map.put(QStringLiteral("LengthLoadSequence"), 1);
    map.put(QStringLiteral("LoadCase1:Time"), 5.0);
    map.put(QStringLiteral("LoadCase1:NumberOfTimeSteps"), 7);
    LoadCasesInput again(nullptr, &page.widget, false, true, false);
    again.addToLayout(page.grid, 20, 0);
    again.read(map);
    // The field shows the one-step value 1, while the 5 from the map is only remembered and
    // appears when the series mode is chosen below.
    EXPECT_EQ(again.loadWidgets()[0]->endTime()->getValue(), 1.0);
    again.timeStepMode()->setCurrentIndex(1);
    EXPECT_EQ(again.loadWidgets()[0]->endTime()->getValue(), 5.0);
    EXPECT_EQ(again.loadWidgets()[0]->timeSteps()->value(), 7);
}

// Checks how a list is split over the scenario pages and collected again, for six and for nine
// entries.
TEST(LoadLDWidgetTest, ListsOfTheScenarios)
{
    LoadLDWidget load;
    load.setLargeDeformation(false);
    // -10 along z: compression 10 along z, tensile 0.
    load.setStrainList({0, 0, -10, 0, 0, 0});
    EXPECT_EQ(load.directionInput(1, 0, 2)->getValue(), 10.0);
    EXPECT_EQ(load.directionInput(0, 0, 2)->getValue(), 0.0);
    load.scenario()->setCurrentIndex(1);
    // The unused directions give -1 * 0.0 = -0.0, which compares equal to 0.
    EXPECT_EQ(load.strainList(), (std::vector<double>{0, 0, -10, 0, 0, 0}));
    load.scenario()->setCurrentIndex(0);
    // The tensile page got 0 for the negative value, so its list holds only zeros.
    EXPECT_EQ(load.strainList(), (std::vector<double>(6, 0.0)));

    // User defined: small deformation mirrors the upper entries, large keeps
    // nine independent values.
    load.scenario()->setCurrentIndex(2);
    load.matrixEntry(0, 0, 1)->setText(QStringLiteral("4"));
    EXPECT_EQ(load.matrixEntry(0, 1, 0)->text(), QStringLiteral("4"));
    EXPECT_TRUE(load.matrixEntry(0, 1, 0)->isReadOnly());
    EXPECT_EQ(load.strainList().size(), 6u);
    // Row 0, column 1 is M(X,Y), the sixth list entry.
    EXPECT_EQ(load.strainList()[5], 4.0);
    load.setLargeDeformation(true);
    EXPECT_FALSE(load.matrixEntry(0, 1, 0)->isReadOnly());
    // With large deformation the mirroring is off, so the upper entry must keep its 4. The two
    // show up apart, at positions 5 and 8 of the list.
    load.matrixEntry(0, 1, 0)->setText(QStringLiteral("7"));
    const auto large = load.strainList();
    ASSERT_EQ(large.size(), 9u);
    EXPECT_EQ(large[5], 4.0);
    EXPECT_EQ(large[8], 7.0);

    // The direction fields take values from 0 up. setValue lets the -1 in, and checkLoad has to
    // find it.
    load.directionInput(0, 0, 0)->setValue(-1.0);
    // checkLoad looks only at the page of the current scenario, so the tensile page has to be
    // chosen first.
    load.scenario()->setCurrentIndex(0);
    QString message;
    EXPECT_FALSE(load.checkLoad(message));
    load.reset();
    EXPECT_EQ(load.currentPage(), 0);
    EXPECT_EQ(load.endTime()->getValue(), 1.0);
    // Passes because reset has replaced the -1 with 0.
    EXPECT_TRUE(load.checkLoad(message));
}

// Checks the signal that tells whether all six load cases are chosen, and the keys of the
// stiffness mode.
TEST(LoadCasesInputTest, StiffnessCasesSignalWhenAllAreChosen)
{
    Page page;
    LoadCasesInput input(&page.group, &page.widget, true, false, false);
    input.addToLayout(page.grid, 0, 0);
    std::vector<bool> seen;
    QObject::connect(&input, &LoadCasesInput::allLoadCases, [&](bool all) { seen.push_back(all); });
    for (int i = 0; i < 6; ++i)
        input.loadCaseBox(i)->setChecked(true);
    // Only the last signal counts; how many come on the way to the sixth box is left open.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back());
    input.loadCaseBox(3)->setChecked(false);
    EXPECT_FALSE(seen.back());
    input.loadType()->setCurrentIndex(1);
    EXPECT_TRUE(input.strainIncrement()->isHidden());
    SettingsMap map;
    input.write(map);
    // Box 3 is the YZ case, switched off above, while XY stays on; this ties the box positions to
    // their keys.
    EXPECT_FALSE(map.getBool(QStringLiteral("LoadCaseEnabledYZ")));
    EXPECT_TRUE(map.getBool(QStringLiteral("LoadCaseEnabledXY")));
    EXPECT_EQ(map.getString(QStringLiteral("LoadType")), QStringLiteral("Stress"));
    EXPECT_FALSE(map.contains(QStringLiteral("Experiment")));
}

// The Mori-Tanaka approximation takes spheres, ellipsoids and circular
// fibres only: a box among the objects in memory fails the check, no
// objects pass, and the approximation switched off checks nothing.
TEST(LoadCasesInputTest, MoriTanakaRefusesOtherObjectTypes)
{
    Page page;
    LoadCasesInput input(&page.group, &page.widget, false, false, true);
    input.addToLayout(page.grid, 0, 0);
    input.moriTanaka()->setChecked(true);
    QString message;
    // The object list belongs to the one shared instance, so it is emptied first in case something
    // is left in it.
    TS::instance().setTADObjects({});
    EXPECT_TRUE(input.check(message)) << message.toStdString();

    std::vector<std::unique_ptr<BaseTAD>> objects;
    // The sphere is an accepted type, so the box alone causes the refusal.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>{0, 0, 0}, 1e-5));
    objects.push_back(std::make_unique<BoxTAD>());
    TS::instance().setTADObjects(std::move(objects));
    EXPECT_FALSE(input.check(message));
    EXPECT_EQ(message, QStringLiteral("The Mori-Tanaka approximation works only for the types 'Sphere', "
                                      "'Ellipsoid', 'ShortCircularFiber' and 'InfiniteCircularFiber'."));
    // The box is still in memory, so a pass now shows that the object types are not looked at.
    input.moriTanaka()->setChecked(false);
    message.clear();
    EXPECT_TRUE(input.check(message));
    EXPECT_TRUE(message.isEmpty());
    // Keeps the box from reaching tests that run later in the same process.
    TS::instance().setTADObjects({});
}

}  // namespace
}  // namespace tessaro
