#pragma once

#include "modules/manufacturingdb/dialogs/InputMachineTypeVal.h"

namespace tessaro {

class ObjectValues;

// The editor of a new web's structural values: it walks through the web
// type's structural definitions, shown locked, takes one value each and
// hands the finished values section to the web window.
class InputMaterialVal : public InputMachineTypeVal
{
    Q_OBJECT

public:
    InputMaterialVal(QWidget* parent, ManufacturingDataBase* store, SettingsMap* collector, const QString& webName,
                     const QString& webTypeName, const QString& machineTypeName, Qt::WindowFlags flags = {});

    // The web type's structural definitions; CmdError when they cannot be read.
    void loadStructuralDefinitions();

    bool buildDialog() override;
    void buildTypePage() override;
    QWidget* buildParameterPage(const QString& title) override;
    QWidget* buildRangeRow() override;
    QWidget* buildValueKindRow() override;

    SettingsMap* collector = nullptr;
    QString webTypeName;
    QString webName;
    QString machineTypeName;
    QString sectionName;

public slots:
    void _onOk() override;
    void _onSave() override;
    bool _onNext(bool showAllParameters = true) override;
    void _onPrevious() override;
    void _ongetLast() override;
    void _onCancel() override;

protected:
    ObjectValues& values() const;
    // The texts of the typePage; the machine editor has its own.
    virtual QString typePageTitle() const;
    virtual QString editorTitle() const;
    virtual QString valueToolTip() const;
    // The machine editor keeps the definitions its constructor read.
    virtual bool definesItem() const { return true; }
    // Name, description, range, typical value, unit and value kind of p.
    void fillDefinition(const ItemParameter& p, int number);
    // The same for a parameter reached with Next or Previous, with the
    // locks of the fields that show it.
    virtual void showDefinition(const ItemParameter& p, int number);
    // The value choice of p after Previous or the overview's Previous.
    void showValueChoice(const ItemParameter& p);
};

// The same for the web type's functional parameters.
class InputMatFuncValues : public InputMaterialVal
{
    Q_OBJECT

public:
    InputMatFuncValues(QWidget* parent, ManufacturingDataBase* store, SettingsMap* collector, const QString& webName,
                       const QString& webTypeName, const QString& machineTypeName, Qt::WindowFlags flags = {});

    // std::runtime_error when they cannot be read.
    void loadFunctionalDefinitions();
};

// The values of the machine type's parameters: the settings of the machine
// the web was made on.
class InputMachineVal : public InputMaterialVal
{
    Q_OBJECT

public:
    InputMachineVal(QWidget* parent, ManufacturingDataBase* store, SettingsMap* collector, const QString& webName,
                    const QString& webTypeName, const QString& machineTypeName, Qt::WindowFlags flags = {});

    void buildTypePage() override;

public slots:
    void _ongetLast() override;

protected:
    QString editorTitle() const override;
    QString valueToolTip() const override;
    bool definesItem() const override { return false; }
    void showDefinition(const ItemParameter& p, int number) override;
};

}  // namespace tessaro
