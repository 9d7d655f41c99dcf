/*
 * Builds the contour page and opens the colour map dialog through a factory that other code
 * installs. The factory sits in one static slot shared by all pages, so this code needs no
 * knowledge of the concrete dialog. The button's enabled state is read from that slot once, during
 * construction, so the factory has to be installed before the page is created.
 */
#include "view/overlays/pages/ContourViewControl.h"

#include "gui/widgets/EditDoubleSliderBox.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/LineRangeSlider.h"
#include "structure/fields/widgets/VolumeFieldComboBox.h"
#include "view/overlays/pages/RendererCheckBox.h"
#include "view/view2d/ContourViewState.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

namespace {

// A function-local static is constructed on the first call, so the slot is usable whatever the
// order of static initialisation. Until a factory is set it holds an empty function.
ContourViewControl::ColorDialogFactory& factorySlot()
{
    static ContourViewControl::ColorDialogFactory factory;
    return factory;
}

}  // namespace

void ContourViewControl::setColorDialogFactory(ColorDialogFactory factory)
{
    factorySlot() = std::move(factory);
}

bool ContourViewControl::hasColorDialogFactory()
{
    // A std::function converts to false while it holds no target, which is also the case after an
    // empty factory has been installed.
    return static_cast<bool>(factorySlot());
}

ContourViewControl::ContourViewControl(ContourViewState& state, const QString& title, QTabWidget* tabs)
    : RendererControl(title, tabs),
      m_state(state)
{
    // This page uses the base constructor without a state, so its tab follows the shown flag of
    // rcInterfaceVars() instead of one belonging to the contour state.
    connect(&rcInterfaceVars().shown(), qOverload<bool>(&VarBase::changed), this,
            &RendererControl::slotSetEnabled);
    auto* grid = new QGridLayout(this);

    grid->addWidget(new QLabel(QStringLiteral("Color"), this), 0, 0);
    grid->addWidget(new VolumeFieldComboBox(false, 1, &state.colorField, false, false), 0, 1);

    m_colorMap = new QPushButton(QStringLiteral("Color Map ..."), this);
    m_colorMap->setEnabled(hasColorDialogFactory());
    connect(m_colorMap, &QPushButton::clicked, this, &ContourViewControl::openColorMap);
    grid->addWidget(m_colorMap, 0, 2);

    m_clip = new LineRangeSlider(QStringLiteral("Clip"), grid, 0, 4, 0.0, true, this, &state.lowerIsovalue,
                                 &state.upperIsovalue, true);
    // The composites are plain objects that put their parts into the grid;
    // the page owns them.
    m_clip->setParent(this);
    connect(&state, &ContourViewState::signalIsovalueRangeChanged, m_clip, &LineRangeSlider::setRange);
    if (QCheckBox* use = m_clip->checkBox()) {
        // Set before the two connections, so the initial value is not written back. Afterwards
        // they form a loop that ends by itself, because setChecked() emits toggled only when the
        // check state really changes.
        use->setChecked(state.useClipping.value());
        connect(&state.useClipping, qOverload<bool>(&VarBase::changed), use, &QCheckBox::setChecked);
        connect(use, &QCheckBox::toggled, &state.useClipping, qOverload<bool>(&VarBase::set));
    }

    grid->addWidget(new QLabel(QStringLiteral("Lines"), this), 2, 0);
    grid->addWidget(new VolumeFieldComboBox(true, 1, &state.linesField, false, false), 2, 1);
    (new EditSliderBox(QStringLiteral("Number"), grid, 2, 4, true, this, &state.numberOfLines, true))->setParent(this);
    (new EditDoubleSliderBox(QStringLiteral("Drop factor"), grid, 2, 7, false, this, &state.dropFactor))
        ->setParent(this);

    grid->addWidget(new RendererCheckBox(state.showNumbers, QStringLiteral("Numbers"), this), 0, 8);
}

void ContourViewControl::openColorMap()
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!hasColorDialogFactory())
        return;
    // The factory may return null, in which case nothing opens.
    if (QDialog* dialog = factorySlot()(m_state.colorSettings(), this)) {
        // show() returns at once and no pointer to the dialog is kept here, so closing it has to
        // delete it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    }
}

}  // namespace tessaro
