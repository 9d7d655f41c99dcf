#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaro {

class ManufacturingDataBase;
class ObjectValues;
class QV_DBdialog;
class SearchMaterials;
class SettingsMap;
class TypeValues;

// The widgets of one parameter row of the search and generation dialogs;
// a builder leaves the fields it does not use null.
struct ParameterRow {
    QLabel* nameLabel = nullptr;
    QLabel* rangeStartLabel = nullptr;
    QLabel* rangeEndLabel = nullptr;
    QLineEdit* firstEdit = nullptr;
    QLabel* noteLabel = nullptr;
    QLineEdit* secondEdit = nullptr;
    QCheckBox* useBox = nullptr;
    QLabel* filterLabel = nullptr;
};

// The "Search DB" tab: the direction of the search, the web or machine
// type, and the button that opens a search dialog for that type.
class SearchMaterialDialogPage : public QDialog
{
    Q_OBJECT

public:
    SearchMaterialDialogPage(QV_DBdialog* owner, const QString& title, Qt::WindowFlags flags = {});

    virtual void createWidgets();
    QV_DBdialog* dataBaseDialog() const { return owner; }
    ManufacturingDataBase* store() const;

    SearchMaterials* openedDialog = nullptr;
    QGroupBox* group = nullptr;
    QLabel* firstLabel = nullptr;
    QRadioButton* firstRadio = nullptr;
    QLabel* secondLabel = nullptr;
    QRadioButton* secondRadio = nullptr;
    QLabel* typeLabel = nullptr;
    QComboBox* typeCombo = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* openButton = nullptr;
    QString title;
    QString chosenType;

public slots:
    virtual void _onChooseType();
    void _onCombChooseMaterialType(int index);
    void _onButtonClicked(int id);

protected:
    // For derived pages that build their own widgets after construction.
    SearchMaterialDialogPage(QV_DBdialog* owner, const QString& title, Qt::WindowFlags flags, bool build);

    QV_DBdialog* owner = nullptr;
    QGridLayout* layout = nullptr;
    QButtonGroup* radios = nullptr;
};

// "NONE" (with null user data) and then the listed names without ".txt";
// "NONE" is current afterwards.
void fillItemCombo(QComboBox* combo, const QStringList& listing);

// The web search over the structural and functional parameters of one web
// type; the base of the machine search and of the generation dialogs.
class SearchMaterials : public QDialog
{
    Q_OBJECT

public:
    SearchMaterials(SearchMaterialDialogPage* parentPage, const QString& typeName, Qt::WindowFlags flags = {});

    virtual QGroupBox* createPage(const TypeValues& first, const TypeValues* second);
    virtual QLayout* createRangeRows(const QString& title, const TypeValues& type, std::vector<ParameterRow>& rows,
                                     std::vector<QCheckBox*>& boxes);
    virtual void setUp();
    virtual void execute();
    // The found web chosen in resultsCombo, or the machine it was made on.
    virtual void viewMachineParameters();
    virtual void viewMaterialParameters();

    // True when at least one row is checked and every checked row holds the
    // item's value (structural ones first, then functional ones).
    bool isInSearchRanges(const TypeValues& structural, const TypeValues& functional) const;

    std::vector<ParameterRow> structuralRows;
    std::vector<ParameterRow> functionalRows;
    std::vector<QCheckBox*> structuralBoxes;
    std::vector<QCheckBox*> functionalBoxes;
    QLabel* typeLabel = nullptr;
    QLabel* resultsLabel = nullptr;
    QComboBox* resultsCombo = nullptr;
    QLineEdit* countEdit = nullptr;
    QPushButton* showMachineButton = nullptr;
    QPushButton* showWebButton = nullptr;
    QGridLayout* layout = nullptr;
    QString typeName;
    SearchMaterialDialogPage* parentPage = nullptr;
    QGroupBox* pageGroup = nullptr;
    QLayout* rowsLayout = nullptr;
    QPushButton* executeButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void _onCheckedRB();
    void _onCancel();
    void _onexecute();
    void _onViewMachineParameters();
    void _onViewMaterialParameters();

protected:
    ManufacturingDataBase* store() const;
    // The group of both searches; the rows come from createRangeRows.
    QGroupBox* buildSearchGroup(const QString& groupTitle, const QString& firstTitle, const TypeValues& first,
                                const TypeValues* second);
    // The result controls after a search of count hits.
    void showResults(int count);
    // The web type whose definitions belong to a found web's map.
    virtual QString webTypeOf(SettingsMap& web) const;
    static bool rowsHold(const std::vector<ParameterRow>& rows, const TypeValues& item, bool& anyChecked);
};

// The search of webs by the machine parameters of one machine type.
class SearchMachines : public SearchMaterials
{
    Q_OBJECT

public:
    SearchMachines(SearchMaterialDialogPage* parentPage, const QString& typeName, Qt::WindowFlags flags = {});

    QGroupBox* createPage(const TypeValues& first, const TypeValues* second) override;
    void setUp() override;
    void execute() override;

    bool isInSearchRanges(const TypeValues& machine) const;

protected:
    QString webTypeOf(SettingsMap& web) const override;
};

}  // namespace tessaro
