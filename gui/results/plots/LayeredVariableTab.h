#pragma once

#include "core/settings/SettingsMap.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QGridLayout;

namespace tessaro {

// The layer-averaged pressure, concentration, temperature or potential of a
// solver's result key files, one plot per direction behind a combo box.
class LayeredVariableTab : public QWidget
{
    Q_OBJECT

public:
    LayeredVariableTab(SettingsMap resultMap, const QString& resultFolder, const QString& commandName);

    // A missing or empty key file adds nothing.
    void addPlot(const QString& resultKeyFile, const QString& direction);

    const QString& variable() const { return m_variable; }
    QComboBox* plotChoice() const { return m_plotChoice; }
    const std::vector<QWidget*>& plots() const { return m_plots; }

public slots:
    void showPlot(int index);

private:
    QString m_variable;
    QComboBox* m_plotChoice = nullptr;
    std::vector<QWidget*> m_plots;
    QGridLayout* m_layout = nullptr;
};

}  // namespace tessaro
