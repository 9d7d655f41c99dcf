#pragma once

#include "gui/inputs/DialogInput.h"

#include <QObject>

#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace tessaro {

class BoolInput;
class InputGroup;

// The "Output" page of the elasticity solver dialog: the result fields the
// solver writes (displacement, stress, strain, state variables), the VTK
// export and, by mode, the deformed-geometry output (deformation runs) or
// the discarding of the solver's files (stiffness runs).
class OutputInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    OutputInput(InputGroup* group, QWidget* parent, bool largeDeformation);
    ~OutputInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    BoolInput* writeDeformedGeometry() const { return m_writeDeformedGeometry; }
    BoolInput* writeDeformedField() const { return m_writeDeformedField; }
    // Displacement X, Y, Z; stress XX ... XY, von Mises; strain alike; state variables.
    const std::vector<QCheckBox*>& fieldBoxes() const { return m_fieldBoxes; }
    QCheckBox* exportVtk() const { return m_exportVtk; }
    QCheckBox* discardFiles() const { return m_discardFiles; }

public slots:
    void checkAll();
    void uncheckAll();
    // Volume fields of the deformed geometry need the deformed geometry.
    void writeDefChanged(bool on);

private:
    bool m_largeDeformation;
    bool m_rememberedDeformedField = false;
    QGroupBox* m_deformedBox = nullptr;
    QGroupBox* m_fieldBox = nullptr;
    QGroupBox* m_displacementBox = nullptr;
    QGroupBox* m_stressBox = nullptr;
    QGroupBox* m_strainBox = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_uncheckAll = nullptr;
    BoolInput* m_writeDeformedGeometry = nullptr;
    BoolInput* m_writeDeformedField = nullptr;
    std::vector<QCheckBox*> m_fieldBoxes;
    QCheckBox* m_exportVtk = nullptr;
    QCheckBox* m_discardFiles = nullptr;
};

}  // namespace tessaro
