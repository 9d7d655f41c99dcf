#pragma once

#include "gui/inputs/MultiOptionInput.h"

#include <QPointer>

#include <memory>

class QButtonGroup;
class QLabel;

namespace tessaro {

// The option is picked with radio buttons, one row each, every dependent
// input in the row below its button.
class RadioInputWithWidgets : public MultiOptionInput
{
    Q_OBJECT

public:
    RadioInputWithWidgets(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
                          const QString& keyWords, const QString& toolTip, std::vector<DialogInput*> options);
    // The key words are the option numbers.
    RadioInputWithWidgets(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
                          const QString& toolTip, std::vector<DialogInput*> options);
    ~RadioInputWithWidgets() override;

    // -1 while no button is checked.
    int currentIndex() override;
    void setCurrentIndex(int index) override;
    void setOptionEnabled(int index, bool enabled) override;
    void setOptionVisible(int index, bool visible) override;

    int rowCount() override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    QLabel* title = nullptr;
    std::unique_ptr<QButtonGroup> buttons;

public slots:
    void slotButtonClicked(int id);

private:
    void init(const QString& label, const QString& itemTexts, const QString& toolTip);

    std::vector<QPointer<QWidget>> m_partGuards;
};

}  // namespace tessaro
