#pragma once

#include "structure/materials/MechanicalProperties.h"

#include <QString>
#include <QWidget>

class QGroupBox;
class QPushButton;

namespace tessaro {

class ComboInput;
class MechanicsWidget;
class TextInput;

// The "Mechanical Properties" page of the material editor: a material's
// named laws, picked, added, deleted and renamed in the group above the
// editor of the current law.
class MechanicsSelectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MechanicsSelectorWidget(const QString& dataBaseFolder, QWidget* parent = nullptr);

    // Takes over a copy of the properties; law 0 is current and shown after.
    void setProperties(const MechanicalProperties& properties, const QString& materialType);
    // The properties with the law on display stored into the current law.
    MechanicalProperties properties();
    // Empty, not defined properties; the editor reset and hidden.
    void reset();
    void setFluidMode(bool on);
    // The law editor's reason why the law on display cannot be stored.
    QString inputError() const;

    MechanicsWidget* editor() const { return m_editor; }
    QGroupBox* selectionGroup() const { return m_group; }
    ComboInput* lawInput() const { return m_law; }
    TextInput* addLawInput() const { return m_addLaw; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* renameButton() const { return m_rename; }

public slots:
    void SelectedChanged(int index);
    void add();
    void remove();
    void rename();

private:
    // The current law; an empty list first gets a new law.
    MaterialLaw& currentLaw();
    void removeLaw(int index);

    MechanicsWidget* m_editor = nullptr;
    MechanicalProperties m_properties;
    QString m_materialType;
    QGroupBox* m_group = nullptr;
    ComboInput* m_law = nullptr;
    TextInput* m_addLaw = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_rename = nullptr;
};

}  // namespace tessaro
