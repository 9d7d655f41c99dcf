/*
 * Lays out the convolution settings on a grid and ties them to a shared state. Most controls are
 * given their setting of the state when they are built. The plane and type boxes are instead
 * copied into the state by changed(), which also runs when the structure changes, refits the
 * position range and announces everything with one signal.
 */
#include "view/viewers/lic/pages/LICViewControl.h"

#include "app/core/TS.h"
#include "gui/widgets/ClipVarsRangeBox.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "view/overlays/pages/RendererCheckBox.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/lic/LICState.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessaro {

LICViewControl::LICViewControl(LICState& state, const QString& title, QTabWidget* tabs)
    : RendererControl(state, title, tabs),
      m_state(state)
{
    auto* grid = new QGridLayout(this);
    // The spin boxes clip to their default range until theirs is set.
    const int length = state.length.value();
    const int resolution = state.resolution.value();

    m_length = new EditSliderBox(QStringLiteral("Length"), grid, 0, 0, false, this, &state.length, true);
    m_length->setParent(this);
    m_length->setRange(10, 200);
    // The value read at the start goes back in only after the range is set, or it could be clipped
    // again.
    m_length->setValue(length);
    grid->addWidget(new QLabel(QStringLiteral("Vectors"), this), 0, 2);
    m_vectors = new VolumeFieldComboBox(false, 3, &state.velocity, false, false);
    grid->addWidget(m_vectors, 0, 3);
    m_normalize = new RendererCheckBox(state.normalize, QStringLiteral("Normalize"), this);
    grid->addWidget(m_normalize, 0, 4);
    m_clip = new ClipVarsRangeBox(&state, grid, 0, 5, 3, false, this, false);
    m_clip->setParent(this);

    m_resolution = new EditSliderBox(QStringLiteral("Resolution"), grid, 1, 0, false, this, &state.resolution, true);
    m_resolution->setParent(this);
    m_resolution->setRange(1, 4);
    m_resolution->setValue(resolution);
    m_colorMap = new QPushButton(QStringLiteral("Color Map..."), this);
    grid->addWidget(m_colorMap, 1, 3);
    // Without colour settings the button stays but does nothing. One dialog is made here and shown
    // again at each click.
    if (TVFColorSettings* colors = state.colorSettings()) {
        QDialog* dialog = new ColorDialog(*colors, this);
        connect(m_colorMap, &QPushButton::clicked, dialog, &QDialog::show);
    }
    m_colorize = new RendererCheckBox(state.colorize, QStringLiteral("Colorize"), this);
    grid->addWidget(m_colorize, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Plane"), this), 1, 5);
    m_plane = new QComboBox(this);
    m_plane->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    // Set before the signals are connected, so that building the page does not run changed(). The
    // index is the direction itself, 0 to 2.
    m_plane->setCurrentIndex(state.direction.value());
    grid->addWidget(m_plane, 1, 7);
    // Spin box at column 8, slider at 9.
    m_position = new EditSliderBox(QString(), grid, 1, 7, true, this, &state.position, false);
    m_position->setParent(this);

    grid->addWidget(new QLabel(QStringLiteral("Type"), this), 2, 0);
    m_type = new QComboBox(this);
    m_type->addItems({QStringLiteral("Type 0"), QStringLiteral("Type 1"), QStringLiteral("Type 2"),
                      QStringLiteral("Type 3"), QStringLiteral("Type 4")});
    // The type held by the state is not read here; this choice replaces it the next time changed()
    // runs.
    m_type->setCurrentIndex(4);
    grid->addWidget(m_type, 2, 1);

    connect(&TS::instance(), &TS::GeometryChanged, this, &LICViewControl::changed);
    connect(m_plane, qOverload<int>(&QComboBox::currentIndexChanged), this, &LICViewControl::changed);
    connect(m_type, qOverload<int>(&QComboBox::currentIndexChanged), this, &LICViewControl::changed);
    m_colorize->setChecked(false);
    state.colorize.set(false);
}

void LICViewControl::changed()
{
    const int plane = m_plane->currentIndex();
    const int n = TS::instance().getVG() ? TS::getVGDim(plane) : 0;
    {
        // Silences the state while several settings change, so that listeners do not act on a new
        // plane with the old position range. The emit has to stay outside this block, or it would
        // be swallowed too.
        const QSignalBlocker blocker(&m_state);
        if (plane != m_state.direction.value())
            m_state.direction.set(plane);
        if (m_type->currentIndex() != m_state.type.value())
            m_state.type.set(m_type->currentIndex());
        // The range belongs to the new plane: with 12 x 8 x 3 voxels, going from X to Z shrinks it
        // from 0..11 to 0..2.
        m_position->setRange(0, n - 1);
    }
    // Sent even when no setting differs, because a new structure alone also calls for an update.
    emit m_state.changed();
}

}  // namespace tessaro
