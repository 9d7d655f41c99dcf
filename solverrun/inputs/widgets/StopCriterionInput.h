#pragma once

#include "gui/inputs/DialogInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <QString>

namespace tessaro {

class InputGroup;

// When a structure generation stops: a fixed object number, a solid volume
// percentage, a grammage, a density or filling to the rim, always bounded by
// a maximal run time. Writes the key word under "StoppingCriterion".
class StopCriterionInput : public QObject, public DialogInput
{
    Q_OBJECT

public:
    StopCriterionInput(InputGroup* group, QObject* parent, bool number, bool solidVolumePercentage, bool grammage,
                       bool density, bool fillToRim, bool maximalRunTime, const QString& grammageToolTip);
    ~StopCriterionInput() override;

    QString getCriterion() const;
    void setCriterion(const QString& keyWord);

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    enum Criterion
    {
        Number = 0,
        SolidVolumePercentage,
        Grammage,
        Density,
        FillToRim,
        CriterionCount
    };
    QRadioButton* radio(Criterion c) const { return radios[c]; }
    // The value edit of a criterion; fill to rim has none.
    QLineEdit* edit(Criterion c) const { return c < FillToRim ? edits[c].data() : nullptr; }
    QLineEdit* timeEdit() const { return runTimeEdit; }
    QLabel* timeLabel() const { return runTimeLabel; }

signals:
    void needMaterialDensity(bool need);

public slots:
    void numberActive(bool on);
    void svpActive(bool on);
    void grammageActive(bool on);
    void densityActive(bool on);
    void grammageUseable(bool keepCurrent);
    void densityUseable(bool keepCurrent);
    void changeSVPLabel(bool add);

private:
    void useable(Criterion c, bool keepCurrent);

    bool offered[CriterionCount];
    bool runTimeOffered;
    QPointer<QRadioButton> radios[CriterionCount];
    QPointer<QLineEdit> edits[FillToRim];
    QPointer<QLabel> runTimeLabel;
    QPointer<QLineEdit> runTimeEdit;
};

}  // namespace tessaro
