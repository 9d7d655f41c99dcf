/*
 * Declares an options form that keeps its settings in a single input group, through which loading,
 * saving and checking pass. The getters expose the individual widgets so that the code using the
 * dialog can ask them for the chosen values. They return null until buildWidgets has created the
 * inputs.
 */
#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class MaterialIDInput;
class UintInput;

// The options of the analytic-object file export "Emitrex:TAD": objects,
// particles, trajectories and streamlines, each offered only when memory or
// the view holds them.
class ExportToTadDlg : public TDialog
{
    Q_OBJECT

public:
    ExportToTadDlg();
    ~ExportToTadDlg() override;

    QString commandName() override { return QStringLiteral("Emitrex:TAD"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    BoolInput* exportAnalytic() const { return m_analytic; }
    BoolInput* onlyOneMaterial() const { return m_onlyOneMaterial; }
    MaterialIDInput* material() const { return m_material; }
    BoolInput* objectRange() const { return m_objectRange; }
    UintInput* startNumber() const { return m_startNumber; }
    UintInput* endNumber() const { return m_endNumber; }
    BoolInput* exportParticles() const { return m_particles; }
    BoolInput* exportTrajectories() const { return m_trajectories; }
    ComboInput* diameterMode() const { return m_diameterMode; }
    DoubleInput* trajectoryDiameter() const { return m_trajectoryDiameter; }
    BoolInput* exportStreamlines() const { return m_streamlines; }
    DoubleInput* streamlineDiameter() const { return m_streamlineDiameter; }

public slots:
    // Follows the index of the diameter combo box: 1, the fixed diameter, enables the trajectory
    // diameter input and other values disable it.
    void particleDiameterChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    // The inputs are constructed with a pointer to this group. The result file name input has no
    // field of its own below and is reached only through the group.
    InputGroup m_top{this};
    // buildWidgets assigns these pointers, and the code after it uses them without null checks.
    BoolInput* m_analytic = nullptr;
    BoolInput* m_onlyOneMaterial = nullptr;
    MaterialIDInput* m_material = nullptr;
    BoolInput* m_objectRange = nullptr;
    UintInput* m_startNumber = nullptr;
    UintInput* m_endNumber = nullptr;
    BoolInput* m_particles = nullptr;
    BoolInput* m_trajectories = nullptr;
    ComboInput* m_diameterMode = nullptr;
    DoubleInput* m_trajectoryDiameter = nullptr;
    BoolInput* m_streamlines = nullptr;
    DoubleInput* m_streamlineDiameter = nullptr;
};

}  // namespace tessaro
