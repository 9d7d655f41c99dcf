/*
 * Edits conductivity blocks held in a private list and shows one of them at a time. Data enters
 * through setProperties, is laid out by setCurrent, and returns through properties, which reads
 * the inputs back and stores them over the current block. The parameter and type selectors decide,
 * through propertyChanged, whether single values or table columns are visible. For a porous
 * material the fluid combo and the list must keep the same order, because the combo index is used
 * directly as the list index.
 */
#include "modules/materialdb/panels/ConductivityWidget.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/panels/TableCells.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessaro {

namespace {

// Handed to readDataBase when editedProperty reads back its own map, so it has to fit the key
// layout written there.
constexpr int currentRelease = 5;

QString temperatureHeader()
{
    return QStringLiteral("Temperature [") + unitMarkupToText(QStringLiteral("%degC")) + QStringLiteral("]");
}

}  // namespace

// Builds the inputs first, then the layouts, and connects the slots last, since propertyChanged
// touches the inputs and the table together. The child widgets are owned through the layouts and
// the parent widget.
ConductivityWidget::ConductivityWidget(const QString& /*folder*/, const QString& title, const QString& parameterItems,
                                       QWidget* parent)
    : QWidget(parent)
{
    // The title is compared exactly; a title other than this one gives the thermal prefix and
    // unit.
    const bool electrical = title == QLatin1String("Electrical Conductivity");
    m_prefix = electrical ? QStringLiteral("Electrical") : QStringLiteral("Thermal");
    m_unit = electrical ? QStringLiteral("S/m") : QStringLiteral("W/(m K)");

    m_parameter = new ComboInput(QStringLiteral("Parameter"), QStringLiteral("Parameter"), parameterItems,
                                 parameterItems, QString());
    // The item order fixes the indices that propertyChanged and editedProperty test: 0 isotropic,
    // 1 transversely isotropic, 2 orthotropic.
    m_type = new ComboInput(QStringLiteral("Type"), QStringLiteral("Type"),
                            QStringLiteral("Isotropic;Transverse Isotropic;Orthotropic"),
                            QStringLiteral("Isotropic;TransverseIsotropic;Orthotropic"), QString());
    // Iterates by reference to the pointers, so that the new inputs end up in the array itself.
    for (DoubleInput*& input : m_values)
        input = new DoubleInput(title, QString(), m_unit, QString(), QString());
    m_table = new DistributionTableWidget(
        2, {temperatureHeader(), title + QStringLiteral(" [") + m_unit + QStringLiteral("]")}, false, true);
    // The columns are read by position in editedProperty, so their number may change only through
    // propertyChanged.
    m_table->keepsColumnCount = true;

    m_fluidGroup = new QGroupBox(QStringLiteral("Fluid in Unresolved Pores"));
    m_fluidGroup->setToolTip(
        QStringLiteral("The conductivity of a porous material is dependent on the fluid in the (unresolved) pores.\n"
                       "To add a new pore fluid enter the name in the edit-field and click 'Add'.\n"
                       "To edit the conductivity for an existing fluid select it from the 'Edit Fluid' list.\n"
                       "To define the conductivity without a fluid choose the fluid name 'None'."));
    m_fluid = new ComboInput(QStringLiteral("Edit Fluid"), QString(), QString(),
                             QStringLiteral("Edit Fluid dependent conductivity"));
    m_addFluid = new TextInput(QStringLiteral("Add Fluid"), QString(), QString());
    m_add = new QPushButton(QStringLiteral("Add"));
    m_delete = new QPushButton(QStringLiteral("Delete"));
    m_rename = new QPushButton(QStringLiteral("Rename"));
    m_propertyWidget = new QWidget;

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_fluidGroup, 0, 0, 1, 3);
    grid->addWidget(m_propertyWidget, 1, 0, 3, 3);
    grid->setRowStretch(1, 1);

    auto* groupGrid = new QGridLayout(m_fluidGroup);
    m_fluid->addToLayout(groupGrid, 0, 0);
    groupGrid->addWidget(m_delete, 0, 3);
    groupGrid->addWidget(m_rename, 0, 4);
    m_addFluid->addToLayout(groupGrid, 1, 0);
    groupGrid->addWidget(m_add, 1, 3, 1, 2);

    auto* propertyGrid = new QGridLayout(m_propertyWidget);
    m_parameter->addToLayout(propertyGrid, 0, 0);
    m_type->addToLayout(propertyGrid, 1, 0);
    for (int i = 0; i < 3; ++i)
        m_values[static_cast<std::size_t>(i)]->addToLayout(propertyGrid, 2 + i, 0);
    // The value inputs take rows 2 to 4, so the table starts at row 5 and gets the spare height.
    propertyGrid->addWidget(m_table, 5, 0, 3, 3);
    propertyGrid->setRowStretch(5, 1);

    connect(m_parameter, &QComboBox::currentIndexChanged, this, &ConductivityWidget::propertyChanged);
    connect(m_type, &QComboBox::currentIndexChanged, this, &ConductivityWidget::propertyChanged);
    connect(m_fluid, &QComboBox::currentIndexChanged, this, &ConductivityWidget::selectedChanged);
    connect(m_add, &QPushButton::clicked, this, &ConductivityWidget::add);
    connect(m_delete, &QPushButton::clicked, this, &ConductivityWidget::remove);
    connect(m_rename, &QPushButton::clicked, this, &ConductivityWidget::rename);

    m_parameter->setCurrentIndex(0);
    m_type->setCurrentIndex(0);
    // Setting index 0 on a combo that already stands at 0 emits no signal, so the first layout has
    // to be requested explicitly.
    propertyChanged();
}

// Switches between two forms: parameter index 0 shows one to three value inputs, another index
// shows the table. The type sets how many directions are visible in either form.
void ConductivityWidget::propertyChanged()
{
    const int p = m_parameter->currentIndex();
    // A combo without a selection reports -1, which is treated as isotropic.
    const int t = std::max(0, m_type->currentIndex());
    const QString u = QStringLiteral(" [") + m_unit + QStringLiteral("]");
    if (p != 0) {
        for (DoubleInput* input : m_values)
            input->hide();
        QStringList headers{temperatureHeader()};
        if (t == 0) {
            headers << m_prefix + QStringLiteral(" Conductivity") + u;
        } else if (t == 1) {
            headers << QStringLiteral("Long. Conductivity") + u << QStringLiteral("Trans. Conductivity") + u;
        } else {
            headers << QStringLiteral("Long. Conductivity") + u << QStringLiteral("Trans. Conductivity 1") + u
                    << QStringLiteral("Trans. Conductivity 2") + u;
        }
        // One temperature column plus one per direction: 2, 3 or 4 columns for types 0, 1 and 2.
        // The count is set before the labels so that each label has its column.
        m_table->setColumnCount(static_cast<int>(headers.size()));
        m_table->setHeaderLabels(headers);
        m_table->show();
        m_table->innerTable->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
        return;
    }
    m_table->hide();
    const std::array<QStringList, 3> captions{
        QStringList{QStringLiteral(" Conductivity")},
        QStringList{QStringLiteral(" Longitudinal Conductivity"), QStringLiteral(" Transversal Conductivity")},
        QStringList{QStringLiteral(" Longitudinal Conductivity"), QStringLiteral(" Transversal Conductivity 1"),
                    QStringLiteral(" Transversal Conductivity 2")}};
    // The upper bound keeps the index inside the three caption lists. Type 1, for example, shows
    // two inputs and hides the third.
    const QStringList& shown = captions[static_cast<std::size_t>(std::min(t, 2))];
    for (int i = 0; i < 3; ++i) {
        DoubleInput* input = m_values[static_cast<std::size_t>(i)];
        if (i < shown.size()) {
            input->setCaption(m_prefix + shown[i]);
            input->show();
        } else {
            input->hide();
        }
    }
}

// Clears only what is shown; the block stored in the list is untouched until properties writes the
// inputs back.
void ConductivityWidget::reset()
{
    m_parameter->setCurrentIndex(0);
    m_type->setCurrentIndex(0);
    for (DoubleInput* input : m_values)
        input->setValue(0.0);
    // Going through zero rows discards the old cells; a change straight to one row would keep the
    // first row's contents.
    m_table->setRowCount(0);
    m_table->setRowCount(1);
    m_table->setCellText(0, 0, QStringLiteral("0.0"));
    m_table->setCellText(0, 1, QStringLiteral("0.0"));
}

// Works on its own copy and fills the inputs from a clean state, so nothing of the block shown
// before remains. The type has to be selected before the parameter, because the table columns are
// laid out from it.
void ConductivityWidget::setCurrent(ConductivityProperty block)
{
    reset();
    m_type->setCurrentItemText(block.type());
    if (block.state() == PropertyState::FixedTemp) {
        m_parameter->setCurrentIndex(0);
        // Hidden inputs are filled too, so a later change of type shows the block's own
        // components.
        for (int i = 0; i < 3; ++i)
            m_values[static_cast<std::size_t>(i)]->setValue(block.value(i));
        return;
    }
    // After reset the parameter stands at 0, so this change runs propertyChanged and creates the
    // direction columns. The cells in columns 2 and 3 can be filled only after that.
    m_parameter->setCurrentIndex(1);
    const ConductivityProperty::Table& rows = block.table().table();
    m_table->setRowCount(static_cast<int>(rows.size()));
    const bool transverse = block.type() == QLatin1String("TransverseIsotropic");
    const bool orthotropic = block.type() == QLatin1String("Orthotropic");
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        m_table->setCellText(r, 0, shownNumber(row.first));
        m_table->setCellText(r, 1, shownNumber(row.second[0]));
        if (transverse || orthotropic)
            m_table->setCellText(r, 2, shownNumber(row.second[1]));
        if (orthotropic)
            m_table->setCellText(r, 3, shownNumber(row.second[2]));
    }
}

// Writes the inputs into a temporary map in the data-base layout and lets the block parse it.
// Edited values therefore take the same path as stored ones, and this method must write the keys
// that readDataBase expects.
ConductivityProperty ConductivityWidget::editedProperty() const
{
    SettingsMap map;
    map.push(m_prefix);
    // No fluid chosen reads back as "Undefined", the name of no fluid.
    if (!m_fluid->currentText().isEmpty())
        map.put(QStringLiteral("Name"), m_fluid->currentText(), QString());
    m_parameter->write(map);
    m_type->write(map);
    const int t = std::max(0, m_type->currentIndex());
    // The conductivity keys share the page's unit; the temperature column is put separately
    // because it is in Celsius.
    const auto put = [&](const char* key, const auto& value) {
        map.put(QString::fromLatin1(key), value, m_unit);
    };
    // The same test as in propertyChanged, so the values are taken from the form that is visible.
    if (m_parameter->currentIndex() != 0) {
        map.put(QStringLiteral("Temperature"), columnNumbers(m_table, 0), QStringLiteral("Celsius"));
        if (t == 2) {
            put("Conductivity:InDirection", columnNumbers(m_table, 1));
            put("Conductivity:Orthogonal1", columnNumbers(m_table, 2));
            put("Conductivity:Orthogonal2", columnNumbers(m_table, 3));
        } else if (t == 1) {
            put("Conductivity:InDirection", columnNumbers(m_table, 1));
            put("Conductivity:Orthogonal", columnNumbers(m_table, 2));
        } else {
            put("Conductivity", columnNumbers(m_table, 1));
        }
    } else {
        if (t == 2) {
            put("Conductivity:InDirection", m_values[0]->getValue());
            put("Conductivity:Orthogonal1", m_values[1]->getValue());
            put("Conductivity:Orthogonal2", m_values[2]->getValue());
        } else if (t == 1) {
            put("Conductivity:InDirection", m_values[0]->getValue());
            put("Conductivity:Orthogonal", m_values[1]->getValue());
        } else {
            put("Conductivity", m_values[0]->getValue());
        }
    }
    // Leaves the prefix pushed above, since readDataBase is given that prefix itself and has to
    // start at the root.
    map.pop(1);
    ConductivityProperty block;
    block.readDataBase(map, currentRelease, m_prefix);
    return block;
}

// Gives a reference into the list, so use it before blocks are added or removed. The index is
// repaired here rather than where blocks are dropped, which lets removeBlock leave it out of range
// for a moment.
ConductivityProperty& ConductivityWidget::currentBlock()
{
    if (m_list.count() == 0) {
        ConductivityProperty block;
        block.setUnit(m_unit);
        m_list.add(block);
        m_list.setCurrentIndex(0);
    }
    // A stored index beyond the list addresses the first block.
    if (m_list.currentIndex() < 0 || m_list.currentIndex() >= m_list.count())
        m_list.setCurrentIndex(0);
    return m_list.entry(m_list.currentIndex());
}

// Rebuilds the list without the given block and keeps the order of the others. An index outside
// the list, such as -1 from an empty combo, changes nothing.
void ConductivityWidget::removeBlock(int index)
{
    if (index < 0 || index >= m_list.count())
        return;
    ConductivityList kept;
    for (int i = 0; i < m_list.count(); ++i) {
        if (i != index)
            kept.add(m_list.entry(i));
    }
    // The index is carried over as it was. With three blocks and index 2, removing block 2 leaves
    // index 2 for two blocks, and currentBlock then falls back to 0.
    kept.setCurrentIndex(m_list.currentIndex());
    m_list = kept;
}

// For a porous material it drops nameless blocks, refills the fluid combo from the list and so
// shows the first fluid's stored values. For other types it only hides the fluid controls and
// leaves the list alone.
void ConductivityWidget::setMaterialType(const QString& type)
{
    m_materialType = type;
    const bool porous = type == QLatin1String("Porous");
    if (porous) {
        // Runs backwards, because removing a block shifts the indices of those behind it.
        for (int i = m_list.count() - 1; i >= 0; --i) {
            if (m_list.entry(i).name() == QLatin1String("Undefined"))
                removeBlock(i);
        }
    }
    m_propertyWidget->show();
    if (!porous) {
        m_fluid->hide();
        m_addFluid->hide();
        m_add->hide();
        m_delete->hide();
        m_fluidGroup->hide();
        return;
    }
    m_fluid->setGUIMode(Active);
    m_addFluid->setGUIMode(Active);
    m_add->show();
    m_delete->show();
    m_fluidGroup->show();
    // Without a fluid there is no block to edit, so the value area stays hidden until add supplies
    // one.
    if (m_list.count() == 0)
        m_propertyWidget->hide();
    // Clearing reports index -1, which selectedChanged ignores.
    m_fluid->clear();
    // The first item added becomes current and shows its block.
    for (int i = 0; i < m_list.count(); ++i)
        m_fluid->addItem(m_list.entry(i).name());
}

void ConductivityWidget::setProperties(const ConductivityList& list, const QString& materialType)
{
    // An undefined list is replaced by an empty one, to which currentBlock can add its default
    // block.
    m_list = list.isDefined() ? list : ConductivityList();
    // The unit follows the page's kind: the list reader gives the fluid
    // blocks of an electrical conductivity the thermal unit.
    for (int i = 0; i < m_list.count(); ++i)
        m_list.entry(i).setUnit(m_unit);
    {
        const QSignalBlocker block(m_fluid);
        // A type that is not porous leaves the combo untouched in setMaterialType, and a name left
        // from the previous material would be written into the new block by editedProperty.
        m_fluid->clear();
    }
    setMaterialType(materialType);
    setCurrent(currentBlock());
}

// With an empty list, currentBlock first adds a block to receive the inputs, so the returned list
// holds at least one.
ConductivityList ConductivityWidget::properties()
{
    currentBlock() = editedProperty();
    return m_list;
}

// Shows the block at the combo's index. This is why the combo and the list have to be changed
// together and in the same order.
void ConductivityWidget::selectedChanged(int index)
{
    // An emptied combo reports -1; the list index then stays as it is.
    if (index < 0)
        return;
    m_list.setCurrentIndex(index);
    setCurrent(currentBlock());
}

void ConductivityWidget::add()
{
    const QString name = m_addFluid->text();
    if (name.isEmpty()) {
        messageBoxWarning(this, QStringLiteral("Name missing!"), QStringLiteral("Please enter a name for the new Fluid."),
                          MsgOk, MsgOk);
        return;
    }
    // The name is reserved for blocks without a fluid, which setMaterialType removes from a porous
    // material.
    if (name == QLatin1String("Undefined")) {
        messageBoxWarning(this, QStringLiteral("Add Fluid"), QStringLiteral("You cannot define an 'Undefined' fluid."),
                          MsgOk, MsgOk);
        return;
    }
    ConductivityProperty block;
    block.setName(name);
    block.setUnit(m_unit);
    if (!m_list.isDefined())
        m_list = ConductivityList();
    // The block goes into the list before its name goes into the combo: the first item of an empty
    // combo becomes current at once, and selectedChanged then looks the block up.
    m_list.add(block);
    m_fluid->addItem(name);
    m_addFluid->clear();
    setMaterialType(m_materialType);
    // The refill in setMaterialType selected the first fluid, so the new one, which is the last,
    // is selected afterwards.
    m_fluid->setCurrentIndex(m_fluid->count() - 1);
}

void ConductivityWidget::remove()
{
    const int index = m_fluid->currentIndex();
    // The list is shortened first, because removing the combo item can signal a new index that
    // selectedChanged looks up in the list.
    removeBlock(index);
    if (index >= 0)
        m_fluid->removeItem(index);
    m_list.setCurrentIndex(0);
    m_fluid->setCurrentIndex(0);
    // Refills the combo and shows the first remaining fluid; for a porous material with none left
    // it hides the value area.
    setMaterialType(m_materialType);
}

void ConductivityWidget::rename()
{
    const QString name = QInputDialog::getText(this, QStringLiteral("Name"), QStringLiteral("New Name:"));
    // A cancelled dialog also gives an empty string, so both cases leave the name as it was.
    if (name.isEmpty())
        return;
    // Names must differ exactly, including case. Entering the current name is refused as well,
    // since it is found in the combo.
    if (m_fluid->findText(name, Qt::MatchExactly) >= 0) {
        messageBoxWarning(nullptr, QStringLiteral("Error"), QStringLiteral("Fluid name already used!"), MsgOk, MsgOk);
        return;
    }
    // The combo text and the block name are changed together, as a later refill takes the names
    // from the list.
    m_fluid->setItemText(m_fluid->currentIndex(), name);
    currentBlock().setName(name);
}

}  // namespace tessaro
