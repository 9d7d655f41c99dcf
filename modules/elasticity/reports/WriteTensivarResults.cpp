/*
 * Turns elasticity tensors, principal axes and engineering constants into HTML sections for the
 * result pages, and tensors into comma-separated text. The section writers put headings around the
 * tables from tensorTable and axesTable and return the string, which the caller joins into a page.
 * They work on their arguments alone and keep no state, so they can be called in any order. Pairs
 * of axes or tensors are read with strain equivalence at index 0 and energy equivalence at index
 * 1.
 */
#include "modules/elasticity/reports/WriteTensivarResults.h"

#include "core/text/TextFormat.h"
#include "modules/elasticity/reports/TensivarReportDetail.h"
#include "structure/materials/elasticity/TensorReportUtils.h"

namespace tessaro {

namespace {

using detail::allKnown;

// For "strain" the row plays no part. With only load cases 0 and 1 computed, "strain" knows the
// two full columns, 12 entries, while "energy" knows just the 4 entries whose row and column are
// both 0 or 1.
bool isKnown(const QString& principle, const LoadCaseFlags& known, int row, int column)
{
    if (principle == QLatin1String("strain"))
        return known[std::size_t(column)];
    if (principle == QLatin1String("energy"))
        return known[std::size_t(row)] && known[std::size_t(column)];
    return false;
}

// The outer index is the table column and the inner one the constant. Lists may be missing or
// shorter than the label list; such gaps read 0, so a caller that must tell a gap from a real zero
// needs the presence flags as well.
double elementOf(const std::vector<std::vector<double>>& lists, std::size_t column, std::size_t k)
{
    if (column >= lists.size() || k >= lists[column].size())
        return 0.0;
    return lists[column][k];
}

const char* const axesNote = "(The columns of the table give the PMA in the original coordinate system.)<br>";

}  // namespace

WriteTensivarResults::~WriteTensivarResults() = default;

QString WriteTensivarResults::tensorTable(ElaTensor tensor, const QString& principle, const LoadCaseFlags& known) const
{
    QStringList cells;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            cells << (isKnown(principle, known, i, j) ? QString::number(tensor[i][j], 'g', 5)
                                                       : QStringLiteral("unknown"));
    return makeHtmlTable(6, 6, cells, true, 1, 5);
}

QString WriteTensivarResults::tensorText(ElaTensor tensor, const QString& principle, const LoadCaseFlags& known) const
{
    // Unknown entries still take their place as "nan", so the text has 36 fields in every case and
    // a field's position gives its row and column.
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            texts << (isKnown(principle, known, i, j) ? QString::number(tensor[i][j], 'g', 6)
                                                       : QStringLiteral("nan"));
    return texts.join(QLatin1Char(','));
}

QString WriteTensivarResults::axesTable(const AxesMatrix& axes) const
{
    QStringList cells;
    // The loop runs over nine places whatever the list's length: a short or empty list is filled
    // up with 0, and values past the ninth are ignored.
    for (std::size_t i = 0; i < 9; ++i)
        cells << QString::number(i < axes.size() ? axes[i] : 0.0, 'g', 6);
    return makeHtmlAxesTable(cells);
}

QString WriteTensivarResults::errorLegend()
{
    // The limits named here are plain text; the colours in the tables come from errorColor, so a
    // change to either has to be made in both.
    return QStringLiteral(
        "(<font color=#00C000>green</font>): error &lt;= 1 %; (<font color=#DBA901>yellow</font>): 1 % &lt; error "
        "&lt;= 10 %; (<font color=#FF0000>red</font>): error &gt; 10 %.<br>");
}

QString WriteTensivarResults::colored(double relativeError, const QString& text)
{
    // The text is inserted as HTML, unescaped, so it may carry markup of its own.
    return QStringLiteral("<font color=") + errorColor(relativeError) + QStringLiteral(">") + text +
           QStringLiteral("</font>");
}

// Writes the heading, then the optional axes tables, then one table for each symmetry class that
// is switched on. The local table function does the work for all four classes, which differ just
// in heading, labels and parameter lists.
QString WriteTensivarResults::writeEngineeringParameters(
    QStringList names, const QString& headingSuffix, bool mean, bool isotropic, bool cubic,
    bool transverselyIsotropic, bool orthotropic, const std::vector<bool>& present,
    const std::vector<std::vector<double>>& isotropicParameters,
    const std::vector<std::vector<double>>& cubicParameters,
    const std::vector<std::vector<double>>& transverselyIsotropicParameters,
    const std::vector<std::vector<double>>& orthotropicParameters, bool axes, bool perName,
    const std::vector<AxesMatrix>& principalAxes) const
{
    // Taken before "Mean Value" is added to names, so that it counts data columns only; taken
    // later, the loops below would treat the mean as one more estimate.
    const int columns = int(names.size());
    // A flag list shorter than names counts the remaining columns as not present.
    const auto isPresent = [&](int j) { return std::size_t(j) < present.size() && present[std::size_t(j)]; };
    const auto axesOf = [&](int i) { return std::size_t(i) < principalAxes.size() ? principalAxes[std::size_t(i)]
                                                                                   : AxesMatrix(); };
    QString html = QStringLiteral("<h3> ----------------- Engineering Parameters ") + headingSuffix +
                   QStringLiteral(" ----------------- </h3>");
    if (axes) {
        if (perName) {
            // A column without values (an estimate not requested) has no axes.
            for (int i = 0; i < columns; ++i) {
                if (!isPresent(i))
                    continue;
                html += QStringLiteral("<h3> Estimated Principal Material Axes (PMA) for ") + names[i] +
                        QStringLiteral("</h3>\n") + axesTable(axesOf(i)) + QLatin1String(axesNote);
            }
        } else {
            // Here the axes are picked by equivalence, index 0 and 1, and not by column name, so
            // the presence flags are not asked; a missing matrix shows as nine zeros.
            const char* principles[2] = {"Strain", "Energy"};
            for (int i = 0; i < 2; ++i)
                html += QStringLiteral("<h3> Estimated Principal Material Axes (PMA) for ") +
                        QLatin1String(principles[i]) + QStringLiteral(" Equivalence</h3>\n") + axesTable(axesOf(i)) +
                        QLatin1String(axesNote);
        }
        html += QStringLiteral("<br>");
    }
    // This has to come before the tables are built, since they read names by reference for their
    // header row. The legend goes with the mean because the mean cells are the coloured ones.
    if (mean) {
        names << QStringLiteral("Mean Value");
        html += errorLegend();
    }

    const auto table = [&](const char* heading, const QStringList& labels,
                           const std::vector<std::vector<double>>& parameters) {
        html += QLatin1String(heading);
        QStringList cells;
        cells << QString();
        cells << names;
        // One absent column is enough to replace the mean by "-" in each row of the table; its
        // values read 0 and would otherwise pull the mean down.
        bool allPresent = true;
        for (int j = 0; j < columns; ++j)
            allPresent = allPresent && isPresent(j);
        for (int k = 0; k < labels.size(); ++k) {
            cells << labels[k];
            std::vector<std::vector<double>> rows;
            for (int j = 0; j < columns; ++j) {
                const double value = elementOf(parameters, std::size_t(j), std::size_t(k));
                cells << (isPresent(j) ? QString::number(value, 'f', 4) : QStringLiteral("-"));
                rows.push_back({value});
            }
            if (!mean)
                continue;
            // With no columns at all allPresent is still true, so the count is tested separately
            // to avoid a mean over nothing.
            if (!allPresent || columns == 0) {
                cells << QStringLiteral("-");
                continue;
            }
            double deviation = 0.0;
            // Each data column is a row with a single value, hence index 0. The deviation comes
            // back through the last argument and is coloured relative to the mean: a mean of 20
            // with a deviation of 0.5 gives 0.025, or 2.5 %, the yellow band of the legend.
            const double m = columnMeanAndDeviation(rows, 0, deviation);
            cells << colored(deviation / m, QString::number(m, 'f', 4) + QStringLiteral(" +- ") +
                                                QString::number(deviation, 'f', 4));
        }
        // The extra row and column are the header and the labels. Three names with a mean and the
        // five isotropic labels give 6 rows of 5 cells, and the 30 cells must have been appended
        // in exactly that row order.
        html += makeHtmlTable(int(labels.size()) + 1, int(names.size()) + 1, cells, false, 1, 5);
    };

    // In each of these calls the k-th label is paired with the k-th value of a column's parameter
    // list, so labels can't be reordered or inserted without changing the lists in the same way.
    if (isotropic)
        table("<h3> Isotropic Approximation </h3>\n",
              {"<b>Young's Modulus E [GPa]</b>", "<b>Poisson Ratio <big>&nu;</big></b>", "Shear Modulus G [GPa]",
               "Lame Modulus <big>&lambda;</big> [GPa]", "Bulk Modulus K [GPa]"},
              isotropicParameters);
    if (cubic)
        table("<h3> Cubic Approximation </h3>\n",
              {"Young's Modulus E [GPa]", "Poisson Ratio <big>&nu;</big>", "Shear Modulus G [GPa]"}, cubicParameters);
    if (transverselyIsotropic)
        table("<h3> Transverse Isotropic Approximation </h3>\n",
              {"Longitudinal Young's Modulus E<sub>L</sub> [GPa]", "Transversal Young's Modulus E<sub>T</sub> [GPa]",
               "Transversal Plane Poisson Ratio <big>&nu;</big><sub>TT</sub>",
               "Parallel Plane Poisson Ratio <big>&nu;</big><sub>LT</sub>",
               "Transversal Plane Shear Modulus G<sub>LT</sub> [GPa]",
               "Parallel Plane Shear Modulus G<sub>TT</sub> [GPa]"},
              transverselyIsotropicParameters);
    if (orthotropic)
        table("<h3> Orthotropic Approximation </h3>\n",
              {"Young's Modulus E<sub>1</sub> [GPa]", "Young's Modulus E<sub>2</sub> [GPa]",
               "Young's Modulus E<sub>3</sub> [GPa]", "Poisson Ratio <big>&nu;</big><sub>12</sub>",
               "Poisson Ratio <big>&nu;</big><sub>13</sub>", "Poisson Ratio <big>&nu;</big><sub>23</sub>",
               "Poisson Ratio <big>&nu;</big><sub>21</sub>", "Poisson Ratio <big>&nu;</big><sub>31</sub>",
               "Poisson Ratio <big>&nu;</big><sub>32</sub>", "Shear Modulus G<sub>12</sub> [GPa]",
               "Shear Modulus G<sub>13</sub> [GPa]", "Shear Modulus G<sub>23</sub> [GPa]"},
              orthotropicParameters);
    html += QStringLiteral("<br>");
    return html;
}

// In the original coordinate system the section is shorter: the axes, the anisotropic tensor and
// the transverse isotropic approximation are left out, and the arguments for them are not read.
QString WriteTensivarResults::writeEquivalenceApproximations(bool inPrincipalAxes,
                                                             const std::array<AxesMatrix, 2>& principalAxes,
                                                             const std::array<ElaTensor, 2>& cubic,
                                                             const std::array<ElaTensor, 2>& transverselyIsotropic,
                                                             const std::array<ElaTensor, 2>& orthotropic,
                                                             const std::array<ElaTensor, 2>& anisotropic) const
{
    QString html = inPrincipalAxes
                       ? QStringLiteral("<h3> ----- Elasticity Tensor Approximation in the Principal Material Axes "
                                        "(PMA) ----- </h3>\n")
                       : QStringLiteral("<h3> ----- Elasticity Tensor Approximation in the Original Coordinate "
                                        "System ----- </h3>\n");
    const QString suffix = inPrincipalAxes ? QStringLiteral(" in PMA Coordinates") : QString();
    const char* principles[2] = {"Strain", "Energy"};
    for (std::size_t i = 0; i < 2; ++i) {
        html += QStringLiteral("<h3> Stiffness Formulation for ") + QLatin1String(principles[i]) +
                QStringLiteral(" Equivalence </h3>\n");
        if (inPrincipalAxes) {
            html += QStringLiteral("<h3> Estimated Principal Material Axes (PMA)</h3>\n") +
                    axesTable(principalAxes[i]) + QLatin1String(axesNote);
            // "strain" is passed for the energy tensors too. With all load cases known both
            // principles print all entries, so the choice does not matter here, but a text other
            // than these two would turn the whole table into "unknown".
            html += QStringLiteral("<h3> Anisotropic Elasticity Tensor [GPa]") + suffix + QStringLiteral("</h3>\n") +
                    tensorTable(anisotropic[i], QStringLiteral("strain"), allKnown);
        }
        html += QStringLiteral("<h3> Orthotropic Approximation [GPa]") + suffix + QStringLiteral("</h3>\n") +
                tensorTable(orthotropic[i], QStringLiteral("strain"), allKnown);
        if (inPrincipalAxes)
            html += QStringLiteral("<h3> Transverse Isotropic Approximation [GPa]") + suffix +
                    QStringLiteral("</h3>\n") +
                    tensorTable(transverselyIsotropic[i], QStringLiteral("strain"), allKnown);
        html += QStringLiteral("<h3> Cubic Approximation [GPa]") + suffix + QStringLiteral("</h3>\n") +
                tensorTable(cubic[i], QStringLiteral("strain"), allKnown);
        html += QStringLiteral("<br>");
    }
    html += QStringLiteral("<br>");
    return html;
}

// Unlike the equivalence section this one has no variant in the original system: both tensors of a
// principle are labelled as given in the Norris axes printed above them, so the caller has to pass
// them already rotated.
QString WriteTensivarResults::writeNorrisApproximation(const std::array<AxesMatrix, 2>& norrisAxes,
                                                       const std::array<ElaTensor, 2>& cubic,
                                                       const std::array<ElaTensor, 2>& anisotropic) const
{
    QString html = QStringLiteral("<h3> ----- Elasticity Tensor Approximation following Norris ----- </h3>\n");
    html += QStringLiteral("(Elastic moduli approximation of higher symmetry, J. Acoust. Soc. Am., Vol 119 No. 4, "
                           "04/2006)\n");
    const char* principles[2] = {"Strain", "Energy"};
    for (std::size_t i = 0; i < 2; ++i) {
        html += QStringLiteral("<h3> Stiffness Formulation for ") + QLatin1String(principles[i]) +
                QStringLiteral(" Equivalence </h3>\n");
        html +=
            QStringLiteral("<h3> Estimated NPMA (Norris Principal Material Axes)</h3>\n") + axesTable(norrisAxes[i]);
        html += QStringLiteral("<h3> Anisotropic Elasticity Tensor [GPa] in NPMA Coordinates</h3>\n") +
                tensorTable(anisotropic[i], QStringLiteral("strain"), allKnown);
        html += QStringLiteral("<h3> Cubic Approximation [GPa] in NPMA Coordinates</h3>\n") +
                tensorTable(cubic[i], QStringLiteral("strain"), allKnown);
        html += QStringLiteral("<br>");
    }
    html += QStringLiteral("<br>");
    return html;
}

}  // namespace tessaro
