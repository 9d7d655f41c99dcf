#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/WettabilityProperty.h"

#include <QObject>
#include <QPointer>

class QComboBox;
class QLabel;

namespace tessaro {

class InputGroup;

// Whether the invading fluid of a two-phase simulation wets the solid, with
// the other phase's wettability shown below. Stored under "InvadingFluid".
class WettingModelInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    explicit WettingModelInput(InputGroup* group);
    ~WettingModelInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    // Fixed shows the choice as text; Hidden hides the combo box and both labels.
    void setGUIMode(Mode mode) override;

    const WettabilityProperty& wettability() const { return m_record; }
    QComboBox* modelBox() const;
    QLabel* fixedLabel() const;
    QLabel* otherPhaseLabel() const;

public slots:
    void modelChanged();

private:
    WettabilityProperty m_record;
    QPointer<QComboBox> m_model;
    QPointer<QLabel> m_fixed;
    QPointer<QLabel> m_otherPhase;
};

}  // namespace tessaro
