/*
 * Counts the connected components of the voxel structure in memory, in 3D and slice by slice along
 * the three axes, and reports their numbers and volumes. A run goes through analyze, which counts
 * the slices, labels the whole grid, writes the component files and fills m_results, and then
 * through postProcess, which reads those numbers back by key and makes a histogram, a plot and an
 * HTML page of them. The pore IDs and pore colours are shared state that takePoreIDs has to set
 * before counting starts.
 */
#include "modules/statistics/commands/ComponentAnalysisCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"

#include <QFile>
#include <QFileInfo>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace tessaro {

namespace {

const QString kHistogramBlock = QStringLiteral("Histogram");

// Labels beyond 15 fold into 1..15, so neighbours in the list differ. Plane
// by plane on all cores: the plane stride is even, so no two planes share a
// byte of the packed grid.
void foldLabels(const VG32& labels, VG& folded)
{
    const int nx = labels.nx(), ny = labels.ny(), nz = labels.nz();
    const unsigned int* values = labels.data();
    unsigned char* bytes = folded.data();
    const std::int64_t rowStride = folded.rowStride(), planeStride = folded.planeStride();
#pragma omp parallel for schedule(static)
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            // The label grid has no padding, while the packed grid goes by its strides. The cast
            // keeps the product in 64 bits: 2000 x 2000 x 2000 voxels exceed the range of int.
            const unsigned int* row = values + (static_cast<std::int64_t>(z) * ny + y) * nx;
            const std::int64_t first = static_cast<std::int64_t>(y) * rowStride + z * planeStride;
            for (int x = 0; x < nx; ++x) {
                const unsigned l = row[x];
                // 0 stays 0 and no other label can become 0: 15 stays 15, 16 gives 16 % 15 + 1 =
                // 2, 30 gives 1.
                const unsigned value = l < 16 ? l : l % 15 + 1;
                const std::int64_t v = first + x;
                unsigned char& byte = bytes[v >> 1];
                // Two voxels share a byte, the even index in the low half and the odd one in the
                // high half, so the mask keeps the neighbour's value: v = 5 rewrites the upper
                // four bits of byte 2.
                byte = (v & 1) ? static_cast<unsigned char>((byte & 0x0F) | (value << 4))
                               : static_cast<unsigned char>((byte & 0xF0) | value);
            }
        }
}

// The packed grid's rows start on a byte (both strides are even), so the
// slice copies move bytes, not voxels.

// x-slices first .. first + width - 1 (first even, width at most 8) into the
// z-slices of copy (ny, nz, width): the width voxels of a row at (y, z) are
// one to four bytes, and two rows y, y + 1 give one byte of each copied slice.
void copyXSlices(const VG& structure, int first, int width, VG& copy)
{
    const int ny = structure.ny(), nz = structure.nz();
    const unsigned char* in = structure.data();
    unsigned char* out = copy.data();
    const std::int64_t rowIn = structure.rowStride() / 2, planeIn = structure.planeStride() / 2;
    const std::int64_t rowOut = copy.rowStride() / 2, planeOut = copy.planeStride() / 2;
    // Rounded up for an odd width: 5 slices need 3 bytes. The limit of 8 slices comes from the
    // four-byte buffers low and high.
    const std::size_t bytes = static_cast<std::size_t>(width + 1) / 2;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; y += 2) {
            // Both start at zero, so with an odd ny the last row has no partner and the upper half
            // of its output byte becomes 0.
            unsigned char low[4] = {}, high[4] = {};
            std::memcpy(low, in + first / 2 + y * rowIn + z * planeIn, bytes);
            if (y + 1 < ny)
                std::memcpy(high, in + first / 2 + (y + 1) * rowIn + z * planeIn, bytes);
            unsigned char* target = out + y / 2 + z * rowOut;
            for (int k = 0; k < width; ++k) {
                // Voxel k of the group sits in byte k / 2, in the upper half when k is odd: k = 3
                // takes low[1] >> 4 for row y and high[1] >> 4 for row y + 1, and the two share
                // one byte of slice 3.
                const int shift = 4 * (k & 1);
                target[k * planeOut] = static_cast<unsigned char>(((low[k / 2] >> shift) & 0x0F) |
                                                                  (((high[k / 2] >> shift) & 0x0F) << 4));
            }
        }
}

// y-slices first .. first + width - 1 into the z-slices of copy (nx, nz,
// width): each row (y, z) is row (z, k) of the copy.
void copyYSlices(const VG& structure, int first, int width, VG& copy)
{
    const int nz = structure.nz();
    // An odd nx is rounded up, so nx = 7 copies 4 bytes and the padding half of the last one comes
    // along. Unlike in the x copy, first may be odd here, since whole rows are moved.
    const std::size_t bytes = static_cast<std::size_t>(structure.nx() + 1) / 2;
    const std::int64_t rowIn = structure.rowStride() / 2, planeIn = structure.planeStride() / 2;
    const std::int64_t rowOut = copy.rowStride() / 2, planeOut = copy.planeStride() / 2;
    for (int k = 0; k < width; ++k)
        for (int z = 0; z < nz; ++z)
            std::memcpy(copy.data() + z * rowOut + k * planeOut, structure.data() + (first + k) * rowIn + z * planeIn,
                        bytes);
}

}  // namespace

// The keys depend on the release. Both paths have to pop the histogram block before they read the
// file name, which lies one level above it.
bool ComponentAnalysisCmd::readParameters(SettingsMap& map)
{
    // A missing key reads as 0, false or empty text.
    const int release = getRelease();
    m_periodic[0] = map.getBool(QStringLiteral("PeriodicX"), false);
    m_periodic[1] = map.getBool(QStringLiteral("PeriodicY"), false);
    m_periodic[2] = map.getBool(QStringLiteral("PeriodicZ"), false);
    m_neighborhoodMode = map.getInt(QStringLiteral("NeighborhoodMode"), 0);
    m_componentMode = map.getInt(QStringLiteral("ComponentMode"), 0);
    map.push(kHistogramBlock);
    const int bins = map.getInt(QStringLiteral("NumberOfBins"), 0);
    if (release == Release2012R1) {
        map.pop(1);
        // Release 2012R1 settings supply only the bin count for the histogram; the rest of it is
        // fixed here, and so are the two flags: label files written, pore components not counted.
        setResultFileName(map.getString(QStringLiteral("FileName"), QString()));
        m_writeVG32 = true;
        m_countPore = false;
        m_histogram = HistogramSettings(QStringLiteral("Volume"), QStringLiteral("RelativeCount"),
                                        QStringLiteral("Automatic"), 0.0, 1.0, bins, QStringLiteral("Auto"),
                                        QStringLiteral("Auto"), 0.0, 1.0, 0.0, 1.0);
        return true;
    }
    const QString xAxis = map.getString(QStringLiteral("HistogramXAxis"), QString());
    const QString yAxis = map.getString(QStringLiteral("HistogramYAxis"), QString());
    const QString mode = map.getString(QStringLiteral("HistogramMode"), QString());
    const double minimal = map.getDouble(QStringLiteral("MinimalValue"), 0.0);
    const double maximal = map.getDouble(QStringLiteral("MaximalValue"), 0.0);
    map.pop(1);
    m_histogram = HistogramSettings(xAxis, yAxis, mode, minimal, maximal, bins, QStringLiteral("Auto"),
                                    QStringLiteral("Auto"), 0.0, 1.0, 0.0, 1.0);
    m_writeVG32 = map.getBool(QStringLiteral("WriteVG32"), false);
    setResultFileName(map.getString(QStringLiteral("ResultFileName"), QString()));
    // The pore flag changed its name with release 2015.
    m_countPore = map.getBool(release <= Release2014 ? QStringLiteral("CountBackground") : QStringLiteral("CountPore"),
                              false);
    return true;
}

// Uses the current key names whatever release the settings were read from: a flag read as
// CountBackground goes out as CountPore, and a 2012R1 FileName as ResultFileName.
bool ComponentAnalysisCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), getResultFileName(), QString());
    map.put(QStringLiteral("PeriodicX"), m_periodic[0]);
    map.put(QStringLiteral("PeriodicY"), m_periodic[1]);
    map.put(QStringLiteral("PeriodicZ"), m_periodic[2]);
    map.put(QStringLiteral("NeighborhoodMode"), m_neighborhoodMode);
    map.put(QStringLiteral("ComponentMode"), m_componentMode);
    map.put(QStringLiteral("CountPore"), m_countPore);
    map.put(QStringLiteral("WriteVG32"), m_writeVG32);
    map.push(kHistogramBlock);
    m_histogram.write(map);
    map.pop(1);
    return true;
}

// Fills m_postHistogram and leaves m_histogram alone. postProcess looks only at the former, so
// other axes or bins need no new analysis.
bool ComponentAnalysisCmd::readPostProcessingParameters(SettingsMap& map)
{
    setPostProcessingFile(map.getString(QStringLiteral("PostProcessingFile"), QString()));
    map.push(kHistogramBlock);
    m_postHistogram.read(map);
    map.pop(1);
    return true;
}

bool ComponentAnalysisCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(QStringLiteral("PostProcessingFile"), getPostProcessingFile());
    map.push(kHistogramBlock);
    m_postHistogram.write(map);
    map.pop(1);
    return true;
}

// Has to succeed before run, since analyze dereferences the structure pointer without a test. On
// failure the reason is left in m_errorMessage.
bool ComponentAnalysisCmd::checkPreconditions()
{
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry in memory to analyze.");
        return false;
    }
    return true;
}

// Sets the two members used with ComponentGraph: the IDs to build the graph, the colours to tell
// its pore components from the others. It runs before the threads of countSlices start, which then
// only read both.
void ComponentAnalysisCmd::takePoreIDs()
{
    m_poreIDs = structurePoreIDs();
    // With pore / solid every pore ID has colour 0 and every other ID colour
    // 1, so colour 0 alone marks the pore components; compared with the pore
    // IDs themselves, a pore ID 1 would count the solid as pore.
    m_poreColours = m_componentMode == 0 ? std::vector<int>{0} : m_poreIDs;
}

// Gives the mean number of components per slice across one axis (0 = x, 1 = y, 2 = z) and leaves
// the single numbers in counts. The other two axes keep a null pointer, which countSlices skips.
// slices has to be positive, as it is the divisor.
double ComponentAnalysisCmd::countSliceComponents(int direction, int slices, VG& structure,
                                                  std::vector<std::int32_t>& counts)
{
    // Called on its own too: the pore IDs of the structure in memory, not
    // those of an earlier analysis (or none).
    takePoreIDs();
    std::vector<std::int32_t>* axes[3] = {nullptr, nullptr, nullptr};
    int extents[3] = {0, 0, 0};
    axes[direction] = &counts;
    extents[direction] = slices;
    countSlices(structure, extents, axes);
    double sum = 0.0;
    for (const std::int32_t count : counts)
        sum += static_cast<double>(count);
    return sum / slices;
}

// Counts each slice by itself for the axes whose counts pointer is set; such a vector is
// overwritten and gets slices[d] entries. takePoreIDs has to have run before.
void ComponentAnalysisCmd::countSlices(VG& structure, const int slices[3], std::vector<std::int32_t>* counts[3])
{
    const int nx = structure.nx(), ny = structure.ny(), nz = structure.nz();
    // One slice is too little work for the graph's own threads: on a busy
    // machine their start and barriers cost a hundred times the labelling.
    // The slices are shared out instead, each labelled on one thread; the
    // counts do not depend on the thread count. The axes share one loop, so
    // the cores wait only once, for the last slice of all.
    //
    // An x- or y-slice read in place is a row per z of one voxel (x) or of one
    // row (y), each a cache line of its own. Blocks of such slices are copied
    // into a small grid whose z-slices they are, the slice's two axes kept in
    // order (y, z for x-slices, x, z for y-slices) with their periodicity:
    // a slice's components do not change when its plane is moved. The blocks
    // come first in the loop, the single z-slices after them, so the short
    // tasks fill the end.
    constexpr int block = 8;
    struct Task
    {
        int direction;
        int first;
    };
    std::vector<Task> tasks;
    for (int d : {0, 1, 2}) {
        if (!counts[d])
            continue;
        // Sized before the threads start: each task then writes only its own entries, so no lock
        // is needed and the vectors do not move.
        counts[d]->assign(static_cast<std::size_t>(std::max(slices[d], 0)), 0);
        // With 20 x-slices the tasks start at 0, 8 and 16, the last one 4 wide. The step of 8
        // keeps first even, which copyXSlices needs.
        for (int first = 0; first < slices[d]; first += d == 2 ? 1 : block)
            tasks.push_back({d, first});
    }
    // An exception must not leave an OpenMP region, so each task has its own slot to keep one in;
    // the other tasks still run.
    std::vector<std::exception_ptr> errors(tasks.size());
#pragma omp parallel
    {
        // Parallel regions opened inside this one get one thread. The setting belongs to this
        // region's implicit tasks, so the caller's thread count is unchanged afterwards.
        omp_set_num_threads(1);
        VG copy;
        // Builds a graph restricted to a window, given as origin x, y, z and then size, and counts
        // the components in it. Both callers pass a thickness of 1 in z, so the window is a single
        // plane.
        auto count = [&](VG& grid, bool px, bool py, bool pz, int window[6]) {
            ComponentGraph graph(grid, m_poreIDs, m_componentMode == 0, px, py, pz, m_neighborhoodMode);
            graph.setWindow(window[0], window[1], window[2], window[3], window[4], window[5]);
            graph.build(false);
            std::uint64_t n = graph.countComponentsOutside(m_poreColours);
            if (m_countPore)
                n += graph.countComponentsIn(m_poreColours);
            return static_cast<std::int32_t>(n);
        };
#pragma omp for schedule(dynamic, 1)
        for (std::size_t t = 0; t < tasks.size(); ++t) {
            try {
                const int direction = tasks[t].direction, first = tasks[t].first;
                std::vector<std::int32_t>& out = *counts[direction];
                if (direction == 2) {
                    int window[6] = {0, 0, first, nx, ny, 1};
                    out[static_cast<std::size_t>(first)] =
                        count(structure, m_periodic[0], m_periodic[1], m_periodic[2], window);
                    continue;
                }
                // First axis of the copied plane: y for x-slices, x for y-slices. The second is z
                // in both cases, which is why nz and m_periodic[2] appear below without a choice.
                const int planeX = direction == 0 ? ny : nx;
                const bool periodicU = direction == 0 ? m_periodic[1] : m_periodic[0];
                const int width = std::min(block, slices[direction] - first);
                // The shape changes at a narrower last block, or when a thread goes from x- to
                // y-slices and nx differs from ny; otherwise the thread's grid is reused and the
                // copy overwrites its voxels.
                if (copy.nx() != planeX || copy.ny() != nz || copy.nz() != width)
                    copy.resize(planeX, nz, width);
                if (direction == 0)
                    copyXSlices(structure, first, width, copy);
                else
                    copyYSlices(structure, first, width, copy);
                for (int k = 0; k < width; ++k) {
                    // The copy's z axis stands for the sliced direction and gets that direction's
                    // periodicity. Slice k of the block goes to entry first + k: with first = 8, k
                    // = 3 fills entry 11.
                    int window[6] = {0, 0, k, planeX, nz, 1};
                    out[static_cast<std::size_t>(first + k)] =
                        count(copy, periodicU, m_periodic[2], m_periodic[direction], window);
                }
            } catch (...) {
                errors[t] = std::current_exception();
            }
        }
    }
    // When several tasks failed, the one earliest in the task list is reported, whichever thread
    // met its error first.
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

// Failure comes out in two ways: trouble with components.txt sets m_errorMessage and returns
// false, while the structure and label files throw FileWriteError. m_results is filled only after
// the files are written.
bool ComponentAnalysisCmd::analyze(const QString& folder)
{
    VG& vg = *TS::instance().getVG();
    const double h = TS::instance().getVoxelLength();
    const int extents[3] = {vg.nx(), vg.ny(), vg.nz()};
    takePoreIDs();

    std::vector<std::int32_t> sliceCounts[3];
    std::vector<std::int32_t>* sliceAxes[3] = {&sliceCounts[0], &sliceCounts[1], &sliceCounts[2]};
    countSlices(vg, extents, sliceAxes);
    double sliceMeans[3] = {};
    for (int d = 0; d < 3; ++d) {
        for (const std::int32_t count : sliceCounts[d])
            sliceMeans[d] += static_cast<double>(count);
        sliceMeans[d] /= extents[d];
    }

    ComponentGraph graph(vg, m_poreIDs, m_componentMode == 0, m_periodic[0], m_periodic[1], m_periodic[2],
                         m_neighborhoodMode);
    // The labelling writes the label grid as it goes: one fill per component
    // would run the largest one on a single thread.
    auto labels = std::make_unique<VG32>(extents[0], extents[1], extents[2]);
    graph.build(false, nullptr, labels.get());

    const QString tablePath = folder + QStringLiteral("/components.txt");
    std::FILE* table = std::fopen(QFile::encodeName(tablePath).constData(), "w");
    if (!table) {
        m_errorMessage = QStringLiteral("Could not open file '") + tablePath + QStringLiteral("' for writing.");
        return false;
    }
    std::fprintf(table, "component   seed_x   seed_y   seed_z   volume color\n");
    graph.writeTable(table);
    // ferror has to be asked while the stream is open, and fclose can still fail when it flushes
    // the buffer, so both results count.
    const bool tableWritten = std::ferror(table) == 0;
    if (std::fclose(table) != 0 || !tableWritten) {
        m_errorMessage = QStringLiteral("Error while writing file '") + tablePath + QStringLiteral("'.");
        return false;
    }

    const std::uint64_t materialComponents = graph.countComponentsOutside(m_poreColours);
    const std::uint64_t poreComponents = graph.countComponentsIn(m_poreColours);
    const std::uint64_t counted = materialComponents + (m_countPore ? poreComponents : 0);
    std::vector<double> volumes;
    std::vector<std::int32_t> colours;
    double sum = 0.0, smallest = 0.0, largest = 0.0;
    // Voxel counts become volumes in cubic metres: with h = 1e-6 a component of 500 voxels has
    // 5e-16 m^3.
    const double voxelVolume = h * h * h;
    for (const ComponentGraph::Component& c : graph.getComponents()) {
        const bool pore = std::find(m_poreColours.begin(), m_poreColours.end(), c.colour) != m_poreColours.end();
        if (pore && !m_countPore)
            continue;
        const double v = static_cast<double>(c.volume) * voxelVolume;
        // The first counted component sets both limits, so the starting 0.0 does not win as
        // minimum. If nothing is counted, both stay 0 and the mean becomes NaN.
        if (volumes.empty()) {
            smallest = largest = v;
        } else {
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        volumes.push_back(v);
        colours.push_back(c.colour);
        sum += v;
    }
    const double mean = counted > 0 ? sum / static_cast<double>(counted) : std::numeric_limits<double>::quiet_NaN();

    // Component i holds i + 1; the pore components are left out (0) unless counted.
    if (!m_countPore && !m_poreColours.empty()) {
        const std::vector<ComponentGraph::Component>& components = graph.getComponents();
        // Lookup from old to new label; label 0 stays 0. Numbers are not closed up: with three
        // components of which the second is pore, the table is 0, 1, 0, 3. A label is used as
        // index, so it must not exceed components.size().
        std::vector<unsigned int> relabel(components.size() + 1, 0u);
        for (std::size_t i = 0; i < components.size(); ++i)
            if (std::find(m_poreColours.begin(), m_poreColours.end(), components[i].colour) == m_poreColours.end())
                relabel[i + 1] = static_cast<unsigned int>(i + 1);
        unsigned int* values = labels->data();
        const std::int64_t count = labels->size();
#pragma omp parallel for schedule(static)
        for (std::int64_t v = 0; v < count; ++v)
            values[v] = relabel[values[v]];
    }
    const QString base = folder + QLatin1Char('/') + QFileInfo(getResultName()).fileName();
    // Has to run after the relabelling, so that pore components left out of the count are 0 in
    // components.tst as well. It only reads labels, so it can work while the label files are
    // written from the same grid.
    auto writeComponentsFile = [&] {
        // Labels beyond 15 fold into 1..15, so neighbours in the list differ.
        VG folded;
        folded.resize(extents[0], extents[1], extents[2]);
        foldLabels(*labels, folded);
        folded.gatherStatistics();
        const QString tstPath = folder + QStringLiteral("/components.tst");
        VolumeFileTST tst(tstPath);
        tst.setConstituentMaterials(VolumeFileTST::MaterialList{});
        if (!tst.writeStructure(folded, h))
            throw FileWriteError(QStringLiteral("Error while writing file '") + tstPath + QStringLiteral("'."));
    };
    if (m_writeVG32) {
        // The structure file is made while the label files go to the disk.
        const QString failed = labels->writeLabelFiles(base + QStringLiteral(".leS"), base + QStringLiteral(".t32"), h,
                                                       writeComponentsFile);
        if (!failed.isEmpty())
            throw FileWriteError(QStringLiteral("Error while writing file '") + failed + QStringLiteral("'."));
    } else {
        writeComponentsFile();
    }

    const QString one = QStringLiteral("1"), cubic = QStringLiteral("m^3");
    // postProcess reads most of these entries back by the same key text, so a key renamed here may
    // have to be renamed there.
    m_results.put(QStringLiteral("NumberOfCountedComponents"), static_cast<unsigned long long>(counted), one);
    m_results.put(QStringLiteral("NumberOfMaterialComponents"), static_cast<unsigned long long>(materialComponents),
                  one);
    m_results.put(QStringLiteral("NumberOfPoreComponents"), static_cast<unsigned long long>(poreComponents), one);
    m_results.put(QStringLiteral("PoreMaterialIDs"), std::vector<std::int32_t>(m_poreIDs.begin(), m_poreIDs.end()),
                  one);
    m_results.put(QStringLiteral("ComponentVolume"), volumes, cubic);
    // In mode 0 the colours are only 0 for pore and 1 for the rest, not material IDs, so the list
    // is left out.
    if (m_componentMode != 0)
        m_results.put(QStringLiteral("ComponentMaterialID"), colours);
    m_results.put(QStringLiteral("MinimalComponentVolume"), smallest, cubic);
    m_results.put(QStringLiteral("MaximalComponentVolume"), largest, cubic);
    m_results.put(QStringLiteral("MeanComponentVolume"), mean, cubic);
    // The three lists, then the three means.
    const char* axes[3] = {"X", "Y", "Z"};
    for (int d = 0; d < 3; ++d)
        m_results.put(QStringLiteral("NumberOf2DComponents%1Direction").arg(QString::fromLatin1(axes[d])),
                      sliceCounts[d], one);
    for (int d = 0; d < 3; ++d)
        m_results.put(QStringLiteral("MeanNumberOf2DComponents%1Direction").arg(QString::fromLatin1(axes[d])),
                      sliceMeans[d], one);
    return true;
}

// m_results is emptied first so that nothing of an earlier run stays in it. postProcess adds its
// own block to m_results and therefore has to come before the result file is written.
bool ComponentAnalysisCmd::run()
{
    const QString folder = getResultFolder();
    saveResultStructure();
    m_results.clear();
    if (!analyze(folder))
        return false;
    // The first post-processing uses the histogram settings of the analysis itself; a later one
    // can bring its own through readPostProcessingParameters.
    m_postHistogram = m_histogram;
    SettingsMap postProcessing;
    QString page;
    postProcess(m_results, postProcessing, page);
    return writeResultFileFull(m_results, nullptr, &postProcessing, page);
}

// Works from resultMap and m_postHistogram, without the structure or the graph, so it needs no new
// labelling. m_postHistogram has to be set before the call. A PostProcessing block is added to
// resultMap, while postProcessingMap and infoPage are filled from scratch.
bool ComponentAnalysisCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage)
{
    const std::vector<double> volumes = resultMap.getDoubleVector(QStringLiteral("ComponentVolume"));
    const std::uint64_t counted = resultMap.getULongLong(QStringLiteral("NumberOfCountedComponents"));
    const std::uint64_t material = resultMap.getULongLong(QStringLiteral("NumberOfMaterialComponents"));
    const std::uint64_t pore = resultMap.getULongLong(QStringLiteral("NumberOfPoreComponents"));
    const double smallest = resultMap.getDouble(QStringLiteral("MinimalComponentVolume"));
    const double largest = resultMap.getDouble(QStringLiteral("MaximalComponentVolume"));
    const double mean = resultMap.getDouble(QStringLiteral("MeanComponentVolume"));
    double sliceMeans[3];
    const char* axes[3] = {"X", "Y", "Z"};
    for (int d = 0; d < 3; ++d)
        sliceMeans[d] = resultMap.getDouble(
            QStringLiteral("MeanNumberOf2DComponents%1Direction").arg(QString::fromLatin1(axes[d])));

    std::vector<double> counts, lower, upper;
    m_postHistogram.computeHistogram(counts, lower, upper, volumes);

    postProcessingMap.clear();
    postProcessingMap.push(QStringLiteral("Parameters:Histogram"));
    m_postHistogram.write(postProcessingMap);
    // The colon in the name pushed above separates two levels, Parameters and Histogram, so both
    // are closed here.
    postProcessingMap.pop(2);
    // Each bar is placed at the middle of its bin: limits 0.2 and 0.4 give 0.3. lower and upper
    // need an entry for each count.
    std::vector<double> centres(counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k)
        centres[k] = (lower[k] + upper[k]) / 2.0;
    const QString xUnit = m_postHistogram.getXAxisUnit();
    postProcessingMap.push(QStringLiteral("Plots"));
    postProcessingMap.put(QStringLiteral("NumberOfPlots"), 1);
    postProcessingMap.push(QStringLiteral("Plot1"));
    postProcessingMap.put(QStringLiteral("PlotTitle"), QStringLiteral("Volume Histogram"));
    postProcessingMap.put(QStringLiteral("XAxisLabel"), m_postHistogram.getXAxisTitle());
    postProcessingMap.put(QStringLiteral("YAxisLabel"), m_postHistogram.getYAxisTitle());
    postProcessingMap.put(QStringLiteral("XAxisUnit"), xUnit);
    postProcessingMap.put(QStringLiteral("YAxisUnit"), QStringLiteral("1"));
    postProcessingMap.put(QStringLiteral("XAxisRange"), m_postHistogram.getXAxisRange());
    postProcessingMap.put(QStringLiteral("YAxisRange"), m_postHistogram.getYAxisRange());
    postProcessingMap.put(QStringLiteral("XAxisMinValue"), m_postHistogram.getXAxisMinValue());
    postProcessingMap.put(QStringLiteral("XAxisMaxValue"), m_postHistogram.getXAxisMaxValue());
    postProcessingMap.put(QStringLiteral("YAxisMinValue"), m_postHistogram.getYAxisMinValue());
    postProcessingMap.put(QStringLiteral("YAxisMaxValue"), m_postHistogram.getYAxisMaxValue());
    postProcessingMap.put(QStringLiteral("NumberOfGraphs"), 1);
    postProcessingMap.push(QStringLiteral("Graph1"));
    postProcessingMap.put(QStringLiteral("DrawStyle"), QStringLiteral("Bars"));
    postProcessingMap.put(QStringLiteral("GraphTitle"), QStringLiteral("None"));
    postProcessingMap.put(QStringLiteral("XValues"), centres);
    postProcessingMap.put(QStringLiteral("YValues"), counts);
    postProcessingMap.pop(3);

    // An x axis other than Volume is stored under MinDiameter and MaxDiameter.
    const QString axis = m_postHistogram.getXAxis() == QLatin1String("Volume") ? QStringLiteral("Volume")
                                                                               : QStringLiteral("Diameter");
    resultMap.push(QStringLiteral("PostProcessing"));
    resultMap.put(QStringLiteral("Min") + axis, lower, xUnit);
    resultMap.put(QStringLiteral("Max") + axis, upper, xUnit);
    resultMap.put(m_postHistogram.getYAxisKey(), counts, QStringLiteral("1"));
    resultMap.pop(1);

    // Six significant digits, with an exponent for small numbers: 0.000012345678 becomes
    // 1.23457e-05.
    auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    infoPage = QStringLiteral("<h3>Number of 3D Components: </h3>");
    infoPage += QStringLiteral("Number of Counted Components: %1<br>").arg(counted);
    infoPage += QStringLiteral("Number of Material Components: %1<br>").arg(material);
    infoPage += QStringLiteral("Number of Pore Components: %1").arg(pore);
    infoPage += QStringLiteral("<h3>Number of Components per 2D-Slice: </h3>");
    infoPage += QStringLiteral("Mean Number in X-Direction: ") + g6(sliceMeans[0]) + QStringLiteral("<br>");
    infoPage += QStringLiteral("Mean Number in Y-Direction: ") + g6(sliceMeans[1]) + QStringLiteral("<br>");
    infoPage += QStringLiteral("Mean Number in Z-Direction: ") + g6(sliceMeans[2]);
    infoPage += QStringLiteral("<h3>The Component Volume: </h3>");
    infoPage += QStringLiteral("The Minimal Volume: ") + g6(smallest) + QStringLiteral(" m<SUP>3</SUP><br>");
    infoPage += QStringLiteral("The Maximal Volume: ") + g6(largest) + QStringLiteral(" m<SUP>3</SUP><br>");
    infoPage += QStringLiteral("The Mean Volume: ") + g6(mean) + QStringLiteral(" m<SUP>3</SUP>");
    infoPage += m_postHistogram.makeHtmlReport(counts, lower, upper);
    infoPage += QStringLiteral("<h3> File Information: </h3>");
    infoPage += QStringLiteral("- the *.leS- / *.t32-file contain the geometry with components numbers<br>");
    infoPage += QStringLiteral("- components.txt contains the information about the components.");
    return true;
}

}  // namespace tessaro
