#pragma once

#include "gui/inputs/DialogInput.h"

#include <QComboBox>
#include <QPointer>

#include <vector>

class QTabWidget;

namespace tessaro {

class SolverTab;

// The flow solver choice of the relative permeability: "EJ", "DurozoZUV" or
// "Ramix", with one options tab each. Every tab keeps its settings in the
// block named like its item; the chosen one writes them once more under
// "SolverParameters", which the command runs with and which wins on read.
class StokesSolverBox : public QComboBox, public DialogInput
{
    Q_OBJECT

public:
    // The tab widget is a child of parent (the box's page).
    explicit StokesSolverBox(QWidget* parent);
    ~StokesSolverBox() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 2; }

    QTabWidget* tabWidget() const { return m_tabWidget; }
    SolverTab* tab(int index) const { return m_tabs.at(std::size_t(index)); }

public slots:
    void enabledTabs(int index);

private:
    QPointer<QTabWidget> m_tabWidget;
    std::vector<SolverTab*> m_tabs;
};

}  // namespace tessaro
