/*
 * Lets the user pick a listed fluid or type one by hand, and keeps three fields in step by the
 * rule kinematic viscosity = dynamic viscosity / density. A listed fluid fills the fields from its
 * record and fixes them, while "Manual" opens them for typing. Handlers block the signals of the
 * fields they write, since the two viscosity handlers would otherwise call each other. OK stores
 * the name and the record in members, which the host reads after exec.
 */
#include "modules/materialdb/dialogs/SetAllFluidsDialog.h"

#include "core/text/TextFormat.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"

#include <QGridLayout>
#include <QSignalBlocker>

namespace tessaro {

SetAllFluidsDialog::SetAllFluidsDialog(const QString& choices, const QList<QStringList>& fluidEntries,
                                       const std::vector<FluidProperties>& fluidRecords, QWidget* parent)
    : TSDialog(parent, Qt::WindowFlags(), false, false),
      m_choices(choices),
      m_fluidEntries(fluidEntries),
      m_fluidRecords(fluidRecords)
{
    setWindowTitle(QStringLiteral("Set All Fluids to"));
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    // Called by hand because the selector gets its first entry before its signal is connected. It
    // uses the inputs made in buildWidgets, so it has to follow createButtons.
    setFluidChanged();
}

QLayout* SetAllFluidsDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    // The second list is the first one without blanks: "Engine Oil;Water" becomes
    // "EngineOil;Water".
    m_fluid = new ComboInput(QStringLiteral("Set All Fluids To"), QStringLiteral("SetFluids:Fluid"), m_choices,
                             QString(m_choices).remove(QLatin1Char(' ')), QString());
    m_density = new DoubleInput(QStringLiteral("Density"), QStringLiteral("SetFluids:Density"),
                                unitMarkupToText(QStringLiteral("kg/m%pow3")), QString(), QString());
    m_dynamic = new DoubleInput(QStringLiteral("Dynamic Viscosity"), QStringLiteral("SetFluids:Viscosity"),
                                QStringLiteral("kg/(ms)"), QString(), QString());
    m_kinematic = new DoubleInput(QStringLiteral("Kinematic Viscosity"), QStringLiteral("unused"),
                                  unitMarkupToText(QStringLiteral("m%pow2/s")), QString(), QString());
    m_fluid->addToLayout(grid, 0, 0);
    m_density->addToLayout(grid, 1, 0);
    m_dynamic->addToLayout(grid, 2, 0);
    m_kinematic->addToLayout(grid, 3, 0);
    // The three start values fit together: 0.001 / 998.234 gives 1.00177e-6. They are set before
    // the connections, so no handler runs yet.
    m_density->setValue(998.234);
    m_dynamic->setValue(0.001);
    m_kinematic->setValue(1.00177e-6);
    connect(m_fluid, qOverload<int>(&QComboBox::currentIndexChanged), this, &SetAllFluidsDialog::setFluidChanged);
    // Density and dynamic viscosity share a handler: a new density keeps the dynamic viscosity and
    // changes the kinematic one.
    connect(m_density, &QLineEdit::textChanged, this, &SetAllFluidsDialog::dynamicViscosityChanged);
    connect(m_dynamic, &QLineEdit::textChanged, this, &SetAllFluidsDialog::dynamicViscosityChanged);
    connect(m_kinematic, &QLineEdit::textChanged, this, &SetAllFluidsDialog::kinematicViscosityChanged);
    return grid;
}

// The index is bounded by both lists, so a result of 0 or more is valid for the records too. An
// entry with fewer than two texts counts as unnamed rather than failing.
int SetAllFluidsDialog::chosenEntry() const
{
    const QString name = m_fluid->currentText();
    for (int i = 0; i < m_fluidEntries.size() && i < int(m_fluidRecords.size()); ++i) {
        if (m_fluidEntries[i].value(1) == name)
            return i;
    }
    return -1;
}

void SetAllFluidsDialog::setFluidChanged()
{
    const bool manual = m_fluid->currentText() == QLatin1String("Manual");
    for (DoubleInput* input : {m_density, m_dynamic, m_kinematic})
        input->setGUIMode(manual ? Active : Fixed);
    // The fields keep the values of the fluid shown before, as a starting point for typing.
    if (manual)
        return;
    const int i = chosenEntry();
    if (i < 0)
        return;
    FluidProperties record = m_fluidRecords[std::size_t(i)];
    const double density = record.density();
    const double viscosity = record.viscosity();
    // All three are blocked until the method ends. Otherwise setting the density would already
    // compute a kinematic viscosity from the new density and the old dynamic viscosity.
    const QSignalBlocker a(m_density), b(m_dynamic), c(m_kinematic);
    m_density->setValue(density);
    m_dynamic->setValue(viscosity);
    // The record has no part in this value; it is derived, for example 0.001 / 998 = 1.002e-6.
    m_kinematic->setValue(viscosity / density);
}

void SetAllFluidsDialog::dynamicViscosityChanged()
{
    const QSignalBlocker block(m_kinematic);
    m_kinematic->setValue(m_dynamic->getValue() / m_density->getValue());
}

// The density is held and the dynamic viscosity follows: 1e-6 typed at a density of 1000 gives
// 0.001.
void SetAllFluidsDialog::kinematicViscosityChanged()
{
    const QSignalBlocker block(m_dynamic);
    m_dynamic->setValue(m_kinematic->getValue() * m_density->getValue());
}

// The only place that sets m_accepted, so a dialog closed in another way counts as not accepted.
void SetAllFluidsDialog::clickedOk()
{
    m_accepted = true;
    m_chosenName = m_fluid->currentText();
    if (m_chosenName == QLatin1String("Manual")) {
        FluidProperties manual;
        // Density and dynamic viscosity are enough, since the kinematic field is derived from
        // them.
        manual.setValues(m_density->getValue(), m_dynamic->getValue());
        m_chosenRecord = manual;
    } else if (const int i = chosenEntry(); i >= 0) {
        m_chosenRecord = m_fluidRecords[std::size_t(i)];
    }
    accept();
}

// The output arguments are written only after OK; otherwise the caller's name and fluid stay as
// they were.
bool SetAllFluidsDialogHost::chooseFluid(QWidget* parent, const QString& fluidNameList,
                                         const QList<QStringList>& entries, const std::vector<FluidProperties>& fluids,
                                         QString& name, FluidProperties& fluid)
{
    SetAllFluidsDialog dialog(fluidNameList, entries, fluids, parent);
    dialog.exec();
    if (!dialog.accepted())
        return false;
    name = dialog.chosenFluidName();
    fluid = dialog.chosenFluidProperties();
    return true;
}

}  // namespace tessaro
