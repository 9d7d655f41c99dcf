/*
 * Stores and reports effective stiffness tensors obtained by strain and by energy equivalence.
 * When all load cases were computed, the store step derives every symmetry approximation, has the
 * axes drawn as arrows and writes one group per principle, which the report reads back to build
 * the full page. When some load cases are missing, both steps take a shorter path that handles the
 * isotropic constants the known columns allow and the incomplete tensors. The report must
 * therefore get the same load case flags and load type as the store step. Approximation errors are
 * not stored but computed while reading.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "modules/elasticity/reports/TensivarReportDetail.h"
#include "structure/materials/elasticity/ElaConstants.h"
#include "structure/materials/elasticity/ElaSymmetryEstimates.h"
#include "structure/materials/elasticity/TensorReportUtils.h"

namespace tessaro {

namespace {

using detail::allKnown;
using detail::planes;
using detail::tensorAt;
using detail::axesOf;
using detail::readAxes;
using detail::doubleValue;
using detail::doubleVector;

// Group names in the settings map, also used as words in the headings of writeAnisotropicTensors.
// Index 0 is strain and 1 is energy throughout.
const char* const prefixes[2] = {"Strain", "Energy"};
// Lower-case form of the same two principles, passed to tensorText when the complete tensors are
// stored.
const char* const principles[2] = {"strain", "energy"};

// Decides between the full and the partial path in both the store and the report step, so the two
// always choose alike for equal flags.
bool allSet(const LoadCaseFlags& flags)
{
    return std::all_of(flags.begin(), flags.end(), [](bool f) { return f; });
}

// 100 |a - b| / |a| in percent.
double approximationError(const ElaTensor& a, const ElaTensor& b)
{
    // a is the reference and sets the scale, so swapping the arguments changes the result. A
    // difference of norm 2 against a reference of norm 50 gives 4. The reference must not be the
    // zero tensor, as its norm is the divisor.
    return 100.0 * ElaTensor::frobeniusNorm(a - b) / ElaTensor::frobeniusNorm(a);
}

// The colour is chosen from a fraction while the text shows percent: 4 is passed on as 0.04 and
// printed as "4.0000 %".
QString errorCell(double percent)
{
    return WriteTensivarResults::colored(percent / 100.0, QString::number(percent, 'f', 4) + QStringLiteral(" %"));
}

// strain and energy must each hold at least one value per label, in label order, because they are
// indexed without a check. Three labels give 4 rows of 3 cells, header included.
QString errorTable(const QStringList& labels, const std::vector<double>& strain, const std::vector<double>& energy)
{
    QStringList cells{QString(), "Strain Equivalence", "Energy Equivalence"};
    for (int k = 0; k < labels.size(); ++k)
        cells << labels[k] << errorCell(strain[std::size_t(k)]) << errorCell(energy[std::size_t(k)]);
    return makeHtmlTable(int(labels.size()) + 1, 3, cells, false, 1, 5);
}

QString errorHeading()
{
    return QStringLiteral("<h3> Approximation Errors</h3>\n") +
           QStringLiteral("(Use the Euclidian Tensor-Norm to calculate the difference between the elastic "
                          "tensors.)<br>") +
           WriteTensivarResults::errorLegend();
}

// Everything the full page reads of one equivalence principle.
struct Equivalence
{
    // Filled from the estimator in the store step and from the map in the report step.
    ElaTensor stiffness, compliance;
    std::vector<double> isotropic, cubic, orthotropic;
    ElaTensor isotropicTensor, cubicTensor, orthotropicTensor, anisotropic;
    // Nine zeros until the real axes are assigned.
    AxesMatrix axes = AxesMatrix(9, 0.0);
    std::vector<double> pmaCubic, pmaTransverse, pmaOrthotropic;
    ElaTensor pmaCubicTensor, pmaTransverseTensor, pmaOrthotropicTensor, pmaAnisotropic;
    // A second set of axes with its own cubic fit, kept apart from the PMA results because the two
    // bases come from different getters of the estimator.
    AxesMatrix norrisAxes = AxesMatrix(9, 0.0);
    std::vector<double> norrisCubic;
    ElaTensor norrisCubicTensor, norrisAnisotropic;
    // One angle list and one modulus list per plane, filled in the report when direction is
    // requested.
    std::vector<double> angles[3], moduli[3];
    // The order is fixed, since the tables pick entries by position. originalErrors holds
    // orthotropic, cubic, isotropic; pmaErrors holds orthotropic, transverse isotropic, cubic;
    // norrisErrors holds the cubic error alone.
    std::vector<double> originalErrors, pmaErrors, norrisErrors;
};

// Reads both thermal vectors relative to the map's current group, so it has to run before any
// group is opened.
QString thermalSection(SettingsMap& map)
{
    const std::vector<double> stress = doubleVector(map, QStringLiteral("ThermalStress"));
    const std::vector<double> expansion = doubleVector(map, QStringLiteral("ThermalExpansion"));
    // Uses at most nine values, filling a 3 x 3 table in their stored order.
    const auto table = [](const std::vector<double>& values, double factor) {
        QStringList cells;
        for (std::size_t i = 0; i < std::min<std::size_t>(values.size(), 9); ++i)
            cells << QString::number(values[i] * factor, 'g', 4);
        return makeHtmlTable(3, 3, cells, true, 1, 5);
    };
    QString html = QStringLiteral("<h3> ----------------- Thermal Expansion ----------------- </h3>\n") +
                   QStringLiteral("<h3> Thermal Stress Tensor GPa/K</h3>\n") + table(stress, 1.0);
    // The expansion table appears when exactly nine values are present. The factor matches the
    // unit in the heading: 0.000012 per K is shown as 12.
    if (expansion.size() == 9)
        html += QStringLiteral("<h3> Thermal Expansion Tensor 10<sup>-6</sup> K<sup>-1</sup></h3>\n") +
                table(expansion, 1000000.0);
    html += QStringLiteral("<br><br>");
    return html;
}

// Used when load cases are missing; it writes constants without a Stiffness entry, unlike
// putIsotropic. constants must hold five values in the order of isotropicConstantKeys().
void putIsotropicConstants(SettingsMap& map, const QString& prefix, const std::vector<double>& constants)
{
    static const char* const units[5] = {"GPa", "1", "GPa", "GPa", "GPa"};
    map.push(prefix + QStringLiteral(":Isotropic"));
    for (int k = 0; k < 5; ++k)
        map.put(isotropicConstantKeys()[k], constants[std::size_t(k)], QLatin1String(units[k]));
    // The prefix holds a colon and so opened two levels, for example Strain and Isotropic.
    map.pop(2);
}

}  // namespace

// tensors is ordered by formulation first: entries 0 and 1 are the strain and energy stiffness, 2
// and 3 the strain and energy compliance. The analytic store step uses stiffness and compliance
// pairs instead, so the two lists cannot be exchanged.
void WriteTensivarResults::storeEquivalenceTensors(SettingsMap& map, const std::vector<ElaTensor>& tensors,
                                                   const LoadCaseFlags& loadCases, const QString& loadType,
                                                   const QString& resultFolder) const
{
    if (allSet(loadCases)) {
        Equivalence eq[2];
        for (std::size_t e = 0; e < 2; ++e) {
            Equivalence& q = eq[e];
            q.stiffness = tensorAt(tensors, e);
            q.compliance = tensorAt(tensors, 2 + e);
            ElaSymmetryEstimates estimates(q.stiffness);
            // First run, in the original axes. Its results are copied out before the second run,
            // because the same getters then deliver the values for the principal axes.
            estimates.compute(false, false);
            q.isotropic = estimates.getIsotropicConstants();
            q.isotropicTensor = estimates.getIsotropic();
            q.cubic = estimates.getCubicConstants();
            q.cubicTensor = estimates.getCubic();
            q.orthotropic = estimates.getOrthotropicConstants();
            q.orthotropicTensor = estimates.getOrthotropic();
            // Taken after the first run, this is the tensor against which the report measures the
            // errors in the original system.
            q.anisotropic = estimates.getPMATensor();
            // Second run, in the principal material axes. The cubic-axes results below are read
            // after it as well.
            estimates.compute(true, true);
            q.pmaCubic = estimates.getCubicConstants();
            q.pmaCubicTensor = estimates.getCubic();
            q.pmaTransverse = estimates.getTransverselyIsotropicConstants();
            q.pmaTransverseTensor = estimates.getTransverselyIsotropic();
            q.pmaOrthotropic = estimates.getOrthotropicConstants();
            q.pmaOrthotropicTensor = estimates.getOrthotropic();
            q.pmaAnisotropic = estimates.getPMATensor();
            q.axes = axesOf(estimates.getPMABasis());
            // These getters differ from those of the PMA results: the constants, tensor and basis
            // all refer to the cubic axes and have to be kept together.
            q.norrisCubic = estimates.getCubicAxesConstants();
            q.norrisCubicTensor = estimates.getCubicInCubicAxes();
            q.norrisAnisotropic = estimates.getCubicAxesTensor();
            q.norrisAxes = axesOf(estimates.getCubicAxesBasis());
        }
        // Both axis systems must be known here, which is why the arrows are drawn between the
        // computing loop and the storing loop. A failed drawing is logged there and does not stop
        // the store.
        writeAxesArrows({eq[0].axes, eq[1].axes}, resultFolder);
        for (std::size_t e = 0; e < 2; ++e) {
            const Equivalence& q = eq[e];
            const QString principle = QLatin1String(principles[e]);
            // The nesting from here to the last pop is repeated by the reading loop of the report,
            // so a block moved here has to be moved there too.
            map.push(QLatin1String(prefixes[e]));
            map.put(QStringLiteral("Stiffness"), tensorText(q.stiffness, principle, loadCases), QStringLiteral("GPa"));
            map.put(QStringLiteral("Compliance"), tensorText(q.compliance, principle, loadCases),
                    QStringLiteral("1/GPa"));
            putIsotropic(map, q.isotropic, q.isotropicTensor);
            map.push(QStringLiteral("OriginalSystem"));
            putCubic(map, q.cubic, q.cubicTensor);
            putOrthotropic(map, q.orthotropic, q.orthotropicTensor);
            putAnisotropic(map, q.anisotropic);
            map.pop(1);
            map.push(QStringLiteral("PMA"));
            map.put(QStringLiteral("PrincipalMaterialAxes"), q.axes.data(), 0, 9, QStringLiteral("1"));
            putCubic(map, q.pmaCubic, q.pmaCubicTensor);
            putTransverseIsotropic(map, q.pmaTransverse, q.pmaTransverseTensor);
            putOrthotropic(map, q.pmaOrthotropic, q.pmaOrthotropicTensor);
            putAnisotropic(map, q.pmaAnisotropic);
            map.pop(1);
            // Has its own PrincipalMaterialAxes entry. The key is the same as in PMA, and the
            // enclosing group keeps the two apart.
            map.push(QStringLiteral("Norris"));
            map.put(QStringLiteral("PrincipalMaterialAxes"), q.norrisAxes.data(), 0, 9, QStringLiteral("1"));
            putCubic(map, q.norrisCubic, q.norrisCubicTensor);
            putAnisotropic(map, q.norrisAnisotropic);
            map.pop(1);
            map.pop(1);
        }
        return;
    }

    // Partial store: the isotropic constants the computed load cases determine.
    const bool compliance = loadType == QLatin1String("Stress");
    // One formulation is stored on this path: compliance for the load type "Stress", stiffness for
    // any other value.
    const QString name = compliance ? QStringLiteral("Compliance") : QStringLiteral("Stiffness");
    const QString unit = compliance ? QStringLiteral("1/GPa") : QStringLiteral("GPa");
    // a is the strain tensor and b the energy tensor, at 0 and 1 for stiffness or at 2 and 3 for
    // compliance.
    const ElaTensor a = tensorAt(tensors, compliance ? 2 : 0);
    const ElaTensor b = tensorAt(tensors, compliance ? 3 : 1);
    double strainDiagonal = 0.0, energyDiagonal = 0.0, strainOff = 0.0, energyOff = 0.0;
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        if (!loadCases[std::size_t(i)])
            continue;
        // The two other normal directions. For i = 1 these are p = 2 and q = 0.
        const int p = (i + 1) % 3, q = (i + 2) % 3;
        strainDiagonal += a[i][i];
        energyDiagonal += b[i][i];
        // Under strain equivalence one load case supplies its whole column, so both couplings
        // count at once.
        strainOff += a[p][i] + a[q][i];
        // An energy coupling is counted when both of its load cases were computed. With cases 0
        // and 1 set, b[1][0] and b[0][1] are added, while the terms with index 2 are skipped.
        if (loadCases[std::size_t(p)])
            energyOff += b[p][i];
        if (loadCases[std::size_t(q)])
            energyOff += b[q][i];
        ++n;
    }
    // k counts the computed shear cases, as n counts the normal ones.
    int k = 0;
    double shearA = 0.0, shearB = 0.0;
    for (int m = 3; m < 6; ++m) {
        if (!loadCases[std::size_t(m)])
            continue;
        ++k;
        shearA += a[m][m];
        shearB += b[m][m];
    }
    // A shear modulus is the inverse of the mean shear compliance.
    const auto modulus = [&](double sum) { return compliance ? 1.0 / (sum / k) : sum / k; };
    // Shear cases alone give a shear modulus and nothing more. The test on k also keeps the mean
    // from dividing by zero. For compliances 0.1 and 0.3 the mean is 0.2 and the modulus 5 GPa.
    if (n == 0 && k >= 1) {
        map.put(QStringLiteral("Strain:Isotropic:ShearModulus"), modulus(shearA), QStringLiteral("GPa"));
        map.put(QStringLiteral("Energy:Isotropic:ShearModulus"), modulus(shearB), QStringLiteral("GPa"));
    }
    if (n >= 1) {
        // Each normal case adds one diagonal term and two couplings, hence the divisors n and 2n.
        // With n = 2, diagonals 10 and 12 and couplings that sum to 18, the means are 11 and 4.5.
        // name tells constantsFromModuli whether they are stiffness or compliance values.
        putIsotropicConstants(map, QStringLiteral("Strain"),
                              constantsFromModuli(strainDiagonal / n, strainOff / (2.0 * n), name));
        // The energy constants need all three normal cases, since only then are all six couplings
        // in the sum; this explains the fixed divisors 3 and 6.
        if (n == 3)
            putIsotropicConstants(map, QStringLiteral("Energy"),
                                  constantsFromModuli(energyDiagonal / 3.0, energyOff / 6.0, name));
        // With one normal case there is no energy coupling to average, so the shear modulus is
        // stored by itself if a shear case exists. The report prints it under the same condition.
        if (n == 1 && k >= 1)
            map.put(QStringLiteral("Energy:Isotropic:ShearModulus"), modulus(shearB), QStringLiteral("GPa"));
    }
    // Both tensors are stored in every partial case, together with the load case flags that tell
    // tensorText which cases were computed.
    map.push(QStringLiteral("Strain"));
    map.put(name, tensorText(a, QStringLiteral("strain"), loadCases), unit);
    map.pop(1);
    map.push(QStringLiteral("Energy"));
    map.put(name, tensorText(b, QStringLiteral("energy"), loadCases), unit);
    map.pop(1);
}

// Writes stiffness, compliance and isotropic fit for strain equivalence and then the same three
// for energy equivalence. It is called on the full path, where no tensor has gaps, so all tables
// use allKnown.
QString WriteTensivarResults::writeAnisotropicTensors(const ElaTensor& strainStiffness,
                                                      const ElaTensor& energyStiffness,
                                                      const ElaTensor& strainCompliance,
                                                      const ElaTensor& energyCompliance,
                                                      const ElaTensor& strainIsotropic,
                                                      const ElaTensor& energyIsotropic) const
{
    const QString strain = QStringLiteral("strain");
    // Arrays of pointers let one loop serve both principles without copying the tensors.
    const ElaTensor* stiffness[2] = {&strainStiffness, &energyStiffness};
    const ElaTensor* compliance[2] = {&strainCompliance, &energyCompliance};
    const ElaTensor* isotropic[2] = {&strainIsotropic, &energyIsotropic};
    QString html = QStringLiteral("<h3> -------- Anisotropic Elasticity Tensor -------- </h3>\n");
    for (int e = 0; e < 2; ++e) {
        const QString principle = QLatin1String(prefixes[e]);
        html += QStringLiteral("<h3> Stiffness Formulation for ") + principle +
                QStringLiteral(" Equivalence [GPa] </h3>\n") + tensorTable(*stiffness[e], strain, allKnown) +
                QStringLiteral("<br>");
        html += QStringLiteral("<h3> Compliance Formulation for ") + principle +
                QStringLiteral(" Equivalence [GPa]<sup>-1</sup> </h3>\n") +
                tensorTable(*compliance[e], strain, allKnown) + QStringLiteral("<br>");
        html += QStringLiteral("<h3> Isotropic Approximation for ") + principle +
                QStringLiteral(" Equivalence [GPa] </h3>\n") + tensorTable(*isotropic[e], strain, allKnown) +
                QStringLiteral("<br>");
    }
    html += QStringLiteral("<br>");
    return html;
}

// Builds the page from the map, which must hold what storeEquivalenceTensors wrote for the same
// loadCases and loadType. With direction set on the full path, the map also receives the modulus
// curves. norris, principalAxes and originalSystem select sections of the full page; on the
// partial path, originalSystem alone has an effect, on the engineering parameters.
QString WriteTensivarResults::writeEffectiveStiffnessReport(SettingsMap& map, const LoadCaseFlags& loadCases,
                                                            const QString& loadType, bool norris, bool principalAxes,
                                                            bool originalSystem, bool direction,
                                                            double angleResolution, bool thermal) const
{
    QString html;
    if (thermal)
        html += thermalSection(map);
    const QStringList names{"Strain Equivalence", "Energy Equivalence"};

    // Partial path, which returns before any symmetry block or curve is read.
    if (!allSet(loadCases)) {
        ElaTensor stiffness[2], compliance[2];
        for (std::size_t e = 0; e < 2; ++e) {
            map.push(QLatin1String(prefixes[e]));
            stiffness[e] = readStiffnessMatrix(map, QStringLiteral("Stiffness"));
            compliance[e] = readStiffnessMatrix(map, QStringLiteral("Compliance"));
            map.pop(1);
        }
        const bool stress = loadType == QLatin1String("Stress");
        const QString name = stress ? QStringLiteral("Compliance") : QStringLiteral("Stiffness");
        const QString unit = stress ? QStringLiteral("[GPa<sup>-1</sup>]") : QStringLiteral("[GPa]");
        // Points at the formulation that the store step wrote for this load type; the other one is
        // read but not shown.
        const ElaTensor* shown = stress ? compliance : stiffness;
        if (originalSystem) {
            const int n = int(loadCases[0]) + int(loadCases[1]) + int(loadCases[2]);
            const bool shear = loadCases[3] || loadCases[4] || loadCases[5];
            // Reads the five constants in key order, which is the order writeEngineeringParameters
            // gets them in. The prefix opens two levels together with Isotropic, and pop(2) closes
            // both.
            const auto readConstants = [&](const char* prefix) {
                std::vector<double> constants;
                map.push(QLatin1String(prefix) + QStringLiteral(":Isotropic"));
                for (const QString& key : isotropicConstantKeys())
                    constants.push_back(doubleValue(map, key));
                map.pop(2);
                return constants;
            };
            if (n >= 1) {
                // Strain constants exist from one normal case on, energy constants only with
                // three. The empty vector keeps the energy column in its place, and the flag n ==
                // 3 marks it as absent.
                const std::vector<std::vector<double>> parameters{readConstants("Strain"),
                                                                  n == 3 ? readConstants("Energy")
                                                                         : std::vector<double>()};
                html += writeEngineeringParameters(names, QStringLiteral("in the Original Coordinate System"), true,
                                                   true, false, false, false, {true, n == 3}, parameters, {}, {}, {},
                                                   false, false, {});
                // Mirrors the store step, which saves this single value for one normal case plus
                // at least one shear case.
                if (n == 1 && shear)
                    html += QStringLiteral("<b>Shear Modulus G [GPa]</b> for Energy Equivalence: ") +
                            QString::number(doubleValue(map, QStringLiteral("Energy:Isotropic:ShearModulus")), 'g', 6) +
                            QStringLiteral("<br>");
            } else if (shear) {
                // Shear cases alone: both moduli were stored, without the other isotropic
                // constants, so a small table is built by hand.
                const double gs = doubleValue(map, QStringLiteral("Strain:Isotropic:ShearModulus"));
                const double ge = doubleValue(map, QStringLiteral("Energy:Isotropic:ShearModulus"));
                html += QStringLiteral(
                    "<h3> -------- Engineering Parameters in the Original Coordinate System -------- </h3>\n");
                html += QStringLiteral("<h3> Isotropic Approximation </h3>\n");
                double s = 0.0;
                // Two rows of one column, so the mean runs over strain and energy: 4 and 6 give 5.
                // The call also sets s, which is why it stands in its own statement before s / m
                // is used for the colour.
                const double m = columnMeanAndDeviation({{gs}, {ge}}, 0, s);
                html += makeHtmlTable(2, 4,
                                      {QString(), "Strain Equivalence", "Energy Equivalence", "Mean Value",
                                       "Shear Modulus G [GPa]", QString::number(gs, 'f', 4),
                                       QString::number(ge, 'f', 4),
                                       colored(s / m, QString::number(m, 'f', 4) + QStringLiteral(" +- ") +
                                                          QString::number(s, 'f', 4))},
                                      false, 1, 5);
                html += QStringLiteral("<br><br>");
            }
        }
        html += QStringLiteral("<h3> -------- Anisotropic Elasticity Tensor -------- </h3>\n");
        html += QStringLiteral("<h3> ") + name + QStringLiteral(" Formulation for Strain Equivalence ") + unit +
                QStringLiteral(" </h3>\n") + tensorTable(shown[0], QStringLiteral("strain"), loadCases);
        // The energy table gets its own principle and the flags, because missing load cases leave
        // different gaps there than in the strain table.
        html += QStringLiteral("<h3> ") + name + QStringLiteral(" Formulation for Energy Equivalence ") + unit +
                QStringLiteral(" </h3>\n") + tensorTable(shown[1], QStringLiteral("energy"), loadCases);
        return html;
    }

    // Full path. All groups are read and all errors computed first, and the page is assembled
    // afterwards.
    Equivalence eq[2];
    for (std::size_t e = 0; e < 2; ++e) {
        Equivalence& q = eq[e];
        map.push(QLatin1String(prefixes[e]));
        q.stiffness = readStiffnessMatrix(map, QStringLiteral("Stiffness"));
        q.compliance = readStiffnessMatrix(map, QStringLiteral("Compliance"));
        readIsotropicBlock(map, q.isotropic, q.isotropicTensor);
        map.push(QStringLiteral("OriginalSystem"));
        readCubicBlock(map, q.cubic, q.cubicTensor);
        readOrthotropicBlock(map, q.orthotropic, q.orthotropicTensor);
        readAnisotropicBlock(map, q.anisotropic);
        map.pop(1);
        map.push(QStringLiteral("PMA"));
        // Called inside PMA; the same helper is called again inside Norris, so the open group
        // decides which axes are returned.
        q.axes = readAxes(map);
        readCubicBlock(map, q.pmaCubic, q.pmaCubicTensor);
        readTransverselyIsotropicBlock(map, q.pmaTransverse, q.pmaTransverseTensor);
        readOrthotropicBlock(map, q.pmaOrthotropic, q.pmaOrthotropicTensor);
        readAnisotropicBlock(map, q.pmaAnisotropic);
        map.pop(1);
        map.push(QStringLiteral("Norris"));
        q.norrisAxes = readAxes(map);
        readCubicBlock(map, q.norrisCubic, q.norrisCubicTensor);
        readAnisotropicBlock(map, q.norrisAnisotropic);
        map.pop(1);
        if (direction) {
            map.push(QStringLiteral("DirectionStiffness"));
            for (std::size_t p = 0; p < 3; ++p) {
                // The curve is computed from the compliance just read, as the directional modulus
                // follows from it, and is stored under this principle's group.
                ElaTensor::youngModulusCurve(QLatin1String(planes[p]), angleResolution, q.compliance, q.angles[p],
                                             q.moduli[p]);
                map.push(QLatin1String(planes[p]) + QStringLiteral("Plane"));
                map.put(QStringLiteral("Angle"), q.angles[p], QStringLiteral("Deg"));
                map.put(QStringLiteral("YoungModulus"), q.moduli[p], QStringLiteral("GPa"));
                map.pop(1);
            }
            map.pop(1);
        }
        map.pop(1);
        // Errors are measured against the full tensor of the same axis system. Mixing the systems
        // would add the rotation between them to the error.
        q.originalErrors = {approximationError(q.anisotropic, q.orthotropicTensor),
                            approximationError(q.anisotropic, q.cubicTensor),
                            approximationError(q.anisotropic, q.isotropicTensor)};
        q.pmaErrors = {approximationError(q.pmaAnisotropic, q.pmaOrthotropicTensor),
                       approximationError(q.pmaAnisotropic, q.pmaTransverseTensor),
                       approximationError(q.pmaAnisotropic, q.pmaCubicTensor)};
        q.norrisErrors = {approximationError(q.norrisAnisotropic, q.norrisCubicTensor)};
    }

    const std::vector<bool> both{true, true};
    // Copies one field of both principles into two rows, strain first, to match names and both.
    const auto pair = [&](auto member) { return std::vector<std::vector<double>>{eq[0].*member, eq[1].*member}; };
    html += writeEngineeringParameters(names, QString(), true, true, false, false, false, both,
                                       pair(&Equivalence::isotropic), {}, {}, {}, false, false, {});
    // Entry 2 is the isotropic error. It is shown for every full page, whatever sections were
    // selected.
    html += errorHeading() +
            errorTable({"Isotropic Error"}, {eq[0].originalErrors[2]}, {eq[1].originalErrors[2]}) +
            QStringLiteral("<br><br>");
    if (originalSystem) {
        html += writeEngineeringParameters(names, QStringLiteral("in the Original Coordinate System "), true, false,
                                           true, false, true, both, {}, pair(&Equivalence::cubic), {},
                                           pair(&Equivalence::orthotropic), false, false, {});
        // Entries 0 and 1 are the orthotropic and cubic errors, so the labels have to stay in this
        // order.
        html += errorHeading() +
                errorTable({"Orthotropic Error", "Cubic Error"},
                           {eq[0].originalErrors[0], eq[0].originalErrors[1]},
                           {eq[1].originalErrors[0], eq[1].originalErrors[1]}) +
                QStringLiteral("<br><br>");
    }
    if (principalAxes) {
        html += writeEngineeringParameters(names, QStringLiteral("in the Principal Material Axes (PMA) "), true, false,
                                           true, true, true, both, {}, pair(&Equivalence::pmaCubic),
                                           pair(&Equivalence::pmaTransverse), pair(&Equivalence::pmaOrthotropic),
                                           true, false, {eq[0].axes, eq[1].axes});
        // Here the whole error vector is passed, so its three entries and the three labels must
        // keep the same order.
        html += errorHeading() +
                errorTable({"Orthotropic Error", "Transverse Isotropic Error", "Cubic Error"}, eq[0].pmaErrors,
                           eq[1].pmaErrors) +
                QStringLiteral("<br><br>");
    }
    // The cubic fit is the one approximation stored for these axes, so the lists for transverse
    // isotropy and orthotropy stay empty.
    if (norris) {
        html += writeEngineeringParameters(names, QStringLiteral("in the Norris Approximation "), true, false, true,
                                           false, false, both, {}, pair(&Equivalence::norrisCubic), {}, {}, true,
                                           false, {eq[0].norrisAxes, eq[1].norrisAxes});
        html += errorHeading() + errorTable({"Cubic Error"}, eq[0].norrisErrors, eq[1].norrisErrors) +
                QStringLiteral("<br><br>");
    }
    if (direction) {
        html += QStringLiteral("<h3> ----------------- Direction Dependent Stiffness ----------------- </h3>");
        html += QStringLiteral("(The stiffness value is the mean value of strain and energy equivalence.)<br>");
        html += errorLegend();
        html += QStringLiteral("<h3> Stiffness in the Planes of the Original Coordinate System </h3>\n");
        // The header fixes the column order XY, XZ, YZ, which has to match the order of planes.
        QStringList cells{"Angle [Deg]", "Young's Modulus E in XY-Plane [GPa]", "Young's Modulus E in XZ-Plane [GPa]",
                          "Young's Modulus E in YZ-Plane [GPa]"};
        // One angle list labels all rows. This relies on every curve having been requested with
        // the same angleResolution.
        const std::vector<double>& angles = eq[0].angles[0];
        for (std::size_t i = 0; i < angles.size(); ++i) {
            cells << QString::number(angles[i], 'g', 6);
            for (std::size_t p = 0; p < 3; ++p) {
                // Gives 0.0 where a modulus list is shorter than the angle list, so each row keeps
                // its four cells.
                const auto at = [&](const Equivalence& q) { return i < q.moduli[p].size() ? q.moduli[p][i] : 0.0; };
                double s = 0.0;
                // The cell shows the mean of both principles, and its colour shows how far they
                // differ relative to that mean.
                const double m = columnMeanAndDeviation({{at(eq[0])}, {at(eq[1])}}, 0, s);
                cells << colored(s / m, QString::number(m, 'f', 4));
            }
        }
        html += makeHtmlTable(int(angles.size()) + 1, 4, cells, false, 1, 5) + QStringLiteral("<br><br>");
    }
    // The tensors themselves close the page and are written for every full report; the three
    // optional sections below follow the same selection as the parameter tables.
    html += writeAnisotropicTensors(eq[0].stiffness, eq[1].stiffness, eq[0].compliance, eq[1].compliance,
                                    eq[0].isotropicTensor, eq[1].isotropicTensor);
    // No transversely isotropic tensor is stored for the original axes, so two default tensors
    // fill that argument.
    if (originalSystem)
        html += writeEquivalenceApproximations(false, {eq[0].axes, eq[1].axes}, {eq[0].cubicTensor, eq[1].cubicTensor},
                                               {ElaTensor(), ElaTensor()},
                                               {eq[0].orthotropicTensor, eq[1].orthotropicTensor},
                                               {eq[0].anisotropic, eq[1].anisotropic});
    // The first argument is now true, and all four tensor pairs come from the PMA results.
    if (principalAxes)
        html += writeEquivalenceApproximations(true, {eq[0].axes, eq[1].axes},
                                               {eq[0].pmaCubicTensor, eq[1].pmaCubicTensor},
                                               {eq[0].pmaTransverseTensor, eq[1].pmaTransverseTensor},
                                               {eq[0].pmaOrthotropicTensor, eq[1].pmaOrthotropicTensor},
                                               {eq[0].pmaAnisotropic, eq[1].pmaAnisotropic});
    if (norris)
        html += writeNorrisApproximation({eq[0].norrisAxes, eq[1].norrisAxes},
                                         {eq[0].norrisCubicTensor, eq[1].norrisCubicTensor},
                                         {eq[0].norrisAnisotropic, eq[1].norrisAnisotropic});
    return html;
}

}  // namespace tessaro
