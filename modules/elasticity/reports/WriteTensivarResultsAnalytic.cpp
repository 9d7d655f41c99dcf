/*
 * Turns the Voigt, Reuss and Mori-Tanaka stiffness estimates into settings-map entries and, from
 * those, into an HTML page. The store step runs each requested stiffness through the symmetry
 * estimator twice, in the original axes and in the principal material axes, and puts the results
 * in one group per estimate. The report step opens the same groups again, so both must agree on
 * names and nesting. It can also add Young's modulus curves to the map. The methods that put a
 * single symmetry block are shared with the store step for strain and energy equivalence.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "modules/elasticity/reports/TensivarReportDetail.h"
#include "structure/materials/elasticity/ElaConstants.h"
#include "structure/materials/elasticity/ElaSymmetryEstimates.h"

namespace tessaro {

namespace {

using detail::allKnown;
using detail::planes;
using detail::tensorAt;
using detail::axesOf;
using detail::readAxes;

// Group names in the settings map. The report opens its groups with the same strings, so results
// stored under a different spelling are not found again. The index is shared with the requested
// flags and the tensor pairs: 0 Voigt, 1 Reuss, 2 Mori-Tanaka.
const char* const estimatePrefixes[3] = {"Voigt", "Reuss", "MoriTanaka"};
// Names shown on the page; they differ from the group names in the hyphen of the last entry.
const char* const estimateNames[3] = {"Voigt", "Reuss", "Mori-Tanaka"};

// What a report keeps of one stiffness: original-axes and PMA results.
struct EstimateResults
{
    // Constants are kept in the order of the matching key list, because putBlock pairs value k
    // with key k.
    std::vector<double> isotropic, cubic, orthotropic;
    ElaTensor isotropicTensor, cubicTensor, orthotropicTensor, anisotropic;
    // Starts with nine zeros, so an estimate that was not requested still adds a full entry to the
    // axes list passed to the parameter table.
    AxesMatrix axes = AxesMatrix(9, 0.0);
    // Filled from the second estimator run. Transverse isotropy has a place here and not above
    // because it is stored for the principal axes alone.
    std::vector<double> pmaCubic, pmaTransverse, pmaOrthotropic;
    ElaTensor pmaCubicTensor, pmaTransverseTensor, pmaOrthotropicTensor, pmaAnisotropic;
};

// Opens a group, writes the tensor and one entry per key, and closes the group again, so the map
// is back at the caller's level on return. units needs at least as many entries as keys, since
// units[k] is read without a check.
void putBlock(const WriteTensivarResults& writer, SettingsMap& map, const char* block, const QStringList& keys,
              const QStringList& units, const std::vector<double>& parameters, const ElaTensor& tensor)
{
    map.push(QLatin1String(block));
    map.put(QStringLiteral("Stiffness"), writer.tensorText(tensor, QStringLiteral("strain"), allKnown),
            QStringLiteral("GPa"));
    // The key list sets how many entries are written, not the parameter list: three cubic keys
    // with an empty vector store three zeros, and surplus parameters are ignored.
    for (int k = 0; k < keys.size(); ++k)
        map.put(keys[k], std::size_t(k) < parameters.size() ? parameters[std::size_t(k)] : 0.0, units[k]);
    map.pop(1);
}

}  // namespace

// The units are matched to isotropicConstantKeys() by position, so a change of order there has to
// be repeated here. The second constant has no dimension.
void WriteTensivarResults::putIsotropic(SettingsMap& map, const std::vector<double>& parameters,
                                        const ElaTensor& tensor) const
{
    putBlock(*this, map, "Isotropic", isotropicConstantKeys(), {"GPa", "1", "GPa", "GPa", "GPa"}, parameters, tensor);
}

void WriteTensivarResults::putCubic(SettingsMap& map, const std::vector<double>& parameters,
                                    const ElaTensor& tensor) const
{
    putBlock(*this, map, "Cubic", cubicConstantKeys(), {"GPa", "1", "GPa"}, parameters, tensor);
}

// Units by position: two in GPa, two without dimension, two in GPa.
void WriteTensivarResults::putTransverseIsotropic(SettingsMap& map, const std::vector<double>& parameters,
                                                  const ElaTensor& tensor) const
{
    putBlock(*this, map, "TransverseIsotropic", transverselyIsotropicConstantKeys(),
             {"GPa", "GPa", "1", "1", "GPa", "GPa"}, parameters, tensor);
}

// Twelve units by position: three in GPa, six without dimension, three in GPa.
void WriteTensivarResults::putOrthotropic(SettingsMap& map, const std::vector<double>& parameters,
                                          const ElaTensor& tensor) const
{
    putBlock(*this, map, "Orthotropic", orthotropicConstantKeys(),
             {"GPa", "GPa", "GPa", "1", "1", "1", "1", "1", "1", "GPa", "GPa", "GPa"}, parameters, tensor);
}

// Without keys the loop in putBlock does nothing, so this block holds the stiffness text alone.
void WriteTensivarResults::putAnisotropic(SettingsMap& map, const ElaTensor& tensor) const
{
    putBlock(*this, map, "Anisotropic", {}, {}, {}, tensor);
}

// tensors holds a stiffness and compliance pair per estimate at 2i and 2i + 1, so Reuss (i = 1)
// uses entries 2 and 3. An estimate that is not requested still keeps its two slots. All results
// are computed first and written to the map in a second pass.
void WriteTensivarResults::storeEffectiveTensors(SettingsMap& map, const std::array<bool, 3>& requested,
                                                 const std::vector<ElaTensor>& tensors) const
{
    EstimateResults results[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!requested[i])
            continue;
        EstimateResults& r = results[i];
        ElaSymmetryEstimates estimates(tensorAt(tensors, 2 * i));
        // First run, in the original axes. The same getters serve both runs, so these results have
        // to be copied out before the second run starts.
        estimates.computeApproximations(false);
        r.isotropic = estimates.getIsotropicConstants();
        r.isotropicTensor = estimates.getIsotropic();
        r.cubic = estimates.getCubicConstants();
        r.cubicTensor = estimates.getCubic();
        r.orthotropic = estimates.getOrthotropicConstants();
        r.orthotropicTensor = estimates.getOrthotropic();
        r.anisotropic = estimates.getPMATensor();
        // Second run, in the principal material axes. The isotropic results are not fetched again,
        // because an isotropic tensor has the same components in every rotated system.
        estimates.computeApproximations(true);
        r.pmaCubic = estimates.getCubicConstants();
        r.pmaCubicTensor = estimates.getCubic();
        r.pmaTransverse = estimates.getTransverselyIsotropicConstants();
        r.pmaTransverseTensor = estimates.getTransverselyIsotropic();
        r.pmaOrthotropic = estimates.getOrthotropicConstants();
        r.pmaOrthotropicTensor = estimates.getOrthotropic();
        r.pmaAnisotropic = estimates.getPMATensor();
        // Read after the second run, so that the axes belong to the pma tensors stored above.
        r.axes = axesOf(estimates.getPMABasis());
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (!requested[i])
            continue;
        const EstimateResults& r = results[i];
        map.push(QLatin1String(estimatePrefixes[i]));
        map.put(QStringLiteral("Stiffness"), tensorText(tensorAt(tensors, 2 * i), QStringLiteral("strain"), allKnown),
                QStringLiteral("GPa"));
        map.put(QStringLiteral("Compliance"),
                tensorText(tensorAt(tensors, 2 * i + 1), QStringLiteral("strain"), allKnown),
                QStringLiteral("1/GPa"));
        // The isotropic block lies directly in the estimate's group, outside OriginalSystem and
        // PMA, since it does not depend on the axes.
        putIsotropic(map, r.isotropic, r.isotropicTensor);
        map.push(QStringLiteral("OriginalSystem"));
        putCubic(map, r.cubic, r.cubicTensor);
        putOrthotropic(map, r.orthotropic, r.orthotropicTensor);
        putAnisotropic(map, r.anisotropic);
        map.pop(1);
        map.push(QStringLiteral("PMA"));
        // Takes nine numbers through a raw pointer, so axes must hold at least nine entries.
        map.put(QStringLiteral("PrincipalMaterialAxes"), r.axes.data(), 0, 9, QStringLiteral("1"));
        putCubic(map, r.pmaCubic, r.pmaCubicTensor);
        putTransverseIsotropic(map, r.pmaTransverse, r.pmaTransverseTensor);
        putOrthotropic(map, r.pmaOrthotropic, r.pmaOrthotropicTensor);
        putAnisotropic(map, r.pmaAnisotropic);
        // Closes PMA; the next pop closes the estimate. With one pop too few, the next estimate
        // would be nested inside this one.
        map.pop(1);
        map.pop(1);
    }
}

// Reads the groups written by storeEffectiveTensors and builds the page from them. With direction
// set, the map is also written to, because the computed curves are stored in it.
QString WriteTensivarResults::writeApproximationReport(SettingsMap& map, const std::array<bool, 3>& requested,
                                                       bool direction, double angleResolution) const
{
    ElaTensor stiffness[3], compliance[3];
    EstimateResults results[3];
    // One flag per estimate, taken from the estimator. If all three are true, the cubic to
    // orthotropic parameter tables are left out; a single true flag drops the approximation
    // tensors of that estimate.
    bool cubicForm[3] = {true, true, true};
    for (std::size_t i = 0; i < 3; ++i) {
        map.push(QLatin1String(estimatePrefixes[i]));
        // Read for all three estimates, requested or not, because the cubicForm test below runs on
        // each stiffness.
        stiffness[i] = readStiffnessMatrix(map, QStringLiteral("Stiffness"));
        compliance[i] = readStiffnessMatrix(map, QStringLiteral("Compliance"));
        if (requested[i]) {
            EstimateResults& r = results[i];
            // Each block is read at the level where it was stored: isotropic in the estimate's
            // group, the others inside OriginalSystem or PMA.
            readIsotropicBlock(map, r.isotropic, r.isotropicTensor);
            map.push(QStringLiteral("OriginalSystem"));
            readCubicBlock(map, r.cubic, r.cubicTensor);
            readOrthotropicBlock(map, r.orthotropic, r.orthotropicTensor);
            readAnisotropicBlock(map, r.anisotropic);
            map.pop(1);
            map.push(QStringLiteral("PMA"));
            r.axes = readAxes(map);
            readCubicBlock(map, r.pmaCubic, r.pmaCubicTensor);
            readTransverselyIsotropicBlock(map, r.pmaTransverse, r.pmaTransverseTensor);
            readOrthotropicBlock(map, r.pmaOrthotropic, r.pmaOrthotropicTensor);
            readAnisotropicBlock(map, r.pmaAnisotropic);
            map.pop(1);
        }
        map.pop(1);
        // The estimator is run here for its return value alone; the approximations shown on the
        // page come from the map.
        cubicForm[i] = ElaSymmetryEstimates(stiffness[i]).computeApproximations(false);
    }

    // The first index is the estimate, the second the plane.
    std::vector<double> angles[3][3], moduli[3][3];
    if (direction) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (!requested[i])
                continue;
            // The colon opens two levels in one push, which is why this group is closed with
            // pop(2).
            map.push(QLatin1String(estimatePrefixes[i]) + QStringLiteral(":DirectionStiffness"));
            for (std::size_t p = 0; p < 3; ++p) {
                // The directional Young's modulus follows from the compliance, so that tensor is
                // passed and not the stiffness.
                ElaTensor::youngModulusCurve(QLatin1String(planes[p]), angleResolution, compliance[i], angles[i][p],
                                             moduli[i][p]);
                map.push(QLatin1String(planes[p]) + QStringLiteral("Plane"));
                map.put(QStringLiteral("Angle"), angles[i][p], QStringLiteral("Deg"));
                map.put(QStringLiteral("YoungModulus"), moduli[i][p], QStringLiteral("GPa"));
                map.pop(1);
            }
            map.pop(2);
        }
    }

    const QStringList names{estimateNames[0], estimateNames[1], estimateNames[2]};
    const std::vector<bool> present(requested.begin(), requested.end());
    // Collects one field of all three results in estimate order. An estimate that was not
    // requested contributes an empty vector, which keeps the positions in step with names and
    // present.
    const auto column = [&](auto member) {
        std::vector<std::vector<double>> lists;
        for (const EstimateResults& r : results)
            lists.push_back(r.*member);
        return lists;
    };
    QString html = writeEngineeringParameters(names, QString(), false, true, false, false, false, present,
                                              column(&EstimateResults::isotropic), {}, {}, {}, false, false, {});
    html += QStringLiteral("<br>");
    // One false flag is enough to bring in both tables, and they then cover all requested
    // estimates.
    if (!cubicForm[0] || !cubicForm[1] || !cubicForm[2]) {
        html += writeEngineeringParameters(names, QStringLiteral("in the Original Coordinate System "), false, false,
                                           true, false, true, present, {}, column(&EstimateResults::cubic), {},
                                           column(&EstimateResults::orthotropic), false, false, {});
        html += QStringLiteral("<br>");
        std::vector<AxesMatrix> axes;
        for (const EstimateResults& r : results)
            axes.push_back(r.axes);
        html += writeEngineeringParameters(names, QStringLiteral("in the Principal Material Axes (PMA) "), false, false,
                                           true, true, true, present, {}, column(&EstimateResults::pmaCubic),
                                           column(&EstimateResults::pmaTransverse),
                                           column(&EstimateResults::pmaOrthotropic), true, true, axes);
        html += QStringLiteral("<br>");
    }
    html += QStringLiteral("<br>");

    if (direction) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (!requested[i])
                continue;
            html += QStringLiteral("<h3> ------------ Direction Dependent Stiffness for ") +
                    QLatin1String(estimateNames[i]) + QStringLiteral("------------ </h3>");
            html += QStringLiteral("<h3> Stiffness in the Planes of the Original Coordinate System </h3>\n");
            // Four header cells followed by four cells per angle, row by row: three angles give 4
            // rows and 16 cells.
            QStringList cells{"Angle [Deg]", "Young's Modulus E in XY-Plane [GPa]",
                              "Young's Modulus E in XZ-Plane [GPa]", "Young's Modulus E in YZ-Plane [GPa]"};
            // The angles of the first plane label the rows for all three planes. Where a modulus
            // list is shorter, the cell shows 0.0.
            const std::vector<double>& a = angles[i][0];
            for (std::size_t k = 0; k < a.size(); ++k) {
                cells << QString::number(a[k], 'g', 6);
                for (std::size_t p = 0; p < 3; ++p)
                    cells << QString::number(k < moduli[i][p].size() ? moduli[i][p][k] : 0.0, 'f', 4);
            }
            html += makeHtmlTable(int(a.size()) + 1, 4, cells, false, 1, 5);
            html += QStringLiteral("<br><br>");
        }
    }

    const QString strain = QStringLiteral("strain");
    for (std::size_t i = 0; i < 3; ++i) {
        if (!requested[i])
            continue;
        const EstimateResults& r = results[i];
        html += QStringLiteral("<br>") + QStringLiteral("<h3> ---------------------------- ") +
                QLatin1String(estimateNames[i]) + QStringLiteral(" Approximation --------------------- </h3>\n");
        html += QStringLiteral("<h3> Stiffness Formulation: Elasticity Tensor [GPa]</h3>\n") +
                tensorTable(stiffness[i], strain, allKnown);
        html += QStringLiteral("<h3> Compliance Formulation: Elasticity Tensor [GPa]<sup>-1</sup></h3>\n") +
                tensorTable(compliance[i], strain, allKnown);
        // Ends this estimate after its stiffness and compliance when the flag is set; later
        // estimates are still written.
        if (cubicForm[i])
            continue;
        html += QStringLiteral("<h3> Isotropic Approximation [GPa] </h3>\n") +
                tensorTable(r.isotropicTensor, strain, allKnown) + QStringLiteral("<br>");
        html += QStringLiteral(
            "<h3> ----- Elasticity Tensor Approximation in the Original Coordinate System ----- </h3>\n");
        html += QStringLiteral("<h3> Orthotropic Approximation [GPa]</h3>\n") +
                tensorTable(r.orthotropicTensor, strain, allKnown);
        html += QStringLiteral("<h3> Cubic Approximation [GPa]</h3>\n") + tensorTable(r.cubicTensor, strain, allKnown) +
                QStringLiteral("<br>");
        html += QStringLiteral(
            "<h3> ----- Elasticity Tensor Approximation in the Principal Material Axes (PMA) ----- </h3>\n");
        html += QStringLiteral("<h3> Estimated Principal Material Axes (PMA)</h3>\n") + axesTable(r.axes) +
                QStringLiteral("(The columns of the table give the PMA in the original coordinate system.)<br>");
        html += QStringLiteral("<h3> Anisotropic Elasticity Tensor [GPa]</h3>\n") +
                tensorTable(r.pmaAnisotropic, strain, allKnown);
        html += QStringLiteral("<h3> Orthotropic Approximation [GPa]</h3>\n") +
                tensorTable(r.pmaOrthotropicTensor, strain, allKnown);
        html += QStringLiteral("<h3> Transverse Isotropic Approximation [GPa]</h3>\n") +
                tensorTable(r.pmaTransverseTensor, strain, allKnown);
        html += QStringLiteral("<h3> Cubic Approximation [GPa]</h3>\n") +
                tensorTable(r.pmaCubicTensor, strain, allKnown) + QStringLiteral("<br>");
    }
    return html;
}

}  // namespace tessaro
