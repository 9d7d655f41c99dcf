/*
 * Runs the controls of one object-type row and keeps its density in step with the chosen material.
 * A material or temperature change leads to updateSpecificWeight, which looks the density up in
 * the data base copy held by the row, then sets the input to fixed or editable and reports the
 * change. Signals carry the row number, so setRow has to be called when rows move. Visibility of
 * the density depends on three flags that applyDensityMode combines: needed, found in the data
 * base, and expanded.
 */
#include "gui/generatorwidgets/GeneratorTableWidget.h"

#include "gui/inputs/DoubleInput.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PropertyBlockReaders.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/materials/DensityProperty.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace tessaro {

// The starting values are set before the signals are connected, so none of the row's slots runs
// during construction. No data base look-up has happened at the end: the density is still marked
// as the user's own, and it stays hidden until showSpecificWeight(true).
GeneratorTableWidget::GeneratorTableWidget(const QString& typeName, int row, int mode, double temperature)
    : m_dataBase(readMaterialDataBase(false)), m_mode(mode), m_row(row), m_typeName(typeName),
      m_temperature(temperature)
{
    densityInput = new DoubleInput(QStringLiteral("Density"), QString(), QStringLiteral("g/cm") + QChar(179),
                                   QString(), QString());
    // Starting value in g/cm³: modes 3 and 4 begin with 1.5, the others with 1.37. It holds until
    // a look-up or setSpecificWeight replaces it.
    densityInput->setValue(mode == 3 || mode == 4 ? 1.5 : 1.37);
    percentageEdit = new QLineEdit(QStringLiteral("0"), this);
    percentageEdit->setValidator(new QDoubleValidator(percentageEdit));
    // Pore (fluid), solid and porous; no "Undefined": a generated type needs a real material.
    materialChooser =
        new MaterialChooserInput(QStringLiteral("Material"), QString(), false, true, true, true, QString());
    materialChooser->setMaterialID(false, 0);
    percentageLabel = new QLabel(QStringLiteral("Percentage"), this);
    const QString percentTip = QStringLiteral("The relative probability-percentages of the object-types add up to 100%.");
    percentageEdit->setToolTip(percentTip);
    percentageLabel->setToolTip(percentTip);
    viewButton = new QPushButton(typeName, this);
    viewButton->setToolTip(QStringLiteral("Click to expand or minimize the object-view."));
    removeButton = new QPushButton(QStringLiteral("Remove"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(viewButton, 0, 0, 1, 2);
    grid->addWidget(percentageLabel, 1, 0);
    grid->addWidget(percentageEdit, 1, 1);
    densityInput->addToLayout(grid, 2, 0);
    materialChooser->addToLayout(grid, 3, 0);
    grid->addWidget(removeButton, 4, 1);
    applyDensityMode();

    connect(materialChooser, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &GeneratorTableWidget::updateSpecificWeight);
    // specificWeightChanged names both a signal with a density and a slot without arguments. The
    // empty qOverload picks the slot, which then emits the signal with the input's value.
    connect(densityInput, &DoubleInput::valueChanged, this, qOverload<>(&GeneratorTableWidget::specificWeightChanged));
    connect(removeButton, &QPushButton::clicked, this, &GeneratorTableWidget::deleteClicked);
    connect(viewButton, &QPushButton::clicked, this, &GeneratorTableWidget::viewChanged);
}

ConstituentMaterial GeneratorTableWidget::getMaterial() const
{
    return materialChooser->getMaterial();
}

double GeneratorTableWidget::percentage() const
{
    bool ok = false;
    const double p = percentageEdit->text().toDouble(&ok);
    return ok ? p : 0.0;
}

double GeneratorTableWidget::density() const
{
    return densityInput->getValue();
}

void GeneratorTableWidget::setMaterialLabel(const QString& text, int materialID)
{
    materialChooser->setMaterialID(true, materialID);
    materialChooser->setLabelText(text);
}

// A kind outside 0 to 2 is remembered but leaves the label as it was; the test also keeps the
// index inside the label table.
void GeneratorTableWidget::setPercentageType(int kind)
{
    m_percentageKind = kind;
    static const char* const labels[] = {"Count [%]", "Volume [%]", "Weight [%]"};
    if (kind >= 0 && kind < 3)
        percentageLabel->setText(QString::fromLatin1(labels[kind]));
}

void GeneratorTableWidget::setPercentage(double percentage)
{
    // Six significant digits: 33.3333333 becomes 33.3333, and percentage() later returns the
    // number in this text.
    percentageEdit->setText(QString::number(percentage, 'g', 6));
}

void GeneratorTableWidget::setMaterial(const ConstituentMaterial& material)
{
    materialChooser->setMaterial(material);
}

void GeneratorTableWidget::setSpecificWeight(double density)
{
    densityInput->setValue(density);
}

// Only the view toggle hides the input of a collapsed row; a later change of
// the density need or of the material shows it again as that change asks.
void GeneratorTableWidget::applyDensityMode(bool collapsedHides)
{
    // A density that is not needed stays hidden whatever the other flags say. Otherwise the data
    // base decides between a read-only and an editable input.
    if (!m_showDensity || (collapsedHides && !m_expanded))
        densityInput->setGUIMode(Hidden);
    else
        densityInput->setGUIMode(m_densityFromDataBase ? Fixed : Active);
}

void GeneratorTableWidget::showSpecificWeight(bool show)
{
    m_showDensity = show;
    applyDensityMode();
}

void GeneratorTableWidget::updateTemperature(double temperature)
{
    // The temperature is stored first because the look-up reads it from the member.
    m_temperature = temperature;
    updateSpecificWeight();
}

void GeneratorTableWidget::deleteClicked()
{
    emit deleteDemanded(m_row);
}

void GeneratorTableWidget::specificWeightChanged()
{
    emit specificWeightChanged(densityInput->getValue());
}

void GeneratorTableWidget::viewChanged()
{
    // The flag is flipped first, as the button text, the visibility of the controls and the signal
    // all use the new state. A collapsed row keeps just its button, with "..." after the type
    // name.
    m_expanded = !m_expanded;
    viewButton->setText(m_expanded ? m_typeName : m_typeName + QStringLiteral("..."));
    if (m_expanded)
        materialChooser->showInput();
    else
        materialChooser->hideInput();
    removeButton->setVisible(m_expanded);
    percentageLabel->setVisible(m_expanded);
    percentageEdit->setVisible(m_expanded);
    applyDensityMode(true);
    emit viewModeChanged(m_row, m_expanded);
}

// Looks up the density of the current material at the row's temperature. Each step that fails
// leaves the flag false and the input's number untouched: if 2.7 came from the previous material
// and the new one has no entry, 2.7 remains, but can now be edited.
void GeneratorTableWidget::updateSpecificWeight()
{
    const ConstituentMaterial material = materialChooser->getMaterial();
    m_densityFromDataBase = false;
    if (std::unique_ptr<SettingsMap> entry = getDataBaseMaterial(material.name(), m_dataBase)) {
        DensityProperty property;
        if (readSolidDensityFromDataBase(entry.get(), property)) {
            // A table read before the row's temperature is applied may read
            // as out of range; only the look-up below decides.
            const PropertyState state = property.state();
            const bool hasValue = (state == PropertyState::Manual || state == PropertyState::FixedTemp ||
                                   state == PropertyState::TempRange || state == PropertyState::OutOfRange) &&
                                  !property.table().isEmpty();
            if (hasValue) {
                // The state is asked for again after this call, since the table may not cover the
                // row's temperature. In that case its value is not used.
                property.setTemperature(m_temperature);
                const PropertyState after = property.state();
                if (after != PropertyState::OutOfRange && after != PropertyState::NotDefined) {
                    const double rho = property.value();
                    if (std::isfinite(rho)) {
                        m_densityFromDataBase = true;
                        // The property's kg/m³ become the g/cm³ of the input: 1370 / 1000 = 1.37.
                        densityInput->setValue(rho / 1000.0);
                    }
                }
            }
        }
    }
    applyDensityMode();
    // Sent on every run, whether or not a density was found, and so also after a mere temperature
    // change.
    emit materialChanged(m_row);
}

}  // namespace tessaro
