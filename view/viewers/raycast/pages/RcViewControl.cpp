#include "view/viewers/raycast/pages/RcViewControl.h"

#include "core/startup/MessageBox.h"
#include "gui/dialogs/TSDialog.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/widgets/ClipVarsRangeBox3.h"
#include "gui/widgets/EditDoubleSliderBox.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "view/overlays/pages/RendererCheckBox.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/RcVGKernel.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/raycast/RcVGMultiSmoothKernel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

RcViewControl::RcViewControl(RcKernel& kernel, const QString& name, QTabWidget* tabs)
    : RendererControl(kernel, name, tabs),
      m_grid(new QGridLayout(this))
{
    (new ClipVarsRangeBox3(&kernel, m_grid, 0, 6))->setParent(this);
}

RcIsovalueViewControl::RcIsovalueViewControl(RcIsovalueKernel& kernel, int row, int column, const QString& name,
                                             QTabWidget* tabs)
    : RcViewControl(kernel, name, tabs),
      m_isovalue(new LineDoubleSliderBox(QStringLiteral("Clip"), grid(), row, column, false, true, this, 1,
                                         &kernel.isovalue))
{
    // The box only places its parts; the page owns it, so that it leaves
    // its variable with the page.
    m_isovalue->setParent(this);
}

namespace {

const char* const methodTip =
    "Switches between different transparency render modes.\nNone: No transparency is used.\nSuface: Geometry is "
    "rendered with a transparent surface.\nVolume: Geometry is rendered with a transparent solid material.\n  The "
    "further light travals through the material, the more opaque the material gets.";
const char* const effectsTip =
    "Improved visual perception.\nOutlines emphasizes edges showing the borders between front and back.\nDepth "
    "Darkening darkens parts further away giving better depth perception.";
const char* const opacityTip = "Definition of transparency for each different material.";

// An unchecked box that sets its variable when toggled.
QCheckBox* effectBox(const QString& text, VarBool& variable, QWidget* page)
{
    auto* box = new QCheckBox(text, page);
    box->setToolTip(QString::fromLatin1(effectsTip));
    QObject::connect(box, &QCheckBox::toggled, &variable, qOverload<bool>(&VarBase::set));
    return box;
}

}  // namespace

RcVGViewControl::RcVGViewControl(RcVGKernel& kernel, const QString& name, QTabWidget* tabs)
    : RcViewControl(kernel, name, tabs),
      m_kernel(kernel)
{
    QGridLayout* g = grid();
    auto* methodLabel = new QLabel(QStringLiteral("Transp. Method"), this);
    methodLabel->setToolTip(QString::fromLatin1(methodTip));
    g->addWidget(methodLabel, 0, 0);
    m_method = new QComboBox(this);
    m_method->addItems({QStringLiteral("None"), QStringLiteral("Surface"), QStringLiteral("Volume")});
    m_method->setToolTip(QString::fromLatin1(methodTip));
    g->addWidget(m_method, 0, 1);
    m_label = new QLabel(QStringLiteral("Transparencies"), this);
    m_label->setToolTip(QString::fromLatin1(opacityTip));
    g->addWidget(m_label, 1, 0);
    m_edit = new QPushButton(QStringLiteral("Edit..."), this);
    m_edit->setToolTip(QString::fromLatin1(opacityTip));
    g->addWidget(m_edit, 1, 1);
    m_scaling = new EditDoubleSliderBox(QStringLiteral("Transparency Scaling"), g, 2, 0, true, this,
                                        &kernel.transparencyScaling);
    m_scaling->setParent(this);
    m_scaling->setDecimals(2);
    m_scaling->spinBox()->setSingleStep(0.05);
    m_scaling->setRange(0.05, 1.0);
    m_scaling->setValue(0.1);
    const QString scalingTip =
        QStringLiteral("Additional transparency scaling.\nThe smaller the value, the less material is transparent.");
    m_scaling->label()->setToolTip(scalingTip);
    m_scaling->spinBox()->setToolTip(scalingTip);
    m_scaling->slider()->setToolTip(scalingTip);
    g->addWidget(effectBox(QStringLiteral("Show Outlines"), kernel.drawOutlines, this), 0, 2);
    g->addWidget(effectBox(QStringLiteral("Depth Darkening"), kernel.depthDarkening, this), 1, 2);
    g->addWidget(effectBox(QStringLiteral("Show Halo"), kernel.drawHalo, this), 0, 3);
    g->addWidget(effectBox(QStringLiteral("Global Lighting"), kernel.globalLight, this), 1, 3);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(6, 1);

    connect(m_method, &QComboBox::currentIndexChanged, &kernel.transparencyMethod, qOverload<int>(&VarBase::set));
    connect(m_method, &QComboBox::currentIndexChanged, this, &RcVGViewControl::tMethodChanged);
    connect(m_edit, &QPushButton::clicked, this, &RcVGViewControl::editOpacities);
    tMethodChanged(0);
}

void RcVGViewControl::tMethodChanged(int method)
{
    m_label->setEnabled(method >= 1);
    m_edit->setEnabled(method >= 1);
    m_scaling->setEnabled(method == 2);
}

void RcVGViewControl::editOpacities()
{
    OpacityDialog dialog(m_kernel);
    dialog.exec();
}

OpacityDialog::OpacityDialog(RcVGKernel& kernel)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false),
      m_kernel(kernel)
{
    setWindowTitle(QStringLiteral("Transparency Options"));
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setSetStartupButtonVisible(false);
}

QLayout* OpacityDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    const std::vector<double>& values = m_kernel.transparencies.value();
    for (int i = 0; i < 16; ++i) {
        auto* box = new EditDoubleSliderBox(QStringLiteral("Material ID %1").arg(i, 2, 10, QLatin1Char('0')), grid,
                                            i, 0, true, this);
        box->setParent(this);
        box->setDecimals(2);
        box->spinBox()->setSingleStep(0.1);
        box->setRange(0.0, 1.0);
        box->setValue(std::size_t(i) < values.size() ? values[std::size_t(i)] : 0.5);
        connect(box, &EditDoubleSliderBox::signalValueChanged, this, &OpacityDialog::valuesChanged);
        m_boxes.push_back(box);
    }
    return grid;
}

void OpacityDialog::valuesChanged()
{
    // The values act while the dialog is open; Cancel keeps them.
    std::vector<double> values = m_kernel.transparencies.value();
    values.resize(16, 0.5);
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->value() != values[i])
            values[i] = m_boxes[i]->value();
    {
        const QSignalBlocker blocker(m_kernel.transparencies);
        m_kernel.transparencies.set(values);
    }
    m_kernel.slotFiberColorsChanged();
}

RcSmoothViewControl::RcSmoothViewControl(RcVGMultiSmoothKernel& kernel, const QString& name, QTabWidget* tabs)
    : RcIsovalueViewControl(kernel, 0, 1, name, tabs)
{
    QGridLayout* g = grid();
    g->addWidget(new QLabel(QStringLiteral("Clip"), this), 0, 0, 1, 1);
    isovalueBox()->setRange(0.0, 65535.0);
    auto* transparent = new RendererCheckBox(kernel.transparency, QStringLiteral("Transparency"), this);
    transparent->setToolTip(QStringLiteral("Allows one material to be transparent."));
    g->addWidget(transparent, 1, 0);
    m_material = new EditSliderBox(QStringLiteral("Transparent Material"), g, 1, 1, false, this, &kernel.color);
    m_material->setParent(this);
    m_material->label()->setToolTip(QStringLiteral("Material Index of transparent material."));
    m_alpha = new EditDoubleSliderBox(QStringLiteral("Transparency"), g, 2, 1, false, this, &kernel.transparencyColor);
    m_alpha->setParent(this);
    m_alpha->spinBox()->setToolTip(QStringLiteral("Transparency of material."));
    m_alpha->setDecimals(2);
    m_alpha->spinBox()->setSingleStep(0.05);
    m_alpha->setRange(0.05, 0.95);
    m_alpha->setValue(0.1);
    m_material->setEnabled(false);
    m_alpha->setEnabled(false);
    connect(transparent, &QCheckBox::toggled, m_material, &EditSliderBox::setEnabled);
    connect(transparent, &QCheckBox::toggled, m_alpha, &EditDoubleSliderBox::setEnabled);
    g->addWidget(effectBox(QStringLiteral("Show Outlines"), kernel.drawOutlines, this), 0, 3);
    g->addWidget(effectBox(QStringLiteral("Depth Darkening"), kernel.depthDarkening, this), 1, 3);
    g->addWidget(effectBox(QStringLiteral("Show Halo"), kernel.drawHalo, this), 0, 4);
    g->addWidget(effectBox(QStringLiteral("Global Light"), kernel.globalLight, this), 1, 4);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(6, 1);
}

RcScalarViewControl::RcScalarViewControl(RcScalarKernel& kernel, const QString& name, QTabWidget* tabs)
    : RcIsovalueViewControl(kernel, 2, 2, name, tabs),
      m_kernel(kernel)
{
    QGridLayout* g = grid();
    g->addWidget(new QLabel(QStringLiteral("Color"), this), 0, 0);
    g->addWidget(new VolumeFieldComboBox(false, 1, &kernel.colorField, false, false), 0, 1);
    m_colorMapButton = new QPushButton(QStringLiteral("Color Map ..."), this);
    g->addWidget(m_colorMapButton, 0, 2);
    m_transparency = new RendererCheckBox(kernel.transparency, QStringLiteral("Transparency"), this);
    g->addWidget(m_transparency, 0, 3);
    std::vector<int> all(16);
    for (int i = 0; i < 16; ++i)
        all[std::size_t(i)] = i;
    m_materials = new MultiMaterialIDInput(
        QStringLiteral("MaterialID's"), QStringLiteral("MaterialIDs"),
        QStringLiteral("Choose the material ID's in which the result field is visualized."), all);
    m_materials->addToLayout(g, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Lines"), this), 1, 0);
    g->addWidget(new VolumeFieldComboBox(true, 1, &kernel.linesField, false, false), 1, 1);
    // No label: the spin box takes column 2 and its slider column 3.
    (new EditSliderBox(QStringLiteral("Number of Lines"), g, 1, 1, true, this, &kernel.numberOfLines, false))
        ->setParent(this);
    g->addWidget(new RendererCheckBox(kernel.interpolate, QStringLiteral("Interpolate"), this), 1, 4, 1, 2);
    auto* clipLabel = new QLabel(QStringLiteral("Clip"), this);
    g->addWidget(clipLabel, 2, 0);
    auto* clipField = new VolumeFieldComboBox(false, 1, &kernel.clipField, false, true);
    g->addWidget(clipField, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Clip Mode:"), this), 2, 4);
    m_clipMode = new QComboBox(this);
    m_clipMode->addItems({QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("==")});
    g->addWidget(m_clipMode, 2, 5);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(6, 1);

    connect(&kernel.clipField, &VarField::range, isovalueBox(), &LineDoubleSliderBox::setRange);
    connect(m_colorMapButton, &QPushButton::clicked, this, [this] {
        if (!m_colorMap)
            m_colorMap = newColorDialog(m_kernel.colorSettings(), this);
        // Through the dialog base, so that only one of Cancel and Close is
        // shown in the cell they share.
        if (auto* dialog = qobject_cast<TSDialog*>(m_colorMap))
            dialog->show();
        else if (m_colorMap)
            m_colorMap->show();
    });
    connect(m_clipMode, &QComboBox::currentIndexChanged, this, &RcScalarViewControl::clipModeBoxChanged);
    connect(&kernel.clipMode, qOverload<>(&VarBase::changed), this, &RcScalarViewControl::clipModeChanged);
    connect(m_materials->model, &QStandardItemModel::itemChanged, this, &RcScalarViewControl::updateMaterials);
    // Transparency shows the colour field as a volume: no clip controls.
    LineDoubleSliderBox* iso = isovalueBox();
    connect(m_transparency, &QCheckBox::toggled, iso, &LineDoubleSliderBox::setDisabled);
    connect(m_transparency, &QCheckBox::toggled, m_clipMode, &QWidget::setDisabled);
    connect(m_transparency, &QCheckBox::toggled, clipLabel, &QWidget::setDisabled);
    connect(m_transparency, &QCheckBox::toggled, clipField, &QWidget::setDisabled);
    clipModeChanged();
}

void RcScalarViewControl::updateMaterials()
{
    // The picture is rebuilt; listeners of the variable are not told.
    {
        const QSignalBlocker blocker(m_kernel.materialIDs);
        m_kernel.materialIDs.set(m_materials->checkedIDs());
    }
    m_kernel.invalidate();
}

void RcScalarViewControl::clipModeBoxChanged()
{
    const int i = m_clipMode->currentIndex();
    if (i >= 0 && i < 3)
        m_kernel.clipMode.set(RcIsovalueKernel::clipModeTexts().at(i));
}

void RcScalarViewControl::clipModeChanged()
{
    const int i = m_kernel.clipMode.index();
    if (i >= 0 && i <= 2) {
        const QSignalBlocker blocker(m_clipMode);
        m_clipMode->setCurrentIndex(i);
    }
}

}  // namespace tessaro
