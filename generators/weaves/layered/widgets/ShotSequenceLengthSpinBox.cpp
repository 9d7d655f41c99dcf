/*
 * Shows a sequence's repeat count as text and moves it through the allowed counts. A step computes
 * the next count, writes it to the line edit and then to the sequence, whose sequenceChanged
 * signal sets the text from the model again. The searches rely on validRepeatCounts being in
 * ascending order.
 */
#include "generators/weaves/layered/widgets/ShotSequenceLengthSpinBox.h"

#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"

#include <QLineEdit>

#include <algorithm>

namespace tessaro::Textavo::NewWeave {

ShotSequenceLengthSpinBox::ShotSequenceLengthSpinBox(ModelBase* model, QWidget* parent)
    : QAbstractSpinBox(parent), m_model(model)
{
    connect(model->getSequence(), &ShotSequence::sequenceChanged, this,
            &ShotSequenceLengthSpinBox::shotSequenceChanged);
    shotSequenceChanged();
}

void ShotSequenceLengthSpinBox::shotSequenceChanged()
{
    lineEdit()->setText(QString::number(m_model->getSequence()->getRepeatCount()));
}

// Only the sign of steps counts, so a page step also moves by one allowed value.
void ShotSequenceLengthSpinBox::stepBy(int steps)
{
    const auto allowed = m_model->getSequence()->validRepeatCounts();
    // Text that is no number reads as 0, so a step up from it goes to the smallest allowed count
    // above 0.
    const qlonglong shown = lineEdit()->text().toLongLong();
    qlonglong next = shown;
    if (steps < 0) {
        // The last hit wins, which is the nearest smaller count: with 1, 2, 4, 8 allowed and 5
        // typed, a step down gives 4. The upward search runs backwards for the same reason and
        // gives 8.
        for (std::uint64_t c : allowed) {
            if (qlonglong(c) < shown)
                next = qlonglong(c);
        }
    } else if (steps > 0) {
        for (auto it = allowed.rbegin(); it != allowed.rend(); ++it) {
            if (qlonglong(*it) > shown)
                next = qlonglong(*it);
        }
    }
    if (next == shown)
        return;
    lineEdit()->setText(QString::number(next));
    m_model->getSequence()->setRepeatCount(std::uint64_t(next));
}

QAbstractSpinBox::StepEnabled ShotSequenceLengthSpinBox::stepEnabled() const
{
    const auto allowed = m_model->getSequence()->validRepeatCounts();
    if (allowed.empty())
        return StepNone;
    const qlonglong shown = lineEdit()->text().toLongLong();
    StepEnabled enabled = StepNone;
    // The two ends are enough to tell whether any allowed count lies below or above the shown one.
    if (qlonglong(allowed.front()) < shown)
        enabled |= StepDownEnabled;
    if (qlonglong(allowed.back()) > shown)
        enabled |= StepUpEnabled;
    return enabled;
}

}  // namespace tessaro::Textavo::NewWeave
