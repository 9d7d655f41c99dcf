#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QGraphicsScene;
class QTableWidget;

namespace tessaro {

class ManufacturingDataBase;
class SearchMaterials;
class SettingsMap;

// The parameters of one found web (mode 0: structural and functional values
// with their definitions, and the web's picture) or of the machine it was
// made on (mode 1), read once when the window opens.
class ViewMaterialParameters : public QDialog
{
    Q_OBJECT

public:
    ViewMaterialParameters(const SettingsMap& itemMap, const SettingsMap& typeMap, const QString& name, int mode,
                           QWidget* parent, ManufacturingDataBase* store, Qt::WindowFlags flags = {});

    QTableWidget* parameterTable() const { return m_table; }
    QGraphicsScene* scene = nullptr;

public slots:
    void onReject();

private:
    QTableWidget* m_table = nullptr;
};

// The webs a web-type search found, one row each with its structural and
// functional values; the checked row's values open a generation dialog.
class ViewMaterFromCombo : public QDialog
{
    Q_OBJECT

public:
    ViewMaterFromCombo(const QString& typeName, const QComboBox* foundWebs, ManufacturingDataBase* store,
                       SearchMaterials* searchDialog, Qt::WindowFlags flags = {});

    QButtonGroup* buttonGroup = nullptr;
    ManufacturingDataBase* store = nullptr;
    QTableWidget* table = nullptr;
    SearchMaterials* searchDialog = nullptr;
    QString typeName;

public slots:
    void onReject();
    void onCreateWeb();
};

}  // namespace tessaro
