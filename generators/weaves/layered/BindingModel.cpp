/*
 * Holds the data of a layered weave binding: a weft and a warp model, an integer matrix with one
 * row per weft position and one column per warp position, and the global and solver settings. The
 * matrix takes its size from the two thread models and its value limit from the number of weft
 * layers, so updateMatrix() has to run after either model changes and before entries are set. Rows
 * are stored in reverse, with row 0 last, and the accessors and the key format translate between
 * the two orders. Changes are announced through Qt signals, and the whole state is written to and
 * read from nested blocks of a SettingsMap.
 */
#include "generators/weaves/layered/BindingModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "generators/weaves/layered/ModelAssert.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

namespace {

constexpr const char* kBindingUnit = "Model";

// The function-local static is created on first use and shared by all BindingModel objects. It
// starts out empty, so callers test it before calling.
std::function<void(const QString&)>& clipboardWriter()
{
    static std::function<void(const QString&)> writer;
    return writer;
}

// The debugging dump of the parameters being read. It replaces any file of
// that name, so it is written only while debug output goes to the log.
void dumpParameters(SettingsMap& map)
{
    if (!LoggerPriv::instance().debugToFile())
        return;
    // The relative name puts the file in the working directory. If it cannot be opened, the dump
    // is skipped and reading goes on.
    std::FILE* file = std::fopen("foo.txt", "w");
    if (!file)
        return;
    map.write(file, true, false);
    std::fclose(file);
}

}  // namespace

BindingModel::BindingModel(QObject* parent) : QObject(parent)
{
    // The warp's shift count follows the weft's layers, so the weft exists first.
    weftModel = std::make_unique<WeftModel>(this);
    warpModel = std::make_unique<WarpModel>(this);
}

BindingModel::~BindingModel()
{
    // Resetting here fixes the order, warp before weft, whatever the order in which the members
    // are declared.
    warpModel.reset();
    weftModel.reset();
}

std::uint64_t BindingModel::weftLayerCount() const
{
    return weftModel->getLayers().size();
}

void BindingModel::setGlobalSettings(GlobalSettings settings)
{
    globalSettings = settings;
    emit globalSettingsChanged(settings);
}

void BindingModel::setSolverSettings(SolverSettings settings)
{
    solverSettings = settings;
    emit solverSettingsChanged(settings);
}

std::int32_t BindingModel::getMatrixEntry(std::size_t row, std::size_t column) const
{
    // This check also covers an empty matrix and keeps the unsigned subtraction below from
    // wrapping around.
    if (row >= _matrixRows.size())
        throw std::logic_error("BindingModel::getMatrixEntry(): row out of bounds");
    const auto& stored = _matrixRows[_matrixRows.size() - 1 - row];
    if (column >= stored.size())
        throw std::logic_error("BindingModel::getMatrixEntry(): col out of bounds");
    return std::int32_t(stored[column]);
}

// Clamps the value to 0..W, where W is the number of weft layers, and emits matrixEntryChanged()
// even if the entry stays the same. A bad row or column throws std::out_of_range, the column
// through at().
void BindingModel::setMatrixEntry(std::size_t row, std::size_t column, std::int32_t value)
{
    if (row >= _matrixRows.size())
        throw std::out_of_range("BindingModel::setMatrixEntry(): row out of range");
    std::uint64_t& entry = _matrixRows[_matrixRows.size() - 1 - row].at(column);
    const std::uint64_t W = weftLayerCount();
    // The sign is tested before the cast, because a negative number would turn into a huge
    // unsigned one and end up as W. With W = 4, -1 gives 0 and 7 gives 4.
    entry = value < 0 ? 0 : std::min<std::uint64_t>(std::uint64_t(value), W);
    emit matrixEntryChanged();
}

// Fits the matrix to the current thread models and keeps the entries that still have a place. New
// cells are 0.
void BindingModel::updateMatrix()
{
    const std::uint64_t rows = weftModel->positionCount();
    const std::uint64_t cols = warpModel->positionCount();
    logDebug("updateMatrix(): rows = %d, cols = %d\n", int(rows), int(cols));
    // Existing rows are adjusted here; rows added below are created with the right width. Columns
    // are added or dropped at the high end.
    for (auto& r : _matrixRows)
        r.resize(std::size_t(cols), 0);
    // The end of the stored list is the side of row 0.
    _matrixRows.resize(std::size_t(rows), std::vector<std::uint64_t>(std::size_t(cols), 0));
    // Fewer weft layers lower the limit, so kept entries are cut down to it.
    const std::uint64_t W = weftLayerCount();
    for (auto& r : _matrixRows) {
        for (auto& v : r)
            v = std::min(v, W);
    }
    emit layoutChanged();
}

std::vector<double> BindingModel::weftLayerHeights() const
{
    const double hWeft = weftModel->maxThreadHeight();
    const double hWarp = warpModel->maxThreadHeight();
    std::vector<double> z{(hWarp + hWeft) / 2.0};
    for (double s : weftModel->getZShifts())
        z.push_back(z.back() + hWarp + hWeft + s);
    return z;
}

// Returns the heights between the weft layers, plus one below the first and one above the last, so
// one more value than weftLayerHeights(). For centres 1.5 and 5 with thread heights 2 and 1, the
// levels are 0, 3.25 and 6.5.
std::vector<double> BindingModel::levelHeights() const
{
    const double hWeft = weftModel->maxThreadHeight();
    const double hWarp = warpModel->maxThreadHeight();
    const std::vector<double> z = weftLayerHeights();
    std::vector<double> levels{0.0};
    for (std::size_t k = 1; k < z.size(); ++k)
        levels.push_back((z[k - 1] + z[k]) / 2.0);
    levels.push_back(z.back() + (hWeft + hWarp) / 2.0);
    return levels;
}

// Uses the stored order, so row 0 is the last line. Cells are separated by tabs and each row ends
// with a newline.
QString BindingModel::matrixText() const
{
    QString text;
    for (const auto& row : _matrixRows) {
        QStringList parts;
        for (std::uint64_t v : row)
            parts.append(QString::number(v));
        text += parts.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void BindingModel::copyToClipboard() const
{
    if (clipboardWriter())
        clipboardWriter()(matrixText());
}

// Replaces the writer for all models; an empty function turns copyToClipboard() into a no-op.
void BindingModel::setClipboardWriter(std::function<void(const QString&)> writer)
{
    clipboardWriter() = std::move(writer);
}

void BindingModel::writeKeys(SettingsMap& map) const
{
    map.push(QStringLiteral("Weft"));
    weftModel->writeKeys(map);
    map.pop(1);
    map.push(QStringLiteral("Warp"));
    warpModel->writeKeys(map);
    map.pop(1);

    map.push(QStringLiteral("BindingMatrix"));
    map.put(QStringLiteral("NumberOfRows"), static_cast<unsigned long long>(_matrixRows.size()));
    // Row1 is row 0, the last one stored, which matches the index readKeys() passes to
    // setMatrixEntry().
    for (std::size_t r = 0; r < _matrixRows.size(); ++r)
        map.put(QStringLiteral("Row%1").arg(r + 1), _matrixRows[_matrixRows.size() - 1 - r]);
    map.pop(1);

    const GlobalSettings& g = globalSettings;
    map.push(QStringLiteral("GlobalSettings"));
    map.put(QStringLiteral("CellsInWeftDir"), static_cast<unsigned long long>(g.cellsInWeftDir));
    map.put(QStringLiteral("CellsInWarpDir"), static_cast<unsigned long long>(g.cellsInWarpDir));
    map.put(QStringLiteral("VoxelLength"), g.voxelLength);
    map.put(QStringLiteral("CrimpFactor"), g.crimpFactor);
    map.put(QStringLiteral("Inlet"), g.inlet);
    map.put(QStringLiteral("Outlet"), g.outlet);
    map.put(QStringLiteral("Overlap"), g.overlap);
    map.pop(1);

    const SolverSettings& s = solverSettings;
    map.push(QStringLiteral("SolverSettings"));
    map.put(QStringLiteral("NumIterations"), static_cast<unsigned long long>(s.numIterations));
    map.put(QStringLiteral("MaxSegmentLength"), s.maxSegmentLength);
    map.put(QStringLiteral("MinSegmentLength"), s.minSegmentLength);
    map.put(QStringLiteral("MaxStepSizeRel"), s.maxStepSizeRel);
    map.put(QStringLiteral("MaxStepSizeAbs"), s.maxStepSizeAbs);
    map.put(QStringLiteral("WriteDebugOutput"), s.writeDebugOutput);
    map.put(QStringLiteral("FixLateralWarpShift"), s.fixLateralWarpShift ? 1 : 0);
    map.pop(1);
}

void BindingModel::readKeys(SettingsMap& map)
{
    map.push(QStringLiteral("Weft"));
    weftModel->readKeys(map);
    map.pop(1);
    map.push(QStringLiteral("Warp"));
    warpModel->readKeys(map);
    map.pop(1);
    // The row checks and the clamping below depend on the size and layer count just read, so the
    // matrix is fitted first.
    updateMatrix();

    map.push(QStringLiteral("BindingMatrix"));
    const std::int32_t nRows = map.getInt(QStringLiteral("NumberOfRows"));
    if (nRows < 0 || std::size_t(nRows) != _matrixRows.size())
        failAssert(kBindingUnit, __LINE__, "nRows == _matrixRows.size()");
    for (std::int32_t i = 0; i < nRows; ++i) {
        const std::vector<std::int32_t> row = map.getIntVector(QStringLiteral("Row%1").arg(i + 1));
        if (row.size() != _matrixRows[std::size_t(i)].size())
            failAssert(kBindingUnit, __LINE__, "row.size() == _matrixRows[i].size()");
        // Going through setMatrixEntry() applies the reversal and the clamping, and emits one
        // signal per cell.
        for (std::size_t c = 0; c < row.size(); ++c)
            setMatrixEntry(std::size_t(i), c, row[c]);
    }
    map.pop(1);

    map.push(QStringLiteral("GlobalSettings"));
    GlobalSettings g;
    // Reads from whichever block is currently pushed, so it serves the solver block further down
    // too. Negative numbers become 0 instead of wrapping to huge counts.
    const auto count = [&map](const char* key) {
        const std::int32_t v = map.getInt(QString::fromLatin1(key));
        return std::uint64_t(v < 0 ? 0 : v);
    };
    g.cellsInWeftDir = count("CellsInWeftDir");
    g.cellsInWarpDir = count("CellsInWarpDir");
    g.voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    g.crimpFactor = map.getDouble(QStringLiteral("CrimpFactor"));
    // The built-in block has no margins: missing ones are 0, not an error
    // that would fail a macro's pre-check.
    const auto margin = [&map](const QString& key) { return map.contains(key) ? map.getDouble(key) : 0.0; };
    g.inlet = margin(QStringLiteral("Inlet"));
    g.outlet = margin(QStringLiteral("Outlet"));
    g.overlap = map.getDouble(QStringLiteral("Overlap"));
    map.pop(1);
    setGlobalSettings(g);

    map.push(QStringLiteral("SolverSettings"));
    // Dumped before the solver keys are read, so the file is already there if one of them fails.
    dumpParameters(map);
    SolverSettings s;
    s.numIterations = count("NumIterations");
    s.maxSegmentLength = map.getDouble(QStringLiteral("MaxSegmentLength"));
    s.minSegmentLength = map.getDouble(QStringLiteral("MinSegmentLength"));
    s.maxStepSizeRel = map.getDouble(QStringLiteral("MaxStepSizeRel"));
    s.maxStepSizeAbs = map.getDouble(QStringLiteral("MaxStepSizeAbs"));
    // The flag is kept as a number, 1.0 or 0.0, and writeKeys() puts it out in that form.
    s.writeDebugOutput = map.getBool(QStringLiteral("WriteDebugOutput")) ? 1.0 : 0.0;
    s.fixLateralWarpShift = map.getBool(QStringLiteral("FixLateralWarpShift"));
    map.pop(1);
    setSolverSettings(s);
}

}  // namespace tessaro::Textavo::NewWeave
