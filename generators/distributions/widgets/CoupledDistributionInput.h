#pragma once

#include "generators/distributions/CoupledDistribution.h"
#include "gui/inputs/DialogInput.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace tessaro {

class InputGroup;

// The coupled-distribution line as an input bound to a settings key. One
// unit is shared by the value columns flagged in unitColumns; those are held
// in display units. Only the names label and the button are shown.
class CoupledDistributionInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    CoupledDistributionInput(InputGroup* group, const QStringList& names, const QString& key, double unitFactor,
                             const QString& unitLabel, const QList<bool>& unitColumns);
    CoupledDistributionInput(const QStringList& names, const QString& key, double unitFactor,
                             const QString& unitLabel, const QList<bool>& unitColumns);
    ~CoupledDistributionInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override;
    void setGUIMode(Mode mode) override;

    void setNames(const QStringList& names);
    void updateText();
    // In stored units.
    void setDistribution(const CoupledDistribution& distribution);
    CoupledDistribution getDistribution() const;
    void show();
    void hide();

    QPointer<QToolButton> editButton;
    QPointer<QLabel> namesLabel;
    CoupledDistribution distribution;
    QStringList names;
    double unitFactor = 1.0;
    QString unitLabel;
    QList<bool> unitColumns;
    QString key;

public slots:
    void setUnit(const QString& unitLabel, double unitFactor);
    void startDialog();

private:
    // Columns beyond the list carry no unit.
    bool isUnitColumn(int column) const;
    QStringList headers() const;
};

}  // namespace tessaro
