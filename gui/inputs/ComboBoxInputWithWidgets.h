#pragma once

#include "gui/inputs/MultiOptionInput.h"

#include <QPointer>

namespace tessaro {

class ComboInput;

// The option is picked with a combo box; the dependent inputs share the rows
// below it, and only the current one is visible.
class ComboBoxInputWithWidgets : public MultiOptionInput
{
    Q_OBJECT

public:
    ComboBoxInputWithWidgets(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
                             const QString& keyWords, const QString& toolTip, std::vector<DialogInput*> options);
    // The key words are the option numbers.
    ComboBoxInputWithWidgets(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
                             const QString& toolTip, std::vector<DialogInput*> options);
    ~ComboBoxInputWithWidgets() override;

    int currentIndex() override;
    void setCurrentIndex(int index) override;
    void setOptionEnabled(int index, bool enabled) override;
    void setOptionVisible(int index, bool visible) override;

    int rowCount() override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    // Not a member of the dialog's group.
    ComboInput* combo = nullptr;
    int rows = 1;

public slots:
    void slotItemSelected(int index);

private:
    void init(const QString& label, const QString& itemTexts, const QString& toolTip);

    QPointer<QWidget> m_comboGuard;
};

}  // namespace tessaro
