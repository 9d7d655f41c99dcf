/*
 * Builds a tab page whose widgets edit one arrow renderer state, and keeps two of them in step
 * with outside events. The constructor wires the widgets; later, ticks in the material list reach
 * the state through updateMaterial(), and a geometry change reaches the distance slider through
 * vgChanged(). The page keeps only a reference to the state, so the state has to outlive it.
 */
#include "view/overlays/pages/ArrowViewControl.h"

#include "app/core/TS.h"
#include "gui/inputs/MultiMaterialIDInput.h"
#include "gui/widgets/ClipVarsRangeBox.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/LineDoubleSliderBox.h"
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "structure/grid/VG.h"
#include "view/overlays/ArrowRendererState.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QStandardItemModel>

#include <cmath>

namespace tessaro {

ArrowViewControl::ArrowViewControl(ArrowRendererState& state, const QString& title, QTabWidget* tabs)
    : RendererControl(state, title, tabs),
      m_state(state)
{
    auto* grid = new QGridLayout(this);

    grid->addWidget(new QLabel(QStringLiteral("Lengths"), this), 0, 0);
    // Created without a parent: addWidget() below reparents it to the page on which the grid is
    // installed, and the page then deletes it.
    m_lengths = new VolumeFieldComboBox(true, 1, &state.lengthField, false, true);
    m_lengths->setToolTip(QStringLiteral("Assigns the volume field to the lengths"));
    grid->addWidget(m_lengths, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Direction"), this), 1, 0);
    auto* direction = new VolumeFieldComboBox(false, 3, &state.direction, false, true);
    direction->setToolTip(QStringLiteral("Assigns the volume field to the direction"));
    grid->addWidget(direction, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Colors"), this), 2, 0);
    auto* colours = new VolumeFieldComboBox(false, 1, &state.colorField, false, false);
    colours->setToolTip(QStringLiteral("Assigns the volume field to the colors"));
    grid->addWidget(colours, 2, 1);

    // The composites are plain objects that put their parts into the grid;
    // the page owns them.
    auto* scaling =
        new LineDoubleSliderBox(QStringLiteral("Scaling Factor"), grid, 0, 2, true, true, this, 1, &state.maxLength);
    scaling->setParent(this);

    m_materials = new MultiMaterialIDInput(QStringLiteral("Visible MaterialID's"), QStringLiteral("MaterialIDs"),
                                           QString(), state.materialIDs.value());
    m_materials->addToLayout(grid, 1, 2);

    m_clip = new ClipVarsRangeBox(&state, grid, 0, 5, state.clipAxes(), true, this);
    m_clip->setParent(this);

    m_distance = new EditRangeSlider(QStringLiteral("Use Distance"), grid, 2, 7, 0, true, this, true);
    // The check box and both slider handles write straight into the state variables. VarBase::set
    // is overloaded, so qOverload names the version that matches the signal's argument.
    connect(m_distance->checkBox(), &QCheckBox::toggled, &state.useDistance, qOverload<bool>(&VarBase::set));
    connect(m_distance, &EditRangeSlider::signalValueLowChanged, &state.minDist, qOverload<int>(&VarBase::set));
    connect(m_distance, &EditRangeSlider::signalValueHighChanged, &state.maxDist, qOverload<int>(&VarBase::set));
    // A provisional upper bound, which vgChanged() replaces with one derived from the grid size at
    // the next geometry change.
    m_distance->setRange(0, 9999);
    m_distance->setValue(1, 5);
    // Comes after the connection, but writes nothing different back: toggled carries the value
    // just read from the state.
    m_distance->checkBox()->setChecked(state.useDistance.value());

    // The model reports a change of a single item; the slot ignores which one and rebuilds the
    // whole list.
    connect(m_materials->model, &QStandardItemModel::itemChanged, this, &ArrowViewControl::updateMaterial);
    connect(&TS::instance(), &TS::GeometryChanged, this, &ArrowViewControl::vgChanged);
}

void ArrowViewControl::updateMaterial()
{
    // One assignment of the whole list: a change reports once, also when only
    // ID 0 is left (appending and setting element by element would stay
    // silent for an ID equal to the new element's 0).
    std::vector<int> ids;
    // The position in items is the material ID, so ticks at positions 0 and 2 give {0, 2}, and no
    // ticks give an empty list. IDs from 16 upwards are not considered, and a shorter item list
    // ends the loop earlier.
    for (int id = 0; id < static_cast<int>(m_materials->items.size()) && id < 16; ++id)
        if (m_materials->items[static_cast<std::size_t>(id)]->checkState() == Qt::Checked)
            ids.push_back(id);
    m_state.materialIDs.set(ids);
}

// Fits the slider to the grid's space diagonal, counted in cells and raised to a whole number
// above it: 10 x 10 x 10 gives 17.32, floored to 17, plus 1 makes 18. Without a grid the previous
// range stays.
void ArrowViewControl::vgChanged()
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    const double nx = vg->nx(), ny = vg->ny(), nz = vg->nz();
    m_distance->setRange(0, static_cast<int>(std::floor(std::sqrt(nx * nx + ny * ny + nz * nz))) + 1);
}

}  // namespace tessaro
