/*
 * Pairs a line edit with a slider so that one bounded number can be typed or dragged. The text
 * holds the value and the slider holds it in hundredths: editingFinished moves the slider,
 * valueChanged rewrites the text, and both slots block the signals of the widget they change.
 * Reading sets the text and then the slider; writing takes the text if the validator accepts it
 * and the slider position otherwise.
 */
#include "solverrun/inputs/widgets/SliderDoubleInput.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/InputGroup.h"

#include <QDoubleValidator>
#include <QSignalBlocker>

namespace tessaro {

SliderDoubleInput::SliderDoubleInput(InputGroup* group, const QString& labelText, const QString& keyText,
                                     const QString& toolTip, double minimumValue, double maximumValue)
    : key(keyText)
    , minimum(minimumValue)
    , maximum(maximumValue)
{
    label = new QLabel(labelText);
    label->setToolTip(toolTip);
    // Scientific notation (the default) accepts the exponent form that a
    // small stored value is shown in.
    setValidator(new QDoubleValidator(minimum, maximum, 5, this));
    setToolTip(toolTip);
    setAlignment(Qt::AlignRight);

    leftLabel = new QLabel("Stable");
    rightLabel = new QLabel("Fast");
    bar = new QSlider(Qt::Horizontal);
    bar->setRange(static_cast<int>(minimum * 100.0), static_cast<int>(maximum * 100.0));
    inner = new QGridLayout;
    inner->addWidget(leftLabel, 1, 1, Qt::AlignRight);
    inner->addWidget(bar, 1, 2);
    inner->addWidget(rightLabel, 1, 3, Qt::AlignLeft);
    inner->addWidget(this, 1, 4);
    inner->setColumnStretch(2, 5);

    connect(this, &QLineEdit::editingFinished, this, &SliderDoubleInput::setSlider);
    connect(bar, &QSlider::valueChanged, this, &SliderDoubleInput::setEdit);
    if (group)
        group->add(this);
}

SliderDoubleInput::~SliderDoubleInput()
{
    deleteUnplacedPart(label);
    // Until the inner grid is laid out on a page, it and its widgets are ours.
    if (inner && inner->parent() == nullptr) {
        // Deleting a layout leaves the widgets it arranges alive, so the end labels and the slider
        // are deleted one by one after it.
        delete inner.data();
        deleteUnplacedPart(leftLabel);
        deleteUnplacedPart(rightLabel);
        deleteUnplacedPart(bar);
    }
}

bool SliderDoubleInput::acceptable() const
{
    // validate() takes its arguments by non-const reference, hence the copy.
    QString copy = text();
    int position = 0;
    return validator()->validate(copy, position) == QValidator::Acceptable;
}

void SliderDoubleInput::write(SettingsMap& map)
{
    if (acceptable())
        map.put(key, text().toDouble());
    else
        map.put(key, bar->value() / 100.0);
}

void SliderDoubleInput::read(SettingsMap& map)
{
    // setText() does not emit editingFinished, so the slider has to be moved by an explicit call.
    setText(QString::number(map.getDouble(key), 'g', 6));
    setSlider();
}

bool SliderDoubleInput::check(QString& message)
{
    if (acceptable())
        return true;
    message = label->text() + " is not in range ( " + QString::number(minimum, 'g', 6) + ", " +
              QString::number(maximum, 'g', 6) + " ).";
    return false;
}

void SliderDoubleInput::addToLayout(QGridLayout* grid, int row, int column)
{
    grid->addLayout(makeLayout(label), row, column);
    grid->addLayout(inner, row, column + 1, 1, 2);
}

void SliderDoubleInput::hide()
{
    setPartVisible(label, false);
    setPartVisible(leftLabel, false);
    setPartVisible(rightLabel, false);
    setPartVisible(bar, false);
    setPartVisible(this, false);
}

void SliderDoubleInput::show()
{
    setPartVisible(label, true);
    setPartVisible(leftLabel, true);
    setPartVisible(rightLabel, true);
    setPartVisible(bar, true);
    setPartVisible(this, true);
}

void SliderDoubleInput::setSlider()
{
    // Unblocked, valueChanged would come back through setEdit and round the typed text: 0.123 puts
    // the slider at 12, which would be written back as 0.12.
    const QSignalBlocker blocker(bar);
    bar->setValue(static_cast<int>(text().toDouble() * 100.0));
}

void SliderDoubleInput::setEdit(int position)
{
    const QSignalBlocker blocker(this);
    setText(QString::number(position / 100.0, 'g', 6));
}

}  // namespace tessaro
