#pragma once

#include "gui/inputs/DialogInput.h"
#include "modules/twophase/commands/SaturationSelection.h"

#include <QWidget>

class QCheckBox;
class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tessaro {

class ExtendedTableWidget;
class GraphWidget;
class PhysicsInput;

// The phase distribution page of the relative-property dialogs: the phases
// by pore size or from a capillary pressure result, the saturation states
// (guessed, all of the simulated curve, or typed in), and with variant 0 or 1
// the flow phases. Reads and writes the "WettingParameters" block; the
// choice itself lives in the SaturationSelection the commands read.
class DynWettingWidget : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    // variant 0: flow phases as check boxes, 1: as radio buttons, other: none.
    explicit DynWettingWidget(int variant, QWidget* parent = nullptr);
    ~DynWettingWidget() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    // Every table entry must lie in [0,1].
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Not owned; the dialog sets it right after construction.
    void setPhysicsInput(PhysicsInput* input) { m_physics = input; }

    const SaturationSelection& selection() const { return m_selection; }

    QRadioButton* byPoreSizeButton() const { return m_byPoreSize; }
    QRadioButton* fromFileButton() const { return m_fromFile; }
    QLineEdit* fileEdit() const { return m_fileEdit; }
    QLabel* infoLabel() const { return m_info; }
    QSpinBox* guessCount() const { return m_count; }
    QRadioButton* guessButton() const { return m_guess; }
    QRadioButton* allButton() const { return m_all; }
    QRadioButton* manualButton() const { return m_manual; }
    ExtendedTableWidget* table() const { return m_table; }
    GraphWidget* graph() const { return m_graph; }
    QGroupBox* flowPhaseBox() const { return m_flowPhase; }
    QAbstractButton* wettingPhaseButton() const { return m_wettingPhase; }
    QAbstractButton* nonWettingPhaseButton() const { return m_nonWettingPhase; }

public slots:
    void browseClicked();
    void guessClicked();
    void selectAllClicked();
    void manualClicked();
    void updateGraph();
    void updateBrowsed();
    void guessChanged(int count);
    void fromImbClicked(bool byPoreSize);
    void tableChanged();

private:
    // Refuses a capillary pressure result that does not fit; empty when it fits.
    QString refusal(const QString& file) const;
    void setPhysicsSource();
    std::vector<double> tableValues() const;

    int m_variant;
    SaturationSelection m_selection;
    PhysicsInput* m_physics = nullptr;
    QRadioButton* m_byPoreSize = nullptr;
    QRadioButton* m_fromFile = nullptr;
    QLineEdit* m_fileEdit = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_info = nullptr;
    QSpinBox* m_count = nullptr;
    QRadioButton* m_guess = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_manual = nullptr;
    ExtendedTableWidget* m_table = nullptr;
    GraphWidget* m_graph = nullptr;
    QGroupBox* m_flowPhase = nullptr;
    QAbstractButton* m_wettingPhase = nullptr;
    QAbstractButton* m_nonWettingPhase = nullptr;
};

}  // namespace tessaro
