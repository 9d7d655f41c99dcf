#include "modules/manufacturingdb/dialogs/MaterialDialogPage.h"

#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"

namespace tessaro {

MaterialDialogPage::MaterialDialogPage(QV_DBdialog* dialog, const QString& title, QWidget* parent,
                                       Qt::WindowFlags flags)
    : MaterialTypeDialogPage(dialog, title, parent, flags)
{
    itemKind = MaterialKind;
    setFolder();
    itemCombo->setLabelText(QStringLiteral("Web"));
    fillCombo(itemCombo, store().listItemFiles(QStringLiteral("Materials")), MaterialKind);
}

}  // namespace tessaro
