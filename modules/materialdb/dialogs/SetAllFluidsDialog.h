#pragma once

#include "gui/dialogs/TSDialog.h"
#include "modules/materialdb/panels/SetAllFluidsHost.h"
#include "structure/materials/FluidProperties.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro {

class ComboInput;
class DoubleInput;

// Chooses one fluid for every pore and porous material ID: a data-base fluid
// or "Manual" with typed density and viscosity. It only chooses; the panel
// applies the choice after exec when accepted() is true.
class SetAllFluidsDialog : public TSDialog
{
    Q_OBJECT

public:
    // choices: ";"-separated selector texts; the second text of each entry
    // is the fluid name, records are in the entries' order.
    SetAllFluidsDialog(const QString& choices, const QList<QStringList>& fluidEntries,
                       const std::vector<FluidProperties>& fluidRecords, QWidget* parent = nullptr);

    bool accepted() const { return m_accepted; }
    const QString& chosenFluidName() const { return m_chosenName; }
    const FluidProperties& chosenFluidProperties() const { return m_chosenRecord; }

    ComboInput* fluidInput() const { return m_fluid; }
    DoubleInput* densityInput() const { return m_density; }
    DoubleInput* dynamicViscosityInput() const { return m_dynamic; }
    DoubleInput* kinematicViscosityInput() const { return m_kinematic; }

public slots:
    void clickedOk() override;
    void setFluidChanged();
    void dynamicViscosityChanged();
    void kinematicViscosityChanged();

protected:
    QLayout* buildWidgets() override;

private:
    // Position of the first entry named like the selector's text, -1 for none.
    int chosenEntry() const;

    QString m_choices;
    QList<QStringList> m_fluidEntries;
    std::vector<FluidProperties> m_fluidRecords;
    bool m_accepted = false;
    QString m_chosenName;
    FluidProperties m_chosenRecord;
    ComboInput* m_fluid = nullptr;
    DoubleInput* m_density = nullptr;
    DoubleInput* m_dynamic = nullptr;
    DoubleInput* m_kinematic = nullptr;
};

// The dialog as the constituent-materials panel runs it; the program
// installs one.
class SetAllFluidsDialogHost : public SetAllFluidsHost
{
public:
    bool chooseFluid(QWidget* parent, const QString& fluidNameList, const QList<QStringList>& entries,
                     const std::vector<FluidProperties>& fluids, QString& name, FluidProperties& fluid) override;
};

}  // namespace tessaro
