/*
 * Models the cross-sections of a periodic mask bump and shows them live in the mask command's
 * settings dialog. The calculation is kept free of widgets: it takes a plain input record and
 * returns curves, slopes and heights. A change to an input that shapes the bump, or to the
 * pattern, leads to createGraph, which gathers the fields, runs the calculation and fills the
 * read-outs and the plot. The mask mode only decides whether one option is visible. All inputs
 * must exist before any of this runs, since createGraph reads most of them and does not test for
 * null.
 */
#include "generators/paper/dialogs/PaperMaskDLG.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "gui/plots/GraphWidget.h"

#include <QGridLayout>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro::Chartane {

namespace {

// Gives 151 points per curve. An even number of steps puts sample 75 on the middle of the pitch,
// where the bump peaks, so the peak height is not missed. A flank much narrower than pitch / 150
// would show too small a slope.
constexpr int sampleSteps = 150;

// One sampled curve: its {x, z} pairs in order of rising x, the steepest gradient between
// neighbouring samples regardless of sign, and the highest sampled z.
struct Section
{
    std::vector<std::vector<double>> points;
    double slope = 0.0;
    double top = 0.0;
};

// z(x) = A + B / (1 + exp(S (r - 1))), r = (|x - P/2| / (E/2))^D.
Section sampleSection(double a, double b, double steepness, double pitch, double element, double deformation)
{
    // At a distance of E/2 from the middle r is 1, so z is A + B/2 whatever S and D are: E is the
    // bump's width at half height. In the middle r is 0 and z is A + B / (1 + exp(-S)), which
    // stays below A + B for a positive B; with S = 3 about 95.3 % of B is reached. Pitch and
    // element must not be zero, as both end up in a divisor.
    Section s;
    double lastX = 0.0, lastZ = 0.0;
    for (int i = 0; i <= sampleSteps; ++i) {
        // Computed from the index instead of adding up a step, so rounding errors do not build up
        // along the curve.
        const double x = i * pitch / sampleSteps;
        const double r = std::pow(std::abs(x - pitch / 2.0) / (element / 2.0), deformation);
        const double z = a + b / (1.0 + std::exp(steepness * (r - 1.0)));
        s.points.push_back({x, z});
        // Seeded with the first sample rather than 0, so a curve lying wholly below zero still
        // reports its own highest point.
        s.top = i == 0 ? z : std::max(s.top, z);
        // The first sample has no predecessor to form a gradient with. The absolute value makes
        // the rising and the falling flank count alike.
        if (i > 0)
            s.slope = std::max(s.slope, std::abs(z - lastZ) / (x - lastX));
        lastX = x;
        lastZ = z;
    }
    return s;
}

// Converts a gradient to an angle: 1 gives 45 degrees, and however steep the flank, the result
// stays below or at 90.
double degrees(double slope)
{
    return std::atan(slope) * 180.0 / std::numbers::pi;
}

}  // namespace

MaskSections computeMaskSections(const MaskSectionInput& in)
{
    // The mask is centred in the geometry height, and the curve keeps half the bottom thickness
    // above its lower edge and half the top thickness below its upper edge. With height 2, mask
    // height 1 and both thicknesses 0.2, the mask spans 0.5 to 1.5, a is 0.6, b is 0.8 and the
    // curve can approach 1.4.
    const double a = (in.height - in.maskHeight) / 2.0 + in.thicknessBottom / 2.0;
    const double b = in.maskHeight - in.thicknessBottom / 2.0 - in.thicknessTop / 2.0;
    MaskSections out;
    out.maximalHeight = a + b;
    double top = 0.0;
    // Adds a curve and its name together, so the same index fits both lists; createGraph relies on
    // that. The first curve sets the top and later ones can only raise it.
    auto take = [&](const Section& s, const QString& name) {
        out.curves.push_back(s.points);
        out.names.push_back(name);
        top = out.curves.size() == 1 ? s.top : std::max(top, s.top);
    };
    const bool ridge = in.pattern == QLatin1String("Ridge");
    // Stays 0 for a ridge, which has no section in x; patternChanged hides the matching read-out.
    double slopeX = 0.0;
    // Two shapes share the pitch and the deformation in x and differ in their length only. The
    // steeper of the two gives the slope shown.
    if (in.pattern == QLatin1String("SmallCircle")) {
        const Section s1 = sampleSection(a, b, in.steepness, in.pitchX, in.maskLengthX1, in.deformationX);
        const Section s2 = sampleSection(a, b, in.steepness, in.pitchX, in.maskLengthX2, in.deformationX);
        take(s1, QStringLiteral("Mask Shape 1 X-Direction"));
        take(s2, QStringLiteral("Mask Shape 2 X-Direction"));
        slopeX = std::max(s1.slope, s2.slope);
    } else if (!ridge) {
        // Regular and Staggered are treated alike here, as is any key that is not known.
        const Section s = sampleSection(a, b, in.steepness, in.pitchX, in.maskLengthX, in.deformationX);
        take(s, QStringLiteral("Mask Shape X-Direction"));
        slopeX = s.slope;
    }
    // The y section exists for each pattern, so there is at least one curve and top has been set
    // before the division below.
    const Section y = sampleSection(a, b, in.steepness, in.pitchY, in.maskLengthY, in.deformationY);
    take(y, QStringLiteral("Mask Shape Y-Direction"));
    // The share of the limit height that the highest curve reaches. With a = 0.6, b = 0.8 and
    // steepness 2 the peak is about 1.305, and 1.305 / 1.4 gives about 0.93.
    out.relativeHeight = top / out.maximalHeight;
    out.slopeXDegrees = degrees(slopeX);
    out.slopeYDegrees = degrees(y.slope);
    // The axis must hold the longest curve, and each curve is one pitch long. Pitches of 8 and 6
    // give 8, so the y curve ends before the right border; a ridge draws only the y curve.
    out.rangeX = ridge ? in.pitchY : std::max(in.pitchX, in.pitchY);
    return out;
}

PaperMaskDLG::PaperMaskDLG() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Chartane Mask-Generator"));
    setMinimumSize(800, 600);
    createButtons();
    loadCurrentSettings();
    // Called directly after loading, because a combo box that keeps its index emits no change
    // signal. Without these two calls the fields of unused patterns could stay visible and the
    // plot empty.
    patternChanged();
    modeChanged();
}

PaperMaskDLG::~PaperMaskDLG() = default;

QString PaperMaskDLG::commandName()
{
    return QStringLiteral("Chartane:Mask");
}

QLayout* PaperMaskDLG::buildWidgets()
{
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(true, true);
    const QString m = QStringLiteral("m");
    const QString positive = QStringLiteral("positive");
    auto length = [&](const char* label, const char* key, const QString& check) {
        return new DoubleInput(group, QString::fromLatin1(label), QString::fromLatin1(key), m, QString(), check);
    };
    maskMode = new ComboInput(group, QStringLiteral("Mask Mode"), QStringLiteral("MaskMode"),
                              QStringLiteral("Homogenous;Fiber"), QStringLiteral("Homogenous;Fiber"), QString());
    // The keys in the second list are compared as text in computeMaskSections and patternChanged,
    // so a key changed here has to be changed there as well.
    pattern = new ComboInput(group, QStringLiteral("Mask Pattern"), QStringLiteral("Pattern"),
                             QStringLiteral("Regular;Staggered;SmallCircle;Ridge"),
                             QStringLiteral("Regular;Staggered;SmallCircle;Ridge"), QString());
    fibersOnMask = new BoolInput(
        group, QStringLiteral("Force Fibers on Mask"), QStringLiteral("FibersOnMask"),
        QStringLiteral("This option removes the vertical movement of the fibers and forces all fibers to the mask."));
    voxelLength = length("Voxel Length", "VoxelLength", positive);
    pitchX = length("Pitch X", "PitchX", positive);
    pitchY = length("Pitch Y", "PitchY", positive);
    height = length("Geometry Height", "Height", positive);
    maskLengthX = length("Mask Length X", "MaskLengthX", QString());
    maskLengthX1 = length("Mask Length X 1", "MaskLengthX1", QString());
    maskLengthX2 = length("Mask Length X 2", "MaskLengthX2", QString());
    distance = new DoubleInput(group, QStringLiteral("Tooth Distance"), QStringLiteral("Distance"), m,
                               QStringLiteral("This parameter gives the distance of the teeth in one small-circle "
                                              "pattern."),
                               QString());
    maskLengthY = length("Mask Length Y", "MaskLengthY", positive);
    maskHeight = length("Mask Height", "MaskHeight", positive);
    thicknessBottom = length("Thickness Bottom", "ThicknessBottom", positive);
    thicknessMiddle = length("Thickness Middle", "ThicknessMiddle", positive);
    thicknessTop = length("Thickness Top", "ThicknessTop", positive);
    cellsX = new UintInput(group, QStringLiteral("Number Periodicity-Cells X"), QStringLiteral("NumberSymCellsX"),
                           QString(), QString(), QStringLiteral("min1;max10"));
    cellsY = new UintInput(group, QStringLiteral("Number Periodicity-Cells Y"), QStringLiteral("NumberSymCellsY"),
                           QString(), QString(), QStringLiteral("min1;max10"));
    steepness = new DoubleInput(group, QStringLiteral("Steepness"), QStringLiteral("Steepness"), QString(), QString(),
                                positive);
    deformationX = new DoubleInput(group, QStringLiteral("Deformation X"), QStringLiteral("DeformationX"), QString(),
                                   QString(), positive);
    deformationY = new DoubleInput(group, QStringLiteral("Deformation Y"), QStringLiteral("DeformationY"), QString(),
                                   QString(), positive);
    // Read-outs: no key, never written.
    relativeHeight = new DoubleInput(QStringLiteral("   Max. Relative Height"), QString(), QString(), QString(),
                                     QString());
    slopeX = new DoubleInput(QStringLiteral("   Max. Slope X-Direction"), QString(), QStringLiteral("\u00B0"),
                             QString(), QString());
    slopeY = new DoubleInput(QStringLiteral("   Max. Slope Y-Direction"), QString(), QStringLiteral("\u00B0"),
                             QString(), QString());
    graph = new GraphWidget(QStringLiteral("length [m]"), QStringLiteral("height [m]"), 8, 5, 10,
                            QStringLiteral("adapted"), QStringLiteral("adapted"));

    auto* maskPage = new QWidget;
    auto* maskGrid = new QGridLayout(maskPage);
    // The position in this array is the grid row. The loop below uses the literal 16, so adding or
    // removing an input means changing that number too.
    DialogInput* maskRows[] = {maskMode,    pattern,     fibersOnMask, voxelLength,     pitchX,        pitchY,
                               height,      maskLengthX, maskLengthX1, maskLengthX2,    distance,      maskLengthY,
                               maskHeight,  thicknessBottom, thicknessMiddle, thicknessTop};
    for (int row = 0; row < 16; ++row)
        maskRows[row]->addToLayout(maskGrid, row, 0);
    cellsX->addToLayout(maskGrid, 0, 3);
    cellsY->addToLayout(maskGrid, 1, 3);

    auto* deformationPage = new QWidget;
    auto* deformationGrid = new QGridLayout(deformationPage);
    steepness->addToLayout(deformationGrid, 0, 0);
    deformationX->addToLayout(deformationGrid, 1, 0);
    deformationY->addToLayout(deformationGrid, 2, 0);
    relativeHeight->addToLayout(deformationGrid, 0, 3);
    slopeX->addToLayout(deformationGrid, 1, 3);
    slopeY->addToLayout(deformationGrid, 2, 3);
    // Fixed once placed: placing an input shows its field and hides its mirror.
    for (DoubleInput* readOut : {relativeHeight, slopeX, slopeY})
        readOut->setGUIMode(Fixed);
    // Spans all six columns, below both the inputs starting at column 0 and the read-outs starting
    // at column 3. The stretch on its row gives spare height to the plot instead of the input
    // rows.
    deformationGrid->addWidget(graph, 3, 0, 1, 6);
    deformationGrid->setRowStretch(3, 1);

    tabs = new QTabWidget;
    tabs->addTab(maskPage, QStringLiteral("Mask"));
    tabs->addTab(deformationPage, QStringLiteral("Deformation"));

    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 2);
    grid->addWidget(tabs, 1, 0, 1, 3);

    for (DoubleInput* input : {voxelLength, pitchX, pitchY, height, maskLengthX, maskLengthX1, maskLengthX2, distance,
                               maskLengthY, maskHeight, thicknessBottom, thicknessMiddle, thicknessTop})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &DoubleInput::setUnit);
    // Connected only after all widgets have been created, because patternChanged ends in
    // createGraph, which uses inputs from both pages as well as the plot.
    connect(pattern, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG::patternChanged);
    connect(maskMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG::modeChanged);
    // Voxel length, middle thickness and tooth distance do not change the bump.
    for (DoubleInput* input : {steepness, maskLengthX, maskLengthX1, maskLengthX2, maskLengthY, pitchX, pitchY,
                               deformationX, deformationY, thicknessBottom, thicknessTop, maskHeight, height})
        connect(input, &DoubleInput::valueChanged, this, &PaperMaskDLG::createGraph);
    return grid;
}

bool PaperMaskDLG::readFromMap(SettingsMap& map)
{
    // The unit box does not belong to the group, so it is restored separately, and before the
    // lengths are read.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit")));
    group->read(map);
    return true;
}

bool PaperMaskDLG::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    group->write(map);
    return true;
}

bool PaperMaskDLG::extraCheck()
{
    // This only warns: the result of the check depends on the group alone, so a mask that stays
    // too low can still be accepted. The value is the one createGraph last stored; a steepness of
    // 2 with the 0.93 worked out above would bring up the message, a steepness of 3 in the same
    // case gives about 0.97 and would not.
    if (relativeHeight->getValue() < 0.95)
        messageBoxWarning(this, QStringLiteral("MaskGenerator"),
                          QStringLiteral("You have chosen parameters for which the mask will not reach the maximal "
                                         "height!"));
    return group->check(message);
}

// Takes the values of hidden fields along as well; computeMaskSections chooses by pattern which of
// them count.
MaskSectionInput PaperMaskDLG::sectionInput() const
{
    MaskSectionInput in;
    in.pattern = pattern->getCurrentKey();
    in.steepness = steepness->getValue();
    in.pitchX = pitchX->getValue();
    in.pitchY = pitchY->getValue();
    in.height = height->getValue();
    in.maskHeight = maskHeight->getValue();
    in.maskLengthX = maskLengthX->getValue();
    in.maskLengthX1 = maskLengthX1->getValue();
    in.maskLengthX2 = maskLengthX2->getValue();
    in.maskLengthY = maskLengthY->getValue();
    in.deformationX = deformationX->getValue();
    in.deformationY = deformationY->getValue();
    in.thicknessBottom = thicknessBottom->getValue();
    in.thicknessTop = thicknessTop->getValue();
    return in;
}

void PaperMaskDLG::createGraph()
{
    const MaskSections s = computeMaskSections(sectionInput());
    // The three read-outs are not among the inputs connected to this slot, so setting them does
    // not start another redraw.
    relativeHeight->setValue(s.relativeHeight);
    slopeX->setValue(s.slopeXDegrees);
    slopeY->setValue(s.slopeYDegrees);
    // Clearing first makes the curve numbers start at 0 again, which the naming by index below
    // depends on.
    graph->clearCurves();
    graph->setRanges(false, false, 0.0, s.rangeX, 0.0, height->getValue());
    for (std::size_t i = 0; i < s.curves.size(); ++i) {
        graph->addCurve(s.curves[i]);
        graph->setCurveName(static_cast<int>(i), s.names[i]);
    }
    // Two points are enough for the horizontal limit line. It is added last, so its index is the
    // curve count minus one, whatever number of sections the pattern has.
    graph->addCurve({{0.0, s.maximalHeight}, {s.rangeX, s.maximalHeight}});
    graph->setCurveName(graph->curveCount() - 1, QStringLiteral("Maximum Height"));
    graph->update();
}

void PaperMaskDLG::patternChanged()
{
    // Everything that depends on the pattern is first put back to a common state, then each branch
    // changes only what differs. Going from Ridge to Regular thus brings back the x deformation
    // and its slope without a branch of its own.
    for (DoubleInput* input : {maskLengthX, maskLengthX1, maskLengthX2, distance})
        input->setGUIMode(Hidden);
    deformationX->setGUIMode(Active);
    slopeX->setGUIMode(Fixed);
    const QString p = pattern->getCurrentKey();
    if (p == QLatin1String("SmallCircle")) {
        for (DoubleInput* input : {maskLengthX1, maskLengthX2, distance})
            input->setGUIMode(Active);
    } else if (p == QLatin1String("Ridge")) {
        deformationX->setGUIMode(Hidden);
        slopeX->setGUIMode(Hidden);
    } else {
        maskLengthX->setGUIMode(Active);
    }
    // Comes last and runs for every pattern, since the pattern also decides which curves are drawn
    // even when no number has changed.
    createGraph();
}

void PaperMaskDLG::modeChanged()
{
    // Forcing fibers onto the mask is offered in Fiber mode only. The bump does not depend on the
    // mode, so no redraw is needed.
    fibersOnMask->setGUIMode(maskMode->getCurrentKey() == QLatin1String("Fiber") ? Active : Hidden);
}

}  // namespace tessaro::Chartane
