/*
 * Shows parallel lists of diameters and probabilities as a two-column table below one material
 * chooser and hands the edited lists back. The constructor stores the caller's values,
 * buildWidgets() turns them into cell text, and clickedOk() parses that text into the same members
 * before it closes the dialog. After a cancel the members still hold what the caller passed in.
 */
#include "generators/external/dialogs/PackDistributionDialog.h"

#include "core/startup/MessageBox.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>

#include <algorithm>

namespace tessaro {

PackDistributionDialog::PackDistributionDialog(std::vector<double> givenDiameters,
                                               std::vector<double> givenProbabilities,
                                               const ConstituentMaterial& givenMaterial, const QString& unitText,
                                               const QString& probabilityHeader)
    : TSDialog(programMainWindow(), Qt::WindowFlags(), true, false),
      m_diameters(std::move(givenDiameters)),
      m_probabilities(std::move(givenProbabilities)),
      m_material(givenMaterial),
      m_unitText(unitText),
      m_probabilityHeader(probabilityHeader)
{
    setWindowTitle(QStringLiteral("Edit Sphere Distribution"));
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
}

QLayout* PackDistributionDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    materialChooser = new MaterialChooserInput(QStringLiteral("Sphere Material"), QString(), false, false, true, true,
                                               QStringLiteral("Choose the material of all spheres."));
    materialChooser->setParent(this);
    materialChooser->setMaterialID(false, 0);
    materialChooser->setMaterial(m_material);
    materialChooser->addToLayout(grid, 0, 0);

    table = new DistributionTableWidget(
        2, {QStringLiteral("Diameter [") + m_unitText + QLatin1Char(']'), m_probabilityHeader}, false, true);
    // Entries without a partner are left out: three diameters and two probabilities give two rows.
    // The cells hold six significant digits, and clickedOk() reads the cells, so 0.123456789 comes
    // back as 0.123457 even if the user leaves it alone.
    const std::size_t rows = std::min(m_diameters.size(), m_probabilities.size());
    table->setRowCount(static_cast<int>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        table->setCellText(static_cast<int>(i), 0, QString::number(m_diameters[i], 'g', 6));
        table->setCellText(static_cast<int>(i), 1, QString::number(m_probabilities[i], 'g', 6));
    }
    grid->addWidget(table, 1, 0, 1, 3);
    return grid;
}

// Collects the numbers without a range check, so zero or negative values reach the caller. The
// members are complete before accept() ends the dialog, because the caller reads them right after
// it.
void PackDistributionDialog::clickedOk()
{
    m_diameters.clear();
    m_probabilities.clear();
    for (int row = 0; row < table->numberOfRows; ++row) {
        bool diameterOk = false;
        bool probabilityOk = false;
        const double d = table->getCellText(row, 0).trimmed().toDouble(&diameterOk);
        const double p = table->getCellText(row, 1).trimmed().toDouble(&probabilityOk);
        // A row missing either number is dropped whole, so the pairs stay.
        if (!diameterOk || !probabilityOk)
            continue;
        m_diameters.push_back(d);
        m_probabilities.push_back(p);
    }
    m_material = materialChooser->getMaterial();
    accept();
}

} // namespace tessaro
