/*
 * Stores strain and stress averages per load step in a nested settings map, then reads such a map
 * back to build an HTML report and a second map that describes a curve plot. The two halves meet
 * only in the map, so they must agree on the key names, which depend on the deformation type, on
 * the numbered step blocks and on the units: strain as a fraction, stress in GPa. The report
 * scales to the units asked for while reading and leaves the stored numbers alone. Both halves
 * move through the map with push and pop, and each push has to be undone before the next step or
 * the caller goes on.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "modules/elasticity/reports/TensivarReportDetail.h"
#include "structure/grid/VG.h"
#include "structure/materials/MechanicalPropertiesTable.h"
#include "structure/materials/elasticity/TensorReportUtils.h"
#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

namespace {

using detail::doubleValue;
using detail::doubleVector;

// The six key names of the strain and stress triples.
struct AverageKeys
{
    explicit AverageKeys(const QString& deformationType)
    {
        // Any text other than exactly "Large" selects the small-deformation keys. Storing and
        // reporting must be given the same type, or the report looks for keys that were not
        // written.
        const bool large = deformationType == QLatin1String("Large");
        strain = large ? "Strain:AverageGreenLagrange" : "Strain:Average";
        strainVonMises = large ? "Strain:AverageVonMisesGreenLagrange" : "Strain:AverageVonMises";
        strainHydrostatic = large ? "Strain:AverageHydrostaticGreenLagrange" : "Strain:AverageHydrostatic";
        stress = large ? "Stress:AverageSecondPK" : "Stress:Average";
        stressVonMises = large ? "Stress:AverageVonMisesSecondPK" : "Stress:AverageVonMises";
        stressHydrostatic = large ? "Stress:AverageHydrostaticSecondPK" : "Stress:AverageHydrostatic";
    }
    QString strain, strainVonMises, strainHydrostatic, stress, stressVonMises, stressHydrostatic;
};

// Gives the values of step s, or an empty list when the solver data has fewer steps. The result is
// a reference, so the empty list is static to outlive the call, and the lists passed in must
// outlive the use of the result.
const std::vector<double>& stepEntry(const std::vector<std::vector<double>>& lists, std::size_t s)
{
    static const std::vector<double> none;
    return s < lists.size() ? lists[s] : none;
}

// The components of an averaged tensor and its von Mises and hydrostatic
// values, the last two of the list.
struct Split
{
    std::vector<double> components;
    double vonMises = 0.0;
    double hydrostatic = 0.0;
};

Split split(std::vector<double> values)
{
    // Zeros are appended before anything is taken off the end, so an empty entry becomes six zero
    // components with zero von Mises and hydrostatic values, and the calls to back and pop_back
    // below have something to work on.
    if (values.size() < 8)
        values.resize(8, 0.0);
    Split s;
    // The hydrostatic value is last and von Mises second to last, so the order of these removals
    // matters. What remains is the tensor: 8 values leave 6 components.
    s.hydrostatic = values.back();
    values.pop_back();
    s.vonMises = values.back();
    values.pop_back();
    s.components = std::move(values);
    return s;
}

// Only lengthens the list; one that already has n or more values comes back unchanged.
std::vector<double> padded(std::vector<double> values, std::size_t n)
{
    if (values.size() < n)
        values.resize(n, 0.0);
    return values;
}

// The material's current law; a default law when it has none.
MaterialLaw currentLaw(const MechanicalProperties& properties)
{
    const int i = properties.currentIndex();
    if (i >= 0 && i < properties.count())
        return properties.entry(i);
    return MaterialLaw();
}

// A missing key gives an empty string rather than no cell, which keeps the row at its full width.
QString stringValue(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getString(key) : QString();
}

// Names the block of one material. Writing and looking up both go through here, so a change of
// format stays consistent between them.
QString materialBlock(int id)
{
    return QStringLiteral("Material") + zeroPaddedNumber(id, 2);
}

}  // namespace

// Writes at the map's current level and returns to that level. A time series gets one StepN block
// per entry of stepTimes; in other modes a single step is written directly, without a block, and
// stepTimes is not read. The value lists are indexed by step, and entries they lack are stored as
// zeros.
void WriteTensivarResults::storeAverageStrainStress(
    SettingsMap& map, const QString& timeStepMode, const QString& deformationType,
    const std::vector<double>& stepTimes, const QString& deformedGeometry, const QString& fieldFileBase,
    const std::vector<std::vector<double>>& strains, const std::vector<std::vector<double>>& displacementGradients,
    const std::vector<std::vector<double>>& stresses, const std::vector<std::vector<double>>& firstPKStresses,
    const std::vector<std::vector<double>>& cauchyStresses, const std::vector<double>& temperatureChanges,
    const MechanicalPropertiesTable& properties, const std::vector<std::vector<std::vector<double>>>& innerVariables,
    const QString& loadCoordinateSystem) const
{
    const AverageKeys keys(deformationType);
    const bool large = deformationType == QLatin1String("Large");
    const bool series = timeStepMode == QLatin1String("TimeSeries");
    // Formats a scalar with at most map.precision significant digits.
    const auto text = [&](double v) { return QString::number(v, 'g', map.precision); };
    // May be null; the material loop below then skips all inner variables.
    const VG* grid = StructureHost::current().getVG();

    map.put(QStringLiteral("LoadCoordinateSystem"), loadCoordinateSystem, QString());
    const std::size_t steps = series ? stepTimes.size() : 1;
    for (std::size_t s = 0; s < steps; ++s) {
        if (series) {
            // Everything up to the matching pop lands in this block. The numbers must start at 0
            // and have no gaps, because the report stops at the first StepN it cannot find.
            map.push(QStringLiteral("Step") + QString::number(s));
            map.put(QStringLiteral("Time"), stepTimes[s], QStringLiteral("s"));
        }
        map.put(QStringLiteral("TemperatureChange"), text(s < temperatureChanges.size() ? temperatureChanges[s] : 0.0),
                QStringLiteral("K"));
        // The list carries the tensor followed by its two scalar values; they are stored under
        // three keys because the report reads each one separately.
        const Split strain = split(stepEntry(strains, s));
        map.put(keys.strain, strain.components, QStringLiteral("1"));
        map.put(keys.strainVonMises, text(strain.vonMises), QStringLiteral("1"));
        map.put(keys.strainHydrostatic, text(strain.hydrostatic), QStringLiteral("1"));
        const Split stress = split(stepEntry(stresses, s));
        map.put(keys.stress, stress.components, QStringLiteral("GPa"));
        map.put(keys.stressVonMises, text(stress.vonMises), QStringLiteral("GPa"));
        map.put(keys.stressHydrostatic, text(stress.hydrostatic), QStringLiteral("GPa"));
        // These tensors have a meaning of their own only at large deformation, and the report asks
        // for their keys only in that case.
        if (large) {
            // This tensor is unsymmetric and comes without von Mises and hydrostatic values, so it
            // is filled up to nine components instead of being split.
            map.put(QStringLiteral("Strain:AverageDisplacementGradient"),
                    padded(stepEntry(displacementGradients, s), 9), QStringLiteral("1"));
            const Split cauchy = split(stepEntry(cauchyStresses, s));
            map.put(QStringLiteral("Stress:AverageCauchy"), cauchy.components, QStringLiteral("GPa"));
            map.put(QStringLiteral("Stress:AverageVonMisesCauchy"), cauchy.vonMises, QStringLiteral("GPa"));
            map.put(QStringLiteral("Stress:AverageHydrostaticCauchy"), cauchy.hydrostatic, QStringLiteral("GPa"));
            // Padding first ensures that the transpose below receives a full tensor even when the
            // step has no data.
            const std::vector<double> firstPK = padded(stepEntry(firstPKStresses, s), 9);
            map.put(QStringLiteral("Stress:AverageFirstPK"), firstPK, QStringLiteral("GPa"));
            // The nominal stress is the transpose of the first Piola-Kirchhoff stress, so it is
            // derived here instead of being passed in.
            map.put(QStringLiteral("Stress:Nominal"), transposeTensor9(firstPK), QStringLiteral("GPa"));
        }
        if (!series) {
            map.put(QStringLiteral("DeformedGeometry"), deformedGeometry, QString());
            map.put(QStringLiteral("TensivarSolution"), fieldFileBase + QStringLiteral(".zur"), QString());
            map.put(QStringLiteral("RuduraZuveraduDef"), fieldFileBase + QStringLiteral("_deformed.zur"), QString());
        } else if (s >= 1) {
            // Step 0 is the unloaded start state; step s has the solver's files s - 1.
            const QString index = QStringLiteral("_") + QString::number(s - 1);
            QString geometry = deformedGeometry;
            // Puts the index before a four-character ending such as a dot and three letters: for
            // step 3, "cell.abc" has 8 characters, the index goes in at position 4 and the name
            // becomes "cell_2.abc". The lower bound of 0 handles names shorter than four
            // characters, where the index goes to the front.
            geometry.insert(std::max<qsizetype>(geometry.size() - 4, 0), index);
            map.put(QStringLiteral("DeformedGeometry"), geometry, QString());
            map.put(QStringLiteral("TensivarSolution"), fieldFileBase + index + QStringLiteral(".zur"), QString());
            map.put(QStringLiteral("RuduraZuveraduDef"), fieldFileBase + index + QStringLiteral("_deformed.zur"),
                    QString());
        }
        for (int m = 0; m < MechanicalPropertiesTable::materialCount; ++m) {
            // A material that fills no voxel has no averages to report. The null test has to come
            // first.
            if (!grid || grid->voxelCount(m) == 0)
                continue;
            const MaterialLaw law = currentLaw(properties[m]);
            // Only a UMAT law with named inner variables gets a block, so the presence of the
            // block is what tells the report to add columns. The condition does not depend on the
            // step, hence the blocks are the same in each one.
            if (law.type() != MaterialLawType::UMAT || law.internalNames().isEmpty())
                continue;
            map.push(materialBlock(m));
            const QStringList& names = law.internalNames();
            for (int j = 0; j < names.size(); ++j) {
                double value = 0.0;
                // The data is indexed by step, material and variable, and the tests run from the
                // outside in so that each index is checked before it is used. A value that is
                // absent is stored as 0. The variables must be in the order of the law's names.
                if (s < innerVariables.size() && std::size_t(m) < innerVariables[s].size() &&
                    std::size_t(j) < innerVariables[s][std::size_t(m)].size())
                    value = innerVariables[s][std::size_t(m)][std::size_t(j)];
                map.put(names[j], text(value), QString());
            }
            // Closes the material block; otherwise the next material would be nested inside this
            // one.
            map.pop(1);
        }
        if (series)
            map.pop(1);
    }
}

// Expects the map at the level where the averages were stored. It reads each step once, filling
// the table cells and the curve values together, then writes postMap and finally assembles the
// HTML. The options are a copy, so the corrections made to them below do not reach the caller.
QString WriteTensivarResults::writeAverageStrainStressReport(SettingsMap& map, SettingsMap& postMap,
                                                             const QString& timeStepMode,
                                                             const QString& deformationType, double loadAngle,
                                                             AverageReportOptions options) const
{
    const AverageKeys keys(deformationType);
    const bool large = deformationType == QLatin1String("Large");
    const bool series = timeStepMode == QLatin1String("TimeSeries");

    QString strainLabel = QStringLiteral("1"), stressLabel = QStringLiteral("GPa");
    double strainFactor = 1.0, stressFactor = 1.0;
    // Strain is stored as a fraction, so 0.02 is shown as 2 %. Any other unit text is replaced by
    // "Fraction", so that the parameters written later name the unit really used.
    if (options.StrainUnit == QLatin1String("Percentage")) {
        strainLabel = QStringLiteral("%");
        strainFactor = 100.0;
    } else {
        options.StrainUnit = QStringLiteral("Fraction");
    }
    // Stress is stored in GPa: 0.5 becomes 500 in MPa and 500000 in KPa. Unknown units fall back
    // to GPa with factor 1.
    if (options.StressUnit == QLatin1String("KPa")) {
        stressLabel = QStringLiteral("KPa");
        stressFactor = 1000000.0;
    } else if (options.StressUnit == QLatin1String("MPa")) {
        stressLabel = QStringLiteral("MPa");
        stressFactor = 1000.0;
    } else {
        options.StressUnit = QStringLiteral("GPa");
    }

    // Header rows.
    const QStringList nine{"XX", "YY", "ZZ", "YZ", "XZ", "XY", "ZY", "ZX", "YX"};
    const QStringList six{"XX", "YY", "ZZ", "YZ", "XZ", "XY", "VonMises", "Hydrostatic"};
    // The leading columns shared by all tables. The cells in "first" inside appendRow must match
    // them in number and order, or the values shift against their headers.
    QStringList lead;
    if (series)
        lead << QStringLiteral("Time [s]");
    // A temperature difference has the same number in kelvin and in degrees Celsius, so the value
    // stored in K is shown without conversion.
    lead << unitMarkupToHtml(QStringLiteral("Temp. Change [%degC]"));
    const auto header = [&](const QStringList& components, const QString& unit) {
        QStringList cells = lead;
        for (const QString& c : components)
            cells << c + QStringLiteral(" [") + unit + QStringLiteral("]");
        return cells;
    };
    // The values index both arrays below, so their initialisers must keep this order. The inner
    // variable table starts with the leading cells only and has width 0 here, because its columns
    // are not known until the first step has been scanned; its real width is worked out at the
    // end.
    enum Table { Gradient, Strain, Nominal, Cauchy, FirstPK, Stress, Inner, TableCount };
    QStringList cells[TableCount] = {header(nine, strainLabel), header(six, strainLabel), header(nine, stressLabel),
                                     header(six, stressLabel),  header(nine, stressLabel), header(six, stressLabel),
                                     lead};
    // Nine components, or six plus von Mises and hydrostatic. In a time series the leading part
    // has two columns, which gives widths of 11 and 10.
    const int columns[TableCount] = {int(lead.size()) + 9, int(lead.size()) + 8, int(lead.size()) + 9,
                                     int(lead.size()) + 8, int(lead.size()) + 9, int(lead.size()) + 8, 0};

    // Read before any step block is entered, since it is stored outside the steps.
    const QStringList system = map.getStringList(QStringLiteral("LoadCoordinateSystem"));

    // Curve series of a time series.
    std::vector<double> times, strainSeries[3], gradientSeries[3], secondPKSeries[3], nominalSeries[3],
        cauchySeries[3];
    // innerNames, innerColumns and innerSeries run in parallel: one index means the same variable
    // in all three.
    QStringList innerNames;
    std::vector<std::pair<int, QString>> innerColumns;  // material and key, from step 0
    std::vector<std::vector<double>> innerSeries;

    // Must run once, before the first row and with the map at the level that holds the material
    // blocks. It completes the header of the inner variable table, so calling it after a row was
    // added would put header cells among the values.
    const auto findInnerColumns = [&]() {
        for (int m = 0; m < 16; ++m) {
            const QString block = materialBlock(m);
            if (!map.contains(block))
                continue;
            map.push(block);
            for (const QString& key : map.keys(false)) {
                innerColumns.emplace_back(m, key);
                cells[Inner] << block + QStringLiteral(" ") + key;
                // The underscore form is the name by which the axis options select this variable;
                // the header above uses a space instead.
                innerNames << block + QStringLiteral("_") + key;
            }
            map.pop(1);
        }
        // One list per column, so that appendRow can index them directly.
        innerSeries.resize(innerColumns.size());
    };
    // Adds one row to each table in use and, for a time series, one point to the curves. The map
    // must stand in the step being read.
    const auto appendRow = [&]() {
        QStringList first;
        if (series)
            first << stringValue(map, QStringLiteral("Time"));
        first << stringValue(map, QStringLiteral("TemperatureChange"));
        // The factor also applies to the von Mises and hydrostatic values, which are linear in the
        // tensor's scale for the non-negative factors used here.
        const auto sixRow = [&](Table t, const QString& key, const QString& vonMises, const QString& hydrostatic,
                                double factor) {
            // "Small" and "Large" select the six- or nine-component form here, not the deformation
            // type: the Cauchy table uses the six-component form in a large-deformation run.
            cells[t] << first << tensorToStrings(QStringLiteral("Small"), doubleVector(map, key), factor)
                     << QString::number(doubleValue(map, vonMises) * factor, 'g', 6)
                     << QString::number(doubleValue(map, hydrostatic) * factor, 'g', 6);
        };
        const auto nineRow = [&](Table t, const QString& key, double factor) {
            cells[t] << first << tensorToStrings(QStringLiteral("Large"), doubleVector(map, key), factor);
        };
        // At small deformation these four tables keep only their headers, and they are left out of
        // the HTML.
        if (large) {
            nineRow(Gradient, QStringLiteral("Strain:AverageDisplacementGradient"), strainFactor);
            nineRow(Nominal, QStringLiteral("Stress:Nominal"), stressFactor);
            sixRow(Cauchy, QStringLiteral("Stress:AverageCauchy"), QStringLiteral("Stress:AverageVonMisesCauchy"),
                   QStringLiteral("Stress:AverageHydrostaticCauchy"), stressFactor);
            nineRow(FirstPK, QStringLiteral("Stress:AverageFirstPK"), stressFactor);
        }
        sixRow(Strain, keys.strain, keys.strainVonMises, keys.strainHydrostatic, strainFactor);
        sixRow(Stress, keys.stress, keys.stressVonMises, keys.stressHydrostatic, stressFactor);
        cells[Inner] << first;
        for (std::size_t c = 0; c < innerColumns.size(); ++c) {
            // The colon addresses a key inside the material block without entering it.
            const QString key = materialBlock(innerColumns[c].first) + QLatin1Char(':') + innerColumns[c].second;
            cells[Inner] << stringValue(map, key);
            if (series)
                innerSeries[c].push_back(doubleValue(map, key));
        }
        // A single state has no curve, so its values are needed in the tables only.
        if (!series)
            return;
        times.push_back(doubleValue(map, QStringLiteral("Time")));
        // Picks the X, Y and Z components by their positions in the stored list. A missing
        // component counts as 0, which keeps each series as long as the list of times.
        const auto collect = [&](std::vector<double>* target, const QString& key, std::array<std::size_t, 3> at,
                                 double factor) {
            const std::vector<double> v = doubleVector(map, key);
            for (std::size_t i = 0; i < 3; ++i)
                target[i].push_back((at[i] < v.size() ? v[at[i]] : 0.0) * factor);
        };
        collect(strainSeries, keys.strain, {0, 1, 2}, strainFactor);
        collect(secondPKSeries, keys.stress, {0, 1, 2}, stressFactor);
        if (large) {
            // In a nine-component tensor the diagonal is at 0, 4 and 8; in the six-component form
            // it comes first, at 0, 1 and 2.
            collect(gradientSeries, QStringLiteral("Strain:AverageDisplacementGradient"), {0, 4, 8}, strainFactor);
            collect(nominalSeries, QStringLiteral("Stress:Nominal"), {0, 4, 8}, stressFactor);
            collect(cauchySeries, QStringLiteral("Stress:AverageCauchy"), {0, 1, 2}, stressFactor);
        } else {
            // At small deformation the stress measures coincide, and the choice is forced to
            // "Nominal" below, so the nominal series must be filled from the average stress.
            collect(nominalSeries, QStringLiteral("Stress:Average"), {0, 1, 2}, stressFactor);
        }
    };

    int steps = 0;
    if (series) {
        // Ends at the first missing block, leaving the number of rows in steps: Step0 to Step4
        // give 5. With no block at all it stays 0 and the tables consist of their header row.
        for (;; ++steps) {
            const QString step = QStringLiteral("Step") + QString::number(steps);
            if (!map.contains(step))
                break;
            map.push(step);
            // The columns are taken from step 0 and hold for the whole series.
            if (steps == 0)
                findInnerColumns();
            appendRow();
            map.pop(1);
        }
    } else {
        findInnerColumns();
        appendRow();
        steps = 1;
    }

    // Post-processing map: the options, and for a time series the curve.
    postMap.clear();
    postMap.push(QStringLiteral("Parameters"));
    // The definitions are written as requested, before the fallbacks below change them; the units
    // have already been corrected.
    postMap.put(QStringLiteral("StrainDefinition"), options.StrainDefinition, QString());
    postMap.put(QStringLiteral("StrainUnit"), options.StrainUnit, QString());
    postMap.put(QStringLiteral("StressDefinition"), options.StressDefinition, QString());
    postMap.put(QStringLiteral("StressUnit"), options.StressUnit, QString());
    postMap.put(QStringLiteral("XAxis"), options.XAxis, QString());
    postMap.put(QStringLiteral("YAxis"), options.YAxis, QString());
    postMap.pop(1);
    if (series) {
        // Only these series are filled at small deformation, so other choices are overridden
        // before they could select an empty list.
        if (!large) {
            options.StrainDefinition = QStringLiteral("AverageStrain");
            options.StressDefinition = QStringLiteral("Nominal");
        }
        // Serves both "AverageStrain" and "GreenLagrange", because the deformation type already
        // decided which of the two was read. Any other choice means the displacement gradient.
        const std::vector<double>* strainCurves = strainSeries;
        if (options.StrainDefinition != QLatin1String("AverageStrain") &&
            options.StrainDefinition != QLatin1String("GreenLagrange")) {
            options.StrainDefinition = QStringLiteral("DisplacementGradient");
            strainCurves = gradientSeries;
        }
        const std::vector<double>* stressCurves = nominalSeries;
        if (options.StressDefinition == QLatin1String("SecondPK"))
            stressCurves = secondPKSeries;
        else if (options.StressDefinition == QLatin1String("Cauchy"))
            stressCurves = cauchySeries;
        else
            options.StressDefinition = QStringLiteral("Nominal");

        struct Axis
        {
            std::vector<double> values;
            QString label, unit;
        };
        // Turns an axis option into values, label and unit. "StressYDir" matches direction 1 and
        // gives the Y stress series labelled "Stress Y-Dir."; a text that is neither a time, a
        // direction nor an inner variable ends at the fallback.
        const auto choose = [&](const QString& text, bool stressFallback) -> Axis {
            static const char* const directions[3] = {"X", "Y", "Z"};
            if (text == QLatin1String("Time"))
                return {times, QStringLiteral("Time"), QStringLiteral("s")};
            for (int i = 0; i < 3; ++i)
                if (text == QStringLiteral("Strain") + QLatin1String(directions[i]) + QStringLiteral("Dir"))
                    return {strainCurves[i], QStringLiteral("Strain ") + QLatin1String(directions[i]) +
                                                 QStringLiteral("-Dir."),
                            strainLabel};
            for (int i = 0; i < 3; ++i)
                if (text == QStringLiteral("Stress") + QLatin1String(directions[i]) + QStringLiteral("Dir"))
                    return {stressCurves[i], QStringLiteral("Stress ") + QLatin1String(directions[i]) +
                                                 QStringLiteral("-Dir."),
                            stressLabel};
            const int inner = int(innerNames.indexOf(text));
            // Inner variables are stored without a unit, so the axis has none either.
            if (inner >= 0)
                return {innerSeries[std::size_t(inner)], text, QString()};
            if (stressFallback)
                return {stressCurves[2], QStringLiteral("Stress Z-Dir."), stressLabel};
            return {strainCurves[2], QStringLiteral("Strain Z-Dir."), strainLabel};
        };
        // The differing fallbacks make unknown options yield stress over strain in the Z
        // direction.
        const Axis x = choose(options.XAxis, false);
        const Axis y = choose(options.YAxis, true);
        postMap.push(QStringLiteral("Plots"));
        postMap.put(QStringLiteral("NumberOfPlots"), 1, QString());
        postMap.push(QStringLiteral("Plot1"));
        postMap.put(QStringLiteral("PlotTitle"), QStringLiteral("Strain-Stress Curve"), QString());
        postMap.put(QStringLiteral("XAxisLabel"), x.label, QString());
        postMap.put(QStringLiteral("YAxisLabel"), y.label, QString());
        postMap.put(QStringLiteral("XAxisUnit"), x.unit, QString());
        postMap.put(QStringLiteral("YAxisUnit"), y.unit, QString());
        postMap.put(QStringLiteral("XAxisRange"), QStringLiteral("Auto"), QString());
        postMap.put(QStringLiteral("YAxisRange"), QStringLiteral("Auto"), QString());
        postMap.put(QStringLiteral("XAxisMinValue"), 0.0, QString());
        postMap.put(QStringLiteral("XAxisMaxValue"), 1.0, QString());
        postMap.put(QStringLiteral("YAxisMinValue"), 0.0, QString());
        postMap.put(QStringLiteral("YAxisMaxValue"), 1.0, QString());
        postMap.put(QStringLiteral("NumberOfGraphs"), 1, QString());
        postMap.push(QStringLiteral("Graph1"));
        postMap.put(QStringLiteral("DrawStyle"), QStringLiteral("LinesPoints"), QString());
        postMap.put(QStringLiteral("GraphTitle"), QStringLiteral("None"), QString());
        // Both lists have one value per step, so they pair up point by point whichever axes were
        // chosen.
        postMap.put(QStringLiteral("XValues"), x.values, QString());
        postMap.put(QStringLiteral("YValues"), y.values, QString());
        // Leaves Graph1, Plot1 and Plots in one go.
        postMap.pop(3);
    }

    QString html = QStringLiteral("<h3> -------------------- Coordinate System ------------------------ </h3>\n");
    // An exact comparison: even a tiny angle counts as rotated and prints the axes.
    if (loadAngle == 0.0) {
        html += QStringLiteral("The coordinate system of the experiment is aligned with the coordinate axis in "
                               "Tessaro.\n");
    } else {
        html += QStringLiteral("The coordinate system of the experiment is rotated in respect to the coordinate axis "
                               "in Tessaro.<br>");
        html += QStringLiteral("The rotated coordinate system in Tessaro coordinates:<br>");
        // Four rows of three cells: the header takes 3, so the stored system has to supply 9
        // numbers.
        html += makeHtmlTable(4, 3, QStringList{"X", "Y", "Z"} + system, false, 1, 5);
    }
    html += QStringLiteral("\n");
    // One header row plus one row per step. The cells must fill the table exactly: five steps of a
    // time series make 6 rows of 10 strain cells, 60 in all.
    const auto table = [&](Table t) { return makeHtmlTable(steps + 1, columns[t], cells[t], true, 1, 5); };
    if (large)
        html += QStringLiteral("<h3> -------------------- Average Displacement Gradient ------------------------ "
                               "</h3>\n") +
                table(Gradient);
    // The same table serves both types; the heading must name the measure that AverageKeys
    // selected.
    html += (large ? QStringLiteral("<h3> -------------------- Average Green Lagrange Strain ------------------------ "
                                    "</h3>\n")
                   : QStringLiteral("<h3> --------------------------- Average Strain -------------------------------- "
                                    "</h3>\n")) +
            table(Strain);
    if (large) {
        html += QStringLiteral("<h3> -------------------- Nominal Stress-Tensor -------------------------------- "
                               "</h3>\n") +
                table(Nominal);
        html += QStringLiteral("<h3> -------------------- Cauchy Stress-Tensor --------------------------------- "
                               "</h3>\n") +
                table(Cauchy);
        html += QStringLiteral("<h3> -------------------- 1st Piola-Kirchhoff Stress-Tensor -------------------- "
                               "</h3>\n") +
                table(FirstPK);
    }
    html += (large ? QStringLiteral("<h3> -------------------- 2nd Piola-Kirchhoff Stress-Tensor -------------------- "
                                    "</h3>\n")
                   : QStringLiteral("<h3> --------------------------- Average Stress -------------------------------- "
                                    "</h3>\n")) +
            table(Stress);
    // The width follows from the columns found in the first step. Without inner variables the
    // cells hold nothing but the leading columns, and the section is dropped.
    const int innerColumnsCount = int(lead.size()) + int(innerColumns.size());
    if (innerColumnsCount > int(lead.size()))
        html += QStringLiteral("<h3> -------------------- Inner Variables (UMAT) -------------------------------- "
                               "</h3>\n") +
                makeHtmlTable(steps + 1, innerColumnsCount, cells[Inner], true, 1, 5);
    return html;
}

}  // namespace tessaro
