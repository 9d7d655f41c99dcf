#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <vector>

class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class GraphWidget;
class InputGroup;
class LengthUnitBox;
class UintInput;

namespace Chartane {

// What the section preview of the lattice mask needs, in metres.
struct MaskSectionInput
{
    QString pattern;  // "Regular", "Staggered", "SmallCircle" or "Ridge"
    double steepness = 0.0;
    double pitchX = 0.0;
    double pitchY = 0.0;
    double height = 0.0;
    double maskHeight = 0.0;
    double maskLengthX = 0.0;
    double maskLengthX1 = 0.0;
    double maskLengthX2 = 0.0;
    double maskLengthY = 0.0;
    double deformationX = 0.0;
    double deformationY = 0.0;
    double thicknessBottom = 0.0;
    double thicknessTop = 0.0;
};

struct MaskSections
{
    // x sections first (none for Ridge, two for SmallCircle), then the y
    // section; points (x, z) at x = i P / 150.
    std::vector<std::vector<std::vector<double>>> curves;
    std::vector<QString> names;
    double maximalHeight = 0.0;    // A + B, the plateau the bump tends to
    double relativeHeight = 0.0;   // largest sampled z over maximalHeight
    double slopeXDegrees = 0.0;    // steepest sampled x slope (all x sections)
    double slopeYDegrees = 0.0;
    double rangeX = 0.0;           // the graph spans 0 to this
};

// The logistic bump of one lattice element along lines through its centre.
MaskSections computeMaskSections(const MaskSectionInput& in);

// The settings dialog of the lattice mask command: lattice pattern and
// element sizes on one tab, the bump's steepness and deformation with a
// section preview on the other. Lengths are kept in metres and shown in the
// unit of the unit box.
class PaperMaskDLG : public TDialog
{
    Q_OBJECT

public:
    PaperMaskDLG();
    ~PaperMaskDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    // Warns (without refusing) when the mask stays below 95 % of its height;
    // the result is the inputs' check.
    bool extraCheck();

    // The widgets, for tests and scripted filling.
    InputGroup* group = nullptr;
    LengthUnitBox* unitBox = nullptr;
    QTabWidget* tabs = nullptr;
    ComboInput* maskMode = nullptr;
    ComboInput* pattern = nullptr;
    BoolInput* fibersOnMask = nullptr;
    UintInput* cellsX = nullptr;
    UintInput* cellsY = nullptr;
    DoubleInput* voxelLength = nullptr;
    DoubleInput* pitchX = nullptr;
    DoubleInput* pitchY = nullptr;
    DoubleInput* height = nullptr;
    DoubleInput* maskLengthX = nullptr;
    DoubleInput* maskLengthX1 = nullptr;
    DoubleInput* maskLengthX2 = nullptr;
    DoubleInput* distance = nullptr;
    DoubleInput* maskLengthY = nullptr;
    DoubleInput* maskHeight = nullptr;
    DoubleInput* thicknessBottom = nullptr;
    DoubleInput* thicknessMiddle = nullptr;
    DoubleInput* thicknessTop = nullptr;
    DoubleInput* steepness = nullptr;
    DoubleInput* deformationX = nullptr;
    DoubleInput* deformationY = nullptr;
    DoubleInput* relativeHeight = nullptr;
    DoubleInput* slopeX = nullptr;
    DoubleInput* slopeY = nullptr;
    GraphWidget* graph = nullptr;

public slots:
    void createGraph();
    void patternChanged();
    void modeChanged();

protected:
    QLayout* buildWidgets() override;

private:
    MaskSectionInput sectionInput() const;
};

}  // namespace Chartane
}  // namespace tessaro
