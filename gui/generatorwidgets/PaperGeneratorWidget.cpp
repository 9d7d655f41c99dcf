/*
 * Edits paper fibres on tabs for fibre, orientation, shape and, where it applies, torsion. The
 * constructor creates every input for every profile, length and mode, then lays out those that fit
 * and hides the rest, so loading and saving can treat all of them alike. Both go through a
 * temporary PaperFiberGenerator. The two combo boxes drive what is visible: their index signals
 * call oriModeChanged and shapeModeChanged, also when a load changes the selection.
 */
#include "gui/generatorwidgets/PaperGeneratorWidget.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "generators/objectgenerators/PaperFiberGenerator.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QGridLayout>

#include <memory>

namespace tessaro {

// Creates an input line that is already owned by this widget, so a caller may leave it out of all
// layouts without leaking it.
ValueDistributionInput* PaperGeneratorWidget::distributionInput(const QString& name, const QString& unit, int mask)
{
    auto* input = new ValueDistributionInput(name, QString(), 1.0, unit, mask);
    // The line's parts go into the page grids; the input object itself only
    // needs an owner. Shown, the empty widget would lie over the tabs and
    // pages and take their mouse clicks.
    input->setParent(this);
    // The qualified call hides just the empty widget itself. The unqualified hide() used elsewhere
    // in this class is the input's own call for its line.
    input->QWidget::hide();
    return input;
}

// The order matters: the inputs are created, laid out on the pages, hidden where they do not
// apply, then the combo boxes are connected, and the defaults are loaded last.
PaperGeneratorWidget::PaperGeneratorWidget(int mode, const QString& profile, const QString& lengthKind)
    : m_mode(mode), m_profile(profile), m_lengthKind(lengthKind)
{
    const QString m = QStringLiteral("m");
    const QString degrees = degreeSign();
    // A profile that is none of these three, such as "Elliptical", gets two diameters and no wall
    // thickness. A length other than "Short" counts as infinite.
    const bool circular = profile == QLatin1String("Circular");
    const bool rectangular = profile == QLatin1String("Rectangular");
    const bool cellulose = profile == QLatin1String("Cellulose");
    const bool shortFibre = lengthKind == QLatin1String("Short");

    thickness1 = distributionInput(circular      ? QStringLiteral("Diameter")
                                   : rectangular ? QStringLiteral("Side Length 1")
                                                 : QStringLiteral("Diameter 1"),
                                   m, 31);
    thickness2 = distributionInput(rectangular ? QStringLiteral("Side Length 2") : QStringLiteral("Diameter 2"), m, 31);
    wallThickness = distributionInput(QStringLiteral("Wall Thickness"), m, 31);
    fibreLength = distributionInput(QStringLiteral("Fiber Length"), m, 31);
    center = new CenterDistributionWidget(QStringLiteral("Center in Sheet"), 1.0, QString(), 9, true);
    roundedEnds = new BoolInput(QStringLiteral("Rounded Ends"), QString(), QString());
    stiffness = new DoubleInput(QStringLiteral("Stiffness"), QString(), QString(),
                                QStringLiteral("This parameter controls the sheet thickness.\n"
                                               "Low value: fibers are flexible and may bend a lot; large value: "
                                               "fibers are stiff and straighter"),
                                QString());
    // The order of the entries is the stored number: 0 for anisotropy, 1 for the angle
    // distribution. Rearranging them would change the meaning of saved settings.
    orientationMode = new ComboInput(QStringLiteral("Orientation in Plane"), QString(),
                                     QStringLiteral("Anisotropy;Angle Distribution"), QString());
    anisotropy = new DoubleInput(QStringLiteral("Anisotropy in Plane"), QString(), QString(), QString(), QString());
    orientationAngle = distributionInput(QStringLiteral("Orientation Angle"), degrees, 31);
    rotationAngle = distributionInput(QStringLiteral("Rotation Angle"), degrees, 31);
    // Here too the entry's position is the stored number, and shapeModeChanged tests it: 0 random,
    // 1 sine, 2 straight.
    shapeMode = new ComboInput(QStringLiteral("Shape Mode"), QString(),
                               QStringLiteral("Randomly Curved Fiber;Sine Fiber;Straight Fiber"),
                               QStringLiteral("Only 'Randomly Curved Fiber' and 'Sine Fiber' are deformed during the "
                                              "laydown process."));
    segmentLength = new DoubleInput(QStringLiteral("Segment Length"), QString(), m, QString(), QString());
    const QString gaussTip = QStringLiteral("The standard deviation of the Gaussian distribution");
    randomnessInPlane = new DoubleInput(QStringLiteral("Randomness in Plane"), QString(), QString(), gaussTip, QString());
    localStraightness = new DoubleInput(
        QStringLiteral("Local Straightness in Plane [0:1]"), QString(), QString(),
        QStringLiteral("0: Fiber tends to keep local curvature. 1: Fiber tends to keep local direction."), QString());
    globalStraightness = new DoubleInput(
        QStringLiteral("Global Straightness in Plane [0:1]"), QString(), QString(),
        QStringLiteral("0: No globally preferred fiber direction. 1: Fiber orientation is globally preferred "
                       "direction."),
        QString());
    randomnessPerpendicular =
        new DoubleInput(QStringLiteral("Randomness Perpendicular"), QString(), QString(), gaussTip, QString());
    sineLengthLateral = distributionInput(QStringLiteral("Sine Length Lateral"), m, 15);
    sineLengthVertical = distributionInput(QStringLiteral("Sine Length Vertical"), m, 15);
    sineAmplitudeLateral = distributionInput(QStringLiteral("Sine Amplitude Lateral"), m, 15);
    sineAmplitudeVertical = distributionInput(QStringLiteral("Sine Amplitude Vertical"), m, 15);
    torsionAngle = distributionInput(QStringLiteral("Torsion Angle"), degrees, 11);
    maxTorsionChange = new DoubleInput(QStringLiteral("Max Torsion Change"), QString(), degrees, QString(), QString());

    // The pages are created without a parent; addTab further down makes the tab widget their
    // owner.
    auto* fibrePage = new QWidget;
    auto* fibreGrid = new QGridLayout(fibrePage);
    // Each input has a fixed grid row, whatever the profile. A skipped row stays empty and takes
    // up no input, so an infinite circular fibre in mode 4 uses rows 0 and 6 only.
    thickness1->addToLayout(fibreGrid, 0, 0);
    if (!circular)
        thickness2->addToLayout(fibreGrid, 1, 0);
    if (cellulose)
        wallThickness->addToLayout(fibreGrid, 2, 0);
    // An input on no page still needs an owner; hidden, so that it does not
    // show over the tab bar.
    if (mode == 3) {
        stiffness->addToLayout(fibreGrid, 3, 0);
    } else {
        stiffness->setParent(this);
        stiffness->hide();
    }
    if (shortFibre) {
        fibreLength->addToLayout(fibreGrid, 4, 0);
        roundedEnds->addToLayout(fibreGrid, 5, 0);
    } else {
        // Fibre length needs no such step, since distributionInput already gave it an owner.
        roundedEnds->setParent(this);
        roundedEnds->hide();
    }
    fibreGrid->addWidget(center, 6, 0, 1, 3);
    // The centre stays in the layout and keeps its owner, so it can still be loaded and saved in
    // mode 3.
    if (mode == 3)
        center->hide();

    auto* orientationPage = new QWidget;
    auto* orientationGrid = new QGridLayout(orientationPage);
    orientationMode->addToLayout(orientationGrid, 0, 0);
    // Anisotropy and orientation angle share row 1. This works only because oriModeChanged shows
    // one and hides the other.
    anisotropy->addToLayout(orientationGrid, 1, 0);
    orientationAngle->addToLayout(orientationGrid, 1, 0);
    rotationAngle->addToLayout(orientationGrid, 2, 0);

    auto* shapePage = new QWidget;
    auto* shapeGrid = new QGridLayout(shapePage);
    shapeMode->addToLayout(shapeGrid, 0, 0);
    segmentLength->addToLayout(shapeGrid, 1, 0);
    // The four random-curve inputs and the four sine inputs both take rows 2 to 5. At most one
    // group may be visible at a time, which shapeModeChanged takes care of.
    int row = 2;
    for (DoubleInput* input : {randomnessInPlane, localStraightness, globalStraightness, randomnessPerpendicular})
        input->addToLayout(shapeGrid, row++, 0);
    row = 2;
    for (ValueDistributionInput* input :
         {sineLengthLateral, sineLengthVertical, sineAmplitudeLateral, sineAmplitudeVertical})
        input->addToLayout(shapeGrid, row++, 0);

    addTab(fibrePage, QStringLiteral("Fiber"));
    addTab(orientationPage, QStringLiteral("Orientation"));
    addTab(shapePage, QStringLiteral("Shape"));
    // The starting visibility has to fit entry 0 of both combo boxes by itself: setting an index
    // that is already current emits no signal, so the handlers may not run when the defaults are
    // loaded.
    orientationAngle->hide();
    for (ValueDistributionInput* input :
         {sineLengthLateral, sineLengthVertical, sineAmplitudeLateral, sineAmplitudeVertical})
        input->hide();

    // Has this widget as parent from the start, because the page is not always added as a tab and
    // would otherwise have no owner.
    torsionPage = new QWidget(this);
    auto* torsionGrid = new QGridLayout(torsionPage);
    torsionAngle->addToLayout(torsionGrid, 0, 0);
    maxTorsionChange->addToLayout(torsionGrid, 1, 0);
    if (hasTorsionTab())
        addTab(torsionPage, QStringLiteral("Torsion"));
    else
        torsionPage->hide();
    // Inputs of other profiles and kinds are kept for reading and writing only.
    if (circular)
        thickness2->hide();
    if (!cellulose)
        wallThickness->hide();
    if (!shortFibre)
        fibreLength->hide();

    // Connected before the first load, so that a default other than the current entry also
    // switches the visible inputs.
    connect(orientationMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PaperGeneratorWidget::oriModeChanged);
    connect(shapeMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperGeneratorWidget::shapeModeChanged);
    readFromMap(nullptr);
}

// Tells whether this widget can have a torsion tab at all, not whether the tab is there now; for
// the straight shape it is taken out. The answer never changes after construction if mode and
// profile stay as they were set there.
bool PaperGeneratorWidget::hasTorsionTab() const
{
    return m_mode == 4 && m_profile != QLatin1String("Circular");
}

// Loads every input, including hidden ones, so that values of other shapes and profiles come back
// unchanged by a mere change of view. Without a map or sub-map the generator's defaults are shown.
void PaperGeneratorWidget::readFromMap(const SettingsMap* map)
{
    PaperFiberGenerator generator(m_profile, m_lengthKind, m_mode);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    thickness1->setDistribution(generator.size1);
    thickness2->setDistribution(generator.size2);
    wallThickness->setDistribution(generator.wallThickness);
    fibreLength->setDistribution(generator.length);
    roundedEnds->setChecked(generator.roundedEnd);
    center->setDistribution(generator.center);
    torsionAngle->setDistribution(generator.torsionStartAngle);
    maxTorsionChange->setValue(generator.torsionMaxChange);
    rotationAngle->setDistribution(generator.rotationAngle);
    // A changed index runs oriModeChanged at once, in the middle of the load. That is harmless to
    // the values, as the handler only shows and hides inputs.
    orientationMode->setCurrentIndex(static_cast<int>(generator.orientationMode));
    anisotropy->setValue(generator.anisotropy);
    orientationAngle->setDistribution(generator.orientationAngle);
    // May likewise run shapeModeChanged, which can remove or add the torsion tab; the torsion
    // inputs themselves stay alive.
    shapeMode->setCurrentIndex(static_cast<int>(generator.oscillationMode));
    segmentLength->setValue(generator.segmentLength);
    sineLengthLateral->setDistribution(generator.lateralLength);
    sineLengthVertical->setDistribution(generator.verticalLength);
    sineAmplitudeLateral->setDistribution(generator.lateralAmplitude);
    sineAmplitudeVertical->setDistribution(generator.verticalAmplitude);
    randomnessInPlane->setValue(generator.randomnessInPlane);
    randomnessPerpendicular->setValue(generator.randomnessPerpendicular);
    // The names differ between the two sides: local straightness is straightnessInPlane and global
    // straightness is forceInPlane. writeToMap must use the same pairs, or the two values would
    // change places with each save and load.
    localStraightness->setValue(generator.straightnessInPlane);
    globalStraightness->setValue(generator.forceInPlane);
    stiffness->setValue(generator.stiffness);
    m_unitFactor = 1.0;
}

// The counterpart of readFromMap: a value handled in one has to be handled in the other. Hidden
// inputs are passed on too, and the generator decides what it writes.
void PaperGeneratorWidget::writeToMap(SettingsMap& map)
{
    logDebug("fiber-profile: %s.\n", qPrintable(m_profile));
    PaperFiberGenerator generator(m_profile, m_lengthKind, m_mode);
    generator.size1 = thickness1->getDistribution();
    generator.size2 = thickness2->getDistribution();
    generator.wallThickness = wallThickness->getDistribution();
    generator.length = fibreLength->getDistribution();
    generator.roundedEnd = roundedEnds->isChecked();
    generator.center = center->getDistribution();
    generator.torsionStartAngle = torsionAngle->getDistribution();
    generator.torsionMaxChange = maxTorsionChange->getValue();
    generator.rotationAngle = rotationAngle->getDistribution();
    // A combo box without a selection has index -1, which would turn into 4294967295 as a 32-bit
    // unsigned number. The lower bound makes it 0, the first entry.
    generator.orientationMode = static_cast<unsigned>(std::max(0, orientationMode->currentIndex()));
    generator.anisotropy = anisotropy->getValue();
    generator.orientationAngle = orientationAngle->getDistribution();
    generator.oscillationMode = static_cast<unsigned>(std::max(0, shapeMode->currentIndex()));
    generator.segmentLength = segmentLength->getValue();
    generator.lateralLength = sineLengthLateral->getDistribution();
    generator.verticalLength = sineLengthVertical->getDistribution();
    generator.lateralAmplitude = sineAmplitudeLateral->getDistribution();
    generator.verticalAmplitude = sineAmplitudeVertical->getDistribution();
    generator.randomnessInPlane = randomnessInPlane->getValue();
    generator.randomnessPerpendicular = randomnessPerpendicular->getValue();
    generator.straightnessInPlane = localStraightness->getValue();
    generator.forceInPlane = globalStraightness->getValue();
    generator.stiffness = stiffness->getValue();
    generator.writeToMap(map);
}

// Only lengths follow the unit. Angles stay in degrees, while stiffness, anisotropy and the
// randomness and straightness values have no unit. The centre was created without a unit and is
// left out as well.
void PaperGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    for (ValueDistributionInput* input : {thickness1, thickness2, wallThickness, fibreLength, sineLengthLateral,
                                          sineLengthVertical, sineAmplitudeLateral, sineAmplitudeVertical})
        input->setUnit(unit, factor);
    segmentLength->setUnit(unit, factor);
}

// Has to exist because the base class leaves it pure virtual; collapsing the row changes nothing
// inside these tabs.
void PaperGeneratorWidget::setViewMode(bool) {}

// Both inputs lie in the same grid cell, so exactly one is shown. An index other than 0, even -1
// for no selection, leads to the angle distribution.
void PaperGeneratorWidget::oriModeChanged(int index)
{
    if (index == 0) {
        anisotropy->show();
        orientationAngle->hide();
    } else {
        orientationAngle->show();
        anisotropy->hide();
    }
}

// Starts from a common state, with both input groups hidden and the torsion tab taken out, and
// then adds what the new shape needs. The result therefore does not depend on the previous shape.
// Going from straight (2) to sine (1) in mode 4 with a rectangular profile shows the segment
// length and the four sine inputs and puts the torsion tab back at the end.
void PaperGeneratorWidget::shapeModeChanged(int index)
{
    segmentLength->show();
    for (DoubleInput* input : {randomnessInPlane, localStraightness, globalStraightness, randomnessPerpendicular})
        input->hide();
    for (ValueDistributionInput* input :
         {sineLengthLateral, sineLengthVertical, sineAmplitudeLateral, sineAmplitudeVertical})
        input->hide();
    // After the straight shape the tab is already gone and indexOf gives -1, hence the second
    // test. removeTab does not delete the page, so the same page can be added again below.
    if (hasTorsionTab() && indexOf(torsionPage) >= 0)
        removeTab(indexOf(torsionPage));
    if (index == 0) {
        for (DoubleInput* input : {randomnessInPlane, localStraightness, globalStraightness, randomnessPerpendicular})
            input->show();
    } else if (index == 1) {
        for (ValueDistributionInput* input :
             {sineLengthLateral, sineLengthVertical, sineAmplitudeLateral, sineAmplitudeVertical})
            input->show();
    } else {
        // A straight fibre uses neither group, and its segment length is hidden too.
        segmentLength->hide();
    }
    // Index -1 falls into the last branch above, so it gets no torsion tab either.
    if (hasTorsionTab() && (index == 0 || index == 1))
        addTab(torsionPage, QStringLiteral("Torsion"));
    // Stiffness has a place on the fibre page only in mode 3. In other modes it is a hidden child
    // outside the layouts, and showing it would put it over the tab bar.
    if (m_mode == 3) {
        if (index == 2)
            stiffness->hide();
        else
            stiffness->show();
    }
}

}  // namespace tessaro
