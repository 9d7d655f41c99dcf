#pragma once

#include "generators/distributions/ValueDistribution.h"
#include "gui/inputs/DialogInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace tessaro {

class InputGroup;

// The value-distribution line as an input bound to a settings key: the
// distribution is written as the block named by the key. Only the three
// parts are shown; the owning dialog places them. Display units as in
// ValueDistributionWidget.
class ValueDistributionInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    ValueDistributionInput(InputGroup* group, const QString& name, const QString& key, double unitFactor,
                           const QString& unitLabel, int mask);
    ValueDistributionInput(const QString& name, const QString& key, double unitFactor, const QString& unitLabel,
                           int mask);
    ~ValueDistributionInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override;
    void setGUIMode(Mode mode) override;

    void setUnitLabel(const QString& unitLabel);
    void setLabel(const QString& name);
    void setDistribution(ValueDistribution distribution);
    ValueDistribution getDistribution() const;
    void updateText();
    void show();
    void hide();
    void setEnabled(bool enabled);

    QPointer<QToolButton> editButton;
    QPointer<QLabel> nameLabel;
    QPointer<QLineEdit> summaryLine;
    ValueDistribution distribution;
    int mask = 0;
    QString name;
    QString key;
    double unitFactor = 1.0;
    QString unitLabel;

public slots:
    void setUnit(const QString& unitLabel, double unitFactor);
    void startDialog();
    void textChanged(const QString& text);
    void activeInactiveEdit(bool active);
};

}  // namespace tessaro
