/*
 * Lets the user pick a constituent material from one or two trees and hands it back as a
 * ConstituentMaterial. The type, solid and fluid fields carry the choice: a new current item in
 * either tree runs materialSelected, which copies it into the fields, and chosenMaterial later
 * builds the result from the fields, not from the trees. After the trees are filled,
 * materialChanged works the other way and brings the tree selection into line with the type field.
 * The material passed in stays in m_material until clickedOk replaces it.
 */
#include "modules/materialdb/widgets/MaterialDialog.h"

#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/FixedEdit.h"
#include "gui/inputs/TextInput.h"
#include "gui/util/TextMetrics.h"
#include "gui/windowhost/WindowHost.h"
#include "modules/materialdb/DataBaseQueries.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/widgets/DataBaseEditorHost.h"
#include "modules/materialdb/widgets/MaterialTreeView.h"
#include "structure/materials/PropertyMapAccess.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

namespace tessaro {

namespace {

// These texts are both shown and compared: the type column of the trees, typeField and
// chosenMaterial have to use the same spelling. Changing one for display alone would make its
// branches stop matching.
const QString undefinedName = QStringLiteral("Undefined");
const QString manualName = QStringLiteral("Manual");
const QString solidType = QStringLiteral("Solid");
const QString fluidType = QStringLiteral("Fluid");
const QString porousType = QStringLiteral("Porous");
const QString widthKey = QStringLiteral("MaterialDialog:Width");
const QString heightKey = QStringLiteral("MaterialDialog:Height");

// The size keys live at the top of the maps, whatever prefix a calling
// dialog has pushed.
class TopLevel {
public:
    explicit TopLevel(SettingsMap& map)
        : m_map(map),
          m_saved(map.currentPrefix())
    {
        m_map.resetPrefix();
    }
    // Runs on every way out of the scope, so the calling dialog finds its prefix as it left it.
    ~TopLevel() { m_map.setPrefix(m_saved); }
    TopLevel(const TopLevel&) = delete;
    TopLevel& operator=(const TopLevel&) = delete;

private:
    SettingsMap& m_map;
    QString m_saved;
};

}  // namespace

MaterialDialog::MaterialDialog(const ConstituentMaterial& material, const QString& title, bool undefinedAllowed,
                               bool poreFluidAllowed, bool solidAllowed, bool porousAllowed)
    : TSDialog(nullptr, Qt::WindowFlags(), false, false),
      allowUndefined(undefinedAllowed),
      allowPoreFluid(poreFluidAllowed),
      allowSolid(solidAllowed),
      allowPorous(porousAllowed),
      m_material(material)
{
    setWindowTitle(title);
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);

    // The type is set before a tree item is chosen: if the wanted item is already current, no
    // signal comes and materialChanged has only this text to go by.
    typeField->setText(typeText(m_material));
    // Filling the trees has already fitted the name column to its contents, so the fields get the
    // width the names need.
    const int fieldWidth = materialTree->columnWidth(0);
    for (FixedEdit* field : {typeField, solidField, fluidField})
        field->setFixedWidth(fieldWidth);

    // Selecting fills the fields through materialSelected; materialChanged then settles what found
    // no match. A porous material missing from the data base, while a solid is current, becomes
    // "Manual" of type "Porous".
    selectInitialMaterial();
    informationInput->setText(m_material.information);
    materialChanged();
    materialTree->setFocus();

    SettingsMap& current = SettingsStore::instance().current;
    TopLevel top(current);
    // Without a window host INT_MAX takes the cap away. A label height of 16 and a host 400 high
    // give min(480, 400) = 400, which a stored width then overrides.
    int width = std::min(30 * getLabelHeight(), WindowHost::instance() ? WindowHost::instance()->height() : INT_MAX);
    if (current.contains(widthKey))
        width = current.getInt(widthKey);
    int height = 3 * getLabelTextWidth(QStringLiteral("Edit Material Data-Base"));
    if (current.contains(heightKey))
        height = current.getInt(heightKey);
    resize(width, height);
}

MaterialDialog::~MaterialDialog() = default;

ConstituentMaterial MaterialDialog::getMaterial() const
{
    return m_material;
}

// Only type 0 is split further by its fluid: hasFluid 1 gives "Fluid", otherwise the first name in
// the list is used. A type below 0 or past the end of the list gives "Undefined", which keeps the
// index in range.
QString MaterialDialog::typeText(const ConstituentMaterial& material)
{
    if (material.materialType == 0 && material.hasFluid == 1)
        return fluidType;
    const QStringList& names = ConstituentMaterial::materialTypeNames();
    if (material.materialType < 0 || material.materialType >= names.size())
        return undefinedName;
    return names[material.materialType];
}

// Both trees must exist before fillTrees runs, and they are connected only afterwards, so the
// selections made while filling do not reach materialSelected during construction.
QLayout* MaterialDialog::buildWidgets()
{
    materialTree = new MaterialTreeView(QStringLiteral("Search"));
    fluidTree = new MaterialTreeView(QStringLiteral("Search"));
    auto* typeLabel = new QLabel(QStringLiteral("Material Type"));
    solidLabel = new QLabel(solidType);
    fluidLabel = new QLabel(fluidType);
    typeField = new FixedEdit;
    solidField = new FixedEdit;
    fluidField = new FixedEdit;
    informationInput =
        new TextInput(QStringLiteral("Information"), QStringLiteral("Information"),
                      QStringLiteral("Give additional information about the material, which is e.g. displayed in "
                                     "the GUI."));
    editButton = new QPushButton(QStringLiteral("Edit Material Data-Base"));
    editButton->setToolTip(QStringLiteral("Click here to edit the constituent material data-base."));
    editButton->setEnabled(DataBaseEditorHost::instance() != nullptr);
    fillTrees();

    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setLineWidth(1);
    separator->setMidLineWidth(1);

    auto* treeGrid = new QGridLayout;
    materialTree->addToLayout(treeGrid, 0, 0);
    fluidTree->addToLayout(treeGrid, 0, 1);
    fluidTree->setTreeVisible(false);

    auto* page = new QGridLayout;
    page->addWidget(typeLabel, 0, 0);
    page->addWidget(typeField, 0, 1, 1, 2);
    page->addWidget(solidLabel, 1, 0);
    page->addWidget(solidField, 1, 1, 1, 2);
    page->addWidget(fluidLabel, 2, 0);
    page->addWidget(fluidField, 2, 1, 1, 2);
    informationInput->addToLayout(page, 3, 0);
    page->addWidget(new QLabel(QStringLiteral(" ")), 4, 0);
    page->addWidget(editButton, 5, 0, 1, 3);
    page->addWidget(separator, 0, 3, 6, 1);
    page->addLayout(treeGrid, 0, 4, 6, 2);
    // The blank row takes the spare height and keeps the button at the bottom; columns 4 and 5
    // take the spare width, so the trees grow and the fields do not.
    page->setRowStretch(4, 1);
    page->setColumnStretch(4, 2);
    page->setColumnStretch(5, 2);

    for (MaterialTreeView* tree : {materialTree, fluidTree})
        connect(tree, &QTreeWidget::currentItemChanged, this, &MaterialDialog::materialSelected);
    connect(editButton, &QPushButton::clicked, this, &MaterialDialog::editMaterialDataBase);
    return page;
}

void MaterialDialog::editMaterialDataBase()
{
    DataBaseEditorHost* editor = DataBaseEditorHost::instance();
    if (!editor)
        return;
    // Solid and porous materials both keep their name in solidField, so only a fluid needs the
    // other field.
    const QString name = typeField->text() == fluidType ? fluidField->text() : solidField->text();
    editor->editMaterialDataBase(WindowHost::instance(), name);
    // The editor cleared the cache: the trees show the files on disk.
    fillTrees();
    materialChanged();
}

void MaterialDialog::loadEntries()
{
    m_entries.clear();
    const MaterialDataBaseMap dataBase = readMaterialDataBase(false);
    for (int n = 1; n <= dataBase.entryCount(); ++n) {
        const std::unique_ptr<SettingsMap> entry = dataBase.entry(n);
        const QStringList topics = entry->contains(keys::Topics) ? entry->getStringList(keys::Topics)
                                                                 : QStringList{QStringLiteral("Basic")};
        QString type;
        readMaterialType(entry.get(), type);
        m_entries.push_back({type, entry->getString(keys::Name), topics.join(QStringLiteral(", "))});
    }
}

// Each offered text has the form the trees split at the semicolons: a stored solid "Steel" with
// the topic "Metal" becomes "Steel;Solid;Metal". "Undefined" and "Manual" come first and carry no
// topic, so the tree files them under "Basic". An entry whose type is none of the three texts is
// not offered.
void MaterialDialog::fillTrees()
{
    loadEntries();
    auto offered = [this](const QString& type) {
        QStringList list;
        if (allowUndefined)
            list.append(undefinedName + QLatin1Char(';') + type);
        list.append(manualName + QLatin1Char(';') + type);
        for (const QStringList& entry : m_entries)
            if (entry[0] == type)
                list.append(entry[1] + QLatin1Char(';') + type + QLatin1Char(';') + entry[2]);
        return list;
    };
    const QStringList solids = offered(solidType);
    const QStringList fluids = offered(fluidType);
    const QStringList porous = offered(porousType);

    {
        // Emptying a tree can change its current item, and materialSelected would then read
        // half-cleared trees. The blockers end with this scope, so the groups added below do
        // signal.
        const QSignalBlocker blockMaterials(materialTree);
        const QSignalBlocker blockFluids(fluidTree);
        materialTree->clearMaterials();
        fluidTree->clearMaterials();
    }
    if (allowSolid)
        materialTree->addGroup(solidType, solids);
    if (allowPoreFluid)
        materialTree->addGroup(QStringLiteral("Pore (Fluid)"), fluids);
    if (allowPorous)
        materialTree->addGroup(porousType, porous);
    if (allowUndefined)
        materialTree->addGroup(undefinedName, {});
    fluidTree->addGroup(fluidType, fluids);
}

// Signals are left on, so a change of the current item fills the fields through materialSelected.
// An unknown name leaves the current item where it was.
void MaterialDialog::selectInitialMaterial()
{
    switch (m_material.materialType) {
    case 0:
        materialTree->selectMaterial(m_material.fluidName, fluidType);
        break;
    case 1:
        materialTree->selectMaterial(m_material.solidName, solidType);
        break;
    case 2:
        materialTree->selectMaterial(m_material.solidName, porousType);
        // Choosing the fluid after the porous material signals again, and that second run puts the
        // right fluid name into fluidField.
        fluidTree->selectMaterial(m_material.fluidName, fluidType);
        break;
    default:
        // The group "Undefined" has no text in its type column, hence the empty type.
        materialTree->selectMaterial(undefinedName, QString());
        break;
    }
}

void MaterialDialog::setSolidRowVisible(bool visible)
{
    solidLabel->setVisible(visible);
    solidField->setVisible(visible);
}

void MaterialDialog::setFluidRowVisible(bool visible)
{
    fluidLabel->setVisible(visible);
    fluidField->setVisible(visible);
}

// A group heading with children arrives as the name "Undefined" with the heading as its type, so a
// click on the heading "Solid" shows an undefined solid.
void MaterialDialog::materialSelected()
{
    const QStringList current = materialTree->currentMaterial();
    const QString& name = current[0];
    const QString& type = current[1];
    typeField->setText(type);
    if (type == solidType) {
        setFluidRowVisible(false);
        fluidTree->setTreeVisible(false);
        setSolidRowVisible(true);
        solidLabel->setText(solidType);
        solidField->setText(name);
    } else if (type == fluidType || type == QLatin1String("Pore (Fluid)")) {
        setSolidRowVisible(false);
        fluidTree->setTreeVisible(false);
        setFluidRowVisible(true);
        // The heading "Pore (Fluid)" is replaced by "Fluid", the spelling that chosenMaterial and
        // materialChanged compare with.
        typeField->setText(fluidType);
        fluidField->setText(name);
    } else if (type == porousType) {
        setFluidRowVisible(allowPoreFluid);
        fluidTree->setTreeVisible(allowPoreFluid);
        if (allowPoreFluid)
            fluidField->setText(fluidTree->currentMaterial()[0]);
        setSolidRowVisible(true);
        solidLabel->setText(porousType);
        solidField->setText(name);
    } else if (name == undefinedName) {
        // Tested last because entries such as "Undefined;Solid" have the same name but belong to
        // the branches above.
        setSolidRowVisible(false);
        setFluidRowVisible(false);
        fluidTree->setTreeVisible(false);
        typeField->setText(undefinedName);
    }
}

void MaterialDialog::materialChanged()
{
    // Selecting below must not start materialSelected, which would rewrite the fields this method
    // is working on.
    const QSignalBlocker blockMaterials(materialTree);
    const QSignalBlocker blockFluids(fluidTree);
    // Nothing offered but "Undefined" leaves the tree without a current item.
    if (!materialTree->currentItem())
        typeField->setText(undefinedName);
    const QString shown = typeField->text();
    // The tree's current item when it has the shown type, else "Manual" of that type.
    auto selectOfType = [this](const QString& type) {
        const QTreeWidgetItem* item = materialTree->currentItem();
        if (!item || item->text(1) != type)
            materialTree->selectMaterial(manualName, type);
    };

    if (shown == QLatin1String("Pore")) {
        fluidTree->setTreeVisible(false);
        setFluidRowVisible(false);
        setSolidRowVisible(false);
    } else if (shown == solidType) {
        materialTree->setTreeVisible(true);
        selectOfType(solidType);
        setSolidRowVisible(true);
        solidLabel->setText(solidType);
        solidField->setText(materialTree->currentMaterial()[0]);
        setFluidRowVisible(false);
        fluidTree->setTreeVisible(false);
    } else if (shown == porousType) {
        materialTree->setTreeVisible(true);
        selectOfType(porousType);
        setSolidRowVisible(true);
        solidLabel->setText(porousType);
        const QString name = materialTree->currentMaterial()[0];
        solidField->setText(name);
        // A porous material that is itself undefined gets no pore fluid; chosenMaterial applies
        // the same rule.
        if (name != undefinedName && allowPoreFluid) {
            fluidTree->setTreeVisible(true);
            setFluidRowVisible(true);
            fluidField->setText(fluidTree->currentMaterial()[0]);
        } else {
            fluidTree->setTreeVisible(false);
        }
    } else if (shown == fluidType) {
        fluidTree->setTreeVisible(false);
        materialTree->setTreeVisible(true);
        selectOfType(fluidType);
        setFluidRowVisible(true);
        fluidField->setText(materialTree->currentMaterial()[0]);
        setSolidRowVisible(false);
    } else {
        setSolidRowVisible(false);
        setFluidRowVisible(false);
        fluidTree->setTreeVisible(false);
    }
}

// "Undefined" as a name keeps the type but sets neither flag nor name, while "Manual" is stored
// like any other name. Porous with "Sandstone" and "Water" gives type 2, hasSolid 1 and, if pore
// fluids are allowed, hasFluid 1. With the type "Undefined" no branch applies, and only the
// information is filled in.
ConstituentMaterial MaterialDialog::chosenMaterial() const
{
    ConstituentMaterial chosen;
    const QString type = typeField->text();
    const QString solid = solidField->text();
    const QString fluid = fluidField->text();
    if (type == solidType) {
        chosen.materialType = 1;
        if (solid != undefinedName) {
            chosen.hasSolid = 1;
            chosen.solidName = solid;
        }
    } else if (type == porousType) {
        chosen.materialType = 2;
        if (solid != undefinedName) {
            chosen.hasSolid = 1;
            chosen.solidName = solid;
            if (allowPoreFluid && fluid != undefinedName) {
                chosen.hasFluid = 1;
                chosen.fluidName = fluid;
            }
        }
    } else if (type == fluidType || type == QLatin1String("Pore")) {
        chosen.materialType = 0;
        // A plain "Pore" stays without a fluid even if the hidden fluidField still holds an
        // earlier name.
        if (type == fluidType && fluid != undefinedName) {
            chosen.hasFluid = 1;
            chosen.fluidName = fluid;
        }
    }
    chosen.information = informationInput->text();
    return chosen;
}

void MaterialDialog::clickedOk()
{
    SettingsStore& store = SettingsStore::instance();
    for (SettingsMap* map : {&store.startupSettings, &store.current}) {
        // Each map has a prefix of its own, so each pass resets and restores just the one it
        // writes to.
        TopLevel top(*map);
        map->put(widthKey, width());
        map->put(heightKey, height());
    }
    m_material = chosenMaterial();
    accept();
}

}  // namespace tessaro
