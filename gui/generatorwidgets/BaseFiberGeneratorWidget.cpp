/*
 * Builds the widget pages on which a fiber generator's profile, thickness, length, orientation,
 * curl, torsion and bundle are edited, and copies settings into and out of those fields. The build
 * methods create the widgets, the show methods fill them from stored settings, and the take
 * methods read them back. Thickness can be entered as a diameter or as dtex, alone or coupled with
 * a length, so up to four thickness widgets share one meaning; m_thicknessKind (0 for diameter, 1
 * for dtex) and the couple box decide which one counts. Conversions between the two need a factor
 * K computed from the profile fields and m_specificWeight. buildFiberPage() has to run before the
 * methods that touch its widgets, while flags record whether the curl and bundle pages exist.
 */
#include "gui/generatorwidgets/BaseFiberGeneratorWidget.h"

#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/CoupledDistributionWidget.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "generators/objectgenerators/CurvedFiberGenerator.h"
#include "generators/objectgenerators/FiberProfileSettings.h"
#include "generators/objectgenerators/FiberSizeSettings.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/Vector3dInput.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QStyle>

#include <cmath>

namespace tessaro {

namespace {

// Dtex is a mass per fixed length of fiber, so this unit stays the same when setUnit() changes the
// length unit.
const QString dtexUnit = QStringLiteral("g/10000 m");

// A summary field keeps room for the longest of its fixed texts, which a
// narrow page would otherwise cut.
void fitSummary(QLineEdit* line, const QString& longest)
{
    const int text = line->fontMetrics().horizontalAdvance(longest);
    // Frame on both sides plus 8 pixels of slack: a text 150 wide with a frame of 2 gives 150 + 4
    // + 8 = 162. The width is computed once, from the font and style in force at the call, and is
    // only a minimum, so a layout may still widen the field.
    line->setMinimumWidth(text + 2 * line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
}

void fitOrientationSummary(OrientationDistributionWidget* widget)
{
    fitSummary(widget->summaryLine, QStringLiteral("<Anisotropic Orientation>"));
}

// The thickness fields show a typed value or a distribution's summary.
void fitThicknessSummary(ValueDistributionWidget* widget)
{
    fitSummary(widget->summaryLine, QStringLiteral("<Probability Distribution>"));
}

// The convert methods use this to reject a result as a whole: a single infinite or NaN number, in
// the scalars or in the value list, is enough to return false.
bool finiteValues(const ValueDistribution& d)
{
    for (double v : {d.value, d.lowerBound, d.upperBound, d.mean, d.standardDeviation, d.bound, d.logMean,
                     d.logStandardDeviation, d.logLowerBound, d.logUpperBound}) {
        if (!std::isfinite(v))
            return false;
    }
    for (double v : d.values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Looks at the first column only, which holds the thickness. The length column is not part of the
// conversion and is not checked.
bool finiteThicknessColumn(const CoupledDistribution& d)
{
    // front() on an empty vector is undefined, so a distribution without columns has to leave
    // here; it counts as finite.
    if (d.columns.empty())
        return true;
    for (double v : d.columns.front()) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Text that does not parse, including an empty field, reads as 0. Parsing follows the C locale, so
// "1.5" gives 1.5 but "1,5" gives 0.
double fieldNumber(const QLineEdit* edit)
{
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok ? v : 0.0;
}

// Six significant digits are kept, so a value that is shown and then read back is rounded:
// 0.123456789 becomes 0.123457, and 1234567 becomes 1.23457e+06.
QString fieldText(double v)
{
    return QString::number(v, 'g', 6);
}

// Empty parts are dropped, but a part that is not a number keeps its place as 0. "0,,90" gives {0,
// 90}, and "0,x,90" gives {0, 0, 90}. An empty field gives an empty list.
std::vector<double> fieldList(const QLineEdit* edit)
{
    std::vector<double> list;
    for (const QString& part : edit->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        list.push_back(ok ? v : 0.0);
    }
    return list;
}

// Inverse of fieldList(), within the rounding of fieldText(). Numbers are written with a point as
// decimal sign, so the comma can only be a separator: {0, 90.5} becomes "0,90.5".
QString listText(const std::vector<double>& list)
{
    QStringList parts;
    for (double v : list)
        parts << fieldText(v);
    return parts.join(QLatin1Char(','));
}

// The spellings must match the literals compared in buildFiberPage() and showProfile(). A profile
// absent from this list is treated as "Circular" by plainProfile(), whatever branches exist for it
// elsewhere.
const QStringList& fibreProfiles()
{
    static const QStringList names = {"Circular", "Hollow", "Rosetta", "Elliptical",
                                      "Angular",  "Rectangular", "Cellulose", "Arbitrary"};
    return names;
}

}  // namespace

// Only the name is stored here. Widgets come from the build methods, so calls such as setUnit() or
// showSizes() have to wait until buildFiberPage() has run.
BaseFiberGeneratorWidget::BaseFiberGeneratorWidget(const QString& profileName_) : profileName(profileName_) {}

// The match is exact and case sensitive: "Hollow" is returned as it is, while "hollow" or an
// unknown name yields "Circular". Layout and dtex factor both use this result, so they agree on
// the fallback.
QString BaseFiberGeneratorWidget::plainProfile() const
{
    return fibreProfiles().contains(profileName) ? profileName : QStringLiteral("Circular");
}

// Creates the widgets for all profiles and fiber kinds and then hides the rows that do not apply.
// Hidden fields therefore still exist, and profileSettings() and showProfile() can use them
// without checking the profile.
QWidget* BaseFiberGeneratorWidget::buildFiberPage(const QString& fibreKind, int mode)
{
    const QString p = plainProfile();
    const bool elliptic = p == QLatin1String("Elliptical") || p == QLatin1String("Cellulose");
    const bool rectangular = p == QLatin1String("Rectangular");
    const QString thicknessName = elliptic ? QStringLiteral("Diameter 1")
                                  : rectangular ? QStringLiteral("Side Length 1")
                                                : QStringLiteral("Diameter");
    const QString m = QStringLiteral("m");
    // Only these kinds can couple thickness with length. updateThicknessVisibility() reads the
    // flag, so for other kinds the coupled widgets stay hidden there even if the box is checked.
    m_hasCoupling = fibreKind == QLatin1String("Finite") || fibreKind == QLatin1String("FiniteBundle") ||
                    fibreKind == QLatin1String("Curved");

    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    diameter = new ValueDistributionWidget(thicknessName, 1.0, m, 31);
    dtex = new ValueDistributionWidget(QStringLiteral("Dtex"), 1.0, dtexUnit, 31);
    fitThicknessSummary(diameter);
    fitThicknessSummary(dtex);
    // Thickness comes first and length second in both coupled widgets. finiteThicknessColumn() and
    // the factor lists in setUnit() depend on that order.
    coupledDiameter = new CoupledDistributionWidget({thicknessName, QStringLiteral("Length")}, {1.0, 1.0}, {m, m});
    coupledDtex =
        new CoupledDistributionWidget({QStringLiteral("Dtex"), QStringLiteral("Length")}, {1.0, 1.0}, {dtexUnit, m});
    aspectLabel = new QLabel(QStringLiteral("Aspect Ratio"), page);
    aspectRatio = new QLineEdit(page);
    innerLabel = new QLabel(QStringLiteral("Inner Diameter Fraction"), page);
    innerFraction = new QLineEdit(page);
    countLabel = new QLabel(QStringLiteral("Number of Leaves"), page);
    countBox = new QSpinBox(page);
    length = new ValueDistributionWidget(QStringLiteral("Length"), 1.0, m, 31);
    orientation = new OrientationDistributionWidget(QStringLiteral("Orientation"), 31);
    fitOrientationSummary(orientation);
    profileAngle = new ValueDistributionWidget(QStringLiteral("Profile Angle"), 1.0, degreeSign(), 31);
    profileAngle->setToolTip(QStringLiteral("The angle of the fiber profile relative to the fiber bundle."));
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, m, 15, false);
    roundedEndings = new QCheckBox(QStringLiteral("Rounded Endings"), page);
    const QString coupledName = elliptic ? QStringLiteral("Diameter 1")
                                : rectangular ? QStringLiteral("Side Length 1")
                                              : QStringLiteral("Diameter");
    couple = new QCheckBox(mode == 2 ? QStringLiteral("Couple %1 / Dtex and Length").arg(coupledName)
                                     : QStringLiteral("Couple %1 and Length").arg(coupledName),
                           page);
    anglesLabel = new QLabel(QStringLiteral("Profile Angles [%1]").arg(degreeSign()), page);
    profileAngles = new QLineEdit(page);
    valuesLabel = new QLabel(QStringLiteral("Profile Values [1]"), page);
    profileValues = new QLineEdit(page);

    // Widgets created without a parent get one here, since adding them to the page's layout makes
    // them children of the page, which then deletes them.
    grid->addWidget(diameter, 0, 0, 1, 2);
    grid->addWidget(dtex, 1, 0, 1, 2);
    grid->addWidget(coupledDiameter, 2, 0, 1, 2);
    grid->addWidget(coupledDtex, 3, 0, 1, 2);
    grid->addWidget(aspectLabel, 4, 0);
    grid->addWidget(aspectRatio, 4, 1);
    grid->addWidget(innerLabel, 5, 0);
    grid->addWidget(innerFraction, 5, 1);
    grid->addWidget(countLabel, 6, 0);
    grid->addWidget(countBox, 6, 1);
    grid->addWidget(length, 7, 0, 1, 2);
    // Orientation and profile angle share row 8. The page shows one of them, chosen by fiber kind
    // further down, so they do not overlap.
    grid->addWidget(orientation, 8, 0, 1, 2);
    grid->addWidget(profileAngle, 8, 0, 1, 2);
    grid->addWidget(center, 9, 0, 1, 2);
    grid->addWidget(roundedEndings, 10, 0, 1, 2);
    grid->addWidget(couple, 11, 0, 1, 2);
    grid->addWidget(anglesLabel, 12, 0);
    grid->addWidget(profileAngles, 12, 1);
    grid->addWidget(valuesLabel, 13, 0);
    grid->addWidget(profileValues, 13, 1);

    // 1 and 2.
    profileAngle->hide();
    // The casts give the braced list a single element type; a mix of QLabel* and QLineEdit* would
    // not compile. These rows come back only for the "Arbitrary" profile.
    for (QWidget* w : {static_cast<QWidget*>(anglesLabel), static_cast<QWidget*>(profileAngles),
                       static_cast<QWidget*>(valuesLabel), static_cast<QWidget*>(profileValues)})
        w->hide();
    if (mode == 1 || mode == 5)
        center->hide();
    // 3.
    connect(couple, &QCheckBox::stateChanged, this, &BaseFiberGeneratorWidget::coupledChanged);
    // 4: the profile's texts and optional rows.
    bool showAspect = false;
    // Each profile branch switches on the optional rows it needs, and the flags are applied
    // together after the chain. Aspect ratio, inner fraction and count thus start hidden for a
    // profile that sets none of them, such as "Circular".
    bool showInner = false;
    bool showCount = false;
    const QString directionOnly = QStringLiteral("Specify the fiber direction.");
    const QString withProfile = QStringLiteral("Specify the fiber direction and the orientation of the fiber profile.");
    orientation->setToolTip(withProfile);
    if (p == QLatin1String("Elliptical")) {
        aspectLabel->setToolTip(QStringLiteral("Diameter 2 = Aspect Ratio * Diameter 1"));
        aspectRatio->setToolTip(aspectLabel->toolTip());
        showAspect = true;
    } else if (p == QLatin1String("Rosetta")) {
        // The aspect ratio field doubles as the amplitude fraction here, and both are stored as
        // FiberProfileSettings::fraction. Only the label changes.
        aspectLabel->setText(QStringLiteral("Amplitude Fraction"));
        showAspect = showCount = true;
    } else if (p == QLatin1String("Hollow")) {
        orientation->setToolTip(directionOnly);
        innerLabel->setToolTip(QStringLiteral("Inner Diameter = Inner Diameter Fraction * Diameter"));
        innerFraction->setToolTip(innerLabel->toolTip());
        showInner = true;
    } else if (p == QLatin1String("Angular")) {
        // The count box is shared in the same way: it holds edges for "Angular" and leaves
        // otherwise.
        countLabel->setText(QStringLiteral("Number of Edges"));
        showCount = true;
    } else if (p == QLatin1String("Cellulose")) {
        aspectLabel->setToolTip(QStringLiteral("Diameter 2 = Aspect Ratio * Diameter 1"));
        aspectRatio->setToolTip(aspectLabel->toolTip());
        innerLabel->setToolTip(QStringLiteral("Inner Diameter 1 = Inner Diameter Fraction * Diameter 1\n"
                                              "Inner Diameter 2 = Inner Diameter Fraction * Diameter 2"));
        innerFraction->setToolTip(innerLabel->toolTip());
        showAspect = showInner = true;
    } else if (p == QLatin1String("Rectangular")) {
        aspectLabel->setToolTip(QStringLiteral("Side Length 2 = Aspect Ratio * Side Length 1"));
        aspectRatio->setToolTip(aspectLabel->toolTip());
        showAspect = true;
    } else {
        orientation->setToolTip(directionOnly);
        if (p == QLatin1String("Arbitrary")) {
            for (QWidget* w : {static_cast<QWidget*>(anglesLabel), static_cast<QWidget*>(profileAngles),
                               static_cast<QWidget*>(valuesLabel), static_cast<QWidget*>(profileValues)})
                w->show();
        }
    }
    aspectLabel->setVisible(showAspect);
    aspectRatio->setVisible(showAspect);
    innerLabel->setVisible(showInner);
    innerFraction->setVisible(showInner);
    countLabel->setVisible(showCount);
    countBox->setVisible(showCount);
    roundedEndings->hide();
    // 5 to 8.
    const bool infinite = fibreKind == QLatin1String("Infinite") || fibreKind == QLatin1String("InfiniteBundle");
    if (infinite) {
        couple->hide();
        coupledDiameter->hide();
        coupledDtex->hide();
        // This makes the plain thickness field visible but also shows the length row, so length
        // has to be hidden after this call and not before it.
        coupledChanged(0);
        length->hide();
        center->hide();
    }
    if (fibreKind == QLatin1String("Finite") || fibreKind == QLatin1String("FiniteBundle"))
        roundedEndings->show();
    // In a bundle the fiber takes a profile angle relative to the bundle instead of an orientation
    // of its own; the direction is entered on the bundle page.
    if (fibreKind == QLatin1String("InfiniteBundle") || fibreKind == QLatin1String("FiniteBundle")) {
        orientation->hide();
        profileAngle->show();
    }
    if (fibreKind == QLatin1String("FiniteBundle"))
        center->hide();
    return page;
}

// The kind is "Infinite" here, without the "Bundle" ending that buildFiberPage() expects. With
// "InfiniteBundle" the center row would stay visible.
QWidget* BaseFiberGeneratorWidget::buildBundlePage(const QString& kind)
{
    // Lets setUnit() reach the bundle widgets, whose pointers are not usable until this page has
    // been built.
    m_bundlePageBuilt = true;
    const QString m = QStringLiteral("m");
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    bundleDiameter1 = new ValueDistributionWidget(QStringLiteral("Bundle Diameter 1"), 1.0, m, 31);
    bundleDiameter2 = new ValueDistributionWidget(QStringLiteral("Bundle Diameter 2"), 1.0, m, 31);
    bundleOrientation = new OrientationDistributionWidget(QStringLiteral("Bundle Orientation"), 31);
    fitOrientationSummary(bundleOrientation);
    bundleOrientation->setToolTip(QStringLiteral("Specify the fiber bundle direction and orientation."));
    fiberNumber = new IntValueDistributionWidget(QStringLiteral("Number of Fibers"), 15);
    bundleCenter = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, m, 15, false);
    removeOverlap = new BoolInput(QStringLiteral("Try to Remove Fiber Overlap in Bundle"), QStringLiteral("RemoveOverlap"),
                                  QStringLiteral("This option tries to remove the overlap of the fibers in the bundle."));
    removeOverlap->setParent(page);
    grid->addWidget(bundleDiameter1, 0, 0);
    grid->addWidget(bundleDiameter2, 1, 0);
    grid->addWidget(bundleOrientation, 2, 0);
    grid->addWidget(fiberNumber, 3, 0);
    grid->addWidget(bundleCenter, 4, 0);
    removeOverlap->addToLayout(grid, 5, 0);
    if (kind == QLatin1String("Infinite"))
        bundleCenter->hide();
    return page;
}

// Lays out the fields of all three curl modes at once. Switching the mode only changes which group
// is visible, so values typed for one mode survive a visit to another.
QWidget* BaseFiberGeneratorWidget::buildCurlPage()
{
    m_curlPageBuilt = true;
    const QString m = QStringLiteral("m");
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    curlMode = new ComboInput(QStringLiteral("Curl Mode"), QStringLiteral("CurlMode"),
                              QStringLiteral("Spiral;Sine;Random"), QString());
    // The item order is a contract: curlModeChanged() and showCurl() both take index 0 as Spiral,
    // 1 as Sine and 2 as Random.
    curlMode->setItems(QStringLiteral("Spiral;Sine;Random"), QStringLiteral("Spiral;Sine;Random"));
    curlMode->addToLayout(grid, 0, 0);

    const auto distribution = [this](const char* name, const char* key, int mask) {
        auto* input = new ValueDistributionInput(QString::fromLatin1(name), QString::fromLatin1(key), 1.0,
                                                 QStringLiteral("m"), mask);
        // Only the line's parts are laid out; the empty input widget itself
        // stays hidden, or it would lie over the tabs and take their clicks.
        input->setParent(this);
        // The qualified call picks QWidget's own hide(), even if the input type declares a hide()
        // that would act on its parts.
        input->QWidget::hide();
        return input;
    };
    spiralGroup = new QWidget(page);
    auto* spiral = new QGridLayout(spiralGroup);
    spiralDiameter = distribution("Spiral Diameter", "SpiralDiameter", 31);
    spiralShift = distribution("Spiral Shift", "SpiralShift", 31);
    spiralDiameter->addToLayout(spiral, 0, 0);
    spiralShift->addToLayout(spiral, 1, 0);

    sineGroup = new QWidget(page);
    auto* sine = new QGridLayout(sineGroup);
    sineLength1 = distribution("Sine Length 1", "SineLength1", 15);
    sineLength2 = distribution("Sine Length 2", "SineLength2", 15);
    sineAmplitude1 = distribution("Sine Amplitude 1", "SineAmplitude1", 15);
    sineAmplitude2 = distribution("Sine Amplitude 2", "SineAmplitude2", 15);
    int row = 0;
    for (ValueDistributionInput* input : {sineLength1, sineLength2, sineAmplitude1, sineAmplitude2})
        input->addToLayout(sine, row++, 0);

    randomGroup = new QWidget(page);
    auto* random = new QGridLayout(randomGroup);
    segmentLength = new DoubleInput(QStringLiteral("Segment Length"), QStringLiteral("SegmentLength"), m, QString(),
                                    QString());
    segmentLength->addToLayout(random, 1, 0);
    isotropic = new QCheckBox(QStringLiteral("Isotropic"), randomGroup);
    random->addWidget(isotropic, 2, 0);
    const char* directions[3] = {"x-direction", "y-direction", "z-direction"};
    for (int i = 0; i < 3; ++i) {
        directionLabels[i] = new QLabel(QString::fromLatin1(directions[i]), randomGroup);
        random->addWidget(directionLabels[i], 2, i + 1);
    }
    allDirectionsLabel = new QLabel(QStringLiteral("all-directions"), randomGroup);
    // Same cell as the x-direction label. isotropicClicked() shows either this label or the three
    // direction labels.
    random->addWidget(allDirectionsLabel, 2, 1);
    const char* labels[3] = {"Local Straightness [0:1]", "Global Straightness [0:1]", "Randomness"};
    const char* keys[3] = {"LocalStraightness", "GlobalStraightness", "StandardDeviation"};
    const char* checks[3] = {"min0;max1", "min0;max1", "min0"};
    const QString tips[3] = {
        QStringLiteral("0: Fiber tends to keep local curvature\n1: Fiber tends to keep local direction."),
        QStringLiteral("0: No globally preferred direction.\n1: Fiber orientation is globally preferred direction\n"
                       "   (for anisotropic fiber directions)"),
        QStringLiteral("The standard deviation of the Gaussian distribution")};
    // Each parameter gets a scalar and a vector input in one row, with the same label, key and
    // checks. isotropicClicked() makes one of them active and hides the other.
    for (int i = 0; i < 3; ++i) {
        scalarInputs[i] = new DoubleInput(QString::fromLatin1(labels[i]), QString::fromLatin1(keys[i]), QString(),
                                          tips[i], QString::fromLatin1(checks[i]));
        vectorInputs[i] = new Vector3dInput(QString::fromLatin1(labels[i]), QString::fromLatin1(keys[i]), QString(),
                                            tips[i], QString::fromLatin1(checks[i]));
        scalarInputs[i]->addToLayout(random, 3 + i, 0);
        vectorInputs[i]->addToLayout(random, 3 + i, 0);
    }

    // The three groups lie on top of each other in one cell, and curlModeChanged() leaves one
    // visible.
    grid->addWidget(spiralGroup, 1, 0, 1, 3);
    grid->addWidget(sineGroup, 1, 0, 1, 3);
    grid->addWidget(randomGroup, 1, 0, 1, 3);
    connect(isotropic, &QCheckBox::toggled, this, &BaseFiberGeneratorWidget::isotropicClicked);
    connect(curlMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BaseFiberGeneratorWidget::curlModeChanged);
    return page;
}

QWidget* BaseFiberGeneratorWidget::buildTorsionPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    torsionStartAngle = new ValueDistributionInput(QStringLiteral("Torsion Start Angle"), QString(), 1.0, degreeSign(), 11);
    // The input is kept as a hidden child of this widget for the same reason as the curl inputs:
    // only its parts belong in the grid.
    torsionStartAngle->setParent(this);
    torsionStartAngle->QWidget::hide();
    torsionStartAngle->addToLayout(grid, 0, 0);
    if (torsionStartAngle->summaryLine)
        torsionStartAngle->summaryLine->setToolTip(
            QStringLiteral("Profile orientation difference from start to end of one fiber segment."));
    auto* label = new QLabel(QStringLiteral("Max Torsion Change [%1]").arg(degreeSign()), page);
    maxTorsionChange = new QLineEdit(page);
    // The line edit does not take ownership of a validator, so the validator is made its child and
    // is deleted with it.
    maxTorsionChange->setValidator(new QDoubleValidator(maxTorsionChange));
    maxTorsionChange->setToolTip(QStringLiteral("The maximal profile orientation change for one fiber segment."));
    grid->addWidget(label, 1, 0);
    grid->addWidget(maxTorsionChange, 1, 1);
    return page;
}

// Hides all groups before showing one, so the result does not depend on what was visible earlier.
// An index other than 0 or 1, including -1 for no selection, shows the random group.
void BaseFiberGeneratorWidget::curlModeChanged()
{
    spiralGroup->hide();
    sineGroup->hide();
    randomGroup->hide();
    const int item = curlMode->currentIndex();
    if (item == 0)
        spiralGroup->show();
    else if (item == 1)
        sineGroup->show();
    else
        randomGroup->show();
}

// Carries the values over to the inputs that become active. Checking keeps only x, so (0.2, 0.5,
// 0.9) becomes 0.2; unchecking then gives (0.2, 0.2, 0.2), and the old y and z are gone.
void BaseFiberGeneratorWidget::isotropicClicked(bool checked)
{
    for (QLabel* label : directionLabels)
        label->setVisible(!checked);
    allDirectionsLabel->setVisible(checked);
    for (int i = 0; i < 3; ++i) {
        if (checked) {
            vectorInputs[i]->setGUIMode(Hidden);
            scalarInputs[i]->setValue(vectorInputs[i]->getValue().x);
            scalarInputs[i]->setGUIMode(Active);
        } else {
            scalarInputs[i]->setGUIMode(Hidden);
            const double v = scalarInputs[i]->getValue();
            vectorInputs[i]->setValue({v, v, v});
            vectorInputs[i]->setGUIMode(Active);
        }
    }
}

// Fills profile, center, orientation and curl fields. Thickness and length are not touched here;
// they go through showSizes().
void BaseFiberGeneratorWidget::showCurl(const CurvedFiberGenerator& g)
{
    showProfile(g.profile);
    center->setDistribution(g.center);
    orientation->setDistribution(g.orientation);
    segmentLength->setValue(g.segmentLength);
    // A mode name other than "Spiral" or "Sine" selects Random, and takeCurl() then stores the
    // name of that item.
    const int item = g.curlMode == QLatin1String("Spiral") ? 0 : g.curlMode == QLatin1String("Sine") ? 1 : 2;
    curlMode->setCurrentIndex(item);
    segmentLength->setValue(g.segmentLength);
    // Must come before the loop over the vectors. A changed check state runs isotropicClicked(),
    // which copies old field contents between the inputs; loading the stored values afterwards
    // overwrites those copies.
    isotropic->setChecked(g.isotropic);
    spiralDiameter->setDistribution(g.spiralDiameter);
    spiralShift->setDistribution(g.spiralShift);
    const Vec3<double> vectors[3] = {g.localStraightness, g.globalStraightness, g.standardDeviation};
    for (int i = 0; i < 3; ++i) {
        scalarInputs[i]->setValue(vectors[i].x);
        vectorInputs[i]->setValue(vectors[i]);
    }
    sineLength1->setDistribution(g.sineLength1);
    sineLength2->setDistribution(g.sineLength2);
    sineAmplitude1->setDistribution(g.sineAmplitude1);
    sineAmplitude2->setDistribution(g.sineAmplitude2);
    // The combo box signals only when its index changes. If the stored mode was already selected,
    // this call is what brings the visible group in line.
    curlModeChanged();
}

void BaseFiberGeneratorWidget::takeCurl(CurvedFiberGenerator& g) const
{
    g.profile = profileSettings();
    g.center = center->getDistribution();
    g.orientation = orientation->getDistribution();
    Vec3<double>* vectors[3] = {&g.localStraightness, &g.globalStraightness, &g.standardDeviation};
    for (int i = 0; i < 3; ++i) {
        // The active input decides. With isotropic checked, a stored (0.3, 0.4, 0.5) was shown as
        // 0.3 and is written back as (0.3, 0.3, 0.3).
        if (isotropic->isChecked()) {
            const double v = scalarInputs[i]->getValue();
            *vectors[i] = {v, v, v};
        } else {
            *vectors[i] = vectorInputs[i]->getValue();
        }
    }
    g.curlMode = curlMode->currentText();
    g.isotropic = isotropic->isChecked();
    g.segmentLength = segmentLength->getValue();
    g.spiralDiameter = spiralDiameter->getDistribution();
    g.spiralShift = spiralShift->getDistribution();
    g.sineLength1 = sineLength1->getDistribution();
    g.sineLength2 = sineLength2->getDistribution();
    g.sineAmplitude1 = sineAmplitude1->getDistribution();
    g.sineAmplitude2 = sineAmplitude2->getDistribution();
}

// To be called once the fiber page exists, since dtex is dereferenced at once. The fields are
// filled first, and the switch to diameter comes last so that it settles which thickness widget is
// visible.
void BaseFiberGeneratorWidget::finishConstruction()
{
    dtex->hide();
    readFromMap(nullptr);
    setDiameterByDtex(false);
}

// Reads hidden fields too, so settings the current profile does not use still pass through, as
// showProfile() filled them.
FiberProfileSettings BaseFiberGeneratorWidget::profileSettings() const
{
    FiberProfileSettings p;
    p.fraction = fieldNumber(aspectRatio);
    p.innerDiameterFraction = fieldNumber(innerFraction);
    // One box serves both counts, so an entry of 5 sets leaves and edges to 5. Clamping at 0 keeps
    // a negative number from wrapping to a huge unsigned one: -1 would become 4294967295.
    p.numberOfLeaves = p.numberOfEdges = static_cast<std::uint32_t>(std::max(0, countBox->value()));
    p.angles = fieldList(profileAngles);
    p.values = fieldList(profileValues);
    return p;
}

void BaseFiberGeneratorWidget::showProfile(const FiberProfileSettings& p)
{
    aspectRatio->setText(fieldText(p.fraction));
    innerFraction->setText(fieldText(p.innerDiameterFraction));
    // Only one of the two stored counts can be shown. With 3 leaves and 6 edges, "Angular" shows 6
    // and other profiles show 3, and profileSettings() then returns that number for both.
    countBox->setValue(static_cast<int>(plainProfile() == QLatin1String("Angular") ? p.numberOfEdges : p.numberOfLeaves));
    profileAngles->setText(listText(p.angles));
    profileValues->setText(listText(p.values));
}

// Computed afresh from the fields on each call. After an edit to, say, the aspect ratio, the next
// conversion uses the new factor, but numbers already converted are not updated.
double BaseFiberGeneratorWidget::dtexFactorK() const
{
    return profileSettings().dtexFactor(plainProfile(), m_specificWeight);
}

// Applies dtex = K * (diameter / 2)^2 in two steps, first halving to a radius, then squaring and
// scaling. With K = 4 a diameter of 6 becomes 3 and then 4 * 9 = 36. On failure d is left
// untouched, and callers rely on that.
bool BaseFiberGeneratorWidget::convertToDtex(ValueDistribution& d) const
{
    const double K = dtexFactorK();
    // Written as a negated comparison so that NaN is refused as well; K <= 0.0 would be false for
    // NaN. The second test refuses infinity.
    if (!(K > 0.0) || !std::isfinite(K))
        return false;
    // The work is done on a copy, so a result that turns out not finite never reaches the caller.
    ValueDistribution c = d;
    c.transform(0.5, 1.0);
    c.transform(K, 2.0);
    if (!finiteValues(c))
        return false;
    d = c;
    return true;
}

// Inverse of convertToDtex(): diameter = 2 * sqrt(dtex / K). With K = 4 a dtex of 36 gives 0.5 * 6
// = 3 and then 6. The steps run in reverse order, and 1 / sqrt(K) needs the K > 0 test above it.
bool BaseFiberGeneratorWidget::convertToDiameter(ValueDistribution& d) const
{
    const double K = dtexFactorK();
    if (!(K > 0.0) || !std::isfinite(K))
        return false;
    ValueDistribution c = d;
    c.transform(1.0 / std::sqrt(K), 0.5);
    c.transform(2.0, 1.0);
    if (!finiteValues(c))
        return false;
    d = c;
    return true;
}

// Same formula and failure rule as convertToDtex(), applied to the thickness column of a coupled
// distribution while the lengths stay as they are.
bool BaseFiberGeneratorWidget::convertColumnToDtex(CoupledDistribution& d) const
{
    const double K = dtexFactorK();
    if (!(K > 0.0) || !std::isfinite(K))
        return false;
    CoupledDistribution c = d;
    c.transform(0.5, 1.0, 1);
    c.transform(K, 2.0, 1);
    if (!finiteThicknessColumn(c))
        return false;
    d = c;
    return true;
}

// Undoes convertColumnToDtex() under the same conditions on K; d changes only if the method
// returns true.
bool BaseFiberGeneratorWidget::convertColumnToDiameter(CoupledDistribution& d) const
{
    const double K = dtexFactorK();
    if (!(K > 0.0) || !std::isfinite(K))
        return false;
    CoupledDistribution c = d;
    c.transform(1.0 / std::sqrt(K), 0.5, 1);
    c.transform(2.0, 1.0, 1);
    if (!finiteThicknessColumn(c))
        return false;
    d = c;
    return true;
}

// Gives a diameter in either mode. In dtex mode the dtex field is converted, and if that fails the
// last content of the hidden diameter field is returned instead.
ValueDistribution BaseFiberGeneratorWidget::diameterDistribution() const
{
    if (m_thicknessKind == 0)
        return diameter->getDistribution();
    ValueDistribution d = dtex->getDistribution();
    return convertToDiameter(d) ? d : diameter->getDistribution();
}

CoupledDistribution BaseFiberGeneratorWidget::diameterLengthDistribution() const
{
    if (m_thicknessKind == 0)
        return coupledDiameter->getDistribution();
    CoupledDistribution d = coupledDtex->getDistribution();
    return convertColumnToDiameter(d) ? d : coupledDiameter->getDistribution();
}

// Shows at most one of the four thickness widgets. Unlike coupledChanged(), it leaves the length
// row alone, so a length hidden for an infinite fiber stays hidden.
void BaseFiberGeneratorWidget::updateThicknessVisibility()
{
    const bool coupled = m_hasCoupling && couple->isChecked();
    diameter->setVisible(m_thicknessKind == 0 && !coupled);
    dtex->setVisible(m_thicknessKind == 1 && !coupled);
    coupledDiameter->setVisible(m_thicknessKind == 0 && coupled);
    coupledDtex->setVisible(m_thicknessKind == 1 && coupled);
}

// Switches the thickness mode and carries the current numbers into the fields that become visible.
// A call with the mode already set only refreshes visibility and converts nothing.
void BaseFiberGeneratorWidget::setDiameterByDtex(bool byDtex)
{
    const int kind = byDtex ? 1 : 0;
    const int old = m_thicknessKind;
    m_thicknessKind = kind;
    updateThicknessVisibility();
    if (kind == old)
        return;
    // The old mode is restored for the two reads, because the getters choose their source by
    // m_thicknessKind. Going from dtex to diameter without this, they would return the outdated
    // diameter fields instead of the converted dtex.
    m_thicknessKind = old;
    ValueDistribution d = diameterDistribution();
    CoupledDistribution c = diameterLengthDistribution();
    m_thicknessKind = kind;
    if (kind == 1) {
        // If K is unusable or the result is not finite, the dtex field keeps its earlier content.
        if (convertToDtex(d))
            dtex->setDistribution(d);
        if (convertColumnToDtex(c))
            coupledDtex->setDistribution(c);
    } else {
        // No check is needed in this direction: when a conversion failed, the getter already
        // returned the diameter field's own content, and this writes it back.
        diameter->setDistribution(d);
        coupledDiameter->setDistribution(c);
    }
}

// Slot for the couple box, which sends 0 for unchecked and 2 for checked. The length row
// disappears when coupled, since the coupled widget has its own length column.
void BaseFiberGeneratorWidget::coupledChanged(int state)
{
    const bool coupled = state != 0;
    diameter->setVisible(m_thicknessKind == 0 && !coupled);
    dtex->setVisible(m_thicknessKind == 1 && !coupled);
    coupledDiameter->setVisible(m_thicknessKind == 0 && coupled);
    coupledDtex->setVisible(m_thicknessKind == 1 && coupled);
    length->setVisible(!coupled);
}

// Note the argument order: the distribution widgets take factor then unit, the inputs take unit
// then factor.
void BaseFiberGeneratorWidget::setUnit(double factor, const QString& unit)
{
    diameter->setUnit(factor, unit);
    length->setUnit(factor, unit);
    center->setUnit(factor, unit);
    coupledDiameter->setUnits({factor, factor}, {unit, unit});
    // The dtex column keeps factor 1 and its own unit; only the length column follows the new
    // unit. The plain dtex field is not updated at all for the same reason.
    coupledDtex->setUnits({1.0, factor}, {dtexUnit, unit});
    if (m_curlPageBuilt) {
        for (ValueDistributionInput* input :
             {spiralDiameter, spiralShift, sineLength1, sineLength2, sineAmplitude1, sineAmplitude2})
            input->setUnit(unit, factor);
        segmentLength->setUnit(unit, factor);
    }
    if (m_bundlePageBuilt) {
        bundleCenter->setUnit(factor, unit);
        bundleDiameter1->setUnit(factor, unit);
        bundleDiameter2->setUnit(factor, unit);
    }
}

void BaseFiberGeneratorWidget::setViewMode(bool) {}

// Only stores the density for later conversions. To have it used when stored sizes are shown, it
// must be set before showSizes() or showSingleThickness().
void BaseFiberGeneratorWidget::setSpecificWeight(double density)
{
    m_specificWeight = density;
}

// The stored quantity goes into its own field unchanged, and the other field gets a converted copy
// only if it is the one in use. The mode itself does not follow the data: dtex data loaded in
// diameter mode is shown as a diameter.
void BaseFiberGeneratorWidget::showSingleThickness(bool usesDtex, const ValueDistribution& diameters,
                                                   const ValueDistribution& dtexes)
{
    if (usesDtex) {
        dtex->setDistribution(dtexes);
        ValueDistribution d = dtexes;
        if (m_thicknessKind == 0 && convertToDiameter(d))
            diameter->setDistribution(d);
    } else {
        diameter->setDistribution(diameters);
        ValueDistribution d = diameters;
        if (m_thicknessKind == 1 && convertToDtex(d))
            dtex->setDistribution(d);
    }
}

// Writes only the outputs of the current mode. In diameter mode dtexes and weight keep the
// caller's values, and in dtex mode diameters does.
void BaseFiberGeneratorWidget::takeSingleThickness(bool& usesDtex, ValueDistribution& diameters,
                                                   ValueDistribution& dtexes, double& weight) const
{
    usesDtex = m_thicknessKind == 1;
    if (usesDtex) {
        weight = m_specificWeight;
        dtexes = dtex->getDistribution();
    } else {
        diameters = diameter->getDistribution();
    }
}

// Works like showSingleThickness(), with the coupled case added. When coupled, the length is part
// of the distribution, so the separate length field is left as it was.
void BaseFiberGeneratorWidget::showSizes(const FiberSizeSettings& s)
{
    if (s.useDtex) {
        if (s.coupled) {
            coupledDtex->setDistribution(s.dtexLength);
            CoupledDistribution c = s.dtexLength;
            if (m_thicknessKind == 0 && convertColumnToDiameter(c))
                coupledDiameter->setDistribution(c);
        } else {
            dtex->setDistribution(s.dtex);
            length->setDistribution(s.length);
            ValueDistribution d = s.dtex;
            if (m_thicknessKind == 0 && convertToDiameter(d))
                diameter->setDistribution(d);
        }
    } else {
        if (s.coupled) {
            coupledDiameter->setDistribution(s.diameterLength);
            CoupledDistribution c = s.diameterLength;
            if (m_thicknessKind == 1 && convertColumnToDtex(c))
                coupledDtex->setDistribution(c);
        } else {
            diameter->setDistribution(s.diameter);
            length->setDistribution(s.length);
            ValueDistribution d = s.diameter;
            if (m_thicknessKind == 1 && convertToDtex(d))
                dtex->setDistribution(d);
        }
    }
    // Signals are blocked so that coupledChanged() does not run from the box. The explicit call
    // below runs it exactly once, also when the check state did not change and no signal would
    // come.
    const bool was = couple->blockSignals(true);
    couple->setChecked(s.coupled);
    couple->blockSignals(was);
    coupledChanged(couple->isChecked() ? 2 : 0);
    // Passes the mode that is already set, so this only refreshes visibility, now also taking
    // m_hasCoupling into account.
    setDiameterByDtex(m_thicknessKind == 1);
}

// Stores one thickness out of four, picked by mode and coupling; the other members of s keep what
// the caller had. With dtex and coupling on, for example, only dtexLength and the specific weight
// are written besides the two flags.
void BaseFiberGeneratorWidget::takeSizes(FiberSizeSettings& s) const
{
    s.useDtex = m_thicknessKind == 1;
    if (s.useDtex)
        s.specificWeight = m_specificWeight;
    s.coupled = couple->isChecked();
    if (s.coupled) {
        if (s.useDtex)
            s.dtexLength = coupledDtex->getDistribution();
        else
            s.diameterLength = coupledDiameter->getDistribution();
    } else {
        if (s.useDtex)
            s.dtex = dtex->getDistribution();
        else
            s.diameter = diameter->getDistribution();
        // Written only when uncoupled, because otherwise the lengths are in the coupled
        // distribution's second column.
        s.length = length->getDistribution();
    }
}

}  // namespace tessaro
