#pragma once

#include "structure/materials/ConductivityList.h"
#include "structure/materials/ConductivityProperty.h"

#include <QString>
#include <QWidget>

#include <array>

class QGroupBox;
class QPushButton;

namespace tessaro {

class ComboInput;
class DistributionTableWidget;
class DoubleInput;
class TextInput;

// The editor page of one conductivity of a data-base material ("Thermal
// Conductivity" or "Electrical Conductivity"): constant values or a table
// over temperature, isotropic, transversely isotropic or orthotropic. A
// porous material holds one block per fluid in its unresolved pores; the
// fluid list picks, adds, deletes and renames them.
class ConductivityWidget : public QWidget
{
    Q_OBJECT

public:
    // The folder is not used; the title chooses kind and unit; the parameter
    // items are the texts of "Parameter" (item 0: no temperature table).
    ConductivityWidget(const QString& folder, const QString& title, const QString& parameterItems,
                       QWidget* parent = nullptr);

    // Takes a copy of the list and shows its current block.
    void setProperties(const ConductivityList& list, const QString& materialType);
    // A copy of the list with the shown block stored as its current one.
    ConductivityList properties();
    void setMaterialType(const QString& type);
    // An empty isotropic block of single values.
    void reset();
    // The shown block, passed through its stored form.
    ConductivityProperty editedProperty() const;

    QString kindPrefix() const { return m_prefix; }
    QString unitText() const { return m_unit; }
    ComboInput* parameterInput() const { return m_parameter; }
    ComboInput* typeInput() const { return m_type; }
    DoubleInput* valueInput(int i) const { return m_values[static_cast<std::size_t>(i)]; }
    DistributionTableWidget* table() const { return m_table; }
    QGroupBox* fluidGroup() const { return m_fluidGroup; }
    ComboInput* fluidInput() const { return m_fluid; }
    TextInput* addFluidInput() const { return m_addFluid; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* renameButton() const { return m_rename; }
    QWidget* propertyWidget() const { return m_propertyWidget; }

public slots:
    void selectedChanged(int index);
    void propertyChanged();
    void setCurrent(ConductivityProperty block);
    void add();
    void remove();
    void rename();

private:
    // The current block; an empty list first gets a default one.
    ConductivityProperty& currentBlock();
    void removeBlock(int index);

    QString m_prefix;
    QString m_unit;
    QString m_materialType;
    ConductivityList m_list;

    ComboInput* m_parameter = nullptr;
    ComboInput* m_type = nullptr;
    std::array<DoubleInput*, 3> m_values{};
    DistributionTableWidget* m_table = nullptr;
    QGroupBox* m_fluidGroup = nullptr;
    ComboInput* m_fluid = nullptr;
    TextInput* m_addFluid = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_rename = nullptr;
    QWidget* m_propertyWidget = nullptr;
};

}  // namespace tessaro
