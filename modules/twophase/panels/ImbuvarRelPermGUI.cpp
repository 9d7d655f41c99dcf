/*
 * Lays out the label and button of one options row and ties the button to a modal dialog on the
 * relative permeability block.
 */
#include "modules/twophase/panels/ImbuvarRelPermGUI.h"

#include "modules/twophase/dialogs/ImbuvarRelPermDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

ImbuvarRelPermGUI::ImbuvarRelPermGUI(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Options")), 0, 0);
    m_edit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(m_edit, 0, 1);
    connect(m_edit, &QPushButton::clicked, this, &ImbuvarRelPermGUI::startEditDialog);
}

void ImbuvarRelPermGUI::startEditDialog()
{
    // The block name is fixed here and must match the command's name for the edits to reach it.
    ImbuvarRelPermDialog dialog(QStringLiteral("Imbuvar:RelativePermeability"));
    dialog.exec();
}

}  // namespace tessaro
