#pragma once

#include "gui/inputs/DialogInput.h"
#include "solverrun/solvers/ParallelData.h"

#include <QLineEdit>
#include <QPointer>

#include <vector>

class QLabel;
class QToolButton;

namespace tessaro {

class InputGroup;

// The parallelisation choice of a solver options dialog: a read-only summary
// with an "Edit ..." button that opens the ParallelDataDialog.
class ParallelDataInput : public QLineEdit, public DialogInput
{
    Q_OBJECT

public:
    ParallelDataInput(InputGroup* group, const QString& caption);
    explicit ParallelDataInput(const QString& caption);
    ~ParallelDataInput() override;

    void setModeAllowed(int mode, bool allowed);
    // Exactly one of the two local parallel modes is allowed.
    bool localParallel() const;
    const ParallelData& data() const { return m_data; }

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode mode) override;

signals:
    void Edited();

public slots:
    void startDialog();

private:
    ParallelData m_data;
    std::vector<bool> m_allowed = std::vector<bool>(7, true);
    QPointer<QLabel> m_label;
    QPointer<QToolButton> m_button;
};

}  // namespace tessaro
