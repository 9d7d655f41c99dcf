#include "modules/manufacturingdb/dialogs/MaterialTypeDialogPage.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/inputs/ComboInput.h"
#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

namespace tessaro {

MaterialTypeDialogPage::MaterialTypeDialogPage(QV_DBdialog* dialog, const QString& title, QWidget* parent,
                                               Qt::WindowFlags flags)
    : MachineTypeDialogPage(dialog, title, parent, flags)
{
    itemKind = MaterialTypeKind;
    itemCombo->setLabelText(itemKindToPrefix(MaterialTypeKind));
    setFolder();
    fillCombo(itemCombo, store().listItemFiles(QStringLiteral("MaterialTypes")), MaterialTypeKind);
}

void MaterialTypeDialogPage::setFolder()
{
    folderName = itemKindToDirectory(itemKind);
    folderPath = store().path() + QLatin1Char('/') + folderName;
}

bool MaterialTypeDialogPage::isWebTypeUsed(const QString& name)
{
    QString users;
    int count = 0;
    for (const QString& file : store().listItemFiles(QStringLiteral("Materials"))) {
        const qsizetype at = file.indexOf(QStringLiteral(".txt"));
        const QString web = at < 0 ? file : file.left(at);
        ObjectValues values(0);
        std::unique_ptr<SettingsMap> map = store().findItem(QStringLiteral("Materials"), web);
        values.readMaterialStructuralValues(*map);
        if (values.typeName() == name) {
            users += web + QLatin1Char('\n');
            ++count;
        }
    }
    if (count == 0)
        return false;
    showInformation(QStringLiteral("The item: ") + name +
                    QStringLiteral(" can not be deleted. \n It is used in following items: \n") + users);
    return true;
}

void MaterialTypeDialogPage::onDelete()
{
    owner->runGuarded([this] {
        const QString name = itemCombo->currentText();
        if (itemKind == MaterialTypeKind && isWebTypeUsed(name))
            return;
        const QString prefix = itemKindToPrefix(itemKind);
        if (QMessageBox::warning(this, QStringLiteral("Delete item"),
                                 QStringLiteral("Delete the ") + prefix + QStringLiteral(" '") + name +
                                     QStringLiteral("'?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton) != QMessageBox::Ok)
            return;
        removeItemFolder(name);
        try {
            store().removeItem(folderName, name);
        } catch (const std::runtime_error&) {
            logDebug("%s did not exist\n", prefix.toUtf8().constData());
            return;
        }
        dropCurrentEntry();
    });
}

}  // namespace tessaro
