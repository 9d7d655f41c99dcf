/*
 * Turns a weave description into control points for warp and weft threads. The parameters come
 * from setParameters or a settings map. The thread setters then build one WeaveThread per warp and
 * per weft of each layer, with counts taken from those parameters. crossingLevels is the working
 * copy of the weave diagram: adjustCrossingLevels edits it, and both point computations read it.
 * They also take their heights from levelDistances, so computeLevelDistances has to run before
 * them, and again whenever thread types, crimp, overlap or layer shifts change. heightRange and
 * computeLateralDeformations read the finished threads and come last.
 */
#include "generators/weaves/WeaveModel.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Only ever lengthens: a list that already has n or more entries is left alone, surplus entries
// included.
template <typename T>
void padTo(std::vector<T>& v, std::size_t n, const T& value)
{
    if (v.size() < n)
        v.resize(n, value);
}

// The thread's width where it crosses another: filament oscillation widens
// a random multifilament.
double crossingWidth(const ThreadType& t)
{
    // Oscillation counts on both sides: a width of 20 with an oscillation of 3 gives 26.
    return t.width + (t.type == QLatin1String("Multifil") ? 2.0 * t.filamentOscillation : 0.0);
}

// Fills in only the size of the crossing thread. Callers set hasAbove themselves, as they do
// hasBelow for setBelow.
void setAbove(ThreadPoint& p, const ThreadType& t)
{
    p.aboveWidth = crossingWidth(t);
    p.aboveHeight = t.height;
}

void setBelow(ThreadPoint& p, const ThreadType& t)
{
    p.belowWidth = crossingWidth(t);
    p.belowHeight = t.height;
}

}  // namespace

// A ratio of 6.999999999 from rounding gives 7, while 7.5 is rounded up to 8. Zero or negative
// lengths, and a voxel length that is not positive, give 1, so callers never get an empty grid.
std::uint32_t wholeVoxels(double length, double h)
{
    // Written as a negation so that NaN also ends here; the same holds for the test of count
    // below.
    if (!(h > 0.0))
        return 1;
    const double r = length / h;
    const double n = std::round(r);
    double count = std::fabs(r - n) <= 1e-9 * std::fabs(r) ? n : std::ceil(r);
    if (!(count >= 1.0))
        count = 1.0;
    // Converting a double beyond the 32-bit range is undefined, so larger counts and infinity stop
    // at 4000000000, which still fits.
    return count < 4e9 ? static_cast<std::uint32_t>(count) : 4000000000u;
}

// Within rounding: 0.7 over 0.1 voxels is 6.999..., and ceil(...) * h is
// then not 0.7 exactly although the cell is seven whole voxels.
bool isWholeVoxels(double length, double h)
{
    if (!(h > 0.0))
        return false;
    const double r = length / h;
    // The lower bound rejects a length of zero, which would otherwise pass the tolerance test with
    // a difference of 0.
    return r >= 0.5 && std::fabs(r - std::round(r)) <= 1e-9 * std::fabs(r);
}

WeaveModel::WeaveModel(std::uint32_t nWeft, std::uint32_t nWarp, std::uint32_t nLayers,
                       std::vector<std::int32_t> diagram, std::vector<bool> active, double warpShift,
                       std::vector<double> weftShift, std::vector<double> weftShiftZ, double crimp, double overlap,
                       std::vector<double> weftP, std::vector<double> warpP, std::vector<double> warpLateral,
                       std::vector<double> weftLateral, std::uint32_t cellsX, std::uint32_t cellsY, double h)
{
    setParameters(nWeft, nWarp, nLayers, std::move(diagram), std::move(active), warpShift, std::move(weftShift),
                  std::move(weftShiftZ), crimp, overlap, std::move(weftP), std::move(warpP), std::move(warpLateral),
                  std::move(weftLateral), cellsX, cellsY, h);
}

// Lists are taken over without padding. Most lookups of shifts, pitches and deformations treat a
// missing entry as zero, but the point computations index crossingLevels unchecked, so the diagram
// needs nWeft * nWarp entries. Threads and levelDistances of an earlier setup are not rebuilt
// here.
void WeaveModel::setParameters(std::uint32_t nWeft, std::uint32_t nWarp, std::uint32_t nLayers,
                               std::vector<std::int32_t> diagram, std::vector<bool> active, double warpShift,
                               std::vector<double> weftShift, std::vector<double> weftShiftZ, double crimp,
                               double overlap, std::vector<double> weftP, std::vector<double> warpP,
                               std::vector<double> warpLateral, std::vector<double> weftLateral,
                               std::uint32_t cellsX, std::uint32_t cellsY, double h)
{
    numberWeftThreads = nWeft;
    numberWarpThreads = nWarp;
    numberWeftLayers = nLayers;
    weaveDiagram = std::move(diagram);
    // The diagram stays as entered and is what writeToMap stores; only this copy is changed when
    // warps are rerouted.
    crossingLevels = weaveDiagram;
    weftThreadActive = std::move(active);
    warpLayerShift = warpShift;
    weftLayerShift = std::move(weftShift);
    weftLayerShiftZ = std::move(weftShiftZ);
    crimpFactor = crimp;
    wireOverlap = overlap;
    weftPitch = std::move(weftP);
    warpPitch = std::move(warpP);
    warpLateralDeformation = std::move(warpLateral);
    weftLateralDeformation = std::move(weftLateral);
    numberSymCellsX = cellsX;
    numberSymCellsY = cellsY;
    voxelLength = h;
    weftThreads.resize(numberWeftLayers);
}

// voxelLength is not part of the map and keeps its present value.
bool WeaveModel::readFromMap(SettingsMap& map, int release)
{
    numberSymCellsX = map.getUInt(QStringLiteral("NumberSymCellsX"));
    numberSymCellsY = map.getUInt(QStringLiteral("NumberSymCellsY"));
    // The minimum counts are applied before the list lengths are derived from them, so the padding
    // below always matches the raised counts.
    numberWeftThreads = std::max<std::uint32_t>(2, map.getUInt(QStringLiteral("NumberWeftThreads")));
    numberWarpThreads = std::max<std::uint32_t>(2, map.getUInt(QStringLiteral("NumberWarpThreads")));
    numberWeftLayers = std::max<std::uint32_t>(1, map.getUInt(QStringLiteral("NumberWeftLayers")));
    weftThreads.resize(numberWeftLayers);
    const std::size_t crossings = std::size_t(numberWeftThreads) * numberWarpThreads;
    const std::size_t wefts = std::size_t(numberWeftThreads) * numberWeftLayers;
    weaveDiagram = map.getIntVector(QStringLiteral("WeaveDiagram"));
    padTo(weaveDiagram, crossings, 0);
    crossingLevels = weaveDiagram;
    weftThreadActive = map.getBoolVector(QStringLiteral("WeftThreadActive"));
    padTo(weftThreadActive, wefts, true);
    weftLayerShift = map.getDoubleVector(QStringLiteral("WeftLayerShift"));
    weftLayerShiftZ = map.getDoubleVector(QStringLiteral("WeftLayerShiftZ"));
    if (release >= Release2014) {
        warpLayerShift = map.getDouble(QStringLiteral("WarpLayerShift"));
    } else {
        // Older maps shifted the layers above the first one only.
        warpLayerShift = 0.0;
        // With three layers, an older list {a, b} becomes {0, a, b}, so each shift lands on the
        // layer it was meant for. This has to precede the padding, which would otherwise fill up
        // the wrong end.
        weftLayerShift.insert(weftLayerShift.begin(), 0.0);
    }
    padTo(weftLayerShift, numberWeftLayers, 0.0);
    // There is one entry per gap between neighbouring layers. The subtraction cannot wrap around
    // because the layer count was raised to at least 1.
    padTo(weftLayerShiftZ, std::size_t(numberWeftLayers - 1), 0.0);
    weftPitch = map.getDoubleVector(QStringLiteral("WeftPitch"));
    padTo(weftPitch, wefts, 0.0);
    warpPitch = map.getDoubleVector(QStringLiteral("WarpPitch"));
    padTo(warpPitch, std::size_t(numberWarpThreads), 0.0);
    warpLateralDeformation = map.getDoubleVector(QStringLiteral("WarpLateralDeformation"));
    padTo(warpLateralDeformation, crossings, 0.0);
    weftLateralDeformation = map.getDoubleVector(QStringLiteral("WeftLateralDeformation"));
    padTo(weftLateralDeformation, crossings * numberWeftLayers, 0.0);
    crimpFactor = map.getDouble(QStringLiteral("CrimpFactor"));
    wireOverlap = map.getDouble(QStringLiteral("WireOverlap"));
    return true;
}

// Writes the newer form, with a separate WarpLayerShift and a WeftLayerShift entry for the first
// layer too, so it has to be read back with a release of at least Release2014. Rerouted levels and
// the threads themselves are not stored.
bool WeaveModel::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("NumberSymCellsX"), numberSymCellsX);
    map.put(QStringLiteral("NumberSymCellsY"), numberSymCellsY);
    map.put(QStringLiteral("NumberWarpThreads"), numberWarpThreads);
    map.put(QStringLiteral("NumberWeftThreads"), numberWeftThreads);
    map.put(QStringLiteral("NumberWeftLayers"), numberWeftLayers);
    map.put(QStringLiteral("WeaveDiagram"), weaveDiagram);
    map.put(QStringLiteral("WeftThreadActive"), weftThreadActive);
    map.put(QStringLiteral("WeftLayerShift"), weftLayerShift);
    map.put(QStringLiteral("WeftLayerShiftZ"), weftLayerShiftZ);
    map.put(QStringLiteral("WarpLayerShift"), warpLayerShift);
    map.put(QStringLiteral("WeftPitch"), weftPitch);
    map.put(QStringLiteral("WarpPitch"), warpPitch);
    map.put(QStringLiteral("WarpLateralDeformation"), warpLateralDeformation);
    map.put(QStringLiteral("WeftLateralDeformation"), weftLateralDeformation);
    map.put(QStringLiteral("CrimpFactor"), crimpFactor);
    map.put(QStringLiteral("WireOverlap"), wireOverlap);
    return true;
}

namespace {

// A type index past the end falls back to the last type, and an empty type list leaves the thread
// with its default type. Negative broadening becomes 0, which keeps the divisor 1 + broadening in
// the offset formulas at 1 or more.
WeaveThread makeThread(const char* name, const std::vector<ThreadType>& types, std::uint32_t typeIndex,
                       double broadening, ThreadPointEdits edits)
{
    WeaveThread t;
    t.setName(name);
    if (!types.empty())
        t.setThreadType(types[std::min<std::size_t>(typeIndex, types.size() - 1)]);
    t.setBroadening(broadening < 0.0 ? 0.0 : broadening);
    t.setPointEdits(std::move(edits));
    return t;
}

}  // namespace

// Needs numberWarpThreads to be set already. Short lists are filled with type 0, no broadening and
// empty edits.
void WeaveModel::setWarpThreads(const std::vector<ThreadType>& threadTypes, std::vector<std::uint32_t> warpThreadType,
                                std::vector<double> warpBroadening, std::vector<ThreadPointEdits> warpPointEdits)
{
    warpThreads.clear();
    const std::size_t n = numberWarpThreads;
    padTo(warpBroadening, n, 0.0);
    padTo(warpThreadType, n, 0u);
    padTo(warpPointEdits, n, ThreadPointEdits());
    for (std::size_t i = 0; i < n; ++i)
        warpThreads.push_back(
            makeThread("warp", threadTypes, warpThreadType[i], warpBroadening[i], std::move(warpPointEdits[i])));
}

void WeaveModel::setWeftThreads(const std::vector<ThreadType>& threadTypes, std::vector<std::uint32_t> weftThreadType,
                                std::vector<double> weftBroadening, std::vector<ThreadPointEdits> weftPointEdits)
{
    // Resizing keeps the layers that already exist, so without this clearing the new threads would
    // be appended behind the old ones.
    for (auto& layer : weftThreads)
        layer.clear();
    weftThreads.resize(numberWeftLayers);
    const std::size_t n = std::size_t(numberWeftThreads) * numberWeftLayers;
    padTo(weftBroadening, n, 0.0);
    padTo(weftThreadType, n, 0u);
    padTo(weftPointEdits, n, ThreadPointEdits());
    for (std::size_t i = 0; i < n; ++i) {
        // The flat index runs through one layer after the other: with 4 wefts per layer, i = 5 is
        // position 1 in layer 1. If there are no wefts, n is 0 and the division is never reached.
        weftThreads[i / numberWeftThreads].push_back(
            makeThread("weft", threadTypes, weftThreadType[i], weftBroadening[i], std::move(weftPointEdits[i])));
    }
}

// A layer that does not exist, or a flag missing from the list, counts as inactive. j must be
// below numberWeftThreads, since a larger value would address a flag of the next layer.
bool WeaveModel::weftActive(std::uint32_t j, std::uint32_t t) const
{
    const std::size_t bit = std::size_t(j) + std::size_t(t) * numberWeftThreads;
    return t < numberWeftLayers && bit < weftThreadActive.size() && weftThreadActive[bit];
}

// Looks at each warp's level together with the levels at the previous and next weft, wrapping
// round because the cell is periodic. Levels are changed in place, so the next crossing in the
// same pass already sees the new value. Where a level equals both neighbours the warp does not
// bend, and it is left as it is.
void WeaveModel::adjustCrossingLevels()
{
    const std::uint32_t nWeft = numberWeftThreads;
    const std::uint32_t nWarp = numberWarpThreads;
    if (nWeft == 0 || crossingLevels.size() < std::size_t(nWeft) * nWarp)
        return;
    // Each pass moves levels one step towards an active weft; more passes
    // than levels times crossings can only mean that two edits undo each
    // other for ever.
    const std::uint64_t limit = 2ull * nWeft * nWarp * (numberWeftLayers + 1ull);
    std::uint64_t passes = 0;
    bool changed = true;
    while (changed) {
        if (passes == limit) {
            logDebug("adjustCrossingLevels: stopped after %llu passes.\n", static_cast<unsigned long long>(passes));
            break;
        }
        ++passes;
        changed = false;
        for (std::uint32_t i = 0; i < nWarp; ++i) {
            for (std::uint32_t j = 0; j < nWeft; ++j) {
                std::int32_t& a = crossingLevels[j + std::size_t(i) * nWeft];
                const std::int32_t b = crossingLevels[(j == 0 ? nWeft - 1 : j - 1) + std::size_t(i) * nWeft];
                const std::int32_t c = crossingLevels[(j + 1 == nWeft ? 0 : j + 1) + std::size_t(i) * nWeft];
                // A crest whose supporting weft, in layer a - 1, is missing has nothing to pass
                // over and drops one level. With one layer, levels 0, 1, 0, 1 and the second weft
                // missing, the second level becomes 0 and the warp stays below until the fourth
                // weft.
                if (a >= b && a >= c && (a > b || a > c) && a >= 1 && !weftActive(j, std::uint32_t(a - 1))) {
                    --a;
                    changed = true;
                }
                // The mirror case: in a trough the weft that holds the warp down is in layer a,
                // just above it. The bound on a ensures that this layer exists.
                if (a <= b && a <= c && (a < b || a < c) && a >= 0 && a < std::int32_t(numberWeftLayers) &&
                    !weftActive(j, std::uint32_t(a))) {
                    ++a;
                    changed = !changed;
                }
            }
        }
    }
}

// Fills levelDistances with L + 1 entries: the room below the first layer, the distances between
// neighbouring layers, and the room above the last. Heights are the largest of the warps and of
// each layer, with inactive wefts included and broadening left out.
void WeaveModel::computeLevelDistances()
{
    const std::uint32_t L = numberWeftLayers;
    double Hw = 0.0;
    for (const WeaveThread& w : warpThreads)
        Hw = std::max(Hw, w.getThreadType().height);
    std::vector<double> Hf(L, 0.0);
    for (std::uint32_t t = 0; t < L && t < weftThreads.size(); ++t)
        for (const WeaveThread& w : weftThreads[t])
            Hf[t] = std::max(Hf[t], w.getThreadType().height);
    const double c = crimpFactor;
    const double V = Hw - wireOverlap;
    std::vector<double> q(L), r(L);
    for (std::uint32_t t = 0; t < L; ++t) {
        const double W = Hf[t] - wireOverlap;
        // q is how far a weft swings from its layer centre and r how far a warp does. In both
        // branches q + r = (V + W) / 2, the centre distance of two touching threads less the
        // overlap; crimp only divides it. With V = 100, W = 60 and crimp 0.5, q is 25 and r is 55,
        // together 80. Crimp 1 makes q zero and crimp -1 makes r zero.
        if (c >= 0.0) {
            q[t] = 0.5 * (1.0 - c) * V;
            r[t] = 0.5 * (c * V + W);
        } else {
            q[t] = 0.5 * (V - c * W);
            r[t] = 0.5 * (1.0 + c) * W;
        }
    }
    levelDistances.clear();
    if (L == 0)
        return;
    // Whichever thread reaches lower, weft or warp, decides how far the first layer centre lies
    // above z = 0.
    levelDistances.push_back(std::max(0.5 * Hf[0] + q[0], 0.5 * Hw + r[0]));
    for (std::uint32_t t = 1; t < L; ++t) {
        // e is the mean height of the two layers. For crimp 1, no overlap, e = 60 and Hw = 100, h
        // is 80, g is 0 and the larger swing term is 80, giving a distance of 160, one full warp
        // plus one full weft.
        const double e = 0.5 * (Hf[t] + Hf[t - 1]);
        const double h = 0.5 * c * (e + Hw);
        const double g = 0.5 * (1.0 - c) * std::max(e, Hw);
        // Entry t - 1 belongs to the gap below layer t. Since levelHeight adds up the distances, a
        // shift here lifts every higher layer as well.
        const double shiftZ = t - 1 < weftLayerShiftZ.size() ? weftLayerShiftZ[t - 1] : 0.0;
        levelDistances.push_back(shiftZ + std::max(0.5 * (q[t] + q[t - 1]) + h + g, 0.5 * (r[t] + r[t - 1]) + h + g));
    }
    levelDistances.push_back(std::max(0.5 * Hf[L - 1] + q[L - 1], 0.5 * Hw + r[L - 1]));
}

double WeaveModel::levelHeight(std::uint32_t layer) const
{
    double z = 0.0;
    // The entry above the last layer is never included for a valid layer index. Before
    // computeLevelDistances has run, the list is empty and the height is 0.
    for (std::uint32_t k = 0; k <= layer && k < levelDistances.size(); ++k)
        z += levelDistances[k];
    return z;
}

// The per-thread counterpart of r in computeLevelDistances, using the heights of the two threads
// that meet. Broadening flattens a thread: height 100 with broadening 0.25 counts as 80. With a
// weft of 60, no overlap and crimp 0.5 the result is (40 + 60) / 2 = 50. The weft must exist,
// since weftThreads is indexed unchecked.
double WeaveModel::crossingOffset(std::uint32_t j, std::uint32_t t, double warpHeight, double warpBroadening) const
{
    const ThreadType& weft = weftThreads[t][j].getThreadType();
    const double A = warpHeight / (1.0 + warpBroadening) - wireOverlap;
    const double E = weft.height / (1.0 + weftThreads[t][j].getBroadening()) - wireOverlap;
    const double c = crimpFactor;
    return c >= 0.0 ? 0.5 * (c * A + E) : 0.5 * (1.0 + c) * E;
}

// Complements crossingOffset, so that the two add up to the touching distance: for the same 80 and
// 60 at crimp 0.5 this gives 20, and 20 + 50 is half of 140.
double WeaveModel::weftOffset(const WeaveThread& weft, double warpHeight, double warpBroadening) const
{
    const double A = warpHeight / (1.0 + warpBroadening) - wireOverlap;
    const double E = weft.getThreadType().height / (1.0 + weft.getBroadening()) - wireOverlap;
    const double c = crimpFactor;
    return c >= 0.0 ? 0.5 * (1.0 - c) * A : 0.5 * (A - c * E);
}

double WeaveModel::weftPosition(std::uint32_t j, std::uint32_t t) const
{
    double y = t < weftLayerShift.size() ? weftLayerShift[t] : 0.0;
    // Pitch m is the step from weft m to weft m + 1 of the same layer, so the first weft sits at
    // the layer shift itself.
    for (std::uint32_t m = 0; m < j; ++m) {
        const std::size_t k = m + std::size_t(t) * numberWeftThreads;
        if (k < weftPitch.size())
            y += weftPitch[k];
    }
    return y;
}

double WeaveModel::lengthX() const
{
    double l = 0.0;
    for (double p : warpPitch)
        l += p;
    return l;
}

// Only the pitches of the first layer count, as they come first in the list. The period in y
// therefore does not depend on the other layers.
double WeaveModel::lengthY() const
{
    double l = 0.0;
    for (std::size_t k = 0; k < numberWeftThreads && k < weftPitch.size(); ++k)
        l += weftPitch[k];
    return l;
}

std::uint32_t WeaveModel::voxelsX() const
{
    return wholeVoxels(lengthX(), voxelLength);
}

std::uint32_t WeaveModel::voxelsY() const
{
    return wholeVoxels(lengthY(), voxelLength);
}

double WeaveModel::warpX(std::uint32_t i) const
{
    double x = warpLayerShift;
    for (std::uint32_t k = 0; k < i && k < warpPitch.size(); ++k)
        x += warpPitch[k];
    return x;
}

// Gives each warp one point per weft position. Requires at least one weft layer and weft threads
// already set, because their types and broadenings enter the offsets.
void WeaveModel::computeWarpPoints()
{
    const std::uint32_t nWeft = numberWeftThreads;
    const std::int32_t L = std::int32_t(numberWeftLayers);
    for (std::uint32_t i = 0; i < warpThreads.size(); ++i) {
        WeaveThread& warp = warpThreads[i];
        const ThreadType& type = warp.getThreadType();
        const double Hk = type.height;
        const double bk = warp.getBroadening();
        const double X = warpX(i);
        std::vector<ThreadPoint> points;
        for (std::uint32_t j = 0; j < nWeft; ++j) {
            const std::size_t base = std::size_t(i) * nWeft;
            // The clamp keeps the layer indices derived below within weftThreads even when the
            // diagram holds levels outside 0 to L.
            const std::int32_t l = std::clamp(crossingLevels[j + base], 0, L);
            const std::int32_t lp = crossingLevels[(j == 0 ? nWeft - 1 : j - 1) + base];
            const std::int32_t ln = crossingLevels[(j + 1 == nWeft ? 0 : j + 1) + base];
            ThreadPoint p;
            const auto weft = [&](std::int32_t t) -> const ThreadType& {
                return weftThreads[std::size_t(t)][j].getThreadType();
            };
            // Below all layers the warp has a weft only above it, so it lies under the centre of
            // layer 0 by the offset. A missing weft still gets a point, but one that is not a
            // control point.
            if (l == 0) {
                const double off = crossingOffset(j, 0, Hk, bk);
                p.y = weftPosition(j, 0);
                p.z = levelHeight(0) - off;
                p.hasAbove = weftActive(j, 0);
                if (p.hasAbove)
                    setAbove(p, weft(0));
                p.isControl = weftActive(j, 0);
            } else if (l == L) {
                const double off = crossingOffset(j, std::uint32_t(L - 1), Hk, bk);
                p.y = weftPosition(j, std::uint32_t(L - 1));
                p.z = levelHeight(std::uint32_t(L - 1)) + off;
                p.hasBelow = weftActive(j, std::uint32_t(L - 1));
                if (p.hasBelow)
                    setBelow(p, weft(L - 1));
                p.isControl = weftActive(j, std::uint32_t(L - 1));
            } else {
                const std::uint32_t lo = std::uint32_t(l - 1);
                const std::uint32_t hi = std::uint32_t(l);
                p.hasBelow = weftActive(j, lo);
                p.hasAbove = weftActive(j, hi);
                if (p.hasBelow)
                    setBelow(p, weft(l - 1));
                if (p.hasAbove)
                    setAbove(p, weft(l));
                // A crest between two layers: the warp rests on the weft beneath it, so position
                // and height both come from layer lo. The next branch is the trough, held down by
                // the weft of layer hi.
                if ((l > lp && l >= ln) || (l > ln && l >= lp)) {
                    const double off = crossingOffset(j, lo, Hk, bk);
                    p.y = weftPosition(j, lo);
                    p.z = levelHeight(lo) + off;
                    p.isControl = weftActive(j, lo);
                } else if ((l < lp && ln >= l) || (l < ln && lp >= l)) {
                    const double off = crossingOffset(j, hi, Hk, bk);
                    p.y = weftPosition(j, hi);
                    p.z = levelHeight(hi) - off;
                    p.isControl = weftActive(j, hi);
                } else {
                    // Here the warp is climbing, descending or running level between the two
                    // layers. Its height is counted from layer lo.
                    const double off = crossingOffset(j, lo, Hk, bk);
                    p.z = levelHeight(lo) + off;
                    // levelDistances[hi] is the distance from layer lo to layer hi. The y position
                    // comes from hi when the lower weft is missing, or when the upper one is
                    // present and half that distance is at least the warp's offset.
                    const bool upper = !weftActive(j, lo) || (weftActive(j, hi) && hi < levelDistances.size() && 0.5 * levelDistances[hi] >= off);
                    p.y = weftPosition(j, upper ? hi : lo);
                    p.isControl = weftActive(j, lo) || weftActive(j, hi);
                }
            }
            const std::size_t c = j + base;
            p.x = X + (c < warpLateralDeformation.size() ? warpLateralDeformation[c] : 0.0);
            p.level = l;
            points.push_back(p);
        }
        // At this crimp crossingOffset is 0, so the points carry no swing about the layer centres.
        // The other points stay in the list with their levels and are only unmarked.
        if (crimpFactor == -1.0) {
            // The warp stays straight: only its first control point holds it.
            bool seen = false;
            for (ThreadPoint& p : points) {
                if (seen)
                    p.isControl = false;
                seen = seen || p.isControl;
            }
        }
        warp.setControlPoints(std::move(points));
        // Warps run along y, so they repeat after lengthY; wefts run along x and repeat after
        // lengthX.
        warp.setPeriod(lengthY());
        warp.prepareCurvePoints();
    }
}

// Gives each weft one point per warp, inactive wefts included. The warps must be set first, since
// their number, heights and broadenings are used; their control points are not.
void WeaveModel::computeWeftPoints()
{
    const std::uint32_t nWeft = numberWeftThreads;
    const std::uint32_t nWarp = numberWarpThreads;
    for (std::uint32_t t = 0; t < weftThreads.size(); ++t) {
        for (std::uint32_t j = 0; j < weftThreads[t].size(); ++j) {
            WeaveThread& weft = weftThreads[t][j];
            const double Y = weftPosition(j, t);
            std::vector<ThreadPoint> points;
            for (std::uint32_t k = 0; k < nWarp && k < warpThreads.size(); ++k) {
                const WeaveThread& warp = warpThreads[k];
                const std::int32_t l = crossingLevels[j + std::size_t(k) * nWeft];
                ThreadPoint p;
                // Level t means the warp passes directly under layer t, and level t + 1 directly
                // over it. Warps further away are not recorded as neighbours.
                if (l == std::int32_t(t)) {
                    p.hasBelow = true;
                    setBelow(p, warp.getThreadType());
                } else if (l == std::int32_t(t) + 1) {
                    p.hasAbove = true;
                    setAbove(p, warp.getThreadType());
                }
                const double off = weftOffset(weft, warp.getThreadType().height, warp.getBroadening());
                const double Z = levelHeight(t);
                // The weft gives way to the side opposite the warp: with t = 0, a warp at level 1
                // passes above and pushes the weft down, and one at level 0 pushes it up.
                p.z = l > std::int32_t(t) ? Z - off : Z + off;
                p.x = warpX(k);
                const std::size_t c = k + (std::size_t(t) * nWeft + j) * nWarp;
                p.y = Y + (c < weftLateralDeformation.size() ? weftLateralDeformation[c] : 0.0);
                p.level = l;
                // With crimp 1 the weft stays straight.
                p.isControl = !(crimpFactor == 1.0 && !points.empty());
                points.push_back(p);
            }
            weft.setControlPoints(std::move(points));
            weft.setPeriod(lengthX());
            weft.prepareCurvePoints();
        }
    }
}

// Inactive wefts have curves too but are skipped, so they do not enlarge the range. Without any
// thread both minZ and the result are 0.
double WeaveModel::heightRange(double& minZ) const
{
    bool first = true;
    double lo = 0.0;
    double hi = 0.0;
    const auto take = [&](const WeaveThread& t) {
        double a = 0.0, b = 0.0;
        t.zRange(a, b);
        // The flag makes the first thread set both limits; starting from 0 alone would wrongly
        // include z = 0 in the range.
        if (first || a < lo)
            lo = a;
        if (first || b > hi)
            hi = b;
        first = false;
    };
    for (const WeaveThread& w : warpThreads)
        take(w);
    for (std::uint32_t t = 0; t < weftThreads.size(); ++t)
        for (std::uint32_t j = 0; j < weftThreads[t].size(); ++j)
            if (weftActive(j, t))
                take(weftThreads[t][j]);
    minZ = lo;
    return hi - lo;
}

// Reads the levels stored in the control points, so the point computations must have run. The
// results are ordered thread by thread and then point by point, the order in which the lateral
// deformation members are indexed. Wefts are taken from the first layer only.
void WeaveModel::computeLateralDeformations(double weftAmount, double warpAmount, std::vector<double>& weftLateral,
                                            std::vector<double>& warpLateral) const
{
    const auto deform = [](const std::vector<WeaveThread>& threads, double amount, std::vector<double>& out) {
        out.clear();
        const std::size_t n = threads.size();
        for (std::size_t j = 0; j < n; ++j) {
            const auto& prev = threads[j == 0 ? n - 1 : j - 1].getControlPoints();
            const auto& next = threads[j + 1 == n ? 0 : j + 1].getControlPoints();
            const auto& own = threads[j].getControlPoints();
            for (std::size_t k = 0; k < own.size(); ++k) {
                const bool samePrev = k < prev.size() && prev[k].level == own[k].level;
                const bool sameNext = k < next.size() && next[k].level == own[k].level;
                // A thread moves towards the one neighbour that shares its level. Four threads at
                // levels 1, 1, 0, 0 get +amount, -amount, +amount, -amount, closing up both pairs.
                // Matching both neighbours or neither gives 0, and so do cells of one or two
                // threads, where both neighbours are the same thread.
                out.push_back(samePrev && !sameNext ? -amount : (!samePrev && sameNext ? amount : 0.0));
            }
        }
    };
    if (weftThreads.empty())
        weftLateral.clear();
    else
        deform(weftThreads[0], weftAmount, weftLateral);
    deform(warpThreads, warpAmount, warpLateral);
}

}  // namespace tessaro
