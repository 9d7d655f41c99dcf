#pragma once

#include "generators/weaves/ThreadPointEdits.h"
#include "generators/weaves/ThreadType.h"
#include "generators/weaves/WeaveModel.h"
#include "gui/dialogs/TDialog.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class UintInput;

namespace Textavo {

class PostProcessingInput;
class ThreadInput;
class WeaveDiagramTable;
class weaveSideViewWidget;

// The settings dialog of "Textavo:FreeWeave". The user builds the unit cell
// thread by thread: counts, a weave diagram of crossing levels, up to ten
// thread types, per-thread pitch, type, broadening and (weft) active flag,
// layer shifts, lateral deformations and point corrections. The dialog keeps
// a weave model of its own and rebuilds it after every change that shapes
// the weave, so that the 2D preview, the domain figures and the
// post-processing tables stay current; OK writes the model and the lists as
// they stand, so the command builds exactly the weave shown.
//
// Table lengths are shown in the unit box's unit (value * unitFactor); the
// model holds metres. Weft j of layer t has index j + t*NumberWeftThreads in
// every weft list and is row j + t*NumberWeftThreads of the weft tables.
class WeaveDLG2 : public TDialog
{
    Q_OBJECT

public:
    WeaveDLG2();
    ~WeaveDLG2() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // OK and Apply run the cross-input check.
    bool checkInputs() override { return extraCheck(); }
    // The cross-input check; false leaves the first failure in message.
    bool extraCheck();

    // Rebuilds the live model and refreshes preview, NZ and post-processing;
    // false when a thread could not be calculated (displays unchanged).
    bool calculateWeave();

    std::vector<ThreadType> threadTypes() const;
    QStringList threadTypeNames() const;
    void computeWeftPositions(std::vector<std::vector<unsigned>>& layersAt,
                              std::vector<std::vector<unsigned>>& threadsAt);
    void refreshUnitCellX();
    void refreshUnitCellY();
    void updateWarpPitchHeaders();
    void updateWeftPitchHeaders();
    void updateWarpLatDefHeaders();
    void updateWeftLatDefHeaders();
    void fillLateralDeformationTables();
    void readWarpPitchTable();
    void readWeftPitchTable();
    void readWeftShiftTable();
    void readLateralDeformationTables();
    void readWeaveDiagramTable();
    void fillWarpPitchTable();
    void fillWeftPitchTable();
    void fillWeftShiftTable();
    void applyThreadEdits();
    void resetPointEdits();

    // Widgets, for the panel's tests and scripted filling.
    QTabWidget* tabs = nullptr;
    InputGroup* inputGroup = nullptr;
    LengthUnitBox* unitBox = nullptr;
    UintInput* numWarpThreads = nullptr;
    UintInput* numWeftThreads = nullptr;
    UintInput* numWeftLayers = nullptr;
    ComboInput* viewDirection = nullptr;
    DoubleInput* voxelLength = nullptr;
    DoubleInput* crimpFactor = nullptr;
    DoubleInput* wireOverlap = nullptr;
    UintInput* cellsX = nullptr;
    UintInput* cellsY = nullptr;
    UintInput* nx = nullptr;
    UintInput* ny = nullptr;
    UintInput* nz = nullptr;
    QLabel* sizeLabelX = nullptr;
    QLabel* sizeLabelY = nullptr;
    QLabel* sizeLabelZ = nullptr;
    UintInput* sliceNumber = nullptr;
    ComboInput* previewDirection = nullptr;
    ComboInput* zoom = nullptr;
    DoubleInput* weftMeshes = nullptr;
    DoubleInput* warpMeshes = nullptr;
    DoubleInput* warpShift = nullptr;
    DoubleInput* cellLengthX = nullptr;
    DoubleInput* cellLengthY = nullptr;
    QLabel* errorLabelX = nullptr;
    QLabel* errorLabelY = nullptr;
    ComboInput* materialIDMode = nullptr;
    MaterialChooserInput* matrixMaterial = nullptr;
    MaterialChooserInput* overlapMaterial = nullptr;
    UintInput* numThreadTypes = nullptr;
    QTabWidget* threadTabs = nullptr;
    std::array<QWidget*, 10> threadPages{};
    std::array<ThreadInput*, 10> threadInputs{};
    WeaveDiagramTable* diagramTable = nullptr;
    weaveSideViewWidget* sideView = nullptr;
    PostProcessingInput* warpPostProcessing = nullptr;
    PostProcessingInput* weftPostProcessing = nullptr;
    QTableWidget* weftPitchTable = nullptr;
    QTableWidget* warpPitchTable = nullptr;
    QTableWidget* weftShiftTable = nullptr;
    QTableWidget* warpLatDefTable = nullptr;
    QTableWidget* weftLatDefTable = nullptr;
    QPushButton* applyWeftButton = nullptr;
    QPushButton* applyWarpButton = nullptr;
    QPushButton* resetPointsButton = nullptr;
    QPushButton* resetLatDefButton = nullptr;

    double unitFactor = 1.0;
    double weaveHeight = 0.0;
    double minimalValue = 0.0;
    int currentTab = 0;
    std::vector<std::uint32_t> weftThreadTypes;
    std::vector<std::uint32_t> warpThreadTypes;
    std::vector<double> weftBroadening;
    std::vector<double> warpBroadening;
    WeaveModel weaveModel;
    std::vector<double> weftPositions;
    std::vector<ThreadPointEdits> warpPointEdits;
    std::vector<ThreadPointEdits> weftPointEdits;

protected:
    QLayout* buildWidgets() override;

private slots:
    void activeChanged();
    void applyWarpPitch();
    void applyWeftPitch();
    void crimpChanged();
    void latDefChanged();
    void materialChanged();
    void overlapChanged();
    void postProcessingChanged();
    void changeWeaveDiagram(int row, int col);
    void changeViewDir();
    void numWarpThreadsChanged(int numThreads);
    void numWeftThreadsChanged(int numThreads);
    void numWeftLayersChanged(int numLayers);
    void numThreadTypesChanged(int numTypes);
    void sideViewChanged(int side);
    void sideViewSliceChanged(int layer);
    void tabChanged(int tabIndex);
    void resetLatDeformation();
    void resetPointsAndWeave();
    void threadPointChanged();
    void threadPosChanged();
    void unitsChanged();
    void voxelLengthChanged();
    void warpPitchTableChanged();
    void warpShiftChanged();
    void weftPitchTableChanged();
    void weftShiftChanged();
    void zoomChanged(int mode);

private:
    // The inputs without a key: checked with the rest, never read or written.
    InputGroup* keylessGroup = nullptr;
    unsigned warpCount() const { return weaveModel.numberWarpThreads; }
    unsigned weftCount() const { return weaveModel.numberWeftThreads; }
    unsigned layerCount() const { return weaveModel.numberWeftLayers; }
    unsigned weftRows() const { return weftCount() * layerCount(); }
    // Check, then rebuild.
    void checkAndRebuild();
    // NZ and its label from the stored weave height.
    void showVoxelCountZ();
    void setSideViewDomain();
    void showMeshesPerInch();
    // A table cell's number in metres (text that is no number counts as 0).
    double lengthCell(const QTableWidget* table, int row, int column) const;
    // Ends of rebuild and show of the count changes.
    void rebuildAndShow();
};

}  // namespace Textavo
}  // namespace tessaro
