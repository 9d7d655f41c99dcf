/*
 * Measures how one material of a voxel structure is oriented in each block of a regular partition
 * and writes the result as tensors, arrows and a report. run() marks the chosen material in a
 * private copy of the structure, settles the window size and hands over to computeOrientation(),
 * which fills one accumulator per block from windowed pieces or from single voxels. The mesh and
 * the anisotropy step then read that shared list, so the estimation has to come first. Tensors
 * travel to writeReport() through the result map, under block prefixes that both sides build with
 * the same helper.
 */
#include "modules/statistics/commands/FiberParameterEstimatorCmd.h"

#include "app/core/TS.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/DirectionTensor.h"
#include "modules/poreanalysis/DirectionalRays.h"
#include "modules/statistics/commands/FiberOrientationMath.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/mesh/STLmesh.h"
#include "structure/objects/TadGeometry.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

const QString pcaMethod = QStringLiteral("PCA");
const QString sldMethod = QStringLiteral("SLD");

// Indices count from 0, so the first block is Block_X0_Y0_Z0. computeAnisotropies() stores under
// this name and writeReport() looks it up again; a change made for one of them alone would lose
// the values.
QString blockPrefix(std::uint64_t bx, std::uint64_t by, std::uint64_t bz)
{
    return QStringLiteral("Block_X%1_Y%2_Z%3").arg(bx).arg(by).arg(bz);
}

QString sixDigits(double value)
{
    return QString::number(value, 'g', 6);
}

Vec3<double> vec(const std::array<double, 3>& v)
{
    return Vec3<double>(v[0], v[1], v[2]);
}

// A missing key keeps the value; a count that is not a number reads as 0,
// which the parameter check refuses.
void readCount(SettingsMap& map, const QString& key, std::uint64_t& value)
{
    if (map.contains(key))
        value = map.getULongLong(key);
}

// The 13 lattice directions of the star length distribution.
constexpr int starDirections[13][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {-1, 1, 0},
                                       {1, 0, 1},  {-1, 0, 1}, {0, 1, 1},  {0, -1, 1}, {1, 1, 1},
                                       {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};

// Z-X-Z angles of a voxel's tensor in radians, each taken to a whole degree.
std::array<float, 3> voxelEulerAngles(const std::array<float, 6>& t)
{
    // Elements 0, 3 and 5 are the diagonal of a tensor stored as xx, xy, xz, yy, yz, zz. A zero
    // diagonal sum means the voxel has no direction, and it gets zero angles.
    if (t[0] + t[3] + t[5] == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    const PrincipalAxes axes = principalAxesOfTensor(t);
    Vec3<double> u = vec(axes.axes[0]);
    Vec3<double> v = vec(axes.axes[1]);
    Vec3<double> w = vec(axes.axes[2]);
    double phi = 0.0, theta = 0.0, psi = 0.0;
    // The axes have to be right-handed before angles can describe them as a rotation, so the
    // second call runs only after the first succeeds. If either fails the voxel gets zeros, which
    // a reader cannot tell from axes aligned with the grid.
    if (!makeRightHandedAxes(u, v, w) || !axesToEulerAngles(u, v, w, phi, theta, psi))
        return {0.0f, 0.0f, 0.0f};
    // Rounds in degrees and goes back to radians: 0.5 rad is 28.65 degrees, becomes 29 degrees and
    // is returned as about 0.506 rad.
    const auto whole = [](double radians) { return float(std::round(radians * 180.0 / M_PI) * M_PI / 180.0); };
    return {whole(phi), whole(theta), whole(psi)};
}

}  // namespace

// --- accumulator ---

void FiberParameterEstimatorCmd::OrientationArrow::addDirection(const std::array<double, 3>& d)
{
    // Adds the product of the direction with itself, so the sign of d does not matter: (1,0,0) and
    // (-1,0,0) together give xx = 2 instead of cancelling out. A zero vector leaves the sum
    // unchanged but is still counted below.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            dyadSum[i][j] += d[i] * d[j];
    // The tensor is normalised by its trace and not by this count, which orientationTensor() and
    // makeArrow() only compare with 0.
    directionCount += 1.0f;
}

// Dividing by the trace makes the diagonal add up to 1, apart from rounding, whatever the number
// of directions. Two directions along x and one along y give a trace of 3, so xx = 2/3, yy = 1/3
// and the rest 0.
std::vector<double> FiberParameterEstimatorCmd::OrientationArrow::orientationTensor() const
{
    std::vector<double> t(6, 0.0);
    if (directionCount == 0.0f)
        return t;
    const float trace = float(dyadSum[0][0] + dyadSum[1][1] + dyadSum[2][2]);
    // Only zero directions: no axis to speak of.
    if (trace == 0.0f)
        return t;
    // The dyad sum is symmetric, so the upper triangle holds everything; computeAnisotropies()
    // mirrors it back to nine values.
    t = {dyadSum[0][0] / trace, dyadSum[0][1] / trace, dyadSum[0][2] / trace,
         dyadSum[1][1] / trace, dyadSum[1][2] / trace, dyadSum[2][2] / trace};
    return t;
}

// Single precision is enough for the colour scale in buildArrowMesh(). The fraction that goes into
// the result map is divided again from the same counts in double.
float FiberParameterEstimatorCmd::OrientationArrow::fiberFraction() const
{
    const std::uint64_t all = fiberVoxels + otherVoxels;
    return all == 0 ? 0.0f : float(fiberVoxels) / float(all);
}

// Hands the caller a new mesh, or null if no direction was added. colourValue has to be set before
// the call because it is passed on to the glyph.
std::unique_ptr<STLmesh<float>> FiberParameterEstimatorCmd::OrientationArrow::makeArrow(
    const std::array<float, 3>& centre, float g) const
{
    if (directionCount == 0.0f)
        return nullptr;
    // The raw sum serves as well as the normalised tensor here: scaling a matrix changes neither
    // its axes nor the ratio r below.
    const PrincipalAxes axes = principalAxesOfMatrix(dyadSum);
    const std::array<double, 3>& s = axes.singularValues;
    logDebug("evals: %f %f %f\n", s[0], s[1], s[2]);
    const std::array<double, 3>& e1 = axes.axes[0];
    const std::array<double, 3>& e2 = axes.axes[1];
    // The third axis is the cross product of the first two, so the frame is right-handed whatever
    // sign the decomposition gave its own third axis. A mirrored frame would turn the glyph's
    // triangles inside out.
    const std::array<double, 3> e3{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                   e1[0] * e2[1] - e1[1] * e2[0]};
    // With the values in descending order, r measures how far the first axis stands out from the
    // second: 8, 1, 1 gives 7/10 = 0.7, equal values give 0 and a single shared direction gives 1.
    const double sum = s[0] + s[1] + s[2];
    // Only zero directions leave the sum 0: draw the isotropic glyph.
    const double r = sum > 0.0 ? (s[0] - s[1]) / sum : 0.0;
    std::unique_ptr<STLmesh<float>> glyph = makeArrowGlyph(r, colourValue);
    // The move comes last, since a rotation after it would swing the glyph away from the block
    // centre.
    rotateMeshToAxes(*glyph, e1, e2, e3);
    scaleAndMoveMesh(*glyph, g, centre);
    return glyph;
}

// --- command ---

FiberParameterEstimatorCmd::FiberParameterEstimatorCmd()
{
    // This mode stays in force until readParameters() meets a block with its own AnalyzeMode.
    m_selection.analyzeMode = QStringLiteral("Solid");
}

// Defined here because the header only forward-declares VG, and deleting m_marked needs the
// complete type.
FiberParameterEstimatorCmd::~FiberParameterEstimatorCmd() = default;

// Takes ownership and drops the previous grid. It lets the single steps work on a given grid
// without run(), which would replace it with a marked copy of the structure in memory.
void FiberParameterEstimatorCmd::setMarkedGrid(std::unique_ptr<VG> grid)
{
    m_marked = std::move(grid);
}

// Each key is optional and a missing one keeps the member's value, so a partial block changes just
// what it names. Nothing is refused here; ranges are tested in checkParameters().
bool FiberParameterEstimatorCmd::readParameters(SettingsMap& map)
{
    if (map.contains(QStringLiteral("ResultFileName")))
        setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    if (map.contains(QStringLiteral("Method")))
        m_method = map.getString(QStringLiteral("Method"));
    if (map.contains(QStringLiteral("WriteTOF")))
        m_writeTOF = map.getBool(QStringLiteral("WriteTOF"));
    if (map.contains(QStringLiteral("WinSizeAutomatic")))
        m_automaticWindowSize = map.getBool(QStringLiteral("WinSizeAutomatic"));
    readCount(map, QStringLiteral("WinSize"), m_windowSize);
    readCount(map, QStringLiteral("NumberOfOrientationTensorsX"), m_blocks[0]);
    readCount(map, QStringLiteral("NumberOfOrientationTensorsY"), m_blocks[1]);
    readCount(map, QStringLiteral("NumberOfOrientationTensorsZ"), m_blocks[2]);
    // Blocks before 2015 had no selection of their own; a block without one
    // keeps the current selection too.
    if (getRelease() >= Release2015 && map.contains(QStringLiteral("AnalyzeMode")))
        m_selection.read(map, getRelease());
    return true;
}

// Uses the keys that readParameters() looks for, so a written block can be read back. WinSize is
// the entered size even in automatic mode; the size really used goes into the result map in run().
bool FiberParameterEstimatorCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Method"), m_method);
    map.put(QStringLiteral("WriteTOF"), m_writeTOF);
    map.put(QStringLiteral("WinSizeAutomatic"), m_automaticWindowSize ? 1 : 0);
    map.put(QStringLiteral("WinSize"), static_cast<unsigned long long>(m_windowSize));
    map.put(QStringLiteral("NumberOfOrientationTensorsX"), static_cast<unsigned long long>(m_blocks[0]));
    map.put(QStringLiteral("NumberOfOrientationTensorsY"), static_cast<unsigned long long>(m_blocks[1]));
    map.put(QStringLiteral("NumberOfOrientationTensorsZ"), static_cast<unsigned long long>(m_blocks[2]));
    map.put(QStringLiteral("ResultFileName"), getResultFileName());
    m_selection.write(map);
    return true;
}

bool FiberParameterEstimatorCmd::checkPreconditions()
{
    VG* vg = TS::instance().getVG();
    if (!vg) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    // The statistics are gathered before the fraction is read. A fraction of exactly 1 for index 0
    // means that no voxel has any other index.
    vg->gatherStatistics();
    if (vg->volumeFraction(0) == 1.0) {
        m_errorMessage = QStringLiteral("Empty geometry - can not compute fiber parameters.");
        return false;
    }
    // The size is made signed to match the signed grid extents in the comparison. Only an entered
    // size can be tested here, as an estimated one depends on the marked grid and is tested in
    // run(). A window of 128 on an edge of 100 would fit 100 / 128 = 0 times, leaving nothing to
    // measure.
    const auto w = static_cast<std::int64_t>(m_windowSize);
    if (m_method == pcaMethod && !m_automaticWindowSize && (vg->nx() < w || vg->ny() < w || vg->nz() < w)) {
        m_errorMessage = QStringLiteral("Window size is larger than structure in one or more dimensions. "
                                        "Please choose a smaller window size.");
        return false;
    }
    return true;
}

bool FiberParameterEstimatorCmd::checkParameters()
{
    // Block counts are used as divisors in blockOfWindow() and buildArrowMesh(), so a zero must
    // not get past this point.
    if (m_blocks[0] == 0 || m_blocks[1] == 0 || m_blocks[2] == 0) {
        m_errorMessage = QStringLiteral("Number of orientation tensors must be > 0 in all axes\n");
        return false;
    }
    // Windows of edge 0 would tile nothing and divide by zero.
    if (m_method != sldMethod && !m_automaticWindowSize && m_windowSize == 0) {
        m_errorMessage = QStringLiteral("Window size must be > 0\n");
        return false;
    }
    return m_selection.check(m_errorMessage);
}

// Expected failures return false with m_errorMessage set, while computeOrientation() reports its
// own by throwing. No result file is written in either case.
bool FiberParameterEstimatorCmd::run()
{
    SettingsMap result;
    result.put(QStringLiteral("NumberOfOrientationTensorsX"), static_cast<unsigned long long>(m_blocks[0]));
    result.put(QStringLiteral("NumberOfOrientationTensorsY"), static_cast<unsigned long long>(m_blocks[1]));
    result.put(QStringLiteral("NumberOfOrientationTensorsZ"), static_cast<unsigned long long>(m_blocks[2]));

    const VG* structure = TS::instance().getVG();
    if (!structure) {
        m_errorMessage = QStringLiteral("You need a structure in memory to do this.");
        return false;
    }
    // Marking overwrites voxel values, so it works on a copy and the structure in memory stays as
    // it was. The copy is kept as a member because the later steps read it.
    m_marked = std::make_unique<VG>(*structure);
    bool mask[16];
    m_selection.selectionMask(mask);
    std::array<bool, 16> flags{};
    std::copy(mask, mask + 16, flags.begin());
    markMaterial(VGOperations(true), *m_marked, flags);

    // After marking, this is the share of voxels outside the chosen material: 1 means nothing was
    // selected, 0 means nothing else is left. Both end the run before any estimation.
    const double f0 = m_marked->volumeFraction(0);
    if (f0 == 1.0) {
        m_errorMessage = QStringLiteral("'Material to Analyze' not found in the current structure.");
        return false;
    }
    if (f0 == 0.0) {
        m_errorMessage = QStringLiteral("The current structure contains only the 'Material to Analyze'.");
        return false;
    }

    // Kept in a local so that an estimated size does not overwrite the one the user entered.
    const std::uint64_t w = m_automaticWindowSize ? estimateWindowSize() : m_windowSize;
    const auto sw = static_cast<std::int64_t>(w);
    // Repeats the fit test for the estimated size, which is bounded by the longest edge and not
    // the shortest. A grid of 100 x 100 x 20 with an estimate of 31 passes in x and y but fails in
    // z.
    if (m_method == pcaMethod && (m_marked->nx() < sw || m_marked->ny() < sw || m_marked->nz() < sw)) {
        m_errorMessage = QString::asprintf("Estimated window size (%d) is larger than structure in one or more "
                                           "dimensions. Please enter a smaller window size manually.",
                                           int(w));
        return false;
    }

    result.put(QStringLiteral("Method"), m_method);
    result.put(QStringLiteral("WriteTOF"), m_writeTOF);
    result.put(QStringLiteral("WinSize"), static_cast<unsigned long long>(w));
    if (m_writeTOF)
        result.put(QStringLiteral("TOFFileName"), getResultName() + QStringLiteral(".tof"));

    computeOrientation(result, w);
    const QString report = writeReport(result);
    return writeResultFile(result, report);
}

void FiberParameterEstimatorCmd::computeOrientation(SettingsMap& resultMap, std::uint64_t w)
{
    // Counts whose product wraps around would make a short list indexed far
    // beyond its end.
    std::uint64_t blocks = 0;
    // For example, 4294967296 x 4294967296 x 1 is 2^64, which wraps to 0 and would give an empty
    // list. The test comes before any output is started.
    if (__builtin_mul_overflow(m_blocks[0], m_blocks[1], &blocks) || __builtin_mul_overflow(blocks, m_blocks[2], &blocks)
        || blocks > std::vector<OrientationArrow>().max_size())
        throw CmdError(QStringLiteral("Too many orientation tensors: %1 x %2 x %3")
                           .arg(m_blocks[0])
                           .arg(m_blocks[1])
                           .arg(m_blocks[2]));
    // The accumulators start at zero and are stored with x fastest. The functions that index this
    // list must agree on that order: with 3 x 3 x 3 blocks, block (1,2,0) is entry 1 + 3 * (2 + 3
    // * 0) = 7.
    std::vector<OrientationArrow> arrows(static_cast<std::size_t>(blocks));
    // Any method name other than SLD takes the window path, which is why checkParameters() demands
    // a window size for all of them.
    const bool sld = m_method == sldMethod;
    if (m_writeTOF && !sld)
        logDebug("FiberParameterEstimatorCmd: WriteTOF not supported in non-SLD mode, ignoring\n");

    // The stream stays null for the window method, without a request or after a failed open, and
    // estimateByStarLength() then skips the angle output.
    std::unique_ptr<TufFile> tof;
    std::FILE* stream = nullptr;
    if (m_writeTOF && sld) {
        // The bare name: a result name with a folder is that folder already.
        const QString path = getResultFolder() + QLatin1Char('/') + QFileInfo(getResultName()).fileName()
                             + QStringLiteral(".tof");
        tof = std::make_unique<TufFile>(path);
        // The entries promise three floats per voxel in the order Phi, Theta, Psi. The rows
        // written in estimateByStarLength() must keep to that layout.
        tof->put("NameOfCreator", "Tessaro");
        tof->put("Nx", m_marked->nx());
        tof->put("Ny", m_marked->ny());
        tof->put("Nz", m_marked->nz());
        // Formatted with the result map's own number settings, so the length is written with the
        // same precision as the results.
        tof->put("VoxelLength",
                 QString::number(TS::instance().getVoxelLength(), resultMap.numberFormat, resultMap.precision)
                     .toStdString());
        tof->put("NumberOfImages", "1");
        tof->put("NamesOfImages", "Orientation");
        tof->put("EntriesOfImages", "3");
        tof->put("Image1:Names", "Phi,Theta,Psi");
        tof->put("Image1:Meaning", "orientation");
        tof->put("Image1:Format", "Eul_AngZXZ");
        tof->put("Image1:ReferenceSystem", "XYZ");
        tof->put("Image1:ObjectSystem", "TP1P2");
        tof->put("Image1:Units", "1,1,1");
        tof->put("Image1:Types", "float,float,float");
        tof->put("Image1:Grids", "center,center,center");
        // A file that cannot be opened keeps its reason; the estimation
        // goes on without per-voxel angles.
        stream = tof->openTyped(TufFile::writeMode, "tof1");
        if (!stream)
            logMessage("%s\n", tof->getErrorMessage().c_str());
    }

    saveResultStructure();
    if (sld)
        estimateByStarLength(arrows, stream);
    else
        estimateByPCA(arrows, w);

    // Closed explicitly so that a failure can still be logged. It does not stop the run, unlike a
    // failed arrow file below, since the per-voxel angles are an extra.
    if (stream && !tof->close())
        logMessage("%s\n", tof->getErrorMessage().c_str());
    tof.reset();

    const std::unique_ptr<STLmesh<float>> mesh = buildArrowMesh(arrows);
    const QString stl = getResultFolder() + QStringLiteral("/OrientationArrows.stl");
    if (!mesh->writeSTL(stl, false, 1.0f, QString()))
        throw FileWriteError(QStringLiteral("Error while writing file '") + stl + QStringLiteral("'."));

    computeAnisotropies(resultMap, arrows);
}

// Takes the largest value of the distance map as a squared distance and makes the window about
// three times its root. If the map cannot be computed, d stays 0 and the result is the minimum of
// 8.
std::uint64_t FiberParameterEstimatorCmd::estimateWindowSize()
{
    NewDistanceMap<unsigned char> map(getNumberOfThreads());
    std::uint32_t d = 0;
    if (map.compute(m_marked.get(), {false, false, false}, Zero<unsigned char>())) {
        const unsigned int* values = map.data();
        for (std::int64_t i = 0; i < map.size(); ++i)
            d = std::max(d, values[i]);
    }
    const std::uint64_t m = std::uint64_t(std::max({m_marked->nx(), m_marked->ny(), m_marked->nz()}));
    // A largest value of 100 has the root 10 and gives 30 + 1 = 31. A value of 4 gives 7, which
    // the next line raises to 8.
    const std::uint64_t e = std::uint64_t(3.0 * std::sqrt(double(d))) + 1;
    // The lower bound is applied last and wins over the longest edge: a grid with edges of 5 still
    // gets 8, and run() then refuses that for the window method.
    const std::uint64_t w = std::max<std::uint64_t>(8, std::min(m, e));
    logDebug("FiberParameterEstimatorCmd::estimateWindowSize(): estimated window size = %d\n", int(w));
    return w;
}

// Assigns a whole window to the block that holds its centre, even if it reaches into neighbours.
// Blocks narrower than a window can therefore stay empty: 100 voxels in 3 blocks with windows of
// 50 have centres 25 and 75, which fall into blocks 0 and 2.
std::uint64_t FiberParameterEstimatorCmd::blockOfWindow(std::uint64_t x0, std::uint64_t y0, std::uint64_t z0,
                                                        std::uint64_t w) const
{
    const std::uint64_t origin[3] = {x0, y0, z0};
    const std::uint64_t n[3] = {std::uint64_t(m_marked->nx()), std::uint64_t(m_marked->ny()),
                                std::uint64_t(m_marked->nz())};
    std::uint64_t b[3];
    for (int a = 0; a < 3; ++a) {
        const std::uint64_t centre = origin[a] + w / 2;
        // Rounded down, so leftover voxels at the far end would give an index one too high: 100
        // voxels in 3 blocks have width 33, and centre 99 gives 3, which the minimum below brings
        // back to 2. In the proportional case, 2 voxels in 4 blocks put centre 1 into block 1 * 4
        // / 2 = 2.
        const std::uint64_t width = n[a] / m_blocks[std::size_t(a)];
        // Fewer voxels than blocks: spread the centres over the blocks in
        // proportion instead of dividing by a width of 0.
        const std::uint64_t block = width > 0 ? centre / width : centre * m_blocks[std::size_t(a)] / n[a];
        b[a] = std::min(m_blocks[std::size_t(a)] - 1, block);
    }
    return (b[2] * m_blocks[1] + b[1]) * m_blocks[0] + b[0];
}

// Each connected fibre piece in a window adds one direction to the window's block, whatever its
// size. A fibre that crosses several windows is cut and counts again in each.
void FiberParameterEstimatorCmd::estimateByPCA(std::vector<OrientationArrow>& arrows, std::uint64_t w)
{
    const int nx = m_marked->nx(), ny = m_marked->ny(), nz = m_marked->nz();
    const int win = int(w);
    // Only whole windows are used, and the remainder is split between both ends. An edge of 100
    // with windows of 32 gives 3 windows and an offset of 4 / 2 = 2, so voxels 2 to 97 are
    // covered. The margins enter neither the directions nor the voxel counts.
    const int cx = nx / win, cy = ny / win, cz = nz / win;
    const int ox = (nx % win) / 2, oy = (ny % win) / 2, oz = (nz % win) / 2;
    const ProgressScope progress(QStringLiteral("Estimating fiber orientation tensors"),
                                 std::int64_t(cz) * cy * cx);
    // Index 1, the marked fibre, keeps its value and the others map to -1. The loop over the
    // components relies on this when it skips everything that is not 1.
    std::array<int, 16> colours;
    colours.fill(-1);
    colours[1] = 1;
    std::int64_t done = 0;
    for (int k = 0; k < cz; ++k) {
        for (int j = 0; j < cy; ++j) {
            for (int i = 0; i < cx; ++i) {
                const int x0 = ox + i * win, y0 = oy + j * win, z0 = oz + k * win;
                // A fresh graph for each window, with the colour map and window set before
                // build(), which works from them.
                ComponentGraph graph(*m_marked, false, false, false, 2);
                graph.setColourMap(colours);
                graph.setWindow(x0, y0, z0, win, win, win);
                graph.build(false);
                const std::vector<ComponentGraph::Component> components = graph.getComponents();

                // Several windows can share a block, so counts and directions add up in the same
                // accumulator.
                OrientationArrow& arrow = arrows[std::size_t(blockOfWindow(x0, y0, z0, w))];
                for (int z = z0; z < z0 + win; ++z)
                    for (int y = y0; y < y0 + win; ++y)
                        for (int x = x0; x < x0 + win; ++x) {
                            if (m_marked->get(x, y, z) != 0)
                                ++arrow.fiberVoxels;
                            else
                                ++arrow.otherVoxels;
                        }
                for (const ComponentGraph::Component& c : components) {
                    if (c.colour != 1)
                        continue;
                    const std::vector<std::array<std::uint16_t, 3>> voxels = graph.collectVoxels(c);
                    std::vector<VoxelCoord> points(voxels.size());
                    for (std::size_t v = 0; v < voxels.size(); ++v)
                        points[v] = {std::int16_t(voxels[v][0]), std::int16_t(voxels[v][1]),
                                     std::int16_t(voxels[v][2])};
                    // The first axis is the main direction of the piece. It is brought to unit
                    // length so that pieces weigh the same; a zero axis is left alone to avoid
                    // dividing by 0.
                    std::array<double, 3> a = principalAxesOfPoints(points).axes[0];
                    const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
                    if (length > 0.0)
                        for (double& c3 : a)
                            c3 /= length;
                    arrow.addDirection(a);
                }
                ProgressData::instance().setValue(done++);
            }
        }
    }
}

// Sums a tensor for each voxel over all lattice directions, then adds each voxel's main axis to
// its block. A block's tensor is thus weighted by fibre volume, not by the number of pieces as in
// estimateByPCA().
void FiberParameterEstimatorCmd::estimateByStarLength(std::vector<OrientationArrow>& arrows,
                                                      std::FILE* orientationStream)
{
    const int nx = m_marked->nx(), ny = m_marked->ny(), nz = m_marked->nz();
    // One full-size float grid per tensor element, at least 24 bytes per voxel together, so 1000 x
    // 1000 x 1000 voxels need about 24 GB. The smart pointers own the grids; the raw pointers are
    // just the form that the ray pass takes.
    std::array<std::unique_ptr<VGT<float>>, 6> grids;
    std::array<VGT<float>*, 6> tensor{};
    for (std::size_t c = 0; c < 6; ++c) {
        grids[c] = std::make_unique<VGT<float>>(nx, ny, nz);
        tensor[c] = grids[c].get();
    }
    {
        const ProgressScope progress(QStringLiteral("Computing Star Length Distribution"), 13);
        // Opposite directions have the same dyad, so half of the 26 neighbour directions is
        // enough. The passes add into the same six grids, and a voxel's tensor is complete only
        // after the last one.
        for (int d = 0; d < 13; ++d) {
            DirectionalRays(*m_marked, starDirections[d][0], starDirections[d][1], starDirections[d][2])
                .addStarLengthTensor(tensor, -1);
            ProgressData::instance().setValue(d + 1);
        }
    }
    const auto voxelTensor = [&grids](int x, int y, int z) {
        std::array<float, 6> t{};
        for (std::size_t c = 0; c < 6; ++c)
            t[c] = grids[c]->get(x, y, z);
        return t;
    };

    // Each list must hold one more bound than there are blocks, because the loops read entry i + 1
    // for the last block too. A bound is the end of one block and the start of the next, so no
    // voxel is counted twice.
    const std::vector<std::uint64_t> bx = splitEvenly(std::uint64_t(nx), m_blocks[0]);
    const std::vector<std::uint64_t> by = splitEvenly(std::uint64_t(ny), m_blocks[1]);
    const std::vector<std::uint64_t> bz = splitEvenly(std::uint64_t(nz), m_blocks[2]);
    {
        const ProgressScope progress(QStringLiteral("Averaging direction distribution"),
                                     std::int64_t(m_blocks[0] * m_blocks[1] * m_blocks[2]));
        std::int64_t done = 0;
        for (std::uint64_t k = 0; k < m_blocks[2]; ++k) {
            for (std::uint64_t j = 0; j < m_blocks[1]; ++j) {
                for (std::uint64_t i = 0; i < m_blocks[0]; ++i) {
                    OrientationArrow& arrow = arrows[std::size_t(i + m_blocks[0] * (j + m_blocks[1] * k))];
                    for (auto z = int(bz[k]); z < int(bz[k + 1]); ++z)
                        for (auto y = int(by[j]); y < int(by[j + 1]); ++y)
                            for (auto x = int(bx[i]); x < int(bx[i + 1]); ++x) {
                                if (m_marked->get(x, y, z) != 0)
                                    ++arrow.fiberVoxels;
                                else
                                    ++arrow.otherVoxels;
                                const std::array<float, 6> t = voxelTensor(x, y, z);
                                // A voxel without a tensor still enters the volume counts above
                                // but adds no direction.
                                if (t[0] + t[3] + t[5] != 0.0f)
                                    arrow.addDirection(principalAxesOfTensor(t).axes[0]);
                            }
                    ProgressData::instance().setValue(++done);
                }
            }
        }
    }

    // The angles come from each voxel's own tensor, not from the block averages, and are in
    // radians, while the block angles in the result map are in degrees.
    if (orientationStream && nz > 0) {
        // One row at a time, x fastest, 12 bytes per voxel.
        std::vector<float> row(std::size_t(nx) * 3);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y) {
                for (int x = 0; x < nx; ++x) {
                    const std::array<float, 3> angles = voxelEulerAngles(voxelTensor(x, y, z));
                    // Fills three neighbouring floats per voxel, so x = 2 goes to entries 6 to 8.
                    // The whole row is overwritten before each write, so the buffer can be reused.
                    std::copy(angles.begin(), angles.end(), row.begin() + std::ptrdiff_t(x) * 3);
                }
                std::fwrite(row.data(), sizeof(float), row.size(), orientationStream);
            }
    }
}

// Fits all arrows to one common size and colours them by fibre fraction relative to the other
// blocks.
std::unique_ptr<STLmesh<float>> FiberParameterEstimatorCmd::buildArrowMesh(std::vector<OrientationArrow>& arrows)
{
    const std::uint64_t nb[3] = {m_blocks[0], m_blocks[1], m_blocks[2]};
    const int n[3] = {m_marked->nx(), m_marked->ny(), m_marked->nz()};
    float size[3];
    for (int a = 0; a < 3; ++a)
        size[a] = float(n[a]) / float(nb[a]);
    // Starts from the longest block edge and shrinks to the shortest one that matters. An axis
    // with one block and at most 10 voxels is ignored, so that a thin sheet keeps readable arrows:
    // 300 x 300 x 5 in 3 x 3 x 1 blocks gives 100, halved to 50. With 20 voxels in z it would be
    // 20, halved to 10.
    float g = std::max({size[0], size[1], size[2]});
    for (int a = 0; a < 3; ++a)
        if (nb[a] > 1 || n[a] > 10)
            g = std::min(g, size[a]);
    g /= 2.0f;

    // The range starts reversed, so the first counted block sets both ends. Blocks without counted
    // voxels are left out, as their fraction of 0 would stretch the scale.
    float fmin = 1.0f, fmax = 0.0f;
    for (const OrientationArrow& a : arrows) {
        if (a.fiberVoxels + a.otherVoxels == 0)
            continue;
        fmin = std::min(fmin, a.fiberFraction());
        fmax = std::max(fmax, a.fiberFraction());
    }

    auto mesh = std::make_unique<STLmesh<float>>();
    for (std::uint64_t bx = 0; bx < nb[0]; ++bx)
        for (std::uint64_t by = 0; by < nb[1]; ++by)
            for (std::uint64_t bz = 0; bz < nb[2]; ++bz) {
                OrientationArrow& a = arrows[std::size_t(bx + nb[0] * (by + nb[1] * bz))];
                const float f = a.fiberFraction();
                if (a.fiberVoxels + a.otherVoxels == 0 || f == 0.0f)
                    continue;
                // Equal fractions leave no range to divide by, so all arrows get colour 0.
                if (fmax == fmin) {
                    a.colourValue = 0;
                } else {
                    // Maps the range to 16 bits: with limits 0.25 and 0.75, a fraction of 0.5
                    // gives c = 0.5 and 32767.5, rounded down to 32767. The clamp keeps the value
                    // within what the integer type can hold.
                    const float c = std::clamp((f - fmin) / (fmax - fmin), 0.0f, 1.0f);
                    a.colourValue = std::uint16_t(std::floor(c * 65535.0f));
                }
                // The centre is in voxel units: 100 voxels in 4 blocks put block 1 at 1.5 * 100 /
                // 4 = 37.5.
                const std::array<float, 3> centre{float((double(bx) + 0.5) * n[0] / double(nb[0])),
                                                  float((double(by) + 0.5) * n[1] / double(nb[1])),
                                                  float((double(bz) + 0.5) * n[2] / double(nb[2]))};
                const std::unique_ptr<STLmesh<float>> glyph = a.makeArrow(centre, g);
                if (!glyph)
                    continue;
                for (const Triangle<float>& t : glyph->triangles)
                    mesh->addTriangle(t, a.colourValue);
            }
    return mesh;
}

// Stores each block's results under its own prefix. The tensor and eigen entries are written for
// all blocks, with zeros where there is no fibre, while the anisotropies and angles appear only
// after a successful fit.
void FiberParameterEstimatorCmd::computeAnisotropies(SettingsMap& resultMap, std::vector<OrientationArrow>& arrows)
{
    const std::uint64_t nb[3] = {m_blocks[0], m_blocks[1], m_blocks[2]};
    const ProgressScope progress(QStringLiteral("Computing anisotropies"), std::int64_t(nb[0] * nb[1] * nb[2]));
    std::int64_t done = 0;
    for (std::uint64_t bx = 0; bx < nb[0]; ++bx)
        for (std::uint64_t by = 0; by < nb[1]; ++by)
            for (std::uint64_t bz = 0; bz < nb[2]; ++bz) {
                const OrientationArrow& a = arrows[std::size_t(bx + nb[0] * (by + nb[1] * bz))];
                const std::uint64_t all = a.fiberVoxels + a.otherVoxels;
                const double f = all == 0 ? 0.0 : double(a.fiberVoxels) / double(all);
                const QString prefix = blockPrefix(bx, by, bz);
                // Opens the block's group; the matching pop at the end of the loop body keeps the
                // next block from being nested inside it.
                resultMap.push(prefix);
                resultMap.put(QStringLiteral("FiberSVF"), f);
                const std::vector<double> t = a.orientationTensor();
                // Expands the six stored values to the full symmetric matrix, row by row: xy, for
                // instance, is both the second and the fourth entry.
                resultMap.put(QStringLiteral("OrientationTensor"),
                              std::vector<double>{t[0], t[1], t[2], t[1], t[3], t[4], t[2], t[4], t[5]});

                std::array<double, 3> lambda{};
                std::array<std::array<double, 3>, 3> vectors{};
                bool fitted = false;
                double a1 = 0.0, a2 = 0.0, phi = 0.0, theta = 0.0, psi = 0.0;
                if (f != 0.0) {
                    // The decomposition and the fit take the diagonal first: xx, yy, zz, xy, xz,
                    // yz. Passing t as it is would put xy where yy is expected.
                    const std::vector<double> ordered{t[0], t[3], t[5], t[1], t[2], t[4]};
                    eigenDecomposeDirectionTensor(ordered, lambda, vectors);
                    QElapsedTimer timer;
                    timer.start();
                    fitted = anisotropyFromDirectionTensor(a1, a2, phi, theta, psi, ordered, 0.00001, 0.0001);
                    logDebug("computing anisotropy: %f s\n", double(timer.nsecsElapsed()) * 1e-9);
                }
                resultMap.put(QStringLiteral("EigenValues"), vec(lambda));
                resultMap.put(QStringLiteral("EigenVector1"), vec(vectors[0]));
                resultMap.put(QStringLiteral("EigenVector2"), vec(vectors[1]));
                resultMap.put(QStringLiteral("EigenVector3"), vec(vectors[2]));
                if (fitted) {
                    resultMap.put(QStringLiteral("Anisotropy1"), a1);
                    resultMap.put(QStringLiteral("Anisotropy2"), a2);
                    resultMap.push(QStringLiteral("EulerAngles"));
                    resultMap.put(QStringLiteral("Phi"), phi, QStringLiteral("Deg"));
                    resultMap.put(QStringLiteral("Theta"), theta, QStringLiteral("Deg"));
                    resultMap.put(QStringLiteral("Psi"), psi, QStringLiteral("Deg"));
                    resultMap.pop(QStringLiteral("EulerAngles"));
                }
                resultMap.pop(prefix);
                ProgressData::instance().setValue(++done);
            }
}

// Reads the values back from the result map, so computeAnisotropies() must have filled it. x runs
// fastest here, unlike in the storing loops, which is harmless because blocks are found by name.
QString FiberParameterEstimatorCmd::writeReport(SettingsMap& resultMap)
{
    QString html = QStringLiteral("<h2>Per-block fiber orientation tensors:</h2>");
    for (std::uint64_t bz = 0; bz < m_blocks[2]; ++bz)
        for (std::uint64_t by = 0; by < m_blocks[1]; ++by)
            for (std::uint64_t bx = 0; bx < m_blocks[0]; ++bx) {
                const QString prefix = blockPrefix(bx, by, bz);
                resultMap.push(prefix);
                // This is the nine-value matrix, so t[4] is yy and t[8] is zz; in the six-value
                // form of orientationTensor() index 4 is yz.
                const std::vector<double> t = resultMap.getDoubleVector(QStringLiteral("OrientationTensor"));
                const double svf = resultMap.getDouble(QStringLiteral("FiberSVF"));
                resultMap.pop(prefix);
                html += QStringLiteral("<h3>Block %1,%2,%3: Solid Volume Fraction = %4%</h3>")
                            .arg(bx)
                            .arg(by)
                            .arg(bz)
                            .arg(sixDigits(100.0 * svf));
                // The table reads up to t[8], so a shorter vector gets a line of text instead.
                if (t.size() < 9) {
                    html += QStringLiteral("<h4>&lt;no fibers found in block&gt;</h4>");
                    continue;
                }
                const QString dash = QStringLiteral("-");
                // The matrix is symmetric, so the lower triangle is shown as dashes rather than
                // repeated numbers.
                html += makeHtmlTable(3, 3,
                                      {sixDigits(t[0]), sixDigits(t[1]), sixDigits(t[2]), dash, sixDigits(t[4]),
                                       sixDigits(t[5]), dash, dash, sixDigits(t[8])},
                                      false, 1, 5);
            }
    return html;
}

}  // namespace tessaro
