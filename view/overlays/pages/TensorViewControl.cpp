/*
 * Lays out the tensor page and connects its widgets to the renderer state. Clip box, length and
 * field receive the state or one of its variables directly, while the glyph combo is connected by
 * hand in both directions.
 */
#include "view/overlays/pages/TensorViewControl.h"

#include "gui/widgets/ClipVarsRangeBox.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "view/viewers/tensors/TensorRendererState.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

TensorViewControl::TensorViewControl(TensorRendererState& state, const QString& title, QTabWidget* tabs)
    : RendererControl(state, title, tabs)
{
    auto* grid = new QGridLayout(this);

    // The composites are plain objects that put their parts into the grid;
    // the page owns them.
    m_clip = new ClipVarsRangeBox(&state, grid, 0, 7, state.clipAxes(), true, this);
    m_clip->setParent(this);

    m_length = new LineDoubleSliderBox(QStringLiteral("Length [s]"), grid, 0, 0, true, false, this, 2,
                                       &state.maxLength);
    m_length->setParent(this);

    grid->addWidget(new QLabel(QStringLiteral("Volume Field"), this), 1, 0);
    m_field = new VolumeFieldComboBox(false, 6, &state.direction, false, false);
    grid->addWidget(m_field, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Glyphe type"), this), 2, 0);
    m_glyph = new QComboBox(this);
    m_glyph->addItems({QStringLiteral("Box"), QStringLiteral("Ellipsoid")});
    // Index 1 is the ellipsoid; every other stored value, such as 2, starts the combo on the box.
    m_glyph->setCurrentIndex(state.glyph.value() == 1 ? 1 : 0);
    grid->addWidget(m_glyph, 2, 1);
    // The combo shows the shape of the state and sets it.
    connect(m_glyph, qOverload<int>(&QComboBox::activated), &state.glyph, qOverload<int>(&VarBase::set));
    // Does not echo back, since activated is emitted for a user's choice and not for
    // setCurrentIndex(). Values other than 0 and 1 leave the current entry as it is. With the
    // combo as context object, the connection ends when the combo is destroyed.
    connect(&state.glyph, qOverload<int>(&VarBase::changed), m_glyph, [this](int glyph) {
        if (glyph == 0 || glyph == 1)
            m_glyph->setCurrentIndex(glyph);
    });

    grid->addWidget(new QLabel(QStringLiteral("Scaling"), this), 2, 7);
    m_scaling = new EditSliderBox(QString(), grid, 2, 9, true, this);
    m_scaling->setParent(this);
    m_scaling->setRange(1, 999);
    m_scaling->setValue(1);
}

}  // namespace tessaro
