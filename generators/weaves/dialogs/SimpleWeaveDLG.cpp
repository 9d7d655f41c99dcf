/*
 * Builds the four-page settings panel shared by three weave commands, keeps its linked inputs in
 * step and works out the unit cell preview. Inputs join a group under a settings key, and the
 * groups carry them to and from the settings map; inputs made without a group only show derived
 * values. Signals connected once in buildWidgets drive the rest: units, pitch against mesh count,
 * the Dutch restrictions, the satin shift range and the preview. The preview builds a fresh weave
 * model from the current inputs on each run and keeps nothing of it but the numbers shown. The
 * weave kind is set before any widget exists and decides which group is loaded, checked and saved.
 */
#include "generators/weaves/dialogs/SimpleWeaveDLG.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "generators/weaves/SimpleWeaveDiagram.h"
#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/WeaveModel.h"
#include "generators/weaves/WeaveThread.h"
#include "generators/weaves/widgets/ThreadInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/util/TextMetrics.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include <cmath>

namespace tessaro::Textavo {

namespace {

// Pitches are held in metres, so this constant ties them to the counts per inch.
constexpr double metresPerInch = 0.0254;

// Meshes per inch from a pitch and back; 0 stays 0 rather than dividing by it.
double perInch(double value)
{
    // The formula is its own inverse, which is why one function serves both directions: a pitch of
    // 200e-6 m gives 0.0254 / 0.0002 = 127 meshes, and 127 meshes give 0.0002 m again.
    return value == 0.0 ? 0.0 : metresPerInch / value;
}

// Indexed by the weave kind, like the command names below, so both arrays must keep the order
// plain, twill, satin.
const char* const simpleWeaveTitles[3] = {"Plain Weave", "Twill Weave", "Satin Weave"};
// These names select the settings block, so changing one would cut the dialog off from settings
// stored under the old name.
const char* const simpleWeaveCommands[3] = {"Textavo:Plain", "Textavo:Twill", "Textavo:Satin"};

// The page starts without a parent; addTab hands it to the tab widget, and the returned grid
// belongs to the page. Pages are numbered in the order of the calls, which tabChanged relies on.
QGridLayout* addPage(QTabWidget* tabs, const QString& title)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    tabs->addTab(page, title);
    return grid;
}

// The derived counts have a column of their own that the layout would make
// too narrow, leaving only the tail of a number such as 188.148 in view.
void fitMeshCount(DoubleInput* input)
{
    // The width is measured from a sample text of four digits and three decimals, so it follows
    // the font of the input instead of a fixed pixel count.
    input->setMinimumWidth(lineEditWidthFor(input, QStringLiteral("8888.888")));
}

// Sets a value without telling the listeners. Pitch and mesh count each update the other, so an
// ordinary setValue would send the change back and could overwrite, with a rounded value, the
// number just typed. The earlier blocking state is put back rather than switched off, so a caller
// that had already blocked the input keeps it blocked.
void setBlocked(DoubleInput* input, double value)
{
    const bool was = input->blockSignals(true);
    input->setValue(value);
    input->blockSignals(was);
}

}  // namespace

// A kind outside 0 to 2 falls back to plain, so m_kind can index the arrays above without a
// further check. It is set before the body runs, and virtual calls made from the body already
// reach this class's overrides; neither would hold for work done in the base constructor.
SimpleWeaveDLG::SimpleWeaveDLG(int weaveKind)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false), m_kind(weaveKind < 0 || weaveKind > 2 ? 0 : weaveKind)
{
    setWindowTitle(QString::fromLatin1(simpleWeaveTitles[m_kind]));
    createButtons();
    loadCurrentSettings();
}

SimpleWeaveDLG::~SimpleWeaveDLG() = default;

QString SimpleWeaveDLG::commandName()
{
    return QString::fromLatin1(simpleWeaveCommands[m_kind]);
}

QLayout* SimpleWeaveDLG::buildWidgets()
{
    // Inputs common to all kinds go into mainGroup. The other two groups are kept apart because
    // both hold an input with the key WeftShift: only the group of the current kind may touch the
    // map, or one shift would overwrite the other.
    mainGroup = new InputGroup(this);
    twillGroup = new InputGroup(this);
    satinGroup = new InputGroup(this);
    tabs = new QTabWidget;
    // The order of these four calls fixes the page numbers; the Domain page must stay at index 1
    // for tabChanged.
    QGridLayout* shape = addPage(tabs, QStringLiteral("Weave Shape"));
    QGridLayout* domain = addPage(tabs, QStringLiteral("Domain"));
    QGridLayout* threads = addPage(tabs, QStringLiteral("Threads"));
    QGridLayout* options = addPage(tabs, QStringLiteral("Result Options"));

    unitBox = new LengthUnitBox(false, true);

    // Inputs held only in local variables are reached later through their group; no other method
    // here needs them by name.
    auto* resultFile = new TextInput(mainGroup, QStringLiteral("Result File Name (*.tsr)"),
                                     QStringLiteral("ResultFileName"), QString());
    auto* save = new BoolInput(mainGroup, QStringLiteral("Save Structure File (*.tad or *.tst)"),
                               QStringLiteral("SaveStructure"), QString());
    save->addToLayout(options, 0, 0);
    // dutchChanged works with the position in this list: 0 regular, 1 Dutch, 2 reverse Dutch.
    // Reordering the entries would attach the restrictions to the wrong type.
    weaveType = new ComboInput(mainGroup, QStringLiteral("Weave Type"), QStringLiteral("WeaveType"),
                               QStringLiteral("Regular;Dutch Weave;Reverse Dutch Weave"),
                               QStringLiteral("Regular;DutchWeave;ReverseDutchWeave"), QString());

    // The twill and satin inputs are created for every kind and merely hidden where they do not
    // apply, so calculateWeave can read all of them without testing pointers.
    twillFactor1 = new UintInput(twillGroup, QStringLiteral("Float Factor 1"), QStringLiteral("TwillFactor1"),
                                 QString(), QString(), QStringLiteral("min1;max10"));
    twillFactor2 = new UintInput(twillGroup, QStringLiteral("Float Factor 2"), QStringLiteral("TwillFactor2"),
                                 QString(), QString(), QStringLiteral("min1;max10"));
    twillWeftShift = new UintInput(twillGroup, QStringLiteral("Weft Shift"), QStringLiteral("WeftShift"), QString(),
                                   QString(), QStringLiteral("min-1;max1"));
    satinFactor = new UintInput(satinGroup, QStringLiteral("Satin Float Factor"), QStringLiteral("SatinFactor"),
                                QString(), QString(), QStringLiteral("min4;max10"));
    // This starting range is replaced by satinChanged as soon as the float factor changes or satin
    // settings are loaded.
    satinWeftShift = new UintInput(satinGroup, QStringLiteral("Weft Shift"), QStringLiteral("WeftShift"), QString(),
                                   QString(), QStringLiteral("min2;max9"));

    const QString m = QStringLiteral("m");
    const QString pitchTip = QStringLiteral("The pitch is the thread diameter plus the aperture size.");
    weftPitch = new DoubleInput(mainGroup, QStringLiteral("Weft Pitch"), QStringLiteral("WeftPitch"), m, pitchTip,
                                QStringLiteral("positive"));
    // The mesh counts have neither group nor key: the pitch is the stored quantity and the count
    // is only another way to enter it.
    weftMeshes = new DoubleInput(QStringLiteral("   Weft Meshes / Inch"), QString(), QString(), QString(), QString());
    warpPitch = new DoubleInput(mainGroup, QStringLiteral("Warp Pitch"), QStringLiteral("WarpPitch"), m, pitchTip,
                                QStringLiteral("positive"));
    warpMeshes = new DoubleInput(QStringLiteral("   Warp Meshes / Inch"), QString(), QString(), QString(), QString());
    fitMeshCount(weftMeshes);
    fitMeshCount(warpMeshes);
    wireOverlap = new DoubleInput(mainGroup, QStringLiteral("Vertical Thread Overlap"), QStringLiteral("WireOverlap"),
                                  m, QString(), QString());
    crimpFactor = new DoubleInput(mainGroup, QStringLiteral("Crimp Factor"), QStringLiteral("CrimpFactor"), QString(),
                                  QStringLiteral("For crimp=1 weft threads are straight.\n"
                                                 "For crimp=-1 warp threads are straight."),
                                  QStringLiteral("min-1;max1"));
    const QString broadeningTip = QStringLiteral("Relative broadening at the intersection points of the threads.");
    weftBroadening = new DoubleInput(mainGroup, QStringLiteral("Weft Broadening"), QStringLiteral("WeftBroadening"),
                                     QString(), broadeningTip, QStringLiteral("min0;max1"));
    warpBroadening = new DoubleInput(mainGroup, QStringLiteral("Warp Broadening"), QStringLiteral("WarpBroadening"),
                                     QString(), broadeningTip, QStringLiteral("min0;max1"));
    weftLateral = new DoubleInput(mainGroup, QStringLiteral("Weft Lateral Deformation"),
                                  QStringLiteral("WeftAmplitudeLateral"), m, QString(), QString());
    warpLateral = new DoubleInput(mainGroup, QStringLiteral("Warp Lateral Deformation"),
                                  QStringLiteral("WarpAmplitudeLateral"), m, QString(), QString());
    auto* seed = new UintInput(mainGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QStringLiteral("min1;max10000"));
    threadShift = new UintInput(mainGroup, QStringLiteral("Thread Shift"), QStringLiteral("ThreadShift"), QString(),
                                QStringLiteral("Shift of weft threads between to warp threads for Dutch weaves."),
                                QStringLiteral("min-1;max1"));
    // The arrows move between -1 and 1: a twill shift of 0 is no weave.
    twillWeftShift->setSingleStep(2);

    weaveType->addToLayout(shape, 0, 0);
    warpPitch->addToLayout(shape, 1, 0);
    warpMeshes->addToLayout(shape, 1, 3);
    weftPitch->addToLayout(shape, 2, 0);
    weftMeshes->addToLayout(shape, 2, 3);
    // Twill and satin inputs share rows 3 and 4. That works because at most one of the two sets is
    // visible for a given kind.
    twillFactor1->addToLayout(shape, 3, 0);
    twillFactor2->addToLayout(shape, 4, 0);
    twillWeftShift->addToLayout(shape, 5, 0);
    satinFactor->addToLayout(shape, 3, 0);
    satinWeftShift->addToLayout(shape, 4, 0);
    wireOverlap->addToLayout(shape, 6, 0);
    crimpFactor->addToLayout(shape, 7, 0);
    warpBroadening->addToLayout(shape, 8, 0);
    weftBroadening->addToLayout(shape, 9, 0);
    warpLateral->addToLayout(shape, 10, 0);
    weftLateral->addToLayout(shape, 11, 0);
    seed->addToLayout(shape, 12, 0);
    threadShift->addToLayout(shape, 13, 0);
    // A plain weave offers no lateral deformation. dutchChanged tests the same condition, since
    // switching these inputs to another mode there would bring them back into view.
    if (m_kind == 0) {
        weftLateral->setGUIMode(Hidden);
        warpLateral->setGUIMode(Hidden);
    }
    if (m_kind != 1) {
        twillFactor1->setGUIMode(Hidden);
        twillFactor2->setGUIMode(Hidden);
        twillWeftShift->setGUIMode(Hidden);
    }
    if (m_kind != 2) {
        satinFactor->setGUIMode(Hidden);
        satinWeftShift->setGUIMode(Hidden);
    }
    // Stays hidden until a Dutch type is chosen. The modes set up to here match the first entry of
    // the weave type, so a panel that starts on Regular needs no call of dutchChanged.
    threadShift->setGUIMode(Hidden);

    auto* matrix = new MaterialChooserInput(mainGroup, QStringLiteral("Pore / Matrix Material (ID 00)"),
                                            QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    matrix->setMaterialID(true, 0);
    auto* cellsX = new UintInput(mainGroup, QStringLiteral("Unit Cells in X- / Weft-Direction"),
                                 QStringLiteral("NumberSymCellsX"), QString(), QString(), QStringLiteral("min1;max25"));
    auto* cellsY = new UintInput(mainGroup, QStringLiteral("Unit Cells in Y- / Warp-Direction"),
                                 QStringLiteral("NumberSymCellsY"), QString(), QString(), QStringLiteral("min1;max25"));
    voxelLength = new DoubleInput(mainGroup, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m,
                                  QString(), QStringLiteral("positive"));
    inflowRegion = new DoubleInput(mainGroup, QStringLiteral("Inflow Region"), QStringLiteral("InflowRegion"), m,
                                   QString(), QStringLiteral("min0"));
    outflowRegion = new DoubleInput(mainGroup, QStringLiteral("Outflow Region"), QStringLiteral("OutflowRegion"), m,
                                    QString(), QStringLiteral("min0"));
    // From here on the inputs hold results of the preview. Without group and key they are neither
    // saved nor loaded.
    nx = new UintInput(QStringLiteral("NX for one Unit Cell"), QString(), QString(), QString(), QStringLiteral("min1"));
    ny = new UintInput(QStringLiteral("NY for one Unit Cell"), QString(), QString(), QString(), QStringLiteral("min1"));
    nz = new UintInput(QStringLiteral("NZ Approximation"), QString(), QString(), QString(), QStringLiteral("min1"));
    cellLengthX = new DoubleInput(QStringLiteral("Unit Cell Length X- / Weft-Dir."), QString(), m, QString(), QString());
    cellLengthY = new DoubleInput(QStringLiteral("Unit Cell Length Y- / Warp-Dir."), QString(), m, QString(), QString());
    sizeLabelX = new QLabel(QStringLiteral("text"));
    sizeLabelY = new QLabel(QStringLiteral("text"));
    sizeLabelZ = new QLabel(QStringLiteral("text"));
    const QString errorTip = QStringLiteral(
        "This error shows the length-difference between the real weave and the voxelized (discretized) weave.\n"
        "To minimize this error you can change the voxel-length.");
    errorLabelX = new QLabel(QStringLiteral("[-]"));
    errorLabelY = new QLabel(QStringLiteral("[-]"));
    errorLabelX->setToolTip(errorTip);
    errorLabelY->setToolTip(errorTip);
    matrix->addToLayout(domain, 0, 0);
    cellsX->addToLayout(domain, 1, 0);
    cellsY->addToLayout(domain, 2, 0);
    voxelLength->addToLayout(domain, 3, 0);
    inflowRegion->addToLayout(domain, 4, 0);
    outflowRegion->addToLayout(domain, 5, 0);
    nx->addToLayout(domain, 6, 0);
    domain->addWidget(sizeLabelX, 6, 3);
    ny->addToLayout(domain, 7, 0);
    domain->addWidget(sizeLabelY, 7, 3);
    nz->addToLayout(domain, 8, 0);
    domain->addWidget(sizeLabelZ, 8, 3);
    cellLengthX->addToLayout(domain, 9, 0);
    domain->addWidget(errorLabelX, 9, 3);
    cellLengthY->addToLayout(domain, 10, 0);
    domain->addWidget(errorLabelY, 10, 3);
    // The list type is spelled out because the pointers are of two different classes, from which a
    // plain braced list could not deduce a common type.
    for (SingleFieldInput* shown : std::initializer_list<SingleFieldInput*>{nx, ny, nz, cellLengthX, cellLengthY})
        shown->setGUIMode(Fixed);

    auto* overlap = new MaterialChooserInput(mainGroup, QStringLiteral("Overlap Material (ID 03)"),
                                             QStringLiteral("OverlapMaterial"), false, false, true, true,
                                             QStringLiteral("This material is assigned where the warp and weft "
                                                            "threads overlap."));
    overlap->setMaterialID(true, 3);
    auto* threadTabs = new QTabWidget;
    QGridLayout* warpPage = addPage(threadTabs, QStringLiteral("Warp Thread"));
    QGridLayout* weftPage = addPage(threadTabs, QStringLiteral("Weft Thread"));
    // Only twill and satin pass true here; both threads get the same setting.
    const bool stiffness = m_kind != 0;
    weftThread = new ThreadInput(mainGroup, this, QStringLiteral("WeftThreadType"), 1, stiffness);
    weftThread->addToLayout(weftPage, 0, 0);
    warpThread = new ThreadInput(mainGroup, this, QStringLiteral("WarpThreadType"), 2, stiffness);
    warpThread->addToLayout(warpPage, 0, 0);
    overlap->addToLayout(threads, 0, 0);
    threads->addWidget(threadTabs, 1, 0, 1, 5);

    // File name and unit box lie outside the tabs, so they stay in view whichever page is open.
    auto* grid = new QGridLayout;
    resultFile->addToLayout(grid, 0, 0);
    grid->addWidget(unitBox, 0, 3, Qt::AlignRight);
    grid->addWidget(tabs, 1, 0, 1, 4);

    // Every stored input given in metres has to follow the unit box. Crimp and broadening are
    // plain ratios and are left out; a new length input needs a connection of its own here.
    for (DoubleInput* input : {voxelLength, inflowRegion, outflowRegion, weftPitch, warpPitch, wireOverlap})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &DoubleInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, warpThread, &ThreadInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, weftThread, &ThreadInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, weftLateral, &DoubleInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, warpLateral, &DoubleInput::setUnit);
    // These four connections form two loops, pitch to count and count to pitch; setBlocked in the
    // slots is what stops them from running round.
    connect(weftPitch, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::weftPitchChanged);
    connect(warpPitch, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::warpPitchChanged);
    connect(weftMeshes, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::weftMeshCountChanged);
    connect(warpMeshes, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::warpMeshCountChanged);
    connect(weaveType, &ComboInput::currentIndexChanged, this, &SimpleWeaveDLG::dutchChanged);
    connect(tabs, &QTabWidget::currentChanged, this, &SimpleWeaveDLG::tabChanged);
    // Only the lengths on the Domain page refresh the preview while typing. Changes on other pages
    // are picked up when the Domain page is opened again. The slot takes no argument, so Qt drops
    // the value that the signal carries.
    connect(inflowRegion, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::calculateWeave);
    connect(outflowRegion, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::calculateWeave);
    connect(voxelLength, &DoubleInput::valueChanged, this, &SimpleWeaveDLG::calculateWeave);
    connect(satinFactor, &UintInput::valueChanged, this, &SimpleWeaveDLG::satinChanged);
    return grid;
}

void SimpleWeaveDLG::weftPitchChanged(double pitch)
{
    setBlocked(weftMeshes, perInch(pitch));
}

void SimpleWeaveDLG::warpPitchChanged(double pitch)
{
    setBlocked(warpMeshes, perInch(pitch));
}

// The pitch is written silently, so weftPitchChanged does not run and the count stays as entered.
// Other listeners of the pitch are not told either.
void SimpleWeaveDLG::weftMeshCountChanged(double meshes)
{
    setBlocked(weftPitch, perInch(meshes));
}

void SimpleWeaveDLG::warpMeshCountChanged(double meshes)
{
    setBlocked(warpPitch, perInch(meshes));
}

// Starts by releasing everything a Dutch type may have fixed, then fixes what the new type
// requires. Without the release, going from Dutch to reverse Dutch would leave the warp inputs
// locked along with the weft ones. Only the modes are released: a crimp of -1 or a broadening of 0
// set here remains as the value after returning to a regular weave.
void SimpleWeaveDLG::dutchChanged(int index)
{
    threadShift->setGUIMode(Hidden);
    crimpFactor->setGUIMode(Active);
    warpBroadening->setGUIMode(Active);
    weftBroadening->setGUIMode(Active);
    const bool lateral = m_kind != 0;
    if (lateral) {
        warpLateral->setGUIMode(Active);
        weftLateral->setGUIMode(Active);
    }
    // A Dutch weave has straight warps, a reverse Dutch weave straight wefts.
    if (index == 1 || index == 2) {
        // Index 1 gives crimp -1 and clears the warp inputs; index 2 gives crimp 1 and clears the
        // weft inputs. The value is set together with the Fixed mode, so the number shown is the
        // one that gets saved.
        crimpFactor->setValue(index == 1 ? -1.0 : 1.0);
        crimpFactor->setGUIMode(Fixed);
        DoubleInput* broadening = index == 1 ? warpBroadening : weftBroadening;
        broadening->setValue(0.0);
        broadening->setGUIMode(Fixed);
        threadShift->setGUIMode(Active);
        if (lateral) {
            DoubleInput* deformation = index == 1 ? warpLateral : weftLateral;
            deformation->setValue(0.0);
            deformation->setGUIMode(Fixed);
        }
    }
}

// A factor of 4 means a repeat of 5 and a range of 1 to 3; a factor of 5 means a repeat of 6 and
// leaves only 1. The parity test is on the factor, hence an even factor for an odd repeat.
void SimpleWeaveDLG::satinChanged(int factor)
{
    // The repeat is factor + 1 threads: an odd repeat takes shifts 1 to
    // repeat - 2, an even one only 1.
    satinWeftShift->setRange(1, factor % 2 == 0 ? factor - 1 : 1);
}

void SimpleWeaveDLG::tabChanged(int index)
{
    if (index == 1)
        calculateWeave();
}

// Shown when the inputs do not pass their check, so no figures of an earlier weave remain. The
// counts go to 1 and not 0 because 1 is the lowest value their inputs accept.
void SimpleWeaveDLG::clearPreview()
{
    cellLengthX->setValue(0.0);
    cellLengthY->setValue(0.0);
    errorLabelX->setText(QStringLiteral("[-]"));
    errorLabelY->setText(QStringLiteral("[-]"));
    for (UintInput* count : {nx, ny, nz})
        count->setValue(1);
    for (QLabel* label : {sizeLabelX, sizeLabelY, sizeLabelZ})
        label->setText(QStringLiteral("[-]"));
}

// Runs a model of a single repeat with the current inputs and copies its lengths, voxel counts and
// height into the Domain page. The unit cell numbers, lateral deformations, thread shift and
// random seed are not read, so changing them leaves the preview as it is.
void SimpleWeaveDLG::calculateWeave()
{
    // extraCheck writes its complaint into the dialog's message, which OK and Apply use too. The
    // old text is put back on failure, because half-finished input during typing should only blank
    // the preview.
    QString ignored = message;
    if (!extraCheck()) {
        message = ignored;
        clearPreview();
        return;
    }
    // A plain weave has no shift input, so 1 is passed to fill the argument.
    const int shift = m_kind == 1 ? twillWeftShift->value() : m_kind == 2 ? satinWeftShift->value() : 1;
    // The number of threads after which the pattern repeats, used in both directions; for satin
    // with a factor of 4 it is 5.
    const int n = simpleWeaveRepeat(m_kind, twillFactor1->value(), twillFactor2->value(), satinFactor->value());
    const auto un = static_cast<std::size_t>(n);
    const auto count = static_cast<std::uint32_t>(n);
    // The position in this list matters: 0 is the weft type and 1 the warp type, and the index
    // vectors given to setWeftThreads and setWarpThreads below refer to it.
    const std::vector<ThreadType> types{weftThread->getThreadType(), warpThread->getThreadType()};
    // Later a divisor. The input is declared positive, and the group check above has to pass
    // before this line is reached.
    const double voxel = voxelLength->getValue();

    // The dialog has one pitch and one broadening per direction while the model takes a value for
    // each thread, so every vector repeats the same number n times.
    WeaveModel model(count, count, 1,
                     simpleWeaveDiagram(m_kind, twillFactor1->value(), twillFactor2->value(), satinFactor->value(),
                                        shift),
                     std::vector<bool>(un, true), 0.0, {0.0}, {}, crimpFactor->getValue(), wireOverlap->getValue(),
                     std::vector<double>(un, weftPitch->getValue()), std::vector<double>(un, warpPitch->getValue()),
                     std::vector<double>(un * un, 0.0), std::vector<double>(un * un, 0.0), 1, 1, voxel);
    model.setWeftThreads(types, std::vector<std::uint32_t>(un, 0), std::vector<double>(un, weftBroadening->getValue()),
                         std::vector<ThreadPointEdits>(un));
    model.setWarpThreads(types, std::vector<std::uint32_t>(un, 1), std::vector<double>(un, warpBroadening->getValue()),
                         std::vector<ThreadPointEdits>(un));
    // Levels, distances and points are worked out for the whole weave before the single threads
    // are calculated, and sizes are read from the model only after that.
    model.adjustCrossingLevels();
    model.computeLevelDistances();
    model.computeWeftPoints();
    model.computeWarpPoints();
    // A thread that fails reports itself; the preview shows what the model holds.
    for (WeaveThread& warp : model.warpThreads)
        warp.calculate();
    // Wefts are stored layer by layer, warps in one flat list, hence the extra loop.
    for (auto& layer : model.weftThreads)
        for (WeaveThread& weft : layer)
            weft.calculate();

    const int unitIndex = unitBox->currentIndex();
    const QString unit = unitBox->getUnitName(unitIndex);
    const double factor = unitBox->getFactor(unitIndex);
    // heightRange also returns a lower bound through this variable; the preview uses only the
    // height.
    double minZ = 0.0;
    const double height = model.heightRange(minZ);
    const double totalHeight = inflowRegion->getValue() + height + outflowRegion->getValue();

    // The two cell lengths are not connected to the unit box, so each run passes them the unit in
    // force before setting their values.
    for (DoubleInput* length : {cellLengthX, cellLengthY})
        length->setUnit(unit, factor);
    cellLengthX->setValue(model.lengthX());
    cellLengthY->setValue(model.lengthY());
    nx->setValue(int(model.voxelsX()));
    ny->setValue(int(model.voxelsY()));
    // The cast cuts off the fraction: a total height of 401e-6 m with a voxel length of 2e-6 m
    // gives 200.5 and shows 200.
    nz->setValue(int(totalHeight / voxel));

    // The counts are read back from the inputs, so each label agrees with the number beside it.
    // 200 voxels of 2e-6 m and a factor of 1e6 give a label of 400 in the chosen unit.
    const std::pair<UintInput*, QLabel*> sizes[3] = {{nx, sizeLabelX}, {ny, sizeLabelY}, {nz, sizeLabelZ}};
    for (const auto& [count, label] : sizes)
        label->setText(QLatin1Char('[') + QString::number(count->value() * voxel * factor, 'g', 6) + unit
                       + QLatin1Char(']'));
    // Voxel grid length minus weave length: 200 voxels of 2e-6 m against a cell of 401e-6 m give
    // -1e-6 m, so a negative error means the grid is shorter than the weave.
    const std::pair<double, QLabel*> errors[2] = {{(nx->value() * voxel - model.lengthX()) * factor, errorLabelX},
                                                  {(ny->value() * voxel - model.lengthY()) * factor, errorLabelY}};
    // Each pair is copied, not referenced, because the error may be changed below while the array
    // is const.
    for (auto [error, label] : errors) {
        // Clears rounding noise that would otherwise appear as something like 1e-14. The error has
        // been scaled already, so the limit applies in the displayed unit.
        if (std::abs(error) <= 1e-6)
            error = 0.0;
        label->setText(QStringLiteral("[error: ") + QString::number(error, 'g', 2) + unit + QLatin1Char(']'));
    }
}

// Writes the shared inputs and those of the current kind, leaving the keys of the other kind
// alone.
bool SimpleWeaveDLG::writeToMap(SettingsMap& map)
{
    mainGroup->write(map);
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    if (m_kind == 1)
        twillGroup->write(map);
    else if (m_kind == 2)
        satinGroup->write(map);
    // The unit is saved as its position in the unit box, so the order of the units there is part
    // of the stored settings.
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

// Mirrors writeToMap: only the group of the current kind is read. A map without a unit selects the
// first one.
bool SimpleWeaveDLG::readFromMap(SettingsMap& map)
{
    mainGroup->read(map);
    if (m_kind == 1) {
        twillGroup->read(map);
    } else if (m_kind == 2) {
        satinGroup->read(map);
        // Loading the factor shown already emits nothing: set the range anyway.
        satinChanged(satinFactor->value());
    }
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 0));
    return true;
}

// Stops at the first group that fails, so message describes that failure. Inputs of the other
// kinds are hidden and not checked, as the user could not correct them.
bool SimpleWeaveDLG::extraCheck()
{
    if (m_kind == 1 && !twillGroup->check(message))
        return false;
    if (m_kind == 2 && !satinGroup->check(message))
        return false;
    return mainGroup->check(message);
}

}  // namespace tessaro::Textavo
