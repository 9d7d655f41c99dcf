#pragma once

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tessaro {

class ComputationBox;
class GuiComboBox;

// The filtration module's panel, for filter media (element mode 0) or
// filter elements (1): a choice of process types, each with its settings
// dialog, the run box, and the import of an interrupted life-time run. The
// panel keeps nothing itself: the process type lives in the start-up
// settings, the restart switch and imported parameters in the current ones.
class ColamerGUI : public QGroupBox
{
    Q_OBJECT

public:
    // Process-type keys.
    enum ProcessType { Efficiency = 2, LifeTimeSinglePass = 3, LifeTimeMultiPass = 4, ElementLifeTime = 5 };

    explicit ColamerGUI(int elementMode);
    ~ColamerGUI() override;

    void refreshProcessTypes();
    int currentProcessType() const;

    // Widgets the tests drive.
    QPushButton* browseButton = nullptr;
    QCheckBox* restartSwitch = nullptr;
    QLineEdit* restartFile = nullptr;
    GuiComboBox* processTypes = nullptr;
    ComputationBox* runBox() const { return m_runBox; }

public slots:
    void solverButtonClicked();
    void run(bool now);
    void browseClicked();
    void processTypeChanged();

private:
    QGroupBox* createOptionsBox();

    int m_elementMode = 0;
    ComputationBox* m_runBox = nullptr;
};

}  // namespace tessaro
