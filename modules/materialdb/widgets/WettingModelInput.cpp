/*
 * Keeps a combo box, a wettability record and two labels in step. The combo box leads:
 * modelChanged copies its index into the record and derives both label texts. Reading a map goes
 * from record to combo box first and then runs modelChanged as well. setGUIMode leaves the choice
 * alone and changes only how it is shown.
 */
#include "modules/materialdb/widgets/WettingModelInput.h"

#include "gui/inputs/InputGroup.h"
#include "gui/inputs/Palettes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace tessaro {

WettingModelInput::WettingModelInput(InputGroup* group) : QObject(group)
{
    if (group)
        group->add(this);
    m_model = new QComboBox;
    m_model->addItems({QStringLiteral("Wetting"), QStringLiteral("Non-Wetting")});
    m_fixed = new QLabel;
    m_otherPhase = new QLabel;
    connect(m_model.data(), qOverload<int>(&QComboBox::currentIndexChanged), this, &WettingModelInput::modelChanged);
    // The first item became current before the connection was made, so the record and labels are
    // set by a direct call.
    modelChanged();
}

WettingModelInput::~WettingModelInput()
{
    deleteUnplacedPart(m_model);
    deleteUnplacedPart(m_fixed);
    deleteUnplacedPart(m_otherPhase);
}

QComboBox* WettingModelInput::modelBox() const { return m_model; }
QLabel* WettingModelInput::fixedLabel() const { return m_fixed; }
QLabel* WettingModelInput::otherPhaseLabel() const { return m_otherPhase; }

void WettingModelInput::modelChanged()
{
    const int index = m_model->currentIndex();
    m_record.setIndex(index);
    m_fixed->setText(m_model->currentText());
    // No selection (an unknown word read) leaves the other phase "Wetting".
    m_otherPhase->setText(index == 0 ? QStringLiteral("Non-Wetting") : QStringLiteral("Wetting"));
}

void WettingModelInput::write(SettingsMap& map)
{
    m_record.write(map, QStringLiteral("InvadingFluid"));
}

void WettingModelInput::read(SettingsMap& map)
{
    m_record.read(map, 5, QStringLiteral("InvadingFluid"));
    const int index = m_record.index();
    {
        // setCurrentIndex signals only when the index changes; blocking it and calling
        // modelChanged below gives exactly one update either way.
        const QSignalBlocker block(m_model.data());
        m_model->setCurrentIndex(index);
    }
    modelChanged();
}

bool WettingModelInput::check(QString& message)
{
    return m_record.check(message);
}

void WettingModelInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addWidget(m_model, row, column, 1, 4);
    grid->addWidget(m_fixed, row, column, 1, 4);
    // Hidden explicitly, so that showing the page does not bring it up over the combo box in the
    // same cells.
    m_fixed->hide();
    grid->addWidget(m_otherPhase, row + 1, column, 1, 4);
}

void WettingModelInput::setGUIMode(Mode mode)
{
    // Starts from the combo box shown, so leaving Fixed or Hidden needs no memory of the earlier
    // mode.
    setPartVisible(m_model, true);
    setPartVisible(m_fixed, false);
    if (mode == Fixed) {
        m_fixed->setText(m_model->currentText());
        setPartVisible(m_model, false);
        setPartVisible(m_fixed, true);
    } else if (mode == Hidden) {
        setPartVisible(m_model, false);
        setPartVisible(m_otherPhase, false);
    }
    if (mode != Hidden)
        setPartVisible(m_otherPhase, true);
    m_model->setPalette(makeFixedPalette(mode));
}

}  // namespace tessaro
