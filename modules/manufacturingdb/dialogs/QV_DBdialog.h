#pragma once

#include "modules/manufacturingdb/ManufacturingDataBase.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;

namespace tessaro {

class MachineTypeDialogPage;
class MaterialDialogPage;
class MaterialTypeDialogPage;
class SearchMaterialDialogPage;
class WebGenerDialogPage;

// The manufacturing data-base editor: the folder in use with "Choose...",
// and one tab per item kind over the store it owns. Every change of tab
// writes the trees the item pages show back to their files. An error that a
// page does not handle ends the modal run and leaves exec() to the opener.
class QV_DBdialog : public QDialog
{
    Q_OBJECT

public:
    explicit QV_DBdialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    ManufacturingDataBase* dataBase() { return &store; }
    // Runs a page's action; an exception closes the dialog and is rethrown
    // by exec() once the modal run has ended.
    void runGuarded(const std::function<void()>& action);
    int exec() override;

    QString path() const { return dbPath; }
    QLabel* folderLabel() const { return pathLabel; }
    QTabWidget* tabWidget() const { return tabs; }
    MachineTypeDialogPage* machineTypes() const { return machineTypePage; }
    MaterialTypeDialogPage* webTypes() const { return webTypePage; }
    MaterialDialogPage* webs() const { return webPage; }
    SearchMaterialDialogPage* search() const { return searchPage; }
    WebGenerDialogPage* generation() const { return generationPage; }

public slots:
    void pickDBClicked();
    void clickedCancel();
    void onTabChanged(int index);

private:
    void buildWidgets();
    QGridLayout* createDBGroup();
    QGridLayout* createTabs();

    ManufacturingDataBase store;
    QGridLayout* layout = nullptr;
    QString dbPath;
    SearchMaterialDialogPage* searchPage = nullptr;
    WebGenerDialogPage* generationPage = nullptr;
    QPushButton* closeButton = nullptr;
    MachineTypeDialogPage* machineTypePage = nullptr;
    MaterialTypeDialogPage* webTypePage = nullptr;
    MaterialDialogPage* webPage = nullptr;
    QPushButton* chooseButton = nullptr;
    QWidget* placeholder = nullptr;
    QTabWidget* tabs = nullptr;
    QGridLayout* tabsLayout = nullptr;
    QLabel* pathLabel = nullptr;
    std::exception_ptr pendingError;
};

}  // namespace tessaro
