/*
 * Declares a modal-style options form whose widgets are split over three input groups, with
 * settings passing between those widgets and a SettingsMap through the read and write overrides.
 * The public slots take the change notifications, while the getters hand out the raw widget
 * pointers without any check. Those pointers start as null, so the getters are of use only once
 * the widgets have been built. Widget creation itself belongs in the protected build override.
 */
#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class MaterialIDInput;
class UintInput;

// The options of the CAD export "Emitrex:CAD": what to export (offered from
// what is in memory), the analytic-object processing and qualities, the
// voxel surface, and particles, trajectories and streamlines.
class ExportCadDlg : public TDialog
{
    Q_OBJECT

public:
    // TDialog's own constructor cannot reach the overrides below, because a virtual call made
    // there still resolves to the base class. Work that depends on them has to wait until this
    // constructor's body.
    ExportCadDlg();
    ~ExportCadDlg() override;

    QString commandName() override { return QStringLiteral("Emitrex:CAD"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    QComboBox* objectsBox() const { return m_objects; }
    QComboBox* surfaceModeBox() const { return m_surfaceMode; }
    QComboBox* materialSelectionBox() const { return m_materialSelection; }
    QGroupBox* analyticBox() const { return m_analyticBox; }
    QGroupBox* voxelBox() const { return m_voxelBox; }
    ComboInput* fileFormat() const { return m_fileFormat; }
    BoolInput* writeAscii() const { return m_writeAscii; }
    ComboInput* qualityMode() const { return m_qualityMode; }
    // The index counts from 0 while the fields count from 1: 0 gives m_fiberQuality1 and 1 gives
    // m_fiberQuality2. There is no range check, so 2 or -1 also gives the second input.
    UintInput* fiberQuality(int i) const { return i == 0 ? m_fiberQuality1 : m_fiberQuality2; }
    // Same index rule as fiberQuality: 0 selects the first input, any other value the second.
    UintInput* ellipsoidQuality(int i) const { return i == 0 ? m_ellipsoidQuality1 : m_ellipsoidQuality2; }
    BoolInput* onlyOneMaterial() const { return m_onlyOneMaterial; }
    MaterialIDInput* analyticMaterial() const { return m_analyticMaterial; }
    BoolInput* objectRange() const { return m_objectRange; }
    UintInput* startNumber() const { return m_startNumber; }
    UintInput* endNumber() const { return m_endNumber; }
    MaterialIDInput* voxelMaterial() const { return m_voxelMaterial; }
    BoolInput* avoidRepeatingEdges() const { return m_avoidRepeatingEdges; }
    BoolInput* exportParticles() const { return m_particles; }
    UintInput* particleQuality() const { return m_particleQuality; }
    BoolInput* exportTrajectories() const { return m_trajectories; }
    ComboInput* trajectoryDiameterMode() const { return m_trajectoryMode; }
    DoubleInput* trajectoryDiameter() const { return m_trajectoryDiameter; }
    UintInput* trajectoryQuality() const { return m_trajectoryQuality; }
    BoolInput* exportStreamlines() const { return m_streamlines; }
    DoubleInput* streamlineDiameter() const { return m_streamlineDiameter; }
    UintInput* streamlineQuality() const { return m_streamlineQuality; }

public slots:
    void formatChanged(int index);
    void modeChanged(int index);
    void ExportModeChanged(int index);
    // Takes a text where the neighbouring slots take an index or nothing, so it must be connected
    // to a signal that carries a QString.
    void exportChanged(const QString& text);
    // Without a parameter this slot can be connected to signals of different signatures, since Qt
    // lets a slot ignore the arguments of a signal.
    void trajectoryExportChanged();
    void qualityModeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    // The groups receive this while the dialog is still under construction. The TDialog part is
    // complete by then, but the members declared further down are not.
    InputGroup m_top{this};
    InputGroup m_analytic{this, QStringLiteral("Analytic")};
    InputGroup m_voxels{this, QStringLiteral("Voxels")};
    // The null initializers run after the TDialog constructor, so a pointer stored here any
    // earlier would be overwritten.
    QGroupBox* m_analyticBox = nullptr;
    QGroupBox* m_voxelBox = nullptr;
    QComboBox* m_objects = nullptr;
    QComboBox* m_surfaceMode = nullptr;
    QComboBox* m_materialSelection = nullptr;
    ComboInput* m_fileFormat = nullptr;
    BoolInput* m_writeAscii = nullptr;
    BoolInput* m_onlyOneMaterial = nullptr;
    MaterialIDInput* m_analyticMaterial = nullptr;
    BoolInput* m_objectRange = nullptr;
    UintInput* m_startNumber = nullptr;
    UintInput* m_endNumber = nullptr;
    ComboInput* m_qualityMode = nullptr;
    UintInput* m_fiberQuality1 = nullptr;
    UintInput* m_fiberQuality2 = nullptr;
    UintInput* m_ellipsoidQuality1 = nullptr;
    UintInput* m_ellipsoidQuality2 = nullptr;
    MaterialIDInput* m_voxelMaterial = nullptr;
    BoolInput* m_avoidRepeatingEdges = nullptr;
    BoolInput* m_particles = nullptr;
    UintInput* m_particleQuality = nullptr;
    BoolInput* m_trajectories = nullptr;
    ComboInput* m_trajectoryMode = nullptr;
    DoubleInput* m_trajectoryDiameter = nullptr;
    UintInput* m_trajectoryQuality = nullptr;
    BoolInput* m_streamlines = nullptr;
    DoubleInput* m_streamlineDiameter = nullptr;
    UintInput* m_streamlineQuality = nullptr;
};

}  // namespace tessaro
