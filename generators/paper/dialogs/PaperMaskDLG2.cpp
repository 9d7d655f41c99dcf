/*
 * Builds and runs a tabbed settings dialog for a tufted paper mask, whose inner and outer tuft
 * profiles are entered as height tables and previewed as Bézier curves. Settings enter through
 * readFromMap and leave through writeToMap, both in metres, while the table cells hold text in the
 * displayed unit. m_tableFactor links the two and has to change together with the cell text.
 * Signals connected in buildWidgets redraw the graphs, refresh the derived sizes and show or hide
 * inputs by pattern and mask mode. extraCheck validates the tables before it evaluates curves from
 * them, and a failing check leaves its reason in message.
 */
#include "generators/paper/dialogs/PaperMaskDLG2.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/numerics/BezierCurve.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/paper/TuftGeometry.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "gui/plots/GraphWidget.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessaro::Chartane {

namespace {

// Texts and settings keys of one profile table. An entry is picked by the same index as the table
// in tables, so the order of tableKeys, of the creation loop and of the Table constants has to
// agree.
struct TableKeys
{
    // Ends with an open bracket; tableHeaders appends the unit and the closing bracket, so "inner
    // width [" with unit "m" becomes "inner width [m]".
    const char* valueHeader;
    const char* heightKey;
    const char* valueKey;
};

// By table: inner width, outer width, inner length, outer length.
const TableKeys tableKeys[4] = {
    {"inner width [", "TuftInnerWidthHeight", "TuftInnerWidth"},
    {"outer width [", "TuftOuterWidthHeight", "TuftOuterWidth"},
    {"inner length [", "TuftInnerLengthHeight", "TuftInnerLength"},
    {"outer length [", "TuftOuterLengthHeight", "TuftOuterLength"},
};

// Block that holds the eight table vectors. Reading and writing both push and pop this one
// constant, which keeps the keys at the same nesting level in both directions.
const QString polygonalBlock = QStringLiteral("Polygonal");

// Returns the labels in column order: height is column 0 and the width or length is column 1.
// tableColumn, fillTable and the checks rely on that order.
QStringList tableHeaders(int table, const QString& unit)
{
    return {QStringLiteral("height [") + unit + QLatin1Char(']'),
            QString::fromLatin1(tableKeys[table].valueHeader) + unit + QLatin1Char(']')};
}

QString cellText(double value)
{
    // Keeps six significant digits, so 0.00123456789 is stored as 0.00123457. The cell text is the
    // only copy of a table value, hence digits beyond these are gone once a cell has been written.
    return QString::number(value, 'g', 6);
}

// Drops the control points left of 0 or right of the pitch, so that the markers cover the one cell
// shown in the graph. Points exactly on either border are kept.
std::vector<GraphWidget::Point> middleCell(const std::vector<Point2>& polygon, double pitch)
{
    std::vector<GraphWidget::Point> points;
    for (const Point2& p : polygon)
        if (p.x >= 0.0 && p.x <= pitch)
            points.push_back({p.x, p.y});
    return points;
}

// Parameter 0.5 is the middle of the stretch from 1/3 to 2/3 that createTuftGraph samples, so this
// is the height of the profile at the centre of the drawn cell.
double centreHeight(double pitch, const std::vector<double>& values, const std::vector<double>& heights, int weight)
{
    return makeTuftCurve(pitch, values, heights, weight).point(0.5).y;
}

}  // namespace

PaperMaskDLG2::PaperMaskDLG2() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Chartane Mask-Generator"));
    setMinimumSize(800, 600);
    createButtons();
    loadCurrentSettings();
    // Called explicitly because a combo box emits nothing when loading leaves its index unchanged,
    // and the rules for the pattern would then not have been applied.
    shapeChanged();
    // Goes through the checked variant, so loaded settings that fail checkTuftPolygons raise a
    // warning box already during construction.
    updateWidthGraph();
    updateLengthGraph();
}

PaperMaskDLG2::~PaperMaskDLG2() = default;

QString PaperMaskDLG2::commandName()
{
    return QStringLiteral("Chartane:Mask2");
}

// Creates the inputs, places them on the tabs and only then connects the signals, because the
// connections need the widget pointers to be set. Inputs constructed with a group are read,
// written and checked through that group; those constructed without one only display values.
QLayout* PaperMaskDLG2::buildWidgets()
{
    mainGroup = new InputGroup(this);
    redistributionGroup = new InputGroup(this);
    variationGroup = new InputGroup(this);
    unitBox = new LengthUnitBox(true, true);
    const QString m = QStringLiteral("m");
    const QString one = QStringLiteral("1");
    const QString positive = QStringLiteral("positive");

    resultFileName = new TextInput(mainGroup, QStringLiteral("Result File Name (*.tsr)"),
                                   QStringLiteral("ResultFileName"), QString());
    // The second list holds the keys that shapeChanged and extraCheck compare with, so renaming a
    // key here means changing those comparisons as well.
    pattern = new ComboInput(mainGroup, QStringLiteral("Mask Pattern"), QStringLiteral("Pattern"),
                             QStringLiteral("Ridge;Regular;Staggered"), QStringLiteral("Ridge;Regular;Staggered"),
                             QString());
    elementShape = new ComboInput(mainGroup, QStringLiteral("Element Shape"), QStringLiteral("ElementShape"),
                                  QStringLiteral("Ellipse;Rectangle;Diamond"),
                                  QStringLiteral("Ellipse;Rectangle;Diamond"), QString());
    cornerRadius = new DoubleInput(
        mainGroup, QStringLiteral("Relative Corner Radius"), QStringLiteral("CornerRadius"), one,
        QStringLiteral("This gives the relative corner radius for the element shape.\nThe value 0 means sharpe edges, "
                       "the value 1 maximally rounded edges."),
        QString());
    maskMode = new ComboInput(mainGroup, QStringLiteral("Mask Mode"), QStringLiteral("MaskMode"),
                              QStringLiteral("Homogenous;Fiber"), QStringLiteral("Homogenous;Fiber"), QString());
    voxelLength = new DoubleInput(mainGroup, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m,
                                  QString(), positive);
    // X is the length direction and Y the width direction throughout: this pitch is stored as
    // "Length", limits the two length tables and spans the length graph, while pitchY does the
    // same for width.
    pitchX = new DoubleInput(mainGroup, QStringLiteral("Tuft Pitch X (Length)"), QStringLiteral("Length"), m,
                             QString(), positive);
    pitchY = new DoubleInput(mainGroup, QStringLiteral("Tuft Pitch Y (Width)"), QStringLiteral("Width"), m, QString(),
                             positive);
    cellsX = new UintInput(mainGroup, QStringLiteral("Unit Cells in X- / Length-Direction"),
                           QStringLiteral("NumberSymCellsX"), QString(), QString(), QStringLiteral("min1;max25"));
    cellsY = new UintInput(mainGroup, QStringLiteral("Unit Cells in Y- / Width-Direction"),
                           QStringLiteral("NumberSymCellsY"), QString(), QString(), QStringLiteral("min1;max25"));
    randomSeed = new UintInput(mainGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QString());
    parallelization = new ParallelDataInput(mainGroup, QStringLiteral("Parallelization"));
    preserveBasisWeight = new BoolInput(
        mainGroup, QStringLiteral("Preserve Basis-Weight"), QStringLiteral("PreserveBasisWeight"),
        QStringLiteral("Make the strached fibers thinner to match the grammage of the original flat sheet."));
    bwRedistribution = new BoolInput(
        mainGroup, QStringLiteral("Use Basis-Weight Redistribution"), QStringLiteral("BWRedistribution"),
        QStringLiteral("Try to redistibute the basis weight to match the porosity given in the 'BW Re3distibution' "
                       "tab."));
    fibersOnMask = new BoolInput(
        mainGroup, QStringLiteral("Force Fibers on Mask"), QStringLiteral("FibersOnMask"),
        QStringLiteral("This option removes the vertical movement of the fibers and forces all fibers to the mask."));
    // Read-outs beside the sizes: shown only, never written.
    voxelsPerCellX = new DoubleInput(QStringLiteral("Voxel per Unit Cell"), QString(), QString(), QString(), QString());
    voxelsPerCellY = new DoubleInput(QStringLiteral("Voxel per Unit Cell"), QString(), QString(), QString(), QString());
    totalLength = new DoubleInput(QStringLiteral("Total Length"), QString(), m, QString(), QString());
    totalWidth = new DoubleInput(QStringLiteral("Total Width"), QString(), m, QString(), QString());

    auto* shapePage = new QWidget;
    auto* shapeGrid = new QGridLayout(shapePage);
    DialogInput* shapeRows[] = {pattern, elementShape, cornerRadius, maskMode,        voxelLength,
                                pitchX,  pitchY,       cellsX,       cellsY,          randomSeed,
                                parallelization, preserveBasisWeight, bwRedistribution, fibersOnMask};
    // The bound 14 is the number of entries in shapeRows and has to follow it. Entry i lands in
    // grid row i + 1, so the inputs fill rows 1 to 14 and the stretch is given to row 15.
    for (int i = 0; i < 14; ++i)
        shapeRows[i]->addToLayout(shapeGrid, i + 1, 0);
    // Rows 5 to 8 are the rows of the voxel length, the two pitches and cellsX. They are fixed
    // numbers, so inserting an entry near the start of shapeRows shifts the inputs but not these
    // read-outs.
    voxelsPerCellX->addToLayout(shapeGrid, 5, 3);
    voxelsPerCellY->addToLayout(shapeGrid, 6, 3);
    totalLength->addToLayout(shapeGrid, 7, 3);
    totalWidth->addToLayout(shapeGrid, 8, 3);
    // Fixed once placed: placing an input shows its field and hides its mirror.
    for (DoubleInput* readOut : {voxelsPerCellX, voxelsPerCellY, totalLength, totalWidth})
        readOut->setGUIMode(Fixed);
    shapeGrid->setRowStretch(15, 1);

    // The tables have to exist before tuftPage runs, since it places them in its layout. The spin
    // box is set from the table's own row count so that both start out equal.
    for (int t = 0; t < 4; ++t) {
        tables[t] = new DistributionTableWidget(2, tableHeaders(t, m), false, true);
        tables[t]->rowsSpinBox->setValue(tables[t]->numberOfRows);
    }
    // Builds one profile page, used for width and for length. The weight, button and graph are
    // references to member pointers that are assigned inside, so both calls have to come before
    // the connections that use those members.
    auto tuftPage = [&](UintInput*& weight, const char* key, QPushButton*& button, Table inner, Table outer,
                        GraphWidget*& graph, const char* xCaption) {
        weight = new UintInput(mainGroup, QStringLiteral("Point Weight"), QString::fromLatin1(key), QString(),
                               QString(), QStringLiteral("min1"));
        button = new QPushButton(QStringLiteral("Update Graph"));
        auto* left = new QWidget;
        auto* g = new QGridLayout(left);
        weight->addToLayout(g, 1, 0);
        g->addWidget(button, 2, 0, 1, 3);
        g->addWidget(tables[inner], 3, 0, 1, 3);
        g->addWidget(tables[outer], 4, 0, 1, 3);
        // The axis is labelled in metres whatever the unit box shows, because createTuftGraph
        // plots values that tableColumn has converted back to metres.
        graph = new GraphWidget(QString::fromLatin1(xCaption), QStringLiteral("height [m]"), 8, 5, 10,
                                QStringLiteral("adapted"), QStringLiteral("adapted"));
        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->addWidget(left);
        splitter->addWidget(graph);
        // With stretch 0 on the left and 1 on the right, extra window width goes to the graph and
        // the tables keep theirs.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        return splitter;
    };
    QWidget* widthPage = tuftPage(pointWeightWidth, "PointWeightWidth", updateWidthButton, InnerWidth, OuterWidth,
                                  widthGraph, "width [m]");
    QWidget* lengthPage = tuftPage(pointWeightLength, "PointWeightLength", updateLengthButton, InnerLength,
                                   OuterLength, lengthGraph, "length [m]");

    const QString variationTip = QStringLiteral("Gives the standard deviation of height, width and length.\n");
    useShapeVariations = new BoolInput(variationGroup, QStringLiteral("Use Shape Variations"),
                                       QStringLiteral("UseShapeVariations"), QString());
    useShapeVariations->setChecked(true);
    heightVariation = new DoubleInput(variationGroup, QStringLiteral("Relative Height Variation"),
                                      QStringLiteral("HeightVariation"), one, variationTip, QStringLiteral("min0"));
    widthVariation = new DoubleInput(variationGroup, QStringLiteral("Relative Width Variation"),
                                     QStringLiteral("WidthVariation"), one, variationTip, QStringLiteral("min0"));
    lengthVariation = new DoubleInput(variationGroup, QStringLiteral("Relative Length Variation"),
                                      QStringLiteral("LengthVariation"), one, variationTip, QStringLiteral("min0"));
    auto* variationPage = new QWidget;
    auto* variationGrid = new QGridLayout(variationPage);
    useShapeVariations->addToLayout(variationGrid, 0, 0);
    heightVariation->addToLayout(variationGrid, 1, 0);
    widthVariation->addToLayout(variationGrid, 2, 0);
    lengthVariation->addToLayout(variationGrid, 3, 0);
    variationGrid->setRowStretch(10, 1);

    const QString regionTip = QStringLiteral("Specifies the height (z-Direction) of the regions of the tuft.");
    const QString svfTip =
        QStringLiteral("The solid volume fraction (SVF) is calculated relative to the SVF in 'Tuft Region 1'.\nThe "
                       "absolute SVF of the tuft is defined by the mask shape and the original basis weight.");
    autoRedistribution = new BoolInput(
        redistributionGroup, QStringLiteral("Automatic BW Redistribution"), QStringLiteral("AutoBWRedistribution"),
        QStringLiteral("'Automatic BW Redistribution' tries to match the specified porosities.\nOtherwise the two "
                       "redistribution shifts are set manually and porosities are reported."));
    autoRedistribution->setChecked(true);
    relativeRedistribution = new DoubleInput(
        redistributionGroup, QStringLiteral("Relative BW Redistribution"), QStringLiteral("RelativeRedistribution"),
        one,
        QStringLiteral("The relative basis weight redistribution: 0.0 means no redistibution and 0.9 means large "
                       "redistibution."),
        QStringLiteral("min0;max0.9"));
    region1From = new DoubleInput(QStringLiteral("From"), QString(), m, regionTip, QString());
    heightRegion1 = new DoubleInput(redistributionGroup, QStringLiteral("To"), QStringLiteral("HeightRegion1"), m,
                                    regionTip, positive);
    region1SVF = new DoubleInput(QStringLiteral("Relative SVF"), QString(), one, svfTip, QString());
    region2From = new DoubleInput(QStringLiteral("From"), QString(), m, regionTip, QString());
    heightRegion2 = new DoubleInput(redistributionGroup, QStringLiteral("To"), QStringLiteral("HeightRegion2"), m,
                                    regionTip, positive);
    svfRegion2 = new DoubleInput(redistributionGroup, QStringLiteral("Relative SVF"), QStringLiteral("SVFRegion2"),
                                 one, svfTip, QString());
    region3From = new DoubleInput(QStringLiteral("From"), QString(), m, regionTip, QString());
    region3To = new TextInput(QStringLiteral("To"), QString(), regionTip);
    // The third region has no upper bound to enter, so a fixed text stands where the other regions
    // have a number.
    region3To->setText(QStringLiteral("max height"));
    svfRegion3 = new DoubleInput(redistributionGroup, QStringLiteral("Relative SVF"), QStringLiteral("SVFRegion3"),
                                 one, svfTip, QString());
    // The first region starts at height 0 and is the reference for the relative solid volume
    // fractions, hence the constants 0 and 1. Neither input belongs to a group, so they are not
    // stored and have to be set here.
    region1From->setValue(0.0);
    region1SVF->setValue(1.0);
    auto* redistributionPage = new QWidget;
    auto* rg = new QGridLayout(redistributionPage);
    autoRedistribution->addToLayout(rg, 0, 0);
    relativeRedistribution->addToLayout(rg, 1, 0);
    rg->addWidget(new QLabel(QStringLiteral("Tuft Region 1 (top)")), 3, 0);
    region1From->addToLayout(rg, 3, 1);
    heightRegion1->addToLayout(rg, 4, 1);
    region1SVF->addToLayout(rg, 5, 1);
    rg->addWidget(new QLabel(QStringLiteral("Tuft Region 2 (middle)")), 6, 0);
    region2From->addToLayout(rg, 6, 1);
    heightRegion2->addToLayout(rg, 7, 1);
    svfRegion2->addToLayout(rg, 8, 1);
    rg->addWidget(new QLabel(QStringLiteral("Tuft Region 3 (bottom)")), 9, 0);
    region3From->addToLayout(rg, 9, 1);
    region3To->addToLayout(rg, 10, 1);
    svfRegion3->addToLayout(rg, 11, 1);
    for (DoubleInput* fixed : {region1From, region2From, region3From})
        fixed->setGUIMode(Fixed);
    region3To->setGUIMode(Fixed);
    rg->setRowStretch(12, 1);

    tabs = new QTabWidget;
    // The order of these calls fixes the tab positions, from 0 for the mask shape to 4 for the
    // redistribution. The tab constants passed to setTabEnabled refer to positions, so a new or
    // moved tab means adjusting them.
    tabs->addTab(shapePage, QStringLiteral("Mask Shape"));
    tabs->addTab(widthPage, QStringLiteral("Tuft Width"));
    tabs->addTab(lengthPage, QStringLiteral("Tuft Length"));
    tabs->addTab(variationPage, QStringLiteral("Tuft Variation"));
    tabs->addTab(redistributionPage, QStringLiteral("BW Redistribution"));

    auto* grid = new QGridLayout;
    resultFileName->addToLayout(grid, 0, 0);
    grid->addWidget(unitBox, 0, 4, Qt::AlignRight);
    grid->addWidget(tabs, 1, 0, 1, 5);

    // Inputs that show a length are listed here to follow the unit box. A new length input has to
    // be added, or it would keep showing metres beside converted neighbours.
    for (DoubleInput* input : {voxelLength, pitchX, pitchY, totalWidth, totalLength, region1From, region2From,
                               region3From, heightRegion1, heightRegion2})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &DoubleInput::setUnit);
    connect(unitBox, &LengthUnitBox::unitChanged, this, &PaperMaskDLG2::changeTableUnit);
    // The redraw may run before or after changeTableUnit: cell text and m_tableFactor change
    // together there, so tableColumn yields the same metres, up to the rounding of the text, in
    // both cases.
    connect(unitBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG2::createWidthGraph);
    connect(unitBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG2::createLengthGraph);
    // Pitch, weight and unit changes call the unchecked create slots, so no warning box pops up
    // while a number is being typed. Table edits are not connected to a redraw; the button does
    // that, through the checked update slots.
    connect(pitchY, &DoubleInput::valueChanged, this, &PaperMaskDLG2::createWidthGraph);
    connect(pointWeightWidth, &QSpinBox::valueChanged, this, &PaperMaskDLG2::createWidthGraph);
    connect(updateWidthButton, &QPushButton::clicked, this, &PaperMaskDLG2::updateWidthGraph);
    connect(pitchX, &DoubleInput::valueChanged, this, &PaperMaskDLG2::createLengthGraph);
    connect(pointWeightLength, &QSpinBox::valueChanged, this, &PaperMaskDLG2::createLengthGraph);
    connect(updateLengthButton, &QPushButton::clicked, this, &PaperMaskDLG2::updateLengthGraph);

    // The voxel length enters the voxel counts of both directions, so it triggers both slots,
    // whereas a pitch or a cell count triggers only the slot of its own direction.
    connect(voxelLength, &DoubleInput::valueChanged, this, &PaperMaskDLG2::updateTotatlLength);
    connect(voxelLength, &DoubleInput::valueChanged, this, &PaperMaskDLG2::updateTotatlWidth);
    connect(pitchX, &DoubleInput::valueChanged, this, &PaperMaskDLG2::updateTotatlLength);
    connect(cellsX, &QSpinBox::valueChanged, this, &PaperMaskDLG2::updateTotatlLength);
    connect(pitchY, &DoubleInput::valueChanged, this, &PaperMaskDLG2::updateTotatlWidth);
    connect(cellsY, &QSpinBox::valueChanged, this, &PaperMaskDLG2::updateTotatlWidth);

    connect(pattern, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG2::shapeChanged);
    connect(elementShape, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG2::shapeChanged);
    connect(maskMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &PaperMaskDLG2::applyModeRules);
    connect(bwRedistribution, &QCheckBox::toggled, this, &PaperMaskDLG2::useBWRedist);

    connect(useShapeVariations, &QCheckBox::toggled, heightVariation, &DoubleInput::toggleActiveInactive);
    connect(useShapeVariations, &QCheckBox::toggled, widthVariation, &DoubleInput::toggleActiveInactive);
    connect(useShapeVariations, &QCheckBox::toggled, lengthVariation, &DoubleInput::toggleActiveInactive);
    // The regions are stacked without gaps: the upper bound of one is copied to the lower bound of
    // the next. Entering 0.002 m as the end of region 1 makes region 2 start at 0.002 m.
    connect(heightRegion1, &DoubleInput::valueChanged, region2From, &DoubleInput::setValue);
    connect(heightRegion2, &DoubleInput::valueChanged, region3From, &DoubleInput::setValue);
    // In automatic mode the relative shift is disabled, and the fraction inputs switch their state
    // with the same signal. The signal fires only on a change, and the box was checked before
    // these connections were made, so the initial states are set by hand below.
    connect(autoRedistribution, &QCheckBox::toggled, relativeRedistribution, &DoubleInput::setDisabled);
    connect(autoRedistribution, &QCheckBox::toggled, region1SVF, &DoubleInput::toggleFixedHidden);
    connect(autoRedistribution, &QCheckBox::toggled, svfRegion2, &DoubleInput::toggleActiveHidden);
    connect(autoRedistribution, &QCheckBox::toggled, svfRegion3, &DoubleInput::toggleActiveHidden);
    // The states at construction (both boxes checked).
    relativeRedistribution->setDisabled(true);
    region1SVF->toggleFixedHidden(true);
    return grid;
}

std::vector<double> PaperMaskDLG2::tableColumn(const DistributionTableWidget* table, int column) const
{
    std::vector<double> values;
    for (int r = 0; r < table->numberOfRows; ++r)
        values.push_back(table->getCellText(r, column).toDouble() / m_tableFactor);
    return values;
}

// Writes the numbers as they are, without applying m_tableFactor, so the caller has to make sure
// that the table currently shows metres. The row count comes from values, and heights must be at
// least as long because it is indexed with the same row.
void PaperMaskDLG2::fillTable(DistributionTableWidget* table, const std::vector<double>& heights,
                              const std::vector<double>& values)
{
    const int rows = static_cast<int>(values.size());
    table->setRowCount(rows);
    table->rowsSpinBox->setValue(rows);
    for (int r = 0; r < rows; ++r) {
        table->setCellText(r, 1, cellText(values[static_cast<std::size_t>(r)]));
        table->setCellText(r, 0, cellText(heights[static_cast<std::size_t>(r)]));
    }
}

// Switches the dialog to the first unit, fills the tables with the stored metres and restores the
// saved unit last. Filling while another unit was active would make metre values pass for values
// in that unit.
bool PaperMaskDLG2::readFromMap(SettingsMap& map)
{
    // Reset together with the unit index, since the cells filled below hold plain metres. Whatever
    // the unit switch does to the old cells is overwritten by fillTable.
    m_tableFactor = 1.0;
    unitBox->setCurrentIndex(0);
    mainGroup->read(map);
    redistributionGroup->read(map);
    variationGroup->read(map);
    map.push(polygonalBlock);
    for (int t = 0; t < 4; ++t) {
        std::vector<double> heights = map.getDoubleVector(QString::fromLatin1(tableKeys[t].heightKey));
        std::vector<double> values = map.getDoubleVector(QString::fromLatin1(tableKeys[t].valueKey));
        // Pads the shorter vector with zeros so that both columns have the same length: three
        // heights with two values give three rows, the last with value 0. If both vectors are
        // missing, the table ends up with no rows, which checkTuftPolygons rejects later.
        const std::size_t n = std::max(heights.size(), values.size());
        heights.resize(n, 0.0);
        values.resize(n, 0.0);
        fillTable(tables[t], heights, values);
    }
    map.pop(polygonalBlock);
    // Done after the tables are filled, because the resulting unit change lets changeTableUnit
    // convert the metre cells and headers. If the saved index is 0, nothing is emitted and the
    // cells stay as they were filled.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit")));
    // The mask mode signal is emitted only when its index changes, so the visibility rules are
    // applied here for the case that the loaded mode equals the previous one.
    applyModeRules();
    return true;
}

// Stores the tables in metres through tableColumn, so the saved numbers do not depend on the
// chosen unit. The unit index is saved separately, outside the block, and only restores the
// display.
bool PaperMaskDLG2::writeToMap(SettingsMap& map)
{
    mainGroup->write(map);
    redistributionGroup->write(map);
    variationGroup->write(map);
    map.put(QStringLiteral("LoadPotentialFile"), false);
    map.push(polygonalBlock);
    for (int t = 0; t < 4; ++t) {
        map.put(QString::fromLatin1(tableKeys[t].heightKey), tableColumn(tables[t], 0));
        map.put(QString::fromLatin1(tableKeys[t].valueKey), tableColumn(tables[t], 1));
    }
    map.pop(polygonalBlock);
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

bool PaperMaskDLG2::fiberMode() const
{
    return maskMode->getCurrentKey() == QLatin1String("Fiber");
}

// Checks the tables first and the main group last, and stops at the first failure with its text in
// message. All four tables are checked for each pattern, so the length tables need valid rows for
// Ridge too, although their tab is disabled then.
bool PaperMaskDLG2::checkTuftPolygons()
{
    for (const DistributionTableWidget* table : tables)
        if (table->numberOfRows < 1) {
            message = QStringLiteral("One has to give at least one point for a poygonal shape.");
            return false;
        }
    struct Range
    {
        Table table;
        double limit;
        const char* text;
    };
    // Widths are limited by pitchY and lengths by pitchX, both ends included. With a width pitch
    // of 0.004 m, an entry of 0.004 passes and 0.005 is refused.
    const Range ranges[] = {
        {InnerWidth, pitchY->getValue(), "The inner width values must be in the range from 0 to mask width."},
        {OuterWidth, pitchY->getValue(), "The outer width values must be in the range from 0 to mask width."},
        {InnerLength, pitchX->getValue(), "The inner length values must be in the range from 0 to mask length."},
        {OuterLength, pitchX->getValue(), "The outer length values must be in the range from 0 to mask length."},
    };
    // Only column 1 is compared with the limit. The condition is written as a negated range so
    // that a NaN, for which both comparisons are false, is refused as well.
    for (const Range& range : ranges)
        for (const double v : tableColumn(tables[range.table], 1))
            if (!(v >= 0.0 && v <= range.limit)) {
                message = QString::fromLatin1(range.text);
                return false;
            }
    // The redistribution inputs are validated only while they are in use, under the same condition
    // that enables their tab. Otherwise a bad value on a disabled tab would block the dialog.
    if (fiberMode() && bwRedistribution->isChecked() && !redistributionGroup->check(message))
        return false;
    return mainGroup->check(message);
}

// Compares the centre height of the width profile with that of the length profile, for the outer
// and the inner surface, since both describe the same tuft. extraCheck runs it after
// checkTuftPolygons, so each table has at least one row here. Homogenous masks skip the
// comparison.
bool PaperMaskDLG2::checkTuftCenterHeights()
{
    if (!fiberMode())
        return true;
    const int wl = pointWeightLength->value();
    const int ww = pointWeightWidth->value();
    const double outerLength =
        centreHeight(pitchX->getValue(), tableColumn(tables[OuterLength], 1), tableColumn(tables[OuterLength], 0), wl);
    const double outerWidth =
        centreHeight(pitchY->getValue(), tableColumn(tables[OuterWidth], 1), tableColumn(tables[OuterWidth], 0), ww);
    const double innerLength =
        centreHeight(pitchX->getValue(), tableColumn(tables[InnerLength], 1), tableColumn(tables[InnerLength], 0), wl);
    const double innerWidth =
        centreHeight(pitchY->getValue(), tableColumn(tables[InnerWidth], 1), tableColumn(tables[InnerWidth], 0), ww);
    logDebug("Outer tuft height (length,width) = (%lf,%lf).\n", outerLength, outerWidth);
    logDebug("Inner tuft height (length,width) = (%lf,%lf).\n", innerLength, innerWidth);
    // The difference is taken relative to the larger height. Centres of 0.0020 and 0.0017 give
    // 0.0003 / 0.0020 = 0.15 and are refused, while 0.0020 and 0.0019 give 0.05 and pass.
    const double eOut = std::abs(outerLength - outerWidth) / std::max(outerLength, outerWidth);
    const double eIn = std::abs(innerLength - innerWidth) / std::max(innerLength, innerWidth);
    logDebug("Height Error (out,in) = (%lf,%lf).\n", eOut, eIn);
    if (eOut > 0.1) {
        message = QStringLiteral("The center height-difference of the outer tuft-curve for width and length direction "
                                 "is larger than 10%.");
        return false;
    }
    if (eIn > 0.1) {
        message = QStringLiteral("The center height-difference of the inner tuft-curve for width and length direction "
                                 "is larger than 10%.");
        return false;
    }
    return true;
}

// The order matters: the centre heights are evaluated only once the tables have passed, because
// the second call is skipped when the first one fails.
bool PaperMaskDLG2::extraCheck()
{
    if (!checkTuftPolygons() || !checkTuftCenterHeights())
        return false;
    // The corner radius is checked only where shapeChanged shows it, so a value left in the hidden
    // input cannot refuse a Ridge pattern or an Ellipse.
    if (pattern->getCurrentKey() != QLatin1String("Ridge") &&
        elementShape->getCurrentKey() != QLatin1String("Ellipse")) {
        const double r = cornerRadius->getValue();
        if (!(r >= 0.0 && r <= 1.0)) {
            message = QStringLiteral("The 'CornerRadius' must be in the range from 0 to 1.");
            return false;
        }
    }
    return variationGroup->check(message);
}

// Converts the cells in place by dividing by the old factor and multiplying by the new one. Going
// from factor 1 to 1000 turns 0.0025 into 2.5. Each switch writes the text again with six
// significant digits.
void PaperMaskDLG2::changeTableUnit(const QString& unitName, double factor)
{
    logDebug("   - table unit factor (old,new) = (%lf,%lf).\n", m_tableFactor, factor);
    for (int t = 0; t < 4; ++t) {
        DistributionTableWidget* table = tables[t];
        table->setHeaderLabels(tableHeaders(t, unitName));
        for (int r = 0; r < table->numberOfRows; ++r)
            for (int c = 0; c < 2; ++c)
                table->setCellText(r, c, cellText(table->getCellText(r, c).toDouble() / m_tableFactor * factor));
    }
    // Updated only after the loop, which still needs the old factor to get back to metres.
    m_tableFactor = factor;
}

// Draws the inner and outer profile over one pitch, with their control points as markers and the
// curves as lines. It does not validate the tables, because it also serves the live signals.
void PaperMaskDLG2::createTuftGraph(GraphWidget* graph, double pitch, int weight, Table inner, Table outer)
{
    const std::vector<Point2> polygons[2] = {
        tuftControlPoints(pitch, tableColumn(tables[inner], 1), tableColumn(tables[inner], 0), weight),
        tuftControlPoints(pitch, tableColumn(tables[outer], 1), tableColumn(tables[outer], 0), weight)};
    // Collects the largest height over all control points, including those outside the drawn cell,
    // and over the curve samples. It starts at 0, so the upper end of the axis never becomes
    // negative.
    double top = 0.0;
    for (const std::vector<Point2>& polygon : polygons)
        for (const Point2& p : polygon)
            top = std::max(top, p.y);
    graph->setRanges(false, true, 0.0, pitch, 0.0, 1.0);
    graph->clearCurves();
    const char* names[2][2] = {{"Inner Points", "Inner Curve"}, {"Outer Points", "Outer Curve"}};
    for (int s = 0; s < 2; ++s) {
        // A profile with fewer than two control points is left out, while the other one is still
        // drawn.
        if (polygons[s].size() < 2)
            continue;
        const BezierCurve curve(polygons[s]);
        GraphWidget::Curve samples;
        // Samples the middle third of the parameter range in 41 points: k = 0 gives 1/3, k = 20
        // gives 1/2 and k = 40 gives 2/3.
        for (int k = 0; k <= 40; ++k) {
            const Point2 p = curve.point(1.0 / 3.0 + k / 120.0);
            samples.push_back({p.x, p.y});
            top = std::max(top, p.y);
        }
        CurveStyle points;
        points.showLine = false;
        points.name = QString::fromLatin1(names[s][0]);
        graph->addStyledCurve(middleCell(polygons[s], pitch), points);
        CurveStyle line;
        line.showMarkers = false;
        line.name = QString::fromLatin1(names[s][1]);
        graph->addStyledCurve(samples, line);
    }
    // The region boundaries are horizontal lines across the cell, drawn only when redistribution
    // is in effect. Each is named right after it is added, because its index is then curveCount()
    // - 1.
    if (fiberMode() && bwRedistribution->isChecked()) {
        graph->addCurve({{0.0, heightRegion1->getValue()}, {pitch, heightRegion1->getValue()}});
        graph->setCurveName(graph->curveCount() - 1, QStringLiteral("Region 1 / Region 2"));
        graph->addCurve({{0.0, heightRegion2->getValue()}, {pitch, heightRegion2->getValue()}});
        graph->setCurveName(graph->curveCount() - 1, QStringLiteral("Region 2 / Region 3"));
    }
    logDebug("y in [%lf,%lf]\n", 0.0, top);
    graph->setRanges(false, false, 0.0, pitch, 0.0, top);
    // Passes height over width as the aspect ratio, so a top of 0.002 over a pitch of 0.004 gives
    // 0.5. The test keeps a zero pitch from being used as divisor.
    if (pitch > 0.0)
        graph->setAspectRatio(true, 0, top / pitch);
    graph->update();
}

void PaperMaskDLG2::createWidthGraph()
{
    createTuftGraph(widthGraph, pitchY->getValue(), pointWeightWidth->value(), InnerWidth, OuterWidth);
}

void PaperMaskDLG2::createLengthGraph()
{
    createTuftGraph(lengthGraph, pitchX->getValue(), pointWeightLength->value(), InnerLength, OuterLength);
}

// Checked variant for the button and the constructor. The check covers all four tables and the
// main inputs, so an error in a length table also keeps the width graph from being redrawn.
void PaperMaskDLG2::updateWidthGraph()
{
    if (checkTuftPolygons())
        createWidthGraph();
    else
        messageBoxWarning(this, QStringLiteral("Create Graph"), message);
}

void PaperMaskDLG2::updateLengthGraph()
{
    if (checkTuftPolygons())
        createLengthGraph();
    else
        messageBoxWarning(this, QStringLiteral("Create Graph"), message);
}

// Derives the length read-outs: 3 cells with a pitch of 0.004 m give 0.012 m. The voxel count is
// rounded, so with voxels of 0.00003 m the quotient 133.33 is shown as 133.
void PaperMaskDLG2::updateTotatlLength()
{
    totalLength->setValue(cellsX->value() * pitchX->getValue());
    voxelsPerCellX->setValue(std::round(pitchX->getValue() / voxelLength->getValue()));
}

void PaperMaskDLG2::updateTotatlWidth()
{
    totalWidth->setValue(cellsY->value() * pitchY->getValue());
    voxelsPerCellY->setValue(std::round(pitchY->getValue() / voxelLength->getValue()));
}

void PaperMaskDLG2::useFThinning()
{
    preserveBasisWeight->setGUIMode(fiberMode() ? Active : Hidden);
}

void PaperMaskDLG2::allowFibersOnMask()
{
    fibersOnMask->setGUIMode(fiberMode() ? Active : Hidden);
}

// The check box itself depends on the mode alone, while the tab needs both the mode and the
// checked box. createTuftGraph and checkTuftPolygons test the same pair, so the three have to stay
// in step.
void PaperMaskDLG2::useBWRedist()
{
    bwRedistribution->setGUIMode(fiberMode() ? Active : Hidden);
    tabs->setTabEnabled(RedistributionTab, fiberMode() && bwRedistribution->isChecked());
}

// Depends on the mode only. The box that switches the variations off sits on this very tab, so
// tying the tab to it would leave no way to switch them on again.
void PaperMaskDLG2::useShapeVari()
{
    tabs->setTabEnabled(TuftVariationTab, fiberMode());
}

// Collects what depends on the mask mode. The steps only derive states from the current inputs, so
// it can be repeated freely, both from the mode signal and after loading.
void PaperMaskDLG2::applyModeRules()
{
    useFThinning();
    allowFibersOnMask();
    useBWRedist();
    useShapeVari();
}

// Applies the rules of the pattern and element shape. A Ridge has no profile along the length, so
// its length tab and shape inputs are switched off.
void PaperMaskDLG2::shapeChanged()
{
    if (pattern->getCurrentKey() == QLatin1String("Ridge")) {
        tabs->setTabEnabled(TuftLengthTab, false);
        // Setting the count also refreshes the total length through the valueChanged connection.
        // Leaving Ridge unlocks the input but does not bring back the earlier count, so it stays
        // at 1 until edited.
        cellsX->setValue(1);
        cellsX->setGUIMode(Fixed);
        elementShape->setGUIMode(Hidden);
        cornerRadius->setGUIMode(Hidden);
        return;
    }
    tabs->setTabEnabled(TuftLengthTab, true);
    cellsX->setGUIMode(Active);
    elementShape->setGUIMode(Active);
    cornerRadius->setGUIMode(elementShape->getCurrentKey() == QLatin1String("Ellipse") ? Hidden : Active);
}

}  // namespace tessaro::Chartane
