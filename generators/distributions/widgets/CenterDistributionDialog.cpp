/*
 * Lets the user pick one way of placing centres and writes the choice back into the caller's
 * distribution. The constructor adds one mode per set mask bit, fills its fields from the
 * distribution and selects the current mode. The distribution is only read until clickedOk, which
 * stores the checked mode with its values and closes the dialog. The numbers 1, 2, 4 and 8 serve
 * both as mask bits and as mode ids, so the constructor and clickedOk must agree on them.
 */
#include "generators/distributions/widgets/CenterDistributionDialog.h"

#include "generators/distributions/CenterDistribution.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "generators/distributions/widgets/TableReading.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tessaro {

namespace {

QString absoluteHeader(const QString& unit)
{
    return QStringLiteral("Absolute Position\n in z-Direction [") + unit + QStringLiteral("]");
}

}  // namespace

CenterDistributionDialog::CenterDistributionDialog(CenterDistribution* edited, const QString& title,
                                                   const QString& unitLabel, bool fixRelative, int offered)
    : DistributionDialog(title)
    , distribution(edited)
    , mask(offered)
    , unit(unitLabel)
{
    const CenterDistribution& d = *distribution;
    if (mask & 1)
        addMode(QStringLiteral("Uniformly"), 1, nullptr);
    if (mask & 2)
        addMode(QStringLiteral("On Current Objects"), 2, nullptr);
    if (mask & 4) {
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Choose box laterally bigger than domain")), 0, 0, 1, 4);
        grid->addWidget(new QLabel(QStringLiteral("to avoid boundary effects.")), 1, 0, 1, 4);
        // The order has to match names, boundEdits and the arguments of setBox in clickedOk, as
        // they are paired by index alone.
        const std::array<double, 6> bounds{d.xMin, d.xMax, d.yMin, d.yMax, d.zMin, d.zMax};
        const char* names[6] = {"X-min [", "X-max [", "Y-min [", "Y-max [", "Z-min [", "Z-max ["};
        for (int i = 0; i < 6; ++i) {
            // Rows 0 and 1 hold the hint, so the pairs start at row 2 with the minimum on the
            // left. For i = 3, Y-max, this gives row 3 and column 3, with the label in column 2.
            const int row = i / 2 + 2;
            const int column = i % 2 == 0 ? 1 : 3;
            grid->addWidget(new QLabel(QString::fromLatin1(names[i]) + unit + QStringLiteral("]")), row, column - 1);
            boundEdits[i] = new QLineEdit(QString::number(bounds[i], 'g', 6));
            grid->addWidget(boundEdits[i], row, column);
        }
        addMode(QStringLiteral("Uniformly in Box"), 4, grid);
    }
    if (mask & 8) {
        auto* grid = new QGridLayout;
        relativeBox = new QCheckBox(QStringLiteral("Use Relative Position"));
        relativeBox->setChecked(d.relativeDensity);
        densityTable = new DistributionTableWidget(2, {absoluteHeader(unit), QStringLiteral("Density")}, false, true);
        // Called directly because the signal is connected further down, while the table starts
        // with the absolute header even if the box is ticked.
        setHeaders(relativeBox->isChecked());
        const auto& points = d.densityFunction.getTable();
        // An empty density function still gets three rows to type into.
        densityTable->setRowCount(points.empty() ? 3 : static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            densityTable->setCellText(static_cast<int>(i), 0, QString::number(points[i].first, 'g', 6));
            densityTable->setCellText(static_cast<int>(i), 1, QString::number(points[i].second, 'g', 6));
        }
        grid->addWidget(relativeBox, 0, 0);
        grid->addWidget(densityTable, 1, 0);
        addMode(QStringLiteral("Density Distribution"), 8, grid);
        connect(relativeBox, &QCheckBox::toggled, this, &CenterDistributionDialog::setHeaders);
    }
    // Turns the mode number into its id: mode 2 becomes 1 << 2 = 4, the box. The range test keeps
    // negative or too large numbers out of the shift; they select id 0 instead.
    selectMode(d.mode >= 0 && d.mode < 31 ? 1 << d.mode : 0);
    // Comes after the connect, so that ticking the box also switches the header through
    // setHeaders. relativeBox is null when bit 8 is not offered.
    if (fixRelative && relativeBox) {
        relativeBox->setChecked(true);
        relativeBox->setEnabled(false);
    }
}

CenterDistributionDialog::~CenterDistributionDialog() = default;

void CenterDistributionDialog::setHeaders(bool relative)
{
    if (!densityTable)
        return;
    const QString first = relative ? QStringLiteral("Relative Position\n in z-Direction [1]") : absoluteHeader(unit);
    densityTable->innerTable->setHorizontalHeaderLabels({first, QStringLiteral("Density")});
}

void CenterDistributionDialog::clickedOk()
{
    // With no mode checked, none of the branches runs: the distribution stays as it was and the
    // dialog still closes.
    CenterDistribution& d = *distribution;
    if (isModeChecked(1)) {
        d.mode = CenterDistribution::InDomain;
    } else if (isModeChecked(2)) {
        d.mode = CenterDistribution::OnStructure;
    } else if (isModeChecked(4)) {
        // boundEdits are created only under mask bit 4, so this branch relies on mode 4 being
        // checked only when it was offered.
        std::array<double, 6> b{};
        for (int i = 0; i < 6; ++i)
            b[i] = tablereading::numberOrZero(boundEdits[i]->text());
        d.setBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    } else if (isModeChecked(8)) {
        std::vector<double> positions;
        std::vector<double> densities;
        tablereading::readPairs(*densityTable, positions, densities);
        std::vector<std::pair<double, double>> pairs;
        // Runs over positions and indexes densities alongside, so readPairs must deliver at least
        // as many densities as positions.
        for (std::size_t i = 0; i < positions.size(); ++i)
            pairs.emplace_back(positions[i], densities[i]);
        d.setDensityFunction(2, pairs, relativeBox->isChecked());
    }
    accept();
}

}  // namespace tessaro
