#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;

namespace tessaro {

// The choice list of module panels: each entry carries an integer key, a
// text and a widget, and only the selected entry's widget is shown. Entries
// can be hidden and shown again by key; keys need not be unique.
class GuiComboBox : public QWidget
{
    Q_OBJECT

public:
    explicit GuiComboBox(QWidget* parent = nullptr);
    ~GuiComboBox() override;

    // Titles the group box, then adds it as addEntry does.
    void addGroupBox(int key, const QString& title, QGroupBox* groupBox);
    void addEntry(int key, const QString& text, QWidget* widget);
    // The selected entry's key; -1 when nothing is selected.
    int getCurrentKey() const;
    // Shows every visible entry with the key in turn, so the last one ends up
    // selected; a key no visible entry carries changes nothing.
    void selectKey(int key);
    void setKeyVisible(int key, bool visible);
    // The first entry with the key; false when none has it.
    bool isKeyVisible(int key) const;

    QComboBox* comboBox() const { return m_combo; }

public slots:
    void showGroupBox(int item);

signals:
    void currentChanged(int key);

private:
    void rebuildItems();

    QComboBox* m_combo = nullptr;
    QList<int> m_keys;
    QList<QWidget*> m_widgets;
    QList<QString> m_texts;
    QList<bool> m_visible;
    // Entry position of each combo item.
    QList<int> m_items;
};

}  // namespace tessaro
