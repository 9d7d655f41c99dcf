#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace tessaro {

class ComboInput;
class MaterialChooserInput;
class PleatShapePreview;
class TextInput;
struct PleatShape;

// The settings dialog of the pleat command for one pair of supports (inner,
// outer; 0 netting, 1 weave, 2 none): medium layers, pleat shape with a
// preview, voxel domain with the derived counts NX, NY and NZ, materials with
// their IDs, and the wires of each present support. Lengths are held in
// metres and shown times the factor of the unit box (m, mm, micrometre);
// typed text that is no number counts as 0. Nothing reaches the parameter
// map before OK or Apply has passed extraCheck.
class RugavoDialog : public TDialog
{
    Q_OBJECT

public:
    RugavoDialog(int innerMode, int outerMode);
    ~RugavoDialog() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    // False with the first failing rule's text in message.
    bool extraCheck();

    // Redraws the preview from the working values; nothing before the
    // preview exists.
    void drawPleatShape();
    // The shape fields as shown can form a pleat.
    bool isPleatShapeDrawable();
    // The preview outline from the working values, in the display unit.
    void computeShapeOutline();
    // The periodic depth from the pitch and angle fields of both supports.
    double suggestPleatDepth();

    // s = 0 inner, 1 outer.
    bool hasSupport(int s) const;
    bool isWeave(int s) const;
    double unitFactor() const { return m_factor; }
    // The working counts, unclamped.
    long long countX() const { return m_nx; }
    long long countY() const { return m_ny; }
    long long countZ() const { return m_nz; }
    const std::vector<std::pair<double, double>>& outline() const { return m_outline; }

    const int innerMode;
    const int outerMode;

    // The widgets, for the panel's tests and scripted filling.
    TextInput* resultFileName = nullptr;
    QComboBox* unitBox = nullptr;
    QTabWidget* tabs = nullptr;
    ComboInput* materialIdMode = nullptr;
    MaterialChooserInput* poreMaterial = nullptr;
    MaterialChooserInput* overlapMaterial = nullptr;
    QLineEdit* voxelLengthField = nullptr;
    std::array<QSpinBox*, 3> countBoxes{};
    std::array<QLabel*, 3> countSizeLabels{};
    QLineEdit* inflowField = nullptr;
    QLineEdit* mediumThicknessField = nullptr;
    QLineEdit* outflowField = nullptr;
    QSpinBox* layersBox = nullptr;
    QCheckBox* saveTad = nullptr;
    QCheckBox* saveOrientation = nullptr;
    std::array<MaterialChooserInput*, 5> layerMaterials{};
    std::array<QLineEdit*, 5> layerThicknessFields{};
    std::array<QLabel*, 5> layerUnitLabels{};
    QLineEdit* heightField = nullptr;
    QLineEdit* depthField = nullptr;
    QLineEdit* topRadiusField = nullptr;
    QLineEdit* bottomRadiusField = nullptr;
    QLineEdit* topLengthField = nullptr;
    QLineEdit* openingAngleField = nullptr;
    QLabel* topRadiusUnit = nullptr;
    QLabel* bottomRadiusUnit = nullptr;
    QPushButton* suggestButton = nullptr;
    PleatShapePreview* preview = nullptr;

    // The fields of one support; both exist whenever one support does.
    struct SupportWidgets
    {
        QWidget* page = nullptr;
        QGroupBox* group = nullptr;
        QGroupBox* expertGroup = nullptr;
        MaterialChooserInput* inwardMaterial = nullptr;
        MaterialChooserInput* outwardMaterial = nullptr;
        QLineEdit* inPitch = nullptr;
        QLineEdit* parInner = nullptr;
        QLineEdit* perInner = nullptr;
        QLineEdit* inAperture = nullptr;
        QLineEdit* outPitch = nullptr;
        QLineEdit* parOuter = nullptr;
        QLineEdit* perOuter = nullptr;
        QLineEdit* outAperture = nullptr;
        QComboBox* weaveType = nullptr;
        QLineEdit* angle = nullptr;
        QLineEdit* tilt = nullptr;
        QLineEdit* wireOverlap = nullptr;
        QLineEdit* mediaOverlap = nullptr;
        QLineEdit* xShift = nullptr;
        QLineEdit* yShift = nullptr;
        QLineEdit* bend = nullptr;
        QLineEdit* deformation = nullptr;
    };
    std::array<SupportWidgets, 2> supports;

public slots:
    void voxelLengthChanged(const QString& text);
    void pleatHeightChanged(const QString& text);
    void inflowRegionChanged(const QString& text);
    void outflowRegionChanged(const QString& text);
    void mediaThickness0Changed();
    void mediaThickness1Changed();
    void mediaThickness2Changed();
    void mediaThickness3Changed();
    void mediaThickness4Changed();
    void pleatR1Changed(const QString& text);
    void pleatR2Changed(const QString& text);
    void pleatTopLengthChanged(const QString& text);
    void pleatOpeningAngleChanged(const QString& text);
    void numberLayersChanged();
    void inPitch0Changed();
    void inPitch1Changed();
    void outPitch0Changed();
    void outPitch1Changed();
    void parInnerDiameter0Changed();
    void parInnerDiameter1Changed();
    void parOuterDiameter0Changed();
    void parOuterDiameter1Changed();
    void pleatDepthChanged(const QString& text);
    void suggestDepth();
    void unitsChanged();
    void materialChanged();

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* buildDomainTab();
    QWidget* buildGeneralTab();
    QWidget* buildShapeTab();
    void buildSupportPage(int s);
    QWidget* buildExpertTab();
    // A number field with a unit label (none for an empty unit) in row.
    QLineEdit* addField(QGridLayout* grid, int row, const QString& label, bool length, const QString& unit,
                        QLabel** unitLabel = nullptr, int column = 0);
    void connectSupportSlots();

    // Field text as a number; 0 and ok false when it is none.
    static double fieldNumber(const QLineEdit* field, bool* ok = nullptr);
    static bool parses(const QLineEdit* field);
    static void setFieldNumber(QLineEdit* field, double value);
    QString unitText() const;

    void thicknessChanged(int k);
    void updateTotalThickness();
    void updateCountX();
    void updateCountY();
    void updateCountZ();
    void showCounts();
    void updateInwardAperture(int s);
    void updateOutwardAperture(int s);
    PleatShape workingShape() const;

    double m_factor = 1.0;
    int m_unitIndex = 0;
    std::array<double, 5> m_thickness{};
    double m_totalThickness = 0.0;
    int m_layers = 1;
    double m_height = 0.0, m_inflow = 0.0, m_outflow = 0.0, m_voxelLength = 0.0, m_depth = 0.0;
    double m_halfAngle = 0.0;  // radians
    double m_bottomRadius = 0.0, m_topRadius = 0.0, m_topLength = 0.0;
    long long m_nx = 0, m_ny = 0, m_nz = 0;
    bool m_previewReady = false;
    std::vector<std::pair<double, double>> m_outline;
    // Every label that shows the length unit beside a field.
    std::vector<QLabel*> m_lengthUnitLabels;
};

// A quotient rounded half away from zero as a voxel count; a quotient that is
// no number counts as 0, one beyond any grid as the largest count.
long long pleatVoxelCount(double quotient);

}  // namespace tessaro
