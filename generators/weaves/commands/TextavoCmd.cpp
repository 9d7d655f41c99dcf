/*
 * Builds plain, twill and satin weaves straight from formulas instead of a thread model: each
 * thread's centre line is a crimp curve in height plus a sideways curve, sampled along its length.
 * Reading the settings also derives the phases, the grid size and the height range, so checks and
 * run() depend on it having gone before. run() then walks over the threads, adds copies one domain
 * away for periodicity, and collects solid threads or single filaments as objects. These are
 * voxelized in order and handed with the grid to the StructureHost. Wefts run along x, warps along
 * y, and one crossing is half a turn of phase.
 */
#include "generators/weaves/commands/TextavoCmd.h"

#include "generators/weaves/BundleRows.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro::Textavo {

namespace {

constexpr double kPi = std::numbers::pi;

// The parabola with value y0 and slope s0 at x0 whose slope falls to 0 at x1.
double blend(double x, double x0, double y0, double s0, double x1)
{
    // The slope is s0 * (1 - u / (x1 - x0)), so the peak at x1 is y0 + s0 * (x1 - x0) / 2, which
    // plateaus() uses. With x0 = 0, y0 = 0, s0 = 1 and x1 = 2 the peak is 1. x1 may lie before x0
    // but must differ from it.
    const double u = x - x0;
    return y0 + s0 * u - s0 * u * u / (2.0 * (x1 - x0));
}

// x brought into [0, period] by whole periods.
double intoPeriod(double x, double period)
{
    // fmod keeps the sign of x, so a negative remainder is lifted by one period: -1 with period 5
    // becomes 4. Rounding can make a tiny negative x land on the period itself, hence the closed
    // upper end.
    x = std::fmod(x, period);
    return x < 0.0 ? x + period : x;
}

// Indexed by weaveKind and threadKind, and put together by name(); a kind outside the tables adds
// no word.
const char* const kWeaveWords[] = {"Plain", "Twill", "Satin"};
const char* const kThreadWords[] = {"Monofil", "RanMultifil", "RegMultifil", "DutchWeave"};

}  // namespace

// What a thread of one direction needs while it is sampled.
struct TextavoCmd::Direction
{
    bool weft;
    // rotationPeriod is used as a number of turns over the domain length, since the filament angle
    // grows by 2 pi * rotationPeriod while t goes from 0 to 1. Height and width are full sizes,
    // not halves.
    double height, width, broadening, lateralDeformation, amplitude, pitch, rotationPeriod, amplitudeLateral,
        filamentRadius;
    // Sideways drift from one end of the domain to the other, counted in pitches of this
    // direction.
    int shear;
    std::int64_t count;  // voxels along the thread
    int material;
};

TextavoCmd::TextavoCmd(int weave, int thread) : weaveKind(weave), threadKind(thread) {}

TextavoCmd::~TextavoCmd() = default;

QString TextavoCmd::name()
{
    QString n = QStringLiteral("Textavo:");
    if (weaveKind >= 0 && weaveKind < 3)
        n += QLatin1String(kWeaveWords[weaveKind]);
    if (threadKind >= 0 && threadKind < 4)
        n += QLatin1String(kThreadWords[threadKind]);
    return n;
}

// Height of a bundle of n filaments stacked in staggered rows, measured between the centres of the
// outermost rows. It therefore lacks one filament diameter, which the amplitudes and computeExtent
// add back. A diameter that is not positive gives 0, and checkPreconditions reports it later.
double TextavoCmd::regularHeight(int n, double d, double w)
{
    if (!(d > 0.0))
        return 0.0;
    // A width of whole diameters must count them all (7e-05 / 1e-05 divides to 6.999999999999999).
    const int g = weavedetail::bundleWidthCount(w, d) + 1;
    int rows = 0;
    int total = 0;
    while (total < n) {
        // Rows shrink away from the widest one in pairs: the sizes run g, g-1, g-1, g-2, g-2 and
        // so on. The 1.1 keeps the truncation clear of whole numbers. regularPlace uses the same
        // rule and must stay in step with it.
        const int size = g - static_cast<int>((rows + 1.1) / 2.0);
        if (size <= 0)
            break;
        total += size;
        ++rows;
    }
    // Touching round filaments in staggered rows are sqrt(0.75) * d apart in height. For g = 5 and
    // n = 19 the rows 5, 4, 4, 3, 3 hold them all, so the height is 4 * 0.866 * d, about 3.46 d.
    return std::sqrt(0.75) * (rows - 1) * d;
}

// Reads the keys that the weave and thread kinds call for, then derives everything the checks and
// run() need. The later blocks depend on the earlier ones: bundle heights and crimp feed the
// extent, and the extent feeds nz.
bool TextavoCmd::readParameters(SettingsMap& map)
{
    const bool dutch = threadKind == 3;
    const bool multi = threadKind == 1 || threadKind == 2;
    fileName = map.getString(QStringLiteral("FileName"));
    saveAsTad = map.getBool(QStringLiteral("SaveAsTAD"));
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    warpMaterial = map.getInt(QStringLiteral("WarpMaterial"));
    weftMaterial = map.getInt(QStringLiteral("WeftMaterial"));
    weftPitch = map.getDouble(QStringLiteral("WeftPitch"));
    warpPitch = map.getDouble(QStringLiteral("WarpPitch"));
    warpThreadWidth = map.getDouble(QStringLiteral("WarpThreadWidth"));
    weftThreadWidth = map.getDouble(QStringLiteral("WeftThreadWidth"));
    numberSymCells = map.getInt(QStringLiteral("NumberSymCells"));
    // Bundles of regular filaments have no height setting; theirs follows from filament count,
    // diameter and width further down.
    if (threadKind != 2) {
        weftThreadHeight = map.getDouble(QStringLiteral("WeftThreadHeight"));
        warpThreadHeight = map.getDouble(QStringLiteral("WarpThreadHeight"));
    }
    inflowRegion = map.getDouble(QStringLiteral("InflowRegion"));
    outflowRegion = map.getDouble(QStringLiteral("OutflowRegion"));
    wireOverlap = map.getDouble(QStringLiteral("WireOverlap"));
    if (dutch) {
        dutchReverse = map.getBool(QStringLiteral("DutchReverse"));
        threadShift = map.getInt(QStringLiteral("ThreadShift"));
        // At -1 the warp amplitude becomes zero and the wefts carry the whole crimp; at 1 it is
        // the other way round. Broadening is read only for the direction that bends, as the
        // straight one has none.
        crimpFactor = dutchReverse ? 1.0 : -1.0;
        warpBroadening = dutchReverse ? map.getDouble(QStringLiteral("WarpBroadening")) : 0.0;
        weftBroadening = dutchReverse ? 0.0 : map.getDouble(QStringLiteral("WeftBroadening"));
    } else {
        crimpFactor = map.getDouble(QStringLiteral("CrimpFactor"));
        warpBroadening = map.getDouble(QStringLiteral("WarpBroadening"));
        weftBroadening = map.getDouble(QStringLiteral("WeftBroadening"));
    }
    if (multi) {
        warpFilamentNumber = map.getInt(QStringLiteral("WarpFilamentNumber"));
        weftFilamentNumber = map.getInt(QStringLiteral("WeftFilamentNumber"));
        // Settings from before Release2013 spell the key with a doubled l; writing uses the later
        // spelling.
        const bool old = getRelease() < Release2013;
        warpFilamentDiameter = map.getDouble(old ? QStringLiteral("WarpFillamentDiameter") : QStringLiteral("WarpFilamentDiameter"));
        weftFilamentDiameter = map.getDouble(old ? QStringLiteral("WeftFillamentDiameter") : QStringLiteral("WeftFilamentDiameter"));
        warpFilamentRadius = warpFilamentDiameter / 2.0;
        weftFilamentRadius = weftFilamentDiameter / 2.0;
    }
    // Has to run before computeExtent, which takes the thread heights as given.
    if (threadKind == 2) {
        weftThreadHeight = regularHeight(weftFilamentNumber, weftFilamentDiameter, weftThreadWidth);
        warpThreadHeight = regularHeight(warpFilamentNumber, warpFilamentDiameter, warpThreadWidth);
    }
    if (threadKind == 1) {
        randomSeed = map.getInt(QStringLiteral("RandomSeed"));
        warpRotationPeriod = map.getDouble(QStringLiteral("WarpRotationPeriod"));
        weftRotationPeriod = map.getDouble(QStringLiteral("WeftRotationPeriod"));
        warpAmplitudeLateral = map.getDouble(QStringLiteral("WarpAmplitudeLateral"));
        weftAmplitudeLateral = map.getDouble(QStringLiteral("WeftAmplitudeLateral"));
    }
    const auto lateral = [&] {
        // In a Dutch weave only the crimped direction may move sideways: the wefts normally, the
        // warps when reversed. The key of the straight direction is not read.
        const bool warp = !dutch || dutchReverse;
        const bool weft = !dutch || !dutchReverse;
        warpLateralDeformation = warp ? map.getDouble(QStringLiteral("WarpLateralDeformation")) : 0.0;
        weftLateralDeformation = weft ? map.getDouble(QStringLiteral("WeftLateralDeformation")) : 0.0;
    };
    // Phases count in turns, with 0.5 for one crossing. In a plain weave crossing j of weft i has
    // the angle pi * (i + j) and the warp there pi * (i + j + 1), so their cosines are opposite
    // and one thread is up where the other is down.
    if (weaveKind == 0) {
        repeat = 2;
        warpPhaseOffset = warpPhaseStep = weftPhaseStep = 0.5;
    } else if (weaveKind == 1) {
        lateral();
        stiffness = map.getDouble(QStringLiteral("Stiffness"));
        twillFactor1 = map.getInt(QStringLiteral("TwillFactor1"));
        twillFactor2 = map.getInt(QStringLiteral("TwillFactor2"));
        weftShift = map.getInt(QStringLiteral("WeftShift"));
        repeat = twillFactor1 + twillFactor2;
        latDeformationType2 =
            dutch && twillFactor1 == 2 && twillFactor2 == 2 && map.getBool(QStringLiteral("LatDeformationType2"));
        // Offset and steps are matched so that weft and warp reach the same place of the crimp
        // curve at their common crossing; crimpShape then gives the warp the opposite sign. For
        // shift 1 the warp runs through the curve mirrored, which the offset makes up for. Other
        // shifts leave the phases as they were and are refused by checkPreconditions.
        if (weftShift == -1) {
            warpPhaseOffset = 0.0;
            warpPhaseStep = weftPhaseStep = 0.5;
        } else if (weftShift == 1) {
            warpPhaseOffset = (twillFactor1 - 1) / 2.0 + 1.0;
            warpPhaseStep = weftPhaseStep = -0.5;
        }
    } else {
        lateral();
        stiffness = map.getDouble(QStringLiteral("Stiffness"));
        weftShift = map.getInt(QStringLiteral("WeftShift"));
        repeat = 5;
        // The weft is up at one crossing in five. With shift 2, weft 0 is up at warp 1, at the
        // angle pi; warp 1 has phase 3 there, thus 6 pi, which is pi again after the period of 5
        // pi. The two sets of numbers belong together and cannot be changed singly.
        if (weftShift == 2) {
            warpPhaseOffset = 2.0;
            warpPhaseStep = 1.0;
            weftPhaseStep = 1.5;
        } else if (weftShift == 3) {
            warpPhaseOffset = 1.5;
            warpPhaseStep = 1.5;
            weftPhaseStep = 1.0;
        }
    }
    // U is the number of threads per direction in the domain. Warps are spaced along x, so nx uses
    // the warp pitch: 2 threads at 1e-4 m with voxels of 1e-6 m make 200. A voxel length that is
    // not positive gives 0 counts instead of a division by zero.
    const double U = double(repeat) * numberSymCells;
    nx = voxelLength > 0.0 ? std::llround(U * warpPitch / voxelLength) : 0;
    ny = voxelLength > 0.0 ? std::llround(U * weftPitch / voxelLength) : 0;
    computeExtent();
    nz = voxelLength > 0.0 ? std::llround((extentMax - extentMin + inflowRegion + outflowRegion) / voxelLength) : 0;
    // Half of this is taken off each z so that the inflow region lies below the weave and the
    // outflow region above. With an extent from -2 to 3, inflow 4 and outflow 1, the offset is -2
    // and the height 10; the bottom lands at -2 + 1 + 5 = 4 and the top at 9.
    centreOffset = extentMin + extentMax - inflowRegion + outflowRegion;
    weftShear = warpShear = 0;
    if (dutch) {
        // Stands after nx has been counted, so the grid keeps the pitch as read while thread
        // positions and domain size in run() use the changed one.
        if (warpPitch == weftPitch && threadShift != 0)
            warpPitch *= 1.0001;
        // A whole number of repeats, so a sheared thread ends where an equal one begins. A shift
        // of 1 with a repeat of 4 is 4 pitches.
        if (dutchReverse)
            warpShear = threadShift * repeat;
        else
            weftShear = threadShift * repeat;
    }
    return true;
}

// Writes the heights for every thread kind, including the derived ones of regular bundles. A Dutch
// weave leaves out its crimp factor, because reading sets that from DutchReverse.
bool TextavoCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("SaveAsTAD"), saveAsTad);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("WarpMaterial"), warpMaterial);
    map.put(QStringLiteral("WeftMaterial"), weftMaterial);
    map.put(QStringLiteral("WeftPitch"), weftPitch);
    map.put(QStringLiteral("WarpPitch"), warpPitch);
    map.put(QStringLiteral("WarpThreadWidth"), warpThreadWidth);
    map.put(QStringLiteral("WeftThreadWidth"), weftThreadWidth);
    map.put(QStringLiteral("NumberSymCells"), numberSymCells);
    map.put(QStringLiteral("WarpThreadHeight"), warpThreadHeight);
    map.put(QStringLiteral("WeftThreadHeight"), weftThreadHeight);
    map.put(QStringLiteral("WarpBroadening"), warpBroadening);
    map.put(QStringLiteral("WeftBroadening"), weftBroadening);
    map.put(QStringLiteral("InflowRegion"), inflowRegion);
    map.put(QStringLiteral("OutflowRegion"), outflowRegion);
    map.put(QStringLiteral("WireOverlap"), wireOverlap);
    if (threadKind == 3) {
        map.put(QStringLiteral("DutchReverse"), dutchReverse);
        map.put(QStringLiteral("ThreadShift"), threadShift);
    } else {
        map.put(QStringLiteral("CrimpFactor"), crimpFactor);
    }
    if (threadKind == 1 || threadKind == 2) {
        map.put(QStringLiteral("WarpFilamentNumber"), warpFilamentNumber);
        map.put(QStringLiteral("WeftFilamentNumber"), weftFilamentNumber);
        map.put(QStringLiteral("WarpFilamentDiameter"), warpFilamentDiameter);
        map.put(QStringLiteral("WeftFilamentDiameter"), weftFilamentDiameter);
    }
    if (threadKind == 1) {
        map.put(QStringLiteral("RandomSeed"), randomSeed);
        map.put(QStringLiteral("WarpRotationPeriod"), warpRotationPeriod);
        map.put(QStringLiteral("WeftRotationPeriod"), weftRotationPeriod);
        map.put(QStringLiteral("WarpAmplitudeLateral"), warpAmplitudeLateral);
        map.put(QStringLiteral("WeftAmplitudeLateral"), weftAmplitudeLateral);
    }
    if (weaveKind == 1 || weaveKind == 2) {
        map.put(QStringLiteral("WarpLateralDeformation"), warpLateralDeformation);
        map.put(QStringLiteral("WeftLateralDeformation"), weftLateralDeformation);
        map.put(QStringLiteral("Stiffness"), stiffness);
        map.put(QStringLiteral("WeftShift"), weftShift);
    }
    if (weaveKind == 1) {
        map.put(QStringLiteral("TwillFactor1"), twillFactor1);
        map.put(QStringLiteral("TwillFactor2"), twillFactor2);
        if (threadKind == 3)
            map.put(QStringLiteral("LatDeformationType2"), latDeformationType2 ? 1 : 0);
    }
    return true;
}

// Works on members that readParameters has derived, among them nx, ny and nz. The first failing
// row in table order sets the message, so a bad voxel length is named before the empty grid it
// causes. !(x > 0.0) also catches NaN.
bool TextavoCmd::checkPreconditions()
{
    const bool multi = threadKind == 1 || threadKind == 2;
    const struct
    {
        bool fails;
        const char* message;
    } checks[] = {
        {!(voxelLength > 0.0), "The voxel length must be positive."},
        {!(weftPitch > 0.0), "The weft pitch must be positive."},
        {!(warpPitch > 0.0), "The warp pitch must be positive."},
        {!(weftThreadWidth > 0.0), "The weft thread width must be positive."},
        {!(warpThreadWidth > 0.0), "The warp thread width must be positive."},
        {threadKind != 2 && !(weftThreadHeight > 0.0), "The weft thread height must be positive."},
        {threadKind != 2 && !(warpThreadHeight > 0.0), "The warp thread height must be positive."},
        {multi && !(weftFilamentDiameter > 0.0), "The weft filament diameter must be positive."},
        {multi && !(warpFilamentDiameter > 0.0), "The warp filament diameter must be positive."},
        {numberSymCells < 1, "The number of periodicity cells must be positive."},
        {weaveKind == 1 && (twillFactor1 < 1 || twillFactor2 < 1), "The float factors must be positive."},
        {weaveKind == 1 && weftShift != -1 && weftShift != 1, "For a twill weave the thread shift must be -1 or 1."},
        {weaveKind == 2 && weftShift != 2 && weftShift != 3, "For a satin weave the thread shift must be 2 or 3."},
        {nx < 1 || ny < 1 || nz < 1,
         "The length of the domain must be at least one voxel in each direction! Reduce the voxel length."},
    };
    for (const auto& c : checks) {
        if (c.fails) {
            m_errorMessage = QLatin1String(c.message);
            return false;
        }
    }
    return true;
}

// Height of the centre line at angle x, in units of the amplitude. Twill and satin threads follow
// a cosine while changing sides and a parabola along a float. s is 1 for wefts and -1 for warps;
// the plain weave ignores it, since its phases already set the two apart.
double TextavoCmd::crimpShape(double x, double s) const
{
    // The parabolas take over at a distance h from a crossing. Stiffness 0 gives flat floats at
    // exactly 1 and -1; a larger value lets them arch beyond that. At stiffness 1 the cosine part
    // shrinks to nothing.
    const double h = stiffness * kPi / 2.0;
    if (weaveKind == 0)
        return std::cos(x);
    if (weaveKind == 1) {
        const double f1 = twillFactor1;
        const double f2 = twillFactor2;
        const double P = (f1 + f2) * kPi;
        // Makes the falling flank start from the upper side: cos(f1 * pi) is -1 for odd f1, so it
        // needs the sign -1 to give 1.
        const double g = twillFactor1 % 2 != 0 ? -1.0 : 1.0;
        x = intoPeriod(x, P);
        double c;
        // The pieces in order are the end of the lower float, the rising flank, the upper float,
        // the falling flank and the start of the next lower float. Each blend takes value and
        // slope of the neighbouring cosine, so the line has no kink. For 2/2 the upper float peaks
        // at 1.5 pi and the lower one at 3.5 pi, which is the -0.5 pi of the first piece one
        // period on.
        if (x <= h)
            c = blend(x, h, -std::cos(h), std::sin(h), -(f2 - 1) * kPi / 2.0);
        else if (x <= kPi - h)
            c = -std::cos(x);
        else if (x <= f1 * kPi + h)
            c = blend(x, kPi - h, std::cos(h), std::sin(h), (f1 + 1) * kPi / 2.0);
        else if (x <= (f1 + 1) * kPi - h)
            c = g * std::cos(x);
        else {
            const double x0 = (f1 + 1) * kPi - h;
            c = blend(x, x0, g * std::cos(x0), -g * std::sin(x0), P - (f2 - 1) * kPi / 2.0);
        }
        return s * c;
    }
    // Up at the crossing at pi, down at the other four. The long float is centred at 3.5 pi, and
    // the first piece sees the same centre one period earlier, at -1.5 pi.
    x = intoPeriod(x, 5.0 * kPi);
    double c;
    if (x <= h)
        c = blend(x, h, -std::cos(h), std::sin(h), -1.5 * kPi);
    else if (x <= 2.0 * kPi - h)
        c = -std::cos(x);
    else
        c = blend(x, 2.0 * kPi - h, -std::cos(2.0 * kPi - h), std::sin(2.0 * kPi - h), 3.5 * kPi);
    return s * c;
}

// Sideways shift of the centre line in units of the lateral deformation. The pieces join at 1 or
// -1 with zero slope, and the curve closes after one repeat. For the second deformation type the
// result depends on threadIndex, which run() sets before it builds a thread.
double TextavoCmd::lateralShape(double x, bool weft) const
{
    if (weaveKind == 0)
        return 0.0;
    if (weaveKind == 1) {
        const int f1 = twillFactor1;
        const int f2 = twillFactor2;
        const double P = (f1 + f2) * kPi;
        x = intoPeriod(x, P);
        // Threads 2 and 3 are moved by one crossing here and by 2 units sideways at the end. x may
        // leave the period by this, which does no harm: the flag is set only for 2/2, where all
        // pieces reduce to q * cos(x).
        if (latDeformationType2) {
            if (threadIndex == 2)
                x += kPi;
            else if (threadIndex == 3)
                x -= kPi;
        }
        const double q = weftShift == 1 ? 1.0 : -1.0;
        double S;
        // A float factor of 1 has its own branch because the general pieces divide by f1 - 1 and
        // f2 - 1. In the general case the line swings across within each one-crossing flank and
        // returns along the floats.
        if (f1 == 1)
            S = x <= f2 * kPi ? q * std::cos(x / f2) : -q * std::cos(x - f2 * kPi);
        else if (f2 == 1)
            S = x <= kPi ? q * std::cos(x) : -q * std::cos((x - kPi) / f1);
        else if (x <= kPi)
            S = q * std::cos(x);
        else if (x <= f1 * kPi)
            S = q * std::cos((x - kPi) / (f1 - 1) + kPi);
        else if (x <= (f1 + 1) * kPi)
            S = q * std::cos(x - f1 * kPi);
        else
            S = q * std::cos((x - (f1 + 1) * kPi) / (f2 - 1) + kPi);
        if (latDeformationType2) {
            if (threadIndex == 2)
                S -= 2.0;
            else if (threadIndex == 3)
                S += 2.0;
        }
        return S;
    }
    // Over one crossing the line swings quickly to the other side and takes the remaining four to
    // come back. At xs = pi both pieces give -1 times the signs, and at 5 pi the slow one is back
    // at the start value. Wefts and warps move in opposite senses.
    const double xs = intoPeriod(x + 2.0 * kPi, 5.0 * kPi);
    const double q = weftShift == 2 ? 1.0 : -1.0;
    const double sign = weft ? -1.0 : 1.0;
    return xs <= kPi ? sign * q * std::cos(xs) : -sign * q * std::cos(xs / 4.0 - kPi / 4.0);
}

// Splits the crimp between the directions. Whatever the crimp factor, this and warpAmplitude add
// up to (hw + hf) / 2 - F, the distance of two centre lines whose threads overlap by F, so both
// must change together. With hw = hf = 10 and F = 1, factor 0 gives 4.5 each and factor 0.5 gives
// 2.25 for the weft and 6.75 for the warp.
double TextavoCmd::weftAmplitude() const
{
    const bool multi = threadKind == 1 || threadKind == 2;
    // Multifilament heights run between the centres of the outer filaments, so a diameter is added
    // to get the full height.
    const double hw = warpThreadHeight + (multi ? warpFilamentDiameter : 0.0);
    const double hf = weftThreadHeight + (multi ? weftFilamentDiameter : 0.0);
    const double w = crimpFactor;
    const double F = wireOverlap;
    return w >= 0.0 ? (1.0 - w) * (hw - F) / 2.0 : (-w * (hf - F) + hw - F) / 2.0;
}

// Counterpart of weftAmplitude: 0 at factor -1, where the warps lie straight, and the full sum at
// factor 1.
double TextavoCmd::warpAmplitude() const
{
    const bool multi = threadKind == 1 || threadKind == 2;
    const double hw = warpThreadHeight + (multi ? warpFilamentDiameter : 0.0);
    const double hf = weftThreadHeight + (multi ? weftFilamentDiameter : 0.0);
    const double w = crimpFactor;
    const double F = wireOverlap;
    return w >= 0.0 ? (w * (hw - F) + hf - F) / 2.0 : (w + 1.0) * (hf - F) / 2.0;
}

// Peak of the upper (p1) and lower (p2) weft float in amplitudes, taken from the blend() peaks in
// crimpShape. A float of 2 at stiffness 1 has h = pi / 2 and peaks at about 1.57. Changing the
// parabolas there means changing this too, or threads would stick out of the computed extent.
void TextavoCmd::plateaus(double& p1, double& p2) const
{
    const double h = stiffness * kPi / 2.0;
    p1 = p2 = 1.0;
    if (weaveKind == 1) {
        const auto plateau = [h](int f) {
            // A single crossing counts as 1, which its curve does not exceed: at stiffness 1 the
            // peak is only about 0.785.
            return f == 1 ? 1.0 : std::cos(h) + std::sin(h) * ((f - 1) * kPi / 2.0 + h) / 2.0;
        };
        p1 = plateau(twillFactor1);
        p2 = plateau(twillFactor2);
    } else if (weaveKind == 2) {
        p2 = std::cos(h) + std::sin(h) * (1.5 * kPi + h) / 2.0;
    }
}

void TextavoCmd::computeExtent()
{
    double p1 = 1.0, p2 = 1.0;
    plateaus(p1, p2);
    const bool multi = threadKind == 1 || threadKind == 2;
    const double rf = multi ? weftFilamentDiameter / 2.0 : 0.0;
    const double rw = multi ? warpFilamentDiameter / 2.0 : 0.0;
    const double af = weftAmplitude();
    const double aw = warpAmplitude();
    // Warps follow the negated curve, so their highest point comes from p2 and their lowest from
    // p1, the reverse of the wefts. The filament radius is added because bundle heights end at
    // filament centres.
    extentMax = std::max(p1 * af + weftThreadHeight / 2.0 + rf, p2 * aw + warpThreadHeight / 2.0 + rw);
    extentMin = std::min(-p1 * aw - warpThreadHeight / 2.0 - rw, -p2 * af - weftThreadHeight / 2.0 - rf);
}

// Like zMax(), counts from the middle plane of the weave, before centreOffset is applied, and
// holds a value only once readParameters has computed the extent.
double TextavoCmd::zMin() const
{
    return extentMin;
}

double TextavoCmd::zMax() const
{
    return extentMax;
}

// Gathers one direction's settings so that the builders need no case for weft and warp at each
// value. The amplitude is worked out anew each time from the current crimp, heights and overlap.
TextavoCmd::Direction TextavoCmd::direction(bool weft) const
{
    Direction d{};
    d.weft = weft;
    d.height = weft ? weftThreadHeight : warpThreadHeight;
    d.width = weft ? weftThreadWidth : warpThreadWidth;
    d.broadening = weft ? weftBroadening : warpBroadening;
    d.lateralDeformation = weft ? weftLateralDeformation : warpLateralDeformation;
    d.amplitude = weft ? weftAmplitude() : warpAmplitude();
    d.pitch = weft ? weftPitch : warpPitch;
    d.rotationPeriod = weft ? weftRotationPeriod : warpRotationPeriod;
    d.amplitudeLateral = weft ? weftAmplitudeLateral : warpAmplitudeLateral;
    d.filamentRadius = weft ? weftFilamentRadius : warpFilamentRadius;
    d.shear = weft ? weftShear : warpShear;
    d.count = weft ? nx : ny;
    d.material = weft ? weftMaterial : warpMaterial;
    return d;
}

// Builds one solid thread as a chain of straight segments. position is its sideways place measured
// from the domain centre, phase its start on the crimp curve in turns. A thread that never comes
// near the domain adds no object.
void TextavoCmd::buildSolidThread(bool weft, double position, double phase)
{
    const Direction d = direction(weft);
    const double U = double(repeat) * numberSymCells;
    const double Lx = nx * voxelLength, Ly = ny * voxelLength, Lz = nz * voxelLength;
    const double sign = weft ? 1.0 : -1.0;
    struct Sample
    {
        Vec3<double> p;
        double halfWidth, halfHeight;
    };
    std::vector<Sample> samples;
    bool inside = false;
    // Ten steps per crossing, starting half a pitch before the domain and ending half a pitch
    // after it, so that no end cap falls inside. For U = 2 there are 30 steps, from t = -0.25 to
    // 1.25.
    const int steps = static_cast<int>(std::lround(10.0 * (U + 1.0)));
    for (int k = 0; k <= steps; ++k) {
        const double t = -0.5 / U + k * 0.1 / U;
        const double x = 2.0 * kPi * (t * U / 2.0 + phase);
        const double a = (t - 0.5) * double(d.count) * voxelLength;
        const double lateral = position + lateralShape(x, weft) * d.lateralDeformation + t * d.shear * d.pitch;
        const double c = crimpShape(x, sign);
        Sample s;
        s.p = weft ? Vec3<double>(a, lateral, c * d.amplitude - centreOffset / 2.0)
                   : Vec3<double>(lateral, a, c * d.amplitude - centreOffset / 2.0);
        s.halfHeight = d.height / 2.0;
        // The thread is widest at its crests, where c * c is largest, and has its plain width
        // where it crosses the middle plane. A broadening of 0.2 gives 1.2 times the width at c =
        // 1.
        s.halfWidth = d.width * (1.0 + d.broadening * c * c) / 2.0;
        // One sample within half a thread width of the domain's footprint is enough to keep the
        // thread; z plays no part.
        if (std::fabs(s.p.x) <= Lx / 2.0 + warpThreadWidth / 2.0 && std::fabs(s.p.y) <= Ly / 2.0 + weftThreadWidth / 2.0)
            inside = true;
        samples.push_back(s);
    }
    if (!inside)
        return;
    // Round only if height and width agree and nothing broadens it, as the circular profile has
    // just a radius for each end.
    const bool circular = d.height == d.width && d.broadening == 0.0;
    GeneralFiberTAD fibre(circular ? QStringLiteral("Circular") : QStringLiteral("Elliptical"));
    // Samples are centred on the domain, while the voxel domain starts at its corner, so half the
    // size is added.
    const Vec3<double> shift(Lx / 2.0, Ly / 2.0, Lz / 2.0);
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const Sample& s0 = samples[k - 1];
        const Sample& s1 = samples[k];
        const Vec3<double> a(s0.p.x + shift.x, s0.p.y + shift.y, s0.p.z + shift.z);
        const Vec3<double> b(s1.p.x + shift.x, s1.p.y + shift.y, s1.p.z + shift.z);
        std::unique_ptr<FiberProfile> profile;
        if (circular) {
            profile = std::make_unique<CircularFiberProfile>(s0.halfHeight, s1.halfHeight);
        } else {
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double l = std::hypot(dx, dy);
            // A level unit vector square to the segment, so the ellipse lies flat however the
            // thread turns sideways. A segment without horizontal length gets the zero vector
            // instead of a division by zero.
            const Vec3<double> n = l != 0.0 ? Vec3<double>(dy / l, -dx / l, 0.0) : Vec3<double>(0.0, 0.0, 0.0);
            profile = std::make_unique<EllipticalFiberProfile>(s0.halfWidth, s0.halfHeight, s1.halfWidth,
                                                               s1.halfHeight, n, n);
        }
        fibre.addSegment(a, b, std::move(profile));
    }
    // Object and material ID are added together; run() pairs them by index.
    objects.push_back(fibre.clone());
    objectMaterialIDs.push_back(d.material);
}

// Builds one filament around its thread's centre line. rho is the distance from the thread's
// centre in units of the full width or height, so 0.5 is the rim, and theta the angle from the
// vertical. m and psi describe a sideways wave along the length.
void TextavoCmd::buildFilament(bool weft, double position, double phase, double rho, double theta, double m,
                               double psi)
{
    const Direction d = direction(weft);
    const double U = double(repeat) * numberSymCells;
    const double Lx = nx * voxelLength, Ly = ny * voxelLength, Lz = nz * voxelLength;
    const double sign = weft ? 1.0 : -1.0;
    const double R = d.rotationPeriod;
    // The step gets finer with crossings and with turns, 20 and 10 samples for each. Five extra
    // steps lie beyond either end: U = 2 without rotation gives e = 1/40 and 50 steps from t =
    // -0.125 to 1.125.
    const double e = 1.0 / (20.0 * U + 10.0 * std::fabs(R));
    const double r = d.filamentRadius;
    const int steps = static_cast<int>(std::lround((1.0 + 10.0 * e) / e));
    std::vector<Vec3<double>> points;
    bool inside = false;
    for (int k = 0; k <= steps; ++k) {
        const double t = -5.0 * e + k * e;
        const double x = 2.0 * kPi * (t * U / 2.0 + phase);
        const double F = 2.0 * kPi * (t * R + phase) + theta;
        // m is a whole number, so the wave has the same value at t and t + 1 and fits the periodic
        // domain.
        const double Z = 2.0 * kPi * t * m + psi;
        const double c = crimpShape(x, sign);
        const double Wt = d.width * (1.0 + d.broadening * c * c);
        const double a = (t - 0.5) * double(d.count) * voxelLength;
        // Adds up the thread's place, its sideways curve, the filament's place in the twisted
        // section, the wave and the shear. Using the broadened width Wt spreads the filaments
        // apart at the crests along with the thread.
        const double lateral = position + lateralShape(x, weft) * d.lateralDeformation + std::sin(F) * Wt * rho +
                               std::sin(Z) * d.amplitudeLateral + t * d.shear * d.pitch;
        const double z = c * d.amplitude + std::cos(F) * rho * d.height - centreOffset / 2.0;
        const Vec3<double> p = weft ? Vec3<double>(a, lateral, z) : Vec3<double>(lateral, a, z);
        if (std::fabs(p.x) <= Lx / 2.0 + r && std::fabs(p.y) <= Ly / 2.0 + r)
            inside = true;
        points.emplace_back(p.x + Lx / 2.0, p.y + Ly / 2.0, p.z + Lz / 2.0);
    }
    if (!inside)
        return;
    GeneralFiberTAD fibre(QStringLiteral("Circular"));
    for (std::size_t k = 1; k < points.size(); ++k)
        fibre.addSegment(points[k - 1], points[k], std::make_unique<CircularFiberProfile>(r));
    objects.push_back(fibre.clone());
    objectMaterialIDs.push_back(d.material);
}

// Draws a place evenly over an ellipse of width w and height h by throwing points into the box
// until one falls inside. The number of random draws varies, so inserting another draw anywhere
// before changes the whole structure of a given seed.
void TextavoCmd::randomPlace(double w, double h, double& rho, double& theta) const
{
    // A section without width or height is a line: the place is drawn along it, rho may be
    // negative, and the divisions below are avoided.
    if (w == 0.0) {
        rho = randomUnit() - 0.5;
        theta = 0.0;
        return;
    }
    if (h == 0.0) {
        rho = randomUnit() - 0.5;
        theta = kPi / 2.0;
        return;
    }
    double e = 0.0, d = 0.0;
    do {
        e = (randomUnit() - 0.5) * w;
        d = (randomUnit() - 0.5) * h;
        rho = std::sqrt((e / w) * (e / w) + (d / h) * (d / h));
    } while (rho > 0.5);
    // The clamp takes care of rounding that would push the ratio just past 1, where asin gives
    // NaN. asin alone covers the upper half; adding pi for a negative d makes the cosine negative
    // as needed and mirrors the point sideways, which stays within the same ellipse.
    theta = rho != 0.0 ? std::asin(std::clamp(e / (rho * w), -1.0, 1.0)) : 0.0;
    if (d < 0.0)
        theta += kPi;
}

// Finds the place of filament k among n in the staggered rows whose height regularHeight computes.
// Row 0 is the widest; the following ones go alternately below and above it.
void TextavoCmd::regularPlace(int k, int n, double w, double h, double d, double& rho, double& theta) const
{
    const int g = d > 0.0 ? weavedetail::bundleWidthCount(w, d) + 1 : 0;
    std::vector<int> rows;
    int total = 0;
    while (total < n) {
        const int size = g - static_cast<int>((int(rows.size()) + 1.1) / 2.0);
        if (size <= 0)
            break;
        // The last row takes only what is left, but the number of rows still equals that in
        // regularHeight, so v / h stays within half a unit.
        rows.push_back(std::min(size, n - total));
        total += rows.back();
    }
    const double s = std::sqrt(0.75) * d;
    // An even number of rows has no middle row, so row 0 moves up by half a row distance to keep
    // the bundle centred. Four rows lie at 0.5, -0.5, 1.5 and -1.5 times s, five at 0, -1, 1, -2
    // and 2.
    const double vb = rows.size() % 2 == 0 ? s / 2.0 : 0.0;
    double v = 0.0, o = 0.0;
    int before = 0;
    for (int j = 0; j < int(rows.size()); ++j) {
        const int size = rows[std::size_t(j)];
        if (k >= before + size) {
            before += size;
            continue;
        }
        const int idx = k - before;
        v = j == 0 ? vb : (j % 2 == 1 ? vb - s * ((j + 1) / 2) : vb + s * (j / 2));
        // A single filament stays in the middle with o = 0; for g = 1 this also avoids dividing by
        // g - 1.
        if (size != 1 && g > 1) {
            o = w * (double(idx) / (g - 1) - 0.5);
            if (j > 0) {
                o += d * (g - size) / 2.0;
                // reference has the size of the next row inward. If both sizes are odd or both
                // even, two centred rows would put filaments exactly above each other, so this row
                // moves half a diameter into the gaps. For g = 5 and n = 18 the last row has 2
                // filaments against 4 and is moved.
                const int reference = rows[std::size_t(j % 2 == 1 ? j - 1 : j - 2)];
                if ((size - reference) % 2 == 0)
                    o += d / 2.0;
            }
        }
        break;
    }
    // A bundle of one row has height 0, so only the sideways part counts.
    rho = h != 0.0 ? std::sqrt((v / h) * (v / h) + (o / w) * (o / w)) : std::fabs(o / w);
    theta = rho != 0.0 ? std::asin(std::clamp(o / (rho * w), -1.0, 1.0)) : 0.0;
    if (v < 0.0)
        theta += kPi;
}

// Builds all objects first and voxelizes them afterwards in the same order, then passes grid,
// stacks, objects and domain to the StructureHost. Needs the values derived by readParameters.
bool TextavoCmd::run()
{
    // Going through a signed 64-bit integer gives a negative seed a defined unsigned value.
    seedRandom(static_cast<std::uint64_t>(std::int64_t(randomSeed)), true);
    logDebug("Creating Woven\n");
    const double U = double(repeat) * numberSymCells;
    domain = std::make_unique<Domain>();
    domain->setAll(Vec3<double>(0, 0, 0),
                   Vec3<double>(U * warpPitch, U * weftPitch, extentMax - extentMin + inflowRegion + outflowRegion),
                   std::int32_t(nx), std::int32_t(ny), std::int32_t(nz), voxelLength, {false, false, false});
    // A file that cannot be written fails the run before anything changes.
    if (saveAsTad) {
        tadFile = std::make_unique<TadFile>(fileName);
        if (!tadFile->open(0, getRelease())) {
            m_errorMessage = tadFile->getErrorMessage();
            tadFile.reset();
            domain.reset();
            return false;
        }
        tadFile->setDomain(*domain);
    }
    // Declared before runEnd, so it is destroyed after the voxelizer that points to it if the run
    // is left early.
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    voxelizer = std::make_unique<Voxelizer>(grid.get(), nullptr, domain.get(),
                                            std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
    voxelizer->setOverlapCheck(0);
    // The voxelizer borrows the grid: it ends with the run on every way out.
    struct RunEnd
    {
        TextavoCmd& cmd;
        ~RunEnd()
        {
            cmd.voxelizer.reset();
            cmd.tadFile.reset();
        }
    } runEnd{*this};

    objects.clear();
    objectMaterialIDs.clear();
    const double Lx = nx * voxelLength, Ly = ny * voxelLength;
    const bool solid = threadKind == 0 || threadKind == 3;
    // buildFilament reads these members for every kind, so clearing them is what keeps regular
    // filaments parallel, without twist or wave.
    if (threadKind == 2) {
        weftRotationPeriod = warpRotationPeriod = 0.0;
        weftAmplitudeLateral = warpAmplitudeLateral = 0.0;
    }
    for (int i = 0; i < int(U); ++i) {
        // lateralShape reads this, so it must be set before any thread of this round is built.
        threadIndex = i;
        const double y = i * weftPitch - Ly / 2.0;
        const double x = i * warpPitch - Lx / 2.0;
        const double weftPhase = i * weftPhaseStep;
        const double warpPhase = i * warpPhaseStep + warpPhaseOffset;
        if (solid) {
            buildSolidThread(true, y, weftPhase);
            buildSolidThread(false, x, warpPhase);
            // The copies one domain away supply the parts that reach in over the edges. Those that
            // stay outside are dropped by the builder.
            buildSolidThread(true, y + Ly, weftPhase);
            buildSolidThread(true, y - Ly, weftPhase);
            buildSolidThread(false, x + Lx, warpPhase);
            buildSolidThread(false, x - Lx, warpPhase);
            // A sheared thread can reach in from two domains away. With one cell and shift -1,
            // weft 0 placed at 1.5 Ly drifts to 0.5 Ly at the far end, where half its width is
            // inside.
            if (i < 2) {
                buildSolidThread(true, y + 2 * Ly, weftPhase);
                buildSolidThread(false, x + 2 * Lx, warpPhase);
            }
            if (i == repeat - 1 || i == repeat - 2) {
                buildSolidThread(true, y - 2 * Ly, weftPhase);
                buildSolidThread(false, x - 2 * Lx, warpPhase);
            }
            continue;
        }
        for (const bool weft : {true, false}) {
            const int count = weft ? weftFilamentNumber : warpFilamentNumber;
            const double W = weft ? weftThreadWidth : warpThreadWidth;
            const double H = weft ? weftThreadHeight : warpThreadHeight;
            const double D = weft ? weftFilamentDiameter : warpFilamentDiameter;
            const double p = weft ? y : x;
            const double L = weft ? Ly : Lx;
            const double phase = weft ? weftPhase : warpPhase;
            for (int k = 0; k < count; ++k) {
                // Gives 0, 1, 2 or 3 waves, with 0 and 3 half as likely as the others. The draws
                // are made for regular bundles too, where the zero amplitude makes them unseen.
                const double m = std::round(3.0 * randomUnit());
                const double psi = 2.0 * kPi * randomUnit();
                double rho = 0.0, theta = 0.0;
                if (threadKind == 1)
                    randomPlace(W, H, rho, theta);
                else
                    regularPlace(k, count, W, H, D, rho, theta);
                // The copies share place, wave and phase, as they stand for the same filament;
                // drawing again for each would break the periodicity.
                for (const double offset : {0.0, L, -L})
                    buildFilament(weft, p + offset, phase, rho, theta, m, psi);
            }
        }
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The grid takes one byte per material, so only the low eight bits of the ID are used. The
        // running index i serves as the object's number.
        const auto id = static_cast<unsigned char>(objectMaterialIDs[i] & 0xff);
        voxelizer->addToVG(objects[i].get(), id, std::int32_t(i));
        if (tadFile)
            tadFile->writeObject(*objects[i], id, true);
    }
    if (tadFile)
        tadFile->close();
    // Done while the grid is still owned here; the next step moves it to the host, which must keep
    // it alive until the voxelizer ends with this function.
    grid->gatherStatistics();
    StructureHost& core = StructureHost::current();
    core.setVG(std::move(grid), voxelLength);
    VoxelStacks fromVoxelizer = voxelizer->getStacks();
    // The host gets stacks of its own, because the voxelizer they come from is gone when the run
    // ends.
    auto stacks = std::make_unique<VoxelStacks>(int(nx), int(ny), int(nz));
    stacks->assign(fromVoxelizer);
    core.setTADStats(std::move(stacks));
    // Has to come before the move below, after which the count is lost.
    logDebug("Hold %u tad-objects in memory.\n", unsigned(objects.size()));
    core.setCurrentTad(std::move(objects), objectMaterialIDs, std::move(domain), 0);
    // A moved-from vector has no specified content; clearing makes sure that it is empty.
    objects.clear();
    return true;
}

}  // namespace tessaro::Textavo
