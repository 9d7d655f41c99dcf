#pragma once

#include "gui/dialogs/TSDialog.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>
#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;

namespace tessaro {

class FixedEdit;
class MaterialTreeView;
class TextInput;

// Picks one constituent material from the data base: a solid, a pore filled
// with a fluid, a porous material with the fluid in its pores, or "Undefined"
// and "Manual". The four flags decide which groups are offered. getMaterial
// is the caller's material until OK replaces it with the one shown.
class MaterialDialog : public TSDialog
{
    Q_OBJECT

public:
    MaterialDialog(const ConstituentMaterial& material, const QString& title, bool allowUndefined,
                   bool allowPoreFluid, bool allowSolid, bool allowPorous);
    ~MaterialDialog() override;

    ConstituentMaterial getMaterial() const;

    // "Fluid" for a pore with a fluid, else the name of the type.
    static QString typeText(const ConstituentMaterial& material);
    // The material the fields show.
    ConstituentMaterial chosenMaterial() const;
    // Reads the data base again and rebuilds both trees.
    void fillTrees();

    // Each entry: type, name, topics joined with ", ", in data-base order.
    const std::vector<QStringList>& entries() const { return m_entries; }

    MaterialTreeView* materialTree = nullptr;
    // The fluid in the pores of a porous material.
    MaterialTreeView* fluidTree = nullptr;
    QLabel* solidLabel = nullptr;
    QLabel* fluidLabel = nullptr;
    FixedEdit* typeField = nullptr;
    FixedEdit* solidField = nullptr;
    FixedEdit* fluidField = nullptr;
    TextInput* informationInput = nullptr;
    // Enabled while a data-base editor is installed.
    QPushButton* editButton = nullptr;

    const bool allowUndefined;
    const bool allowPoreFluid;
    const bool allowSolid;
    const bool allowPorous;

public slots:
    // Stores the dialog size in the start-up and the current settings, then accepts.
    void clickedOk() override;
    void materialSelected();
    // Makes the fields agree with the shown type after the trees were (re)built.
    void materialChanged();
    // The data-base editor on the material shown, then the trees read again.
    void editMaterialDataBase();

protected:
    QLayout* buildWidgets() override;

private:
    void loadEntries();
    void selectInitialMaterial();
    void setSolidRowVisible(bool visible);
    void setFluidRowVisible(bool visible);

    ConstituentMaterial m_material;
    std::vector<QStringList> m_entries;
};

}  // namespace tessaro
