#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/MaterialLaw.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;

namespace tessaro {

class InputGroup;

// The elastic constants of one material law in the constituent-materials
// panel: Young's modulus, Poisson ratio, shear modulus and thermal expansion
// shown by law type, or three edits (E, Poisson ratio, expansion) for a
// manual isotropic law. Edits are read only when the law is asked for.
class ElasticPropertiesInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    ElasticPropertiesInput(InputGroup* group, const QString& key);
    ~ElasticPropertiesInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    void setLaw(const MaterialLaw& law);
    MaterialLaw currentLaw() const;
    void setPresent(bool present);
    void setHideAbsent(bool hide);
    void redraw();

    // E, Poisson ratio, shear modulus, expansion.
    QLabel* valueLabel(int i) const;
    // E, Poisson ratio, expansion.
    QLineEdit* valueEdit(int i) const;
    QLabel* notDefinedLabel() const;

    QString key;

private:
    MaterialLaw m_law;
    bool m_present = true;
    bool m_hideAbsent = false;
    std::array<QPointer<QLabel>, 4> m_labels;
    std::array<QPointer<QLineEdit>, 3> m_edits;
    QPointer<QLabel> m_notDefined;
};

}  // namespace tessaro
