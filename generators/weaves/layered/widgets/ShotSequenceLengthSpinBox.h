#pragma once

#include <QAbstractSpinBox>

namespace tessaro::Textavo::NewWeave {

class ModelBase;

// Steps the repeat count of one thread direction's shot sequence through its
// allowed values, one allowed value per step. Typed text is not applied; the
// next step starts from it.
class ShotSequenceLengthSpinBox : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit ShotSequenceLengthSpinBox(ModelBase* model, QWidget* parent = nullptr);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private slots:
    void shotSequenceChanged();

private:
    ModelBase* m_model;
};

}  // namespace tessaro::Textavo::NewWeave
