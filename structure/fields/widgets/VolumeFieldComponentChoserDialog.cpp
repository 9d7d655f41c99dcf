/*
 * Shows a list of checkable component names beside a view of the file header, and turns the ticks
 * back into names. The constructor stores names and header before the widgets are built from them.
 * The choice lives only in the widgets: the buttons change check states and getSelectedComponents
 * reads them when asked, so it does not depend on OK having been pressed. The distance field is
 * kept out of the list and has a check box of its own.
 */
#include "structure/fields/widgets/VolumeFieldComponentChoserDialog.h"

#include "gui/widgets/StringMapTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace tessaro {

namespace {

const QString distanceName = QStringLiteral("Distance");

}  // namespace

VolumeFieldComponentChoserDialog::VolumeFieldComponentChoserDialog(const QString& fileName,
                                                                   const QStringList& componentNames,
                                                                   const SettingsMap& header)
    : TSDialog(nullptr, Qt::WindowFlags(), true, false)
    , m_names(componentNames)
    , m_header(header)
{
    // buildWidgets reads m_names and m_header, so both are set in the initializer list, ahead of
    // this call.
    createButtons();
    setWindowTitle(QStringLiteral("Loading volume file ") + QFileInfo(fileName).fileName());
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
}

QLayout* VolumeFieldComponentChoserDialog::buildWidgets()
{
    auto* top = new QVBoxLayout;
    m_list = new QListWidget(this);
    for (const QString& name : m_names) {
        if (name == distanceName)
            continue;
        // Passing m_list as the parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(name, m_list);
        // Without ItemIsSelectable a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
    }

    m_distance = new QCheckBox(QStringLiteral("Allow clipping by distance"));
    m_distance->setToolTip(QStringLiteral("Generates distance field into pores. Can be used for clipping in 3d view."));
    m_distance->setChecked(false);
    // A file without a Distance component leaves the box unchecked and disabled, so the user
    // cannot request the field.
    m_distance->setEnabled(m_names.contains(distanceName));

    auto* checkAll = new QPushButton(QStringLiteral("Check all"));
    auto* uncheckAll = new QPushButton(QStringLiteral("Uncheck all"));

    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Select components to load / compute:")), 0, 0, 1, 2);
    grid->addWidget(m_list, 1, 0, 1, 2);
    grid->addWidget(m_distance, 2, 0);
    grid->addWidget(checkAll, 3, 0);
    grid->addWidget(uncheckAll, 3, 1);
    tabs->addTab(page, QStringLiteral("Select Volume Field"));
    auto* headerTable = new StringMapTable;
    headerTable->setMap(m_header);
    tabs->addTab(headerTable, QStringLiteral("View File Header"));

    top->addWidget(tabs);
    connect(checkAll, &QPushButton::clicked, this, &VolumeFieldComponentChoserDialog::clickedCheckAll);
    connect(uncheckAll, &QPushButton::clicked, this, &VolumeFieldComponentChoserDialog::clickedUncheckAll);
    return top;
}

void VolumeFieldComponentChoserDialog::clickedOk()
{
    accept();
}

void VolumeFieldComponentChoserDialog::clickedCheckAll()
{
    setAllChecked(true);
}

void VolumeFieldComponentChoserDialog::clickedUncheckAll()
{
    setAllChecked(false);
}

// Covers the list only; the distance box keeps its state.
void VolumeFieldComponentChoserDialog::setAllChecked(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// With VelocityY unticked and the distance box ticked, the names VelocityX, VelocityY, VelocityZ,
// Distance give VelocityX, VelocityZ, Distance.
QStringList VolumeFieldComponentChoserDialog::getSelectedComponents() const
{
    QStringList selected;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            selected.append(m_list->item(i)->text());
    }
    if (m_distance->isChecked())
        selected.append(distanceName);
    return selected;
}

}  // namespace tessaro
