/*
 * Builds the modal editor around one store and swaps the whole set of tabs when another folder is
 * chosen. The constructor takes the path from the store, initializes the store with it and then
 * creates the pages, in that order, because the search page lists the store's types while it is
 * being built. Choosing a folder deletes the old tabs and search page and repeats the last two
 * steps. An exception in a guarded action is parked in pendingError and closes the dialog, and
 * exec() throws it on to its caller.
 */
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"

#include "core/startup/SettingsStore.h"
#include "modules/manufacturingdb/dialogs/MachineTypeDialogPage.h"
#include "modules/manufacturingdb/dialogs/MaterialDialogPage.h"
#include "modules/manufacturingdb/dialogs/MaterialTypeDialogPage.h"
#include "modules/manufacturingdb/dialogs/SearchMaterialDialogPage.h"
#include "modules/manufacturingdb/dialogs/WebGenerDialogPage.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <utility>

namespace tessaro {

QV_DBdialog::QV_DBdialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(QStringLiteral("Edit Manufacturing Data-Base"));
    setMinimumSize(640, 640);
    // Modal before the first show, so that exec() on the shown dialog blocks
    // the other windows as well.
    setModal(true);
    buildWidgets();
}

// createDBGroup() has to run before store.init() and createTabs(): it sets dbPath, which init()
// receives, and creates the placeholder that createTabs() hides.
void QV_DBdialog::buildWidgets()
{
    layout = new QGridLayout(this);
    closeButton = new QPushButton(QStringLiteral("Close"));
    closeButton->setToolTip(QStringLiteral("Close the dialog"));
    // Row 5 keeps the button below the folder group in row 0 and the tabs in row 1.
    layout->addWidget(closeButton, 5, 1);
    connect(closeButton, &QPushButton::clicked, this, &QV_DBdialog::clickedCancel);
    layout->addLayout(createDBGroup(), 0, 0, 1, 2);
    store.init(dbPath);
    tabsLayout = createTabs();
    layout->addLayout(tabsLayout, 1, 0, 1, 2);
    tabs->setEnabled(true);
    // The dialog is therefore already visible when its constructor returns.
    show();
}

QGridLayout* QV_DBdialog::createDBGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Manufacturing Data-Base"));
    auto* grid = new QGridLayout(group);
    dbPath = store.path();
    pathLabel = new QLabel(dbPath);
    grid->addWidget(pathLabel, 0, 0);
    chooseButton = new QPushButton(QStringLiteral("Choose..."));
    chooseButton->setToolTip(QStringLiteral("Select a material database directory."));
    grid->addWidget(chooseButton, 0, 2);
    connect(chooseButton, &QPushButton::clicked, this, &QV_DBdialog::pickDBClicked);
    placeholder = new QWidget;
    grid->addWidget(placeholder, 1, 0);

    auto* holder = new QWidget;
    auto* holderGrid = new QGridLayout(holder);
    holderGrid->addWidget(group, 0, 0, 3, 1);
    auto* result = new QGridLayout;
    result->addWidget(holder, 0, 0);
    return result;
}

QGridLayout* QV_DBdialog::createTabs()
{
    placeholder->hide();
    tabs = new QTabWidget(this);
    connect(tabs, &QTabWidget::currentChanged, this, &QV_DBdialog::onTabChanged);
    // Adding the first tab moves the current index from -1 to 0, which would emit currentChanged
    // and make onTabChanged() save pages that are still being built.
    const QSignalBlocker block(tabs);
    // The pages are created with the dialog as parent; putting one into the grid makes the tab its
    // parent, so deleting the tabs deletes the page too.
    auto addPage = [this](QWidget* page, const QString& text) {
        auto* tab = new QWidget;
        auto* grid = new QGridLayout(tab);
        if (page)
            grid->addWidget(page, 0, 0, 3, 5);
        return tabs->addTab(tab, text);
    };
    machineTypePage = new MachineTypeDialogPage(this, QStringLiteral("Machine type"), this);
    addPage(machineTypePage, QStringLiteral("Machine type"));
    webTypePage = new MaterialTypeDialogPage(this, QStringLiteral("Web type"), this);
    addPage(webTypePage, QStringLiteral("Web type"));
    webPage = new MaterialDialogPage(this, QStringLiteral("Structural parameters"), this);
    addPage(webPage, QStringLiteral("Web"));
    // The search page stays a hidden window of its own; its group is the tab.
    searchPage = new SearchMaterialDialogPage(this, QStringLiteral("Search in data base"));
    addPage(searchPage->group, QStringLiteral("Search DB"));
    // Unlike the search page, this page is itself the tab, with its group laid out inside it, so
    // it is deleted with the tabs.
    generationPage = new WebGenerDialogPage(this, QStringLiteral("Generate nonwoven"));
    auto* generationGrid = new QGridLayout(generationPage);
    generationGrid->addWidget(generationPage->group, 0, 0);
    tabs->addTab(generationPage, QStringLiteral("Create web"));
    auto* result = new QGridLayout;
    result->addWidget(tabs, 0, 0);
    return result;
}

void QV_DBdialog::pickDBClicked()
{
    QFileDialog chooser(this, QStringLiteral("Select a manufacturing database directory"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    runGuarded([&] {
        pathLabel->setText(chooser.selectedFiles().first());
        dbPath = pathLabel->text();
        store.setPath(dbPath);
        SettingsMap& startup = SettingsStore::instance().startupSettings;
        // The key is meant from the root of the startup settings, so the current prefix is set
        // aside for the write and put back for other users of the map.
        const QString saved = startup.currentPrefix();
        startup.resetPrefix();
        startup.put(QStringLiteral("ManufacturingDB:Path"), dbPath, QString());
        startup.setPrefix(saved);
        if (tabs) {
            store.clear();
            // The pages, and every window they opened, go with the tabs.
            delete tabs;
            tabs = nullptr;
            machineTypePage = nullptr;
            webTypePage = nullptr;
            webPage = nullptr;
            generationPage = nullptr;
            // The search page is no child of the tabs; its search windows
            // go with it.
            delete searchPage;
            searchPage = nullptr;
            // A layout does not own the widgets in it, so it outlives the tabs; deleting it also
            // takes it out of the main grid and frees row 1 for the new one.
            delete tabsLayout;
        }
        store.init(dbPath);
        tabsLayout = createTabs();
        layout->addLayout(tabsLayout, 1, 0, 1, 2);
        tabs->setEnabled(true);
        show();
    });
}

void QV_DBdialog::clickedCancel()
{
    reject();
}

// The index is ignored: all three item pages are saved, whichever tab was left. The null test
// covers the time after pickDBClicked() has dropped the old pages.
void QV_DBdialog::onTabChanged(int)
{
    runGuarded([this] {
        for (MachineTypeDialogPage* page :
             {machineTypePage, static_cast<MachineTypeDialogPage*>(webTypePage), static_cast<MachineTypeDialogPage*>(webPage)})
            if (page)
                page->save();
    });
}

// Qt does not support exceptions passing through its event loop, so none may leave a slot. The
// caller carries on normally after a failure, and a second failure replaces the first.
void QV_DBdialog::runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        pendingError = std::current_exception();
        reject();
    }
}

int QV_DBdialog::exec()
{
    // An error kept from before this run must not be thrown at its end.
    pendingError = nullptr;
    const int result = QDialog::exec();
    // The exchange empties the member before the throw, so the same error is not raised twice.
    if (pendingError)
        std::rethrow_exception(std::exchange(pendingError, nullptr));
    return result;
}

}  // namespace tessaro
