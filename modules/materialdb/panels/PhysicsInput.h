#pragma once

#include "gui/inputs/DialogInput.h"
#include "structure/materials/ConductivityList.h"
#include "structure/materials/ConductivityProperty.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/MechanicalProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class ConductivityInput;
class ContactAngleInput;
class DensityUnitBox;
class DiffusivityInput;
class DoubleInput;
class FluidTypeInput;
class PermeabilityInput;
class SolidTypeInput;
class InputGroup;
class WettingModelInput;
class MaterialChooserInput;
class MechanicsInputSelectorWidget;
class TemperatureUnitBox;
class VG;

// The constituent-materials panel of the solver dialogs: per material ID 0 to
// 15 the material and, on one tab per physical property the simulation needs,
// that ID's property record; with chooseFluid the one fluid of the materials
// that the simulation uses. The panel writes, reads and checks itself as a
// member of its dialog's input group, under its key prefix.
//
// Each ID's material is chosen in its row; the property values follow the
// material from the data base view. A manual material's values are typed
// into its property rows, which the panel takes back before it writes,
// checks or compares them. With mechanics the elastic-properties tab offers
// each ID's laws, and a manual solid's current law is typed in. With twoPhase it offers the invading and replaced fluids, the
// wetting model and the wetting and non-wetting phase marks; with
// withContactAngle one contact-angle row per ID.
class PhysicsInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    static constexpr int materialCount = 16;

    PhysicsInput(InputGroup* parentGroup, const QString& keyPrefix, bool withSolidDensity, bool withFluid,
                 bool withPermeability, bool withMechanics, bool withElectricalConductivity,
                 bool withThermalConductivity, bool withDiffusion, bool chooseFluid, bool porousFluids,
                 bool twoPhase, bool withContactAngle);
    ~PhysicsInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    // The materials with, for the kinds this panel does not show, the data
    // base values, written under the key prefix.
    void dialogToMap(SettingsMap& map);
    // Installs the 16 materials as those of the structure in memory.
    bool applyConstituentMaterials();
    void readMaterialDataBase();

    // Per ID the fluid name, or "Manual" + n where equal manual fluids (same
    // viscosity and density) share n = 1, 2, ... in the order of their first ID.
    static std::array<QString, materialCount> fluidIdentifiers(const MaterialTable& materials,
                                                              std::array<FluidProperties, materialCount>& fluids);
    // Density and viscosity of the first ID whose identifier is keyWord; both
    // 0 when none is.
    static void findFluidDensityViscosity(double& density, double& viscosity, const QString& keyWord,
                                          const std::array<QString, materialCount>& identifiers,
                                          std::array<FluidProperties, materialCount>& fluids);

    MaterialTable materials() const { return m_materials; }
    // The names of the chosen-fluid selector's entries, in item order.
    const QStringList& fluidEntryNames() const { return m_fluidNames; }
    const std::vector<std::vector<int>>& fluidEntryIDs() const { return m_fluidIDs; }
    // "Manual", then ";" and each data-base fluid.
    const QString& fluidNameList() const { return m_fluidNameList; }
    const std::vector<QStringList>& dataBaseEntries() const { return m_dataBaseEntries; }
    // The diffusion coefficient of data-base entry e (from 0) and whether the
    // entry holds one; a default record for an entry without.
    DiffusivityProperty dataBaseDiffusion(std::size_t e, bool& present) const
    {
        present = m_dataBaseRecords.at(e).hasDiffusion;
        return m_dataBaseRecords.at(e).diffusion;
    }

    bool noPropertyTab() const { return m_noPropertyTab; }
    // Mechanics is the only property tab: the temperature box is hidden.
    bool mechanicsOnly() const { return m_mechanicsOnly; }
    // Set at construction when a structure is in memory; toggled by the
    // "+"/"-" button.
    bool structureMaterialsOnly() const { return m_structureMaterialsOnly; }
    // Every material row shows its material read-only (a dialog whose
    // materials are not chosen here); rows left out stay left out.
    void setMaterialRowsFixed(bool fixed);
    bool materialRowsFixed() const { return m_materialRowsFixed; }
    // Degrees Celsius; the temperature box accepts -273.15 up to it. It
    // starts at 1000 and grows with the data-base tables the rows show.
    double highestTableTemperature() const { return m_highestTableTemperature; }

    // The current law of an ID as the elastic-properties tab shows it: the
    // type, then the constants of the type.
    static QString lawTypeText(const MaterialLaw& law);
    static QString lawValuesText(const MaterialLaw& law);
    const MechanicalProperties& mechanics(int id) const { return m_rows[std::size_t(id)].mechanics; }
    // The two texts of an ID's row on the tab of that title; empty when the
    // panel has no such tab.
    QStringList rowTexts(const QString& tabTitle, int id) const;

    // Widgets; the property tabs appear in the order of the constructor's
    // property options, thermal before electrical.
    TemperatureUnitBox* temperatureBox = nullptr;
    ComboInput* chosenFluid = nullptr;
    QLabel* noFluidLabel = nullptr;
    QTabWidget* propertyTabs = nullptr;
    QTabWidget* materialTabs = nullptr;
    std::array<QLabel*, materialCount> idLabels{};
    std::array<MaterialChooserInput*, materialCount> materialChoosers{};
    // Fixed marks (the fluid choice sets them), hidden where they do not apply.
    std::array<BoolInput*, materialCount> useMarks{};
    // The property rows of every kind; those of a kind without a tab stand on
    // a page that is never shown and only mirror the ID's records.
    std::array<SolidTypeInput*, materialCount> solidInputs{};
    std::array<FluidTypeInput*, materialCount> fluidInputs{};
    std::array<PermeabilityInput*, materialCount> permeabilityInputs{};
    std::array<ConductivityInput*, materialCount> thermalInputs{};
    std::array<ConductivityInput*, materialCount> electricalInputs{};
    std::array<DiffusivityInput*, materialCount> diffusivityInputs{};
    std::array<MechanicsInputSelectorWidget*, materialCount> mechanicsInputs{};
    // On the solid-density and the fluid page.
    DensityUnitBox* solidDensityUnit = nullptr;
    DensityUnitBox* fluidDensityUnit = nullptr;
    // "+" while only the structure's materials are listed, "-" while all are.
    QPushButton* hideMaterialsButton = nullptr;
    // Shown with chooseFluid; runs the installed set-all-fluids host.
    QPushButton* setAllFluidsButton = nullptr;
    QPushButton* editDataBaseButton = nullptr;
    QLabel* noGeometryLabel = nullptr;
    QScrollArea* scrollArea() const;

    // Two-phase parts.
    std::array<BoolInput*, materialCount> wettingMarks{};
    std::array<BoolInput*, materialCount> nonWettingMarks{};
    QLabel* wettingHeader = nullptr;
    QLabel* nonWettingHeader = nullptr;
    MaterialChooserInput* invadingFluid = nullptr;
    MaterialChooserInput* replacedFluid = nullptr;
    ComboInput* replacedFluidBox = nullptr;
    WettingModelInput* wettingModel = nullptr;
    std::array<ContactAngleInput*, materialCount> contactAngles{};
    ComboInput* contactAngleMode = nullptr;
    DoubleInput* surfaceTension = nullptr;
    QLabel* curvatureRadiusHeader = nullptr;
    ConductivityInput* invadingThermal = nullptr;
    ConductivityInput* replacedThermal = nullptr;
    ConductivityInput* invadingElectrical = nullptr;
    ConductivityInput* replacedElectrical = nullptr;
    // Invading thermal, invading electrical, replaced thermal, replaced
    // electrical; set by addToLayout.
    std::array<QWidget*, 4> conductivityContainers{};

    // The conductivity rule of a material row (kind 0 thermal, 1 electrical)
    // applied to one input, as for the invading and replaced fluids.
    void updateConductivityInput(int kind, int soDBIndex, int poDBIndex, int flDBIndex,
                                 const ConstituentMaterial& material, ConductivityInput* input);
    // Conductivities of the fluid entries, in two-phase mode with the tab.
    const std::vector<ConductivityProperty>& fluidEntryThermal() const { return m_fluidThermal; }

    // The entries of the data base view named like the chooser's solid (a
    // solid or a porous material) and fluid, -1 for none. A name the data
    // base does not hold turns the chooser's material into a manual one.
    void findDataBaseIndices(MaterialChooserInput* chooser, int& soDBIndex, int& poDBIndex, int& flDBIndex);

    // Shows or hides the rows by the structure in memory and the
    // show-structure-materials-only flag, then renews the fluid choice.
    void updateAllMaterials();

    // Called by the two-phase dialogs. With phasesPerID the IDs of each phase
    // come from takeOverTwoPhaseMaterials and the replaced fluid from its
    // chooser; without, the replaced fluid is picked among the fluids present.
    void setTwoPhaseMode(bool active, bool phasesPerID);
    // The materials, the invading and replaced fluids and the wettability of
    // a previous result's "ConstituentMaterials" block.
    void takeOverTwoPhaseMaterials(SettingsMap& inputMap);
    // The ID's material follows the invading or replaced chooser.
    bool isPhaseMaterialID(int id) const;
    bool phasesPerID() const { return m_phasesPerID; }
    bool holdsInvadingFluid(int id) const { return m_holdsInvading[std::size_t(id)]; }
    bool holdsReplacedFluid(int id) const { return m_holdsReplaced[std::size_t(id)]; }
    int invadingEntry() const { return m_invadingEntry; }
    // 16 when no ID present in the structure can be the reference.
    int referenceContactAngleID() const { return m_referenceContactAngleID; }

public slots:
    // Takes the ID's chosen material and gives the ID's records the values
    // the material implies: fixed zeros, the data base's, or, for a manual
    // material, the values shown as constants.
    void materialChanged(int id);
    // The laws of ID i for material ma: a fixed zero law for a pore, the
    // data base entry's laws with the selected one kept (its last law when
    // it has fewer), the current law of a manual solid.
    void setMechanicalProperties(int i, const ConstituentMaterial& ma, int soDBIndex, int poDBIndex, int flDBIndex);
    // Runs the installed data-base editor, then reads the data base view
    // again and refreshes every ID from it; without an editor it does nothing.
    void editMaterialDataBase();
    void hideMaterialsClicked();
    void tempChanged(double celsius);
    // The temperature ranges shown in the unit ("K", degrees Celsius or
    // Fahrenheit), their headers relabelled.
    void tempUnitChanged(const QString& unit);
    void setChooseFluidTypes();
    void chosenFluidChanged();
    // Gives every pore and porous ID the fluid chosen in the set-all-fluids
    // dialog: a data-base fluid with its data-base record, or "Manual" with
    // the typed values. Solid and undefined IDs, and a cancel, change nothing.
    void setAllFluids();
    void chosenInvadingFluidChanged();
    void chosenReplacedFluidChanged();
    void chosenReplacedBoxChanged();
    void chosenWettingModelChanged();
    void invadingFluidChanged();
    void replacedFluidChanged();
    void updateConstantContantAngle();
    void contactAngleChanged();
    void chosenInvadingPropChanged();
    void chosenReplacedPropChanged();

private:
    // The conductivity a material implies for a record of the kind, from the
    // data base entries at the given indices or the record's shown values.
    void applyConductivityRule(ConductivityProperty& k, int kind, int so, int po, int fl,
                               const ConstituentMaterial& material);
    // Warns when the chosen data-base fluid no longer agrees with the data
    // base at the panel's temperature.
    void checkChosenFluidInDataBase(int entry);
    enum Kind { SolidDensity, Fluid, Permeability, Mechanics, Thermal, Electrical, Diffusion, KindCount };

    struct Row {
        DensityProperty density;
        FluidProperties fluid;
        PermeabilityProperty permeability;
        MechanicalProperties mechanics;
        ConductivityProperty thermal;
        ConductivityProperty electrical;
        DiffusivityProperty diffusion;
    };

    bool shows(Kind kind) const;
    QWidget* buildPropertyPage(Kind kind);
    void redraw(int id);
    // The values typed into the ID's manual rows into its records.
    void takeShownValues(int id);
    void takeAllShownValues();
    static QStringList recordTexts(Row row, Kind kind, int unit);
    // The GUI modes of the ID's chooser and marks by the structure, the
    // listing flag, the phase assignment and the ID's material.
    void applyRowModes(int id, const VG* structure);
    void resetToNotDefined(int id);
    // The replaced thermal and electrical inputs take the conductivities of
    // the replaced-fluid selector's current entry.
    void takeReplacedEntryConductivity();
    // The two fluid selectors hold the fluid keys with their blanks dropped;
    // these give and take the fluid's own key ("Sea Water", "Manual1").
    QString selectedFluidKey(const ComboInput* box) const;
    void selectFluidKey(ComboInput* box, const QString& key);
    void raiseHighestTableTemperature(double celsius);
    static QString perIdKey(int id);
    static void readPhaseFluid(MaterialChooserInput* chooser, SettingsMap& map, const QString& key);

    QString m_keyPrefix;
    bool m_withSolidDensity;
    bool m_withFluid;
    bool m_withPermeability;
    bool m_withMechanics;
    bool m_withElectrical;
    bool m_withThermal;
    bool m_withDiffusion;
    bool m_chooseFluid;
    bool m_porousFluids;
    bool m_twoPhase;
    bool m_withContactAngle;
    bool m_noPropertyTab = false;
    bool m_mechanicsOnly = false;
    int m_temperatureUnit = 1;
    bool m_structureMaterialsOnly = false;
    bool m_materialRowsFixed = false;
    double m_highestTableTemperature = 1000.0;

    InputGroup* m_mainGroup = nullptr;
    std::array<InputGroup*, KindCount> m_rowGroups{};
    // Whether the structure in memory at construction uses the ID.
    std::array<bool, materialCount> m_rowPresent{};
    InputGroup* m_chosenFluidGroup = nullptr;
    InputGroup* m_contactAngleGroup = nullptr;
    InputGroup* m_contactModeGroup = nullptr;
    InputGroup* m_twoPhaseGroup = nullptr;
    bool m_phasesPerID = false;
    std::array<bool, materialCount> m_holdsInvading{};
    std::array<bool, materialCount> m_holdsReplaced{};
    int m_invadingEntry = -1;
    int m_referenceContactAngleID = materialCount;
    QPointer<QWidget> m_twoPhaseGuards[4];
    QPointer<QWidget> m_replacedBoxGuard;
    // The contact-angle page when the panel shows no such tab.
    QPointer<QWidget> m_unusedContactPage;
    // The pages of the property kinds the panel shows no tab for.
    std::vector<QPointer<QWidget>> m_unusedPropertyPages;
    MaterialTable m_materials;
    std::array<Row, materialCount> m_rows;
    // Guarded: the page the panel is placed on may be freed first.
    QPointer<QScrollArea> m_scroll;
    QPointer<QPushButton> m_hideButtonGuard;
    QPointer<QPushButton> m_setAllFluidsGuard;
    QPointer<QPushButton> m_editDataBaseGuard;
    QPointer<QLabel> m_noFluidGuard;
    QPointer<QWidget> m_temperatureGuard;
    QPointer<QWidget> m_chosenFluidGuard;
    QLabel* m_noPropertyNote = nullptr;
    std::vector<QLabel*> m_rangeHeaders;

    QStringList m_fluidNames;
    // Per entry the key the selectors' items stand for, in entry order.
    QStringList m_fluidKeys;
    std::vector<FluidProperties> m_fluidEntries;
    // The chosen fluid, temperature and values last checked against the data
    // base: the selector is refreshed many times per change, the box shows once.
    QString m_checkedFlow;
    std::vector<std::vector<int>> m_fluidIDs;
    std::vector<ConductivityProperty> m_fluidThermal;
    std::vector<ConductivityProperty> m_fluidElectrical;
    InputGroup* m_thermalPhaseGroup = nullptr;
    InputGroup* m_electricalPhaseGroup = nullptr;

    // The data base view: per entry its records and whether it holds them.
    struct DataBaseRecords {
        DensityProperty density;
        PermeabilityProperty permeability;
        ConductivityList thermal;
        ConductivityList electrical;
        MechanicalProperties mechanics;
        DiffusivityProperty diffusion;
        bool hasDensityOrFluid = false;
        bool hasMechanics = false;
        bool hasPermeability = false;
        bool hasThermal = false;
        bool hasElectrical = false;
        bool hasDiffusion = false;
    };
    std::vector<QStringList> m_dataBaseEntries;
    std::vector<FluidProperties> m_dataBaseFluids;
    std::vector<DataBaseRecords> m_dataBaseRecords;
    QString m_fluidNameList;
};

}  // namespace tessaro
