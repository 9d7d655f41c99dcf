/*
 * Declares the dialog whose widgets hold a pending choice until clickedOk stores it; the arrays
 * are indexed by mode number, and the vectors for hosts and for clusters run in step, one entry
 * per machine entry.
 */
#pragma once

#include "gui/dialogs/TSDialog.h"
#include "solverrun/solvers/ParallelData.h"

#include <QVector>

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

namespace tessaro {

// Edits a caller's ParallelData in place ("Parallelization Options"); the
// hosts and clusters offered come from the hosts file at construction.
class ParallelDataDialog : public TSDialog
{
    Q_OBJECT

public:
    ParallelDataDialog(ParallelData& data, std::vector<bool> allowed, bool localParallel);
    ~ParallelDataDialog() override;

    void setValues();

    // mode must be 0 to 6, as the index is not checked.
    QRadioButton* modeButton(int mode) const { return m_modeButtons[static_cast<std::size_t>(mode)]; }

public slots:
    void clickedOk() override;
    void editTHosts();

protected:
    QLayout* buildWidgets() override;

private:
    // Belongs to the caller; clickedOk is the one place here that changes it.
    ParallelData& m_data;
    std::array<QRadioButton*, 7> m_modeButtons{};
    std::array<QGroupBox*, 7> m_groups{};
    QSpinBox* m_localThreads = nullptr;
    QSpinBox* m_localProcesses = nullptr;
    QSpinBox* m_remoteThreads = nullptr;
    QSpinBox* m_remoteProcesses = nullptr;
    QVector<QCheckBox*> m_hostChecks;
    QVector<QSpinBox*> m_hostProcesses;
    QVector<QRadioButton*> m_clusterButtons;
    QVector<QSpinBox*> m_clusterNodes;
    QVector<QSpinBox*> m_clusterProcessesPerNode;
};

}  // namespace tessaro
