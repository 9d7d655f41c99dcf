#pragma once

#include <QGroupBox>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tessaro {

class Cmd;
class ComputationBox;
class DoubleInput;
class GuiComboBox;
class LengthLineEdit;
class UintInput;

// The panel of the voxel processing operations ("Morvane"): eleven pages
// behind one chooser, each with its inputs and a run box. The panel keeps no
// state beyond its widgets: an action writes the page's values into the
// current settings under the command's name and hands the command to the
// window's runner (record-only records it), so a macro runs the same command
// with the same keys.
class MorvaneGUI : public QGroupBox
{
    Q_OBJECT

public:
    MorvaneGUI();

    void createWidgets();
    // Fill a page from the built-in defaults.
    void loadDilateDefaults();
    void loadCleanseDefaults();
    void loadRescaleDefaults();

    GuiComboBox* chooser = nullptr;
    std::array<QWidget*, 11> pages{};
    std::array<ComputationBox*, 11> runBoxes{};

    // Page 0.
    QRadioButton* crop = nullptr;
    QRadioButton* mirror = nullptr;
    QRadioButton* repeat = nullptr;
    QRadioButton* embed = nullptr;
    QRadioButton* createEmpty = nullptr;
    QButtonGroup* processOptions = nullptr;
    QComboBox* embedMaterial = nullptr;
    QCheckBox* embedTad = nullptr;
    // X-, Y-, Z-, X+, Y+, Z+.
    std::array<QSpinBox*, 6> layers{};
    QPushButton* createEdit = nullptr;
    // Page 1.
    QRadioButton* reassignId = nullptr;
    QRadioButton* reassignMaterial = nullptr;
    QRadioButton* reassignMaterialOfId = nullptr;
    QComboBox* oldId = nullptr;
    QComboBox* newId = nullptr;
    std::array<QLabel*, 2> reassignOptionLabels{};
    std::array<QPushButton*, 2> reassignEdits{};
    // Page 2.
    QComboBox* dilateMaterial = nullptr;
    QComboBox* coatingMaterial = nullptr;
    QCheckBox* onlyReassign = nullptr;
    QComboBox* reassignTarget = nullptr;
    std::array<QCheckBox*, 3> dilatePeriodic{};
    LengthLineEdit* dilateDistance = nullptr;
    // Page 3.
    std::array<QCheckBox*, 3> cleansePeriodic{};
    QRadioButton* face = nullptr;
    QRadioButton* faceOrEdge = nullptr;
    QRadioButton* faceEdgeOrVertex = nullptr;
    QComboBox* cleanseMaterial = nullptr;
    QComboBox* replacementMaterial = nullptr;
    QSpinBox* minComponentSize = nullptr;
    QLabel* volumeLabel = nullptr;
    // Page 4.
    QRadioButton* growRounded = nullptr;
    QRadioButton* growStrictly = nullptr;
    QRadioButton* shrink = nullptr;
    UintInput* factor = nullptr;
    DoubleInput* newVoxelLength = nullptr;
    // Page 5.
    QLineEdit* compressFraction = nullptr;
    // Page 6.
    std::array<QRadioButton*, 8> permutations{};
    // Pages 7, 9, 10.
    QPushButton* binderEdit = nullptr;
    QPushButton* emptyEdit = nullptr;
    QPushButton* markEdit = nullptr;

private slots:
    void compute(bool run);
    void makeDialog();
    void processOptionClicked();
    void reassignOptionClicked();
    void rescaleModeChanged();
    void scaleFactorChanged();
    void cleanseColorChanged(int index);
    void maxVolChanged();
    void materialColorsChanged();
    void doCleanse(bool run);
    void doDilate(bool run);
    void addBinder(bool run);
    void doCompress(bool run);
    void doReScale(bool run);
    void doPermute(bool run);
    void doProcess(bool run);
    void doReassign(bool run);
    void doInvert(bool run);
    void createEditClicked();
    void reassignEditClicked();

private:
    QWidget* buildProcessPage();
    QWidget* buildReassignPage();
    QWidget* buildDilatePage();
    QWidget* buildCleansePage();
    QWidget* buildRescalePage();
    QWidget* buildCompressPage();
    QWidget* buildPermutePage();
    QWidget* buildBinderPage();
    QWidget* buildInvertPage();
    QWidget* buildEmptyDomainPage();
    QWidget* buildMarkPage();
    ComputationBox* makeRunBox(int page, const QString& text);
    std::array<QComboBox*, 8> materialBoxes() const;
};

}  // namespace tessaro
