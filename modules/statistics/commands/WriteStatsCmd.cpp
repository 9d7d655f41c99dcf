/*
 * Turns per-slice material counts into one solid fraction profile per selected axis, fits each
 * profile with linear pieces and reports thicknesses, formulas and plots. run() sets m_vg and m_n
 * first, since computeLayerProfile and writeInletOutlet read them, then fills m_profiles and
 * passes those to the fit. One SettingsMap collects every number on the way. writePlots reads
 * curves back from that map under the same key names, so it has to come after everything else has
 * been put there. Layer indices count from 0 inside the fit and from 1 in everything reported.
 */
#include "modules/statistics/commands/WriteStatsCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "gui/util/ProfileFit.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QStringList>

#include <cmath>
#include <memory>

namespace tessaro {

namespace {

const char* const kLayerAxisNames[3] = {"X", "Y", "Z"};
const char kLayerAxisChars[3] = {'X', 'Y', 'Z'};

// Six significant digits with no trailing zeros: 0.123456789 becomes 0.123457, and a value of a
// million or more switches to exponent form.
QString layerNumber(double value)
{
    return QString::number(value, 'g', 6);
}

// Tells whether the fit is read as four corners, with a slope from x1 to x2 and another from x3 to
// x4. For any other method only the middle piece from x2 to x3 is reported. The formula, the
// result entries and the plots all ask here, so a new method with slopes has to be added to this
// list.
bool hasRamps(int method)
{
    return method == 1 || method == 2 || method == 4 || method == 5;
}

// Decided by the material type and not by the ID, so several IDs can count as pore at once.
bool isPoreMaterial(int id)
{
    return structureMaterial(id).materialType == 0;
}

// Adds the closing bracket of the layer interval itself; callers pass a piece whose interval is
// still open, such as "0, [1,3".
QString layerRow(const QString& piece)
{
    return QStringLiteral("<tr><td><nobr>") + piece + QStringLiteral("]</nobr></td></tr>\n");
}

// The model as a brace with one row per linear piece, layers 1-based.
QString layerFormula(const ProfileFit& fit, int method)
{
    // The fit counts layers from 0, the page from 1, hence the added one: x1 = 2 is shown as layer
    // 3.
    const QString a = QString::number(fit.x1 + 1), b = QString::number(fit.x2 + 1), c = QString::number(fit.x3 + 1),
                  d = QString::number(fit.x4 + 1);
    const QString y2 = layerNumber(fit.y2), y3 = layerNumber(fit.y3);
    const bool ramps = hasRamps(method);
    QString page = QStringLiteral("<table><tr valign=\"middle\">\n<td>svf =</td>\n"
                                  "<td><font style=\"font-size:6.1em\" size=\"10\"\nclass=\"bigsym\"\n>{</font></td>\n"
                                  "<td><table>\n");
    // A leading zero piece exists only when the first slope starts after the first layer. With x1
    // = 2 the row reads "0, [1,3]"; with x1 = 0 it is left out.
    if (ramps && fit.x1 > 0)
        page += layerRow(QStringLiteral("0, [1,") + a);
    // Rising slope from zero to y2. With x1 = 2, x2 = 6 and y2 = 0.12 the row is 0.12 times
    // (i-3)/(7-3) on [3,7], which gives 0 at layer 3 and 0.12 at layer 7.
    if (ramps)
        page += layerRow(y2 + QStringLiteral("&#215;(i-") + a + QStringLiteral(")/(") + b + QStringLiteral("-") + a +
                         QStringLiteral("), [") + a + QStringLiteral(",") + b);
    // The exact comparison picks the form of the middle piece: equal levels give a plain constant,
    // and even a tiny difference gives the sloped form.
    if (fit.y2 != fit.y3)
        page += layerRow(y2 + QStringLiteral("+(") + layerNumber(fit.y3 - fit.y2) + QStringLiteral(")&#215;(i-") + b +
                         QStringLiteral(")/(") + c + QStringLiteral("-") + b + QStringLiteral("), [") + b +
                         QStringLiteral(",") + c);
    else
        page += layerRow(y2 + QStringLiteral(", [") + b + QStringLiteral(",") + c);
    // Falling slope, the mirror image of the rising one: y3 at x3, zero at x4.
    if (ramps)
        page += layerRow(y3 + QStringLiteral("&#215;(") + d + QStringLiteral("-i)/(") + d + QStringLiteral("-") + c +
                         QStringLiteral("), [") + c + QStringLiteral(",") + d);
    // The trailing zero piece is needed only when layers remain after x4. With n = 100 and x4 = 97
    // it covers [98,100]; with x4 = 99 nothing is left.
    if (ramps && fit.x4 < fit.n - 1)
        page += layerRow(QStringLiteral("0, [") + d + QStringLiteral(",") + QString::number(fit.n));
    page += QStringLiteral("</table></td>\n</tr></table>\n");
    return page;
}

}  // namespace

// Accepts parameter sets of several releases. Keys that a release is not expected to have are not
// looked up; the member gets a fixed value instead, so nothing from an earlier use of the command
// leaks in.
bool WriteStatsCmd::readParameters(SettingsMap& map)
{
    const int release = getRelease();
    backgroundMode =
        release >= Release2015 ? map.getString(QStringLiteral("BackgroundMode")) : QStringLiteral("GivenID");
    // In "Pore" mode backgroundID keeps its previous value, which does no harm because
    // isBackground ignores it then.
    if (backgroundMode == QLatin1String("GivenID")) {
        if (release >= Release2015)
            backgroundID = map.getInt(QStringLiteral("BackgroundID"));
        else if (release == Release2014)
            backgroundID = map.getInt(QStringLiteral("Background"));
        else
            backgroundID = 0;
    }
    // Sets older than this release supply just the result name, under the key "FileName". All
    // three axes are analysed, and method 0 means a fit without slopes, so no inlet or outlet
    // values appear.
    if (release < Release2012R2) {
        directions = {true, true, true};
        analyzeLayerThickness = true;
        setResultFileName(map.getString(QStringLiteral("FileName")));
        method = 0;
        writeFile = false;
        return true;
    }
    directions[0] = map.getBool(QStringLiteral("DirectionX"));
    directions[1] = map.getBool(QStringLiteral("DirectionY"));
    directions[2] = map.getBool(QStringLiteral("DirectionZ"));
    analyzeLayerThickness = map.getBool(QStringLiteral("AnalyzeLayerThickness"));
    setResultFileName(map.getString(QStringLiteral("ResultFileName")));
    method = release >= Release2013 ? map.getInt(QStringLiteral("Method")) : 0;
    writeFile = release >= Release2014 ? map.getBool(QStringLiteral("WriteFile")) : false;
    return true;
}

// Writes the key names that readParameters expects from Release2015 on. A renamed key has to
// change in both methods.
bool WriteStatsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("BackgroundMode"), backgroundMode, QString());
    // Written only in the mode in which the reader asks for it.
    if (backgroundMode == QLatin1String("GivenID"))
        map.put(QStringLiteral("BackgroundID"), backgroundID, QString());
    map.put(QStringLiteral("DirectionX"), directions[0], QString());
    map.put(QStringLiteral("DirectionY"), directions[1], QString());
    map.put(QStringLiteral("DirectionZ"), directions[2], QString());
    map.put(QStringLiteral("AnalyzeLayerThickness"), analyzeLayerThickness, QString());
    map.put(QStringLiteral("ResultFileName"), getResultFileName(), QString());
    map.put(QStringLiteral("Method"), method, QString());
    map.put(QStringLiteral("WriteFile"), writeFile, QString());
    return true;
}

// Has to succeed before run(), which dereferences the structure without a test of its own. The
// mode is checked as well because isBackground treats every text other than "GivenID" as "Pore".
bool WriteStatsCmd::checkPreconditions()
{
    if (backgroundMode != QLatin1String("Pore") && backgroundMode != QLatin1String("GivenID")) {
        m_errorMessage = QStringLiteral("The 'BackgroundMode' must be 'GivenID' or 'Pore'.");
        return false;
    }
    if (!TS::instance().getVG()) {
        m_errorMessage = QStringLiteral("No geometry created yet.");
        return false;
    }
    return true;
}

// The one definition of background, shared by the layer profiles and the mean value in run(), so
// that both describe the same solid.
bool WriteStatsCmd::isBackground(int id) const
{
    return backgroundMode == QLatin1String("GivenID") ? id == backgroundID : isPoreMaterial(id);
}

// Reads all 16 material IDs slice by slice, derives the solid profile as one minus the background,
// and stores the curves per ID and per material name. The profile goes to m_profiles for the fit,
// the other curves go straight into the result map.
void WriteStatsCmd::computeLayerProfile(int axis, SettingsMap& result)
{
    const int n = m_n[axis];
    const char axisChar = kLayerAxisChars[axis];
    const QString axisName = QString::fromLatin1(kLayerAxisNames[axis]);
    std::array<std::vector<double>, 16> fractions, counts;
    std::array<bool, 16> present{};
    for (int m = 0; m < 16; ++m) {
        fractions[std::size_t(m)].resize(std::size_t(n));
        counts[std::size_t(m)].resize(std::size_t(n));
    }
    for (int i = 0; i < n; ++i) {
        for (int m = 0; m < 16; ++m) {
            fractions[std::size_t(m)][std::size_t(i)] = m_vg->sliceFraction(axisChar, i, m);
            const auto count = static_cast<double>(m_vg->sliceCount(axisChar, i, m));
            counts[std::size_t(m)][std::size_t(i)] = count;
            // One voxel in any layer is enough to mark the ID as present; IDs that never occur get
            // no block in the result.
            if (count >= 1.0)
                present[std::size_t(m)] = true;
        }
    }

    // Starts at 1 and subtracts each background ID. If pore takes 0.7 of a layer and a second pore
    // ID 0.2, the layer's value is 0.1.
    std::vector<double> profile(std::size_t(n), 1.0);
    for (int i = 0; i < n; ++i)
        for (int m = 0; m < 16; ++m)
            if (isBackground(m))
                profile[std::size_t(i)] -= fractions[std::size_t(m)][std::size_t(i)];

    // Equal names form one group, numbered in the order of their first ID.
    QStringList names;
    std::vector<std::vector<int>> groups;
    for (int m = 0; m < 16; ++m) {
        // Written as a negated comparison, so a fraction that is not a number is skipped along
        // with zero.
        if (!(m_vg->volumeFraction(m) > 0.0))
            continue;
        const ConstituentMaterial material = structureMaterial(m);
        QString name;
        // Pores are grouped under one fixed name whatever their own name is, and "Manual" is
        // reported as "Manual1". The grouping compares these final names.
        if (material.materialType == 0)
            name = QStringLiteral("Pore");
        else if (material.solidName == QLatin1String("Manual"))
            name = QStringLiteral("Manual1");
        else
            name = material.solidName;
        const qsizetype k = names.indexOf(name);
        if (k < 0) {
            names << name;
            groups.push_back({m});
        } else {
            // groups and names grow together, so index k refers to the same material in both
            // lists.
            groups[std::size_t(k)].push_back(m);
        }
    }

    const QString one = QStringLiteral("1"), voxel = QStringLiteral("Voxel");
    const QString fractionKey = QStringLiteral(":SolidVolumeFraction") + axisName;
    const QString countKey = QStringLiteral(":VoxelCount") + axisName;
    for (int m = 0; m < 16; ++m) {
        if (!present[std::size_t(m)])
            continue;
        // These blocks carry the ID itself, counted from 0, while the "Material" blocks further
        // down carry the group number, counted from 1. With IDs 0 and 2 sharing a name and ID 1
        // having another, "Material1" sums IDs 0 and 2 and "Material2" holds ID 1.
        const QString block = QStringLiteral("MaterialID%1").arg(m);
        result.put(block + fractionKey, fractions[std::size_t(m)], one);
        result.put(block + countKey, counts[std::size_t(m)], voxel);
    }
    for (std::size_t k = 0; k < groups.size(); ++k) {
        std::vector<double> groupFractions(std::size_t(n), 0.0), groupCounts(std::size_t(n), 0.0);
        for (int m : groups[k]) {
            for (int i = 0; i < n; ++i) {
                groupFractions[std::size_t(i)] += fractions[std::size_t(m)][std::size_t(i)];
                groupCounts[std::size_t(i)] += counts[std::size_t(m)][std::size_t(i)];
            }
        }
        const QString block = QStringLiteral("Material%1").arg(k + 1);
        result.put(block + QStringLiteral(":Name"), names[qsizetype(k)], QString());
        result.put(block + fractionKey, groupFractions, one);
        result.put(block + countKey, groupCounts, voxel);
    }
    m_profiles[std::size_t(axis)] = std::move(profile);
}

// Works in a fixed order: profiles, fits, result entries with the page text, optional structure
// files, plots, result file. A failed structure file ends the run before the result file is
// written.
bool WriteStatsCmd::run()
{
    SettingsMap result;
    QString page;
    m_vg = TS::instance().getVG();
    const VG& vg = *m_vg;
    m_n[0] = vg.nx();
    m_n[1] = vg.ny();
    m_n[2] = vg.nz();
    // The profiles are members and outlive a run; clearing them keeps an axis that is no longer
    // selected from holding old data.
    for (auto& profile : m_profiles)
        profile.clear();
    const double h = TS::instance().getVoxelLength();
    // Extra files go into the result folder by their full path rather than
    // through the process's current folder, which other code relies on.
    const QString folder = getResultFolder();

    for (int a = 0; a < 3; ++a)
        if (directions[std::size_t(a)])
            computeLayerProfile(a, result);
    std::array<ProfileFit, 3> fits;
    for (int a = 0; a < 3; ++a)
        if (directions[std::size_t(a)])
            fits[std::size_t(a)] = fitLayerProfile(m_profiles[std::size_t(a)], method);
    const QString one = QStringLiteral("1"), voxel = QStringLiteral("Voxel");
    for (int a = 0; a < 3; ++a)
        if (directions[std::size_t(a)])
            result.put(QString::fromLatin1(kLayerAxisNames[a]) + QStringLiteral("LayersSVF"),
                       m_profiles[std::size_t(a)], one);

    // The same subtraction as in the layer profiles, taken over the whole volume: a background of
    // 0.88 gives a mean of 0.12. It does not depend on the selected axes.
    double meanSVF = 1.0;
    for (int m = 0; m < 16; ++m)
        if (isBackground(m))
            meanSVF -= vg.volumeFraction(m);
    result.put(QStringLiteral("SVFMeanValue"), meanSVF, one);
    page += QStringLiteral("<h3> Mean SVF: ") + layerNumber(meanSVF) + QStringLiteral("</h3>\n");

    const bool ramps = hasRamps(method);
    for (int a = 0; a < 3; ++a) {
        if (!directions[std::size_t(a)])
            continue;
        const QString axisName = QString::fromLatin1(kLayerAxisNames[a]);
        const ProfileFit& fit = fits[std::size_t(a)];
        page += QStringLiteral("<h3>") + axisName + QStringLiteral("-direction analysis</h3>\n");
        page += layerFormula(fit, method);
        // With slopes the thickness comes from the fit and may be fractional; otherwise it is x4
        // as a layer number counted from 1.
        const double thickness = ramps ? fit.t : double(fit.x4 + 1);
        page += QStringLiteral("Media thickness: ") + layerNumber(thickness) + QStringLiteral(" voxels, ") +
                lengthToHtml(thickness * h) + QStringLiteral("<br>");
        result.put(QStringLiteral("Thickness") + axisName, thickness, voxel);
        if (ramps) {
            // Each surface zone ends halfway along its slope. With n = 100, x1 = 0, x2 = 4, x3 =
            // 94 and x4 = 99 the inlet is 2 voxels and the outlet 100 - 96.5 = 3.5 voxels.
            const double inlet = (fit.x1 + fit.x2) / 2.0;
            const double outlet = m_n[a] - (fit.x3 + fit.x4) / 2.0;
            page += QStringLiteral("Surface thickness: Inlet-") + layerNumber(inlet) + QStringLiteral(" voxels, ") +
                    lengthToHtml(inlet * h) + QStringLiteral("; Outlet-") + layerNumber(outlet) +
                    QStringLiteral(" voxels, ") + lengthToHtml(outlet * h) + QStringLiteral("<br>");
            result.put(QStringLiteral("Inlet") + axisName, inlet, voxel);
            result.put(QStringLiteral("Outlet") + axisName, outlet, voxel);
            if (writeFile) {
                if (!writeInletOutlet(a, inlet, outlet, folder, h))
                    return false;
                result.put(QStringLiteral("StructureFile"), QStringLiteral("geometry.tst"), QString());
            }
        }
        // Corner points of the fitted line, as layer numbers from 1. This list and the levels
        // below must have equal length, because writePlots draws them as x and y of one curve.
        const std::vector<double> layers =
            ramps ? std::vector<double>{double(fit.x1 + 1), double(fit.x2 + 1), double(fit.x3 + 1), double(fit.x4 + 1)}
                  : std::vector<double>{double(fit.x2 + 1), double(fit.x3 + 1)};
        // The outer corners of the slopes lie at zero; without slopes only the two ends of the
        // middle piece remain.
        const std::vector<double> levels =
            ramps ? std::vector<double>{0.0, fit.y2, fit.y3, 0.0} : std::vector<double>{fit.y2, fit.y3};
        // Not to be confused with the measured profile, whose key has the axis in front: "LayersX"
        // holds corners, "XLayersSVF" one value per layer.
        result.put(QStringLiteral("Layers") + axisName, layers, voxel);
        result.put(QStringLiteral("SVF") + axisName, levels, QString());
    }

    // Skipped when extra files were requested, since the folder may then hold the two structure
    // files.
    if (!writeFile)
        clearResultFolder();

    SettingsMap postProcessing;
    writePlots(result, postProcessing, h);
    return writeResultFileFull(result, nullptr, &postProcessing, page);
}

// Builds a second grid of the same size in which the surface zones have their own IDs, then writes
// it and the unchanged structure. Needs m_vg and m_n from run().
bool WriteStatsCmd::writeInletOutlet(int axis, double inlet, double outlet, const QString& folder, double h)
{
    const VG& vg = *m_vg;
    const int nx = m_n[0], ny = m_n[1], nz = m_n[2];
    auto zones = std::make_unique<VG>();
    zones->resize(nx, ny, nz);
    // Both limits are whole layers, the first exclusive and the second inclusive. For 100 layers,
    // inlet 2 marks layers 0 and 1; outlet 3.5 gives 95.5, rounded to 96, and marks layers 96 to
    // 99.
    const double inletEnd = std::round(inlet);
    const double outletStart = std::round(m_n[axis] - 1 - outlet);
    for (int x = 0; x < nx; ++x) {
        for (int y = 0; y < ny; ++y) {
            for (int z = 0; z < nz; ++z) {
                const int c = axis == 0 ? x : axis == 1 ? y : z;
                const bool solid = vg.get(x, y, z) != 0;
                // Surface zones get 3 where the structure's ID is nonzero and 2 elsewhere. Between
                // them nonzero voxels get 1, and the rest keep the value the grid has after
                // resize.
                if (c < inletEnd || c >= outletStart)
                    zones->set(x, y, z, solid ? 3 : 2);
                else if (solid)
                    zones->set(x, y, z, 1);
            }
        }
    }
    const QString zonesPath = folder + QStringLiteral("/InletOutlet.tst");
    const QString geometryPath = folder + QStringLiteral("/geometry.tst");
    // A missing zone file would go unnoticed behind a successful run.
    for (const auto& [grid, path] : {std::pair<const VG*, QString>{zones.get(), zonesPath}, {&vg, geometryPath}}) {
        VolumeFileTST file(path);
        // The first failure ends the loop, so the structure is not written when the zone file
        // fails.
        if (!file.writeStructure(*grid, h)) {
            m_errorMessage = QStringLiteral("Error while writing file '") + path + QStringLiteral("'.");
            return false;
        }
    }
    return true;
}

// Describes three plots per selected axis: the profile with its fit, the curves per material name
// and the curves per ID.
void WriteStatsCmd::writePlots(SettingsMap& result, SettingsMap& plots, double h)
{
    int selected = 0;
    for (bool d : directions)
        selected += d ? 1 : 0;
    if (selected == 0)
        return;
    // Must match the three begin() calls per axis below.
    plots.put(QStringLiteral("Plots:NumberOfPlots"), 3 * selected, QString());
    const bool ramps = hasRamps(method);
    int plot = 0;
    for (int a = 0; a < 3; ++a) {
        if (!directions[std::size_t(a)])
            continue;
        const QString axisName = QString::fromLatin1(kLayerAxisNames[a]);
        const std::vector<double>& profile = m_profiles[std::size_t(a)];
        double f = 1.0;
        // The unit is chosen from the full extent along the axis, and f converts lengths to it;
        // every x value below is multiplied by the same h * f so that the curves line up.
        const QString unit = lengthUnit(h * double(profile.size()), f);
        std::vector<double> positions(profile.size());
        for (std::size_t i = 0; i < profile.size(); ++i)
            positions[i] = double(i + 1) * h * f;

        // Numbers the plots through across all axes, so the second selected axis starts at Plot4,
        // and returns the key prefix for its graphs. The number of graphs is stored up front and
        // has to equal the graph() calls that follow.
        auto begin = [&](const QString& group, int graphs) {
            const QString p = QStringLiteral("Plots:Plot%1:").arg(++plot);
            plots.put(p + QStringLiteral("PlotGroup"), group, QString());
            plots.put(p + QStringLiteral("PlotTitle"), axisName + QStringLiteral("-Dir"), QString());
            plots.put(p + QStringLiteral("XAxisLabel"), axisName + QStringLiteral("-Layers"), QString());
            plots.put(p + QStringLiteral("YAxisLabel"), QStringLiteral("SVF"), QString());
            plots.put(p + QStringLiteral("XAxisUnit"), unit, QString());
            plots.put(p + QStringLiteral("YAxisUnit"), QStringLiteral("1"), QString());
            plots.put(p + QStringLiteral("XAxisRange"), QStringLiteral("Auto"), QString());
            plots.put(p + QStringLiteral("YAxisRange"), QStringLiteral("Auto"), QString());
            plots.put(p + QStringLiteral("XAxisMinValue"), 0, QString());
            plots.put(p + QStringLiteral("XAxisMaxValue"), 1, QString());
            plots.put(p + QStringLiteral("YAxisMinValue"), 0, QString());
            plots.put(p + QStringLiteral("YAxisMaxValue"), 1, QString());
            plots.put(p + QStringLiteral("NumberOfGraphs"), graphs, QString());
            return p;
        };
        auto graph = [&](const QString& p, int k, const QString& title, const std::vector<double>& x,
                         const std::vector<double>& y) {
            const QString g = p + QStringLiteral("Graph%1:").arg(k);
            plots.put(g + QStringLiteral("DrawStyle"), QStringLiteral("Lines"), QString());
            plots.put(g + QStringLiteral("GraphTitle"), title, QString());
            plots.put(g + QStringLiteral("XValues"), x, QString());
            plots.put(g + QStringLiteral("YValues"), y, QString());
        };

        // The fitted polyline as the result map holds it.
        std::vector<double> layerX = result.getDoubleVector(QStringLiteral("Layers") + axisName);
        for (double& x : layerX)
            x *= h * f;
        const std::vector<double> layerY = result.getDoubleVector(QStringLiteral("SVF") + axisName);
        QString p = begin(QStringLiteral("Approximation"), ramps ? 3 : 2);
        graph(p, 1, QStringLiteral("Layers SVF"), positions, profile);
        graph(p, 2, QStringLiteral("Estimated SVF"), layerX, layerY);
        // Draws the thickness as a level line between the midpoints of the two slopes, at the mean
        // of the four corner levels. Corners at layers 1, 5, 95 and 100 give a line from 3 to
        // 97.5, and levels 0, 0.2, 0.2, 0 put it at 0.1.
        if (ramps && layerX.size() == 4 && layerY.size() == 4) {
            const double level = (layerY[0] + layerY[1] + layerY[2] + layerY[3]) / 4.0;
            graph(p, 3, QStringLiteral("Thickness"), {(layerX[0] + layerX[1]) / 2.0, (layerX[2] + layerX[3]) / 2.0},
                  {level, level});
        }

        const QString fractionKey = QStringLiteral(":SolidVolumeFraction") + axisName;
        QStringList groups, ids;
        // Group numbers run from 1 to at most 16, one per material ID in the extreme case.
        for (int k = 1; k <= 16; ++k)
            if (result.contains(QStringLiteral("Material%1:Name").arg(k)))
                groups << QStringLiteral("Material%1").arg(k);
        for (int m = 0; m < 16; ++m)
            if (result.contains(QStringLiteral("MaterialID%1").arg(m) + fractionKey))
                ids << QStringLiteral("MaterialID%1").arg(m);
        p = begin(QStringLiteral("Material"), int(groups.size()));
        for (qsizetype k = 0; k < groups.size(); ++k)
            graph(p, int(k + 1), result.getString(groups[k] + QStringLiteral(":Name")), positions,
                  result.getDoubleVector(groups[k] + fractionKey));
        p = begin(QStringLiteral("Material ID"), int(ids.size()));
        // mid(10) cuts off the ten letters of "MaterialID" and leaves the number for the title.
        for (qsizetype k = 0; k < ids.size(); ++k)
            graph(p, int(k + 1), QStringLiteral("MaterialID ") + ids[k].mid(10), positions,
                  result.getDoubleVector(ids[k] + fractionKey));
    }
}

}  // namespace tessaro
