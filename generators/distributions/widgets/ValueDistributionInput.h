#pragma once

#include "generators/distributions/widgets/ValueDistributionLine.h"
#include "gui/inputs/DialogInput.h"

#include <QString>
#include <QWidget>

namespace tessaro {

class InputGroup;

// The value-distribution line as an input bound to a settings key: the
// distribution is written as the block named by the key. Only the three
// parts are shown; the owning dialog places them.
class ValueDistributionInput : public QWidget, public DialogInput, public ValueDistributionLine
{
    Q_OBJECT

public:
    ValueDistributionInput(InputGroup* group, const QString& name, const QString& key, double unitFactor,
                           const QString& unitLabel, int mask);
    ValueDistributionInput(const QString& name, const QString& key, double unitFactor, const QString& unitLabel,
                           int mask);
    ~ValueDistributionInput() override;

    // Both QWidget and the line have a mask; the line's is meant.
    using ValueDistributionLine::mask;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override;
    void setGUIMode(Mode mode) override;

    void show();
    void hide();
    void setEnabled(bool enabled);

    QString key;

public slots:
    void setUnit(const QString& unitLabel, double unitFactor);
    void startDialog();
    void textChanged(const QString& text);
    void activeInactiveEdit(bool active);
};

}  // namespace tessaro
