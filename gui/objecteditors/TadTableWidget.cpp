/*
 * Builds the controls of one title cell and decides which of them can be seen. Visibility follows
 * from the fixed material mode and from m_expanded: viewChanged flips that flag and updates the
 * caption, inputs and colour to match, while maModeChanged picks between the two material inputs.
 * Clicks and edits leave the cell as signals carrying m_row, so the owner has to keep that number
 * current with setRow. Resizing or removing the table row is left to whoever receives the signals.
 */
#include "gui/objecteditors/TadTableWidget.h"

#include "gui/inputs/ComboInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/util/TextMetrics.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/materialdb/widgets/MaterialIdColor.h"

#include <QGridLayout>
#include <QPushButton>

namespace tessaro {

TadTableWidget::TadTableWidget(const QString& title, int row, int materialMode)
    : m_row(row), m_materialMode(materialMode), m_title(title)
{
    materialModeInput = new ComboInput(QStringLiteral("Material Mode"), QString(),
                                       QStringLiteral("Material;MaterialID"), QString());
    materialChooser =
        new MaterialChooserInput(QStringLiteral("Material"), QString(), false, false, true, true, QString());
    materialChooser->setMaterialID(false, 0);
    materialIdInput = new MaterialIDInput(QStringLiteral("MaterialID"), QString(), QString());

    titleButton = new QPushButton(title, this);
    titleButton->setToolTip(QStringLiteral("Click to expand or minimize the object-view."));
    // Taken before any colouring, since refreshTitleColor returns the button to this palette.
    m_defaultPalette = titleButton->palette();
    removeButton = new QPushButton(QStringLiteral("Remove"), this);

    // The table cell is as narrow as the title column: the style's wide margins
    // would leave less than the widest caption and the material button need, and
    // the grid would then cut the caption.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(titleButton, 0, 0, 1, 3);
    materialModeInput->addToLayout(grid, 1, 0);
    materialChooser->addToLayout(grid, 2, 0);
    materialIdInput->addToLayout(grid, 3, 0);
    grid->addWidget(removeButton, 4, 1, 1, 2);

    // Hidden first because modes 0 and 1 do not use it; only the last branch below brings it back.
    materialModeInput->hide();
    if (m_materialMode == 0)
        materialIdInput->hide();
    else if (m_materialMode == 1)
        materialChooser->hideInput();
    else
        materialModeInput->show();

    connect(titleButton, &QPushButton::clicked, this, &TadTableWidget::viewChanged);
    connect(removeButton, &QPushButton::clicked, this, &TadTableWidget::deleteClicked);
    // Signal and slot share the name materialChanged, so qOverload picks the slot without
    // parameters, which drops the material and reports the row instead.
    connect(materialChooser, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            qOverload<>(&TadTableWidget::materialChanged));
    // The title is recoloured before the change is reported, so receivers find the cell already
    // matching its new ID.
    connect(materialIdInput, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        refreshTitleColor();
        materialChanged();
    });
    connect(materialModeInput, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TadTableWidget::maModeChanged);
}

ConstituentMaterial TadTableWidget::getMaterial() const
{
    return materialChooser->getMaterial();
}

QString TadTableWidget::materialModeText() const
{
    return materialModeInput->currentText();
}

int TadTableWidget::materialID() const
{
    return materialIdInput->currentIndex();
}

void TadTableWidget::setMaterialLabel(const QString& text, int materialID)
{
    materialChooser->setLabelText(text);
    materialChooser->setMaterialID(true, materialID);
}

void TadTableWidget::setCollapsed(bool collapsed)
{
    // viewChanged flips the flag, so it is first set to the opposite of the wanted state:
    // setCollapsed(true) stores true and the flip leaves false, which is minimised.
    // viewModeChanged is emitted even if the cell was in that state before.
    m_expanded = collapsed;
    viewChanged();
}

void TadTableWidget::refreshTitleColor()
{
    if (!m_expanded && m_materialMode == 1) {
        const int id = materialID();
        const QColor color(materialIdColorComponent(id, 0), materialIdColorComponent(id, 1),
                           materialIdColorComponent(id, 2), 255);
        // Starts from a copy of the default palette, so roles not set here keep the style's
        // colours.
        QPalette palette = m_defaultPalette;
        palette.setColor(QPalette::Button, color);
        palette.setColor(QPalette::ButtonText, contrastTextColor(color));
        titleButton->setPalette(palette);
    } else {
        titleButton->setPalette(m_defaultPalette);
    }
}

void TadTableWidget::setMaterial(const ConstituentMaterial& ma)
{
    materialChooser->setMaterial(ma);
}

void TadTableWidget::setMaterialID(int id)
{
    materialIdInput->setCurrentIndex(id);
    // The combo box signals only a changed index; this call also covers setting the ID it already
    // has.
    refreshTitleColor();
}

void TadTableWidget::setMaterialMode(const QString& mm)
{
    // findText gives -1 for an unknown text, which clears the choice; maModeChanged then treats it
    // like index 0 and shows the material chooser.
    materialModeInput->setCurrentIndex(materialModeInput->findText(mm));
    maModeChanged();
}

void TadTableWidget::deleteClicked()
{
    emit deleteDemanded(m_row);
}

void TadTableWidget::materialChanged()
{
    emit materialChanged(m_row);
}

void TadTableWidget::viewChanged()
{
    if (m_expanded) {
        m_expanded = false;
        // Built from m_title and not from the button's text, so the dots do not pile up over
        // repeated clicks.
        titleButton->setText(m_title + QStringLiteral("..."));
        materialModeInput->hide();
        materialChooser->hideInput();
        materialIdInput->hide();
        removeButton->hide();
    } else {
        m_expanded = true;
        titleButton->setText(m_title);
        removeButton->show();
        if (m_materialMode == 0) {
            materialChooser->showInput();
        } else if (m_materialMode == 1) {
            materialIdInput->show();
        } else {
            materialModeInput->show();
            materialChooser->showInput();
            materialIdInput->show();
            // Has to follow the two calls above: it hides both material inputs and shows only the
            // chosen one again.
            maModeChanged();
        }
    }
    // Depends on m_expanded, so it comes after the flip.
    refreshTitleColor();
    emit viewModeChanged(m_row, m_expanded);
}

// Index 0 is "Material" and index 1 "MaterialID", in the order of the list given to the input's
// constructor.
void TadTableWidget::maModeChanged()
{
    materialIdInput->hide();
    materialChooser->hideInput();
    if (materialModeInput->currentIndex() >= 1)
        materialIdInput->show();
    else
        materialChooser->showInput();
}

}  // namespace tessaro
