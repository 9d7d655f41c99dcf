#pragma once

#include "gui/inputs/InputGroup.h"
#include "modules/particles/ParticleVarMode.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tessaro {

class ComboBoxInputWithWidgets;
class ComboInput;
class DoubleInput;
class FilterSecondaryRadiusInput;
class GraphWidget;
class ParticleDistribution;
class QTableWithCopyPaste;
class SettingsMap;

// The particle definitions page of the filtration and particle-tracking
// dialogs: particle options, one collision and pass-through model per
// material, and the particle-type table with its size distribution and
// per-type model parameters. The panel keeps nothing in the settings map
// itself: its whole state goes through a ParticleDistribution, which reads,
// writes and checks the "ParticleDistribution" block.
//
// Submodule codes: 0 filter efficiency, 1 filter life time, 2 filter-element
// life time, 3 particle tracking; they decide which options are offered.
class ParticleTab : public QWidget
{
    Q_OBJECT

public:
    // The fixed columns of the particle-type table; the per-material
    // parameter blocks follow from column 9 on (16 collision columns per
    // material ID from 9, 16 pass-through columns per ID from 265).
    enum TableColumns
    {
        DiameterColumn = 0,
        CountColumn = 1,
        VolumeColumn = 2,
        MassColumn = 3,
        DensityColumn = 4,
        CollisionDiameterColumn = 5,
        DepositionDiameterColumn = 6,
        ChargeColumn = 7,
        DiffusivityColumn = 8,
        FirstParameterColumn = 9,
    };
    static constexpr int kColumnCount = 521;
    static constexpr int kMaterials = 16;
    static constexpr int kBlock = 16;
    // The deposited-particles material; the panel never changes it.
    static constexpr int kDepositMaterial = 14;

    // Material types of the rows.
    enum MaterialType
    {
        Absent = 0,
        PoreSpace = 1,
        Solid = 2,
        Porous = 3,
        DepositedParticles = 4,
    };

    // A library found by the scan of the user-defined-function folder.
    struct UdfLibrary
    {
        QString path;
        int parameterCount = 0;
        QStringList parameterNames;  // empty: numbered headers
    };

    // Throws std::logic_error for a submodule outside 0 to 3.
    explicit ParticleTab(int submodule, QWidget* parent = nullptr);
    ~ParticleTab() override;

    // The block at the map's current prefix, in the present release's form.
    void readFromMap(SettingsMap& map);
    void writeToMap(SettingsMap& map);
    // The record's checks, then the percentages: when they do not add up to
    // 100 the user may normalise them. False with message set otherwise.
    bool check(QString& message);

    void toDistribution(ParticleDistribution& distribution);
    void particleDistribution(ParticleDistribution& distribution) { toDistribution(distribution); }
    void fromDistribution(const ParticleDistribution& distribution);

    // Material rows and models.
    void setMaterialType(int id, int type);
    int materialType(int id) const { return m_materialType[std::size_t(id)]; }
    void setCollisionModel(int id, int code, const QString& libraryFile);
    void setPassThroughModel(int id, int code, const QString& libraryFile);
    int collisionModel(int id) const;
    int passThroughModel(int id) const;
    QStringList collisionModelNames() const;
    QStringList passThroughModelNames() const { return m_passThroughTexts; }
    void updateMaterialRows();
    void updateColumnVisibility();
    void initRow(int row);

    // First columns of a material's blocks.
    static int collisionColumn(int id) { return FirstParameterColumn + kBlock * id; }
    static int passThroughColumn(int id) { return FirstParameterColumn + kBlock * (kMaterials + id); }

    int submodule() const { return m_submodule; }
    const std::vector<UdfLibrary>& collisionLibraries() const { return m_collisionLibraries; }
    const std::vector<UdfLibrary>& passThroughLibraries() const { return m_passThroughLibraries; }
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    int shownPercentageColumn() const { return m_shownColumn; }

    // Widgets the embedding dialogs and the tests drive.
    ComboInput* diameterOption = nullptr;
    ComboBoxInputWithWidgets* densityOption = nullptr;
    DoubleInput* densityValue = nullptr;
    ComboBoxInputWithWidgets* chargeOption = nullptr;
    DoubleInput* surfaceCharge = nullptr;
    ComboInput* diffusivityOption = nullptr;
    FilterSecondaryRadiusInput* collisionInput = nullptr;
    FilterSecondaryRadiusInput* depositionInput = nullptr;
    QTableWithCopyPaste* table = nullptr;
    QComboBox* distributionMode = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* insertButton = nullptr;
    QPushButton* importButton = nullptr;
    GraphWidget* graph = nullptr;
    QLabel* passThroughHeader = nullptr;
    std::array<QLabel*, kMaterials> iconLabels{};
    std::array<QLabel*, kMaterials> typeLabels{};
    std::array<QComboBox*, kMaterials> passThroughBoxes{};
    std::array<QComboBox*, kMaterials> collisionBoxes{};

public slots:
    void updateMaterialType(int id, bool porous);
    void particleCollisionRadiusModeChanged(ParticleVarMode mode, double factor);
    void particleDepositionRadiusModeChanged(ParticleVarMode mode, double factor);
    void showPassThru(bool show);

private slots:
    void tableColumnClicked(int column);
    void updateDistributionGraph();
    void determineVolumePercentage(ParticleTab::TableColumns source);
    void determineMassPercentage(ParticleTab::TableColumns source);
    void determineCountPercentage(ParticleTab::TableColumns source);
    void removeRow();
    void insertRow();
    void insertRow(int row);
    void densityModeChanged(int option);
    void chargeModeChanged(int option);
    void diffusivityModeChanged();
    void radiusModeChanged();
    void distributionModeChanged();
    void import();
    void changeCollisionModel(int id);
    void changePassThruModel(int id);
    void findUDF();

private:
    QWidget* makeModelPage();
    QWidget* makeSizePage();
    void makeMaterialGrid(QGridLayout* grid);
    QStringList passThroughEntries(int type) const;
    bool finiteSize() const;
    bool densityConstant() const;
    ParticleVarMode diffusivityMode() const;
    double cellNumber(int row, int column) const;
    std::vector<double> cellNumbers(int row, int column) const;
    void setCellNumber(int row, int column, double value);
    void setCellNumbers(int row, int column, const std::vector<double>& values, const QString& separator);
    void setDefaultCells(int column, const QString& text, const QString& toolTip);
    void setParameterHeader(int id, int column, const QString& text, const QString& toolTip);
    // Converts the shown percentages into the target column; false (and a
    // message box) when a size, a density or the sum is 0.
    bool convertPercentages(int target, int source);
    void showPercentageColumn(int column);
    int collisionLibraryIndex(int id) const;
    int passThroughLibraryIndex(int id) const;

    int m_submodule = 0;
    InputGroup m_options{this};
    std::array<int, kMaterials> m_materialType{};
    std::array<int, kMaterials> m_firstLibraryEntry{};
    int m_shownColumn = CountColumn;
    bool m_collisionPerType = false;
    double m_collisionFactor = 1.0;
    bool m_depositionPerType = false;
    double m_depositionFactor = 1.0;
    std::vector<UdfLibrary> m_collisionLibraries;
    std::vector<UdfLibrary> m_passThroughLibraries;
    // The built-in pass-through texts and one entry per found library; the
    // position gives the model code.
    QStringList m_passThroughTexts;
};

}  // namespace tessaro
