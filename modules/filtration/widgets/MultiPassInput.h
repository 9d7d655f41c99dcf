#pragma once

#include "gui/inputs/DialogInput.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace tessaro {

class InputGroup;

// The multi-pass test of ISO 4548-12: reservoir volumes (l), dust mass (g),
// pump flow (l/min), sampler outflows (ml/min) and the filter area (cm^2),
// each typed into a plain edit placed on the rig diagram. The injection flow
// rate and the mean velocity through the filter follow the typed values.
class MultiPassInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit MultiPassInput(InputGroup* group);
    ~MultiPassInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // None of the values is checked here; the experiment refuses those it
    // divides by.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    // ml/min: what the samplers draw is what is injected.
    double injectionFlowRate() const;
    // m/s: the pump flow less the upstream sampler's share passes the filter.
    double meanVelocity() const;
    double downstreamOut() const;     // ml/min
    double upstreamOut() const;       // ml/min
    double suspensionVolume() const;  // l
    double reservoirVolume() const;   // l
    double particleMass() const;      // g
    double pumpFlowRate() const;      // l/min
    double filterArea() const;        // cm^2

    QLineEdit* downstreamEdit() const { return downstream; }
    QLineEdit* upstreamEdit() const { return upstream; }
    QLineEdit* injectionVolumeEdit() const { return injectionVolume; }
    QLineEdit* testVolumeEdit() const { return testVolume; }
    QLineEdit* dustMassEdit() const { return dustMass; }
    QLineEdit* pumpEdit() const { return pump; }
    QLineEdit* areaEdit() const { return area; }
    QLabel* injectionRateLabel() const { return injectionRate; }
    QLabel* velocityLabel() const { return velocity; }

public slots:
    void determineInjectionFR();
    void determineVelocity();

private:
    QLineEdit* downstream = nullptr;
    QLineEdit* upstream = nullptr;
    QLineEdit* injectionVolume = nullptr;
    QLineEdit* testVolume = nullptr;
    QLineEdit* dustMass = nullptr;
    QLineEdit* pump = nullptr;
    QLineEdit* area = nullptr;
    QLabel* injectionRate = nullptr;
    QLabel* velocity = nullptr;
};

}  // namespace tessaro
