/*
 * Builds a label and an "Edit ..." button and, on each click, runs the dialog modally with the
 * four values kept since construction.
 */
#include "modules/twophase/panels/ImbuvarConductGUI.h"

#include "modules/twophase/dialogs/ImbuvarRelConductDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

ImbuvarConductGUI::ImbuvarConductGUI(const QString& commandName, const QString& propertyTitle,
                                     const QString& fluxName, int kind, QWidget* parent)
    : QWidget(parent)
    , m_commandName(commandName)
    , m_propertyTitle(propertyTitle)
    , m_fluxName(fluxName)
    , m_kind(kind)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Options")), 0, 0);
    m_edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(m_edit, 0, 1);
    connect(m_edit, &QPushButton::clicked, this, &ImbuvarConductGUI::startEditDialog);
}

void ImbuvarConductGUI::startEditDialog()
{
    // exec() returns only once the dialog is closed, so it can live on the stack. Being built per
    // click, it does not carry over unsaved edits from an earlier opening.
    ImbuvarRelConductDialog dialog(m_commandName, m_propertyTitle, m_fluxName, m_kind);
    dialog.exec();
}

}  // namespace tessaro
