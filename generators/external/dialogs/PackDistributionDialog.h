#pragma once

#include "gui/dialogs/TSDialog.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <vector>

namespace tessaro {

class DistributionTableWidget;
class MaterialChooserInput;

// "Edit Sphere Distribution": the sphere size distribution as a plain
// two-column table that can be pasted, loaded and saved, with one material
// for all spheres. Values stay in the caller's display unit, unnormalised.
class PackDistributionDialog : public TSDialog
{
    Q_OBJECT

public:
    PackDistributionDialog(std::vector<double> givenDiameters, std::vector<double> givenProbabilities,
                           const ConstituentMaterial& givenMaterial, const QString& unitText,
                           const QString& probabilityHeader);

    // Valid after an accepted run: the rows whose two cells both hold
    // numbers, in table order.
    std::vector<double> diameters() const { return m_diameters; }
    std::vector<double> probabilities() const { return m_probabilities; }
    ConstituentMaterial material() const { return m_material; }

    MaterialChooserInput* materialChooser = nullptr;
    DistributionTableWidget* table = nullptr;

public slots:
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;

private:
    std::vector<double> m_diameters;
    std::vector<double> m_probabilities;
    ConstituentMaterial m_material;
    QString m_unitText;
    QString m_probabilityHeader;
};

} // namespace tessaro
