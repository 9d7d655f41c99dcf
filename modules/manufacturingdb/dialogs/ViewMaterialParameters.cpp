/*
 * Shows stored values beside their type's definitions in read-only tables, either for a single
 * item or for a list of found webs. Values and definitions are matched by position, not by name,
 * so the order of parameters in an item must follow that of its type. Both windows fill their
 * tables in the constructor and show themselves at its end. In the list, a radio button per row
 * picks the web whose structural values are copied into a new generation dialog; the id of the
 * button is the row number, which ties the choice to the web's name in column 0.
 */
#include "modules/manufacturingdb/dialogs/ViewMaterialParameters.h"

#include "modules/manufacturingdb/ManufacturingDataBase.h"
#include "modules/manufacturingdb/ObjectValues.h"
#include "modules/manufacturingdb/TypeValues.h"
#include "modules/manufacturingdb/dialogs/QV_DBdialog.h"
#include "modules/manufacturingdb/dialogs/SearchMaterialDialogPage.h"
#include "modules/manufacturingdb/dialogs/WebGenerDialogPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace tessaro {

namespace {

void setCell(QTableWidget* table, int row, int column, const QString& text)
{
    table->setItem(row, column, new QTableWidgetItem(text));
}

// Parameter i of values beside definition i, from row first on.
void fillRows(QTableWidget* table, int first, const TypeValues& values, const TypeValues& definitions)
{
    // The values decide the number of rows. With 4 values and 3 definitions the fourth row still
    // shows name and value, while its description, range and unit stay empty.
    for (int i = 0; i < values.paramCount(); ++i) {
        const ItemParameter& v = values.parameter(i);
        const bool defined = i < definitions.paramCount();
        const ItemParameter d = defined ? definitions.parameter(i) : ItemParameter();
        setCell(table, first + i, 0, v.name);
        setCell(table, first + i, 1, d.description);
        setCell(table, first + i, 2, v.value);
        setCell(table, first + i, 3, d.rangeMin);
        setCell(table, first + i, 4, d.rangeMax);
        setCell(table, first + i, 5, d.unit);
    }
}

// The name and "[unit]" of a column header; the bare name without a unit.
QString header(const QString& name, const QString& unit)
{
    // For example "Density" with the unit "g" gives "Density[g]".
    return unit.isEmpty() ? name : name + QStringLiteral("[") + unit + QStringLiteral("]");
}

}  // namespace

// Mode 1 reads the machine block of the item against a machine type. Other modes read the
// structural and functional sets against a material type and add the picture, for which the
// store's path is needed.
ViewMaterialParameters::ViewMaterialParameters(const SettingsMap& itemMap, const SettingsMap& typeMap,
                                               const QString& name, int mode, QWidget* parent,
                                               ManufacturingDataBase* store, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(name + QStringLiteral(" parameters"));
    setMinimumSize(640, 640);
    auto* grid = new QGridLayout(this);

    // Reading moves the prefix of a map, so the work is done on copies and the caller's maps keep
    // theirs.
    SettingsMap item = itemMap;
    SettingsMap type = typeMap;
    item.resetPrefix();
    type.resetPrefix();
    ObjectValues values(mode == 1 ? 1 : 0);
    TypeValues definitions;
    ObjectValues secondValues(0);
    TypeValues secondDefinitions;
    if (mode == 1) {
        item.push(QStringLiteral("Material"));
        values.readMachine(item);
        item.pop(1);
        definitions.readMachineType(type);
    } else {
        values.readMaterialStructuralValues(item);
        definitions.readMaterialTypeStructural(type);
        // Both functional reads start from the root again, wherever the structural reads left the
        // prefix.
        item.resetPrefix();
        type.resetPrefix();
        secondValues.readMaterialFunctionalValues(item);
        secondDefinitions.readMaterialTypeFunctional(type);
    }

    const int n = values.paramCount();
    const int m = mode == 1 ? 0 : secondValues.paramCount();
    // A blank row separates the two sets. With 3 structural and 2 functional values there are 6
    // rows: 0 to 2, the blank row 3, then 4 and 5. Without functional values the blank row is left
    // out too.
    m_table = new QTableWidget(m == 0 ? n : n + 1 + m, 6);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalHeaderLabels(QStringLiteral("Name;Descripton;Value; Min.;Max.;Unit").split(QLatin1Char(';')));
    fillRows(m_table, 0, values, definitions);
    if (m > 0)
        fillRows(m_table, n + 1, secondValues, secondDefinitions);
    m_table->setCurrentCell(0, 0);
    grid->addWidget(m_table, 0, 0);
    scene = new QGraphicsScene(this);

    if (mode != 1) {
        // A missing picture leaves the view empty.
        const QPixmap picture(store->path() + QStringLiteral("/Materials/") + name + QLatin1Char('/') + name +
                              QStringLiteral(".png"));
        // The scene takes the size of the picture, so the view scrolls over exactly that area.
        if (!picture.isNull()) {
            scene->addPixmap(picture);
            scene->setSceneRect(picture.rect());
        }
        grid->addWidget(new QGraphicsView(scene), 1, 0);
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    grid->addWidget(close, 2, 0);
    connect(close, &QPushButton::clicked, this, &ViewMaterialParameters::onReject);
    show();
}

void ViewMaterialParameters::onReject()
{
    reject();
}

// The first found web sets the layout: its names head the columns and its counts fix how many
// there are. The other webs are then fitted into these columns by position.
ViewMaterFromCombo::ViewMaterFromCombo(const QString& type, const QComboBox* foundWebs, ManufacturingDataBase* dataBase,
                                       SearchMaterials* search, Qt::WindowFlags flags)
    : QDialog(search, flags)
    , store(dataBase)
    , searchDialog(search)
    , typeName(type)
{
    setMinimumSize(900, 640);
    setWindowTitle(QStringLiteral("View structural parameters from manufacturing DB"));
    auto* grid = new QGridLayout(this);
    table = new QTableWidget;
    buttonGroup = new QButtonGroup(this);
    // Exclusive, so that checking one row unchecks the row chosen before.
    buttonGroup->setExclusive(true);

    const int n = foundWebs->count();
    std::unique_ptr<SettingsMap> typeMap = store->findItem(QStringLiteral("MaterialTypes"), typeName);
    TypeValues structuralDefinitions;
    TypeValues functionalDefinitions;
    structuralDefinitions.readMaterialTypeStructural(*typeMap);
    // Back to the root before the second set is read from the same map.
    typeMap->resetPrefix();
    functionalDefinitions.readMaterialTypeFunctional(*typeMap);

    ObjectValues firstStructural(0);
    ObjectValues firstFunctional(0);
    int s = 0;
    int f = 0;
    // With an empty result list s and f stay 0, which leaves the columns for the name and the
    // radio button.
    if (n > 0) {
        std::unique_ptr<SettingsMap> first = store->findItem(QStringLiteral("Materials"), foundWebs->itemText(0));
        first->push(QStringLiteral("Material"));
        firstStructural.readStructuralValues(*first);
        firstFunctional.readFunctionalValues(*first);
        // The counts below are asked for by their full keys, so the pushed level has to go first.
        first->pop(1);
        s = first->getString(QStringLiteral("Material:StructuralParameters:ParamCount")).toInt();
        f = first->getString(QStringLiteral("Material:FunctionalParameters:ParamCount")).toInt();
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setRowCount(n + 1);
    // Column 0 holds the name and the last column the radio button. With s = 2 and f = 1 there are
    // 5 columns: structural values in 1 and 2, the functional value in 3, the button in 4.
    table->setColumnCount(s + f + 2);
    QStringList headers{QStringLiteral("Web name")};
    for (int i = 0; i < s; ++i) {
        // The unit comes from the type and the name from the first web; either may run out before
        // the count does, and is then left empty.
        const QString unit = i < structuralDefinitions.paramCount() ? structuralDefinitions.parameter(i).unit : QString();
        headers << header(i < firstStructural.paramCount() ? firstStructural.parameter(i).name : QString(), unit);
    }
    for (int i = 0; i < f; ++i) {
        const QString unit = i < functionalDefinitions.paramCount() ? functionalDefinitions.parameter(i).unit : QString();
        headers << header(i < firstFunctional.paramCount() ? firstFunctional.parameter(i).name : QString(), unit);
    }
    headers << QStringLiteral("Load to Tessaro");
    table->setHorizontalHeaderLabels(headers);

    for (int r = 0; r < n; ++r) {
        const QString name = foundWebs->itemText(r);
        std::unique_ptr<SettingsMap> web = store->findItem(QStringLiteral("Materials"), name);
        web->push(QStringLiteral("Material"));
        ObjectValues structural(0);
        structural.readStructuralValues(*web);
        setCell(table, r, 0, name);
        // Bounded twice: a web with more values than the first one must not run into the
        // functional columns, and one with fewer leaves its last cells empty.
        for (int i = 0; i < s && i < structural.paramCount(); ++i)
            setCell(table, r, 1 + i, structural.parameter(i).value);
        if (f != 0) {
            ObjectValues functional(0);
            functional.readFunctionalValues(*web);
            for (int i = 0; i < f && i < functional.paramCount(); ++i)
                setCell(table, r, s + 1 + i, functional.parameter(i).value);
        }
        auto* radio = new QRadioButton;
        // The row number as id lets onCreateWeb() get from the checked button back to the row.
        buttonGroup->addButton(radio, r);
        table->setCellWidget(r, s + f + 1, radio);
        if (r == 0)
            radio->setChecked(true);
    }
    table->resizeColumnsToContents();
    grid->addWidget(table, 0, 0);
    auto* create = new QPushButton(QStringLiteral("Create web"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    grid->addWidget(create, 2, 0);
    grid->addWidget(close, 2, 1);
    connect(create, &QPushButton::clicked, this, &ViewMaterFromCombo::onCreateWeb);
    connect(close, &QPushButton::clicked, this, &ViewMaterFromCombo::onReject);
    show();
}

void ViewMaterFromCombo::onReject()
{
    reject();
}

// Opens a generation dialog for the type and replaces its preset texts by the chosen web's
// structural values. The web is read from the store again, as the table keeps just texts.
void ViewMaterFromCombo::onCreateWeb()
{
    const int r = buttonGroup->checkedId();
    // checkedId() is -1 when no button is checked, as with an empty list.
    if (r < 0 || !table->item(r, 0))
        return;
    const QString name = table->item(r, 0)->text();
    searchDialog->parentPage->dataBaseDialog()->runGuarded([&] {
        auto* dialog = new CreateWeb(searchDialog->parentPage, typeName);
        // The rows must exist before values are copied; with no rows n would be 0 and the presets
        // would stay.
        dialog->setUp();
        std::unique_ptr<SettingsMap> web = store->findItem(QStringLiteral("Materials"), name);
        web->push(QStringLiteral("Material"));
        ObjectValues structural(0);
        structural.readStructuralValues(*web);
        web->pop(1);
        // A web with 5 values and a type with 4 rows copies 4; rows beyond the web's values keep
        // their presets.
        const int n = std::min<int>(structural.paramCount(), static_cast<int>(dialog->structuralRows.size()));
        for (int i = 0; i < n; ++i)
            dialog->structuralRows[static_cast<std::size_t>(i)].firstEdit->setText(structural.parameter(i).value);
        dialog->setWindowTitle(QStringLiteral("Structural parameters for ") + name);
    });
}

}  // namespace tessaro
