#pragma once

#include "gui/inputs/InputGroup.h"
#include "modules/particles/ParticleVarMode.h"

namespace tessaro {

class ComboBoxInputWithWidgets;
class DoubleInput;

// How a secondary particle radius (collision or deposition) follows from the
// particle diameter: the same, a multiple of it, or given per particle
// type. The item index is the ParticleVarMode value; the factor counts only
// for "Multiple of particle diameter".
class FilterSecondaryRadiusInput : public InputGroup
{
    Q_OBJECT

public:
    FilterSecondaryRadiusInput(QObject* parent, const QString& name, const QString& factorKey,
                               const QString& modeKey);
    ~FilterSecondaryRadiusInput() override;

    // The combo shows the factor as the widget of its second item.
    void addToLayout(QGridLayout* grid, int row, int column) override;

    int mode();
    void setMode(int index);
    void setFactor(double value);

    DoubleInput* factorInput() const { return factor; }
    ComboBoxInputWithWidgets* modeInput() const { return modeCombo; }

signals:
    void radiusModeChanged(ParticleVarMode mode, double factor);

public slots:
    void pRadiusModeChanged();

private:
    DoubleInput* factor = nullptr;
    ComboBoxInputWithWidgets* modeCombo = nullptr;
};

// The collision and deposition radius inputs, reporting to the particle tab's
// slots of the same meaning.
template <typename Tab>
FilterSecondaryRadiusInput* createCollisionRadiusInput(QObject* parent, Tab* particleTab)
{
    auto* input = new FilterSecondaryRadiusInput(parent, QStringLiteral("Collision"),
                                                 QStringLiteral("CollisionRadiusFactor"),
                                                 QStringLiteral("CollisionRadius"));
    QObject::connect(input, &FilterSecondaryRadiusInput::radiusModeChanged, particleTab,
                     &Tab::particleCollisionRadiusModeChanged);
    return input;
}

template <typename Tab>
FilterSecondaryRadiusInput* createDepositionRadiusInput(QObject* parent, Tab* particleTab)
{
    auto* input = new FilterSecondaryRadiusInput(parent, QStringLiteral("Deposition"),
                                                 QStringLiteral("DepositionRadiusFactor"),
                                                 QStringLiteral("DepositionRadius"));
    QObject::connect(input, &FilterSecondaryRadiusInput::radiusModeChanged, particleTab,
                     &Tab::particleDepositionRadiusModeChanged);
    return input;
}

}  // namespace tessaro
