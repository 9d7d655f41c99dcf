#pragma once

#include "structure/materials/MaterialLaw.h"

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tessaro {

class ComboInput;
class DistributionTableWidget;
class DoubleInput;

// The editor of one material law: a "Type" selector, the thermal-expansion
// switch and one page of inputs per law type, plus a page for the
// compressible fluid that has no selector item.
class MechanicsWidget : public QWidget
{
    Q_OBJECT

public:
    // Page order; the first seven follow the "Type" selector's items.
    enum Page {
        IsotropicPage = 0,
        TransverseIsotropicPage,
        OrthotropicPage,
        AnisotropicTensorPage,
        NeoHookeanPage,
        MooneyRivlinPage,
        UmatPage,
        FluidPage,
        pageCount
    };

    explicit MechanicsWidget(const QString& dataBaseFolder, QWidget* parent = nullptr);

    // Shows a law; a material of type "Fluid" gets the fluid form.
    void setLaw(const MaterialLaw& law, const QString& materialType);
    // A new law built from the inputs of the page on display.
    MaterialLaw law() const;
    // An empty isotropic law.
    void reset();
    void setFluidMode(bool on);
    // Why the inputs on display cannot be stored, empty when they can: a UMAT
    // table row with a name but no value or a value but no name would shift
    // the later entries of its column against their names.
    QString inputError() const;
    // The name the next law() carries.
    const QString& lawName() const { return m_lawName; }
    void setLawName(const QString& name) { m_lawName = name; }

    ComboInput* typeInput() const { return m_type; }
    QCheckBox* thermalExpansionBox() const { return m_thermalExpansion; }
    QWidget* page(Page p) const { return m_pages[p]; }
    // The 13 thermal-expansion inputs over all pages.
    const std::vector<DoubleInput*>& thermalExpansionInputs() const { return m_expansionInputs; }
    QLineEdit* umatFileEdit() const { return m_umatFile; }
    QPushButton* browseButton() const { return m_browse; }
    QPushButton* editButton() const { return m_edit; }
    DistributionTableWidget* umatParameterTable() const { return m_umatParameters; }
    DistributionTableWidget* umatStateVariableTable() const { return m_umatStateVariables; }

public slots:
    // Chooses the UMAT file; one below the data-base folder is stored
    // relative to the settings folder.
    void browse();
    // Opens a Fortran source (".f") in the text editor.
    void edit();

private slots:
    void elaModeChanged(int index);
    void thExpansionChanged();
    void isoElaInputChanged();
    void isoElaChanged();

private:
    using Inputs3 = std::array<DoubleInput*, 3>;

    DoubleInput* addInput(QWidget* page, int row, const QString& caption, const QString& key,
                          const QString& unit);
    DoubleInput* addExpansion(QWidget* page, int row, const QString& caption, const QString& key);
    void buildPages();
    void deriveBulkAndShear();
    void setYoungsAndPoisson(double e, double nu);
    void fillPage(const MaterialLaw& law);
    // Missing inputs (nullptr) are skipped and read as 0.
    static void setTriple(const Inputs3& inputs, const MaterialLaw::Triple& values);
    static MaterialLaw::Triple triple(const Inputs3& inputs);
    static DistributionTableWidget* addUmatTable(QTabWidget* tabs, const QString& title, const QString& nameHeader);
    static void fillUmatTable(DistributionTableWidget* table, const QStringList& names, const std::vector<double>& values,
                              const QStringList& descriptions);
    // Rows with a name and a value; a description stays with its row.
    static void readUmatTable(const DistributionTableWidget* table, QStringList& names, std::vector<double>& values,
                              QStringList& descriptions);
    static QString umatTableError(const DistributionTableWidget* table, const QString& title);

    QString m_folder;
    QString m_lawName;
    bool m_fluidMode = false;
    bool m_converting = false;

    ComboInput* m_type = nullptr;
    QCheckBox* m_thermalExpansion = nullptr;
    std::array<QWidget*, pageCount> m_pages{};
    std::vector<DoubleInput*> m_expansionInputs;

    // Isotropic: input mode, E, nu, the derived K and G, a.
    ComboInput* m_isoMode = nullptr;
    DoubleInput* m_isoE = nullptr;
    DoubleInput* m_isoNu = nullptr;
    DoubleInput* m_isoK = nullptr;
    DoubleInput* m_isoG = nullptr;
    DoubleInput* m_isoA = nullptr;
    // Transverse isotropy: E_L, E_T; v_TT, v_LT; G_LT; a_L, a_T.
    Inputs3 m_tiE{};
    Inputs3 m_tiNu{};
    DoubleInput* m_tiG = nullptr;
    Inputs3 m_tiA{};
    Inputs3 m_orE{};
    Inputs3 m_orNu{};
    Inputs3 m_orG{};
    Inputs3 m_orA{};
    // The 21 editable cells of the upper triangle, row by row.
    std::vector<QLineEdit*> m_tensor;
    Inputs3 m_anA{};
    // Neo-Hookean and Mooney-Rivlin: E, nu, a.
    Inputs3 m_neo{};
    Inputs3 m_mooney{};
    QLineEdit* m_umatFile = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_edit = nullptr;
    QLineEdit* m_umatLawName = nullptr;
    ComboInput* m_umatType = nullptr;
    DoubleInput* m_umatA = nullptr;
    ComboInput* m_precision = nullptr;
    // Name, value and description columns.
    DistributionTableWidget* m_umatParameters = nullptr;
    DistributionTableWidget* m_umatStateVariables = nullptr;
    DoubleInput* m_fluidK = nullptr;
    DoubleInput* m_fluidA = nullptr;
};

}  // namespace tessaro
