#pragma once

#include "core/settings/SettingsMap.h"
#include "modules/manufacturingdb/TypeValues.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;

namespace tessaro {

class ManufacturingDataBase;

// The editor of a new machine type: the description and number of
// parameters on the type page, then one parameter after the other (name,
// description, range, typical value, unit, value kind) with Previous and
// Next, the finished item as map text, and Save as a new item file. The
// base of the data base's other parameter-set editors.
class InputMachineTypeVal : public QDialog
{
    Q_OBJECT

public:
    InputMachineTypeVal(QWidget* parent, ManufacturingDataBase* store, const QString& itemName,
                        Qt::WindowFlags flags = {});
    ~InputMachineTypeVal() override;

    virtual bool buildDialog();
    virtual void buildTypePage();
    virtual void buildPages(const QString& title);
    virtual QWidget* buildParameterPage(const QString& title);
    virtual QWidget* buildRangeRow();
    virtual QWidget* buildValueKindRow();

    // For the windows that open an editor on its parameter page.
    void setParameterPageTitle(const QString& text);
    void hideTypePage();

    ManufacturingDataBase* store = nullptr;
    SettingsMap resultMap;
    QString itemName;
    QGroupBox* typePage = nullptr;
    QLineEdit* nameField = nullptr;
    QTextEdit* descriptionField = nullptr;
    QTextEdit* allParametersText = nullptr;
    QLineEdit* countField = nullptr;
    QPushButton* typeOkButton = nullptr;
    QPushButton* typeCancelButton = nullptr;
    std::unique_ptr<TypeValues> item;
    int kind = 1;
    QStackedWidget* pages = nullptr;
    QWidget* emptyPage = nullptr;
    QWidget* parameterPage = nullptr;
    QWidget* allParametersPage = nullptr;
    QLineEdit* numberField = nullptr;
    QLineEdit* parameterNameField = nullptr;
    QTextEdit* parameterDescriptionField = nullptr;
    std::vector<QLabel*> rangeLabels;
    std::vector<QLineEdit*> rangeFields;
    QLineEdit* valueField = nullptr;
    QLabel* valueKindLabel = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QGroupBox* rangeRow = nullptr;
    QGroupBox* valueKindRow = nullptr;
    ValueKind valueKind = Continuous;
    QButtonGroup* valueKindButtons = nullptr;
    QRadioButton* firstChoice = nullptr;
    QRadioButton* secondChoice = nullptr;
    QRadioButton* thirdChoice = nullptr;

public slots:
    virtual void _onCancel();
    virtual void _onOk();
    virtual bool _onNext(bool showAllParameters);
    virtual void _onPrevious();
    virtual void _ongetLast();
    virtual void _onSave();
    void _onNext();
    void _onContValue();
    void _onOrdValue();
    void _onBoolValue(bool on);
    void _onCancelPrevNext();

protected:
    QLayout* buildNavigationRow();
    QWidget* buildAllParametersPage();
    void connectTypePageButtons();
    // False, after a note, when the three texts are all given and out of
    // order for valueKind.
    bool checkParameterRange(const QString& minimum, const QString& maximum, const QString& typical);
    // The value editors' choice of "TRUE"/"FALSE" (firstChoice/secondChoice)
    // in place of valueField and the range row for a Boolean parameter.
    void showBooleanValue(const ItemParameter& p);
    void takeBooleanValue(ItemParameter& p);
    // The parameter page's fields and value-kind button from p.
    void showParameter(const ItemParameter& p);
    // Next of every editor: checks and stores the shown parameter into item
    // (set to the side and with the description given) and shows the next
    // one, or after the last one lets writeResult fill resultMap and shows
    // it when asked.
    bool storeAndAdvance(bool showAllParameters, int side, const QString& itemDescription,
                         const std::function<void()>& writeResult);
};

}  // namespace tessaro
