#pragma once

#include "modules/manufacturingdb/dialogs/InputMachineTypeVal.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaro {

// The window of a new web type: its description and the counts of its
// structural and functional parameters; each set is defined in its own
// editor, and "Ok" writes the web type file with both sets and makes the
// web type's folder.
class AddMaterialTypeVal : public InputMachineTypeVal
{
    Q_OBJECT

public:
    AddMaterialTypeVal(QWidget* parent, ManufacturingDataBase* store, const QString& itemName,
                       const QString& machineType, Qt::WindowFlags flags = {});

    bool buildDialog() override;
    void buildTypePage() override;
    void buildPages(const QString& title) override;

    QString relatedMachineType;
    QLabel* relatedMachineLabel = nullptr;
    QLineEdit* relatedMachineEdit = nullptr;
    QRadioButton* structuralButton = nullptr;
    QRadioButton* machineButton = nullptr;
    QRadioButton* functionalButton = nullptr;
    QButtonGroup* kindButtons = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLineEdit* machineCountEdit = nullptr;
    QLineEdit* functionalCountEdit = nullptr;

public slots:
    virtual void _onButtonClicked(int id);
    void _onSave() override;
    void _onAdd();
    void _onTextChanged(const QString& text);
    void checkComplete();
};

// The editor of a new web type's structural parameter definitions; it hands
// its finished section to the web type window's map.
class InputMaterialTypeStructVal : public InputMachineTypeVal
{
    Q_OBJECT

public:
    InputMaterialTypeStructVal(QWidget* parent, ManufacturingDataBase* store, SettingsMap* collector,
                               const QString& itemName, const QString& machineType, const QString& description,
                               Qt::WindowFlags flags = {});

    // Builds the editor on parameter 1 of count, the page titled so.
    virtual void prepare(int count, const QString& title);

    QLabel* relatedMachineLabel = nullptr;
    QLineEdit* relatedMachineEdit = nullptr;
    QString relatedMachineType;
    QString typeDescription;
    SettingsMap* collector = nullptr;

public slots:
    void _onOk() override;
    void _onSave() override;
    bool _onNext(bool showAllParameters = true) override;

protected:
    virtual void writeSection();
};

// The same for the functional parameter definitions.
class InputMaterialTypeFunctVal : public InputMaterialTypeStructVal
{
    Q_OBJECT

public:
    using InputMaterialTypeStructVal::InputMaterialTypeStructVal;
    void prepare(int count, const QString& title) override;

protected:
    void writeSection() override;
};

}  // namespace tessaro
