#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace tessaro {

class BoolInput;
class InputGroup;
class MaterialIDInput;
class UintInput;
class VG;

// "Edit selected Voxels": the non-modal panel on the voxels picked in the 3D
// view. Lists the core's selectedVoxels and runs the reassignment and the
// dilation of them (commands "Morvane:ReassignSelectedVox" and
// "Morvane:DilateSelectedVox") with the values of its inputs. The main window
// makes one and shows it; a new structure empties the selection.
class VoxelSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VoxelSelectionDialog(QWidget* parent);

    QTableWidget* table() const { return m_table; }
    BoolInput* applyToComponent() const { return m_component; }
    MaterialIDInput* newMaterialID() const { return m_newID; }
    MaterialIDInput* coatingMaterialID() const { return m_coatingID; }
    MaterialIDInput* reassignMaterial() const { return m_reassignID; }
    BoolInput* reassignOnly() const { return m_reassignOnly; }
    UintInput* radius() const { return m_radius; }

public slots:
    void clearClicked();
    void materialClicked();
    void dilateClicked();
    void closeClicked();
    void selectionChanged();

private:
    InputGroup* m_group;
    QTableWidget* m_table;
    BoolInput* m_component;
    MaterialIDInput* m_newID;
    MaterialIDInput* m_coatingID;
    MaterialIDInput* m_reassignID;
    BoolInput* m_reassignOnly;
    UintInput* m_radius;
};

}  // namespace tessaro
