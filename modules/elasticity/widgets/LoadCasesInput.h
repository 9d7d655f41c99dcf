/*
 * Declares the widget group that edits, checks, stores and restores the load settings of an
 * elasticity run. The three constructor flags steer it throughout: they select the signal
 * connections, the rows addToLayout() shows and the keys read() and write() handle. The slots
 * react to user input and are also called directly by read() and addToLayout() to refresh the
 * display. The table, the graph and the load editors take their captions and units from the same
 * load type and deformation inputs, so a change there passes through showMacLoad().
 */
#pragma once

#include "gui/inputs/DialogInput.h"

#include <QObject>
#include <QString>

#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DistributionTableWidget;
class DoubleInput;
class DoubleVecInput;
class GraphWidget;
class InputGroup;
class LoadLDWidget;
class UintInput;

// The "Load Case" page of the elasticity dialog. Stiffness runs (VOX): the
// six unit load cases with their increment and thermal expansion.
// Deformation runs (LD): a uniaxial experiment given by a load curve (table,
// graph and generated shapes) or a complex load sequence of load editors.
// Analytic runs (AF): the choice of approximations.
class LoadCasesInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    LoadCasesInput(InputGroup* group, QWidget* parent, bool vox, bool ld, bool af);
    ~LoadCasesInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // The load header of the table and the graph.
    QString loadHeader() const;
    // Number of load editors in use: the sequence length for a time series, otherwise 1. It can be
    // smaller than loadWidgets().size().
    int loadCount() const;

    // The accessors hand out the widgets themselves without passing on ownership. The constructor
    // creates them in every mode, so they exist even when the mode keeps them hidden.
    ComboInput* experiment() const { return m_experiment; }
    ComboInput* loadType() const { return m_loadType; }
    ComboInput* deformationType() const { return m_deformation; }
    ComboInput* timeStepMode() const { return m_timeStepMode; }
    UintInput* sequenceLength() const { return m_sequenceLength; }
    DoubleInput* strainIncrement() const { return m_strainIncrement; }
    DoubleInput* stressIncrement() const { return m_stressIncrement; }
    // The index is not checked and must be 0 to 5, in the order XX, YY, ZZ, YZ, XZ, XY.
    QCheckBox* loadCaseBox(int i) const { return m_loadCases[i]; }
    BoolInput* thermalExpansion() const { return m_thermal; }
    DoubleInput* temperatureIncrement() const { return m_temperature; }
    BoolInput* voigt() const { return m_voigt; }
    BoolInput* reuss() const { return m_reuss; }
    BoolInput* moriTanaka() const { return m_moriTanaka; }
    ComboInput* direction() const { return m_direction; }
    ComboInput* plane() const { return m_plane; }
    DoubleInput* angle() const { return m_angle; }
    ComboInput* tangentialBC() const { return m_tangential; }
    DistributionTableWidget* table() const { return m_table; }
    GraphWidget* graph() const { return m_graph; }
    ComboInput* shape() const { return m_shape; }
    UintInput* repetitions() const { return m_repetitions; }
    DoubleVecInput* amplitude() const { return m_amplitude; }
    DoubleVecInput* minimalAmplitude() const { return m_minimalAmplitude; }
    DoubleInput* length1() const { return m_length1; }
    DoubleInput* length2() const { return m_length2; }
    UintInput* steps() const { return m_steps; }
    QPushButton* applyButton() const { return m_apply; }
    QTabWidget* loadTabs() const { return m_loadTabs; }
    QTabWidget* tableTabs() const { return m_tableTabs; }
    QGroupBox* voxDirectionBox() const { return m_voxBox; }
    QGroupBox* ldDirectionBox() const { return m_ldBox; }
    QGroupBox* boundaryBox() const { return m_bcBox; }
    // Keeps editors that were used once and then taken off the tabs, so go by loadCount() for the
    // loads that matter. The list is empty until numStepsChanged() has run.
    const std::vector<LoadLDWidget*>& loadWidgets() const { return m_loads; }

    // Column c of the table down to its first empty cell.
    std::vector<double> tableColumn(int column) const;
    // Overwrites all rows and redraws the graph once at the end. Pass an empty temperature list to
    // get 0.0 in each row.
    void fillTable(const std::vector<double>& times, const std::vector<double>& loads,
                   const std::vector<double>& temperatures);

signals:
    // Sent whenever a load case box is toggled and at the end of read() in VOX mode; the argument
    // is true only if all six are checked.
    void allLoadCases(bool all);

public slots:
    void showIncrement(int index);
    void showMacLoad();
    void computeChanged(int index);
    void computeTemp(int state);
    void numStepsChanged();
    void experimentChanged();
    void updateGraph();
    void preShapeChanged();
    void preToTable();
    void loadDirChanged();
    void loadCaseChanged();

private:
    bool complexLoad() const;
    bool timeSeries() const;

    // Set in the constructor and not changed afterwards. The code tests them independently and
    // does not require that exactly one is set.
    bool m_vox;
    bool m_ld;
    bool m_af;
    // Sequence length at the last numStepsChanged() call. Loads at or beyond it count as new and
    // are reset, so read() sets it beforehand to protect the loads it is about to fill.
    int m_rememberedCount = 0;
    // Grows on demand and is never shortened; entry i belongs to the tab "Load i + 1" and the
    // settings group "LoadCase" with number i + 1.
    std::vector<LoadLDWidget*> m_loads;

    ComboInput* m_experiment = nullptr;
    ComboInput* m_loadType = nullptr;
    ComboInput* m_deformation = nullptr;
    ComboInput* m_timeStepMode = nullptr;
    UintInput* m_sequenceLength = nullptr;
    DoubleInput* m_strainIncrement = nullptr;
    DoubleInput* m_stressIncrement = nullptr;
    QGroupBox* m_voxBox = nullptr;
    QCheckBox* m_loadCases[6] = {};
    BoolInput* m_thermal = nullptr;
    DoubleInput* m_temperature = nullptr;
    BoolInput* m_voigt = nullptr;
    BoolInput* m_reuss = nullptr;
    BoolInput* m_moriTanaka = nullptr;
    QGroupBox* m_ldBox = nullptr;
    ComboInput* m_direction = nullptr;
    ComboInput* m_plane = nullptr;
    DoubleInput* m_angle = nullptr;
    QGroupBox* m_bcBox = nullptr;
    ComboInput* m_tangential = nullptr;
    QTabWidget* m_tableTabs = nullptr;
    DistributionTableWidget* m_table = nullptr;
    GraphWidget* m_graph = nullptr;
    QGroupBox* m_shapeBox = nullptr;
    ComboInput* m_shape = nullptr;
    UintInput* m_repetitions = nullptr;
    DoubleVecInput* m_amplitude = nullptr;
    DoubleVecInput* m_minimalAmplitude = nullptr;
    DoubleInput* m_length1 = nullptr;
    DoubleInput* m_length2 = nullptr;
    UintInput* m_steps = nullptr;
    QPushButton* m_apply = nullptr;
    QTabWidget* m_loadTabs = nullptr;
};

}  // namespace tessaro
