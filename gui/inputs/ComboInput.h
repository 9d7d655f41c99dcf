#pragma once

#include "gui/inputs/DialogInput.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

namespace tessaro {

class InputGroup;

// A choice stored under a key either as the key word of the picked item or,
// without key words, as the item's number. Items and key words are given as
// ";"-separated texts; empty parts are dropped.
class ComboInput : public QComboBox, public DialogInput
{
    Q_OBJECT

public:
    ComboInput(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
               const QString& keyWords, const QString& toolTip);
    ComboInput(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
               const QString& toolTip);
    ComboInput(const QString& label, const QString& key, const QString& itemTexts, const QString& keyWords,
               const QString& toolTip);
    ComboInput(const QString& label, const QString& key, const QString& itemTexts, const QString& toolTip);
    ~ComboInput() override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;
    void setGUIMode(Mode mode) override;

    // Empty when no item is current or the item has no key word.
    QString getCurrentKey() const;
    // Switches to key words; the first new item becomes current.
    void setItems(const QString& itemTexts, const QString& keyWords);
    void setColumnSpan(int span);

    // Label and combo together; the mirror is not touched.
    void hide();
    void show();
    void setEnabled(bool enabled);
    // Both rename the label only.
    void setCaption(const QString& text);
    void setLabelText(const QString& text);
    void setToolTip(const QString& toolTip);
    void setFixedHeight(int height);

    QLabel* label = nullptr;
    QLabel* mirror = nullptr;
    QString key;
    bool useKeyWords = false;
    QStringList keyWords;
    int columnSpan = 2;

public slots:
    // A negative index is ignored.
    void setCurrentIndex(int index);
    // Selects the first item whose key word equals the text.
    void setCurrentItemText(const QString& text);

private:
    void init(InputGroup* group, const QString& label, const QString& key, const QString& itemTexts,
              const QString& toolTip);
    void setKeyWords(const QString& keyWordText);
    void selectIndex(int index);

    QPointer<QWidget> m_labelGuard;
    QPointer<QWidget> m_mirrorGuard;
};

}  // namespace tessaro
