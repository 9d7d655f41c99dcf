#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <vector>

class QPushButton;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DistributionTableWidget;
class DoubleInput;
class GraphWidget;
class InputGroup;
class LengthUnitBox;
class ParallelDataInput;
class TextInput;
class UintInput;

namespace Chartane {

// The settings dialog of the tuft mask command: lattice and element shape,
// the tuft's inner and outer surfaces as height tables across (width) and
// along (length) with their curves, the tufts' random variation and the
// basis-weight redistribution of fibre masks. Table cells are shown in the
// unit of the unit box and handed on in metres.
class PaperMaskDLG2 : public TDialog
{
    Q_OBJECT

public:
    PaperMaskDLG2();
    ~PaperMaskDLG2() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    // False with the first failing rule's text in message.
    bool checkTuftPolygons();
    bool checkTuftCenterHeights();

    // A table's column in metres; text that is no number reads as 0.
    std::vector<double> tableColumn(const DistributionTableWidget* table, int column) const;
    double tableUnitFactor() const { return m_tableFactor; }

    enum Table { InnerWidth = 0, OuterWidth = 1, InnerLength = 2, OuterLength = 3 };
    enum Tab { MaskShapeTab = 0, TuftWidthTab = 1, TuftLengthTab = 2, TuftVariationTab = 3, RedistributionTab = 4 };

    // The widgets, for tests and scripted filling.
    InputGroup* mainGroup = nullptr;
    InputGroup* redistributionGroup = nullptr;
    InputGroup* variationGroup = nullptr;
    LengthUnitBox* unitBox = nullptr;
    QTabWidget* tabs = nullptr;
    TextInput* resultFileName = nullptr;
    ComboInput* pattern = nullptr;
    ComboInput* elementShape = nullptr;
    DoubleInput* cornerRadius = nullptr;
    ComboInput* maskMode = nullptr;
    DoubleInput* voxelLength = nullptr;
    DoubleInput* pitchX = nullptr;
    DoubleInput* pitchY = nullptr;
    UintInput* cellsX = nullptr;
    UintInput* cellsY = nullptr;
    UintInput* randomSeed = nullptr;
    ParallelDataInput* parallelization = nullptr;
    BoolInput* preserveBasisWeight = nullptr;
    BoolInput* bwRedistribution = nullptr;
    BoolInput* fibersOnMask = nullptr;
    DoubleInput* voxelsPerCellX = nullptr;
    DoubleInput* voxelsPerCellY = nullptr;
    DoubleInput* totalLength = nullptr;
    DoubleInput* totalWidth = nullptr;
    UintInput* pointWeightWidth = nullptr;
    UintInput* pointWeightLength = nullptr;
    QPushButton* updateWidthButton = nullptr;
    QPushButton* updateLengthButton = nullptr;
    DistributionTableWidget* tables[4] = {};
    GraphWidget* widthGraph = nullptr;
    GraphWidget* lengthGraph = nullptr;
    BoolInput* useShapeVariations = nullptr;
    DoubleInput* heightVariation = nullptr;
    DoubleInput* widthVariation = nullptr;
    DoubleInput* lengthVariation = nullptr;
    BoolInput* autoRedistribution = nullptr;
    DoubleInput* relativeRedistribution = nullptr;
    DoubleInput* region1From = nullptr;
    DoubleInput* heightRegion1 = nullptr;
    DoubleInput* region1SVF = nullptr;
    DoubleInput* region2From = nullptr;
    DoubleInput* heightRegion2 = nullptr;
    DoubleInput* svfRegion2 = nullptr;
    DoubleInput* region3From = nullptr;
    TextInput* region3To = nullptr;
    DoubleInput* svfRegion3 = nullptr;

public slots:
    void changeTableUnit(const QString& unitName, double factor);
    void updateWidthGraph();
    void updateLengthGraph();
    void createWidthGraph();
    void createLengthGraph();
    void updateTotatlLength();
    void updateTotatlWidth();
    void useBWRedist();
    void useFThinning();
    void allowFibersOnMask();
    void shapeChanged();
    void useShapeVari();

protected:
    QLayout* buildWidgets() override;

private:
    bool fiberMode() const;
    void applyModeRules();
    void createTuftGraph(GraphWidget* graph, double pitch, int weight, Table inner, Table outer);
    void fillTable(DistributionTableWidget* table, const std::vector<double>& heights,
                   const std::vector<double>& values);

    double m_tableFactor = 1.0;
};

}  // namespace Chartane
}  // namespace tessaro
