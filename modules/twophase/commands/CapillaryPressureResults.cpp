/*
 * Turns the steps of a capillary pressure run into a result file, a report page, a plot, structure
 * files per step and a two-image float volume. recordStep appends a step to five parallel lists,
 * stores them in m_results and passes that map to completeRun, which has postProcess build plot
 * and page before the file is written. postProcess and reportText read the values back from the
 * map they are given, not from the member lists. Beyond that map they depend on the display
 * settings and the contact angle mode, which must be set before a curve is processed.
 */
#include "modules/twophase/commands/CapillaryPressureCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/text/TextFormat.h"
#include "core/TSTufLib/TufFile.h"
#include "modules/twophase/commands/ValueChoices.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tessaro {

namespace {

// Keeps six significant digits: 0.1234567 becomes 0.123457, 1234567 becomes 1.23457e+06, and an
// infinite pressure prints as inf.
QString capillaryG6(double value)
{
    return QString::number(value, 'g', 6);
}

// Narrows to float and writes the raw bytes in the machine's own byte order. The path serves only
// the error text.
void writeFloat(std::FILE* file, double value, const QString& path)
{
    const float v = static_cast<float>(value);
    if (std::fwrite(&v, sizeof v, 1, file) != 1)
        throw FileWriteError(QStringLiteral("Error while writing file '") + path + QStringLiteral("'."));
}

}  // namespace

// ---- post-processing of a stored curve ----

bool CapillaryPressureCmd::readPostProcessingParameters(SettingsMap& map)
{
    // Keys and value types have to match writePostProcessingParameters; a key that is not found
    // falls back to the default given here, such as 0 for GraphType.
    setPostProcessingFile(map.getString(keys::PostProcessingFile, QString()));
    m_graphType = map.getInt(QStringLiteral("GraphType"), 0);
    m_phaseSelection = map.getString(QStringLiteral("PhaseSelection"), QString());
    m_pressureUnit = map.getString(QStringLiteral("PressureUnit"), QString());
    m_saturationUnit = map.getString(QStringLiteral("SaturationUnit"), QString());
    return true;
}

bool CapillaryPressureCmd::writePostProcessingParameters(SettingsMap& map)
{
    map.put(keys::PostProcessingFile, getPostProcessingFile());
    map.put(QStringLiteral("GraphType"), m_graphType);
    map.put(QStringLiteral("PhaseSelection"), m_phaseSelection);
    map.put(QStringLiteral("PressureUnit"), m_pressureUnit);
    map.put(QStringLiteral("SaturationUnit"), m_saturationUnit);
    return true;
}

// Builds the report page from the unconverted results, then the plot from converted copies.
// resultMap is only read, so it keeps the stored non-wetting saturations and pascals whatever
// units the plot uses.
bool CapillaryPressureCmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage)
{
    infoPage = reportText(resultMap);
    const std::vector<double> allSaturations = resultMap.getDoubleVector(keys::Saturation);
    const std::vector<double> allPressures = resultMap.getDoubleVector(keys::Pressure);
    const ValueChoices phase = phaseChoices();
    const ValueChoices pressureUnits = pressureUnitChoices();
    const ValueChoices saturationUnits = saturationUnitChoices();
    std::vector<double> saturations;
    std::vector<double> pressures;
    // Points are pairs, so the shorter list sets the limit; if either list is empty the plot gets
    // no points.
    const std::size_t n = std::min(allSaturations.size(), allPressures.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A step without an interface has an infinite pressure: no point.
        if (allPressures[i] == std::numeric_limits<double>::infinity())
            continue;
        // The phase choice is applied first because it works on the stored fraction; the
        // saturation unit then converts its result. Both lists grow in the same pass, which keeps
        // each saturation next to its pressure.
        saturations.push_back(saturationUnits.convert(m_saturationUnit, phase.convert(m_phaseSelection, allSaturations[i])));
        pressures.push_back(pressureUnits.convert(m_pressureUnit, allPressures[i]));
    }

    const QString saturationLabel = QStringLiteral("Saturation (") + m_phaseSelection + QLatin1Char(')');
    const QString pressureLabel = QStringLiteral("Pressure");
    const QString saturationUnit = saturationUnits.label(m_saturationUnit);
    const QString pressureUnit = pressureUnits.label(m_pressureUnit);
    // GraphType 0 puts saturation on the x axis, any other value swaps the axes. Labels, units and
    // value lists below all test this one flag, so a new graph type has to be handled in all of
    // them.
    const bool saturationOnX = m_graphType == 0;

    SettingsMap& plots = postProcessingMap;
    plots.put(QStringLiteral("Parameters:GraphType"), m_graphType);
    plots.put(QStringLiteral("Parameters:PhaseSelection"), m_phaseSelection);
    plots.put(QStringLiteral("Parameters:PressureUnit"), m_pressureUnit);
    plots.put(QStringLiteral("Parameters:SaturationUnit"), m_saturationUnit);
    plots.put(QStringLiteral("Plots:NumberOfPlots"), 1);
    // The entries up to the pop of the same name describe the single plot announced in
    // NumberOfPlots, so push and pop must stay paired.
    plots.push(QStringLiteral("Plots:Plot1"));
    plots.put(QStringLiteral("PlotGroup"), QStringLiteral("Pressure-Saturation"));
    plots.put(QStringLiteral("PlotTitle"), QStringLiteral("Pressure-Saturation"));
    plots.put(QStringLiteral("XAxisLabel"), saturationOnX ? saturationLabel : pressureLabel);
    plots.put(QStringLiteral("YAxisLabel"), saturationOnX ? pressureLabel : saturationLabel);
    plots.put(QStringLiteral("XAxisUnit"), saturationOnX ? saturationUnit : pressureUnit);
    plots.put(QStringLiteral("YAxisUnit"), saturationOnX ? pressureUnit : saturationUnit);
    plots.put(QStringLiteral("XAxisRange"), QStringLiteral("Auto"));
    plots.put(QStringLiteral("YAxisRange"), QStringLiteral("Auto"));
    plots.put(QStringLiteral("XAxisMinValue"), 0);
    plots.put(QStringLiteral("XAxisMaxValue"), 1000);
    plots.put(QStringLiteral("YAxisMinValue"), 0);
    plots.put(QStringLiteral("YAxisMaxValue"), 1000);
    plots.put(QStringLiteral("NumberOfGraphs"), 1);
    plots.put(QStringLiteral("Graph1:DrawStyle"), QStringLiteral("LinesPoints"));
    plots.put(QStringLiteral("Graph1:GraphTitle"), QStringLiteral("None"));
    plots.put(QStringLiteral("Graph1:XValues"), saturationOnX ? saturations : pressures);
    plots.put(QStringLiteral("Graph1:YValues"), saturationOnX ? pressures : saturations);
    plots.pop(QStringLiteral("Plots:Plot1"));
    return true;
}

// Collects the table as one flat list of cells, header first and then row by row, and puts the
// contact angle warning, if there is one, in front. Steps with an infinite pressure, which the
// plot leaves out, still get a row here.
QString CapillaryPressureCmd::reportText(SettingsMap& results) const
{
    const std::vector<double> radius = results.getDoubleVector(keys::Radius);
    const std::vector<double> saturation = results.getDoubleVector(keys::Saturation);
    const std::vector<double> pressure = results.getDoubleVector(keys::Pressure);
    const std::vector<double> curvature = results.getDoubleVector(keys::Curvature);
    // One radius column makes sense only with a constant angle here; the flag must steer header,
    // rows and column count alike, or the cells shift into wrong columns.
    const bool withRadius = m_contactAngleMode == ConstantAngle;
    QStringList cells{QStringLiteral("Saturation (NWP)"), QStringLiteral("Saturation (WP)")};
    if (withRadius)
        cells << QStringLiteral("Pore Radius [m]");
    cells << QStringLiteral("Mean Curvature [1/m]") << QStringLiteral("Capillary Pressure [Pa]");
    // The radius list sets the number of rows. A shorter companion list yields 0 for its missing
    // entries instead of being read past its end.
    const auto at = [](const std::vector<double>& list, std::size_t i) { return i < list.size() ? list[i] : 0.0; };
    for (std::size_t i = 0; i < radius.size(); ++i) {
        const double s = at(saturation, i);
        cells << capillaryG6(s) << capillaryG6(1.0 - s);
        if (withRadius)
            cells << capillaryG6(radius[i]);
        cells << capillaryG6(at(curvature, i)) << capillaryG6(at(pressure, i));
    }
    // Must equal the number of cells added per row. With three steps and the radius column there
    // are 4 rows of 5, so 20 cells.
    const int columns = withRadius ? 5 : 4;
    return multipleContactAngleWarning(results)
           + makeHtmlTable(static_cast<int>(radius.size()) + 1, columns, cells, false, 1, 5);
}

// Returns the warning text, or an empty string when the mode is not MultipleSchulz, when no chord
// length or radius is stored, or when the geometry passes the test below.
QString CapillaryPressureCmd::multipleContactAngleWarning(SettingsMap& results) const
{
    if (m_contactAngleMode != MultipleSchulz || !results.contains(keys::MediumChordLength))
        return QString();
    const std::vector<double> radii = results.getDoubleVector(keys::RadiusVoxel);
    if (radii.empty())
        return QString();
    const double chord = results.getDouble(keys::MediumChordLength);
    const double largest = *std::max_element(radii.begin(), radii.end());
    // Starts from the first record, so m_contactAngles must not be empty in this mode. The largest
    // angle is the strictest case, because 1 - cos(theta) grows with theta.
    double theta = m_contactAngles[0].angle.contactAngle();
    for (const ContactAngleRecord& record : m_contactAngles)
        theta = std::max(theta, record.angle.contactAngle());
    // Compares radius * (1 - cos(theta)) with the chord length, using the largest pore radius in
    // voxels. With radius 10 and theta 60 degrees the left side is 5: a chord of 6 passes, a chord
    // of 4 gives the warning.
    if (largest - largest * std::cos(theta * 3.1415926 / 180.0) <= chord)
        return QString();
    return QStringLiteral(
        "<b>Warning</b>: The multiple contact angle method requires that the ratio between pore diameter and "
        "structure diameter does not become too large. In detail, Diameter(pore)/Diameter(structure) should always "
        "be smaller than 2*cos(theta)/(1-cos(theta)), where theta is the wetting phase contact angle. For the "
        "current geometry, this requirement is not met and the solution may contain numerical artifacts.<br>");
}

// ---- what a run leaves on disk ----

bool CapillaryPressureCmd::recordStep(double radiusMetres, double radiusVoxels, double pressure, double saturation,
                                      double curvature)
{
    // The five lists must grow together, since an index stands for the same step in all of them.
    m_radiusMetres.push_back(radiusMetres);
    m_radiusVoxels.push_back(radiusVoxels);
    m_pressures.push_back(pressure);
    m_saturations.push_back(saturation);
    m_curvatures.push_back(curvature);
    // Stores the whole lists again, not just the new entry, so the result file written at the end
    // of this call holds every step recorded so far.
    m_results.put(keys::Radius, m_radiusMetres, QStringLiteral("m"));
    m_results.put(keys::RadiusVoxel, m_radiusVoxels, QStringLiteral("vox"));
    m_results.put(keys::Saturation, m_saturations, QStringLiteral("1"));
    m_results.put(keys::Pressure, m_pressures, QStringLiteral("Pa"));
    m_results.put(keys::Curvature, m_curvatures, QStringLiteral("1/m"));
    return completeRun(m_results, true);
}

// Writes a bare result file for an unfinished run. Otherwise postProcess fills the plots and the
// page first, and both go into the full file.
bool CapillaryPressureCmd::completeRun(SettingsMap& results, bool finished)
{
    if (!finished)
        return writeResultFile(results, QStringLiteral("unfinished run"));
    SettingsMap plots;
    QString page;
    postProcess(results, plots, page);
    SettingsMap extra;
    return writeResultFileFull(results, &extra, &plots, page);
}

// Writes the fluid distribution of one step and returns its data hash, which the caller can hand
// back as previousHash for the next step. A failed write throws, so a returned new hash means that
// the file was written.
std::uint32_t CapillaryPressureCmd::writeStepStructure(const QString& prefix, double radius, const VG& structure,
                                                       const VG& phases, const std::array<unsigned, 4>& ids,
                                                       std::uint32_t previousHash)
{
    // The radius is padded to six characters, so 12.5 gives "_r0012.5.tst" and names with the same
    // prefix sort by radius up to 9999.9.
    const QString fileName =
        prefix + QStringLiteral("_r%1.tst").arg(radius, 6, 'f', 1, QLatin1Char('0'));
    VG grid;
    grid.resize(structure.nx(), structure.ny(), structure.nz());
    for (int z = 0; z < structure.nz(); ++z)
        for (int y = 0; y < structure.ny(); ++y)
            for (int x = 0; x < structure.nx(); ++x) {
                // Code 0 keeps the structure's own ID, except that the merged fluid becomes 0.
                // Codes 1 to 4 pick ids[0] to ids[3], and higher codes keep the structure's ID.
                // phases is read with the extents of structure, so both need the same size.
                const unsigned code = phases.get(x, y, z);
                unsigned char value = structure.get(x, y, z);
                if (code == 0) {
                    if (value == m_mergedFluidID)
                        value = 0;
                } else if (code <= 4) {
                    value = static_cast<unsigned char>(ids[code - 1]);
                }
                grid.set(x, y, z, value);
            }
    const std::uint32_t hash = grid.dataHash();
    // Skips an unchanged step before the material table is built.
    if (hash == previousHash && m_writeChangedOnly)
        return previousHash;

    std::array<ConstituentMaterial, 16> table;
    const std::vector<ConstituentMaterial> current = TS::instance().getConstituentMaterials();
    for (std::size_t i = 0; i < table.size() && i < current.size(); ++i)
        table[i] = current[i];
    // An ID outside the 16 table entries gives null, and the callers below then leave the table as
    // it is.
    const auto entry = [&table](unsigned id) -> ConstituentMaterial* {
        return id < table.size() ? &table[id] : nullptr;
    };
    ConstituentMaterial nonWetting;
    nonWetting.makeFluid(m_nonWettingFluidName);
    nonWetting.information = QStringLiteral("Non-Wetting Phase");
    ConstituentMaterial wetting;
    wetting.makeFluid(m_wettingFluidName);
    wetting.information = QStringLiteral("Wetting Phase");
    ConstituentMaterial residualNonWetting = nonWetting;
    residualNonWetting.information = QStringLiteral("Residual Non-Wetting Phase");
    ConstituentMaterial residualWetting = wetting;
    residualWetting.information = QStringLiteral("Residual Wetting Phase");
    // Codes 3 and 4 swap their residual meaning with the direction: code 3 is residual non-wetting
    // in an imbibition and residual wetting otherwise. The prefix must match this exact text.
    const bool imbibition = prefix == QLatin1String("Imbibition");
    const std::array<const ConstituentMaterial*, 4> roles{
        &nonWetting, &wetting, imbibition ? &residualNonWetting : &residualWetting,
        imbibition ? &residualWetting : &residualNonWetting};
    // If two codes share an ID, the later role overwrites the earlier one.
    for (std::size_t i = 0; i < 4; ++i)
        if (ConstituentMaterial* target = entry(ids[i]))
            *target = *roles[i];
    // Runs after the roles, so closed pores win if their ID equals that of a fluid.
    if (m_closedPorosity)
        if (ConstituentMaterial* target = entry(static_cast<unsigned>(m_closedPoreID))) {
            target->setPore();
            target->information = QStringLiteral("Closed Pores");
        }

    VolumeFileTST file(fileName);
    file.setConstituentMaterials(table);
    if (!file.writeStructure(grid, TS::instance().getVoxelLength()))
        throw FileWriteError(QStringLiteral("Could not write the step structure file '") + fileName
                             + QStringLiteral("'."));
    return hash;
}

void CapillaryPressureCmd::writeSaturationState(const VGT<short>& firstStep, const VG& grid,
                                                const std::vector<double>& pressures,
                                                const std::vector<double>& saturations, bool drainage)
{
    const QString path = getResultName() + QStringLiteral(".pas");
    const double voxelLength = TS::instance().getVoxelLength();
    SettingsMap header;
    header.put(QStringLiteral("Nx"), grid.nx());
    header.put(QStringLiteral("Ny"), grid.ny());
    header.put(QStringLiteral("Nz"), grid.nz());
    header.put(QStringLiteral("VoxelLength"), voxelLength);
    header.put(QStringLiteral("NumberOfImages"), 2);
    header.put(QStringLiteral("NamesOfImages"), QStringLiteral("Pressure,Saturation (NWP)"));
    header.put(QStringLiteral("EntriesOfImages"), QStringLiteral("1,1"));
    header.put(QStringLiteral("Image1:Names"), QStringLiteral("Pressure"));
    header.put(QStringLiteral("Image1:Types"), QStringLiteral("float"));
    header.put(QStringLiteral("Image1:Grids"), QStringLiteral("center"));
    header.put(QStringLiteral("Image1:Units"), QStringLiteral("Pa"));
    header.put(QStringLiteral("Image2:Names"), QStringLiteral("Saturation (NWP)"));
    header.put(QStringLiteral("Image2:Types"), QStringLiteral("float"));
    header.put(QStringLiteral("Image2:Grids"), QStringLiteral("center"));
    header.put(QStringLiteral("Image2:Units"), QStringLiteral("1"));

    TufFile tuf(path);
    tuf.setHeader(header);
    std::FILE* file = tuf.openTyped(TufFile::writeMode, "PAS1");
    if (!file)
        throw CmdError(QStringLiteral("Could not open '") + path + QStringLiteral("' for writing"));
    // Never reached in a drainage: the pressure of a half-voxel radius.
    const double unreachedPressure = drainage ? youngLaplacePressure(0.5 * voxelLength) : 0.0;
    // Default for voxels that no step reached: full of non-wetting phase in a drainage, free of it
    // otherwise.
    const double unreachedSaturation = drainage ? 1.0 : 0.0;
    // A step outside the list falls back to the value already chosen for the voxel.
    const auto stepValue = [](const std::vector<double>& list, short step, double otherwise) {
        return step >= 0 && static_cast<std::size_t>(step) < list.size() ? list[static_cast<std::size_t>(step)]
                                                                         : otherwise;
    };
    // The images follow one another, pressure first, with x running fastest; this order has to
    // agree with the image numbers in the header.
    for (int image = 0; image < 2; ++image)
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x) {
                    double value = image == 0 ? unreachedPressure : unreachedSaturation;
                    // Non-zero voxels get pressure 0 and saturation 1 unless a step is stored for
                    // them. Step 3, for instance, then replaces these with pressures[3] and
                    // saturations[3].
                    if (grid.get(x, y, z) != 0)
                        value = image == 0 ? 0.0 : 1.0;
                    const short step = firstStep.get(x, y, z);
                    if (step != -1)
                        value = stepValue(image == 0 ? pressures : saturations, step, value);
                    writeFloat(file, value, path);
                }
    if (!tuf.close())
        throw FileWriteError(QString::fromStdString(tuf.getErrorMessage()));
}

}  // namespace tessaro
