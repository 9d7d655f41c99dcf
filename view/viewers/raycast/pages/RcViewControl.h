#pragma once

#include "gui/dialogs/TDialog.h"
#include "view/overlays/pages/RendererControl.h"

#include <vector>

class QGridLayout;
class QLabel;
class QComboBox;
class QCheckBox;
class QPushButton;

namespace tessaro {

class EditDoubleSliderBox;
class EditSliderBox;
class LineDoubleSliderBox;
class MultiMaterialIDInput;
class RcIsovalueKernel;
class RcKernel;
class RcScalarKernel;
class RcVGKernel;
class RcVGMultiSmoothKernel;

// The page of a ray-cast kernel: a grid with the kernel's clip ranges at
// column 6.
class RcViewControl : public RendererControl
{
    Q_OBJECT

public:
    RcViewControl(RcKernel& kernel, const QString& name, QTabWidget* tabs);

    QGridLayout* grid() const { return m_grid; }

private:
    QGridLayout* m_grid;
};

// A page with the kernel's isovalue box, edit field at (row, column) and
// slider beside it.
class RcIsovalueViewControl : public RcViewControl
{
    Q_OBJECT

public:
    RcIsovalueViewControl(RcIsovalueKernel& kernel, int row, int column, const QString& name, QTabWidget* tabs);

    LineDoubleSliderBox* isovalueBox() const { return m_isovalue; }

private:
    LineDoubleSliderBox* m_isovalue;
};

// "Raycast": transparency method and opacities of the voxel-grid kernel and
// its image effects.
class RcVGViewControl : public RcViewControl
{
    Q_OBJECT

public:
    RcVGViewControl(RcVGKernel& kernel, const QString& name, QTabWidget* tabs);

    QComboBox* methodBox() const { return m_method; }
    QPushButton* editButton() const { return m_edit; }
    EditDoubleSliderBox* scalingBox() const { return m_scaling; }
    QLabel* transparenciesLabel() const { return m_label; }

public slots:
    void tMethodChanged(int method);
    void editOpacities();

private:
    RcVGKernel& m_kernel;
    QComboBox* m_method;
    QLabel* m_label;
    QPushButton* m_edit;
    EditDoubleSliderBox* m_scaling;
};

// "Transparency Options": one opacity per material ID, in effect at once.
// It keeps no parameters of its own: OK and Cancel only close it.
class OpacityDialog : public TDialog
{
    Q_OBJECT

public:
    explicit OpacityDialog(RcVGKernel& kernel);

    QString commandName() override { return QStringLiteral("Tessaro:SetOpacity"); }
    bool readFromMap(SettingsMap&) override { return true; }
    bool writeToMap(SettingsMap&) override { return true; }
    bool checkInputs() override { return true; }
    bool applySettings() override { return true; }

    const std::vector<EditDoubleSliderBox*>& boxes() const { return m_boxes; }

public slots:
    void valuesChanged();

protected:
    QLayout* buildWidgets() override;

private:
    RcVGKernel& m_kernel;
    std::vector<EditDoubleSliderBox*> m_boxes;
};

// "Smooth": isovalue, transparency and effects of the smooth kernel.
class RcSmoothViewControl : public RcIsovalueViewControl
{
    Q_OBJECT

public:
    RcSmoothViewControl(RcVGMultiSmoothKernel& kernel, const QString& name, QTabWidget* tabs);

    EditSliderBox* materialBox() const { return m_material; }
    EditDoubleSliderBox* alphaBox() const { return m_alpha; }

private:
    EditSliderBox* m_material;
    EditDoubleSliderBox* m_alpha;
};

// "Results": fields, clip mode, transparency and lines of the scalar kernel.
class RcScalarViewControl : public RcIsovalueViewControl
{
    Q_OBJECT

public:
    RcScalarViewControl(RcScalarKernel& kernel, const QString& name, QTabWidget* tabs);

    QComboBox* clipModeBox() const { return m_clipMode; }
    QCheckBox* transparencyBox() const { return m_transparency; }
    MultiMaterialIDInput* materialInput() const { return m_materials; }
    QPushButton* colorMapButton() const { return m_colorMapButton; }
    // The colour-map editor, made on the first click.
    QDialog* colorMapDialog() const { return m_colorMap; }

public slots:
    void updateMaterials();
    void clipModeChanged();
    void clipModeBoxChanged();

private:
    RcScalarKernel& m_kernel;
    QComboBox* m_clipMode;
    QCheckBox* m_transparency;
    MultiMaterialIDInput* m_materials;
    QPushButton* m_colorMapButton;
    QDialog* m_colorMap = nullptr;
};

}  // namespace tessaro
