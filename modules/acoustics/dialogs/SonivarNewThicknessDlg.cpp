/*
 * Edits a shared measurement entry through three alternative input pages. buildWidgets fills all
 * pages from the entry and opens the one that matches its kind; clickedOk reads back only the page
 * then showing, besides the thickness. The two flow pages replace the entry's curve by a
 * prediction, while the manual page leaves the curve to the table, which works on the entry
 * itself. Input that is refused keeps the dialog open.
 */
#include "modules/acoustics/dialogs/SonivarNewThicknessDlg.h"

#include "core/startup/MessageBox.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace tessaro::Sonivar {

namespace {

// Gives 12.5 as 12.5 and 1234567 as 1.23457e+06. clickedOk parses such texts back, so a value
// passing through an edit keeps six significant digits.
QString sixSignificant(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

// The entry has to be stored before createButtons, since buildWidgets reads its values.
SonivarNewThicknessDlg::SonivarNewThicknessDlg(VliessDataPtr entry, std::vector<int> frequencies)
    : m_entry(std::move(entry))
    , m_frequencies(std::move(frequencies))
{
    createButtons();
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
    setLoadButtonVisible(false);
    setSaveButtonVisible(false);
    setWindowTitle(QStringLiteral("Enter Absorption Values"));
}

SonivarNewThicknessDlg::~SonivarNewThicknessDlg() = default;

QLayout* SonivarNewThicknessDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Thickness")), 1, 1);
    thicknessEdit = new QLineEdit(sixSignificant(m_entry->thickness));
    // Limits typing to one decimal and no exponent. An empty field or a 0 counts as unfinished
    // input and can remain in the edit, so clickedOk checks the value again.
    auto* validator = new QDoubleValidator(0.1, 1000.0, 1, thicknessEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    thicknessEdit->setValidator(validator);
    grid->addWidget(thicknessEdit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("mm")), 1, 3);

    auto* manual = new QGroupBox;
    auto* mg = new QGridLayout(manual);
    mg->addLayout(createTable(false), 1, 1);

    auto* flow = new QGroupBox;
    auto* fg = new QGridLayout(flow);
    pressureEdit = new QLineEdit(sixSignificant(m_entry->pressureDifference));
    velocityEdit = new QLineEdit(sixSignificant(m_entry->flowVelocity));
    fg->addWidget(new QLabel(QStringLiteral("Pressure difference")), 1, 1);
    fg->addWidget(pressureEdit, 1, 2);
    fg->addWidget(new QLabel(QStringLiteral("Pa")), 1, 3);
    fg->addWidget(new QLabel(QStringLiteral("Velocity")), 2, 1);
    fg->addWidget(velocityEdit, 2, 2);
    fg->addWidget(new QLabel(QStringLiteral("l/(m") + QChar(0x00B2) + QStringLiteral("s) = mm/s")), 2, 3);

    auto* resistivity = new QGroupBox;
    auto* rg = new QGridLayout(resistivity);
    resistivityEdit = new QLineEdit(sixSignificant(m_entry->storedFlowResistivity));
    rg->addWidget(new QLabel(QStringLiteral("Flow resistivity")), 1, 1);
    rg->addWidget(resistivityEdit, 1, 2);
    rg->addWidget(new QLabel(QStringLiteral("Ns/(m^4) = kg/(m") + QChar(0x00B3) + QStringLiteral("s)")), 1, 3);

    methodChooser = new GuiComboBox;
    // These keys are the case labels in clickedOk and must stay in step with them.
    methodChooser->addGroupBox(0, QStringLiteral("Manual Input"), manual);
    methodChooser->addGroupBox(1, QStringLiteral("Flow Velocity"), flow);
    methodChooser->addGroupBox(2, QStringLiteral("Flow Resistivity"), resistivity);
    connect(methodChooser, &GuiComboBox::currentChanged, this, &SonivarNewThicknessDlg::inputMethodChanged);
    grid->addWidget(methodChooser, 2, 1, 1, 3);
    // An entry of another kind leaves the chooser on its initial page.
    if (m_entry->kind == VliessData::Measured)
        methodChooser->selectKey(0);
    else if (m_entry->kind == VliessData::FlowVelocity)
        methodChooser->selectKey(1);
    else if (m_entry->kind == VliessData::FlowResistivity)
        methodChooser->selectKey(2);
    setTableCurves({m_entry});
    return grid;
}

void SonivarNewThicknessDlg::inputMethodChanged()
{
    // Waits until control is back in the event loop, so that the size hint is taken after the page
    // change has been handled. Passing this as context drops the call if the dialog is destroyed
    // first.
    QTimer::singleShot(0, this, &SonivarNewThicknessDlg::doResize);
}

void SonivarNewThicknessDlg::doResize()
{
    resize(sizeHint());
}

void SonivarNewThicknessDlg::clickedOk()
{
    bool ok = false;
    const QString text = thicknessEdit->text();
    const double thickness = text.toDouble(&ok);
    m_entry->thickness = ok ? thickness : 0.0;
    // Refuses an empty text, a text that is no number, 0 and negative values.
    if (text.isEmpty() || !ok || thickness <= 0.0) {
        messageBoxCritical(this, QStringLiteral("Error"), QStringLiteral("Please enter a numerical thickness larger than zero."));
        return;
    }
    const QString mm = sixSignificant(thickness) + QStringLiteral("mm");
    switch (methodChooser->getCurrentKey()) {
    // No curve is copied here, because buildWidgets handed the entry itself to the table.
    case 0:
        m_entry->kind = VliessData::Measured;
        m_entry->name = mm;
        break;
    case 1: {
        // A text that is no number parses as 0.0 and so meets the same refusal; the negated
        // comparison also catches NaN.
        const double velocity = velocityEdit->text().toDouble();
        // A velocity of 0 or less has no resistivity; refused like the thickness.
        if (!(velocity > 0.0)) {
            messageBoxCritical(this, QStringLiteral("Error"),
                               QStringLiteral("Please enter a numerical flow velocity larger than zero."));
            return;
        }
        // predictCurve receives only the frequencies, so the kind and the flow values must be in
        // the entry before the call. A thickness of 12.5 gives the name "12.5mm (predicted)".
        m_entry->kind = VliessData::FlowVelocity;
        m_entry->pressureDifference = pressureEdit->text().toDouble();
        m_entry->flowVelocity = velocity;
        m_entry->name = mm + QStringLiteral(" (predicted)");
        m_entry->predictCurve(m_frequencies);
        break;
    }
    case 2:
        m_entry->kind = VliessData::FlowResistivity;
        // As with the flow velocity, the input is stored before the prediction is made from it.
        m_entry->storedFlowResistivity = resistivityEdit->text().toDouble();
        m_entry->name = mm + QStringLiteral(" (predicted)");
        m_entry->predictCurve(m_frequencies);
        break;
    default:
        break;
    }
    accept();
}

}  // namespace tessaro::Sonivar
