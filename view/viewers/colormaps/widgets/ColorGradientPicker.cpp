#include "view/viewers/colormaps/widgets/ColorGradientPicker.h"

#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tessaro {

ColorGradientPicker::ColorGradientPicker(QWidget* parent) : QWidget(parent)
{
    m_strip = new ColorInterpolationPicker(this);
    m_colorSpace = new QComboBox(this);
    m_colorSpace->addItems({QStringLiteral("HSV"), QStringLiteral("RGB"), QStringLiteral("LAB")});
    m_add = new QPushButton(QStringLiteral("Add Point"), this);
    m_add->setToolTip(QStringLiteral("Adds / deletes a point to / from the color transfer function.\n"
                                     "Use the left mouse button to make a selection in the transfer function."));
    m_distribute = new QPushButton(QStringLiteral("Distribute Points"), this);
    m_distribute->setToolTip(QStringLiteral("Distributes Color Points with equal distance."));
    m_color = new QPushButton(QStringLiteral("Point Color..."), this);
    m_reset = new QPushButton(QStringLiteral("Reset Colors"), this);
    m_reset->setToolTip(QStringLiteral("Sets colors to default settings"));
    m_position = new QSpinBox(this);
    m_position->setRange(0, 255);
    m_position->setValue(0);
    m_positionLabel = new QLabel(QStringLiteral("Position:"), this);
    m_positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_colorSpaceLabel = new QLabel(QStringLiteral("Color Space:"), this);
    m_colorSpaceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_strip, 0, 0, 1, 5);
    layout->addWidget(m_positionLabel, 1, 0);
    layout->addWidget(m_position, 1, 1);
    layout->addWidget(m_color, 1, 2);
    layout->addWidget(m_add, 1, 3);
    layout->addWidget(m_distribute, 1, 4);
    layout->addWidget(m_colorSpaceLabel, 2, 0);
    layout->addWidget(m_colorSpace, 2, 1);
    layout->addWidget(m_reset, 2, 3, 1, 2);

    m_add->setEnabled(false);
    m_positionLabel->setEnabled(false);
    m_position->setEnabled(false);
    m_color->setEnabled(false);

    connect(m_distribute, &QPushButton::clicked, m_strip, &ColorInterpolationPicker::Align);
    connect(m_add, &QPushButton::clicked, m_strip, &ColorInterpolationPicker::AddDelete);
    connect(m_position, qOverload<int>(&QSpinBox::valueChanged), m_strip, &ColorInterpolationPicker::SetValue);
    connect(m_color, &QPushButton::clicked, this, &ColorGradientPicker::ChooseColorSlot);
    connect(m_colorSpace, &QComboBox::currentTextChanged, this, &ColorGradientPicker::ColorSpaceChanged);
    connect(m_reset, &QPushButton::clicked, this, &ColorGradientPicker::ResetToDefaults);
    connect(m_strip, &ColorInterpolationPicker::dotSelected, this, &ColorGradientPicker::dotSelected);
    connect(m_strip, &ColorInterpolationPicker::gapSelected, this, &ColorGradientPicker::gapSelected);
    connect(m_strip, &ColorInterpolationPicker::valueChanged, this, &ColorGradientPicker::valueChanged);
    connect(m_strip, &ColorInterpolationPicker::nothingSelected, this, &ColorGradientPicker::NothingSelected);

    m_strip->SetDiscreteSize(32);
}

void ColorGradientPicker::dotSelected()
{
    m_positionLabel->setEnabled(true);
    m_position->setEnabled(true);
    m_add->setEnabled(true);
    m_color->setEnabled(true);
    m_position->setValue(m_strip->selectedPosition());
    m_add->setText(QStringLiteral("Delete Point"));
}

void ColorGradientPicker::gapSelected()
{
    m_positionLabel->setEnabled(false);
    m_position->setEnabled(false);
    m_color->setEnabled(false);
    m_add->setEnabled(true);
    m_add->setText(QStringLiteral("Add Point"));
    const int i = m_strip->selectedIndex();
    const std::int32_t mode =
        i >= 0 && std::size_t(i) < m_strip->pointCount() ? m_strip->point(std::size_t(i)).interpolationMode
                                                          : RgbInterpolation;
    m_colorSpace->setCurrentIndex(m_colorSpace->findText(interpolationName(mode)));
}

void ColorGradientPicker::NothingSelected()
{
    m_positionLabel->setEnabled(false);
    m_position->setEnabled(false);
    m_color->setEnabled(false);
    m_add->setEnabled(false);
    m_add->setText(QStringLiteral("Add Point"));
}

void ColorGradientPicker::valueChanged(int value)
{
    m_position->setValue(value);
}

void ColorGradientPicker::ChooseColorSlot()
{
    const int i = m_strip->selectedIndex();
    const bool point = i >= 0 && !m_strip->isGapSelected() && std::size_t(i) < m_strip->pointCount();
    const QColor initial = point ? m_strip->point(std::size_t(i)).color : QColor(Qt::black);
    const QColor chosen = QColorDialog::getColor(initial, this, QStringLiteral("Color..."));
    if (chosen.isValid() && point)
        m_strip->SetColor(chosen);
}

void ColorGradientPicker::ColorSpaceChanged(const QString& space)
{
    if (space == QLatin1String("HSV"))
        m_strip->setInterpolationMode(HsvInterpolation);
    else if (space == QLatin1String("RGB"))
        m_strip->setInterpolationMode(RgbInterpolation);
    else if (space == QLatin1String("LAB"))
        m_strip->setInterpolationMode(LabInterpolation);
}

void ColorGradientPicker::setdiscretecolorcount(int count)
{
    m_strip->SetDiscreteSize(count);
    emit SetDiscreteColorCount(count);
}

void ColorGradientPicker::ResetToDefaults()
{
    m_strip->resetColors();
}

void ColorGradientPicker::syncPositions()
{
    emit SyncPositions();
}

void ColorGradientPicker::SetPositions(const std::vector<int>& positions)
{
    m_strip->setPositions(positions);
}

}  // namespace tessaro
