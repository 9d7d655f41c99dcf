#pragma once

#include "gui/inputs/DialogInput.h"

#include <QStringList>
#include <QWidget>

namespace tessaro {

class ComboInput;
class InputGroup;
class SinglePassConstPInput;
class SinglePassInput;

// The choice between the two single-pass tests. Both inputs keep their
// values under GUI:SinglePassConstFlow and GUI:SinglePassConstPressure; the
// chosen one is written once more beside "Type", where the command reads it.
class FilterExperimentInput : public QWidget, public DialogInput
{
    Q_OBJECT

public:
    explicit FilterExperimentInput(InputGroup* group);
    ~FilterExperimentInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    int rowCount() override { return 1; }
    void setGUIMode(Mode) override {}

    // "SinglePassConstFlow" or "SinglePassConstPressure".
    QString currentType() const;

    ComboInput* typeInput() const { return typeCombo; }
    SinglePassInput* singlePassInput() const { return singlePass; }
    SinglePassConstPInput* singlePassConstPInput() const { return singlePassConstP; }

signals:
    void expTypeChanged();

public slots:
    void indexChanged(int index);

private:
    DialogInput* chosenInput() const;

    QStringList typeKeywords;
    ComboInput* typeCombo = nullptr;
    InputGroup* guiGroup = nullptr;
    SinglePassInput* singlePass = nullptr;
    SinglePassConstPInput* singlePassConstP = nullptr;
};

}  // namespace tessaro
