// The free-weave dialog's live calculation, its table transfers, the diagram
// clicks and the thread count changes.
#include "generators/weaves/dialogs/WeaveDLG2.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "generators/weaves/dialogs/WeaveDLG2Cells.h"
#include "generators/weaves/widgets/PostProcessingInput.h"
#include "generators/weaves/widgets/ThreadInput.h"
#include "generators/weaves/widgets/WeaveDiagramTable.h"
#include "generators/weaves/widgets/weaveSideViewWidget.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>

namespace tessaro::Textavo {

using weavecells::cellNumber;
using weavecells::general6;
using weavecells::itemAt;
using weavecells::setCell;
using weavecells::SignalBlock;

namespace {

// Must stay above 1, because the sampling loops divide by previewSamples - 1 to place the last
// sample exactly on the end of the period.
constexpr int previewSamples = 100;

// Drawn width of a thread type: multifilaments sway by their oscillation.
double drawnWidth(const ThreadType& t)
{
    // The oscillation counts on both sides of the thread: a multifilament 0.4 mm wide with an
    // oscillation of 0.05 mm is drawn 0.5 mm wide. Other types keep their plain width.
    return t.width + (t.type == QLatin1String("Multifil") ? 2.0 * t.filamentOscillation : 0.0);
}

// Threads per inch from a cell length in metres. A length of 0.002 with 4 threads gives a mean
// pitch of 0.0005 and so 0.0254 / 0.0005 = 50.8. A count or length of zero gives 0 instead of a
// division by zero.
double meanPitchPerInch(double length, unsigned count)
{
    const double mean = count == 0 ? 0.0 : length / count;
    return mean == 0.0 ? 0.0 : 0.0254 / mean;
}

}  // namespace

// The result of calculateWeave is dropped here. If the check fails nothing is recalculated, so the
// preview and the NZ figure keep showing the last weave that could be built, although the model
// may already hold newer inputs.
void WeaveDLG2::checkAndRebuild()
{
    if (extraCheck())
        calculateWeave();
}

// Works in two halves: first the model and its threads are calculated, then the results are
// sampled and handed to the widgets. The returns on failure lie before the first widget is
// touched, which keeps the displays unchanged; the model itself has by then been altered. Callers
// must have stored their edits in the model and the thread lists beforehand.
bool WeaveDLG2::calculateWeave()
{
    logDebug("Calculate the weave.\n");
    weaveModel.voxelLength = voxelLength->getValue();
    weaveModel.computeLevelDistances();
    weaveModel.adjustCrossingLevels();
    weaveModel.computeWarpPoints();
    weaveModel.computeWeftPoints();
    for (WeaveThread& warp : weaveModel.warpThreads)
        if (!warp.calculate())
            return false;
    for (auto& layer : weaveModel.weftThreads)
        for (WeaveThread& weft : layer)
            if (!weft.calculate())
                return false;

    std::vector<std::vector<unsigned>> layersAt;
    std::vector<std::vector<unsigned>> threadsAt;
    computeWeftPositions(layersAt, threadsAt);
    // In this direction a slice is one weft position, so the range follows the number of positions
    // found. The lower bound of 1 keeps the range valid when there are none.
    if (previewDirection->currentIndex() == 1)
        sliceNumber->setRange(1, std::max(1, int(weftPositions.size())));

    using Samples = weaveSideViewWidget::Samples;
    using Points = weaveSideViewWidget::Points;
    const auto& warps = weaveModel.warpThreads;
    const auto& wefts = weaveModel.weftThreads;

    // Outer index is the slice, inner index the warp: entry [p][i] is where warp i passes through
    // the section at weft position p.
    Samples warpSliceX(weftPositions.size());
    Samples warpSliceZ(weftPositions.size());
    for (std::size_t p = 0; p < weftPositions.size(); ++p)
        for (const WeaveThread& warp : warps) {
            warpSliceZ[p].push_back(warp.heightAt(weftPositions[p]));
            warpSliceX[p].push_back(warp.lateralAt(weftPositions[p]));
        }

    Samples warpHeights;
    Samples warpLaterals;
    Points warpPoints;
    std::vector<double> warpThick;
    std::vector<double> warpWidths;
    std::vector<bool> warpRect;
    for (std::size_t i = 0; i < warps.size(); ++i) {
        const WeaveThread& warp = warps[i];
        std::vector<double> h(previewSamples);
        std::vector<double> l(previewSamples);
        for (int k = 0; k < previewSamples; ++k) {
            // The samples run from 0 to the full period with both ends included. A period of 1.98
            // mm gives 99 steps of 0.02 mm, the last sample lying at 1.98 mm.
            const double s = k * warp.getPeriod() / (previewSamples - 1);
            h[std::size_t(k)] = warp.heightAt(s);
            l[std::size_t(k)] = warp.lateralAt(s);
        }
        warpHeights.push_back(std::move(h));
        warpLaterals.push_back(std::move(l));
        warpPoints.push_back(warp.getCurvePoints());
        const ThreadType& t = warp.getThreadType();
        warpThick.push_back(t.height);
        warpWidths.push_back(drawnWidth(t));
        warpRect.push_back(t.type == QLatin1String("Rectangular"));
        // The number of curve points can change with a recalculation, so the shifts are fitted to
        // it here, before the edit lists go to the post-processing inputs and the side view. The
        // size test guards against an edit list shorter than the thread list.
        if (i < warpPointEdits.size())
            warpPointEdits[i].resizeShifts(warp.getCurvePoints().size());
    }

    std::vector<double> warpPositions;
    Samples weftSliceY(warps.size());
    Samples weftSliceZ(warps.size());
    // Warp k lies at the sum of the pitches before it: pitches of 0.5, 0.5 and 0.6 mm put the
    // threads at 0, 0.5 and 1.0 mm. The pitches come from the table, so its cells and unitFactor
    // must belong to the same unit, and the table must already have a row for each warp when a
    // count change rebuilds.
    double x = 0.0;
    for (std::size_t k = 0; k < warps.size(); ++k) {
        warpPositions.push_back(x);
        for (const auto& layer : wefts)
            for (const WeaveThread& weft : layer) {
                weftSliceZ[k].push_back(weft.heightAt(x));
                weftSliceY[k].push_back(weft.lateralAt(x));
            }
        x += cellNumber(warpPitchTable, int(k), 0) / unitFactor;
    }

    Samples weftHeights;
    Samples weftLaterals;
    Points weftPoints;
    std::vector<double> weftThick;
    std::vector<double> weftWidths;
    std::vector<bool> weftRect;
    // Walking layer by layer appends weft j of layer t at j + t*NumberWeftThreads, the same order
    // as in the other weft lists, so the side view can match them by index.
    for (const auto& layer : wefts)
        for (const WeaveThread& weft : layer) {
            const ThreadType& t = weft.getThreadType();
            weftThick.push_back(t.height);
            weftWidths.push_back(drawnWidth(t));
            weftRect.push_back(t.type == QLatin1String("Rectangular"));
        }
    for (std::size_t t = 0; t < wefts.size(); ++t)
        for (std::size_t j = 0; j < wefts[t].size(); ++j) {
            const WeaveThread& weft = wefts[t][j];
            std::vector<double> h(previewSamples);
            std::vector<double> l(previewSamples);
            for (int k = 0; k < previewSamples; ++k) {
                const double s = k * weft.getPeriod() / (previewSamples - 1);
                h[std::size_t(k)] = weft.heightAt(s);
                l[std::size_t(k)] = weft.lateralAt(s);
            }
            weftHeights.push_back(std::move(h));
            weftLaterals.push_back(std::move(l));
            weftPoints.push_back(weft.getCurvePoints());
            // With 4 wefts per layer, weft 1 of layer 2 uses edit entry 1 + 2*4 = 9.
            const std::size_t r = j + t * weftCount();
            if (r < weftPointEdits.size())
                weftPointEdits[r].resizeShifts(weft.getCurvePoints().size());
        }

    // Sets both weaveHeight and minimalValue. The NZ figure and the side view domain below are
    // derived from them, so this has to run first.
    weaveHeight = weaveModel.heightRange(minimalValue);
    showVoxelCountZ();
    logDebug("The weave height  = %e.\n", weaveHeight);
    logDebug("The minimal value = %e.\n", minimalValue);
    logDebug("The voxel number  = %u.\n", unsigned(nz->value()));
    setSideViewDomain();

    // These two calls must stay ahead of the side view calls, which move warpPoints and weftPoints
    // away and leave nothing dependable to read. The edit lists and weftPositions are members
    // still needed later and are therefore passed without a move.
    warpPostProcessing->setData(warpPoints, warpPointEdits);
    weftPostProcessing->setData(weftPoints, weftPointEdits);
    sideView->setWarpData(std::move(warpHeights), std::move(warpLaterals), std::move(warpPoints), std::move(warpThick),
                          std::move(warpWidths), std::move(warpRect), warpPointEdits, std::move(warpSliceX),
                          std::move(warpSliceZ), std::move(warpPositions));
    sideView->setWeftData(std::move(weftHeights), std::move(weftLaterals), std::move(weftPoints), std::move(weftThick),
                          std::move(weftWidths), std::move(weftRect), weftPointEdits, std::move(weftSliceY),
                          std::move(weftSliceZ), weftPositions, std::move(layersAt), std::move(threadsAt));
    sideView->update();
    return true;
}

void WeaveDLG2::showVoxelCountZ()
{
    // Uses the stored weave height, so a new voxel length can be shown without recalculating the
    // threads. A voxel length of zero or less gives a count of 0 rather than a division by zero.
    const double h = weaveModel.voxelLength;
    const double count = h > 0.0 ? std::round(weaveHeight / h) : 0.0;
    // Converting a double beyond the int range is undefined, hence the cap. The label is computed
    // from the count read back from the box, so it shows the rounded domain and not the weave
    // height: a height of 101 µm with 4 µm voxels gives 25 voxels and a label of 100 µm.
    nz->setValue(count > 2147483647.0 ? 2147483647 : int(count));
    // The box's own factor: a unit change rebuilds before unitFactor follows
    // the box, and the label must not show metres under the new unit's name.
    sizeLabelZ->setText(QLatin1Char('[') + general6(h * nz->value() * unitBox->getCurrentFactor()) +
                        QLatin1Char(' ') + unitBox->getCurrentUnitName() + QLatin1Char(']'));
}

void WeaveDLG2::setSideViewDomain()
{
    // Leaves a margin of a tenth of the weave height below and above. A weave from -50 to 150 µm
    // is 200 µm high, so the domain starts at -70 µm, is 240 µm high and ends at 170 µm.
    const double h = voxelLength->getValue();
    sideView->setDomain(1.2 * weaveHeight, minimalValue - 0.1 * weaveHeight, ny->value() * h, nx->value() * h);
}

// Moves the table into the model: column 0 is a length and is converted to metres, column 1
// selects the thread type, column 2 is the broadening and is taken as a plain number. The table
// must match the current warp count, so a count change fills it before it is read again.
void WeaveDLG2::readWarpPitchTable()
{
    warpBroadening.clear();
    warpThreadTypes.assign(warpCount(), 0);
    std::vector<double> pitch;
    for (unsigned i = 0; i < warpCount(); ++i) {
        pitch.push_back(lengthCell(warpPitchTable, int(i), 0));
        const auto* selector = qobject_cast<QComboBox*>(warpPitchTable->cellWidget(int(i), 1));
        // A combo box without a current entry reports -1, which would become a huge index once
        // cast to unsigned. Such a row, like one with no selector, counts as type 0.
        warpThreadTypes[i] = std::uint32_t(std::max(0, selector ? selector->currentIndex() : 0));
        warpBroadening.push_back(cellNumber(warpPitchTable, int(i), 2));
    }
    weaveModel.warpPitch = pitch;
    weaveModel.setWarpThreads(threadTypes(), warpThreadTypes, warpBroadening, warpPointEdits);
}

// Weft counterpart of readWarpPitchTable, with one row per weft of each layer and the active flag
// in column 3. A row without a check box counts as active, which agrees with the default used by
// fillWeftPitchTable.
void WeaveDLG2::readWeftPitchTable()
{
    weftBroadening.clear();
    weftThreadTypes.assign(weftRows(), 0);
    std::vector<double> pitch;
    std::vector<bool> active;
    for (unsigned r = 0; r < weftRows(); ++r) {
        pitch.push_back(lengthCell(weftPitchTable, int(r), 0));
        const auto* selector = qobject_cast<QComboBox*>(weftPitchTable->cellWidget(int(r), 1));
        weftThreadTypes[r] = std::uint32_t(std::max(0, selector ? selector->currentIndex() : 0));
        weftBroadening.push_back(cellNumber(weftPitchTable, int(r), 2));
        const auto* box = qobject_cast<QCheckBox*>(weftPitchTable->cellWidget(int(r), 3));
        active.push_back(box ? box->isChecked() : true);
    }
    weaveModel.weftPitch = pitch;
    weaveModel.weftThreadActive = active;
    weaveModel.setWeftThreads(threadTypes(), weftThreadTypes, weftBroadening, weftPointEdits);
}

// The Z list is one entry shorter than the Y list, because layer 0 is the reference and has no Z
// shift. The shift of layer t is stored at t - 1, so three layers give three Y shifts and two Z
// shifts.
void WeaveDLG2::readWeftShiftTable()
{
    weaveModel.weftLayerShift.clear();
    weaveModel.weftLayerShiftZ.clear();
    for (unsigned t = 0; t < layerCount(); ++t) {
        weaveModel.weftLayerShift.push_back(lengthCell(weftShiftTable, int(t), 0));
        if (t >= 1)
            weaveModel.weftLayerShiftZ.push_back(lengthCell(weftShiftTable, int(t), 1));
    }
}

void WeaveDLG2::readLateralDeformationTables()
{
    // Row-major like the table: with 4 wefts, the value of warp 2 at weft 3 is stored at 3 + 2*4 =
    // 11. The weft list below uses the same scheme with the warp count as its row length.
    weaveModel.warpLateralDeformation.assign(std::size_t(warpCount()) * weftCount(), 0.0);
    for (unsigned i = 0; i < warpCount(); ++i)
        for (unsigned j = 0; j < weftCount(); ++j)
            weaveModel.warpLateralDeformation[j + std::size_t(i) * weftCount()] =
                lengthCell(warpLatDefTable, int(i), int(j));
    weaveModel.weftLateralDeformation.assign(std::size_t(weftRows()) * warpCount(), 0.0);
    for (unsigned r = 0; r < weftRows(); ++r)
        for (unsigned k = 0; k < warpCount(); ++k)
            weaveModel.weftLateralDeformation[k + std::size_t(warpCount()) * r] =
                lengthCell(weftLatDefTable, int(r), int(k));
}

void WeaveDLG2::readWeaveDiagramTable()
{
    weaveModel.weaveDiagram = diagramTable->diagram(int(layerCount()));
    // Crossing levels start again as a copy of the diagram, since calculateWeave adjusts them as a
    // separate step while the diagram remains what the user drew.
    weaveModel.crossingLevels = weaveModel.weaveDiagram;
}

void WeaveDLG2::fillWarpPitchTable()
{
    // Without the block, the cells written below would report changes while the table is half
    // filled, and reading it back at that point would overwrite model values not yet shown.
    SignalBlock block(warpPitchTable);
    warpPitchTable->setRowCount(int(warpCount()));
    updateWarpPitchHeaders();
    const QStringList names = threadTypeNames();
    for (unsigned i = 0; i < warpCount(); ++i) {
        auto* selector = qobject_cast<QComboBox*>(warpPitchTable->cellWidget(int(i), 1));
        // Selectors are kept across refills and connected once, when created. Connecting on each
        // fill would call the slot several times for one choice. The table owns them and deletes
        // those of rows that are cut off.
        if (!selector) {
            selector = new QComboBox;
            warpPitchTable->setCellWidget(int(i), 1, selector);
            connect(selector, &QComboBox::currentIndexChanged, this, &WeaveDLG2::warpPitchTableChanged);
        }
        const double pitch = i < weaveModel.warpPitch.size() ? weaveModel.warpPitch[i] : 0.0;
        setCell(warpPitchTable, int(i), 0, general6(pitch * unitFactor));
        setCell(warpPitchTable, int(i), 2, general6(i < warpBroadening.size() ? warpBroadening[i] : 0.0));
        // Blocking the table does not silence the widgets in its cells. Clearing and refilling a
        // combo box changes its current index, which would run warpPitchTableChanged in the middle
        // of the fill.
        SignalBlock selectorBlock(selector);
        selector->clear();
        selector->addItems(names);
        selector->setCurrentIndex(i < warpThreadTypes.size() ? int(warpThreadTypes[i]) : 0);
        selector->setMinimumWidth(selector->sizeHint().width());
    }
    warpPitchTable->resizeColumnsToContents();
}

// Works as fillWarpPitchTable does, with a check box as an additional cell widget. Selector and
// check box are both reused and need signal blocks of their own. Rows beyond the end of a stored
// list get a pitch and broadening of 0, type 0 and an active flag.
void WeaveDLG2::fillWeftPitchTable()
{
    SignalBlock block(weftPitchTable);
    weftPitchTable->setRowCount(int(weftRows()));
    updateWeftPitchHeaders();
    const QStringList names = threadTypeNames();
    for (unsigned r = 0; r < weftRows(); ++r) {
        auto* selector = qobject_cast<QComboBox*>(weftPitchTable->cellWidget(int(r), 1));
        if (!selector) {
            selector = new QComboBox;
            weftPitchTable->setCellWidget(int(r), 1, selector);
            connect(selector, &QComboBox::currentIndexChanged, this, &WeaveDLG2::weftPitchTableChanged);
        }
        auto* box = qobject_cast<QCheckBox*>(weftPitchTable->cellWidget(int(r), 3));
        if (!box) {
            box = new QCheckBox;
            weftPitchTable->setCellWidget(int(r), 3, box);
            connect(box, &QCheckBox::stateChanged, this, &WeaveDLG2::weftPitchTableChanged);
        }
        const double pitch = r < weaveModel.weftPitch.size() ? weaveModel.weftPitch[r] : 0.0;
        setCell(weftPitchTable, int(r), 0, general6(pitch * unitFactor));
        setCell(weftPitchTable, int(r), 2, general6(r < weftBroadening.size() ? weftBroadening[r] : 0.0));
        {
            SignalBlock selectorBlock(selector);
            selector->clear();
            selector->addItems(names);
            selector->setCurrentIndex(r < weftThreadTypes.size() ? int(weftThreadTypes[r]) : 0);
            selector->setMinimumWidth(selector->sizeHint().width());
        }
        SignalBlock boxBlock(box);
        box->setChecked(r < weaveModel.weftThreadActive.size() ? bool(weaveModel.weftThreadActive[r]) : true);
    }
    weftPitchTable->resizeColumnsToContents();
}

void WeaveDLG2::fillWeftShiftTable()
{
    SignalBlock block(weftShiftTable);
    weftShiftTable->setRowCount(int(layerCount()));
    for (unsigned t = 0; t < layerCount(); ++t) {
        const double y = t < weaveModel.weftLayerShift.size() ? weaveModel.weftLayerShift[t] : 0.0;
        setCell(weftShiftTable, int(t), 0, general6(y * unitFactor));
        QTableWidgetItem* z = itemAt(weftShiftTable, int(t), 1);
        // Layer 0 shows a dash that cannot be edited. The rows above it read their value from
        // index t - 1, the layout readWeftShiftTable writes.
        if (t == 0) {
            z->setText(QStringLiteral("-"));
            z->setFlags(z->flags() & ~Qt::ItemIsEditable);
        } else {
            z->setFlags(z->flags() | Qt::ItemIsEditable);
            const double shiftZ = t - 1 < weaveModel.weftLayerShiftZ.size() ? weaveModel.weftLayerShiftZ[t - 1] : 0.0;
            z->setText(general6(shiftZ * unitFactor));
        }
    }
}

// Builds the threads of both directions anew from the thread type inputs and the stored index,
// broadening and edit lists. Code that changes one of those lists calls this afterwards; the
// curves themselves follow only with calculateWeave.
void WeaveDLG2::applyThreadEdits()
{
    const std::vector<ThreadType> types = threadTypes();
    weaveModel.setWeftThreads(types, weftThreadTypes, weftBroadening, weftPointEdits);
    weaveModel.setWarpThreads(types, warpThreadTypes, warpBroadening, warpPointEdits);
}

// Resizing before the reset makes the lists fit the current counts, so this also serves after a
// count change. Corrections belong to the course a thread had, which is why changes of the diagram
// or the counts discard them.
void WeaveDLG2::resetPointEdits()
{
    warpPointEdits.resize(warpCount());
    weftPointEdits.resize(weftRows());
    for (ThreadPointEdits& e : warpPointEdits)
        e.reset();
    for (ThreadPointEdits& e : weftPointEdits)
        e.reset();
    applyThreadEdits();
}

void WeaveDLG2::tabChanged(int tabIndex)
{
    logDebug("Tab changed from index %d to %d.\n", currentTab, tabIndex);
    // Changes on page 1 are taken over when the user leaves it. With 3 types left, a thread that
    // used index 4 falls back to index 2. The pitch tables are refilled because their selectors
    // list the type names.
    if (currentTab == 1) {
        // Types removed while on the page fall back to the last one left.
        const auto last = std::uint32_t(std::max(0, numThreadTypes->value() - 1));
        for (std::uint32_t& k : warpThreadTypes)
            k = std::min(k, last);
        for (std::uint32_t& k : weftThreadTypes)
            k = std::min(k, last);
        applyThreadEdits();
        fillWarpPitchTable();
        fillWeftPitchTable();
    }
    // Calls the calculation directly, without the cross-input check, and ignores its result: if a
    // thread fails, the page opens with the former figures.
    if (tabIndex == 3 || tabIndex == 4 || tabIndex == 6)
        calculateWeave();
    // Stored last, because the test above needs the page being left.
    currentTab = tabIndex;
}

void WeaveDLG2::unitsChanged()
{
    // Has to come first: the rebuild reads warp pitches from the table with unitFactor, and here
    // both still belong to the former unit. Doing it between the new factor and the converted
    // cells would misplace the warps.
    checkAndRebuild();
    const double old = unitFactor;
    unitFactor = unitBox->getCurrentFactor();
    const QString unit = unitBox->getCurrentUnitName();
    updateWeftLatDefHeaders();
    updateWarpLatDefHeaders();
    updateWarpPitchHeaders();
    updateWeftPitchHeaders();
    weftShiftTable->setHorizontalHeaderLabels({QStringLiteral("Y Shift of Weft Layers [") + unit + QLatin1Char(']'),
                                               QStringLiteral("Z Shift of Weft Layers [") + unit + QLatin1Char(']')});
    // Goes back to metres with the old factor and on with the new one: 0.5 in mm becomes 0.5 /
    // 1000 * 1000000 = 500 in µm. Signals are blocked during the conversion, so the model keeps
    // its own metres and is not read back from the formatted text.
    const auto convert = [&](QTableWidget* table, int row, int column) {
        setCell(table, row, column, general6(cellNumber(table, row, column) / old * unitFactor));
    };
    {
        SignalBlock block(warpPitchTable);
        for (int i = 0; i < warpPitchTable->rowCount(); ++i)
            convert(warpPitchTable, i, 0);
    }
    {
        SignalBlock block(weftPitchTable);
        for (int r = 0; r < weftPitchTable->rowCount(); ++r)
            convert(weftPitchTable, r, 0);
    }
    {
        SignalBlock block(weftShiftTable);
        for (int t = 0; t < weftShiftTable->rowCount(); ++t) {
            convert(weftShiftTable, t, 0);
            // Row 0 holds the dash in this column, which a conversion would replace with a number.
            if (t >= 1)
                convert(weftShiftTable, t, 1);
        }
    }
    for (QTableWidget* table : {warpLatDefTable, weftLatDefTable}) {
        SignalBlock block(table);
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                convert(table, r, c);
    }
    const auto types = std::size_t(std::clamp(numThreadTypes->value(), 0, int(threadInputs.size())));
    for (std::size_t n = 0; n < types; ++n)
        threadInputs[n]->setUnit(unit, unitFactor);
    refreshUnitCellX();
    refreshUnitCellY();
}

// Only the figures that depend on the voxel size are refreshed; the threads are not recalculated.
// The model's value is set first because showVoxelCountZ reads it from there.
void WeaveDLG2::voxelLengthChanged()
{
    weaveModel.voxelLength = voxelLength->getValue();
    refreshUnitCellX();
    refreshUnitCellY();
    showVoxelCountZ();
}

// The table is read into the model before anything else, since the mesh figure is derived from the
// model's cell length and the rebuild works on the model's threads.
void WeaveDLG2::warpPitchTableChanged()
{
    readWarpPitchTable();
    warpMeshes->setValue(meanPitchPerInch(weaveModel.lengthX(), warpCount()));
    refreshUnitCellX();
    setSideViewDomain();
    checkAndRebuild();
}

void WeaveDLG2::weftPitchTableChanged()
{
    readWeftPitchTable();
    // Divides by the wefts of one layer, not by the number of table rows, because the layers share
    // the same cell length.
    weftMeshes->setValue(meanPitchPerInch(weaveModel.lengthY(), weftCount()));
    refreshUnitCellY();
    setSideViewDomain();
    // Handed over before the rebuild, whose final update redraws the side view with these flags.
    sideView->weftActive = weaveModel.weftThreadActive;
    checkAndRebuild();
}

void WeaveDLG2::weftShiftChanged()
{
    readWeftShiftTable();
    checkAndRebuild();
}

void WeaveDLG2::warpShiftChanged()
{
    weaveModel.warpLayerShift = warpShift->getValue();
    checkAndRebuild();
}

void WeaveDLG2::resetLatDeformation()
{
    {
        SignalBlock warpBlock(warpLatDefTable);
        SignalBlock weftBlock(weftLatDefTable);
        for (unsigned i = 0; i < warpCount(); ++i)
            for (unsigned j = 0; j < weftCount(); ++j)
                setCell(warpLatDefTable, int(i), int(j), QStringLiteral("0"));
        for (unsigned r = 0; r < weftRows(); ++r)
            for (unsigned k = 0; k < warpCount(); ++k)
                setCell(weftLatDefTable, int(r), int(k), QStringLiteral("0"));
    }
    readLateralDeformationTables();
    checkAndRebuild();
}

void WeaveDLG2::resetPointsAndWeave()
{
    resetPointEdits();
    checkAndRebuild();
}

void WeaveDLG2::threadPointChanged()
{
    // The side view holds the edits the user has just made by hand, so its lists replace the
    // dialog's. The rebuild later passes them back, fitted to the new number of curve points.
    warpPointEdits = sideView->warpEdits;
    weftPointEdits = sideView->weftEdits;
    applyThreadEdits();
    checkAndRebuild();
}

// Takes over a diagram changed in the side view, where the levels are unsigned while the model
// keeps them signed. The diagram table is redrawn to match, and the point corrections are dropped
// because they belonged to the former course of the threads.
void WeaveDLG2::threadPosChanged()
{
    const std::vector<unsigned> diagram = sideView->weaveDiagram;
    weaveModel.weaveDiagram.assign(diagram.begin(), diagram.end());
    weaveModel.crossingLevels = weaveModel.weaveDiagram;
    diagramTable->setDiagram(int(warpCount()), int(weftCount()), int(layerCount()), weaveModel.weaveDiagram);
    resetPointEdits();
    checkAndRebuild();
}

void WeaveDLG2::sideViewChanged(int side)
{
    sideView->setViewDirection(side);
    // Direction 0 has a slice per warp, direction 1 one per weft position, and the remaining
    // direction two per weft layer, so 3 layers give slices 1 to 6.
    const int top = side == 0 ? int(warpCount()) : side == 1 ? int(weftPositions.size()) : 2 * int(layerCount());
    sliceNumber->setRange(1, std::max(1, top));
    // The box counts from 1, the side view from 0. The value is read after the range is set, as a
    // narrower range can alter it.
    sideView->slice = unsigned(std::max(0, sliceNumber->value() - 1));
    sideView->updateSize();
    sideView->update();
}

void WeaveDLG2::sideViewSliceChanged(int layer)
{
    // Box value 4 selects slice 3. The lower bound keeps a value of 0 from wrapping to a huge
    // unsigned index.
    sideView->slice = unsigned(std::max(0, layer - 1));
    sideView->update();
}

void WeaveDLG2::zoomChanged(int mode)
{
    // Indexed by the entry of the zoom box. An index outside the four factors, such as -1 for no
    // selection, gives the natural size.
    const double factors[] = {0.25, 0.5, 1.0, 2.0};
    sideView->setZoom(mode >= 0 && mode < 4 ? factors[mode] : 1.0);
}

void WeaveDLG2::changeWeaveDiagram(int row, int col)
{
    const int layers = int(layerCount());
    const QTableWidgetItem* item = diagramTable->item(row, col);
    // Each click raises the level by one and wraps after the top layer: with 2 layers a cell goes
    // 0, 1, 2, 0. An empty cell counts as 0 and so becomes 1.
    int v = (item ? item->text().toInt() : 0) + 1;
    if (v > layers || v < 0)
        v = 0;
    diagramTable->setCellLevel(row, col, v, layers);
    readWeaveDiagramTable();
    resetPointEdits();
    checkAndRebuild();
}

void WeaveDLG2::changeViewDir()
{
    logDebug("Change the weave-diagram view.\n");
    // Only the drawing order of the rows changes, so the table is redrawn from the same diagram
    // and no rebuild is needed. The flag must be set before setDiagram for the new order to show.
    diagramTable->reversedRows = viewDirection->currentIndex() == 0;
    diagramTable->setDiagram(int(warpCount()), int(weftCount()), int(layerCount()), weaveModel.weaveDiagram);
}

// Runs after a count change has stored its new lists and refilled the tables. If the check or the
// calculation fails, the new counts stay in place and only the preview lags behind.
void WeaveDLG2::rebuildAndShow()
{
    if (extraCheck())
        calculateWeave();
}

// Assembles the resized lists in local copies, from the model and from tables that still have the
// old shape, and stores them together afterwards. Only then are the tables refilled and the weave
// rebuilt.
void WeaveDLG2::numWarpThreadsChanged(int numThreads)
{
    const unsigned old = warpCount();
    const auto n = unsigned(std::max(0, numThreads));
    const unsigned M = weftCount();
    const unsigned L = layerCount();
    // From here on warpCount() returns the new number, so the old one had to be saved above.
    weaveModel.numberWarpThreads = n;
    std::vector<std::int32_t> diagram(std::size_t(n) * M, 0);
    for (unsigned i = 0; i < n && i < old; ++i)
        for (unsigned j = 0; j < M; ++j) {
            const std::size_t e = j + std::size_t(i) * M;
            diagram[e] = e < weaveModel.weaveDiagram.size() ? weaveModel.weaveDiagram[e] : 0;
        }
    std::vector<double> pitch(n, 0.0);
    std::vector<double> broadening(n, 0.0);
    std::vector<std::uint32_t> types(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        if (i < old) {
            pitch[i] = i < weaveModel.warpPitch.size() ? weaveModel.warpPitch[i] : 0.0;
            broadening[i] = i < warpBroadening.size() ? warpBroadening[i] : 0.0;
            types[i] = i < warpThreadTypes.size() ? warpThreadTypes[i] : 0;
        } else if (i > 0) {
            pitch[i] = pitch[i - 1];
            types[i] = types[i - 1];
        }
    }
    std::vector<double> warpLat(std::size_t(n) * M, 0.0);
    for (unsigned i = 0; i < n && i < old; ++i)
        for (unsigned j = 0; j < M; ++j)
            warpLat[j + std::size_t(i) * M] = lengthCell(warpLatDefTable, int(i), int(j));
    // Here the warp count is the row length, so positions move: going from 3 to 5 warps, the value
    // of weft row 2 at warp 1 moves from 1 + 3*2 = 7 to 1 + 5*2 = 11. It is read by row and column
    // from the table, which must not have been refilled yet.
    std::vector<double> weftLat(std::size_t(L) * M * n, 0.0);
    for (unsigned r = 0; r < M * L; ++r)
        for (unsigned k = 0; k < n && k < old; ++k)
            weftLat[k + std::size_t(n) * r] = lengthCell(weftLatDefTable, int(r), int(k));

    warpPostProcessing->setThreadCount(n, 1);
    resetPointEdits();
    refreshUnitCellX();
    weaveModel.weaveDiagram = diagram;
    weaveModel.crossingLevels = diagram;
    weaveModel.warpPitch = pitch;
    weaveModel.warpLateralDeformation = warpLat;
    weaveModel.weftLateralDeformation = weftLat;
    warpBroadening = broadening;
    warpThreadTypes = types;
    // resetPointEdits has already built the threads once, but from the former type and broadening
    // lists, so they are built again from the new ones.
    applyThreadEdits();
    diagramTable->setDiagram(int(n), int(M), int(L), weaveModel.weaveDiagram);
    fillWarpPitchTable();
    fillLateralDeformationTables();

    rebuildAndShow();
    if (previewDirection->currentIndex() == 0)
        sliceNumber->setRange(1, std::max(1, int(n)));
    sideView->warpThreadCount = n;
    sideView->weaveDiagram.assign(weaveModel.weaveDiagram.begin(), weaveModel.weaveDiagram.end());
    setSideViewDomain();
}

// Follows the same order of steps as numWarpThreadsChanged, but the weft count is the row length
// of the diagram and of each layer's block, so kept entries have to be moved instead of copied in
// place.
void WeaveDLG2::numWeftThreadsChanged(int numThreads)
{
    const unsigned old = weftCount();
    const auto n = unsigned(std::max(0, numThreads));
    const unsigned W = warpCount();
    const unsigned L = layerCount();
    weaveModel.numberWeftThreads = n;
    std::vector<std::int32_t> diagram(std::size_t(W) * n, 0);
    for (unsigned i = 0; i < W; ++i)
        for (unsigned j = 0; j < n && j < old; ++j) {
            // Read with the old row length, written with the new one: going from 4 to 5 wefts, the
            // crossing of warp 2 with weft 1 moves from index 9 to 11.
            const std::size_t e = j + std::size_t(i) * old;
            diagram[j + std::size_t(i) * n] = e < weaveModel.weaveDiagram.size() ? weaveModel.weaveDiagram[e] : 0;
        }
    const std::vector<bool> active(std::size_t(n) * L, true);
    std::vector<double> pitch(std::size_t(n) * L, 0.0);
    std::vector<double> broadening(std::size_t(n) * L, 0.0);
    std::vector<std::uint32_t> types(std::size_t(n) * L, 0);
    for (unsigned t = 0; t < L; ++t)
        for (unsigned j = 0; j < n; ++j) {
            const std::size_t e = j + std::size_t(t) * n;
            if (j < old) {
                const std::size_t o = j + std::size_t(t) * old;
                pitch[e] = o < weaveModel.weftPitch.size() ? weaveModel.weftPitch[o] : 0.0;
                broadening[e] = o < weftBroadening.size() ? weftBroadening[o] : 0.0;
                types[e] = o < weftThreadTypes.size() ? weftThreadTypes[o] : 0;
            } else if (j > 0) {
                pitch[e] = pitch[e - 1];
                types[e] = types[e - 1];
            }
        }
    std::vector<double> warpLat(std::size_t(W) * n, 0.0);
    for (unsigned i = 0; i < W; ++i)
        for (unsigned j = 0; j < n && j < old; ++j)
            warpLat[j + std::size_t(i) * n] = lengthCell(warpLatDefTable, int(i), int(j));
    std::vector<double> weftLat(std::size_t(L) * n * W, 0.0);
    for (unsigned t = 0; t < L; ++t)
        for (unsigned j = 0; j < n && j < old; ++j)
            for (unsigned k = 0; k < W; ++k)
                weftLat[k + std::size_t(W) * (j + t * n)] = lengthCell(weftLatDefTable, int(j + t * old), int(k));

    weftPostProcessing->setThreadCount(n, L);
    resetPointEdits();
    refreshUnitCellY();
    weaveModel.weaveDiagram = diagram;
    weaveModel.crossingLevels = diagram;
    weaveModel.weftThreadActive = active;
    weaveModel.weftPitch = pitch;
    weaveModel.warpLateralDeformation = warpLat;
    weaveModel.weftLateralDeformation = weftLat;
    weftBroadening = broadening;
    weftThreadTypes = types;
    applyThreadEdits();
    diagramTable->setDiagram(int(W), int(n), int(L), weaveModel.weaveDiagram);
    fillWeftPitchTable();
    fillLateralDeformationTables();

    rebuildAndShow();
    if (previewDirection->currentIndex() == 1)
        sliceNumber->setRange(1, std::max(1, int(n)));
    sideView->weftThreadCount = n;
    sideView->weftActive = active;
    sideView->weaveDiagram.assign(weaveModel.weaveDiagram.begin(), weaveModel.weaveDiagram.end());
    setSideViewDomain();
}

// Layers are added or removed at the top. Since weft j of layer t lies at j + t*NumberWeftThreads
// whatever the number of layers, resizing the weft lists keeps the lower layers in place and no
// entry has to move.
void WeaveDLG2::numWeftLayersChanged(int numLayers)
{
    const unsigned old = layerCount();
    const auto n = unsigned(std::max(0, numLayers));
    const unsigned W = warpCount();
    const unsigned M = weftCount();
    weaveModel.numberWeftLayers = n;
    // Runs after the new count is stored, because readWeaveDiagramTable passes layerCount() on
    // when it asks the table for its levels.
    readWeaveDiagramTable();
    diagramTable->setDiagram(int(W), int(M), int(n), weaveModel.weaveDiagram);

    std::vector<bool> active = weaveModel.weftThreadActive;
    std::vector<double> pitch = weaveModel.weftPitch;
    std::vector<double> broadening = weftBroadening;
    std::vector<std::uint32_t> types = weftThreadTypes;
    const std::size_t size = std::size_t(M) * n;
    if (n > old) {
        active.resize(size, true);
        broadening.resize(size, 0.0);
        types.resize(size, 0);
        pitch.resize(size, 0.0);
        // A new layer repeats the pitches of the layer below it.
        for (std::size_t k = std::size_t(old) * M; k < size; ++k)
            pitch[k] = k >= M ? pitch[k - M] : 0.0;
    } else {
        active.resize(size);
        broadening.resize(size);
        types.resize(size);
        pitch.resize(size);
    }
    std::vector<double> weftLat(size * W, 0.0);
    for (unsigned t = 0; t < n && t < old; ++t)
        for (unsigned j = 0; j < M; ++j)
            for (unsigned k = 0; k < W; ++k)
                weftLat[k + std::size_t(W) * (j + t * M)] = lengthCell(weftLatDefTable, int(j + t * M), int(k));

    weftPostProcessing->setThreadCount(M, n);
    resetPointEdits();
    std::vector<double> shiftY;
    std::vector<double> shiftZ;
    for (unsigned t = 0; t < n; ++t) {
        // Kept layers take their shifts from the table, which has its old rows until
        // fillWeftShiftTable runs below; added layers start unshifted.
        shiftY.push_back(t < old ? lengthCell(weftShiftTable, int(t), 0) : 0.0);
        if (t >= 1)
            shiftZ.push_back(t < old ? lengthCell(weftShiftTable, int(t), 1) : 0.0);
    }
    weaveModel.weftThreadActive = active;
    weaveModel.weftPitch = pitch;
    weaveModel.weftLateralDeformation = weftLat;
    weaveModel.weftLayerShift = shiftY;
    weaveModel.weftLayerShiftZ = shiftZ;
    weftBroadening = broadening;
    weftThreadTypes = types;
    applyThreadEdits();
    diagramTable->setDiagram(int(W), int(M), int(n), weaveModel.weaveDiagram);
    fillWeftPitchTable();
    fillLateralDeformationTables();
    fillWeftShiftTable();

    rebuildAndShow();
    if (previewDirection->currentIndex() == 2)
        sliceNumber->setRange(1, std::max(1, 2 * int(n)));
    setSideViewDomain();
    sideView->weftLayerCount = n;
    sideView->weftActive = active;
    sideView->weaveDiagram.assign(weaveModel.weaveDiagram.begin(), weaveModel.weaveDiagram.end());
}

void WeaveDLG2::numThreadTypesChanged(int numTypes)
{
    logDebug("Thread Number (old,new) = (%d,%d).\n", threadTabs->count(), numTypes);
    // A smaller number is refused while a thread still uses one of the types to be dropped. Type
    // indices count from 0: with 2 types wanted, index 2 in a list is reported as Thread Type 3.
    // The wefts are searched first, and only the first hit is reported.
    if (numTypes < threadTabs->count()) {
        const auto used = [numTypes](const std::vector<std::uint32_t>& list) -> int {
            for (std::uint32_t c : list)
                if (int(c) + 1 > numTypes)
                    return int(c);
            return -1;
        };
        const std::pair<const std::vector<std::uint32_t>*, const char*> searches[] = {
            {&weftThreadTypes, "' is used as a weft thread for the current weave.\n"},
            {&warpThreadTypes, "' is used as a warp thread for the current weave.\n"}};
        for (const auto& [list, text] : searches) {
            const int c = used(*list);
            if (c >= 0) {
                messageBoxInformation(nullptr, QStringLiteral("Information"),
                                      QStringLiteral("'Thread Type ") + QString::number(c + 1) +
                                          QString::fromLatin1(text) +
                                          QStringLiteral("To delete this thread type remove it from the weave."));
                // Puts the box back to the number of pages still shown. Should this call the slot
                // again, the number equals the page count and the search is skipped.
                numThreadTypes->setValue(threadTabs->count());
                return;
            }
        }
    }
    // Removing a tab does not delete its page in Qt, so the pages and the values typed into them
    // survive and are added again below, up to the ten that exist.
    while (threadTabs->count() > 0)
        threadTabs->removeTab(0);
    const int pages = std::clamp(numThreadTypes->value(), 0, int(threadPages.size()));
    for (int n = 1; n <= pages; ++n)
        threadTabs->addTab(threadPages[std::size_t(n - 1)], QStringLiteral("Thread Type ") + QString::number(n));
    applyThreadEdits();
}

}  // namespace tessaro::Textavo
